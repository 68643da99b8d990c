// @ts-check
// The cells of a screen line as the line model keeps them: one unit of its text for each cell
// of the screen, so a cursor position is an index. Most characters are one unit in one cell;
// the rest are kept with marks, each a unit no device sends (Unicode noncharacters):
// - a wide character (two cells) is followed by WIDE_TAIL;
// - a cell whose content is not one unit (a character with combining marks, one outside the
//   Basic Multilingual Plane, a tab) holds HELD, its content kept aside by cell index;
// - the cells a tab moved over past the end of the text hold TAB_FILL after the tab's own cell;
// - GAP stands where the emulator holds no cell of the line: the last cell of a row a wide
//   character did not fit in (or the blank a shell wrote there for it), a row's end cut off
//   when the screen was narrowed.
// The text the line shows leaves the marks out and puts the held contents in.

import { cellWidth } from './cell-width.js';

export const WIDE_TAIL = '\uFDD0';
export const HELD = '\uFDD1';
export const TAB_FILL = '\uFDD2';
export const GAP = '\uFDD3';
const MARKS = /[\uFDD0-\uFDD3]/g;
// Units that take one cell each, as one unit of the line's text: combining marks and every
// character wider or narrower than one cell lie at U+0300 and above. (The C1 controls, which
// the emulator does not print, are taken as one cell each: a device sends them hardly ever, and
// one range more in the pattern costs every line of output.)
const PLAIN_RUN = /[^\u0000-\u001F\u007F\u0300-\uFFFF]+/y;
// The noncharacters the marks are taken from, never kept as sent.
const NONCHARACTER = /[\uFDD0-\uFDEF]/;
const REPLACEMENT = '\uFFFD';

/**
 * The index after the run of units from `index` that take one cell each (`index` itself when
 * the unit there does not).
 * @param {string} text
 * @param {number} index
 */
export function plainRunEnd(text, index) {
  PLAIN_RUN.lastIndex = index;
  return PLAIN_RUN.test(text) ? PLAIN_RUN.lastIndex : index;
}

/**
 * The cells a run of printable text takes from column `column` of rows `cols` wide.
 * @param {string} run
 * @param {number} column
 * @param {number} cols
 * @returns {{ cells: string, held: Array<[number, string]>, joined: string }} `held`: the contents
 *   of the HELD cells, by their index in `cells`; `joined`: combining marks at the run's start,
 *   which join the cell before it
 */
export function cellsOf(run, column, cols) {
  let cells = '';
  /** @type {Array<[number, string]>} */
  const held = [];
  let joined = '';
  let col = column;
  for (const sent of run) {
    const character = NONCHARACTER.test(sent) ? REPLACEMENT : sent;
    const width = cellWidth(/** @type {number} */ (character.codePointAt(0)));
    if (width === 0) {
      const last = held.length > 0 ? held[held.length - 1] : null;
      const at = cells.endsWith(WIDE_TAIL) ? cells.length - 2 : cells.length - 1;
      if (at < 0) joined += character;
      else if (last && last[0] === at) last[1] += character;
      else {
        held.push([at, cells[at] + character]);
        cells = cells.slice(0, at) + HELD + cells.slice(at + 1);
      }
      continue;
    }
    if (width === 2 && col % cols === cols - 1) {
      cells += GAP;
      col += 1;
    } else if (width === 2 && col % cols === 0 && cells.endsWith(`${WIDE_TAIL} `)) {
      // A blank a shell wrote where the emulator would have left the cell for the wide character.
      cells = `${cells.slice(0, -1)}${GAP}`;
    }
    if (character.length === 1) cells += character;
    else {
      held.push([cells.length, character]);
      cells += HELD;
    }
    if (width === 2) cells += WIDE_TAIL;
    col += width;
  }
  return { cells, held, joined };
}

/**
 * What cells show: the marks left out, the held contents put in.
 * @param {string} cells
 * @param {number} from the index of the first of them in the line
 * @param {Map<number, string> | null} held
 */
export function shownCells(cells, from, held) {
  return cells.replace(MARKS, (mark, offset) => (mark === HELD ? held?.get(from + offset) ?? '' : ''));
}
