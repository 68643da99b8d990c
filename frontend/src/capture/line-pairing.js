// @ts-check
// The lines the device ends, paired with the typed lines waiting for them, and decided by what
// they show:
// - a typed line pairs with the first line the device ends (a line feed off its last row)
//   after the line's Enter was sent; line ends drawn while it is typed at a prompt (a help
//   listing, a completion list) continue it; lines no typed line claims are output, prompts or
//   the device's own drawing of lines typed ahead;
// - its echo is what the line shows from where its first key was typed (after the prompt);
//   `decideLine` tells a command from a line withheld;
// - a paste the device draws row by row before running it is decided row by row;
// - a line shown on the row after the input line before it, with no prompt of its own (a shell
//   without line editing, where the terminal echoed keys typed ahead), is held until the device
//   shows what follows it: typed ahead of a secret prompt, it was that prompt's answer, thrown
//   away or not, and is withheld whole; else it is decided as any line. The raw output waits
//   with it, its echo masked when it is withheld.

import { decideLine, showsWhole } from './line-decision.js';
import { draftsPastProgramKeys, programTookKeys } from './full-screen-keys.js';
import {
  answeredBeforeEnter, draftOf, echoesTypedAhead, keysOf, withoutEnd,
} from './pending-line.js';
import {
  commandStart, endsLikePrompt, isCliBanner, isContinuationPrompt, isPagerPrompt,
} from './prompt-shapes.js';
import { collapseWhitespace } from './text.js';
import { replayDraft } from './typed-line.js';
import { isPasswordPrompt, stripAnsi } from './secret-guard.js';
import { keepWithheld, takeShownWithheld, withEchoMasked } from './withheld-lines.js';

const MOST_ROWS_KEPT = 32;
// Raw output held for a held line beyond this is no prompt's wait: the line is decided.
const MOST_UNITS_HELD = 4096;
/** Raw output passed on as the device sent it. @param {string} text */
const asShown = (text) => text;
const SECRET_PROMPT_END = /[:?>\uff1a\uff1f]\s*$/;

/**
 * @typedef {import('./types.js').EndedLine} EndedLine
 * @typedef {import('./types.js').PendingLine} PendingLine
 * @typedef {import('./types.js').PendingLines} PendingLines
 */

export class LinePairing {
  /**
   * @param {PendingLines} lines
   * @param {import('./known-prompt.js').KnownPrompt} prompt
   * @param {import('./output-walk.js').OutputWalk} walk
   */
  constructor(lines, prompt, walk) {
    this.lines = lines;
    this.prompt = prompt;
    this.walk = walk;
    // The commands of a paste whose rows the device draws again when it runs it.
    /** @type {string[]} */
    this.redrawn = [];
    // The line the device ended last was a typed line's input line.
    this.lastEndedPaired = false;
    /**
     * A line shown with no prompt of its own, waiting for what the device shows after it.
     * @type {{ line: PendingLine, ended: EndedLine, rowEnd: number } | null}
     */
    this.held = null;
  }

  /**
   * What the device shows after a held line decides it: a secret prompt withholds it, anything
   * else has it decided as any line.
   * @param {string} shown
   */
  settleHeld(shown) {
    const { held } = this;
    if (!held) return;
    if (isPasswordPrompt(stripAnsi(shown))) {
      this.dropHeld();
      return;
    }
    this.held = null;
    this.walk.passHeldRaw(asShown, held.rowEnd);
    this.decidePaired(held.line, held.ended, true);
    this.walk.passHeldRaw(asShown);
  }

  /** The held line is withheld whole (or goes undecided with the connection): its echo is masked. */
  dropHeld() {
    const { held } = this;
    this.held = null;
    if (held) this.walk.passHeldRaw((text) => withEchoMasked(text, held.rowEnd, held.line));
    else this.walk.passHeldRaw(asShown);
  }

  /**
   * The device's current line after a chunk: a prompt there settles a held line; the raw output
   * held for a line not shown yet goes on once a prompt shows instead.
   * @param {string} shown
   */
  chunkRead(shown) {
    if (!this.held && this.walk.rawHeld === null) return;
    const text = stripAnsi(shown).trimEnd();
    const prompted = Boolean(text) && (endsLikePrompt(text) || SECRET_PROMPT_END.test(text));
    if (this.held && (prompted || this.walk.rawHeldLength() > MOST_UNITS_HELD)) this.settleHeld(prompted ? text : '');
    else if (!this.held && (prompted || this.walk.rawHeldLength() > MOST_UNITS_HELD)) this.walk.passHeldRaw(asShown);
  }

  /** A key typed: what the device shows next follows it, a held line is decided as any line. */
  keyTyped() {
    if (this.held) this.settleHeld('');
    else this.walk.passHeldRaw(asShown);
  }

  /** @param {EndedLine} ended */
  lineEnded(ended) {
    if (this.held) this.settleHeld(ended.text);
    else if (!this.lastEndedPaired || !this.heldFor(ended)) this.walk.passHeldRaw(asShown);
    else return;
    this.pairedOrNot(ended);
  }

  /**
   * Holds the line waiting first when the device ended its row right after the input line
   * before it, with no prompt of its own.
   * @param {EndedLine} ended
   */
  heldFor(ended) {
    const [first] = this.lines.waiting;
    if (this.walk.rawHeld === null || !first || first.secret || ended.end !== 'break' || ended.id === first.start.id || first.rows.length > 0) return false;
    if (this.showsWithheldLine(ended) || !this.isInputLineOf(first, ended, true)) return false;
    const prompt = first.start.before;
    if (this.prompt.endOf(ended.text) >= 0 || (prompt.trim() && endsLikePrompt(prompt) && ended.text.startsWith(prompt))) return false;
    this.lines.waiting.shift();
    this.held = { line: first, ended, rowEnd: this.walk.rawHeldLength() };
    return true;
  }

  /** @param {EndedLine} ended */
  pairedOrNot(ended) {
    const { lines } = this;
    const first = lines.waiting[0];
    const chained = this.lastEndedPaired;
    this.lastEndedPaired = false;
    if (this.showsWithheldLine(ended)) {
      // The prompt the line being typed started at was that line's: what the device draws
      // next is its output, no listing of the line being typed.
      if (lines.open && lines.open.start.id === ended.id) lines.open.atPrompt = false;
      this.unpaired(ended);
      return;
    }
    // A paste drawn row by row: the device takes the cursor up its rows to draw it again as it
    // runs it.
    const pasteRedrawn = first && ended.end === 'moved' && first.rows.length > 0;
    if (first && (pasteRedrawn || (ended.end === 'break' && this.isInputLineOf(first, ended, chained)))) {
      lines.waiting.shift();
      this.lastEndedPaired = true;
      this.decidePaired(first, ended, chained);
      // The next line waiting may be shown on the next row with no prompt of its own.
      if (lines.waiting.length > 0 && !lines.waiting[0].secret) this.walk.holdRaw();
      return;
    }
    const { open } = lines;
    if (open && open.atPrompt && ended.end === 'break' && !open.secret) {
      open.breaks += 1;
      if (open.rows.length < MOST_ROWS_KEPT) open.rows.push(ended.text);
      return;
    }
    if (open && ended.end === 'moved' && open.start.id === ended.id) programTookKeys(open);
    this.unpaired(ended);
  }

  /**
   * Whether the line is a prompt line showing whole a line withheld before, not the next line
   * waiting: a slow link draws the lines typed ahead one by one, each at its own prompt, after
   * the keys of the next ones were typed.
   * @param {EndedLine} ended
   */
  showsWithheldLine(ended) {
    const { lines } = this;
    if (ended.end !== 'break' || lines.withheld.length === 0) return false;
    const promptEnd = this.prompt.text ? this.prompt.endOf(ended.text) : -1;
    if (promptEnd < 0) return false;
    const shown = ended.text.slice(promptEnd);
    const first = lines.waiting[0];
    if (first && showsWhole(shown, draftOf(first).text)) return false;
    return lines.withheld.some((line) => showsWhole(shown, draftOf(line).text));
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
    if (this.prompt.endOf(ended.text) >= 0) return true;
    const prompt = line.start.before;
    if (prompt.trim() && endsLikePrompt(prompt) && ended.text.startsWith(prompt)) return true;
    return chained && decideLine(draftOf(line), ended.text, {
      atShellPrompt: false, helpAnswered: false,
    }).kind === 'command';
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
      const prompt = this.prompt.endOf(ended.text.slice(offset));
      return prompt > 0 ? offset + prompt : offset;
    }
    if (before.trim() && ended.text.startsWith(before)) return before.length;
    return Math.max(0, commandStart(ended.text, this.prompt.text));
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
      : chained || this.prompt.endOf(ended.text) >= 0 || (endsLikePrompt(line.start.before) && ended.text.startsWith(line.start.before));
    const context = { atShellPrompt: line.atPrompt && this.prompt.endsShellPrompt(line.start.before), helpAnswered: line.breaks > 0 };
    const keys = withoutEnd(keysOf(line));
    if (line.rows.length > 0 && keys.some((key) => key === '\r' || key === '\n')) {
      this.decidePaste(line, [...line.rows, ended.text], keys);
      return;
    }
    // Keys typed at a full-screen program that has ended may have been its own: the line is
    // what the device shows of the keys after them.
    for (const { cut, draft } of draftsPastProgramKeys(keys, line.alternateKeys)) {
      const decision = decideLine(draft, shown, context);
      if (decision.kind === 'command' && !atPrompt) {
        // Typed ahead and echoed by the terminal: recorded once the device shows it at its
        // prompt; its echo is no output.
        keepWithheld(this.lines, line);
        return;
      }
      if (decision.kind === 'command') {
        if (line.atPrompt && ended.id === line.start.id && endsLikePrompt(line.start.before)) {
          this.prompt.learn(line.start.before);
        }
        this.walk.recordCommand(line, decision.text, cut);
        return;
      }
      if (decision.kind === 'none') {
        if (!line.atPrompt) this.walk.pairedOutputLine(ended);
        return;
      }
      if (cut === 0 && answeredBeforeEnter(draft, shown, keys)) {
        // The device answered a help key or a completion typed before the Enter, behind the
        // keys: the line goes on on the line it draws next.
        line.breaks += 1;
        this.lines.waiting.unshift(line);
        return;
      }
    }
    if (!line.atPrompt && line.alternateKeys === 0) keepWithheld(this.lines, line);
    // A device that answers an unechoed line with its prompt on the same line: what follows
    // the prompt is the input line of the line typed next.
    const next = this.lines.waiting[0];
    if (next && commandStart(shown, this.prompt.text) > 0) {
      this.lines.waiting.shift();
      this.decidePaired(next, { ...ended, id: -1, text: shown }, true);
      return;
    }
    // What the device printed while it took the line is output; the prompt it was typed at is
    // the line's own.
    if (!line.atPrompt) this.walk.pairedOutputLine(ended);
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
    // Each command's raw input is its own line's keys, its line end with them.
    /** @type {import('./types.js').KeyToken[][]} */
    const tokenPieces = [[]];
    for (const token of line.tokens) {
      tokenPieces[tokenPieces.length - 1].push(token);
      if (token.data === '\r' || token.data === '\n') tokenPieces.push([]);
    }
    const tokensOf = (/** @type {number} */ index) => (index === pieces.length - 1 ? tokenPieces.slice(index).flat() : tokenPieces[index]);
    // A paste that ends in a line end leaves the device on a row of its own, blank, when it runs it.
    const drawn = rows.length === pieces.length + 1 && !rows.at(-1)?.trim() ? rows.slice(0, -1) : rows;
    if (pieces.length !== drawn.length) return;
    const context = { atShellPrompt: false, helpAnswered: false };
    const first = this.echoStart(line, { id: line.start.id, text: rows[0], alternate: false, end: 'break', placed: false });
    this.redrawn = [];
    for (const [index, piece] of pieces.entries()) {
      const decision = decideLine(replayDraft(piece), index === 0 ? drawn[0].slice(first) : drawn[index], context);
      if (decision.kind !== 'command') continue;
      this.walk.recordCommand(line, decision.text, 0, tokensOf(index));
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
    const { lines } = this;
    // A line the cursor only passed over holds nothing.
    if (!text && (ended.end === 'moved' || ended.placed)) return;
    // The rows of a paste the device draws again as it runs it, its prompt before the first.
    if (this.redrawn.length > 0 && collapseWhitespace(text).endsWith(this.redrawn[0])) {
      this.redrawn.shift();
      return;
    }
    const promptEnd = this.prompt.endOf(text);
    if (promptEnd >= 0) {
      this.promptLine(text.slice(promptEnd));
      return;
    }
    if (isCliBanner(text)) {
      this.walk.bannerShown();
      return;
    }
    if (isContinuationPrompt(text) || isPagerPrompt(text)) return;
    if (this.redrawn.length > 0 || lines.withheld.length > 0 || lines.waiting.length > 0) {
      const shown = collapseWhitespace(text);
      this.redrawn = [];
      // The terminal's own echo of a line typed ahead is no output.
      const typedAhead = (/** @type {PendingLine} */ line) => echoesTypedAhead(line, shown);
      if (shown && (lines.withheld.some(typedAhead) || lines.waiting.some(typedAhead))) return;
    }
    this.walk.outputLine(ended);
  }

  /**
   * The device drew its prompt with a command after it that no typed line claims: a line it
   * read from what was typed ahead.
   * @param {string} commandPart
   */
  promptLine(commandPart) {
    const line = takeShownWithheld(this.lines, commandPart);
    if (line) this.walk.recordCommand(line, collapseWhitespace(commandPart), 0);
  }
}
