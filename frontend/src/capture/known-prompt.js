// @ts-check
// The prompt the device showed at the last line it took as a command. Once known, it is how the
// capture finds where a command starts on a line the device draws, whether typing resumed at the
// device's command prompt rather than at a question's, and where a command's last output line
// without a line end stops before the next prompt.

import { commandStart } from './prompt-shapes.js';
import { isShellPrompt } from './secret-guard.js';

// Longer lines are output, never a prompt waiting for an answer.
export const PROMPT_LINE_UNITS = 4096;

/**
 * What the device's current line shows, when it is short enough to be a prompt waiting for an
 * answer (a pager's, a password's); '' for a longer line.
 * @param {import('./screen-line.js').ScreenLine} screen
 */
export function promptLineShown(screen) {
  return screen.text.length <= PROMPT_LINE_UNITS ? screen.shown() : '';
}

export class KnownPrompt {
  constructor() {
    this.text = '';
    // The same without the white space after it: read for every line the device ends.
    this.word = '';
  }

  /** @param {string} prompt the text left of where a command the device took was typed */
  learn(prompt) {
    this.text = prompt;
    this.word = prompt.trimEnd();
  }

  /**
   * Where the command starts on a line that begins with the device's prompt; -1 when it does
   * not begin with one.
   * @param {string} text
   */
  endOf(text) {
    const known = this.word;
    if (!known) return commandStart(text, '');
    if (text.startsWith(this.text)) return this.text.length;
    return text.startsWith(known) ? known.length : -1;
  }

  /**
   * Whether text left of the cursor ends in the device's command prompt (not a question's).
   * @param {string} before
   */
  endsShellPrompt(before) {
    return isShellPrompt(before) || (Boolean(this.text.trim()) && before.endsWith(this.text));
  }
}
