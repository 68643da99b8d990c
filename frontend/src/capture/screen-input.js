// @ts-check
// Which keystrokes were typed while a full-screen program (an editor, a pager, `top`) held the
// terminal's alternate screen: those are the program's keys, never a command line. The screen
// is read when a key is typed, but the key may reach the capture model later (held until the
// device shows what it was); a held key keeps the time it was typed, so the tab remembers the
// typing times of the chunks typed at the alternate screen until nothing typed is held.

/** @typedef {{ alternateTimes: Set<string> }} ScreenInput */

/** @returns {ScreenInput} */
export function createScreenInput() {
  return { alternateTimes: new Set() };
}

/**
 * A keystroke chunk typed at `time`, at the alternate screen or not. `nothingHeld`: every key
 * typed before it has been recorded or withheld, so their times are forgotten.
 * @param {ScreenInput} state
 * @param {string} time
 * @param {boolean} alternate
 * @param {boolean} nothingHeld
 */
export function noteTyped(state, time, alternate, nothingHeld) {
  if (nothingHeld) state.alternateTimes.clear();
  if (alternate) state.alternateTimes.add(time);
}

/**
 * Whether the keys typed at `time` were typed at the alternate screen.
 * @param {ScreenInput | null | undefined} state
 * @param {string} time
 */
export function typedAtAlternate(state, time) {
  return Boolean(state?.alternateTimes.has(time));
}
