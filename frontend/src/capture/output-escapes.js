// @ts-check
// Escape sequences of the output stream, read whole as the terminal emulator reads them, so that
// what the page records of the output holds no residue of them. Besides the control sequences
// (ESC "["), devices send charset designations (ESC "(" "B" from every `tput sgr0`), window
// titles (ESC "]" ... BEL or ESC "\"), colour and clipboard queries (ESC "]" "10;?" BEL, as vi
// sends), and device-control, privacy and application strings (ESC "P", "X", "^", "_" ... ESC
// "\"). A sequence cut by a chunk boundary is read on in the next chunk: one reader follows one
// output stream.
//
// The keystroke side keeps the shorter reading of `scanEscapeSequence` (text.js): what a key
// sends is a control sequence or ESC and one unit.

import { ESC } from './text.js';

const BEL = 0x07;
const CAN = 0x18;
const SUB = 0x1a;
const BACKSLASH = 0x5c;

const GROUND = 0;
const ESCAPE = 1; // ESC read, its next unit not yet
const INTERMEDIATE = 2; // ESC and units 0x20..0x2F (charset designation and the like)
const CONTROL = 3; // ESC "[" and its parameters
const OS_COMMAND = 4; // ESC "]" ...; BEL or ESC "\" ends it
const CONTROL_STRING = 5; // ESC "P", "X", "^" or "_" ...; ESC "\" ends it

/**
 * Whether the unit ends a sequence wherever it comes, as in the emulator: CAN and SUB cancel the
 * sequence (and are swallowed with it).
 * @param {number} unit
 */
function cancels(unit) {
  return unit === CAN || unit === SUB;
}

/**
 * Where the control sequence whose parameters go on at `from` stops: after the unit that ends
 * it, or at an ESC (which ends it unfinished and starts the next sequence); else it runs to the
 * end of the text and goes on in the next chunk (`ended` false).
 * @param {string} text
 * @param {number} from
 * @returns {{ at: number, ended: boolean }}
 */
function controlStop(text, from) {
  let at = from;
  while (at < text.length) {
    const unit = text.charCodeAt(at);
    if (unit === ESC) return { at, ended: true };
    at += 1;
    // A final unit ends it, and so does a cancel.
    if ((unit >= 64 && unit <= 126) || cancels(unit)) return { at, ended: true };
  }
  return { at, ended: false };
}

export class OutputEscapeReader {
  constructor() {
    this.state = GROUND;
    // The units read of a sequence that is not a string; a string's body means nothing here and
    // is not kept (a device-control string can carry a whole image).
    this.sequence = '';
    this.stringEscape = false;
  }

  /** Whether a sequence cut by the end of the last chunk waits for its rest. */
  get pending() {
    return this.state !== GROUND;
  }

  /**
   * Reads one sequence from `index`: at an ESC, or at the start of a chunk while a sequence is
   * pending. Returns the index after what was read and, when the sequence ended there, its text
   * (a string sequence as its two-unit introducer alone); `sequence` is null while it goes on
   * past the end of the chunk.
   * @param {string} text
   * @param {number} index
   * @returns {{ nextIndex: number, sequence: string | null }}
   */
  read(text, index) {
    if (this.state === GROUND && text.charCodeAt(index + 1) === 0x5b) return this.readControl(text, index);
    let at = index;
    if (this.state === GROUND) {
      this.state = ESCAPE;
      this.sequence = text[at];
      at += 1;
    }
    while (at < text.length) {
      const unit = text.charCodeAt(at);
      if (this.state === ESCAPE) {
        // A second ESC starts a sequence of its own; the first stands alone.
        if (unit === ESC) return this.end(at, '');
        at += 1;
        if (unit === 0x5b) this.state = CONTROL;
        else if (unit === 0x5d) this.state = OS_COMMAND;
        else if (unit === 0x50 || unit === 0x58 || unit === 0x5e || unit === 0x5f) this.state = CONTROL_STRING;
        else if (unit >= 0x20 && unit <= 0x2f) this.state = INTERMEDIATE;
        else return this.end(at, text[at - 1]);
        this.sequence += text[at - 1];
        continue;
      }
      if (this.state === INTERMEDIATE) {
        if (unit >= 0x20 && unit <= 0x2f) {
          this.sequence += text[at];
          at += 1;
          continue;
        }
        // A final unit ends the sequence; anything else ends it unfinished and is read anew.
        if (unit >= 0x30 && unit <= 0x7e) return this.end(at + 1, text[at]);
        if (cancels(unit)) return this.end(at + 1, text[at]);
        return this.end(at, '');
      }
      if (this.state === CONTROL) {
        const start = at;
        const stop = controlStop(text, at);
        at = stop.at;
        if (stop.ended) return this.end(at, text.slice(start, at));
        this.sequence += text.slice(start, at);
        continue;
      }
      // Inside a string: only its terminator, a cancel or a new ESC matters.
      if (this.stringEscape) {
        this.stringEscape = false;
        // ESC "\" is the string terminator; an ESC before anything else ends the string and
        // starts the next sequence there.
        if (unit === BACKSLASH) return this.end(at + 1, '');
        this.state = ESCAPE;
        this.sequence = '\u001b';
        continue;
      }
      while (at < text.length) {
        const next = text.charCodeAt(at);
        at += 1;
        if (next === ESC) {
          this.stringEscape = true;
          break;
        }
        if ((next === BEL && this.state === OS_COMMAND) || cancels(next)) return this.end(at, '');
      }
    }
    return { nextIndex: at, sequence: null };
  }

  /**
   * `read` of a control sequence that starts at `index`, the common case. Whole in the text, it
   * is cut out of it in one piece: built unit by unit, its text would be copied again when it is
   * looked at.
   * @param {string} text
   * @param {number} index
   * @returns {{ nextIndex: number, sequence: string | null }}
   */
  readControl(text, index) {
    const { at, ended } = controlStop(text, index + 2);
    if (ended) return { nextIndex: at, sequence: text.slice(index, at) };
    this.state = CONTROL;
    this.sequence = text.slice(index, at);
    return { nextIndex: at, sequence: null };
  }

  /**
   * @param {number} nextIndex
   * @param {string} tail the units that end the sequence
   */
  end(nextIndex, tail) {
    const sequence = this.sequence + tail;
    this.state = GROUND;
    this.sequence = '';
    this.stringEscape = false;
    return { nextIndex, sequence };
  }
}

/**
 * The text with every escape sequence removed; the reader carries a sequence cut by the end of
 * the text over to the next call.
 * @param {string} text
 * @param {OutputEscapeReader} [reader]
 */
export function withoutOutputEscapes(text, reader = new OutputEscapeReader()) {
  if (!reader.pending && text.indexOf('\u001b') < 0) return text;
  let index = reader.pending ? reader.read(text, 0).nextIndex : 0;
  let runStart = index;
  const parts = [];
  while (index < text.length) {
    const escape = text.indexOf('\u001b', index);
    if (escape < 0) break;
    if (escape > runStart) parts.push(text.slice(runStart, escape));
    index = reader.read(text, escape).nextIndex;
    runStart = index;
  }
  if (text.length > runStart) parts.push(text.slice(runStart));
  return parts.join('');
}
