// Recorded sessions (bash, an IOS-like and a Junos-like command line; corpus/record made them)
// through the capture road with the page's own terminal emulator: the commands recorded are the
// ones the device ran, whatever line-editing keys made them, and each command's output stops
// where the device's next prompt begins. Output is fed as recorded and cut into pieces.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import xterm from '@xterm/xterm';
import { createTerminalCapture } from '../../src/capture/terminal-capture.js';
import { terminalOptions } from '../../src/terminal/emulator-options.js';
import { captureStandIns } from '../support/capture-stand-ins.mjs';

/** @param {string} name @returns {Array<['in' | 'out', string]>} */
function steps(name) {
  return JSON.parse(readFileSync(new URL(`./corpus/${name}.json`, import.meta.url), 'utf8')).steps;
}

/**
 * Replays a session as the page sees it: each output piece is written to the emulator and then
 * captured; each key is typed once the emulator has drawn what came before it.
 * @param {Array<['in' | 'out', string]>} session
 * @param {number} size output pieces of this many units (0: as recorded)
 */
export async function replay(session, size) {
  let clock = Date.parse('2026-03-02T10:00:00.000Z');
  const road = createTerminalCapture(captureStandIns({ now: () => clock, setTimer: () => 0, clearTimer: () => {} }));
  const terminal = new xterm.Terminal({ ...terminalOptions, cols: 80, rows: 24, allowProposedApi: true });
  const tab = {
    sessionId: 'session-1', device: { connectionProtocol: 'ssh' }, sshState: 'connected', terminal,
    sessionRecord: { id: 'history-1', hostname: 'r1', managementIp: '10.0.0.1', commands: [] },
    activeCommandRecord: null,
    telnetPromptBuffer: '', sensitiveInputLinesRemaining: 0, telnetRedactNextPastedLine: false,
  };
  for (const [direction, data] of session) {
    clock += 400;
    if (direction === 'in') {
      road.captureTerminalInput(data, tab);
      continue;
    }
    for (let i = 0; i < data.length; i += size || data.length) {
      const piece = data.slice(i, i + (size || data.length));
      terminal.write(piece);
      road.captureTerminalOutput(piece, tab);
    }
    await new Promise((resolve) => terminal.write('', resolve));
  }
  road.finishActiveCommand(tab);
  terminal.dispose();
  return tab.sessionRecord.commands;
}

// The commands each device ran, and the output of some of them as the record keeps it.
export const corpus = [
  {
    name: 'bash',
    commands: [
      'echo first-cmd', // typed
      'echo first-cmd', // Ctrl-R "first", Enter
      'echo first-cmd', // Up, Enter
      'echo tab-done', // "ech", Tab
      `echo ${'w'.repeat(70)} > /dev/null; echo wrapped-done`, // wraps at 80 columns
      'vi -u NONE -N /tmp/corpus-vi.txt', // "ihello", Esc, ":q!" typed in vi are no command
      'exit', // "echo dropped", Ctrl-C ran nothing
    ],
    outputs: { 0: '\nfirst-cmd\n', 3: '\ntab-done\n', 4: '\nwrapped-done\n' },
  },
  {
    name: 'ios',
    commands: [
      'show clock', // "sh", Tab, "cl", Tab at "R1#"
      'show version', // "show ?" lists, redraws "R1#show ", then "version"
      'show version', // Up, Enter
      'show ip interface brief',
      'show clock', // "shw", two Backspaces, "how clock"
      'exit',
    ],
    outputs: { 0: '\n*10:00:00.000 UTC Mon Mar 2 2026\n', 2: '\nRouter OS Software, Version 15.2(4)M\nR1 uptime is 9 minutes\n' },
  },
  {
    name: 'junos',
    commands: [
      'show system uptime', // "show sys", Tab, "up", Tab
      'show version', // "show ?", then "version"
      'show version', // Up, Enter
      'show interfaces terse',
      'exit',
    ],
    outputs: { 1: '\nHostname: r1\nModel: vrouter\nRouter OS [21.4R1]\n' },
  },
];

test('recorded sessions give the commands the device ran, their output up to the next prompt', async () => {
  for (const expected of corpus) {
    for (const size of [0, 1, 3, 7, 64]) {
      const label = `${expected.name}, output in pieces of ${size || 'the recorded size'}`;
      const commands = await replay(steps(expected.name), size);
      assert.deepEqual(commands.map((c) => c.command), expected.commands, label);
      for (const [index, output] of Object.entries(expected.outputs)) {
        assert.equal(commands[Number(index)].output, output, `${label}: output of ${index}`);
      }
      for (const [index, command] of commands.entries()) {
        const next = expected.commands[index + 1];
        if (next) assert.equal(command.output.includes(next), false, `${label}: ${index} holds the next command's echo`);
      }
    }
  }
});

test('the line the device ends after the Enter decides the typed line', async () => {
  const cases = [
    // [steps, commands]: typed before any echo came; the echo lagging behind the keys; the
    // line drawn again without what was typed before; a device that echoes nothing (the
    // screen shows only the prompt): without an echo a command cannot be told from a secret.
    [[['out', 'R1#'], ['in', 'show ver\r'], ['out', 'show ver\r\n']], ['show ver']],
    [[['out', 'R1#'], ['in', 'show version'], ['out', 'show ver'], ['in', '\r'], ['out', 'sion\r\n']], ['show version']],
    [[['out', 'R1#'], ['in', 'sh'], ['out', 'sh\r\n\r\nR2#'], ['in', 'ow clock\r'], ['out', 'ow clock\r\n']], []],
    [[['out', 'ops@r1> '], ['in', 'show clock'], ['in', '\r'], ['out', '\r\nops@r1> ']], []],
  ];
  for (const [session, commands] of cases) {
    assert.deepEqual((await replay(session, 0)).map((c) => c.command), commands, JSON.stringify(session));
  }
});

test('keys a full-screen program took and did not echo hold back no command after it', async () => {
  const top = [['out', '$ '], ['in', 'top\r'],
    ['out', 'top\r\n\x1b[?1049h\x1b[H\x1b[2Jtop - 10:00:00 up 1 day\r\n  PID USER  COMMAND\r\n    1 root  init'], ['in', 'q'],
    ['out', '\x1b[?1049l$ ']];
  const cases = [
    [[...top, ['in', 'echo x\r'], ['out', 'echo x\r\nx\r\n$ ']], ['top', 'echo x']],
    [[...top, ['in', 'echo x'], ['out', 'echo x'], ['in', '\r'], ['out', '\r\nx\r\n$ ']], ['top', 'echo x']],
  ];
  for (const [session, commands] of cases) {
    assert.deepEqual((await replay(session, 0)).map((c) => c.command), commands, JSON.stringify(session.slice(5)));
  }
});
