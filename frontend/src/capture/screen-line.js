// @ts-check
// The line the device is drawing, followed through its output as a terminal draws it: the
// text of the cursor's line (its rows wrapped at the terminal's width joined into one), where
// the cursor stands in it, and whether a full-screen program holds the alternate screen. The
// device ends a line by moving off its last row with a line feed; the capture reads the ended
// line then (the command line it showed, or a line of output), with the device's own erasing
// applied: backspaces and carriage returns overwrite, erase sequences remove.
//
// Only what a line-oriented command line and its output use is followed. A sequence that moves
// the cursor anywhere on the screen (a full-screen program drawing) loses the line: it ends
// without a line feed, and the next one starts where the cursor went.

import { OutputEscapeReader } from './output-escapes.js';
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
 * @typedef {object} EndedLine
 * @property {number} id the line's number, counted from 1 for each new line the cursor is on
 * @property {string} text what the line shows, without the blanks that only erasing left
 * @property {boolean} alternate drawn on the alternate screen
 * @property {'break' | 'moved'} end a line feed from its last row, or the cursor taken elsewhere
 * @property {boolean} placed the line began where the cursor was taken, not after a line feed
 */

/**
 * @typedef {object} LinePosition
 * @property {number} id the cursor's line
 * @property {number} offset the cursor's offset in the line's text
 * @property {string} before the line's text left of the cursor
 * @property {boolean} alternate
 * @property {boolean} placed the cursor stands where a program put it, past the start of a line
 *   drawn before (a terminal multiplexer's prompt line): what is left of it is not known
 */

export class ScreenLine {
  /** @param {(line: EndedLine) => void} onLineEnd @param {(alternate: boolean) => void} onScreenSwitch */
  constructor(onLineEnd, onScreenSwitch) {
    this.onLineEnd = onLineEnd;
    this.onScreenSwitch = onScreenSwitch;
    this.cols = 80;
    this.id = 1;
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
  }

  /** @param {number} cols */
  setColumns(cols) {
    if (Number.isInteger(cols) && cols > 0) this.cols = cols;
  }

  /** @returns {LinePosition} */
  position() {
    const offset = Math.min(this.pos, this.text.length);
    const placed = this.placed && this.placedAt > 0 && this.pos === this.placedAt;
    return { id: this.id, offset, before: this.text.slice(0, offset), alternate: this.alternate, placed };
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
        const end = printableRunEnd(data, index);
        this.print(data.slice(index, end));
        index = end;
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

  /** @param {string} run printable units */
  print(run) {
    const { text, pos } = this;
    if (pos >= text.length) {
      this.text = (pos > text.length ? text + ' '.repeat(pos - text.length) : text) + run;
    } else {
      this.text = text.slice(0, pos) + run + text.slice(pos + run.length);
    }
    this.pos = pos + run.length;
    this.wrapPending = this.pos % this.cols === 0;
    // Blanks written over the end of the printed text erase it (a pager prompt wiped, BS blank
    // BS); blanks printed after it are text.
    if (!BLANKS.test(run) || pos >= text.length) this.inkEnd = Math.max(this.inkEnd, this.pos);
    else if (this.pos >= this.inkEnd) this.inkEnd = Math.min(this.inkEnd, pos);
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
      const column = this.pos - this.rowStart();
      const next = Math.min(this.cols - 1, (Math.floor(column / TAB_WIDTH) + 1) * TAB_WIDTH);
      this.pos = this.rowStart() + next;
    }
  }

  lineFeed() {
    const rowStart = this.rowStart();
    if (rowStart + this.cols < this.text.length) {
      // A row of the line above its last one (the cursor went up it): the line goes on below.
      this.pos += this.cols;
      return;
    }
    this.end('break', this.pos - rowStart);
  }

  /**
   * The line ends; the next one starts at column `column`.
   * @param {'break' | 'moved'} how
   * @param {number} column
   */
  end(how, column) {
    const ended = { id: this.id, text: this.endedText(), alternate: this.alternate, end: how, placed: this.placed };
    this.id += 1;
    this.placed = how === 'moved';
    this.placedAt = column;
    this.text = '';
    this.pos = Math.max(0, Math.min(column, this.cols - 1));
    this.wrapPending = false;
    this.inkEnd = 0;
    this.onLineEnd(/** @type {EndedLine} */ (ended));
  }

  endedText() {
    return this.text.slice(0, Math.min(this.text.length, this.inkEnd));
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
      case 'D': this.pos = Math.max(rowStart, (this.wrapPending ? this.pos - 1 : this.pos) - n); break;
      case 'G': case '`': this.pos = rowStart + Math.min(this.cols - 1, n - 1); break;
      case 'A': this.pos = this.pos - n * this.cols >= 0 ? this.pos - n * this.cols : this.lose(); break;
      case 'K': this.eraseInRow(parameters || '0', rowStart); break;
      case 'J': if ((parameters || '0') === '0') this.truncate(this.pos); else this.lose(); break;
      case 'P': this.deleteCharacters(n, rowStart); break;
      case '@': this.insertBlanks(n, rowStart); break;
      case 'X': this.overwriteBlanks(this.pos, Math.min(n, rowStart + this.cols - this.pos)); break;
      case 'H': case 'f':
        this.end('moved', Math.max(0, (Number(parameters.split(';')[1]) || 1) - 1));
        break;
      case 'd': case 'B': case 'e': case 'r': case 'S': case 'T': case 'L': case 'M':
        this.lose();
        break;
      default: return;
    }
    this.wrapPending = false;
  }

  /** The cursor went somewhere the line model does not follow: the line ends there. */
  lose() {
    this.end('moved', 0);
    return this.pos;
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
    this.text = this.text.slice(0, at);
    this.inkEnd = Math.min(this.inkEnd, at);
  }

  /** @param {number} from @param {number} count */
  overwriteBlanks(from, count) {
    if (count <= 0 || from >= this.text.length) return;
    const to = Math.min(this.text.length, from + count);
    this.text = this.text.slice(0, from) + ' '.repeat(to - from) + this.text.slice(to);
    if (to >= this.text.length) this.truncate(from);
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
    const rowEnd = Math.min(this.text.length, rowStart + this.cols);
    if (this.pos >= rowEnd) return;
    const kept = this.text.slice(Math.min(rowEnd, this.pos + count), rowEnd);
    const lastRow = rowStart + this.cols >= this.text.length;
    const row = this.text.slice(this.pos, rowEnd);
    const moved = lastRow ? kept : kept + ' '.repeat(row.length - kept.length);
    this.text = this.text.slice(0, this.pos) + moved + this.text.slice(rowEnd);
    if (lastRow) this.inkEnd = Math.min(this.inkEnd, this.text.length);
  }

  /** @param {number} count @param {number} rowStart */
  insertBlanks(count, rowStart) {
    if (this.pos >= this.text.length) return;
    const rowEnd = Math.min(this.text.length, rowStart + this.cols);
    const row = this.text.slice(this.pos, rowEnd);
    const shifted = (' '.repeat(count) + row).slice(0, rowStart + this.cols - this.pos);
    this.text = this.text.slice(0, this.pos) + shifted + this.text.slice(rowEnd);
    if (this.inkEnd > this.pos) this.inkEnd = Math.min(this.text.length, this.inkEnd + count);
  }
}
