// @ts-check
// The recording side of one tab's capture: what the device decided goes into the tab's session
// record, in the order it happened. The keys of a decided line go to the raw stream; a decided
// command starts its record and becomes the target of what the device prints after its input
// line, until the next prompt or the next command. Output lines come off the screen one by one
// with the device's erasing applied, are gathered per chunk and appended to the target once; the
// raw output of a chunk is cut where the target changed inside it. A blank line is held until
// the next line shows it is no CLI banner's, and the output's last line, drawn without a line
// end before the prompt, is taken once the prompt shows.

import {
  appendCommandOutput, armOutputSettleTimer, cancelOutputSettleTimer, finishActiveCommand, startCommandRecord,
} from './command-records.js';
import { promptLineShown } from './known-prompt.js';
import { captureParserVersion } from './parser-version.js';
import { isCliBanner, isPagerPrompt, isPagerPromptShown } from './prompt-shapes.js';
import { isShellPrompt } from './secret-guard.js';
import { utf8Length } from './text.js';
import { commandOutputLimit } from '../core/constants.js';

/**
 * @typedef {import('./types.js').CaptureDependencies} CaptureDependencies
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./types.js').KeyToken} KeyToken
 * @typedef {import('./types.js').EndedLine} EndedLine
 * @typedef {import('./screen-line.js').ScreenLine} ScreenLine
 * @typedef {import('./known-prompt.js').KnownPrompt} KnownPrompt
 * @typedef {import('./types.js').PendingLine} PendingLine
 */

export class OutputWalk {
  /**
   * @param {CaptureDependencies} road
   * @param {CaptureTab} tab
   * @param {ScreenLine} screen
   * @param {KnownPrompt} prompt
   */
  constructor(road, tab, screen, prompt) {
    this.road = road;
    this.tab = tab;
    this.screen = screen;
    this.prompt = prompt;
    /** @type {SessionHistoryCommandRecord | null} the command the output lines go to */
    this.target = null;
    // The screen line whose start before the prompt went to the output already.
    this.partialTakenFrom = 0;
    this.heldBlanks = 0;
    /** @type {{ chunk: string, from: number, target: SessionHistoryCommandRecord | null } | null} */
    this.raw = null;
    // Output lines of the chunk being read, appended to their command once per chunk.
    /** @type {SessionHistoryCommandRecord | null} */
    this.pendingFor = null;
    this.pendingText = '';
    // Past the command's output limit only the bytes count: a flood's text is not kept.
    this.pendingBytesPastLimit = 0;
    // Raw output held back while a typed line shown without a prompt waits for what the device
    // shows after it (it may be an answer typed ahead of a secret prompt); null: none held.
    /** @type {string | null} */
    this.rawHeld = null;
    // The raw output read that goes to the raw stream: the chunk's, less what is held.
    this.streamOut = '';
    // How many holds began: a chunk read with none began nor held goes on whole.
    this.holds = 0;
  }

  recording() {
    return Boolean(this.tab.sessionRecord);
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

  /**
   * Reads one output chunk: `write` hands it to the screen, whose ended lines come back here
   * while the chunk's raw output is followed.
   * @param {string} chunk
   * @param {() => void} write
   */
  readChunk(chunk, write) {
    const before = this.streamOut;
    const holds = this.holds;
    const holding = this.rawHeld !== null;
    this.raw = { chunk, from: 0, target: this.target };
    write();
    this.flushOutput();
    this.takeRaw(chunk.length);
    this.raw = null;
    // A chunk nothing was held of goes to the raw stream as it came, not as the pieces it was cut in.
    if (!holding && holds === this.holds && !before) this.streamOut = chunk;
  }

  /** The raw output read since this was asked last that goes to the raw stream. */
  takeStreamOut() {
    const text = this.streamOut;
    this.streamOut = '';
    return text;
  }

  /**
   * After a chunk: output_received waits until the target's output settles.
   * @param {string} chunk
   */
  chunkDone(chunk) {
    if (this.target && chunk && this.recording()) this.armSettle(this.target);
  }

  /** The connection's capture ends: its command takes nothing more. */
  dispose() {
    if (this.target) cancelOutputSettleTimer(this.road, this.target);
    this.target = null;
    this.rawHeld = null;
  }

  /** The tab's recording was dropped: its commands go. */
  forgetCommands() {
    this.target = null;
  }

  /**
   * The raw output read so far of the chunk being read goes to the command that had the
   * output while it came: each command's raw output starts after its input line.
   * @param {number} to
   */
  takeRaw(to) {
    const { raw } = this;
    if (!raw || to <= raw.from) return;
    const text = raw.chunk.slice(raw.from, to);
    raw.from = to;
    if (this.rawHeld !== null) {
      this.rawHeld += text;
      return;
    }
    this.streamOut += text;
    if (raw.target && this.recording()) raw.target.rawTerminalOutput += text;
  }

  /** From here on the raw output is held back (see `rawHeld`). */
  holdRaw() {
    if (this.rawHeld !== null) return;
    this.rawHeld = '';
    this.holds += 1;
  }

  /** How much raw output is held, up to what the screen has read. */
  rawHeldLength() {
    this.takeRaw(this.screen.unitEnd);
    return this.rawHeld?.length ?? 0;
  }

  /**
   * Held raw output goes on, to the raw stream and the command that has the output: its first
   * `upTo` units, the rest still held; all of it, and the hold ends, without `upTo`.
   * @param {(text: string) => string} mask
   * @param {number} [upTo]
   */
  passHeldRaw(mask, upTo) {
    if (this.rawHeld === null) return;
    this.takeRaw(this.screen.unitEnd);
    const held = this.rawHeld;
    const end = upTo ?? held.length;
    this.rawHeld = upTo === undefined ? null : held.slice(end);
    const text = mask(held.slice(0, end));
    this.streamOut += text;
    if (this.target && this.recording() && text) this.target.rawTerminalOutput += text;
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
    return isPagerPromptShown(promptLineShown(this.screen));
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
    const known = this.prompt.text;
    const position = this.screen.position();
    if (!target || !known || this.partialTakenFrom === position.id) return;
    if (!position.before.endsWith(known)) return;
    const head = position.before.slice(0, position.before.length - known.length);
    this.partialTakenFrom = position.id;
    this.flushOutput();
    if (head) appendCommandOutput(this.road, this.tab, target, head);
  }

  /**
   * Typing resumed at the device's prompt: the command before has ended.
   * @param {string} time
   */
  typingResumed(time) {
    this.releaseBlanks();
    this.flushOutput();
    this.takeOutputBeforePrompt();
    if (this.tab.activeCommandRecord) finishActiveCommand(this.road, this.tab, time);
    this.setTarget(null);
  }

  /**
   * A key answering a pager: it goes to the raw stream and to the active command's typed keys,
   * and output_received waits until the pager has its answer.
   * @param {KeyToken} token
   */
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

  /** A CLI banner: the blank lines held before it were the CLI's, no output. */
  bannerShown() {
    this.heldBlanks = 0;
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
    if (isCliBanner(ended.text)) this.bannerShown();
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
