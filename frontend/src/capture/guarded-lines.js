// @ts-check
// Where the secret guard meets the tab's undecided lines. The guard takes the keys of a line
// that answers a log-in or password prompt before the capture sees them; each line end among
// them still makes the device end a line, so a placeholder secret line takes that line's place
// in the queue and no recorded key can claim it. When the device asks for a secret, the line
// being typed and the first line typed ahead of the prompt are its answer, and become secret;
// what the device echoes of an answer is masked in the output kept (secret-guard.js), and an
// output chunk is read up to each secret prompt in it so that an echo right after it is too.

import { PROMPT_LINE_UNITS, promptLineShown } from './known-prompt.js';
import { draftOf, keysOf } from './pending-line.js';
import {
  asksForSecret, expectSecretEcho, filterSensitiveInput, isShellPrompt, stripAnsi, watchForSecretPrompt,
} from './secret-guard.js';

/**
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').PendingLines} PendingLines
 */

/**
 * Splits a keystroke chunk into the keys the guard took and the keys the capture reads.
 * @param {CaptureTab} tab
 * @param {string} sent
 * @returns {{ kept: string, took: boolean, lineEnds: number }} the kept keys, whether the guard
 *   took any, and how many line ends it took
 */
export function guardKeys(tab, sent) {
  const kept = filterSensitiveInput(tab, sent);
  const guarded = sent.slice(0, sent.length - kept.length);
  const lineEnds = guarded.match(/\r\n?|\n/g)?.length ?? 0;
  if (guarded) expectSecretEcho(tab, guarded, lineEnds > 0);
  // The prompt that armed the guard has had its answer.
  if (lineEnds > 0) tab.secretPromptAnswered = tab.secretPromptShown ?? '';
  return { kept, took: Boolean(guarded), lineEnds };
}

/**
 * Whether the line the device shows now asks for a secret, arming the guard. The guard reads
 * the line with its escapes and erasing applied; a line too long for a prompt is output. A
 * prompt arms once: once its answer's line has ended, the same prompt on the same line (the
 * device checking the answer, its line end not drawn yet) asks for nothing more, and the keys
 * typed ahead of the device are no answer of it. What the device echoes of a line typed at its
 * command prompt is no prompt ("grep password:" typed at a shell asks for nothing).
 * @param {PendingLines} lines
 * @param {CaptureTab} tab
 * @param {import('./screen-line.js').ScreenLine} screen
 */
export function secretPromptShows(lines, tab, screen) {
  const shown = withoutTypedEcho(lines, screen.position().id, promptLineShown(screen));
  if (!watchForSecretPrompt(tab, `\n${shown}`)) {
    tab.secretPromptShown = '';
    return false;
  }
  const prompt = `${screen.position().id}\n${shown.trimEnd()}`;
  tab.secretPromptShown = prompt;
  if (tab.secretPromptAnswered !== prompt) return true;
  tab.sensitiveInputLinesRemaining = 0;
  tab.telnetRedactNextPastedLine = false;
  return false;
}

/**
 * The device's line without the echo of a line typed on it at a shell prompt: the prompt, and
 * what the device drew after the whole echo. A line that no longer shows that prompt, or whose
 * echo parts from the keys, is the device's own.
 * @param {PendingLines} lines
 * @param {number} row
 * @param {string} shown
 */
function withoutTypedEcho(lines, row, shown) {
  const typed = [...(lines.open ? [lines.open] : []), ...lines.waiting].find((line) => !line.secret
    && line.start.id === row && line.atPrompt && isShellPrompt(line.start.before) && shown.startsWith(line.start.before));
  if (!typed) return shown;
  const { offset, before } = typed.start;
  const echo = shown.slice(offset).toLowerCase();
  const keys = draftOf(typed).text.toLowerCase();
  if (keys.startsWith(echo)) return before;
  return echo.startsWith(keys) ? before + shown.slice(offset + keys.length) : shown;
}

/**
 * The device asks for a secret: the line being typed and the first line typed ahead of the
 * prompt are its answer, and what the device echoes of them is masked.
 * @param {PendingLines} lines
 * @param {CaptureTab} tab
 */
export function answerIsSecret(lines, tab) {
  if (lines.open) expectSecretEcho(tab, keysOf(lines.open).join(''), false);
  lines.open = null;
  const answer = lines.waiting.find((line) => !line.secret);
  if (!answer) return;
  answer.secret = true;
  expectSecretEcho(tab, keysOf(answer).join(''), true);
  // The answer was typed already: the next line typed is no answer of this prompt.
  tab.secretPromptAnswered = tab.secretPromptShown ?? '';
  tab.sensitiveInputLinesRemaining = 0;
  tab.telnetRedactNextPastedLine = false;
}

/**
 * The device ended a line that asks for a secret before the page saw it showing (the prompt and
 * the line end after its answer in one chunk): the first line waiting, typed ahead of the
 * prompt, is its answer, and the prompt's row (with the device's echo of the answer after it,
 * in any letter case) is that answer's input line.
 * @param {PendingLines} lines
 * @param {CaptureTab} tab
 * @param {import('./types.js').EndedLine} ended
 */
export function secretPromptEnded(lines, tab, ended) {
  const [answer] = lines.waiting;
  if (!answer || answer.secret || answer.start.id === ended.id) return;
  if (ended.end !== 'break' || ended.text.length > PROMPT_LINE_UNITS) return;
  const row = stripAnsi(ended.text).trimEnd();
  const echo = draftOf(answer).text.trim().toLowerCase();
  const prompt = echo && row.toLowerCase().endsWith(echo) ? row.slice(0, row.length - echo.length) : row;
  if (asksForSecret(tab, prompt)) answer.secret = true;
}

const PROMPT_MARKS = new Set([':', '?', '>', '\uff1a', '\uff1f']);

/**
 * An output chunk cut right after each secret prompt in it, where a line typed ahead of the
 * device waits: the device echoes such an answer as soon as it has asked, often in the same
 * chunk. A chunk with no line waiting, or no such prompt, is one piece.
 * @param {PendingLines} lines
 * @param {CaptureTab} tab
 * @param {string} chunk
 * @returns {string[]}
 */
export function piecesAtSecretPrompts(lines, tab, chunk) {
  if (!lines.waiting.some((line) => !line.secret)) return [chunk];
  /** @type {string[]} */
  const pieces = [];
  let from = 0;
  let lineStart = 0;
  for (let at = 0; at < chunk.length; at += 1) {
    const unit = chunk[at];
    if (unit === '\n' || unit === '\r') lineStart = at + 1;
    if (!PROMPT_MARKS.has(unit)) continue;
    let end = at + 1;
    while (chunk[end] === ' ') end += 1;
    if (end >= chunk.length) break;
    const before = lineStart === 0 ? (tab.promptTail ?? '') + chunk.slice(0, end) : chunk.slice(lineStart, end);
    if (before.length > PROMPT_LINE_UNITS || !asksForSecret(tab, stripAnsi(before))) continue;
    pieces.push(chunk.slice(from, end));
    from = end;
  }
  pieces.push(chunk.slice(from));
  return pieces;
}
