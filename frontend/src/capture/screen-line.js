// @ts-check
// The command line as the device shows it, read from the tab's terminal emulator. The keystroke
// model guesses what the device's line editor did with the keys; the screen shows it: history
// recall, completion, reverse search, a help listing that redraws the line, every editing key.
// The command is the text of the cursor's line (with the rows wrapped into it) from where the
// prompt ends. Where the prompt ends is read when the first key of the line is typed (the text
// left of the cursor then), and known for the line editors' search prompts, which replace it.
//
// The emulator parses output in its own turns, the first one after a keystroke at once: a key
// is read against the screen the engineer saw when typing it. Output that the emulator has not
// parsed yet (a key typed ahead of the echo) shows on the screen as not yet there, and the
// keystroke model decides those lines.

/**
 * The part of an xterm.js terminal the reads use.
 * @typedef {object} ScreenBufferLine
 * @property {boolean} isWrapped
 * @property {(trimRight?: boolean, startColumn?: number, endColumn?: number) => string} translateToString
 * @typedef {object} ScreenBuffer
 * @property {string} type 'normal' or 'alternate'
 * @property {number} cursorX
 * @property {number} cursorY
 * @property {number} baseY
 * @property {number} length
 * @property {(row: number) => ScreenBufferLine | undefined} getLine
 * @typedef {{ buffer: { active: ScreenBuffer }, cols: number }} Screen
 */

// Readline's incremental search shows "(reverse-i-search)`text': line" in place of the prompt
// (also "(i-search)", "(failed reverse-i-search)", and bash's "(arg: 2) " before them).
const SEARCH_PROMPT = /^(?:\(arg: \d+\) )?\((?:failed )?(?:reverse-)?i-search\)`[^']*': /;

/** @param {unknown} terminal @returns {Screen | null} */
export function screenOf(terminal) {
  const screen = /** @type {any} */ (terminal);
  return screen?.buffer?.active && typeof screen.buffer.active.getLine === 'function' ? screen : null;
}

/** @param {Screen} screen */
export function isAlternateScreen(screen) {
  return screen.buffer.active.type === 'alternate';
}

/**
 * The cursor's line: the rows wrapped into the cursor's row and the rows it wraps on to, joined,
 * with the cursor's offset in that text.
 * @param {Screen} screen
 * @returns {{ text: string, cursor: number }}
 */
function cursorLine(screen) {
  const buffer = screen.buffer.active;
  const cursorRow = buffer.baseY + buffer.cursorY;
  let first = cursorRow;
  while (first > 0 && buffer.getLine(first)?.isWrapped) first -= 1;
  let last = cursorRow;
  while (last + 1 < buffer.length && buffer.getLine(last + 1)?.isWrapped) last += 1;
  let text = '';
  let cursor = 0;
  for (let row = first; row <= last; row += 1) {
    const line = buffer.getLine(row);
    if (row === cursorRow) cursor = text.length + Math.min(buffer.cursorX, screen.cols);
    // Rows that wrap on are full: only the last one has a blank end to drop.
    text += line ? line.translateToString(row === last) : '';
  }
  return { text, cursor: Math.min(cursor, text.length) };
}

/**
 * The prompt the line is typed at: the text of the cursor's line left of the cursor, read when
 * the line's first key goes to the device.
 * @param {Screen} screen
 */
export function readPrompt(screen) {
  if (isAlternateScreen(screen)) return '';
  const { text, cursor } = cursorLine(screen);
  return text.slice(0, cursor);
}

/**
 * The command the screen shows at Enter: the cursor's line after the prompt, white space
 * collapsed. Null when the screen cannot tell where the prompt ends.
 * @param {Screen} screen
 * @param {string} prompt the prompt read when the line's first key was typed
 * @returns {string | null}
 */
export function readCommand(screen, prompt) {
  const { text } = cursorLine(screen);
  const search = SEARCH_PROMPT.exec(text);
  let rest = null;
  if (search) rest = text.slice(search[0].length);
  else if (prompt.trim() && text.startsWith(prompt)) rest = text.slice(prompt.length);
  return rest === null ? null : rest.replace(/\s+/g, ' ').trim();
}
