// @ts-check
// The line-editor capture model of one terminal tab: from the keystrokes sent to the device and
// the output it returns, it works out which command line the engineer submitted. Keystrokes are
// replayed into a draft (cursor, history recall, word and line deletion); the output rebuilds the
// terminal's current line (the visual line). On Enter the echoed text after the prompt wins where
// the device changed the line itself (completion, its own history); the typed draft wins where
// the echo lags behind. Pager prompts are recognised so the key answering one is no command.
//
// The model holds only text and counters: no timers, no calls outside itself, no failures.

import {
  BS, CR, CTRL_C, CTRL_U, CTRL_W, CTRL_Z, DEL, ESC, LF, TAB,
  collapseWhitespace, fuzzyContains, isPrintableUnit, printableRunEnd, scanEscapeSequence,
} from './text.js';
import { PAGER_PROMPT_FIRST_UNITS, echoedCommand, isPagerPrompt, lineSyncCandidate } from './prompt.js';
import { OutputEscapeReader } from './output-escapes.js';
import { UnitBuffer } from './unit-buffer.js';

export const captureParserVersion = 'terminal-command-capture-v2';

// Pattern tests that run at every output unit (the pager prompt, the draft following the echo)
// see the whole visual line up to this length. Beyond it they run once per run of printable
// units and see a window of `PATTERN_WINDOW_UNITS` around the change (the pager) or at the end
// of the line (the echo, the command on Enter), so a megabyte line without a break costs linear
// time; a prompt on such a line lies at its end anyway.
export const EXACT_PATTERN_LINE_UNITS = 4096;
export const PATTERN_WINDOW_UNITS = 1024;
// Of a line without a break the model keeps its last this many units: only a line's end can
// hold a prompt or an echo, and a whole megabyte line would cost its length in memory and in
// copying at every growth. Dropping starts at twice the length, so it costs linear time too.
export const VISUAL_LINE_KEPT_UNITS = 16 * EXACT_PATTERN_LINE_UNITS;

const INPUT_CURSOR_KEY = /^\u001B\[(\d*)([ABCD])$/;
const OUTPUT_CURSOR_KEY = /^\u001B\[(\d*)([CD])$/;
const OUTPUT_COLUMN = /^\u001B\[(\d*)G$/;
const OUTPUT_ERASE_IN_LINE = /^\u001B\[(\d*)K$/;
// The last units of the sequences `applyOutputAnsi` acts on.
const LINE_SEQUENCE_FINALS = [...'CDGHF~K'].map((unit) => unit.charCodeAt(0));

/**
 * @typedef {object} CaptureSubmission
 * @property {string} rawInput
 * @property {string} submittedCommand
 * @property {string} normalizedCommand
 * @property {number} normalizationConfidence
 * @property {string} parserVersion
 */

/**
 * @typedef {object} CaptureInputResult
 * @property {CaptureSubmission[]} submittedCommands
 * @property {string[]} paginationInputs
 */

/** @param {number} unit */
function isPaginationKey(unit) {
  return unit === CR || unit === LF || isPrintableUnit(unit);
}

/** @param {string} digits */
function countOf(digits) {
  return digits ? Number(digits) : 1;
}

/**
 * Where a word deletion (Ctrl-W) starting at `cursor` stops: left over spaces, then over the
 * units that are not spaces.
 * @param {string} text
 * @param {number} cursor
 */
export function wordStartBefore(text, cursor) {
  let position = cursor;
  while (position > 0 && text[position - 1] === ' ') position -= 1;
  while (position > 0 && text[position - 1] !== ' ') position -= 1;
  return position;
}

/**
 * The synced draft: the line-sync candidate of the visual line, when the draft before the sync
 * was blank or the candidate holds it; otherwise null (the line changed into something else).
 * @param {string} base
 * @param {string} visualLine
 * @returns {string | null}
 */
export function recoverSyncedLine(base, visualLine) {
  const candidate = lineSyncCandidate(visualLine);
  if (!candidate) return null;
  if (!collapseWhitespace(base) || fuzzyContains(base, candidate)) return candidate;
  return null;
}

export class TerminalCommandCapture {
  /** @param {{ historyLimit?: number }} [options] */
  constructor(options = {}) {
    const limit = Number(options?.historyLimit);
    this.historyLimit = Number.isFinite(limit) && limit >= 0 ? Math.floor(limit) : 100;
    /** @type {string[]} */
    this.history = [];
    /** @type {number | null} */
    this.historyIndex = null;
    this.visual = new UnitBuffer();
    // The `version` of the visual line when a whole-line test found no pager prompt in it: the
    // text appended since is all a new prompt can end in.
    this.pagerAbsentAt = -1;
    // Follows the output stream, not the line: a reset leaves a sequence cut by a chunk
    // boundary to be read on.
    this.outputEscapes = new OutputEscapeReader();
    this.line = '';
    this.cursor = 0;
    this.rawInput = '';
    this.visualCursor = 0;
    this.pendingLineSync = false;
    this.lineSyncBase = '';
    this.paginationActive = false;
    this.reset();
  }

  get visualLine() {
    return this.visual.toString();
  }

  set visualLine(text) {
    this.visual.setText(String(text ?? ''));
  }

  reset() {
    this.line = '';
    this.rawInput = '';
    this.visual.clear();
    this.lineSyncBase = '';
    this.cursor = 0;
    this.visualCursor = 0;
    this.pendingLineSync = false;
    this.paginationActive = false;
  }

  hasDraft() {
    return /\S/.test(this.line);
  }

  isPaginationActive() {
    return this.paginationActive;
  }

  /**
   * One keystroke chunk, as sent to the device. `screenCommand` is the command the device's
   * screen shows at the chunk's first line end (null when the screen cannot tell); it stands in
   * for the echo on the visual line there, and the later line ends of the chunk, typed before
   * the device could show them, have no echo.
   * @param {string} data
   * @param {string | null} [screenCommand]
   * @returns {CaptureInputResult}
   */
  handleInput(data, screenCommand = null) {
    const text = String(data ?? '');
    let shown = screenCommand;
    /** @type {CaptureSubmission[]} */
    const submittedCommands = [];
    /** @type {string[]} */
    const paginationInputs = [];
    let index = 0;
    while (index < text.length) {
      const unit = text.charCodeAt(index);
      if (this.paginationActive && isPaginationKey(unit)) {
        paginationInputs.push(text[index]);
        this.rawInput = '';
        this.paginationActive = false;
        this.visual.clear();
        this.visualCursor = 0;
        index += 1;
        continue;
      }
      if (unit === ESC) {
        const { sequence, nextIndex } = scanEscapeSequence(text, index);
        this.rawInput += sequence;
        this.applyInputAnsi(sequence);
        index = nextIndex;
        continue;
      }
      if (isPrintableUnit(unit)) {
        const end = printableRunEnd(text, index);
        const run = text.slice(index, end);
        this.rawInput += run;
        this.insertText(run);
        index = end;
        continue;
      }
      this.rawInput += text[index];
      index += 1;
      if (unit === TAB) {
        this.pendingLineSync = true;
        this.lineSyncBase = this.line;
      } else if (unit === CR || unit === LF) {
        const submission = this.submitCommand(shown);
        if (submission) submittedCommands.push(submission);
        if (shown !== null) shown = '';
      } else if (unit === CTRL_C || unit === CTRL_Z) {
        this.clearLine();
        this.rawInput = '';
      } else if (unit === CTRL_U) {
        this.clearLine();
      } else if (unit === CTRL_W) {
        this.deleteWordBeforeCursor();
      } else if (unit === DEL || unit === BS) {
        this.deleteBeforeCursor();
      }
    }
    return { submittedCommands, paginationInputs };
  }

  /**
   * One output chunk of the tab's session.
   * @param {string} data
   */
  handleOutput(data) {
    const text = String(data ?? '');
    let index = this.outputEscapes.pending ? this.readOutputSequence(text, 0) : 0;
    while (index < text.length) {
      const unit = text.charCodeAt(index);
      if (isPrintableUnit(unit)) {
        const end = printableRunEnd(text, index);
        this.writeVisualRun(text.slice(index, end));
        index = end;
        continue;
      }
      if (unit === ESC) {
        index = this.readOutputSequence(text, index);
        continue;
      }
      index += 1;
      if (unit === CR) {
        this.visualCursor = 0;
      } else if (unit === LF) {
        if (!this.paginationActive && !this.pagerKnownAbsent() && isPagerPrompt(this.visual.toString())) {
          this.paginationActive = true;
        }
        this.visual.clear();
        this.visualCursor = 0;
      } else if (unit === BS) {
        this.deleteBeforeVisualCursor();
        this.syncDraftFromVisualLine();
      }
    }
  }

  /**
   * Reads an output escape sequence whole (on into the next chunk when this one ends inside it)
   * and applies it once it is complete; returns the index after what was read.
   * @param {string} text
   * @param {number} index
   */
  readOutputSequence(text, index) {
    const { sequence, nextIndex } = this.outputEscapes.read(text, index);
    if (sequence !== null) {
      this.applyOutputAnsi(sequence);
      this.syncDraftFromVisualLine();
    }
    return nextIndex;
  }

  /**
   * A run of printable output units. Unit by unit, each insertion is followed by the pager test
   * and the line sync. Text appended at the end of the line without line sync is tested once,
   * since a pager prompt in any shorter line is still in the longer one; on a line past
   * `EXACT_PATTERN_LINE_UNITS` the rest of the run is written at once and tested once.
   * @param {string} run
   */
  writeVisualRun(run) {
    if (!this.pendingLineSync && this.visualCursor >= this.visual.length) {
      const tested = !this.paginationActive;
      const shown = tested && this.pagerShownAppending(run);
      this.insertIntoVisualLine(run);
      if (shown) this.paginationActive = true;
      else if (tested && this.visual.length <= EXACT_PATTERN_LINE_UNITS) this.pagerAbsentAt = this.visual.version;
      return;
    }
    let index = 0;
    for (; index < run.length && this.visual.length < EXACT_PATTERN_LINE_UNITS; index += 1) {
      const at = Math.min(this.visualCursor, this.visual.length);
      this.insertIntoVisualLine(run[index]);
      if (!this.paginationActive && this.pagerShownNear(at, at + 1)) this.paginationActive = true;
      this.syncDraftFromVisualLine();
    }
    if (index === run.length) return;
    const rest = run.slice(index);
    const at = Math.min(this.visualCursor, this.visual.length);
    this.insertIntoVisualLine(rest);
    if (!this.paginationActive && this.pagerShownNear(at, at + rest.length)) this.paginationActive = true;
    this.syncDraftFromVisualLine();
  }

  /**
   * The pager test after units from..to of the visual line changed.
   * @param {number} from
   * @param {number} to
   */
  pagerShownNear(from, to) {
    if (this.visual.length <= EXACT_PATTERN_LINE_UNITS) return isPagerPrompt(this.visual.toString());
    return isPagerPrompt(this.visual.slice(from - PATTERN_WINDOW_UNITS, to + PATTERN_WINDOW_UNITS));
  }

  /**
   * The pager test of the visual line with `run` appended at its end, worked out before the
   * run goes in (a long line may drop its start as it grows). On a long line the test sees the
   * run and the `PATTERN_WINDOW_UNITS` before it, and those only when a pager prompt could
   * start among them, so the units of the line are not copied into a string at every chunk.
   * @param {string} run
   */
  pagerShownAppending(run) {
    const from = this.visual.length;
    if (from + run.length <= EXACT_PATTERN_LINE_UNITS) {
      // A prompt the run completes ends in it, and every pager prompt ends in "-" or ")".
      if (this.pagerKnownAbsent() && run.indexOf('-') < 0 && run.indexOf(')') < 0) return false;
      return isPagerPrompt(this.visual.toString() + run);
    }
    const start = from - PATTERN_WINDOW_UNITS;
    if (!this.visual.includesAny(PAGER_PROMPT_FIRST_UNITS, start, from)) return isPagerPrompt(run);
    return isPagerPrompt(this.visual.slice(start, from) + run);
  }

  /** Whether the visual line is the one last found without a pager prompt, unchanged since. */
  pagerKnownAbsent() {
    return this.pagerAbsentAt === this.visual.version;
  }

  /** The visual line as the prompt tests see it (its end only, for a very long line). */
  promptView() {
    const length = this.visual.length;
    if (length <= EXACT_PATTERN_LINE_UNITS) return this.visual.toString();
    return this.visual.slice(length - PATTERN_WINDOW_UNITS);
  }

  /** @param {string} text */
  insertText(text) {
    if (!text) return;
    this.line = this.line.slice(0, this.cursor) + text + this.line.slice(this.cursor);
    this.cursor += text.length;
    this.historyIndex = null;
  }

  deleteBeforeCursor() {
    if (this.cursor === 0) return;
    this.line = this.line.slice(0, this.cursor - 1) + this.line.slice(this.cursor);
    this.cursor -= 1;
    this.historyIndex = null;
  }

  deleteAtCursor() {
    if (this.cursor >= this.line.length) return;
    this.line = this.line.slice(0, this.cursor) + this.line.slice(this.cursor + 1);
    this.historyIndex = null;
  }

  clearLine() {
    this.line = '';
    this.cursor = 0;
    this.historyIndex = null;
  }

  deleteWordBeforeCursor() {
    if (this.cursor === 0) return;
    const start = wordStartBefore(this.line, this.cursor);
    this.line = this.line.slice(0, start) + this.line.slice(this.cursor);
    this.cursor = start;
    this.historyIndex = null;
  }

  /** @param {number} step */
  recallHistory(step) {
    if (this.history.length === 0) return;
    const from = this.historyIndex === null ? this.history.length : this.historyIndex;
    const index = Math.min(this.history.length, Math.max(0, from + step));
    this.historyIndex = index;
    this.line = this.history[index] ?? '';
    this.cursor = this.line.length;
  }

  /** @param {string} sequence */
  applyInputAnsi(sequence) {
    const key = INPUT_CURSOR_KEY.exec(sequence);
    if (key) {
      const count = countOf(key[1]);
      if (key[2] === 'A' || key[2] === 'B') {
        this.recallHistory(key[2] === 'A' ? -count : count);
        this.pendingLineSync = true;
        this.lineSyncBase = this.line;
      } else if (key[2] === 'D') {
        this.cursor = Math.max(0, this.cursor - count);
      } else {
        this.cursor = Math.min(this.line.length, this.cursor + count);
      }
    } else if (sequence === '\x1b[H' || sequence === '\x1b[1~') {
      this.cursor = 0;
    } else if (sequence === '\x1b[F' || sequence === '\x1b[4~') {
      this.cursor = this.line.length;
    } else if (sequence === '\x1b[3~') {
      this.deleteAtCursor();
    }
  }

  /**
   * @param {string | null} [screenCommand] the command the screen shows, in place of the echo
   *   the visual line holds
   * @returns {CaptureSubmission | null}
   */
  submitCommand(screenCommand = null) {
    const echoed = collapseWhitespace(screenCommand ?? echoedCommand(this.promptView()));
    const typed = collapseWhitespace(this.line);
    const typedWins = !echoed || (typed.startsWith(echoed) && typed.length > echoed.length);
    const chosen = typedWins ? typed : echoed;
    const rawInput = this.rawInput;
    this.line = '';
    this.rawInput = '';
    this.lineSyncBase = '';
    this.cursor = 0;
    this.historyIndex = null;
    this.pendingLineSync = false;
    if (!chosen) return null;
    this.history.push(chosen);
    if (this.history.length > this.historyLimit) this.history.splice(0, this.history.length - this.historyLimit);
    return {
      rawInput,
      submittedCommand: chosen,
      normalizedCommand: chosen,
      normalizationConfidence: 1,
      parserVersion: captureParserVersion,
    };
  }

  /** @param {string} text */
  insertIntoVisualLine(text) {
    this.visual.write(this.visualCursor, text);
    this.visualCursor += text.length;
    if (this.visual.length > 2 * VISUAL_LINE_KEPT_UNITS) {
      // Columns count from the first unit kept from now on.
      const dropped = this.visual.length - VISUAL_LINE_KEPT_UNITS;
      this.visual.dropBefore(dropped);
      this.visualCursor = Math.max(0, this.visualCursor - dropped);
    }
  }

  deleteBeforeVisualCursor() {
    if (this.visualCursor === 0) return;
    this.visual.removeAt(this.visualCursor - 1);
    this.visualCursor -= 1;
  }

  deleteAtVisualCursor() {
    this.visual.removeAt(this.visualCursor);
  }

  /** @param {string} sequence */
  applyOutputAnsi(sequence) {
    // Most sequences set colours and modes, which leave the line as it is: only these end one
    // that moves the cursor or changes the line.
    if (!LINE_SEQUENCE_FINALS.includes(sequence.charCodeAt(sequence.length - 1))) return;
    const move = OUTPUT_CURSOR_KEY.exec(sequence);
    if (move) {
      const count = countOf(move[1]);
      this.visualCursor = move[2] === 'D'
        ? Math.max(0, this.visualCursor - count)
        : Math.min(this.visual.length, this.visualCursor + count);
      return;
    }
    const column = OUTPUT_COLUMN.exec(sequence);
    if (column) {
      this.visualCursor = Math.max(0, countOf(column[1]) - 1);
      return;
    }
    if (sequence === '\x1b[H' || sequence === '\x1b[1~') {
      this.visualCursor = 0;
    } else if (sequence === '\x1b[F' || sequence === '\x1b[4~') {
      this.visualCursor = this.visual.length;
    } else if (sequence === '\x1b[3~') {
      this.deleteAtVisualCursor();
    } else {
      const erase = OUTPUT_ERASE_IN_LINE.exec(sequence);
      if (!erase) return;
      const mode = erase[1] || '0';
      if (mode === '2') {
        this.visual.clear();
        this.visualCursor = 0;
      } else if (mode === '1') {
        this.visual.dropBefore(this.visualCursor);
        this.visualCursor = 0;
      } else {
        this.visual.truncate(this.visualCursor);
      }
    }
  }

  syncDraftFromVisualLine() {
    if (!this.pendingLineSync) return;
    const synced = recoverSyncedLine(this.lineSyncBase, this.promptView());
    if (synced === null) return;
    this.line = synced;
    this.cursor = synced.length;
  }
}

/** @param {{ historyLimit?: number }} [options] */
export function createCommandCapture(options = {}) {
  return new TerminalCommandCapture(options);
}
