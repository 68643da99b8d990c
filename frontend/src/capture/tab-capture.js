// @ts-check
// The capture of one terminal tab: its keys and its device's output, turned into command
// records with their output. The device decides each typed line by what it shows on the input
// line where it took the line:
// - a typed line pairs with the first line the device ends (a line feed off its last row)
//   after the line's Enter was sent; line ends drawn while it is typed at a prompt (a help
//   listing, a completion list) continue it; lines no typed line claims are output, prompts or
//   the device's own drawing of lines typed ahead;
// - its echo is what the line shows from where its first key was typed (after the prompt);
//   `decideLine` tells a command from a line withheld;
// - a line typed while the device was busy, withheld for want of an echo, is recorded after all
//   when a later line that no typed line claims shows it whole (the device read it at its
//   prompt);
// - nothing of a line (raw stream, command) is recorded before it is decided, and nothing
//   decides on a clock: an undecided line waits in memory and goes with the connection.
// A command's output is what the device printed between its input line and the next prompt,
// read line by line off the screen with the device's erasing applied.

import {
  appendCommandOutput, armOutputSettleTimer, cancelOutputSettleTimer, finishActiveCommand, startCommandRecord,
} from './command-records.js';
import { decideLine, showsWhole } from './line-decision.js';
import { captureParserVersion } from './parser-version.js';
import {
  commandStart, endsLikePrompt, isCliBanner, isContinuationPrompt, isPagerPrompt,
} from './prompt-shapes.js';
import { ScreenLine } from './screen-line.js';
import { filterSensitiveInput, isShellPrompt, trackTelnetPrompt } from './secret-guard.js';
import { collapseWhitespace, utf8Length } from './text.js';
import { commandOutputLimit } from '../core/constants.js';
import { followsEnter, lineEndOf, replayDraft, splitKeys } from './typed-line.js';

// Bounds on what waits in memory: a device that never draws a line end (a program drawing
// with cursor moves) must not make the tab hold every key typed since.
const WAITING_LINES_KEPT = 64;
const WITHHELD_LINES_KEPT = 16;
const PAGER_ANSWERS = /^[\x20-\x7e\r\n]$/;
const PASTE_MARK = /^\u001B\[20[01]~$/;
const PASTE_START = '\u001b[200~';
const MOST_ROWS_KEPT = 32;
// Longer lines are output, never a prompt waiting for an answer.
const PROMPT_LINE_UNITS = 4096;

/**
 * @typedef {import('./terminal-capture.js').CaptureDependencies} CaptureDependencies
 * @typedef {import('./terminal-capture.js').CaptureTab} CaptureTab
 * @typedef {import('./terminal-capture.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./typed-line.js').TypedLine} TypedLine
 * @typedef {import('./typed-line.js').KeyToken} KeyToken
 * @typedef {import('./screen-line.js').EndedLine} EndedLine
 */

/**
 * A typed line the device has not decided yet, with how many of its first keys were typed at
 * a full-screen program that has ended since (they may have been that program's).
 * @typedef {TypedLine & { alternateKeys: number, rows: string[] }} PendingLine the rows: the lines the
 *   device ended while the line was typed (a paste it draws line by line before its Enter)
 */

/** @param {PendingLine} line */
function keysOf(line) {
  return line.tokens.map((token) => token.data);
}

/**
 * The keys of a line without its end (and the LF or NUL sent with it).
 * @param {string[]} keys
 */
function withoutEnd(keys) {
  let end = keys.length;
  while (end > 0 && lineEndOf(keys[end - 1], false) !== null) end -= 1;
  if (end > 0 && keys[end - 1] === '\u0000') end -= 1;
  return keys.slice(0, end);
}

/**
 * Whether the device drew a line end while it was still behind the keys, answering a help key
 * or a completion typed before the Enter: the line shows a beginning of the draft, and such a
 * key follows what it shows.
 * @param {import('./typed-line.js').Draft} draft
 * @param {string} shown
 * @param {string[]} keys
 */
function answeredBeforeEnter(draft, shown, keys) {
  const key = (/** @type {string} */ text) => text.replace(/\s+/g, '').toLowerCase();
  const shownKey = key(shown);
  if (!shownKey || !keys.some((k) => k.includes('?') || k === '\t')) return false;
  const typed = key(keys.filter((k) => k.length > 1 ? k[0] !== '\u001b' : k >= ' ' || k === '\t').join('').replace(/\t/g, ''));
  return typed.length > shownKey.length && typed.startsWith(shownKey.replace(/\?$/, '')) && !draft.unknownEdit;
}

export class TabCapture {
  /** @param {CaptureDependencies} road @param {CaptureTab} tab */
  constructor(road, tab) {
    this.road = road;
    this.tab = tab;
    this.screen = new ScreenLine((line) => this.lineEnded(line), (alternate) => this.screenSwitched(alternate));
    /** @type {PendingLine | null} the line being typed */
    this.open = null;
    /** @type {PendingLine[]} lines ended with Enter, waiting for their input line, oldest first */
    this.waiting = [];
    /** @type {PendingLine[]} lines typed while the device was busy and not shown, oldest first */
    this.withheld = [];
    // The prompt the device showed at the last line decided a command.
    this.knownPrompt = '';
    // The same without the white space after it: read for every line the device ends.
    this.knownPromptWord = '';
    /** @type {SessionHistoryCommandRecord | null} the command the output lines go to */
    this.target = null;
    // The commands of a paste whose rows the device draws again when it runs it.
    /** @type {string[]} */
    this.redrawn = [];
    // The screen line whose start before the prompt went to the output already.
    this.partialTakenFrom = 0;
    this.lastKey = '';
    this.inPaste = false;
    this.heldBlanks = 0;
    /** @type {{ chunk: string, from: number, target: SessionHistoryCommandRecord | null } | null} */
    this.raw = null;
    // The line the device ended last was a typed line's input line.
    this.lastEndedPaired = false;
    this.disposed = false;
    // Output lines of the chunk being read, appended to their command once per chunk.
    /** @type {SessionHistoryCommandRecord | null} */
    this.pendingFor = null;
    this.pendingText = '';
    // Past the command's output limit only the bytes count: a flood's text is not kept.
    this.pendingBytesPastLimit = 0;
  }

  /**
   * @param {SessionHistoryCommandRecord} command
   * @param {string} text
   * @param {string} [lineEnd] an ASCII line end added after the text (the two are not joined
   *   past the limit, where only their bytes count)
   */
  appendOutput(command, text, lineEnd = '') {
    if (this.pendingFor !== command) this.flushOutput();
    this.pendingFor = command;
    if (command.output.length + this.pendingText.length < commandOutputLimit) this.pendingText += text + lineEnd;
    else this.pendingBytesPastLimit += utf8Length(text) + lineEnd.length;
  }

  flushOutput() {
    const command = this.pendingFor;
    const text = this.pendingText;
    const bytesPastLimit = this.pendingBytesPastLimit;
    this.pendingFor = null;
    this.pendingText = '';
    this.pendingBytesPastLimit = 0;
    if (command && appendCommandOutput(this.road, this.tab, command, text, bytesPastLimit)) this.road.renderSessionHistory();
  }

  /** The connection's capture ends: what waits is dropped, nothing more is recorded. */
  dispose() {
    this.disposed = true;
    this.open = null;
    this.waiting = [];
    this.withheld = [];
    if (this.target) cancelOutputSettleTimer(this.road, this.target);
    this.target = null;
  }

  /** The tab's recording was dropped: its commands go, the screen and the waiting lines stay. */
  forgetCommands() {
    this.target = null;
  }

  recording() {
    return Boolean(this.tab.sessionRecord);
  }

  // ---- keys ----

  /**
   * One keystroke chunk sent to the device.
   * @param {string} sent
   */
  input(sent) {
    if (this.disposed) return;
    const kept = filterSensitiveInput(this.tab, sent);
    const guarded = sent.slice(0, sent.length - kept.length);
    if (guarded) this.guardTook(guarded);
    if (!kept) return;
    const time = new Date(this.road.now()).toISOString();
    const alternate = this.screen.alternate;
    for (const key of splitKeys(kept)) this.key({ data: key, time, alternate });
  }

  /**
   * The secret guard took keys: each line end among them ends a line the device will draw an
   * end for, which no key of the record may claim.
   * @param {string} guarded
   */
  guardTook(guarded) {
    if (this.open) this.open = null;
    const ends = guarded.match(/\r\n?|\n/g)?.length ?? 0;
    for (let i = 0; i < ends; i += 1) this.enqueue(this.newLine({ data: '', time: '', alternate: false }, true));
  }

  /** @param {KeyToken} token */
  key(token) {
    const previous = this.lastKey;
    this.lastKey = token.data;
    if (PASTE_MARK.test(token.data)) this.inPaste = token.data === PASTE_START;
    if (followsEnter(token.data, previous)) {
      const last = this.waiting.at(-1);
      if (last && !last.secret) last.tokens.push(token);
      else this.recordKeys([token]);
      return;
    }
    if (!this.open && this.waiting.length === 0 && PAGER_ANSWERS.test(token.data) && this.pagerShows()) {
      this.answerPager(token);
      return;
    }
    if (!this.open && PASTE_MARK.test(token.data)) {
      // A paste's end mark after its last line starts no line: it holds nothing to decide.
      this.recordKeys([token]);
      return;
    }
    if (!this.open) this.open = this.newLine(token, false);
    const line = this.open;
    line.tokens.push(token);
    // A line end inside a bracketed paste is part of the paste: the device takes the paste as
    // one line, run at the Enter after it.
    const end = this.inPaste && lineEndOf(token.data, false) === 'enter'
      ? null : lineEndOf(token.data, !replayDraft(withoutEnd(keysOf(line))).text);
    if (end === null) return;
    line.end = end;
    this.open = null;
    if (end === 'enter') this.enqueue(line);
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
    if (!secret && this.atShellPrompt(start.before) && !start.alternate && lineEndOf(first.data, true) === null) {
      // Typing resumes at a prompt (Enter alone is no typing) that the device drew after the
      // lines still waiting: it took them without showing them (they stay withheld), and the
      // lines typed at a full-screen program before it were that program's.
      this.waiting = this.waiting.filter((line) => line.alternateKeys === 0 && line.start.id >= start.id);
      if (this.waiting.length === 0) this.typingResumed(first.time);
    }
    return {
      tokens: [], time: first.time, end: null, start, atPrompt, breaks: 0, secret, alternateKeys: 0, rows: [],
    };
  }

  /**
   * Whether text left of the cursor ends in the device's command prompt (not a question's).
   * @param {string} before
   */
  atShellPrompt(before) {
    return isShellPrompt(before) || (Boolean(this.knownPrompt.trim()) && before.endsWith(this.knownPrompt));
  }

  /** @param {PendingLine} line */
  enqueue(line) {
    this.waiting.push(line);
    if (this.waiting.length > WAITING_LINES_KEPT) this.waiting.shift();
  }

  /**
   * A line ended by Ctrl-C, Ctrl-D or Ctrl-Z runs nothing. Its keys reach the raw stream only
   * when none of them could be a secret.
   * @param {PendingLine} line
   */
  cancelled(line) {
    if (!replayDraft(keysOf(line)).heldPrintable && !line.tokens.some((token) => token.data.length > 1 && token.data[0] !== '\u001b')) {
      this.recordKeys(line.tokens);
    }
  }

  /** @param {string} time */
  typingResumed(time) {
    this.releaseBlanks();
    this.flushOutput();
    this.takeOutputBeforePrompt();
    if (this.tab.activeCommandRecord) finishActiveCommand(this.road, this.tab, time);
    this.setTarget(null);
  }

  /** @param {KeyToken} token */
  answerPager(token) {
    this.recordKeys([token]);
    const active = this.tab.activeCommandRecord;
    if (!active) return;
    cancelOutputSettleTimer(this.road, active);
    active.rawInput += token.data;
    if (token.data === 'q' || token.data === 'Q') this.armSettle(active);
  }

  /** @param {KeyToken[]} tokens keys decided, to the raw stream with the times they were typed */
  recordKeys(tokens) {
    if (!this.recording()) return;
    let index = 0;
    while (index < tokens.length) {
      let end = index + 1;
      while (end < tokens.length && tokens[end].time === tokens[index].time) end += 1;
      const data = tokens.slice(index, end).map((token) => token.data).join('');
      this.road.appendStreamLine(this.tab, 'input', data, tokens[index].time);
      index = end;
    }
    if (this.tab.sessionRecord) this.road.scheduleSessionHistorySave(this.tab.sessionRecord);
  }

  // ---- output ----

  /**
   * One output chunk of the tab's session, after it was written to the emulator.
   * @param {string} chunk
   */
  output(chunk) {
    if (this.disposed) return;
    const cols = /** @type {{ cols?: number } | undefined} */ (this.tab.terminal)?.cols;
    if (cols) this.screen.setColumns(cols);
    this.raw = { chunk, from: 0, target: this.target };
    this.screen.write(chunk);
    this.flushOutput();
    this.takeRaw(chunk.length);
    this.raw = null;
    // The guard reads the line the device shows, its escapes and erasing applied; a line too
    // long for a prompt is output.
    const current = this.screen.text.length <= PROMPT_LINE_UNITS ? this.screen.shown() : '';
    if (trackTelnetPrompt(this.tab, `\n${current}`)) this.secretPromptShown();
    if (this.target && chunk && this.recording()) this.armSettle(this.target);
  }

  /**
   * The device asks for a secret: the line being typed and the first line typed ahead of the
   * prompt are its answer.
   */
  secretPromptShown() {
    this.open = null;
    const answer = this.waiting.find((line) => !line.secret);
    if (answer) answer.secret = true;
  }

  /**
   * The raw output read so far of the chunk being read goes to the command that had the
   * output while it came: each command's raw output starts after its input line.
   * @param {number} to
   */
  takeRaw(to) {
    const { raw } = this;
    if (!raw) return;
    if (raw.target && this.recording() && to > raw.from) raw.target.rawTerminalOutput += raw.chunk.slice(raw.from, to);
    raw.from = to;
  }

  /** @param {SessionHistoryCommandRecord | null} command */
  setTarget(command) {
    this.releaseBlanks();
    this.flushOutput();
    this.takeRaw(this.screen.unitEnd);
    if (this.raw) this.raw.target = command;
    this.target = command;
  }

  /** Whether the device's current line shows a pager prompt. */
  pagerShows() {
    return this.screen.text.length <= PROMPT_LINE_UNITS && isPagerPrompt(this.screen.shown());
  }

  /** @param {SessionHistoryCommandRecord} command */
  armSettle(command) {
    armOutputSettleTimer(this.road, this.tab, command, () => {
      if (this.pagerShows()) return false;
      if (command === this.target) {
        this.releaseBlanks();
        this.flushOutput();
        this.takeOutputBeforePrompt();
      }
      return true;
    });
  }

  /**
   * The command that has the output ends from outside (its recording ends, its Work Session is
   * sealed): the line the device is drawing is its last output, unless it is a prompt.
   */
  commandEnding() {
    const { target } = this;
    if (!target || target !== this.tab.activeCommandRecord) return;
    this.releaseBlanks();
    this.flushOutput();
    this.takeOutputBeforePrompt();
    const position = this.screen.position();
    const shown = this.screen.shown();
    if (this.partialTakenFrom !== position.id && shown.trim() && !isShellPrompt(shown)) {
      appendCommandOutput(this.road, this.tab, target, shown);
    }
    this.partialTakenFrom = position.id;
    this.setTarget(null);
  }

  /**
   * The output's last line, when it has no line end before the prompt: what the current line
   * shows before the prompt the device showed last.
   */
  takeOutputBeforePrompt() {
    const { target } = this;
    const position = this.screen.position();
    if (!target || !this.knownPrompt || this.partialTakenFrom === position.id) return;
    if (!position.before.endsWith(this.knownPrompt)) return;
    const head = position.before.slice(0, position.before.length - this.knownPrompt.length);
    this.partialTakenFrom = position.id;
    this.flushOutput();
    if (head) appendCommandOutput(this.road, this.tab, target, head);
  }

  /** @param {boolean} alternate */
  screenSwitched(alternate) {
    if (alternate) return;
    // A full-screen program ended: the keys typed at it may have been its own.
    for (const line of [...this.waiting, ...(this.open ? [this.open] : [])]) {
      line.alternateKeys = line.tokens.filter((token) => token.alternate).length;
    }
  }

  /** @param {EndedLine} ended */
  lineEnded(ended) {
    const first = this.waiting[0];
    const chained = this.lastEndedPaired;
    this.lastEndedPaired = false;
    // A paste drawn row by row: the device takes the cursor up its rows to draw it again as it
    // runs it.
    const pasteRedrawn = first && ended.end === 'moved' && first.rows.length > 0;
    if (first && (pasteRedrawn || (ended.end === 'break' && this.isInputLineOf(first, ended, chained)))) {
      this.waiting.shift();
      this.lastEndedPaired = true;
      this.decidePaired(first, ended, chained);
      return;
    }
    const { open } = this;
    if (open && open.atPrompt && ended.end === 'break' && !open.secret) {
      open.breaks += 1;
      if (open.rows.length < MOST_ROWS_KEPT) open.rows.push(ended.text);
      return;
    }
    if (open && ended.end === 'moved' && open.start.id === ended.id) {
      // A program drawing all over the screen took the keys typed so far.
      open.alternateKeys = open.tokens.length;
    }
    this.unpaired(ended);
  }

  /**
   * Whether the device took a waiting line on the line it ended: the line the keys were typed
   * on, a line it drew with a prompt, or (a paste it echoes whole) a line right after the input
   * line of the line before that shows this one's keys.
   * @param {PendingLine} line
   * @param {EndedLine} ended
   * @param {boolean} chained the line before was an input line
   */
  isInputLineOf(line, ended, chained) {
    if (line.secret || ended.id === line.start.id) return true;
    if (this.promptEndOf(ended.text) >= 0) return true;
    const prompt = line.start.before;
    if (prompt.trim() && endsLikePrompt(prompt) && ended.text.startsWith(prompt)) return true;
    return chained && decideLine(replayDraft(withoutEnd(keysOf(line))), ended.text, {
      atShellPrompt: false, helpAnswered: false,
    }).kind === 'command';
  }

  /**
   * Where the command starts on a line that begins with the device's prompt; -1 when it does
   * not begin with one.
   * @param {string} text
   */
  promptEndOf(text) {
    const known = this.knownPromptWord;
    if (!known) return commandStart(text, '');
    if (text.startsWith(this.knownPrompt)) return this.knownPrompt.length;
    return text.startsWith(known) ? known.length : -1;
  }

  /**
   * Where a typed line's echo starts on the line paired with it: where its first key was
   * typed, on that line (after the prompt the device drew there after the key, if it did);
   * on a line the device drew again, after the same prompt.
   * @param {PendingLine} line
   * @param {EndedLine} ended
   */
  echoStart(line, ended) {
    const { offset, before } = line.start;
    if (ended.id === line.start.id) {
      if (line.atPrompt) return offset;
      const prompt = this.promptEndOf(ended.text.slice(offset));
      return prompt > 0 ? offset + prompt : offset;
    }
    if (before.trim() && ended.text.startsWith(before)) return before.length;
    return Math.max(0, commandStart(ended.text, this.knownPrompt));
  }

  /**
   * @param {PendingLine} line
   * @param {EndedLine} ended
   * @param {boolean} chained the line before was an input line: this one continues the input
   */
  decidePaired(line, ended, chained) {
    // The secret guard's line: the prompt it answered is its own line, no output.
    if (line.secret) return;
    const start = this.echoStart(line, ended);
    const shown = ended.text.slice(start);
    // Drawn at a prompt, the line is what the device took; drawn where the keys were typed
    // while the device was busy, it is the terminal's own echo, and the device has not yet
    // shown what it made of it.
    const atPrompt = ended.id === line.start.id ? line.atPrompt || start > line.start.offset
      : chained || this.promptEndOf(ended.text) >= 0 || (endsLikePrompt(line.start.before) && ended.text.startsWith(line.start.before));
    const context = { atShellPrompt: line.atPrompt && this.atShellPrompt(line.start.before), helpAnswered: line.breaks > 0 };
    const keys = withoutEnd(keysOf(line));
    if (line.rows.length > 0 && keys.some((key) => key === '\r' || key === '\n')) {
      this.decidePaste(line, [...line.rows, ended.text], keys);
      return;
    }
    // Keys typed at a full-screen program that has ended may have been its own: the line is
    // what the device shows of the keys after them.
    for (let cut = 0; cut <= line.alternateKeys; cut += 1) {
      const draft = replayDraft(keys.slice(cut));
      if (cut > 0 && !draft.heldPrintable) break;
      const decision = decideLine(draft, shown, context);
      if (decision.kind === 'command' && !atPrompt) {
        // Typed ahead and echoed by the terminal: recorded once the device shows it at its
        // prompt; its echo is no output.
        this.keepWithheld(line);
        return;
      }
      if (decision.kind === 'command') {
        if (line.atPrompt && ended.id === line.start.id && endsLikePrompt(line.start.before)) {
          this.knownPrompt = line.start.before;
          this.knownPromptWord = line.start.before.trimEnd();
        }
        this.recordCommand(line, decision.text, cut);
        return;
      }
      if (decision.kind === 'none') {
        if (!line.atPrompt) this.pairedOutputLine(ended);
        return;
      }
      if (cut === 0 && answeredBeforeEnter(draft, shown, keys)) {
        // The device answered a help key or a completion typed before the Enter, behind the
        // keys: the line goes on on the line it draws next.
        line.breaks += 1;
        this.waiting.unshift(line);
        return;
      }
    }
    if (!line.atPrompt && line.alternateKeys === 0) this.keepWithheld(line);
    // A device that answers an unechoed line with its prompt on the same line: what follows
    // the prompt is the input line of the line typed next.
    const next = this.waiting[0];
    if (next && commandStart(shown, this.knownPrompt) > 0) {
      this.waiting.shift();
      this.decidePaired(next, { ...ended, id: -1, text: shown }, true);
      return;
    }
    // What the device printed while it took the line is output; the prompt it was typed at is
    // the line's own.
    if (!line.atPrompt) this.pairedOutputLine(ended);
  }

  /** @param {PendingLine} line */
  keepWithheld(line) {
    this.withheld.push(line);
    if (this.withheld.length > WITHHELD_LINES_KEPT) this.withheld.shift();
  }

  /**
   * A paste of several lines that the device drew whole before running it: each line of the
   * paste is decided by its own row, and the last one takes the output (the device runs them
   * without a prompt between them).
   * @param {PendingLine} line
   * @param {string[]} rows the rows the device drew for the paste
   * @param {string[]} keys
   */
  decidePaste(line, rows, keys) {
    /** @type {string[][]} */
    const pieces = [[]];
    for (const key of keys) {
      if (key === '\r' || key === '\n') pieces.push([]);
      else pieces[pieces.length - 1].push(key);
    }
    if (pieces.length !== rows.length) return;
    const context = { atShellPrompt: false, helpAnswered: false };
    const first = this.echoStart(line, { id: line.start.id, text: rows[0], alternate: false, end: 'break', placed: false });
    this.redrawn = [];
    for (const [index, piece] of pieces.entries()) {
      const decision = decideLine(replayDraft(piece), index === 0 ? rows[0].slice(first) : rows[index], context);
      if (decision.kind !== 'command') continue;
      this.recordCommand(line, decision.text, 0, index === 0 ? line.tokens : []);
      this.redrawn.push(decision.text);
    }
  }
  /**
   * A line no typed line claims: a prompt line (the device drawing a line typed ahead, or its
   * prompt again), a banner, or output.
   * @param {EndedLine} ended
   */
  unpaired(ended) {
    const { text } = ended;
    // A line the cursor only passed over holds nothing.
    if (!text && (ended.end === 'moved' || ended.placed)) return;
    const promptEnd = this.promptEndOf(text);
    if (promptEnd >= 0) {
      this.promptLine(text.slice(promptEnd));
      return;
    }
    if (isCliBanner(text)) {
      this.heldBlanks = 0;
      return;
    }
    if (isContinuationPrompt(text) || isPagerPrompt(text)) return;
    if (this.redrawn.length > 0 || this.withheld.length > 0 || this.waiting.length > 0) {
      const shown = collapseWhitespace(text);
      if (this.redrawn.length > 0 && shown.endsWith(this.redrawn[0])) {
        this.redrawn.shift();
        return;
      }
      this.redrawn = [];
      // The terminal's own echo of a line typed ahead is no output.
      const typedAhead = (/** @type {PendingLine} */ line) => collapseWhitespace(replayDraft(withoutEnd(keysOf(line))).text) === shown;
      if (shown && (this.withheld.some(typedAhead) || this.waiting.some(typedAhead))) return;
    }
    this.outputLine(ended);
  }

  /**
   * The device drew its prompt with a command after it that no typed line claims: a line it
   * read from what was typed ahead.
   * @param {string} commandPart
   */
  promptLine(commandPart) {
    const index = this.withheld.findIndex((line) => showsWhole(commandPart, replayDraft(withoutEnd(keysOf(line))).text));
    if (index >= 0) {
      const [line] = this.withheld.splice(0, index + 1).slice(-1);
      this.recordCommand(line, collapseWhitespace(commandPart), 0);
    }
  }

  /**
   * A decided command: its keys go to the raw stream, its record starts and takes the output
   * from here on.
   * @param {PendingLine} line
   * @param {string} text
   * @param {number} cut keys at the line's start that were not its own
   * @param {KeyToken[]} [recorded] the keys that go to the raw stream with it
   */
  recordCommand(line, text, cut, recorded = line.tokens.slice(cut)) {
    if (!this.recording()) return;
    this.flushOutput();
    const tokens = line.tokens.slice(cut);
    this.recordKeys(recorded);
    const command = startCommandRecord(this.road, text, tokens[0]?.time ?? line.time, this.tab, this.tab.workSessionId, {
      rawInput: recorded.map((token) => token.data).join(''),
      submittedCommand: text,
      normalizedCommand: text,
      normalizationConfidence: 1,
      parserVersion: captureParserVersion,
    });
    if (!command) return;
    this.setTarget(command);
    this.appendOutput(command, '\n');
  }

  /** Blank lines held back go to the output after all: no banner followed them. */
  releaseBlanks() {
    if (this.target && this.heldBlanks > 0) this.appendOutput(this.target, '\n'.repeat(this.heldBlanks));
    this.heldBlanks = 0;
  }

  /**
   * A line a typed line was paired with that shows no command: output, unless the CLI drew it.
   * @param {EndedLine} ended
   */
  pairedOutputLine(ended) {
    if (isCliBanner(ended.text)) this.heldBlanks = 0;
    else if (!isPagerPrompt(ended.text)) this.outputLine(ended);
  }

  /**
   * A line of output; the prompts, banners and pager prompts of the CLI are sorted out before.
   * @param {EndedLine} ended
   */
  outputLine(ended) {
    if (!this.target || !this.recording()) return;
    if (!ended.text && ended.end === 'break' && !ended.placed) {
      // A blank line may open a banner of the CLI (Junos' "[edit]"): it waits for the next line.
      this.heldBlanks += 1;
      return;
    }
    this.releaseBlanks();
    // A full-screen program's drawing is no output of lines, nor is an empty line the cursor
    // was placed on (it may stand on a line already drawn).
    if ((ended.end === 'moved' || ended.placed) && (!ended.text || ended.alternate)) return;
    this.appendOutput(this.target, ended.text, '\n');
  }
}
