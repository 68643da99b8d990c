// @ts-check
// What a typed line was, decided by what the device showed on the input line where it took
// the line. The device is the judge: a line whose typed characters it drew back is a command,
// with the text the line shows (its letter case too); a line it did not draw back is a secret
// for all the page can tell (a password at a prompt in any language, a PIN), and is withheld
// whole. Pure.

import { collapseWhitespace } from './text.js';

const HELP_KEY = '?';
const WHITE_SPACE = /\s+/g;
// A line wider than the screen that the device scrolls sideways shows "$" where it is cut
// (IOS-like CLIs, at either end); mksh shows "<", ">" or "*" in the last column (more to the
// left, to the right, both).
const WINDOW_MARK = '$';
const WINDOW_END_MARKS = new Set([WINDOW_MARK, '<', '>', '*']);

/**
 * @typedef {import('./types.js').LineDecision} LineDecision
 */

/** @param {string} text */
function keyOf(text) {
  return text.replace(WHITE_SPACE, '').toLowerCase();
}

/**
 * Whether the characters of `needle` occur in `haystack` in order, gaps allowed; a help key of
 * the needle may be missing when `helpAnswered` (the device answered it with a listing and drew
 * the line again without it).
 * @param {string} needle
 * @param {string} haystack
 * @param {boolean} helpAnswered
 */
function showsInOrder(needle, haystack, helpAnswered) {
  let from = 0;
  for (const character of needle) {
    const found = haystack.indexOf(character, from);
    if (found < 0) {
      if (helpAnswered && character === HELP_KEY) continue;
      return false;
    }
    from = found + 1;
  }
  return true;
}

/**
 * Whether the shown text is made only of characters that were typed: with an editing key whose
 * effect is not known, such a text is the line the keys made.
 * @param {string} shown
 * @param {string} typed
 */
function madeOfTyped(shown, typed) {
  const characters = new Set(keyOf(typed));
  const key = keyOf(shown);
  return key.length > 0 && [...key].every((character) => characters.has(character));
}

/**
 * The command a line scrolled sideways stands for: the draft, when the window the device shows
 * of it ("$" at either end) agrees with it; null when the line shows no such window.
 * @param {string} shown
 * @param {string} draft
 */
function windowedCommand(shown, draft) {
  const trimmed = shown.trim();
  const endMarked = WINDOW_END_MARKS.has(trimmed.slice(-1));
  if (!trimmed.startsWith(WINDOW_MARK) && !endMarked) return null;
  let visible = trimmed;
  if (visible.startsWith(WINDOW_MARK)) visible = visible.slice(1);
  if (endMarked) visible = visible.slice(0, -1);
  const window = collapseWhitespace(visible).toLowerCase();
  return window && collapseWhitespace(draft).toLowerCase().includes(window) ? collapseWhitespace(draft) : null;
}

/**
 * Decides a typed line ended with Enter from the echo its input line showed (what the device
 * drew from where the line's first key was typed, wrapped rows joined).
 * @param {import('./types.js').Draft} draft
 * @param {string} shown
 * @param {{ atShellPrompt: boolean, helpAnswered: boolean }} context `atShellPrompt`: the line
 *   was typed at a shell's or device's prompt; `helpAnswered`: the device drew line ends while
 *   it was typed
 * @returns {LineDecision}
 */
export function decideLine(draft, shown, context) {
  const text = collapseWhitespace(shown);
  if (!draft.heldPrintable) {
    // Nothing typed that could be a secret: recall, search or Enter alone. At a prompt the
    // screen alone tells the command.
    if (draft.unknownEdit || !context.atShellPrompt || !text) return { kind: 'none' };
    return { kind: 'command', text };
  }
  const typed = keyOf(draft.text);
  if (!typed) return { kind: 'withheld' };
  if (showsInOrder(typed, keyOf(text), context.helpAnswered)) return { kind: 'command', text };
  const windowed = windowedCommand(shown, draft.text);
  if (windowed) return { kind: 'command', text: windowed };
  if (draft.unknownEdit && madeOfTyped(text, draft.typedCharacters)) return { kind: 'command', text };
  return { kind: 'withheld' };
}

/**
 * Whether a line the device drew shows a withheld line's draft whole: its characters together,
 * letter case and white space aside. A secret never matches across lines or gaps.
 * @param {string} line
 * @param {string} draft
 */
export function showsWhole(line, draft) {
  const wanted = keyOf(draft);
  return wanted.length > 0 && keyOf(line).includes(wanted);
}
