// @ts-check
// Lines typed while the device was busy that it has not shown as it took them: withheld whole,
// since an unechoed line may be a secret. The device may still read one at its prompt later; a
// prompt line it draws that no typed line claims and that shows a withheld line whole records it
// after all, and the lines withheld before it go (the device took them unshown).

import { showsWhole } from './line-decision.js';
import { draftOf, keepBounded, keysOf } from './pending-line.js';
import { expectSecretEcho, maskSecretEcho } from './secret-guard.js';

const WITHHELD_LINES_KEPT = 16;

/** @typedef {import('./types.js').PendingLines} PendingLines @typedef {import('./types.js').PendingLine} PendingLine */

/** @param {PendingLines} lines @param {PendingLine} line */
export function keepWithheld(lines, line) {
  keepBounded(lines.withheld, line, WITHHELD_LINES_KEPT);
}

/**
 * The withheld line a prompt line shows whole, taken out with those withheld before it.
 * @param {PendingLines} lines
 * @param {string} commandPart what the prompt line shows after the prompt
 * @returns {PendingLine | null}
 */
export function takeShownWithheld(lines, commandPart) {
  const index = lines.withheld.findIndex((line) => showsWhole(commandPart, draftOf(line).text));
  if (index < 0) return null;
  const [line] = lines.withheld.splice(0, index + 1).slice(-1);
  return line;
}

/**
 * Raw output with a withheld line's echo masked ("*" for each unit, as the echo of the guard's
 * keys is): the echo on the row that ends at `rowEnd` (after its line end).
 * @param {string} text
 * @param {number} rowEnd
 * @param {PendingLine} line
 */
export function withEchoMasked(text, rowEnd, line) {
  const rowStart = text.lastIndexOf('\n', Math.max(0, rowEnd - 2)) + 1;
  /** @type {import('./types.js').GuardedTab} */
  const echo = {};
  expectSecretEcho(echo, keysOf(line).join(''), true);
  return text.slice(0, rowStart) + maskSecretEcho(echo, text.slice(rowStart, rowEnd)) + text.slice(rowEnd);
}
