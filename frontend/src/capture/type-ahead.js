// @ts-check
// Keystrokes typed ahead of the device. A line sent while the device is still busy with the one
// before it (no prompt shown since that line went out) may be the answer to a password prompt
// that has not appeared yet: a paste of `su -c true root` with the password on the next line,
// `enable` and its secret typed before "Password:" shows on a device that keeps type-ahead. Such
// keystrokes are held back from the recording (raw stream, capture model, fallback) until the
// output tells what they were: a password prompt makes the first held line a secret, withheld
// for good like one typed at the prompt; a shell prompt, the echo of the held keystrokes or a
// pager prompt lets them through, one line per prompt, with the time they were typed.
//
// The decisions only; the tab's capture calls them and records what they let through. Pure.

import { stripAnsi } from './secret-guard.js';

/**
 * @typedef {{ time: string, data: string }} HeldInput
 * @typedef {object} TypeAheadState
 * @property {boolean} awaitingPrompt a line went to the device and no prompt showed since
 * @property {boolean} lineBreakSeen the output moved to a new line since that line went out
 * @property {HeldInput[]} held keystrokes not yet recorded, oldest first
 * @property {boolean} [lineHasText] the line being typed holds a printable unit
 */

/**
 * What the output shows after a chunk.
 * @typedef {object} OutputSeen
 * @property {string} chunk the output chunk
 * @property {string} currentLine the output's current line, escape sequences removed
 * @property {boolean} secretPrompt the current line asks for a secret (the guard is armed)
 * @property {boolean} shellPrompt the current line is a shell's or device's prompt
 * @property {boolean} pagerPrompt a pager waits for a key
 * @property {(text: string) => string} withholdLine withholds the line(s) the armed guard
 *   takes from the text and returns the rest
 * @property {(text: string) => boolean} isShellPrompt the guard's shell prompt test
 */

const CONTROL_UNITS = /[\u0000-\u001F\u007F]/g;

/** @returns {TypeAheadState} */
export function createTypeAhead() {
  return { awaitingPrompt: false, lineBreakSeen: false, held: [], lineHasText: false };
}

/** @param {string} text */
function firstLineEnd(text) {
  const cr = text.indexOf('\r');
  const lf = text.indexOf('\n');
  if (cr < 0) return lf;
  return lf < 0 ? cr : Math.min(cr, lf);
}

/**
 * A line went to the device (recorded or withheld): it is busy until it shows a prompt.
 * @param {TypeAheadState} state
 */
export function noteLineSent(state) {
  state.awaitingPrompt = true;
  state.lineBreakSeen = false;
}

/**
 * The part of a keystroke chunk that may be recorded now; the rest is held. While the device
 * shows no prompt after the last line sent, and while anything is held, every keystroke is held;
 * keys that answer a pager always pass.
 * @param {TypeAheadState} state
 * @param {string} chunk
 * @param {string} time when the chunk was typed
 * @param {boolean} pagerPrompt
 */
export function holdTypeAhead(state, chunk, time, pagerPrompt) {
  if (state.held.length > 0 || (state.awaitingPrompt && !pagerPrompt)) {
    state.held.push({ time, data: chunk });
    return '';
  }
  const end = firstLineEnd(chunk);
  if (end < 0) {
    if (echoText(chunk)) state.lineHasText = true;
    return chunk;
  }
  const passed = chunk.slice(0, end + 1);
  const rest = chunk.slice(end + 1);
  // A blank line runs nothing that could ask for a secret; the device is at its prompt again.
  const blank = !state.lineHasText && !echoText(chunk.slice(0, end));
  state.lineHasText = false;
  if (blank) return rest ? passed + holdTypeAhead(state, rest, time, pagerPrompt) : passed;
  noteLineSent(state);
  if (rest) state.held.push({ time, data: rest });
  return passed;
}

/**
 * Takes `count` units off the front of the held keystrokes.
 * @param {TypeAheadState} state
 * @param {number} count
 * @returns {HeldInput[]} the units taken, piece by piece
 */
function takeHeld(state, count) {
  /** @type {HeldInput[]} */
  const taken = [];
  let left = count;
  while (left > 0 && state.held.length > 0) {
    const piece = state.held[0];
    if (piece.data.length <= left) {
      taken.push(piece);
      state.held.shift();
      left -= piece.data.length;
    } else {
      taken.push({ time: piece.time, data: piece.data.slice(0, left) });
      state.held[0] = { time: piece.time, data: piece.data.slice(left) };
      left = 0;
    }
  }
  return taken;
}

/** @param {TypeAheadState} state */
const heldText = (state) => state.held.map((piece) => piece.data).join('');

/**
 * The held line's text as the device would echo it (escape sequences and control units
 * removed, both ends trimmed).
 * @param {string} line
 */
function echoText(line) {
  return stripAnsi(line).replace(CONTROL_UNITS, '').trim();
}

/**
 * Whether the output's current line shows the held text as the device's echo: right after a
 * shell prompt (the device took it at its prompt), or, once the output moved to a new line
 * since the line before went out, at the end of a line the guard does not know as a prompt.
 * Text that only ends the echo of the line before (`su -c whoami root`, then `root`) is neither.
 * @param {TypeAheadState} state
 * @param {OutputSeen} seen
 * @param {string} echoed
 */
function isEchoed(state, seen, echoed) {
  const line = seen.currentLine.trimEnd();
  if (!echoed || !line.endsWith(echoed)) return false;
  return state.lineBreakSeen || seen.isShellPrompt(line.slice(0, line.length - echoed.length));
}

/**
 * What an output chunk means for the held keystrokes; returns those to record now, oldest first.
 * @param {TypeAheadState} state
 * @param {OutputSeen} seen
 * @returns {HeldInput[]}
 */
export function settleTypeAhead(state, seen) {
  if (firstLineEnd(seen.chunk) >= 0) state.lineBreakSeen = true;
  if (seen.secretPrompt) {
    if (state.held.length === 0) {
      state.awaitingPrompt = false;
      return [];
    }
    // The device asks for a secret before it took any held line: the first one is the answer.
    const text = heldText(state);
    const rest = seen.withholdLine(text);
    takeHeld(state, text.length - rest.length);
    noteLineSent(state);
    return [];
  }
  if (state.held.length === 0) {
    if (seen.shellPrompt) state.awaitingPrompt = false;
    return [];
  }
  if (seen.pagerPrompt) return takeHeld(state, heldText(state).length);
  const text = heldText(state);
  const end = firstLineEnd(text);
  const head = end < 0 ? text : text.slice(0, end);
  const echoed = echoText(head);
  if (!(state.lineBreakSeen && seen.shellPrompt) && !isEchoed(state, seen, echoed)) return [];
  if (end < 0) {
    state.awaitingPrompt = false;
    state.lineHasText = Boolean(echoed);
    return takeHeld(state, text.length);
  }
  noteLineSent(state);
  return takeHeld(state, end + 1);
}
