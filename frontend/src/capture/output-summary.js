// @ts-check
// The output summary of a captured command: how many non-blank lines, how many bytes, whether it
// shows an error or a warning, whether it was cut off. The words are read in the lower-cased
// output; the error words match anywhere ("No errors found" counts), the warning words only as
// whole words ("shutdown" does not, "Link down" does). A ping's or a traceroute's own header
// ("timeout is 2 seconds") names the time it waits, not a timeout that happened.

import { utf8Length } from './text.js';

const ERROR_WORDS = ['error', 'failed', 'failure', 'invalid', 'denied', 'not found', 'timed out', 'timeout'];
const WARNING_PATTERN = /\bwarning\b|\balarm\b|\bcritical\b|\bdegraded\b|\bdown\b/;

/**
 * @typedef {import('./types.js').SessionCommandOutputSummary} SessionCommandOutputSummary
 * @typedef {import('./types.js').SummarizedCommand} SummarizedCommand
 */

const ERROR_PATTERN = new RegExp(`${ERROR_WORDS.map((word) => (word === 'timeout' ? 'timeout(?! is \\d+ seconds?)' : word)).join('|')}`);
// The end of a text that may still grow into a ping's header: its "timeout" is not decided yet.
const HEADER_START = /timeout(?: (?:i(?:s(?: (?:\d+(?: (?:s(?:e(?:c(?:o(?:n)?)?)?)?)?)?)?)?)?)?)?$/;

/** @param {string} lowered */
export function hasErrorWord(lowered) {
  return ERROR_PATTERN.test(lowered);
}

/**
 * Where the end of a text appended to so far may still become a ping's header (its "timeout"
 * judged once more text came), or -1.
 * @param {string} lowered
 */
export function undecidedErrorWordAt(lowered) {
  const match = HEADER_START.exec(lowered);
  return match ? match.index : -1;
}

/** @param {string} lowered */
function hasWarningWord(lowered) {
  return WARNING_PATTERN.test(lowered);
}

/** @param {string} text */
function countOutputLines(text) {
  if (!text) return 0;
  return text.split(/\r?\n/).filter((piece) => piece.trim() !== '').length;
}

/**
 * The command's byte count, or the UTF-8 length of its output when it has none.
 * @param {SummarizedCommand} command
 */
export function summaryBytes(command) {
  const bytes = command?.outputBytes;
  return typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : utf8Length(String(command?.output ?? ''));
}

/**
 * @param {SummarizedCommand} command
 * @returns {SessionCommandOutputSummary}
 */
export function buildOutputSummary(command) {
  const output = String(command?.output ?? '');
  const lowered = output.toLowerCase();
  return {
    outputLines: countOutputLines(output),
    outputBytes: summaryBytes(command),
    hasOutput: output.trim() !== '',
    hasError: hasErrorWord(lowered),
    hasWarning: hasWarningWord(lowered),
    truncated: Boolean(command?.outputTruncated),
  };
}

/** @param {SummarizedCommand} command */
export function refreshOutputSummary(command) {
  command.outputSummary = buildOutputSummary(command);
  return command.outputSummary;
}

/** @param {SummarizedCommand} command */
export function getOutputSummary(command) {
  if (!command.outputSummary) command.outputSummary = buildOutputSummary(command);
  return command.outputSummary;
}

/**
 * "3 lines, 120 bytes, error, warning, truncated" (the flags only when set).
 * @param {SummarizedCommand} command
 */
export function describeOutputSummary(command) {
  const summary = getOutputSummary(command);
  const parts = [
    summary.outputLines === 1 ? '1 line' : `${summary.outputLines} lines`,
    `${summary.outputBytes} bytes`,
  ];
  if (summary.hasError) parts.push('error');
  if (summary.hasWarning) parts.push('warning');
  if (summary.truncated) parts.push('truncated');
  return parts.join(', ');
}

/** @param {SummarizedCommand[]} commands */
export function aggregateOutputSummaries(commands) {
  const totals = { commands: 0, withOutput: 0, warnings: 0, errors: 0, truncated: 0 };
  for (const command of commands ?? []) {
    const summary = getOutputSummary(command);
    totals.commands += 1;
    if (summary.hasOutput) totals.withOutput += 1;
    if (summary.hasWarning) totals.warnings += 1;
    if (summary.hasError) totals.errors += 1;
    if (summary.truncated) totals.truncated += 1;
  }
  return totals;
}
