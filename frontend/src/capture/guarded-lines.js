// @ts-check
// Where the secret guard meets the tab's undecided lines. The guard takes the keys of a line
// that answers a log-in or password prompt before the capture sees them; each line end among
// them still makes the device end a line, so a placeholder secret line takes that line's place
// in the queue and no recorded key can claim it. When the device asks for a secret, the line
// being typed and the first line typed ahead of the prompt are its answer, and become secret.

import { promptLineShown } from './known-prompt.js';
import { filterSensitiveInput, trackTelnetPrompt } from './secret-guard.js';

/**
 * @typedef {import('./terminal-capture.js').CaptureTab} CaptureTab
 * @typedef {import('./pending-line.js').PendingLines} PendingLines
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
  return { kept, took: Boolean(guarded), lineEnds: guarded.match(/\r\n?|\n/g)?.length ?? 0 };
}

/**
 * Whether the line the device shows now asks for a secret, arming the guard. The guard reads
 * the line with its escapes and erasing applied; a line too long for a prompt is output.
 * @param {CaptureTab} tab
 * @param {import('./screen-line.js').ScreenLine} screen
 */
export function secretPromptShows(tab, screen) {
  return trackTelnetPrompt(tab, `\n${promptLineShown(screen)}`);
}

/**
 * The device asks for a secret: the line being typed and the first line typed ahead of the
 * prompt are its answer.
 * @param {PendingLines} lines
 */
export function answerIsSecret(lines) {
  lines.open = null;
  const answer = lines.waiting.find((line) => !line.secret);
  if (answer) answer.secret = true;
}
