// The capture corpus's harness: a recorded session (corpus/record made it, with the device's own
// truth) is replayed through the capture road with the page's own terminal emulator, and what the
// record holds is scored against the session's cases. The corpus test asserts every case; the
// rates report (bench/corpus-rates.mjs) counts them.
import { readFileSync, readdirSync } from 'node:fs';
import xterm from '@xterm/xterm';
import { createTerminalCapture } from '../../src/capture/terminal-capture.js';
import { terminalOptions } from '../../src/terminal/emulator-options.js';
import { createPageState } from '../../src/core/state.js';
import { watchEmulatorReplies } from '../../src/terminal/emulator-replies.js';
import { createTerminalInput } from '../../src/terminal/input.js';
import { captureStandIns } from '../support/capture-stand-ins.mjs';

/**
 * @typedef {['in' | 'out' | 'size', string, number?]} Step direction, text (for 'size' the terminal's new
 *   width), milliseconds since the step before
 * @typedef {{ line: string, command: string | null, why?: string, output: string | null }} Case
 * @typedef {{ name: string, protocol: 'ssh' | 'telnet', note?: string, cases: Case[], steps: Step[] }} Session
 * @typedef {{ command: string, output: string, rawInput?: string, submittedCommand?: string, normalizedCommand?: string, rawTerminalOutput?: string }} Recorded
 */

const folder = new URL('./corpus/', import.meta.url);

/** The names of the recorded sessions. */
export function sessionNames() {
  return readdirSync(folder).filter((file) => file.endsWith('.json')).map((file) => file.slice(0, -'.json'.length)).sort();
}

/** @param {string} name @returns {Session} */
export function loadSession(name) {
  return { name, ...JSON.parse(readFileSync(new URL(`${name}.json`, folder), 'utf8')) };
}

/**
 * Replays a session as the page sees it, on a clock that follows the recorded gaps and fires the
 * capture's timers when they fall due: each output piece is written to the emulator and then
 * captured; each key is typed once the emulator has drawn what came before it, and the emulator's
 * answers to the device's queries are sent as in the window. The recording ends a minute after
 * the last step.
 * @param {Pick<Session, 'steps' | 'protocol'>} session
 * @param {number} size output pieces of this many units (0: as recorded)
 * @returns {Promise<{ commands: Recorded[], input: string, output: string }>} the commands recorded and
 *   the raw stream's two sides
 */
export async function replay(session, size) {
  let clock = Date.parse('2026-03-02T10:00:00.000Z');
  /** @type {Array<{ at: number, run: () => void, handle: number }>} */
  let timers = [];
  let handles = 0;
  const advance = (/** @type {number} */ to) => {
    for (;;) {
      const due = timers.filter((timer) => timer.at <= to).sort((a, b) => a.at - b.at || a.handle - b.handle)[0];
      if (!due) break;
      timers = timers.filter((timer) => timer !== due);
      clock = Math.max(clock, due.at);
      due.run();
    }
    clock = Math.max(clock, to);
  };
  let input = '';
  let output = '';
  const road = createTerminalCapture(captureStandIns({
    now: () => clock,
    setTimer: (/** @type {() => void} */ run, /** @type {number} */ ms) => {
      handles += 1;
      timers.push({ at: clock + Math.max(0, ms), run, handle: handles });
      return handles;
    },
    clearTimer: (/** @type {unknown} */ handle) => { timers = timers.filter((timer) => timer.handle !== handle); },
    appendStreamLine: (/** @type {unknown} */ _tab, /** @type {string} */ direction, /** @type {string} */ data) => {
      if (direction === 'input') input += data;
      else output += data;
    },
  }));
  const terminal = new xterm.Terminal({ ...terminalOptions, cols: 80, rows: 24, allowProposedApi: true });
  const tab = {
    id: 'tab-1', sessionId: 'session-1', device: { connectionProtocol: session.protocol ?? 'ssh' }, sshState: 'connected', terminal,
    sessionRecord: { id: 'history-1', hostname: 'r1', managementIp: '10.0.0.1', commands: [] },
    activeCommandRecord: null,
    promptTail: '', sensitiveInputLinesRemaining: 0, telnetRedactNextPastedLine: false,
  };
  // The keys are typed into the emulator and reach the capture through the page's own input
  // binding, as in the window, and so do the emulator's answers to the device's queries (the
  // recorded keys never hold those: nothing answered when the session was recorded).
  watchEmulatorReplies(terminal);
  const state = createPageState();
  state.terminalTabs.push(/** @type {any} */ (tab));
  state.activeTabId = tab.id;
  createTerminalInput(state, {
    invoke: async () => null,
    tabs: /** @type {any} */ ({ activateTab() {}, setTabState() {}, writeLine() {} }),
    connectInTab: async () => false,
    capture: road,
  }).bindTerminalInput(/** @type {any} */ (tab));
  for (const [direction, data, gap] of session.steps) {
    advance(clock + (gap ?? 400));
    if (direction === 'in') {
      terminal.input(data);
      continue;
    }
    if (direction === 'size') {
      terminal.resize(Number(data), terminal.rows);
      continue;
    }
    for (let i = 0; i < data.length; i += size || data.length) {
      const piece = data.slice(i, i + (size || data.length));
      terminal.write(piece);
      road.output(tab, piece);
    }
    await new Promise((resolve) => terminal.write('', resolve));
  }
  advance(clock + 60_000);
  road.finishActiveCommand(tab);
  terminal.dispose();
  return { commands: tab.sessionRecord.commands, input, output };
}

/**
 * The commands expected and recorded, paired in order where their texts agree (the longest such
 * pairing), so that one wrong line does not count every line after it as wrong.
 * @param {string[]} expected
 * @param {string[]} recorded
 * @returns {Map<number, number>} from an expected index to the recorded index paired with it
 */
function pairInOrder(expected, recorded) {
  const longest = Array.from({ length: expected.length + 1 }, () => new Array(recorded.length + 1).fill(0));
  for (let i = expected.length - 1; i >= 0; i -= 1) {
    for (let j = recorded.length - 1; j >= 0; j -= 1) {
      longest[i][j] = expected[i] === recorded[j] ? longest[i + 1][j + 1] + 1 : Math.max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  const pairs = new Map();
  for (let i = 0, j = 0; i < expected.length && j < recorded.length;) {
    if (expected[i] === recorded[j]) pairs.set(i++, j++);
    else if (longest[i + 1][j] >= longest[i][j + 1]) i += 1;
    else j += 1;
  }
  return pairs;
}

/**
 * Each case against what the record holds. A command case is decided right when a recorded
 * command with its text stands in its place; its output is exact when that command's output is
 * the case's. A withheld line is decided right when no part of the record holds its text (letter
 * case aside): no command, no command's input forms or output, neither side of the raw stream.
 * @param {Case[]} cases
 * @param {{ commands: Recorded[], input: string, output?: string }} record
 */
export function score(cases, { commands, input, output = '' }) {
  const expectedIndexes = cases.flatMap((c, index) => (c.command === null ? [] : [index]));
  const pairs = pairInOrder(expectedIndexes.map((index) => /** @type {string} */ (cases[index].command)), commands.map((c) => c.command));
  const pairedRecorded = new Set(pairs.values());
  const recordedFor = new Map([...pairs].map(([expected, recorded]) => [expectedIndexes[expected], commands[recorded]]));
  const kept = [input, output, ...commands.flatMap((c) => [c.command, c.rawInput, c.submittedCommand, c.normalizedCommand,
    c.output, c.rawTerminalOutput])]
    .filter((text) => typeof text === 'string').map((text) => text.toLowerCase());
  const results = cases.map((c, index) => {
    if (c.command === null) {
      const leaked = kept.some((text) => text.includes(c.line.trim().toLowerCase()));
      return { case: c, decided: !leaked, got: leaked ? 'kept in the record' : 'withheld', outputExact: null };
    }
    const recorded = recordedFor.get(index);
    return {
      case: c, decided: Boolean(recorded), got: recorded ? recorded.command : 'not recorded',
      outputExact: c.output === null ? null : recorded?.output === c.output, output: recorded?.output,
    };
  });
  const extra = commands.filter((_, index) => !pairedRecorded.has(index)).map((c) => c.command);
  return { results, extra };
}

/**
 * Two outputs as a reader needs them: whole when short, else around the first unit where they part.
 * @param {string | undefined} got
 * @param {string} expected
 */
function outputsApart(got, expected) {
  if (got === undefined || got.length + expected.length <= 240) return `output ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`;
  let at = 0;
  while (at < got.length && at < expected.length && got[at] === expected[at]) at += 1;
  const around = (/** @type {string} */ text) => JSON.stringify(text.slice(Math.max(0, at - 40), at + 60));
  return `output parts from the expected at unit ${at} of ${expected.length}: ${around(got)}, expected ${around(expected)}`;
}

/**
 * What went wrong in a scored replay, one text a case.
 * @param {ReturnType<typeof score>} scored
 */
export function mistakes({ results, extra }) {
  const wrong = results.flatMap((result, index) => {
    const { line, command, why, output } = result.case;
    if (!result.decided) return [`line ${index} "${line}": expected ${command === null ? `withheld (${why})` : JSON.stringify(command)}, got ${result.got}`];
    if (result.outputExact === false) return [`line ${index} "${line}": ${outputsApart(result.output, /** @type {string} */ (output))}`];
    return [];
  });
  return [...wrong, ...extra.map((command) => `a command no device line made: ${JSON.stringify(command)}`)];
}
