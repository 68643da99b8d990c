// @ts-check
// A typed line the device has not decided yet, as the tab's capture keeps it: its keys whole,
// where it was typed, and what the device drew meanwhile. The lines of a tab wait in three
// places (the one being typed, those ended with Enter waiting for their input line, those
// withheld for want of an echo), each bounded: a device that never draws a line end (a program
// drawing with cursor moves) must not make the tab hold every key typed since.

import { lineEndOf, replayDraft } from './typed-line.js';
import { collapseWhitespace } from './text.js';

const WAITING_LINES_KEPT = 64;

/**
 * @typedef {import('./types.js').TypedLine} TypedLine
 * @typedef {import('./types.js').KeyToken} KeyToken
 * @typedef {import('./types.js').Draft} Draft
 * @typedef {import('./types.js').LinePosition} LinePosition
 * @typedef {import('./types.js').PendingLine} PendingLine
 * @typedef {import('./types.js').PendingLines} PendingLines
 */

/**
 * A new line at its first key.
 * @param {KeyToken} first
 * @param {LinePosition} start
 * @param {boolean} atPrompt
 * @param {boolean} secret
 * @returns {PendingLine}
 */
export function pendingLine(first, start, atPrompt, secret) {
  return {
    tokens: [], time: first.time, end: null, start, atPrompt, breaks: 0, secret, alternateKeys: 0, rows: [],
  };
}

/** @param {PendingLine} line */
export function keysOf(line) {
  return line.tokens.map((token) => token.data);
}

/**
 * The keys of a line without its end (and the LF or NUL sent with it).
 * @param {string[]} keys
 */
export function withoutEnd(keys) {
  let end = keys.length;
  while (end > 0 && lineEndOf(keys[end - 1], false) !== null) end -= 1;
  if (end > 0 && keys[end - 1] === '\u0000') end -= 1;
  return keys.slice(0, end);
}

/**
 * What the line's keys make of it, its end left out.
 * @param {PendingLine} line
 */
export function draftOf(line) {
  return replayDraft(withoutEnd(keysOf(line)));
}

/**
 * Whether a line the device drew is the terminal's own echo of this line typed ahead.
 * @param {PendingLine} line
 * @param {string} shown the drawn line, its white space collapsed
 */
export function echoesTypedAhead(line, shown) {
  return collapseWhitespace(draftOf(line).text) === shown;
}

/**
 * Keeps a line in a bounded list, the oldest going first.
 * @param {PendingLine[]} list
 * @param {PendingLine} line
 * @param {number} most
 */
export function keepBounded(list, line, most) {
  list.push(line);
  if (list.length > most) list.shift();
}

/**
 * A line ended with Enter waits for its input line.
 * @param {PendingLines} lines
 * @param {PendingLine} line
 */
export function enqueue(lines, line) {
  keepBounded(lines.waiting, line, WAITING_LINES_KEPT);
}

/**
 * Whether the device drew a line end while it was still behind the keys, answering a help key
 * or a completion typed before the Enter: the line shows a beginning of the draft, and such a
 * key follows what it shows.
 * @param {Draft} draft
 * @param {string} shown
 * @param {string[]} keys
 */
export function answeredBeforeEnter(draft, shown, keys) {
  const key = (/** @type {string} */ text) => text.replace(/\s+/g, '').toLowerCase();
  const shownKey = key(shown);
  if (!shownKey || !keys.some((k) => k.includes('?') || k === '\t')) return false;
  const typed = key(keys.filter((k) => k.length > 1 ? k[0] !== '\u001b' : k >= ' ' || k === '\t').join('').replace(/\t/g, ''));
  return typed.length > shownKey.length && typed.startsWith(shownKey.replace(/\?$/, '')) && !draft.unknownEdit;
}
