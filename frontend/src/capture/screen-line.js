// @ts-check
// The line the device is drawing, followed through its output as a terminal draws it: the
// text of the cursor's line (its rows wrapped at the terminal's width joined into one), where
// the cursor stands in it, and whether a full-screen program holds the alternate screen. The
// device ends a line by moving off its last row with a line feed; the capture reads the ended
// line then (the command line it showed, or a line of output), with the device's own erasing
// applied: backspaces and carriage returns overwrite, erase sequences remove.
//
// Positions count the screen's cells as the emulator does (screen-cells.js keeps wide
// characters, combining marks and tabs). A right-hand prompt (text drawn at the right of the
// input line, the cursor then taken back left across blanks) is no part of what the line shows
// while it stands. A width change is followed as the emulator makes it: it does not reflow the
// cursor's line, each of its rows keeps its cells up to the new width.
//
// Only what a line-oriented command line and its output use is followed. A sequence that moves
// the cursor anywhere on the screen (a full-screen program drawing) loses the line: it ends
// without a line feed, and the next one starts where the cursor went.

import { OutputEscapeReader } from './output-escapes.js';
import {
  GAP, HELD, TAB_FILL, WIDE_TAIL, cellsOf, plainRunEnd, shownCells,
} from './screen-cells.js';
import { ESC, printableRunEnd } from './text.js';

const BS = 8;
const TAB = 9;
const LF = 10;
const VT = 11;
const FF = 12;
const CR = 13;
const TAB_WIDTH = 8;
const CSI = /^\u001B\[([?>=]?)([\d;]*)([ -/]*)([@-~])$/;
// Private modes that switch between the normal and the alternate screen.
const ALTERNATE_MODES = new Set(['47', '1047', '1049']);
// A run of spaces only: written over text, what erase echoes write (BS, blank, BS).
const BLANKS = /^ +$/;

/**
 * @typedef {import('./types.js').EndedLine} EndedLine
 * @typedef {import('./types.js').LinePosition} LinePosition
 * @typedef {import('./types.js').LineState} LineState
 */

// Lines kept above and below the cursor's: more than a completion listing's rows.
const LINES_KEPT = 32;

export class ScreenLine {
  /** @param {(line: EndedLine) => void} onLineEnd @param {(alternate: boolean) => void} onScreenSwitch */
  constructor(onLineEnd, onScreenSwitch) {
    this.onLineEnd = onLineEnd;
    this.onScreenSwitch = onScreenSwitch;
    this.cols = 80;
    this.id = 1;
    this.lastId = 1;
    // The lines ended above the cursor's, in a ring of LINES_KEPT: `aboveNext` is where the
    // next goes once it is full, its oldest.
    /** @type {LineState[]} */
    this.above = [];
    this.aboveNext = 0;
    /** @type {LineState[]} lines below the cursor's that the device drew before it went up, the nearest first */
    this.below = [];
    this.text = '';
    this.pos = 0;
    // The cursor stands past the last column of a full row, not yet on the next one: a carriage
    // return or a backspace acts on the full row.
    this.wrapPending = false;
    // Where the printed text ends; blanks after it were left by erasing.
    this.inkEnd = 0;
    this.alternate = false;
    this.placed = false;
    this.placedAt = 0;
    // The index in the chunk being written just after the unit or sequence read last: where a
    // line that ends there ends in the stream.
    this.unitEnd = 0;
    this.escapes = new OutputEscapeReader();
    // The cursor's line is one it went back to (up, or down onto a line below it), and whether
    // the device drew on it since.
    this.reopened = false;
    this.drawn = false;
    /**
     * Whether the device is drawing a typed line on the line with this id: a line feed from a
     * full last row then goes on to the next row of the same line.
     * @type {(id: number) => boolean}
     */
    this.rowBreakContinues = () => false;
    /**
     * Whether the lines the cursor leaves are kept for it to go back up to: while a typed line
     * is drawn (a shell draws its input line again after a listing below it); a flood of
     * output keeps none.
     * @type {() => boolean}
     */
    this.keepsLines = () => false;
    // The line holds marked cells (screen-cells.js), the contents of its HELD cells by index.
    this.marked = false;
    /** @type {Map<number, string> | null} made at the first held cell */
    this.held = null;
    /**
     * Text drawn right of a gap of blanks past the end of the line's text: a right-hand prompt
     * once the cursor goes back left across the gap. `ink`: where the printed text left of it ends.
     * @type {{ from: number, to: number, ink: number, standing: boolean } | null}
     */
    this.aside = null;
  }

  /** @param {number} cols */
  setColumns(cols) {
    if (!Number.isInteger(cols) || cols <= 0 || cols === this.cols) return;
    if (this.text.length > Math.min(cols, this.cols) || this.pos >= Math.min(cols, this.cols)) this.keepRows(cols);
    this.cols = cols;
  }

  /**
   * The emulator does not reflow the cursor's line at a width change: each row keeps its
   * cells up to the new width, and where a row of a wider screen was not full its cells are
   * none of the line's.
   * @param {number} cols
   */
  keepRows(cols) {
    const old = this.cols;
    const kept = Math.min(old, cols);
    const at = (/** @type {number} */ index) => Math.floor(index / old) * cols + Math.min(index % old, kept);
    let text = '';
    for (let row = 0; row * old < this.text.length; row += 1) {
      const cells = this.text.slice(row * old, row * old + kept);
      const last = (row + 1) * old >= this.text.length;
      text += last ? cells : cells + GAP.repeat(cols - cells.length);
    }
    const held = new Map();
    for (const [index, content] of this.held ?? []) if (index % old < kept) held.set(at(index), content);
    const cursorRow = Math.floor((this.wrapPending ? this.pos - 1 : this.pos) / old);
    const cursorColumn = Math.min((this.wrapPending ? this.pos - 1 : this.pos) - cursorRow * old, cols - 1);
    this.text = text;
    this.held = held;
    this.marked = true;
    this.inkEnd = Math.min(text.length, this.inkEnd > 0 ? at(this.inkEnd - 1) + 1 : 0);
    this.pos = cursorRow * cols + cursorColumn;
    this.wrapPending = false;
    this.aside = null;
  }

  heldCells() {
    this.held ??= new Map();
    return this.held;
  }

  /** @returns {LinePosition} */
  position() {
    const offset = Math.min(this.pos, this.text.length);
    const placed = this.placed && this.placedAt > 0 && this.pos === this.placedAt;
    const before = this.shownFrom(0, offset);
    return { id: this.id, offset: before.length, before, alternate: this.alternate, placed };
  }

  /**
   * What the cells from `from` to `to` show.
   * @param {number} from
   * @param {number} to
   */
  shownFrom(from, to) {
    const cells = this.text.slice(from, to);
    return this.marked ? shownCells(cells, from, this.held) : cells;
  }

  /** What the line shows now, the blanks only erasing left out. */
  shown() {
    return this.endedText();
  }

  /** The start of the row the cursor is on. */
  rowStart() {
    const at = this.wrapPending ? this.pos - 1 : this.pos;
    return at - (at % this.cols);
  }

  /** @param {string} data one output chunk */
  write(data) {
    let index = this.escapes.pending ? this.readSequence(data, 0) : 0;
    while (index < data.length) {
      const unit = data.charCodeAt(index);
      if (unit >= 32 && unit !== 127) {
        // One scan for the usual text, a second only where it holds characters of other widths.
        const plainEnd = plainRunEnd(data, index);
        const unitAfter = plainEnd < data.length ? data.charCodeAt(plainEnd) : 0;
        if (unitAfter >= 32 && unitAfter !== 127) {
          const end = printableRunEnd(data, plainEnd);
          this.printCharacters(data.slice(index, end));
          index = end;
        } else {
          this.printCells(data.slice(index, plainEnd));
          index = plainEnd;
        }
      } else if (unit === ESC) {
        index = this.readSequence(data, index);
      } else {
        index += 1;
        this.unitEnd = index;
        this.control(unit);
      }
    }
  }

  /** @param {string} data @param {number} index */
  readSequence(data, index) {
    const { sequence, nextIndex } = this.escapes.read(data, index);
    this.unitEnd = nextIndex;
    if (sequence !== null) this.sequence(sequence);
    return nextIndex;
  }

  /** @param {string} run printable units, some of them not one cell wide */
  printCharacters(run) {
    const column = (this.wrapPending ? 0 : this.pos % this.cols);
    const { cells, held, joined } = cellsOf(run, column, this.cols);
    if (joined) this.joinBefore(joined);
    if (!cells) return;
    const from = this.pos;
    if (cells[1] === WIDE_TAIL && from > 1 && from % this.cols === 0 && this.text[from - 1] === ' ' && this.text[from - 2] === WIDE_TAIL) {
      // A blank a shell wrote in the last cell of a row where a wide character did not fit:
      // what the emulator does itself (GAP) when the character comes without it.
      this.text = this.text.slice(0, from - 1) + GAP + this.text.slice(from);
    }
    this.printCells(cells);
    if (cells.includes(GAP) || cells.includes(WIDE_TAIL) || held.length > 0) this.marked = true;
    for (const [offset, content] of held) this.heldCells().set(from + offset, content);
  }

  /**
   * Combining marks at the start of a run join the cell left of the cursor.
   * @param {string} marks
   */
  joinBefore(marks) {
    let at = this.pos - 1;
    if (this.text[at] === WIDE_TAIL) at -= 1;
    if (at < 0 || at >= this.text.length) return;
    this.heldCells().set(at, (this.text[at] === HELD ? this.held?.get(at) ?? '' : this.text[at]) + marks);
    this.text = this.text.slice(0, at) + HELD + this.text.slice(at + 1);
    this.marked = true;
  }

  /** @param {string} run cells */
  printCells(run) {
    const { pos } = this;
    this.drawn = true;
    if (this.marked) this.unmark(pos, pos + run.length);
    const { text } = this;
    // Appended to the text with no right-hand prompt drawn (every line of output): none starts.
    const aside = this.aside === null && pos === text.length ? null : this.asideOf(pos, run.length);
    if (pos >= text.length) {
      this.text = (pos > text.length ? text + ' '.repeat(pos - text.length) : text) + run;
    } else {
      this.text = text.slice(0, pos) + run + text.slice(pos + run.length);
    }
    this.pos = pos + run.length;
    this.wrapPending = this.pos % this.cols === 0;
    // Blanks written over the end of the printed text erase it (a pager prompt wiped, BS blank
    // BS); blanks printed after it are text.
    const left = aside !== null && aside.standing && this.pos <= aside.from;
    const ink = left ? aside.ink : this.inkEnd;
    let inked = ink;
    if (!BLANKS.test(run) || pos >= text.length) inked = Math.max(ink, this.pos);
    else if (this.pos >= ink) inked = Math.min(ink, pos);
    if (left) aside.ink = inked;
    else this.inkEnd = inked;
  }

  /**
   * The text right of the cursor that a print at `pos` leaves standing as a right-hand prompt,
   * after it started or went on drawing one.
   * @param {number} pos
   * @param {number} length
   */
  asideOf(pos, length) {
    const { aside } = this;
    if (aside && aside.standing && pos + length <= aside.from) return aside;
    if (aside && !aside.standing && pos === aside.to) {
      aside.to += length;
      return aside;
    }
    // Drawn past a gap of blanks the cursor jumped over, on the row the text ends on.
    const row = pos - (pos % this.cols);
    if (pos > this.text.length && this.text.length >= row && pos + length <= row + this.cols) {
      this.aside = { from: pos, to: pos + length, ink: this.inkEnd, standing: false };
      return this.aside;
    }
    this.aside = null;
    return null;
  }

  /**
   * The cursor went left to `to`: text drawn right of a gap it crossed is a right-hand prompt.
   * @param {number} to
   */
  cursorBack(to) {
    const { aside } = this;
    if (aside && !aside.standing && to <= aside.ink && aside.ink < aside.from) aside.standing = true;
  }

  /**
   * The cells from `from` to `to` are written over: the marks around them go, a wide character
   * cut in half and a tab written into are blanks.
   * @param {number} from
   * @param {number} to
   */
  unmark(from, to) {
    const { text } = this;
    let blanked = '';
    let start = from;
    let end = Math.min(to, text.length);
    if (text[from] === WIDE_TAIL && from > 0) start = from - 1;
    if (text[end] === WIDE_TAIL) end += 1;
    while (start > 0 && (text[start] === TAB_FILL || (text[start - 1] === HELD && this.held?.get(start - 1) === '\t' && text[start] !== HELD))) {
      start -= 1;
      if (text[start] === HELD) break;
    }
    while (end < text.length && text[end] === TAB_FILL) end += 1;
    if (start >= end) return;
    for (let index = start; index < end; index += 1) {
      this.held?.delete(index);
      blanked += ' ';
    }
    this.text = text.slice(0, start) + blanked + text.slice(end);
  }

  /** @param {number} unit */
  control(unit) {
    if (unit === CR) {
      this.pos = this.rowStart();
      this.wrapPending = false;
    } else if (unit === LF || unit === VT || unit === FF) {
      this.lineFeed();
    } else if (unit === BS) {
      if (this.wrapPending) this.wrapPending = false;
      if (this.pos > this.rowStart()) this.pos -= 1;
    } else if (unit === TAB) {
      this.tab();
      return;
    }
    if (unit === BS) this.cursorBack(this.pos);
  }

  /** A tab moves to the next tab stop; over cells past the text's end it is kept as sent. */
  tab() {
    const rowStart = this.rowStart();
    const from = this.wrapPending ? this.pos - 1 : this.pos;
    const next = rowStart + Math.min(this.cols - 1, (Math.floor((from - rowStart) / TAB_WIDTH) + 1) * TAB_WIDTH);
    this.wrapPending = false;
    if (next <= from) return;
    if (from >= this.text.length) {
      this.text += ' '.repeat(from - this.text.length) + HELD + TAB_FILL.repeat(next - from - 1);
      this.heldCells().set(from, '\t');
      this.marked = true;
      this.inkEnd = next;
      this.aside = null;
    }
    this.pos = next;
  }

  lineFeed() {
    const rowStart = this.rowStart();
    if (rowStart + this.cols < this.text.length) {
      // A row of the line above its last one (the cursor went up it): the line goes on below.
      this.pos += this.cols;
      return;
    }
    if (this.text.length === rowStart + this.cols && this.rowBreakContinues(this.id)) {
      // A device that breaks a line wider than the screen itself (busybox ash) goes on from a
      // full row with a line feed while it draws a typed line: the rows are one line.
      this.pos = this.text.length;
      this.wrapPending = false;
      return;
    }
    this.down(1, true);
  }

  /** @param {LineState} line */
  rowsOf(line) {
    return Math.max(1, Math.ceil(line.text.length / this.cols));
  }

  /** @returns {LineState} */
  state() {
    const { id, text, inkEnd, held, marked, aside, placed, placedAt } = this;
    return { id, text, inkEnd, held, marked, aside, placed, placedAt };
  }

  /** The lines kept above the cursor's, the nearest last. */
  aboveLines() {
    const { above, aboveNext } = this;
    return above.length < LINES_KEPT ? above : [...above.slice(aboveNext), ...above.slice(0, aboveNext)];
  }

  /** @param {LineState[]} lines the nearest last, at most LINES_KEPT */
  setAbove(lines) {
    this.above = lines;
    this.aboveNext = 0;
  }

  /** The cursor's line is kept above: the oldest kept takes its state once the ring is full. */
  keepAbove() {
    if (this.above.length < LINES_KEPT) {
      const line = this.state();
      this.above.push(line);
      return line;
    }
    const line = this.keep(this.above[this.aboveNext]);
    this.aboveNext = (this.aboveNext + 1) % LINES_KEPT;
    return line;
  }

  /**
   * The line's state, written into `line`.
   * @param {LineState} line
   */
  keep(line) {
    line.id = this.id;
    line.text = this.text;
    line.inkEnd = this.inkEnd;
    line.held = this.held;
    line.marked = this.marked;
    line.aside = this.aside;
    line.placed = this.placed;
    line.placedAt = this.placedAt;
    return line;
  }

  /**
   * The cursor goes up `n` rows: on the line, or onto a line above it that the device ended
   * with a line feed (a shell drawing its input line again after listing below it).
   * @param {number} n
   */
  up(n) {
    if (this.pos - n * this.cols >= 0) {
      this.pos -= n * this.cols;
      return;
    }
    const rowStart = this.rowStart();
    const column = (this.wrapPending ? this.pos - 1 : this.pos) - rowStart;
    let rows = n - rowStart / this.cols;
    const above = this.aboveLines();
    let index = above.length - 1;
    while (index >= 0 && rows > this.rowsOf(above[index])) {
      rows -= this.rowsOf(above[index]);
      index -= 1;
    }
    if (index < 0) {
      this.lose();
      return;
    }
    const target = above[index];
    const left = this.state();
    // The lowest line the device drew ends where the cursor left it; a line the cursor went
    // back to and leaves again upward was ended before.
    const ended = this.below.length === 0 ? this.ended('moved', left) : null;
    this.below = [...above.slice(index + 1), left, ...this.below].slice(0, LINES_KEPT);
    this.setAbove(above.slice(0, index));
    this.enter(target, (this.rowsOf(target) - rows) * this.cols + column);
    if (ended) this.onLineEnd(ended);
  }

  /**
   * The cursor goes down `n` rows: on the line, onto a line below it that is on the screen, or
   * with a line feed (`feed`) onto a new line; the line it leaves the last row of is ended.
   * @param {number} n
   * @param {boolean} feed
   */
  down(n, feed) {
    const rowStart = this.rowStart();
    const column = (this.wrapPending ? this.pos - 1 : this.pos) - rowStart;
    if (feed && this.below.length === 0) {
      // A line feed from the lowest line: the common case, kept cheap for a flood of lines.
      const ended = this.endedDown(this);
      if (this.keepsLines()) this.keepAbove();
      else if (this.above.length > 0) this.setAbove([]);
      this.fresh(false, column);
      if (ended) this.onLineEnd(ended);
      return;
    }
    const lastRow = Math.max(this.rowsOf(this), rowStart / this.cols + 1) - 1;
    if (rowStart / this.cols + n <= lastRow) {
      this.pos += n * this.cols;
      return;
    }
    let rows = n - (lastRow - rowStart / this.cols);
    let index = 0;
    while (index < this.below.length && rows > this.rowsOf(this.below[index])) {
      rows -= this.rowsOf(this.below[index]);
      index += 1;
    }
    if (index >= this.below.length && !feed) {
      this.lose();
      return;
    }
    const left = this.state();
    const passed = [left, ...this.below.slice(0, index)];
    const target = this.below[index];
    this.below = this.below.slice(index + 1);
    this.setAbove([...this.aboveLines(), ...passed].slice(-LINES_KEPT));
    const ended = this.endedDown(left);
    if (target) this.enter(target, (rows - 1) * this.cols + column);
    else this.fresh(false, column);
    if (ended) this.onLineEnd(ended);
  }

  /**
   * The line ends; the next one starts at column `column`.
   * @param {'break' | 'moved'} how
   * @param {number} column
   */
  end(how, column) {
    if (how === 'break') {
      this.down(1, true);
      return;
    }
    this.setAbove([]);
    this.below = [];
    const ended = this.ended(how, this);
    this.fresh(true, column);
    this.onLineEnd(ended);
  }

  /**
   * The line the cursor leaves, as it shows now; it is handed on once the cursor is on the next.
   * @param {'break' | 'moved'} how
   * @param {LineState | ScreenLine} line
   * @returns {EndedLine}
   */
  ended(how, line) {
    return { id: line.id, text: this.endedText(), alternate: this.alternate, end: how, placed: line.placed };
  }

  /**
   * The cursor leaves the line's last row downward: the line ends, unless it is one the cursor
   * went back to and only passed over (nothing drawn on it since): that one ended before.
   * @param {LineState | ScreenLine} line
   */
  endedDown(line) {
    return !this.reopened || this.drawn ? this.ended('break', line) : null;
  }

  /**
   * A new line under the cursor, at `column`.
   * @param {boolean} placed
   * @param {number} column
   */
  fresh(placed, column) {
    this.lastId += 1;
    this.id = this.lastId;
    this.text = '';
    this.inkEnd = 0;
    this.held = null;
    this.marked = false;
    this.aside = null;
    this.placed = placed;
    this.placedAt = column;
    this.pos = Math.max(0, Math.min(column, this.cols - 1));
    this.wrapPending = false;
    this.reopened = false;
  }

  /**
   * The cursor is on `line` at `pos`.
   * @param {LineState} line
   * @param {number} pos
   */
  enter(line, pos) {
    this.id = line.id;
    this.text = line.text;
    this.inkEnd = line.inkEnd;
    this.held = line.held;
    this.marked = line.marked;
    this.aside = line.aside;
    this.placed = line.placed;
    this.placedAt = line.placedAt;
    this.pos = pos;
    this.wrapPending = false;
    this.reopened = true;
    this.drawn = false;
  }

  endedText() {
    const { aside } = this;
    if (aside && aside.standing) return this.shownFrom(0, Math.min(aside.from, aside.ink));
    return this.shownFrom(0, Math.min(this.text.length, this.inkEnd));
  }

  /** @param {string} sequence a whole escape sequence */
  sequence(sequence) {
    if (sequence.charCodeAt(1) !== 0x5b) {
      // ESC D (index) and ESC E (next line) move down as a line feed does; ESC M (reverse
      // index) and the rest leave the line as it is, or draw elsewhere.
      const final = sequence[1];
      if (final === 'D') this.lineFeed();
      else if (final === 'E') {
        this.pos = this.rowStart();
        this.lineFeed();
      }
      return;
    }
    const csi = CSI.exec(sequence);
    if (!csi) return;
    const [, privateMark, parameters, , final] = csi;
    const n = Math.max(1, Number(parameters.split(';')[0]) || 1);
    if (privateMark === '?') {
      if ((final === 'h' || final === 'l') && parameters.split(';').some((mode) => ALTERNATE_MODES.has(mode))) {
        this.switchScreen(final === 'h');
      }
      return;
    }
    if (privateMark) return;
    const rowStart = this.rowStart();
    switch (final) {
      case 'C': this.pos = Math.min(rowStart + this.cols - 1, (this.wrapPending ? this.pos - 1 : this.pos) + n); break;
      case 'D': this.pos = Math.max(rowStart, (this.wrapPending ? this.pos - 1 : this.pos) - n); this.cursorBack(this.pos); break;
      case 'G': case '`': this.pos = rowStart + Math.min(this.cols - 1, n - 1); break;
      case 'A': this.up(n); break;
      case 'B': case 'e': this.down(n, false); break;
      case 'K': this.eraseInRow(parameters || '0', rowStart); break;
      case 'J':
        // The lines below the cursor's are erased with the rest of the screen after it.
        if ((parameters || '0') === '0') {
          this.truncate(this.pos);
          this.below = [];
        } else this.lose();
        break;
      case 'P': this.deleteCharacters(n, rowStart); break;
      case '@': this.insertBlanks(n, rowStart); break;
      case 'X': this.overwriteBlanks(this.pos, Math.min(n, rowStart + this.cols - this.pos)); break;
      case 'H': case 'f':
        this.end('moved', Math.max(0, (Number(parameters.split(';')[1]) || 1) - 1));
        break;
      case 'd': case 'r': case 'S': case 'T': case 'L': case 'M':
        this.lose();
        break;
      default: return;
    }
    this.wrapPending = false;
  }

  /** The cursor went somewhere the line model does not follow: the line ends there. */
  lose() {
    this.end('moved', 0);
  }

  /** @param {boolean} alternate */
  switchScreen(alternate) {
    if (alternate === this.alternate) return;
    this.end('moved', 0);
    this.alternate = alternate;
    this.onScreenSwitch(alternate);
  }

  /** @param {number} at */
  truncate(at) {
    if (at >= this.text.length) return;
    this.drawn = true;
    if (this.marked) this.unmark(at, this.text.length);
    this.text = this.text.slice(0, at);
    this.inkEnd = Math.min(this.inkEnd, at);
    if (this.aside && at < this.aside.to) this.aside = null;
  }

  /** @param {number} from @param {number} count */
  overwriteBlanks(from, count) {
    if (count <= 0 || from >= this.text.length) return;
    this.drawn = true;
    const to = Math.min(this.text.length, from + count);
    if (this.marked) this.unmark(from, to);
    this.text = this.text.slice(0, from) + ' '.repeat(to - from) + this.text.slice(to);
    if (this.aside && from < this.aside.to && to > this.aside.from) this.aside = null;
    if (to >= this.text.length) this.truncate(from);
  }

  /**
   * The cells right of the cursor on its row move by `by` (left when negative): so do the held
   * contents and a right-hand prompt there.
   * @param {number} rowEnd
   * @param {number} by
   */
  shiftRow(rowEnd, by) {
    const { pos } = this;
    if (this.held && this.held.size > 0) {
      const held = new Map();
      for (const [index, content] of this.held) {
        const moved = index >= pos && index < rowEnd ? index + by : index;
        if (moved >= (by < 0 ? pos : 0) && (index < pos || index >= rowEnd || moved < rowEnd)) held.set(moved, content);
      }
      this.held = held;
    }
    const { aside } = this;
    if (aside && aside.ink > pos) aside.ink = Math.max(pos, aside.ink + by);
    if (aside && aside.from >= pos && aside.from < rowEnd) {
      aside.from += by;
      aside.to += by;
      if (aside.from < pos || aside.to > rowEnd) this.aside = null;
    }
  }

  /** @param {string} mode @param {number} rowStart */
  eraseInRow(mode, rowStart) {
    const rowEnd = rowStart + this.cols;
    if (mode === '1') this.overwriteBlanks(rowStart, this.pos + 1 - rowStart);
    else if (mode === '2') this.overwriteBlanks(rowStart, this.cols);
    else if (rowEnd >= this.text.length) this.truncate(this.pos);
    else this.overwriteBlanks(this.pos, rowEnd - this.pos);
  }

  /** @param {number} count @param {number} rowStart */
  deleteCharacters(count, rowStart) {
    this.drawn = true;
    const rowEnd = Math.min(this.text.length, rowStart + this.cols);
    if (this.pos >= rowEnd) return;
    if (this.marked) this.unmark(this.pos, Math.min(rowEnd, this.pos + count));
    this.shiftRow(rowStart + this.cols, -count);
    const kept = this.text.slice(Math.min(rowEnd, this.pos + count), rowEnd);
    const lastRow = rowStart + this.cols >= this.text.length;
    const row = this.text.slice(this.pos, rowEnd);
    const moved = lastRow ? kept : kept + ' '.repeat(row.length - kept.length);
    this.text = this.text.slice(0, this.pos) + moved + this.text.slice(rowEnd);
    if (lastRow) this.inkEnd = Math.min(this.inkEnd, this.text.length);
  }

  /** @param {number} count @param {number} rowStart */
  insertBlanks(count, rowStart) {
    this.drawn = true;
    if (this.pos >= this.text.length) return;
    const rowEnd = Math.min(this.text.length, rowStart + this.cols);
    if (this.marked && this.text[this.pos] === WIDE_TAIL) this.unmark(this.pos, this.pos);
    this.shiftRow(rowStart + this.cols, count);
    const row = this.text.slice(this.pos, rowEnd);
    const shifted = (' '.repeat(count) + row).slice(0, rowStart + this.cols - this.pos);
    this.text = this.text.slice(0, this.pos) + shifted + this.text.slice(rowEnd);
    if (this.inkEnd > this.pos) this.inkEnd = Math.min(this.text.length, this.inkEnd + count);
  }
}
