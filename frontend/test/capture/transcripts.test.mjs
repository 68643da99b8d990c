// Recorded terminal transcripts through the capture road: what the command records, the output
// summaries, the visual line and the log-in guard's prompt buffer keep of them holds no residue
// of the escape sequences, whether a sequence arrives in one chunk or cut across several.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createTerminalCapture, disposeTabCapture } from '../../src/capture/terminal-capture.js';
import { withoutOutputEscapes, OutputEscapeReader } from '../../src/capture/output-escapes.js';
import { captureStandIns } from '../support/capture-stand-ins.mjs';

/** @param {string} name */
function transcript(name) {
  const { steps } = JSON.parse(readFileSync(new URL(`./transcripts/${name}.json`, import.meta.url), 'utf8'));
  return /** @type {Array<['in' | 'out', string]>} */ (steps);
}

/**
 * The steps with every output chunk cut into pieces of `size` units (0: as recorded).
 * @param {Array<['in' | 'out', string]>} steps
 * @param {number} size
 */
function rechunked(steps, size) {
  if (!size) return steps;
  return steps.flatMap(([direction, text]) => {
    if (direction === 'in') return [[direction, text]];
    const pieces = [];
    for (let i = 0; i < text.length; i += size) pieces.push([direction, text.slice(i, i + size)]);
    return pieces;
  });
}

/** @param {Array<['in' | 'out', string]>} steps @param {string} protocol */
function capture(steps, protocol) {
  let clock = Date.parse('2026-03-01T10:00:00.000Z');
  const road = createTerminalCapture(captureStandIns({ now: () => clock, setTimer: () => 0, clearTimer: () => {} }));
  const tab = {
    sessionId: 'session-1',
    device: { connectionProtocol: protocol },
    sshState: 'connected',
    sessionRecord: { id: 'history-1', hostname: 'r1', managementIp: '10.0.0.1', commands: [] },
    activeCommandRecord: null,
    promptTail: '',
    sensitiveInputLinesRemaining: 0,
    telnetRedactNextPastedLine: false,
  };
  for (const [direction, data] of steps) {
    clock += 10;
    if (direction === 'in') road.input(tab, data);
    else road.output(tab, data);
  }
  // The recording ends.
  road.finishActiveCommand(tab);
  return tab;
}

// Per transcript: the commands recorded, the output they hold together (where one command's
// output ends where the next one's input line starts; the prompt the session ends at belongs
// to none), and the line count of their summaries.
const cases = [
  {
    name: 'top',
    commands: ['top -n 1'],
    outputStart: [
      '',
      'top - 10:11:00 up 9 min,  0 user,  load average: 9.26, 7.21, 3.54',
      'Tasks: 176 total,  11 running, 165 sleeping,   0 stopped,   0 zombie',
      '%Cpu(s): 60.0 us, 40.0 sy,  0.0 ni,  0.0 id,  0.0 wa,  0.0 hi,  0.0 si,  0.0 st ',
      'MiB Mem :  24103.6 total,  18257.9 free,   3007.1 used,   3156.0 buff/cache     ',
      'MiB Swap:      0.0 total,      0.0 free,      0.0 used.  21096.5 avail Mem ',
      '',
      '  PID USER      PR  NI    VIRT    RES    SHR S  %CPU  %MEM     TIME+ COMMAND    ',
      '17070 root      20   0  479344 456940  28056 R  94.1   1.9   0:13.10 cc1plus    ',
    ].join('\n'),
    outputEnd: '\n17211 root      20   0  292072 273348  27860 R  82.4   1.1   0:07.10 cc1plus    \n',
    outputLines: 11,
  },
  {
    // ":q" is typed while vi runs: vi took it, it is no command.
    name: 'vi',
    commands: ['vi -u NONE -N uplink.cfg'],
  },
  {
    name: 'title-prompt',
    commands: ['echo show version'],
    output: '\nshow version\n',
    outputLines: 1,
  },
];

test('recorded transcripts leave no escape residue in what is recorded', () => {
  for (const expected of cases) {
    for (const protocol of ['ssh', 'telnet']) {
      for (const size of [0, 1, 2, 3, 5, 7, 64]) {
        const label = `${expected.name} over ${protocol}, output in pieces of ${size || 'the recorded size'}`;
        const tab = capture(rechunked(transcript(expected.name), size), protocol);
        const recorded = tab.sessionRecord.commands;
        assert.deepEqual(recorded.map((c) => c.command), expected.commands, label);
        const output = recorded.map((c) => c.output).join('');
        if (expected.output !== undefined) assert.equal(output, expected.output, label);
        if (expected.outputStart !== undefined) assert.ok(output.startsWith(expected.outputStart), label);
        if (expected.outputEnd !== undefined) assert.ok(output.endsWith(expected.outputEnd), label);
        if (expected.outputLines !== undefined) assert.equal(recorded[0].outputSummary.outputLines, expected.outputLines, label);
        assert.equal(tab.capture.screen.shown(), 'ops@r1:~$ ', label);
        assert.equal(tab.promptTail, 'ops@r1:~$ ', label);
      }
    }
  }
});

test('output escape sequences are removed whole', () => {
  const cases = [
    // [output, what is left]
    ['\x1b(Btop\x1b[m - \x1b)0\x1b*A\x1b+B\x1b#8\x1b%Gok', 'top - ok'],
    ['\x1b]0;title\x07a\x1b]2;title\x1b\\b', 'ab'],
    ['\x1bP$qm\x1b\\a\x1bPzz\x1b\\b\x1b_apc\x1b\\c\x1b^pm\x1b\\d\x1bXsos\x1b\\e', 'abcde'],
    // BEL ends only an operating-system command; a device-control string runs to ESC "\".
    ['\x1bPa\x07b\x1b\\c', 'c'],
    // An ESC inside a string ends it and starts the next sequence.
    ['\x1b]0;cut\x1b[1mbold', 'bold'],
    // CAN and SUB cancel a sequence.
    ['\x1b]0;t\x18a\x1b[3\x1ab\x1b(\x18c', 'abc'],
    // ESC and one unit; ESC "O" keeps the letter after it (a single shift shows it).
    ['\x1b=\x1b>\x1b7\x1b8\x1bMa\x1bOAb', 'aAb'],
    // A second ESC starts a sequence of its own.
    ['a\x1b\x1b[0mb', 'ab'],
    ['\x1b[?1049h\x1b[22;0;0t\x1b[>4;2m\x1b[0%m\x1b[?25lvi', 'vi'],
    ['plain\r\ntext\x07\b', 'plain\r\ntext\x07\b'],
    // A sequence still open at the end of the text is dropped with it.
    ['ab\x1b]0;no end', 'ab'],
  ];
  for (const [text, left] of cases) assert.equal(withoutOutputEscapes(text), left, JSON.stringify(text));

  // One reader carries a cut sequence into the next chunk.
  const reader = new OutputEscapeReader();
  const chunks = ['R1# \x1b]0;R1', ': conf\x1b', '\\\x1b', '(', 'Bshow\x1b[', '1', 'm ver\x1bP', '$q', 'm\x1b', '\\\x1b'];
  assert.equal(chunks.map((chunk) => withoutOutputEscapes(chunk, reader)).join(''), 'R1# show ver');
  assert.equal(reader.pending, true);
  assert.equal(withoutOutputEscapes('Msion', reader), 'sion');
  assert.equal(reader.pending, false);
});

test('a new session reads its output afresh', () => {
  // A session that ended inside a title string leaves nothing that swallows the next one's output.
  const road = createTerminalCapture(captureStandIns({ now: () => 0, setTimer: () => 0, clearTimer: () => {} }));
  const tab = {
    sessionId: 'session-1', device: { connectionProtocol: 'telnet' }, sshState: 'connected', sessionRecord: null,
    promptTail: '', sensitiveInputLinesRemaining: 0,
  };
  road.output(tab, 'bye\r\n\x1b]0;clos');
  tab.sessionId = 'session-2';
  disposeTabCapture(tab);
  road.output(tab, 'login: ');
  assert.equal(tab.promptTail, 'login: ');
  assert.equal(tab.sensitiveInputLinesRemaining, 1);
});
