// @ts-check
// The shapes of what a device draws for its command line, in one place: its prompt (and where
// the command after it starts), the line editors' search prompts that stand in for it, the
// continuation prompts and banners a CLI draws between commands, and pager prompts.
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


const PAGER_PATTERN = /(?:--\s*more\s*--|press\s+any\s+key\s+to\s+continue\s*\(\s*q\s+to\s+quit\s*\))/i;
// less's own prompts, each the whole line: "(END)", "lines 1-40" (with "/200", "50%" or "(END)"
// after it as its -M prompt shows); its plain ":" only where the cursor waits at it.
const LESS_PROMPT = /^\s*(?:\(END\)|lines \d+-\d+(?:\/\d+)?(?: \d+%| \(END\))?)\s*$/i;
const LESS_COLON = /^\s*:\s*$/;
// Longer lines are no prompt of less's (read before the pattern: every line of output is asked).
const LESS_PROMPT_UNITS = 48;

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
/**
 * Whether the text shows a pager prompt ("--More--", "-- More --", "Press any key to continue
 * (Q to quit)", less's "(END)" and "lines 1-40").
 * @param {string} text
 */
export function isPagerPrompt(text) {
  return PAGER_PATTERN.test(text) || (text.length <= LESS_PROMPT_UNITS && LESS_PROMPT.test(text));
}

/**
 * Whether the line the cursor waits on shows a pager prompt, less's ":" too: less erases it
 * before each page, so a line that ends showing ":" alone is output.
 * @param {string} text
 */
export function isPagerPromptShown(text) {
  return isPagerPrompt(text) || LESS_COLON.test(text);
}

// Readline's incremental search shows "(reverse-i-search)`text': line" in place of the prompt
// (also "(i-search)", "(failed reverse-i-search)", and bash's "(arg: 2) " before them).
const SEARCH_PROMPT = /^(?:\(arg: \d+\) )?\((?:failed )?(?:reverse-)?i-search\)`[^']*': /;
// A shell's or a device's prompt ends in one of these (white space aside).
const SHELL_PROMPT_END = /[#>$%]\s*$/;
// What a prompt of any kind ends in: a shell's, a question's (":"), a bracketed mode's.
const PROMPT_END = /[#>$%:\]\uff1a]\s*$/;
// Continuation prompts: Python's "... ", a shell's "> " (PS2).
const CONTINUATION_PROMPT = /^(?:\.\.\.|>)\s?$/;
// A line a CLI draws between commands, no output of theirs: Junos' "[edit]" and
// "[edit interfaces ge-0/0/0]" banners.
const CLI_BANNER = /^\[edit(?:\s[^\]]*)?\]\s*$/;

/**
 * Where the command starts on a line that the search prompt leads; -1 when it does not.
 * @param {string} line
 */
function searchPromptEnd(line) {
  const search = SEARCH_PROMPT.exec(line);
  return search ? search[0].length : -1;
}

/**
 * Whether the text ends like a shell's or a device's prompt ("R1#", "ops@r1> ", "$ ").
 * @param {string} text
 */
export function endsLikeShellPrompt(text) {
  return SHELL_PROMPT_END.test(text);
}

/**
 * Whether the text left of where a line's first key was typed ends like a prompt of any kind:
 * the device waits for a line there (rather than being busy printing).
 * @param {string} text
 */
export function endsLikePrompt(text) {
  return Boolean(text.trim()) && (PROMPT_END.test(text) || CONTINUATION_PROMPT.test(text));
}

/** @param {string} line */
export function isContinuationPrompt(line) {
  return CONTINUATION_PROMPT.test(line);
}

/** @param {string} line */
export function isCliBanner(line) {
  return CLI_BANNER.test(line);
}

// The first prompt-like token followed by white space, as the prompt pattern knows them.
const LEADING_PROMPT = /^\s*(?:<[^>\r\n]+>|\[[^\]\r\n]+\]|[^#>$\s]+[#>$])\s+/;
// Lines longer than this are output, not a prompt with a command.
const PROMPT_LINE_UNITS = 4096;

/**
 * Where the command starts on a line the device drew: after `knownPrompt` (the prompt the tab's
 * device showed last) when the line starts with it, after a search prompt, after a leading
 * prompt shape; -1 when no prompt can be told.
 * @param {string} line
 * @param {string} knownPrompt
 */
export function commandStart(line, knownPrompt) {
  if (knownPrompt.trim() && line.startsWith(knownPrompt)) return knownPrompt.length;
  if (line.length > PROMPT_LINE_UNITS) return -1;
  const search = searchPromptEnd(line);
  if (search >= 0) return search;
  const prompt = LEADING_PROMPT.exec(line);
  return prompt ? prompt[0].length : -1;
}
