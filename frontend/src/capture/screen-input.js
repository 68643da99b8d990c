// @ts-check
// What the screen showed when keys were typed. A key may reach the capture model later than it
// was typed (held until the device shows what it was), when the screen has moved on; a held key
// keeps the time it was typed, so the screen is read at typing time and kept under that time:
// whether a full-screen program (an editor, a pager, `top`) held the alternate screen, whose
// keys are never a command line, and at a line end the command the line showed. The prompt a
// line is typed at is read when its first key is typed. What is kept goes once nothing typed is
// held any more.

import { isAlternateScreen, readCommand, readPrompt } from './screen-line.js';

// Keys that end the line being typed: the device shows its prompt again after them.
const LINE_ENDING_UNITS = /[\r\n\u0003\u001a]/;

/**
 * @typedef {object} ScreenInput
 * @property {Set<string>} alternateTimes typing times of the chunks typed at the alternate screen
 * @property {Map<string, string | null>} commands per typing time of a chunk with a line end, the
 *   command the screen showed (null: it could not tell)
 * @property {string | null} prompt the prompt of the line being typed, once its first key was
 */

/** @returns {ScreenInput} */
export function createScreenInput() {
  return { alternateTimes: new Set(), commands: new Map(), prompt: null };
}

/**
 * A keystroke chunk typed at `time`, read against the screen as it shows now.
 * @param {ScreenInput} state
 * @param {import('./screen-line.js').Screen} screen
 * @param {{ chunk: string, time: string, startsLine: boolean, nothingHeld: boolean }} typed
 *   `startsLine`: the chunk types (not only line ends or other control keys); `nothingHeld`:
 *   every key typed before it has been recorded or withheld
 */
export function noteTyped(state, screen, typed) {
  if (typed.nothingHeld) {
    state.alternateTimes.clear();
    state.commands.clear();
  }
  if (isAlternateScreen(screen)) {
    state.alternateTimes.add(typed.time);
    state.prompt = null;
    return;
  }
  if (state.prompt === null && typed.startsLine) state.prompt = readPrompt(screen);
  if (/[\r\n]/.test(typed.chunk)) state.commands.set(typed.time, readCommand(screen, state.prompt ?? ''));
  if (LINE_ENDING_UNITS.test(typed.chunk)) state.prompt = null;
}

/**
 * Whether the keys typed at `time` were typed at the alternate screen.
 * @param {ScreenInput | null | undefined} state
 * @param {string} time
 */
export function typedAtAlternate(state, time) {
  return Boolean(state?.alternateTimes.has(time));
}

/**
 * The command the screen showed at the first line end of the keys typed at `time`; null when
 * there is no screen or it could not tell. A later line end of the same keys was typed before
 * the device could show it: it finds nothing shown.
 * @param {ScreenInput | null | undefined} state
 * @param {string} time
 * @returns {string | null}
 */
export function takeScreenCommand(state, time) {
  if (!state?.commands.has(time)) return null;
  const command = state.commands.get(time) ?? null;
  if (command !== null) state.commands.set(time, '');
  return command;
}
