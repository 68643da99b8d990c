// @ts-check
// Keys typed while a full-screen program held the screen (an editor, a pager, tmux). Such a
// program takes the keys it is given for itself; once it has ended, a line typed across it may
// begin with keys that were the program's, so the capture notes how many there were and tries
// the line without them in turn.

import { replayDraft } from './typed-line.js';

/**
 * @typedef {import('./types.js').PendingLines} PendingLines
 * @typedef {import('./types.js').PendingLine} PendingLine
 * @typedef {import('./types.js').Draft} Draft
 */

/**
 * A full-screen program ended: the keys typed at it may have been its own.
 * @param {PendingLines} lines
 */
export function markProgramKeys(lines) {
  for (const line of [...lines.waiting, ...(lines.open ? [lines.open] : [])]) {
    line.alternateKeys = line.tokens.filter((token) => token.alternate).length;
  }
}

/**
 * A program drawing all over the screen took the keys typed so far.
 * @param {PendingLine} line
 */
export function programTookKeys(line) {
  line.alternateKeys = line.tokens.length;
}

/**
 * The drafts a line may be, its keys first whole, then without each further key typed at a
 * program, as long as what is left holds a printable key.
 * @param {string[]} keys the line's keys without its end
 * @param {number} alternateKeys
 * @returns {Generator<{ cut: number, draft: Draft }>}
 */
export function* draftsPastProgramKeys(keys, alternateKeys) {
  for (let cut = 0; cut <= alternateKeys; cut += 1) {
    const draft = replayDraft(keys.slice(cut));
    if (cut > 0 && !draft.heldPrintable) return;
    yield { cut, draft };
  }
}
