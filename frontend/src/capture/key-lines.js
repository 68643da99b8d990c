// @ts-check
// The keys of one tab, made into typed lines as they are sent: a line runs up to its Enter (or a
// Ctrl-C, Ctrl-D or Ctrl-Z, which run nothing) and then waits for the device to show its input
// line. Keys that start no line of their own go to the raw stream at once: the keys sent right
// after an Enter with it (its LF), a pager's answers, a paste's marks. A line started at the
// device's prompt means typing resumed there: the command before has ended.
//
// A paste is typed lines like any other: each line end in it ends a line, decided on its own
// input line, unless the device asked for bracketed pastes (it then takes the paste whole, as
// one buffer it runs at the Enter after it, and draws its rows before).

import { draftOf, enqueue, keysOf, pendingLine } from './pending-line.js';
import { guardKeys } from './guarded-lines.js';
import { keepWithheld } from './withheld-lines.js';
import { endsLikePrompt } from './prompt-shapes.js';
import { followsEnter, lineEndOf, replayDraft, splitKeys } from './typed-line.js';

const PAGER_ANSWERS = /^[\x20-\x7e\r\n]$/;
const PASTE_MARK = /^\u001B\[20[01]~$/;
const PASTE_START = '\u001b[200~';
// The device's switch for bracketed pastes, on and off.
const BRACKETED_PASTE_MODE = /\u001b\[\?2004([hl])/g;
const MODE_SWITCH_UNITS = 8;

/**
 * @typedef {import('./types.js').CaptureDependencies} CaptureDependencies
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').KeyToken} KeyToken
 * @typedef {import('./types.js').PendingLine} PendingLine
 * @typedef {import('./types.js').PendingLines} PendingLines
 */

export class KeyLines {
  /**
   * @param {CaptureDependencies} road
   * @param {CaptureTab} tab
   * @param {import('./screen-line.js').ScreenLine} screen
   * @param {PendingLines} lines
   * @param {import('./known-prompt.js').KnownPrompt} prompt
   * @param {import('./output-walk.js').OutputWalk} walk
   */
  constructor(road, tab, screen, lines, prompt, walk) {
    this.road = road;
    this.tab = tab;
    this.screen = screen;
    this.lines = lines;
    this.prompt = prompt;
    this.walk = walk;
    this.lastKey = '';
    this.inPaste = false;
    // The device asked for bracketed pastes; the end of its last output chunk, where a switch
    // cut by a chunk boundary starts.
    this.bracketedPaste = false;
    this.outputTail = '';
  }

  /**
   * Follows the device's bracketed-paste switch in its output.
   * @param {string} chunk
   */
  deviceOutput(chunk) {
    const text = this.outputTail + chunk;
    this.outputTail = text.slice(-MODE_SWITCH_UNITS);
    if (text.indexOf('\u001b[?2004') < 0) return;
    for (const match of text.matchAll(BRACKETED_PASTE_MODE)) this.bracketedPaste = match[1] === 'h';
  }

  /**
   * One keystroke chunk sent to the device.
   * @param {string} sent
   */
  input(sent) {
    const { kept, took, lineEnds } = guardKeys(this.tab, sent);
    if (took) this.guardTook(lineEnds);
    if (!kept) return;
    const time = new Date(this.road.now()).toISOString();
    const alternate = this.screen.alternate;
    for (const key of splitKeys(kept)) this.key({ data: key, time, alternate });
  }

  /**
   * The secret guard took keys: each line end among them ends a line the device will draw an
   * end for, which no key of the record may claim.
   * @param {number} lineEnds
   */
  guardTook(lineEnds) {
    if (this.lines.open) this.lines.open = null;
    for (let i = 0; i < lineEnds; i += 1) enqueue(this.lines, this.newLine({ data: '', time: '', alternate: false }, true));
  }

  /** @param {KeyToken} token */
  key(token) {
    const { lines } = this;
    const previous = this.lastKey;
    this.lastKey = token.data;
    if (PASTE_MARK.test(token.data)) this.inPaste = token.data === PASTE_START;
    if (followsEnter(token.data, previous)) {
      const last = lines.waiting.at(-1);
      if (last && !last.secret) last.tokens.push(token);
      else this.walk.recordKeys([token]);
      return;
    }
    if (!lines.open && lines.waiting.length === 0 && PAGER_ANSWERS.test(token.data) && this.walk.pagerShows()) {
      this.walk.answerPager(token);
      return;
    }
    if (PASTE_MARK.test(token.data)) {
      // A paste's marks are no part of a line: they hold nothing to decide.
      this.walk.recordKeys([token]);
      return;
    }
    if (!lines.open) lines.open = this.newLine(token, false);
    const line = lines.open;
    line.tokens.push(token);
    // A line end inside a bracketed paste is part of the paste where the device asked for such
    // pastes: it takes the paste as one line, run at the Enter after it.
    const end = this.inPaste && this.bracketedPaste && lineEndOf(token.data, false) === 'enter'
      ? null : lineEndOf(token.data, !draftOf(line).text);
    if (end === null) return;
    line.end = end;
    lines.open = null;
    if (end === 'enter') enqueue(lines, line);
    else this.cancelled(line);
  }

  /**
   * A new typed line at its first key: where the cursor stands and whether a prompt shows
   * there. A line started at a prompt means typing resumed: the command before has ended.
   * @param {KeyToken} first
   * @param {boolean} secret
   * @returns {PendingLine}
   */
  newLine(first, secret) {
    const start = this.screen.position();
    // Where a program put the cursor past the start of a line it drew, a prompt stands there
    // for all the page can tell.
    const atPrompt = endsLikePrompt(start.before) || start.placed;
    if (!secret && this.prompt.endsShellPrompt(start.before) && !start.alternate && lineEndOf(first.data, true) === null) {
      // Typing resumes at a prompt (Enter alone is no typing) that the device drew after the
      // lines still waiting: it took them without showing them, or (a slow link) it has not
      // drawn them yet. They are withheld, recorded after all if it shows one whole at its
      // prompt; the lines typed at a full-screen program before it were that program's.
      const passed = this.lines.waiting.filter((line) => line.alternateKeys === 0 && line.start.id < start.id && !line.secret);
      for (const line of passed) keepWithheld(this.lines, line);
      this.lines.waiting = this.lines.waiting.filter((line) => line.alternateKeys === 0 && line.start.id >= start.id);
      if (this.lines.waiting.length === 0) this.walk.typingResumed(first.time);
    }
    return pendingLine(first, start, atPrompt, secret);
  }

  /**
   * A line ended by Ctrl-C, Ctrl-D or Ctrl-Z runs nothing. Its keys reach the raw stream only
   * when none of them could be a secret.
   * @param {PendingLine} line
   */
  cancelled(line) {
    if (!replayDraft(keysOf(line)).heldPrintable && !line.tokens.some((token) => token.data.length > 1 && token.data[0] !== '\u001b')) {
      this.walk.recordKeys(line.tokens);
    }
  }
}
