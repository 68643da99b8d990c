// @ts-check
// The lines the engineer types, as keys: each line runs up to its Enter (or a Ctrl-C, Ctrl-D or
// Ctrl-Z, which end it with no command) and keeps its keys whole, with the time each chunk was
// typed, until the device's screen decides what it was. The draft is what the keys make of the
// line with the editing keys a line editor is known to apply (cursor moves, deletions, kills);
// keys that hand the line to the device (history recall, search, completion) and keys whose
// effect is not known are noted, so the decision knows how far the draft can be trusted.

import { ESC, isPrintableUnit, printableRunEnd, scanEscapeSequence } from './text.js';

const CTRL_A = 1;
const CTRL_B = 2;
const CTRL_C = 3;
const CTRL_D = 4;
const CTRL_E = 5;
const CTRL_F = 6;
const BS = 8;
const TAB = 9;
const LF = 10;
const CTRL_K = 11;
const CR = 13;
const CTRL_N = 14;
const CTRL_P = 16;
const CTRL_R = 18;
const CTRL_S = 19;
const CTRL_U = 21;
const CTRL_W = 23;
const CTRL_Z = 26;
const DEL = 127;
const NUL = 0;

const ARROW = /^\u001B(?:\[|O)(\d*)([ABCDHF])$/;
const BRACKETED_PASTE = /^\u001B\[20[01]~$/;

/**
 * @typedef {import('./types.js').KeyToken} KeyToken
 * @typedef {import('./types.js').TypedLine} TypedLine
 * @typedef {import('./types.js').Draft} Draft
 */

/**
 * Cuts a keystroke chunk into keys: escape sequences whole, printable runs whole, each other
 * unit alone.
 * @param {string} chunk
 * @returns {string[]}
 */
export function splitKeys(chunk) {
  /** @type {string[]} */
  const keys = [];
  let index = 0;
  while (index < chunk.length) {
    const unit = chunk.charCodeAt(index);
    if (unit === ESC) {
      const { sequence, nextIndex } = scanEscapeSequence(chunk, index);
      keys.push(sequence);
      index = nextIndex;
    } else if (isPrintableUnit(unit)) {
      const end = printableRunEnd(chunk, index);
      keys.push(chunk.slice(index, end));
      index = end;
    } else {
      keys.push(chunk[index]);
      index += 1;
    }
  }
  return keys;
}

/**
 * How a key ends the line being typed, given the draft so far; null when it does not.
 * @param {string} key
 * @param {boolean} draftEmpty
 * @returns {'enter' | 'cancel' | null}
 */
export function lineEndOf(key, draftEmpty) {
  if (key.length !== 1) return null;
  const unit = key.charCodeAt(0);
  if (unit === CR || unit === LF) return 'enter';
  if (unit === CTRL_C || unit === CTRL_Z || (unit === CTRL_D && draftEmpty)) return 'cancel';
  return null;
}

/**
 * Whether a key goes with the Enter before it rather than starting a line: the LF or NUL a
 * terminal sends after CR.
 * @param {string} key
 * @param {string | undefined} previous
 */
export function followsEnter(key, previous) {
  return previous === '\r' && (key === '\n' || key === '\u0000');
}

/** @param {string} text @param {number} cursor */
function wordStartBefore(text, cursor) {
  let at = cursor;
  while (at > 0 && !/[A-Za-z0-9]/.test(text[at - 1])) at -= 1;
  while (at > 0 && /[A-Za-z0-9]/.test(text[at - 1])) at -= 1;
  return at;
}

/** @param {string} text @param {number} cursor */
function wordEndAfter(text, cursor) {
  let at = cursor;
  while (at < text.length && !/[A-Za-z0-9]/.test(text[at])) at += 1;
  while (at < text.length && /[A-Za-z0-9]/.test(text[at])) at += 1;
  return at;
}

/** Ctrl-W: back over blanks, then over what is not blank. @param {string} text @param {number} cursor */
function blankWordStartBefore(text, cursor) {
  let at = cursor;
  while (at > 0 && text[at - 1] === ' ') at -= 1;
  while (at > 0 && text[at - 1] !== ' ') at -= 1;
  return at;
}

/**
 * Replays keys into a draft.
 * @param {string[]} keys the line's keys without its end
 * @returns {Draft}
 */
export function replayDraft(keys) {
  let text = '';
  let cursor = 0;
  let heldPrintable = false;
  let handedOver = false;
  let unknownEdit = false;
  let typedCharacters = '';
  /** @param {number} from @param {number} to */
  const remove = (from, to) => {
    text = text.slice(0, from) + text.slice(to);
    cursor = from;
  };
  const handOver = () => {
    // The device fills the line: what it shows replaces the draft, the keys after add to it.
    text = '';
    cursor = 0;
    heldPrintable = false;
    handedOver = true;
  };
  for (const key of keys) {
    const unit = key.charCodeAt(0);
    if (key.length > 1 && unit !== ESC) {
      text = text.slice(0, cursor) + key + text.slice(cursor);
      cursor += key.length;
      heldPrintable = true;
      typedCharacters += key;
      continue;
    }
    if (unit === ESC) {
      const arrow = ARROW.exec(key);
      const count = Math.max(1, Number(arrow?.[1]) || 1);
      if (arrow?.[2] === 'A' || arrow?.[2] === 'B') handOver();
      else if (arrow?.[2] === 'C') cursor = Math.min(text.length, cursor + count);
      else if (arrow?.[2] === 'D') cursor = Math.max(0, cursor - count);
      else if (arrow?.[2] === 'H' || key === '\u001b[1~' || key === '\u001b[7~') cursor = 0;
      else if (arrow?.[2] === 'F' || key === '\u001b[4~' || key === '\u001b[8~') cursor = text.length;
      else if (key === '\u001b[3~') remove(cursor, Math.min(text.length, cursor + 1));
      else if (key === '\u001bb' || key === '\u001bB') cursor = wordStartBefore(text, cursor);
      else if (key === '\u001bf' || key === '\u001bF') cursor = wordEndAfter(text, cursor);
      else if (key === '\u001bd' || key === '\u001bD') remove(cursor, wordEndAfter(text, cursor));
      else if (key === '\u001b\u007f' || key === '\u001b\b') remove(wordStartBefore(text, cursor), cursor);
      else if (!BRACKETED_PASTE.test(key)) unknownEdit = true;
      continue;
    }
    if (isPrintableUnit(unit)) {
      text = text.slice(0, cursor) + key + text.slice(cursor);
      cursor += 1;
      heldPrintable = true;
      typedCharacters += key;
      continue;
    }
    switch (unit) {
      case CTRL_A: cursor = 0; break;
      case CTRL_E: cursor = text.length; break;
      case CTRL_B: cursor = Math.max(0, cursor - 1); break;
      case CTRL_F: cursor = Math.min(text.length, cursor + 1); break;
      case BS: case DEL: if (cursor > 0) remove(cursor - 1, cursor); break;
      case CTRL_D: remove(cursor, Math.min(text.length, cursor + 1)); break;
      case CTRL_K: text = text.slice(0, cursor); break;
      case CTRL_U: remove(0, cursor); break;
      case CTRL_W: remove(blankWordStartBefore(text, cursor), cursor); break;
      case CTRL_P: case CTRL_N: case CTRL_R: case CTRL_S: handOver(); break;
      // Completion adds to the line where the cursor stands; the draft stays what was typed.
      case TAB: handedOver = true; break;
      case NUL: break;
      default: unknownEdit = true;
    }
  }
  return { text, heldPrintable, handedOver, unknownEdit, typedCharacters };
}
