// @ts-check
// Keystrokes wait here until the device tells what they were. The device is the judge: what it
// echoes back was typed for all to see; a line whose typed characters it did not echo is a
// secret, whatever its prompt says (a PIN, a pass phrase, a prompt in another language or on a
// line of its own). So every keystroke is held back from the recording (raw stream, capture
// model, fallback) until its echo shows, and decided one line at a time, oldest first:
// - while the device waits for input (its prompt showed, or its output went quiet), the line's
//   printable characters must come back in order, edits and redraws between them allowed; a line
//   the device did not echo within a few seconds, or answered with a line break after a prompt,
//   is withheld (after mere quiet, a line of output means the device was busy after all); a
//   help key (`?`) that a command line at its prompt answers, unechoed, with a help listing and
//   the line drawn again counts as shown; the line's other characters must still come back;
// - while the device is still busy with the line before, the line was typed ahead: the device
//   echoes it when it reads it, at the end of an output line; until then it waits, however long
//   the device runs. A password prompt that shows first makes it the answer, withheld for good;
//   a shell prompt makes the device wait for it, as above.
// Keys that answer a pager pass at once. The tab's capture calls these decisions and records what
// they let through, with the time it was typed. Pure: the clock comes in as numbers.

import { stripAnsi } from './secret-guard.js';
import { ESC, isPrintableUnit, scanEscapeSequence } from './text.js';

/** How long the output must rest before the device counts as waiting for input. */
export const deviceQuietMs = 1500;
/** How long a waiting device may take to echo a line before the line counts as unechoed. */
export const echoWaitMs = 4000;
// What the echo of the line being decided is looked for in; more is the output of a command.
const SEEN_LIMIT = 4096;
const CONTROL_UNITS = /[\u0000-\u001F\u007F]/g;

/**
 * @typedef {{ time: string, at: number, data: string }} HeldInput
 * @typedef {object} TypeAheadState
 * @property {HeldInput[]} held keystrokes not yet decided, oldest first
 * @property {boolean} ready the device waits for input since the last line it was sent
 * @property {boolean} readyAtPrompt it showed a prompt, rather than only going quiet
 * @property {number} readyAt when it started to wait
 * @property {string} seen the output (escape sequences removed) since then, for the echo
 * @property {string} outputLine the output's current line so far
 * @property {number} lastOutputAt
 * @property {number} lastLineAt when the last line went to the device
 * @property {string | null} helpLine the output line a held help key was typed at, once the
 *   device began to answer it with a line break
 */

/**
 * What the output shows at the end of a chunk.
 * @typedef {object} OutputSeen
 * @property {string} shown the chunk with its escape sequences removed
 * @property {number} now
 * @property {boolean} secretPrompt the current line asks for a secret (the guard is armed)
 * @property {boolean} shellPrompt the current line is a shell's or device's prompt
 * @property {boolean} pagerPrompt a pager waits for a key
 * @property {(text: string) => string} withholdLine withholds the line(s) the armed guard
 *   takes from the text and returns the rest
 */

/** @returns {TypeAheadState} */
export function createTypeAhead() {
  return {
    held: [], ready: false, readyAtPrompt: false, readyAt: 0, seen: '', outputLine: '',
    lastOutputAt: Number.NEGATIVE_INFINITY, lastLineAt: Number.NEGATIVE_INFINITY, helpLine: null,
  };
}

/** @param {string} text */
function firstLineEnd(text) {
  const cr = text.indexOf('\r');
  const lf = text.indexOf('\n');
  if (cr < 0) return lf;
  return lf < 0 ? cr : Math.min(cr, lf);
}

/**
 * The printable units of typed text, in order (escape sequences, bracketed-paste marks among
 * them, left out), and for each its index in the text.
 * @param {string} text
 */
function typedPrintables(text) {
  /** @type {number[]} */
  const at = [];
  let units = '';
  let index = 0;
  while (index < text.length) {
    const unit = text.charCodeAt(index);
    if (unit === ESC) {
      index = scanEscapeSequence(text, index).nextIndex;
      continue;
    }
    if (isPrintableUnit(unit)) {
      units += text[index];
      at.push(index);
    }
    index += 1;
  }
  return { units, at };
}

/** The held text's first line, with its line end when it has one. @param {TypeAheadState} state */
function headLine(state) {
  const text = state.held.map((piece) => piece.data).join('');
  const end = firstLineEnd(text);
  return { text: end < 0 ? text : text.slice(0, end + 1), complete: end >= 0 };
}

/**
 * Takes `count` units off the front of the held keystrokes.
 * @param {TypeAheadState} state
 * @param {number} count
 * @returns {HeldInput[]} the units taken, piece by piece
 */
function takeHeld(state, count) {
  state.helpLine = null;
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
      taken.push({ ...piece, data: piece.data.slice(0, left) });
      state.held[0] = { ...piece, data: piece.data.slice(left) };
      left = 0;
    }
  }
  return taken;
}

/** When the held piece holding unit `index` of the held text was typed. @param {TypeAheadState} state @param {number} index */
function typedAt(state, index) {
  let left = index;
  for (const piece of state.held) {
    if (left < piece.data.length) return piece.at;
    left -= piece.data.length;
  }
  return state.held.at(-1)?.at ?? 0;
}

/**
 * How many of `units` the text shows in order (other units between them allowed), and where in
 * the text the last one shown stands.
 * @param {string} units
 * @param {string} text
 */
function echoedInOrder(units, text) {
  let count = 0;
  let end = 0;
  for (let i = 0; i < text.length && count < units.length; i += 1) {
    if (text[i] === units[count]) {
      count += 1;
      end = i + 1;
    }
  }
  return { count, end };
}

// The key that asks a command line for help on what may follow.
const HELP_KEY = '?';

/**
 * A line of output ended (`line`) while the head's next character to be echoed is a help key,
 * the line not yet finished, at a command line waiting at its prompt: the device may be
 * answering the key with a help listing instead of echoing it.
 * @param {TypeAheadState} state
 * @param {string} line
 */
function noteHelpAnswer(state, line) {
  if (state.helpLine !== null || !state.ready || !state.readyAtPrompt || state.held.length === 0 || !line.trim()) return;
  const { text, complete } = headLine(state);
  const typed = typedPrintables(text);
  if (!complete && typed.units[echoedInOrder(typed.units, state.seen).count] === HELP_KEY) state.helpLine = line;
}

/**
 * Whether the output's current line draws the line the help key was typed at again, after the
 * help listing.
 * @param {TypeAheadState} state
 */
function helpLineRedrawn(state) {
  return state.helpLine !== null && state.outputLine.startsWith(state.helpLine);
}

/**
 * Whether everything the output showed since the device began to wait is the start of the
 * line's echo: the device is echoing it (its output arrives in pieces).
 * @param {string} units
 * @param {string} seen
 */
function echoUnderWay(units, seen) {
  const shown = seen.replace(CONTROL_UNITS, '');
  return shown.length > 0 && units.startsWith(shown);
}

/**
 * Output of one line (no line feed in it): the current line grows, and while a held line waits
 * for its echo at a waiting device, so does what its echo is looked for in.
 * @param {TypeAheadState} state
 * @param {string} text
 */
function appendOutput(state, text) {
  if (!text) return;
  state.outputLine = (state.outputLine + text.replace(CONTROL_UNITS, '')).slice(-SEEN_LIMIT);
  if (state.ready && state.held.length > 0) state.seen = (state.seen + text).slice(-SEEN_LIMIT);
}

/**
 * A line went to the device (recorded or withheld): it is busy with it until it shows a prompt
 * or goes quiet.
 * @param {TypeAheadState} state
 * @param {number} now
 */
export function noteLineSent(state, now) {
  state.helpLine = null;
  state.ready = false;
  state.readyAtPrompt = false;
  state.seen = '';
  state.lastLineAt = now;
}

/** @param {TypeAheadState} state @param {number} now @param {boolean} atPrompt */
function becomeReady(state, now, atPrompt) {
  if (atPrompt) state.readyAtPrompt = true;
  if (state.ready) return;
  state.ready = true;
  state.readyAt = now;
  state.seen = '';
}

/** The device is not waiting after all. @param {TypeAheadState} state */
function noteBusy(state) {
  state.helpLine = null;
  state.ready = false;
  state.seen = '';
}

/** A device whose output has rested since its last line waits for input. @param {TypeAheadState} state @param {number} now */
function noticeQuiet(state, now) {
  if (!state.ready && now - Math.max(state.lastOutputAt, state.lastLineAt) >= deviceQuietMs) becomeReady(state, now, false);
}

/**
 * Decides what it can of the held keystrokes, line by line; returns what may be recorded.
 * @param {TypeAheadState} state
 * @param {number} now
 * @param {{ answered?: boolean, echoLine?: string }} [signal] the output just ended a line
 *   (`answered`), or shows `echoLine` as its line so far
 * @returns {HeldInput[]}
 */
function decide(state, now, signal = {}) {
  /** @type {HeldInput[]} */
  const released = [];
  let { answered = false } = signal;
  while (state.held.length > 0) {
    const { text, complete } = headLine(state);
    const typed = typedPrintables(text);
    if (!typed.units) {
      // Nothing printable (a bare Enter, a history or editing key): nothing to echo.
      released.push(...takeHeld(state, text.length));
      if (complete && /[^\r\n]/.test(text)) noteLineSent(state, now);
      continue;
    }
    if (!state.ready) {
      // Typed ahead: the device echoes it when it reads it, at the end of an output line.
      const echoed = stripAnsi(text).replace(CONTROL_UNITS, '').trim();
      if (!complete || signal.echoLine === undefined || !signal.echoLine.trimEnd().endsWith(echoed)) break;
      released.push(...takeHeld(state, text.length));
      noteLineSent(state, now);
      continue;
    }
    const { count, end } = echoedInOrder(typed.units, state.seen);
    if (count === typed.units.length || (complete && echoUnderWay(typed.units, state.seen))) {
      released.push(...takeHeld(state, text.length));
      state.seen = count === typed.units.length ? state.seen.slice(end) : '';
      if (complete) noteLineSent(state, now);
      continue;
    }
    if (!complete && typed.units[count] === HELP_KEY && helpLineRedrawn(state)) {
      // Answered with help and the line drawn again: the key goes on with the part echoed before
      // it; what the redrawn line shows after it is the echo of the keys typed since.
      const redrawn = state.outputLine.slice(state.helpLine?.length ?? 0);
      released.push(...takeHeld(state, typed.at[count] + 1));
      state.seen = redrawn;
      continue;
    }
    if (!complete) {
      // The part echoed so far goes on; the rest waits for its echo or the line's end.
      if (count > 0) {
        released.push(...takeHeld(state, typed.at[count]));
        state.seen = state.seen.slice(end);
      }
      break;
    }
    const waited = now - Math.max(state.readyAt, typedAt(state, text.length - 1));
    if (!answered && waited < echoWaitMs) break;
    // Not echoed: a secret. What the output showed stays for the next line's echo.
    const { seen, readyAtPrompt } = state;
    takeHeld(state, text.length);
    noteLineSent(state, now);
    becomeReady(state, now, readyAtPrompt);
    state.seen = seen;
    answered = false;
  }
  return released;
}

/**
 * A keystroke chunk sent to the device; returns what may be recorded now.
 * @param {TypeAheadState} state
 * @param {string} chunk
 * @param {string} time when it was typed
 * @param {{ now: number, pagerPrompt: boolean }} context
 * @returns {HeldInput[]}
 */
export function holdTypeAhead(state, chunk, time, context) {
  const piece = { time, at: context.now, data: chunk };
  if (state.held.length === 0 && context.pagerPrompt) return [piece];
  noticeQuiet(state, context.now);
  state.held.push(piece);
  return decide(state, context.now);
}

/**
 * What an output chunk means for the held keystrokes; returns those to record now, oldest first.
 * @param {TypeAheadState} state
 * @param {OutputSeen} seen
 * @returns {HeldInput[]}
 */
export function settleTypeAhead(state, seen) {
  const { now, shown } = seen;
  noticeQuiet(state, now);
  state.lastOutputAt = now;
  /** @type {HeldInput[]} */
  const released = [];
  // Line by line: the held keystrokes are decided at each line end, in the output's order.
  let start = 0;
  while (start < shown.length) {
    if (state.held.length === 0) {
      // Nothing to decide: only the current line matters.
      const lastBreak = shown.lastIndexOf('\n');
      if (lastBreak >= start) {
        state.outputLine = '';
        start = lastBreak + 1;
      }
      appendOutput(state, shown.slice(start));
      break;
    }
    const lineEnd = shown.indexOf('\n', start);
    appendOutput(state, shown.slice(start, lineEnd < 0 ? shown.length : lineEnd));
    if (lineEnd < 0) break;
    const line = state.outputLine;
    state.outputLine = '';
    released.push(...decide(state, now, { answered: state.ready && state.readyAtPrompt, echoLine: line }));
    noteHelpAnswer(state, line);
    // A device that only went quiet and now prints a line that echoes nothing held was busy.
    if (state.ready && !state.readyAtPrompt && state.held.length > 0) noteBusy(state);
    if (state.ready && state.held.length > 0) state.seen += '\n';
    start = lineEnd + 1;
  }
  if (state.held.length === 0) {
    if (seen.shellPrompt || seen.secretPrompt || seen.pagerPrompt) becomeReady(state, now, true);
    return released;
  }
  if (seen.secretPrompt) {
    // The device asks for a secret before it echoed a held line: the first one is the answer.
    const text = state.held.map((piece) => piece.data).join('');
    const rest = seen.withholdLine(text);
    takeHeld(state, text.length - rest.length);
    noteLineSent(state, now);
    return released;
  }
  if (seen.pagerPrompt) return released;
  released.push(...decide(state, now, { echoLine: state.outputLine }));
  if (seen.shellPrompt) {
    becomeReady(state, now, true);
    released.push(...decide(state, now));
  }
  return released;
}

/**
 * Withholds the held keystrokes `picked` chooses, wherever they stand: the keys of a
 * full-screen program that has ended never come back as an echo, and the next line is judged
 * by its own echo alone.
 * @param {TypeAheadState} state
 * @param {(piece: HeldInput) => boolean} picked
 */
export function withholdHeld(state, picked) {
  const kept = state.held.filter((piece) => !picked(piece));
  if (kept.length === state.held.length) return;
  state.held = kept;
  state.helpLine = null;
  state.seen = '';
}

/**
 * A pager waits for a key: whatever is held answers it. The caller hands them over once its
 * capture model has seen the pager's prompt.
 * @param {TypeAheadState} state
 */
export function releaseToPager(state) {
  return takeHeld(state, Number.MAX_SAFE_INTEGER);
}

/**
 * Time passed without output: a quiet device waits for input, and a line it did not echo in
 * time is withheld. Returns what may be recorded now.
 * @param {TypeAheadState} state
 * @param {number} now
 */
export function recheckTypeAhead(state, now) {
  if (state.held.length === 0) return [];
  noticeQuiet(state, now);
  return decide(state, now);
}

/**
 * When the held keystrokes should be looked at again without output; null when nothing waits.
 * @param {TypeAheadState} state
 */
export function typeAheadDeadline(state) {
  if (state.held.length === 0) return null;
  if (!state.ready) return Math.max(state.lastOutputAt, state.lastLineAt) + deviceQuietMs;
  const { text, complete } = headLine(state);
  if (!complete) return null;
  return Math.max(state.readyAt, typedAt(state, text.length - 1)) + echoWaitMs;
}
