// @ts-check
// The output summary of a command that is still receiving output, kept up to date as text is
// appended. Recomputing the summary over the whole output at every output chunk would cost
// quadratic time for a long listing arriving in many small chunks; the counters here give the
// same summary as `buildOutputSummary` on the whole output, for the cost of the appended text.

import { hasErrorWord, summaryBytes, undecidedErrorWordAt } from './output-summary.js';

// Longer than the longest error or warning word, so a word split between two appends is seen
// whole in the joined text.
const TAIL_UNITS = 24;
const WARNING_PATTERN = /\bwarning\b|\balarm\b|\bcritical\b|\bdegraded\b|\bdown\b/g;

/** @param {number} unit */
function isWhiteSpaceUnit(unit) {
  if (unit <= 32) return unit === 32 || (unit >= 9 && unit <= 13);
  if (unit < 0xa0) return false;
  return unit === 0xa0 || unit === 0x1680 || (unit >= 0x2000 && unit <= 0x200a) || unit === 0x2028
    || unit === 0x2029 || unit === 0x202f || unit === 0x205f || unit === 0x3000 || unit === 0xfeff;
}

class LiveSummary {
  constructor() {
    this.length = 0;
    this.completedLines = 0;
    this.lineHasText = false;
    this.hasOutput = false;
    this.errorSeen = false;
    // The output ends in a "timeout" that may yet be a ping's header: an error unless it becomes one.
    this.errorAtEnd = false;
    this.warningBeforeTail = false;
    this.warningAtEnd = false;
    this.tail = '';
  }

  /** @param {string} text */
  append(text) {
    if (!text) return;
    for (let i = 0; i < text.length; i += 1) {
      const unit = text.charCodeAt(i);
      if (unit === 10) {
        if (this.lineHasText) this.completedLines += 1;
        this.lineHasText = false;
      } else if (!this.lineHasText && !isWhiteSpaceUnit(unit)) {
        this.lineHasText = true;
        this.hasOutput = true;
      }
    }
    const cut = this.length > this.tail.length;
    const window = (this.tail + text).toLowerCase();
    if (!this.errorSeen) {
      const undecided = undecidedErrorWordAt(window);
      this.errorSeen = hasErrorWord(undecided < 0 ? window : window.slice(0, undecided));
      this.errorAtEnd = undecided >= 0;
    }
    this.warningAtEnd = false;
    WARNING_PATTERN.lastIndex = 0;
    for (let match = WARNING_PATTERN.exec(window); match; match = WARNING_PATTERN.exec(window)) {
      // The start of the window is no word boundary when older text precedes it; a word there
      // was judged when it arrived.
      if (cut && match.index === 0) continue;
      if (match.index + match[0].length === window.length) this.warningAtEnd = true;
      else this.warningBeforeTail = true;
    }
    this.length += text.length;
    this.tail = (this.tail + text).slice(-TAIL_UNITS);
  }

  get hasError() {
    return this.errorSeen || this.errorAtEnd;
  }

  get hasWarning() {
    return this.warningBeforeTail || this.warningAtEnd;
  }

  get outputLines() {
    return this.completedLines + (this.lineHasText ? 1 : 0);
  }
}

/** @type {WeakMap<object, LiveSummary>} */
const liveSummaries = new WeakMap();

/**
 * Records that `appended` was added to the end of `command.output` and returns the refreshed
 * summary, also stored in `command.outputSummary`. A command whose output changed in any other
 * way is counted again from its whole output.
 * @param {import('./types.js').SummarizedCommand & { output: string }} command
 * @param {string} appended
 */
export function refreshLiveOutputSummary(command, appended) {
  let live = liveSummaries.get(command);
  if (!live || live.length + appended.length !== command.output.length) {
    live = new LiveSummary();
    live.append(command.output);
    liveSummaries.set(command, live);
  } else {
    live.append(appended);
  }
  command.outputSummary = {
    outputLines: live.outputLines,
    outputBytes: summaryBytes(command),
    hasOutput: live.hasOutput,
    hasError: live.hasError,
    hasWarning: live.hasWarning,
    truncated: Boolean(command.outputTruncated),
  };
  return command.outputSummary;
}
