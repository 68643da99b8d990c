// @ts-check
// The capture of one terminal tab: its keys and its device's output, turned into command
// records with their output. The device decides each typed line by what it shows on the input
// line where it took the line. The parts, each in a module of its own, are tied here per tab:
// - key-lines.js makes the keys into typed lines, which wait for their input line;
// - line-pairing.js pairs the lines the device ends with them and decides each;
// - withheld-lines.js keeps the lines typed while the device was busy and not shown, recorded
//   after all when a later line that no typed line claims shows one whole;
// - guarded-lines.js lets the secret guard take a line's place or make a line secret;
// - full-screen-keys.js notes the keys a full-screen program may have taken for itself;
// - output-walk.js writes what was decided to the recording, and each command's output.
// Nothing of a line (raw stream, command) is recorded before it is decided, and nothing decides
// on a clock: an undecided line waits in memory and goes with the connection.

import { markProgramKeys } from './full-screen-keys.js';
import { answerIsSecret, secretPromptEnded, secretPromptShows } from './guarded-lines.js';
import { KeyLines } from './key-lines.js';
import { KnownPrompt, promptLineShown } from './known-prompt.js';
import { LinePairing } from './line-pairing.js';
import { OutputWalk } from './output-walk.js';
import { draftOf } from './pending-line.js';
import { ScreenLine } from './screen-line.js';

/**
 * @typedef {import('./types.js').CaptureDependencies} CaptureDependencies
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').PendingLine} PendingLine
 * @typedef {import('./types.js').PendingLines} PendingLines
 */

/** @implements {PendingLines} */
export class TabCapture {
  /** @param {CaptureDependencies} road @param {CaptureTab} tab */
  constructor(road, tab) {
    this.road = road;
    this.tab = tab;
    this.screen = new ScreenLine((line) => {
      secretPromptEnded(this, this.tab, line);
      this.pairing.lineEnded(line);
    }, (alternate) => {
      // A full-screen program ended: the keys typed at it may have been its own.
      if (!alternate) markProgramKeys(this);
    });
    /** @type {PendingLine | null} the line being typed */
    this.open = null;
    /** @type {PendingLine[]} lines ended with Enter, waiting for their input line, oldest first */
    this.waiting = [];
    /** @type {PendingLine[]} lines typed while the device was busy and not shown, oldest first */
    this.withheld = [];
    this.prompt = new KnownPrompt();
    this.walk = new OutputWalk(road, tab, this.screen, this.prompt);
    this.keys = new KeyLines(road, tab, this.screen, this, this.prompt, this.walk);
    this.pairing = new LinePairing(this, this.prompt, this.walk);
    this.screen.rowBreakContinues = (id) => this.echoesOn(id);
    this.screen.keepsLines = () => this.open !== null || this.waiting.length > 0;
    this.disposed = false;
  }

  /**
   * Whether the device is drawing a typed line on the screen line `id`: the line being typed,
   * or a line ended with Enter whose keys it has not all shown yet.
   * @param {number} id
   */
  echoesOn(id) {
    const { open } = this;
    if (open && open.start.id === id) return !open.secret;
    const line = this.waiting.find((waiting) => waiting.start.id === id);
    if (!line || line.secret) return false;
    return this.screen.shown().length - line.start.offset < draftOf(line).text.length;
  }

  /** The connection's capture ends: what waits is dropped, nothing more is recorded. */
  dispose() {
    this.pairing.dropHeld();
    this.passHeldOutput();
    this.disposed = true;
    this.open = null;
    this.waiting = [];
    this.withheld = [];
    this.walk.dispose();
  }

  /** The tab's recording was dropped: its commands go, the screen and the waiting lines stay. */
  forgetCommands() {
    this.walk.forgetCommands();
  }

  /**
   * One keystroke chunk sent to the device.
   * @param {string} sent
   */
  input(sent) {
    if (this.disposed) return;
    this.followWidth();
    this.pairing.keyTyped();
    this.passHeldOutput();
    this.keys.input(sent);
  }

  /** Raw output held back and let go since goes to the raw stream, before what comes next. */
  passHeldOutput() {
    const held = this.walk.takeStreamOut();
    if (held && this.walk.recording()) this.road.appendStreamLine(this.tab, 'output', held);
  }

  /**
   * The emulator's own reply to the device: in the raw stream where it was sent, in no typed line.
   * @param {string} sent
   */
  reply(sent) {
    if (this.disposed || !sent) return;
    this.walk.recordKeys([{ data: sent, time: new Date(this.road.now()).toISOString(), alternate: this.screen.alternate }]);
  }

  /** The screen model takes the emulator's width, which may have changed since it last looked. */
  followWidth() {
    const cols = /** @type {{ cols?: number } | undefined} */ (this.tab.terminal)?.cols;
    if (cols) this.screen.setColumns(cols);
  }

  /**
   * One output chunk of the tab's session, after it was written to the emulator.
   * @param {string} chunk
   * @returns {string} the output that goes to the raw stream now (a typed line shown without a
   *   prompt holds it back until the device has shown what follows that line)
   */
  output(chunk) {
    if (this.disposed) return chunk;
    this.followWidth();
    this.keys.deviceOutput(chunk);
    this.walk.readChunk(chunk, () => {
      this.screen.write(chunk);
      this.pairing.chunkRead(promptLineShown(this.screen));
    });
    if (secretPromptShows(this, this.tab, this.screen)) answerIsSecret(this, this.tab);
    this.walk.chunkDone(chunk);
    return this.walk.takeStreamOut();
  }

  /**
   * The command that has the output ends from outside (its recording ends, its Work Session is
   * sealed): the line the device is drawing is its last output, unless it is a prompt.
   */
  commandEnding() {
    this.pairing.settleHeld('');
    this.passHeldOutput();
    this.walk.commandEnding();
  }
}
