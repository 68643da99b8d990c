// @ts-check
// Which keystrokes were typed while a full-screen program (an editor, a pager, `top`) held the
// terminal's alternate screen: those are the program's keys, never a command line. The screen
// is read when a key is typed, but the key may reach the capture model much later (held until
// the device shows what it was), so each tab keeps, in typing order, runs of units with the
// screen they were typed at; the units taken from the front are the ones recorded or
// withheld next.

/**
 * @typedef {{ alternate: boolean, units: number }} TypedRun
 * @typedef {{ runs: TypedRun[] }} ScreenInput
 * @typedef {{ text: string, alternate: boolean }} TypedPart
 */

/** @returns {ScreenInput} */
export function createScreenInput() {
  return { runs: [] };
}

/**
 * Keystrokes typed now, at the given screen.
 * @param {ScreenInput} state
 * @param {number} units
 * @param {boolean} alternate
 */
export function noteTyped(state, units, alternate) {
  if (units <= 0) return;
  const last = state.runs[state.runs.length - 1];
  if (last && last.alternate === alternate) last.units += units;
  else state.runs.push({ alternate, units });
}

/**
 * The next `text.length` typed units, split where the screen they were typed at changes. Units
 * typed before anything was noted count as typed at the normal screen.
 * @param {ScreenInput} state
 * @param {string} text
 * @returns {TypedPart[]}
 */
export function takeTyped(state, text) {
  /** @type {TypedPart[]} */
  const parts = [];
  let index = 0;
  while (index < text.length) {
    const run = state.runs[0];
    const count = run ? Math.min(run.units, text.length - index) : text.length - index;
    const alternate = run?.alternate ?? false;
    const piece = text.slice(index, index + count);
    const last = parts[parts.length - 1];
    if (last && last.alternate === alternate) last.text += piece;
    else parts.push({ text: piece, alternate });
    index += count;
    if (run) {
      run.units -= count;
      if (run.units === 0) state.runs.shift();
    }
  }
  return parts;
}

/**
 * Forgets the next `count` typed units (withheld, never recorded).
 * @param {ScreenInput} state
 * @param {number} count
 */
export function dropTyped(state, count) {
  if (count > 0) takeTyped(state, ' '.repeat(count));
}
