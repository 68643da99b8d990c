// @ts-check
// Finding the command after a device prompt, and recognising pager prompts.
//
// The command after a prompt is what the two patterns
//   prompt: .*(?:<[^>\r\n]+>|\[[^\]\r\n]+\]|[^#>$\s]+[#>$])\s+(.*)$
//   loose:  .*[#>$]\s+(.*)$
// capture as group 1 on the prepared line (white-space runs made one space, start trimmed). With
// the greedy leading ".*" the last prompt-like token followed by white space wins. A backtracking
// engine needs quadratic time or worse for these on a long line without such a token, and the
// line is examined after every output unit while the draft follows the echo, so the match is
// computed here in one right-to-left pass with the same result (the tests hold it against the
// patterns themselves).

import { collapseKeepTrailingSpace } from './text.js';

const PAGER_PATTERN = /(?:--\s*more\s*--|press\s+any\s+key\s+to\s+continue\s*\(\s*q\s+to\s+quit\s*\))/i;
// Every text the pager pattern finds starts with one of these units ("-", "p", "P"): text
// without them can hold no start of a pager prompt.
export const PAGER_PROMPT_FIRST_UNITS = [0x2d, 0x70, 0x50];

/**
 * The visual line as the prompt patterns see it: every white-space run one space, the start
 * trimmed, the end kept (a trailing space after a completion matters).
 * @param {string} line
 */
export function preparePromptLine(line) {
  return String(line ?? '').replace(/\s+/g, ' ').replace(/^ /, '');
}

const HASH = 0x23;
const GREATER = 0x3e;
const DOLLAR = 0x24;
const SPACE = 0x20;
const LESS = 0x3c;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

/** @param {number} unit */
function isPromptStop(unit) {
  return unit === HASH || unit === GREATER || unit === DOLLAR || unit === SPACE;
}

/**
 * Group 1 of the prompt pattern on a prepared line, or null without a match.
 * @param {string} prepared
 * @returns {string | null}
 */
export function commandAfterPrompt(prepared) {
  const n = prepared.length;
  // Nearest position right of the one being examined holding ">", "]", or a unit that ends a
  // run of the third alternative ("#", ">", "$", space).
  let nextAngle = n;
  let nextBracket = n;
  let nextStop = n;
  for (let start = n - 1; start >= 0; start -= 1) {
    const unit = prepared.charCodeAt(start);
    if (unit === LESS && nextAngle > start + 1 && nextAngle < n && prepared.charCodeAt(nextAngle + 1) === SPACE) {
      return prepared.slice(nextAngle + 2);
    }
    if (unit === OPEN_BRACKET && nextBracket > start + 1 && nextBracket < n && prepared.charCodeAt(nextBracket + 1) === SPACE) {
      return prepared.slice(nextBracket + 2);
    }
    if (!isPromptStop(unit) && nextStop < n && prepared.charCodeAt(nextStop) !== SPACE
      && prepared.charCodeAt(nextStop + 1) === SPACE) {
      return prepared.slice(nextStop + 2);
    }
    if (unit === GREATER) nextAngle = start;
    if (unit === CLOSE_BRACKET) nextBracket = start;
    if (isPromptStop(unit)) nextStop = start;
  }
  return null;
}

/**
 * Group 1 of the loose pattern on a prepared line, or null without a match.
 * @param {string} prepared
 * @returns {string | null}
 */
export function commandAfterLoosePrompt(prepared) {
  for (let start = prepared.length - 2; start >= 0; start -= 1) {
    const unit = prepared.charCodeAt(start);
    if ((unit === HASH || unit === GREATER || unit === DOLLAR) && prepared.charCodeAt(start + 1) === SPACE) {
      return prepared.slice(start + 2);
    }
  }
  return null;
}

/** @param {string} prepared */
function matchCommand(prepared) {
  return commandAfterPrompt(prepared) ?? commandAfterLoosePrompt(prepared);
}

/**
 * The command the device echoed after its prompt; empty when the line shows none.
 * @param {string} visualLine
 */
export function echoedCommand(visualLine) {
  const prepared = preparePromptLine(visualLine);
  if (!prepared.trim()) return '';
  const command = matchCommand(prepared);
  return command === null ? '' : collapseKeepTrailingSpace(command);
}

/**
 * Like `echoedCommand`, but a line without a recognisable prompt counts whole: after a Tab or a
 * history key the device may redraw the line without one.
 * @param {string} visualLine
 */
export function lineSyncCandidate(visualLine) {
  const prepared = preparePromptLine(visualLine);
  if (!prepared.trim()) return '';
  const command = matchCommand(prepared);
  return collapseKeepTrailingSpace(command === null ? prepared : command);
}

/**
 * Whether the text shows a pager prompt ("--More--", "Press any key to continue (Q to quit)").
 * @param {string} text
 */
export function isPagerPrompt(text) {
  return PAGER_PATTERN.test(text);
}
