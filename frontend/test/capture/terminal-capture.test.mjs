// Per-command capture over a tab's two streams, with a hand-driven clock and timers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTerminalCapture } from '../../src/capture/terminal-capture.js';
import { createCommandCapture } from '../../src/capture/command-capture.js';
import { createInputFallback } from '../../src/capture/input-fallback.js';
import { captureStandIns } from '../support/capture-stand-ins.mjs';
import { fakeTimers } from '../support/fake-timers.mjs';

function makeTab(protocol = 'ssh', id = 'history-1') {
  return {
    sessionId: 'session-1',
    workSessionId: 'ws-1',
    device: { connectionProtocol: protocol },
    sshState: 'connected',
    sessionRecord: { id, workSessionId: 'ws-1', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1', commands: [] },
    activeCommandRecord: null,
    commandCapture: createCommandCapture(),
    remoteCommandFallback: createInputFallback(),
    telnetPromptBuffer: '',
    sensitiveInputLinesRemaining: 0,
    telnetRedactNextPastedLine: false,
  };
}

function harness(overrides = {}) {
  const timers = fakeTimers();
  const events = [];
  const streamLines = [];
  const counts = { saves: 0, renders: 0, activity: 0, workSessionTimers: 0 };
  const capture = createTerminalCapture(captureStandIns({
    now: timers.now,
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    appendStreamLine: (tab, direction, data) => streamLines.push({ record: tab.sessionRecord.id, direction, data }),
    scheduleSessionHistorySave: () => { counts.saves += 1; },
    renderSessionHistory: () => { counts.renders += 1; },
    recordTimelineEvent: (event) => events.push(event),
    recordActivityEvent: () => { counts.activity += 1; },
    refreshActiveWorkSessionTimers: () => { counts.workSessionTimers += 1; },
    ...overrides,
  }));
  const tab = makeTab();
  return {
    timers, events, streamLines, counts, capture, tab,
    input: (data, target = tab) => capture.captureTerminalInput(data, target),
    output: (data, target = tab) => capture.captureTerminalOutput(data, target),
    /** Plays steps of ['in' | 'out', text] and ['wait', ms]. @param {Array<[string, string | number]>} steps */
    play: (steps) => {
      for (const [kind, data] of steps) {
        if (kind === 'wait') timers.advance(Number(data));
        else if (kind === 'out') capture.captureTerminalOutput(String(data), tab);
        else capture.captureTerminalInput(String(data), tab);
      }
    },
    types: () => events.map((e) => e.eventType),
  };
}

test('a command from submission to output_received', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show int\r');
  assert.deepEqual(h.tab.sessionRecord.commands, [], 'the line waits for its echo');
  h.timers.advance(300);
  h.output('show int\r\n\x1b[1mGi0/1\x1b[0m up\x07\r\nR1# ');
  const command = h.tab.sessionRecord.commands[0];
  assert.equal(h.tab.activeCommandRecord, command);
  assert.deepEqual(h.events, [{
    workSessionId: 'ws-1', eventType: 'command_executed', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1',
    terminalSessionId: 'session-1', sessionHistoryId: 'history-1', command: 'show int', summary: 'R1 ran show int',
    occurredAt: '2026-03-01T10:00:00.000Z',
  }]);
  assert.equal(h.counts.activity, 1);
  assert.equal(h.counts.workSessionTimers, 1);
  assert.equal(command.output, 'show int\nGi0/1 up\nR1# ');
  assert.equal(command.rawTerminalOutput, 'show int\r\n\x1b[1mGi0/1\x1b[0m up\x07\r\nR1# ');
  h.timers.advance(1199);
  assert.deepEqual(h.types(), ['command_executed']);
  h.timers.advance(1);
  assert.deepEqual(h.events[1], {
    workSessionId: 'ws-1', eventType: 'output_received', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1',
    terminalSessionId: 'session-1', sessionHistoryId: 'history-1', command: 'show int',
    output: 'show int\nGi0/1 up\nR1# ',
    outputSummary: { outputLines: 3, outputBytes: 22, hasOutput: true, hasError: false, hasWarning: false, truncated: false },
    summary: 'R1 returned 3 lines, 22 bytes for show int',
    occurredAt: '2026-03-01T10:00:01.500Z',
  });
  // At most once, however much more output comes.
  h.output('more\r\n');
  h.timers.advance(5000);
  assert.deepEqual(h.types(), ['command_executed', 'output_received']);

  const { outputTimelineRecorded, outputTimelineTimer, ...saved } = command;
  assert.equal(outputTimelineRecorded, true);
  assert.equal(outputTimelineTimer, null);
  assert.deepEqual(Object.keys(saved), [
    'workSessionId', 'command', 'rawInput', 'submittedCommand', 'normalizedCommand', 'normalizationConfidence',
    'parserVersion', 'rawTerminalOutput', 'timestamp', 'endedAt', 'output', 'outputBytes', 'outputTruncated',
    'outputSummary',
  ]);
  assert.equal(command.rawInput, 'show int\r');
});

test('typing on an empty draft ends the active command', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show int\r');
  h.output('show int\r\nGi0/1 up\r\nR1# ');
  h.timers.advance(500);
  h.input('\r');
  assert.notEqual(h.tab.activeCommandRecord, null, 'Enter alone is no typing');
  h.input('p');
  h.timers.advance(20);
  // The echo of the next line's first keys lets them through.
  h.output('p');
  const [first] = h.tab.sessionRecord.commands;
  assert.equal(first.endedAt, '2026-03-01T10:00:00.500Z');
  assert.equal(h.tab.activeCommandRecord, null);
  assert.deepEqual(h.types(), ['command_executed', 'output_received']);
  // Its output ended where the prompt began; the echo of the next line's keys joins it no more.
  assert.equal(first.output, 'show int\nGi0/1 up\n');
  h.input('ing 10.0.0.1\r');
  h.output('ing 10.0.0.1\r\n');
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => c.command), ['show int', 'ping 10.0.0.1']);

  // A draft typed on in the next chunk keeps the command going until the submission.
  const g = harness();
  g.output('R1# ');
  g.input('show a\r');
  g.output('show a\r\nR1# ');
  g.input('sh');
  g.output('sh');
  const ended = g.tab.sessionRecord.commands[0].endedAt;
  assert.notEqual(ended, null);
  g.timers.advance(100);
  g.input('ow b');
  g.output('ow b');
  g.input('\r');
  assert.equal(g.tab.sessionRecord.commands[0].endedAt, ended);
  assert.deepEqual(g.tab.sessionRecord.commands.map((c) => c.command), ['show a', 'show b']);
});

test('an ended command takes no more output', () => {
  for (const late of [0, 4000, 6000]) {
    const h = harness();
    h.output('R1# ');
    h.input('show clock\r');
    h.output('show clock\r\n');
    h.capture.finishActiveCommand(h.tab);
    h.timers.advance(late);
    h.output('10:00\r\n');
    const [command] = h.tab.sessionRecord.commands;
    assert.equal(command.output, 'show clock\n', `${late} ms`);
    assert.equal(h.tab.activeCommandRecord, null, 'an ended command stays ended');
    assert.equal(h.streamLines.at(-1).data, '10:00\r\n', 'the raw stream gets it in every case');
  }
  // A command without an end becomes the active one again.
  const h = harness();
  h.output('R1# ');
  h.input('show clock\r');
  h.output('show clock\r\n');
  const [command] = h.tab.sessionRecord.commands;
  h.tab.activeCommandRecord = null;
  h.output('x');
  assert.equal(h.tab.activeCommandRecord, command);
});

test('output beyond the limit', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show log\r');
  h.output('show log\r\n');
  const line = 'x'.repeat(99) + '\n';
  const log = line.repeat(2000);
  for (let i = 0; i < log.length; i += 4096) h.output(log.slice(i, i + 4096));
  const [command] = h.tab.sessionRecord.commands;
  assert.equal(command.output.length, 120000);
  assert.equal(command.output, `show log\n${log}`.slice(0, 120000));
  assert.equal(command.outputTruncated, true);
  assert.equal(command.outputBytes, 200009);
  assert.equal(command.rawTerminalOutput, `show log\r\n${log}`);
  assert.deepEqual(command.outputSummary, {
    outputLines: 1201, outputBytes: 200009, hasOutput: true, hasError: false, hasWarning: false, truncated: true,
  });

  // Cut at exactly the limit in code units; the bytes count characters whole.
  const g = harness();
  g.output('R1# ');
  g.input('show emoji\r');
  g.output('show emoji\r\n');
  g.output('😀'.repeat(70000));
  const [emoji] = g.tab.sessionRecord.commands;
  assert.equal(emoji.output.length, 120000);
  assert.equal(emoji.outputBytes, 280011);
  assert.equal(emoji.outputTruncated, true);

  // Exactly at the limit nothing is cut.
  const f = harness();
  f.output('R1# ');
  f.input('x\r');
  f.output('x\r\n');
  f.output('y'.repeat(120000 - 2));
  assert.equal(f.tab.sessionRecord.commands[0].outputTruncated, false);
  f.output('z');
  assert.equal(f.tab.sessionRecord.commands[0].outputTruncated, true);
  assert.equal(f.tab.sessionRecord.commands[0].outputBytes, 120001);
});

test('a pager holds output_received back until the output after "q" settles', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show run\r');
  h.output('show run\r\nline 1\r\n --More-- ');
  h.timers.advance(2000);
  for (let page = 2; page <= 4; page += 1) {
    h.input(' ');
    h.output(`\r          \rline ${page}\r\n --More-- `);
    h.timers.advance(2000);
  }
  assert.deepEqual(h.types(), ['command_executed']);
  h.input('q');
  h.timers.advance(100);
  h.output('\r\nR1# ');
  h.timers.advance(1199);
  assert.deepEqual(h.types(), ['command_executed']);
  h.timers.advance(1);
  assert.deepEqual(h.types(), ['command_executed', 'output_received']);
  const [command] = h.tab.sessionRecord.commands;
  assert.equal(h.tab.sessionRecord.commands.length, 1);
  assert.equal(command.rawInput, 'show run\r   q');

  // The end of the command records it at once, pager or not.
  const g = harness();
  g.output('R1# ');
  g.input('show run\r');
  g.output('show run\r\n --More-- ');
  g.input('\x03');
  g.capture.finishActiveCommand(g.tab);
  assert.deepEqual(g.types(), ['command_executed', 'output_received']);
});

test('the model against the fallback', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show a\r');
  h.output('show a\r\nR1# ');
  // The model's draft is replaced by a recall and emptied again; the fallback kept the keys.
  h.input('show ver\x1b[A\x1b[B\r');
  h.output('show ver\r\x1b[K\r\nR1# ');
  h.input('show clock\r');
  h.output('show clock\r\n');
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.normalizationConfidence, c.parserVersion, c.rawInput]), [
    ['show a', 1, 'terminal-command-capture-v2', 'show a\r'],
    ['show ver', 0.65, 'terminal-command-capture-v2+input-fallback', 'show ver\r'],
    ['show clock', 1, 'terminal-command-capture-v2', 'show clock\r'],
  ]);
  // Pagination keys give the fallback a fresh state.
  h.tab.remoteCommandFallback.buffer = 'stale';
  h.output('\r\n--More--');
  h.input(' ');
  assert.deepEqual(h.tab.remoteCommandFallback, { buffer: '', cursor: 0 });
});

test('no secret reaches the stream, the records or the timeline', () => {
  const cases = [
    ['telnet log-in', 'telnet', [['out', 'User Access Verification\r\n\r\nUsername: '], ['in', 'ad'], ['in', 'min\r'],
      ['out', 'admin\r\nPassword: '], ['in', 'Tr0ub4dor&3\r'], ['out', '\r\nR1>'], ['in', 'enable\r'],
      ['out', 'enable\r\nPassword: '], ['in', 'Tr0ub4dor&3'], ['in', '\r'], ['out', '\r\nR1#'], ['in', 'show clock\r']]],
    ['enable on SSH', 'ssh', [['out', 'R1>'], ['in', 'enable\r'], ['out', 'enable\r\nPassword: '],
      ['in', 'Tr0ub4dor&3\r'], ['out', '\r\nR1#'], ['in', 'show clock\r']]],
    ['sudo on SSH', 'ssh', [['out', 'ops@host:~$ '], ['in', 'sudo -i\r'], ['out', 'sudo -i\r\n[sudo] password for ops: '],
      ['in', 'Tr0ub4dor&3\r'], ['out', '\r\nroot@host:~# '], ['in', 'show clock\r']]],
    ['a key passphrase on SSH', 'ssh', [['out', '$ '], ['in', 'ssh-add\r'],
      ['out', "ssh-add\r\nEnter passphrase for key '/home/engineer/.ssh/keys/lab-jump-host-rotated_ed25519': "],
      ['in', 'Tr0ub4dor&3\r'], ['out', '\r\n$ '], ['in', 'show clock\r']]],
    ['a one-time code on SSH', 'ssh', [['out', '$ '], ['in', 'ssh jump\r'], ['out', 'ssh jump\r\nVerification code: '],
      ['in', 'Tr0ub4dor&3\r'], ['out', '\r\njump$ '], ['in', 'show clock\r']]],
    // Sent before the prompt showed: the device keeps it and reads it at the prompt, unechoed.
    ['su with its password pasted in one chunk', 'ssh', [['out', '$ '], ['in', 'su -c true root\rTr0ub4dor&3\r'],
      ['out', 'su -c true root\r\nPassword: '], ['out', '\r\nsu: Authentication failure\r\n$ '], ['in', 'show clock\r']]],
    ['sudo with its password pasted, the echo apart', 'ssh', [['out', 'ops@host:~$ '], ['in', 'sudo -k true\rTr0ub4dor&3\r'],
      ['out', 'sudo -k true\r\n'], ['out', '[sudo] password for ops: '], ['out', '\r\nops@host:~$ '], ['in', 'show clock\r']]],
    ['enable and its secret typed before the prompt', 'ssh', [['out', 'R1>'], ...[...'enable\r'].map((k) => ['in', k]),
      ['out', 'enable\r\n'], ...[...'Tr0ub4dor&3\r'].map((k) => ['in', k]), ['out', 'Password: '], ['out', '\r\nR1#'],
      ['in', 'show clock\r']]],
    // su throws the pasted password away and asks again; then enable and a secret typed ahead.
    ['a paste su throws away, the password typed again, then enable typed ahead', 'ssh', [['out', '\x1b[?2004h$ '],
      ['in', 'su -c true root\rTr0ub4dor&3\r'], ['out', 'su -c true root\r\n\x1b[?2004l\r'], ['out', 'Password: '],
      ...[...'Tr0ub4dor&3\r'].map((k) => ['in', k]), ['out', '\r\n'], ['out', 'su: Authentication failure\r\n'],
      ['out', '\x1b[?2004h'], ['out', '$ '], ...[...'enable'].flatMap((k) => [['in', k], ['out', k]]), ['in', '\r'],
      ['out', '\r\n\x1b[?2004l\r'], ...[...'Tr0ub4dor&3\r'].map((k) => ['in', k]), ['out', 'Password: '],
      ['out', '\r\n'], ['out', 'enable: access denied\r\n\x1b[?2004h$ '], ['in', 'show clock\r']]],
    ['enable on Telnet, the secret half typed before a split prompt', 'telnet', [['out', 'R1>'], ['in', 'enable\rTr0ub4'],
      ['out', 'enable\r\nPass'], ['out', 'word: '], ['in', 'dor&3\r'], ['out', '\r\nR1#'], ['in', 'show clock\r']]],
  ];
  for (const [name, protocol, steps] of cases) {
    const h = harness();
    h.tab.device.connectionProtocol = protocol;
    for (const [direction, data] of [...steps, ['out', 'show clock\r\n']]) (direction === 'out' ? h.output : h.input)(data);
    const everything = JSON.stringify([h.tab.sessionRecord, h.events, h.streamLines]);
    assert.equal(everything.includes('Tr0ub4dor'), false, name);
    assert.equal(h.tab.sessionRecord.commands.at(-1).command, 'show clock', name);
  }
  // The withheld line leaves the active command alone.
  const h = harness();
  h.tab.device.connectionProtocol = 'telnet';
  h.output('R1> ');
  h.input('enable\r');
  h.output('enable\r\nPassword: ');
  const active = h.tab.activeCommandRecord;
  h.input('Tr0ub4dor&3\r');
  assert.equal(h.tab.activeCommandRecord, active);
  assert.equal(active.endedAt, null);
  assert.equal(active.rawInput, 'enable\r');
});

test('typed-ahead lines are recorded once the device takes them, with the time they were typed', () => {
  // A paste of two commands: the second waits for the prompt after the first one's output.
  const h = harness();
  h.output('R1# ');
  h.input('show a\rshow b\r');
  h.timers.advance(300);
  h.output('show a\r\nA-out\r\nR1# ');
  h.output('show b\r\nB-out\r\nR1# ');
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.output.includes('A-out'), c.output.includes('B-out')]),
    [['show a', true, false], ['show b', false, true]]);
  assert.deepEqual(h.streamLines.map((l) => [l.direction, l.data]), [['output', 'R1# '], ['input', 'show a\r'],
    ['output', 'show a\r\nA-out\r\nR1# '], ['input', 'show b\r'], ['output', 'show b\r\nB-out\r\nR1# ']]);

  // A prompt the guard does not know: once the output rests the device waits for input, and a
  // held key goes through once the device echoes it.
  const g = harness();
  g.output('~ ');
  g.input('ls\r');
  g.output('ls\r\nfile\r\n~ ');
  g.timers.advance(2000);
  g.input('l');
  assert.equal(g.streamLines.filter((l) => l.direction === 'input').length, 1);
  g.output('l');
  g.input('s -a\r');
  g.output('s -a\r\n');
  assert.deepEqual(g.tab.sessionRecord.commands.map((c) => c.command), ['ls', 'ls -a']);

  // A key answering a pager that showed after it was typed is a pagination input.
  const p = harness();
  p.output('R1# ');
  p.input('show run\r');
  p.input(' ');
  p.output('show run\r\nline 1\r\n--More--');
  assert.equal(p.tab.sessionRecord.commands[0].rawInput, 'show run\r ');
  p.input('q');
  p.output('\r\nline 2\r\n--More--');
  assert.equal(p.tab.sessionRecord.commands[0].rawInput, 'show run\r q');
});

test('each tab captures into its own recording; nothing without one', () => {
  let active = null;
  const h = harness({ isActiveTab: (tab) => tab === active });
  const other = makeTab('ssh', 'history-2');
  other.sessionId = 'session-2';
  active = h.tab;
  h.output('R1# ');
  h.output('R2# ', other);
  h.input('show a\r');
  h.output('show a\r\n');
  h.input('show b\r', other);
  h.output('show b\r\n', other);
  const rendersBefore = h.counts.renders;
  h.output('b output\r\n', other);
  assert.equal(h.counts.renders - rendersBefore, 2, 'a background tab re-renders the dialog after its output');
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => c.command), ['show a']);
  assert.deepEqual(other.sessionRecord.commands.map((c) => [c.command, c.output]), [['show b', 'show b\nb output\n']]);
  assert.equal(h.events.find((e) => e.command === 'show b').terminalSessionId, 'session-2');

  const idle = makeTab();
  idle.sessionRecord = null;
  h.output('R1# ', idle);
  h.input('show ver', idle);
  assert.equal(idle.commandCapture.line, '', 'the model does not see keystrokes that are not recorded');
  assert.equal(idle.commandCapture.visualLine, 'R1# ', 'it sees the output');
});

test('a recording boundary applies after the active command ended', () => {
  const order = [];
  const next = { id: 'history-2', workSessionId: 'ws-2', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1', commands: [] };
  const h = harness({
    applyPendingRecordingBoundary: (tab) => {
      order.push(['boundary', tab.activeCommandRecord]);
      if (tab.sessionRecord.commands.length > 0) tab.sessionRecord = next;
    },
  });
  h.output('R1# ');
  h.input('show a\r');
  h.output('show a\r\nR1# ');
  h.input('show b\r');
  h.output('show b\r\n');
  assert.deepEqual(order, [['boundary', null], ['boundary', null]]);
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => c.command), ['show b']);
  assert.equal(h.events.at(-1).sessionHistoryId, 'history-2');
});

test('one stream cut at any size is recorded as the stream whole', () => {
  const secret = 'Tr0ub4dor&3';
  const shortLines = [['out', 'ops@r1:~$ '], ['in', 'show tech\r'],
    ['out', 'show tech\r\n\x1b]0;ops@r1: ~\x07Gi0/1  \x1b[32mup\x1b[0m   \x1b[1mdown\x1b(B\x1b[m\r\nerror: link warning\r\n'
      + 'abc\r\x1b[2C\x1b[Kdef\x1bP$qm\x1b\\\r\n --More-- '], ['in', ' '],
    ['out', '\r          \rlast line\r\n[sudo] password for ops: '], ['in', `${secret}\r`],
    ['out', '\r\nops@r1:~$ '], ['in', 'show clock\r'], ['out', 'show clock\r\n10:00\r\nops@r1:~$ ']];
  // A line without a break long enough that the model drops its start, with the units a pager
  // prompt starts with here and there, then edited by the device.
  const longLine = [['out', 'ops@r1:~$ '], ['in', 'cat log\r'],
    ['out', `cat log\r\n${'y'.repeat(5000)} -p- ${'z'.repeat(140000)} P-\r\x1b[4Cab\b\x1b[K\r\n --More-- `], ['in', 'q'],
    ['out', '\r\nops@r1:~$ ']];
  const cases = [
    [shortLines, [1, 2, 3, 5, 7, 64]],
    [longLine, [255, 256, 300, 4096]],
  ];
  /** @param {Array<[string, string]>} steps @param {number} size */
  function record(steps, size) {
    const h = harness();
    for (const [direction, data] of steps) {
      if (direction === 'in') h.input(data);
      else for (let i = 0; i < data.length; i += size || data.length) h.output(data.slice(i, i + (size || data.length)));
    }
    const joined = (direction) => h.streamLines.filter((line) => line.direction === direction).map((line) => line.data).join('');
    const commands = h.tab.sessionRecord.commands.map(({ outputTimelineTimer, ...command }) => command);
    const model = h.tab.commandCapture;
    return { commands, input: joined('input'), output: joined('output'), guard: h.tab.telnetPromptBuffer,
      visual: [model.visualLine, model.visualCursor, model.isPaginationActive()], events: h.events };
  }
  for (const [steps, sizes] of cases) {
    const whole = record(steps, 0);
    assert.deepEqual(whole.commands.map((c) => c.command), steps === shortLines ? ['show tech', 'show clock'] : ['cat log']);
    assert.equal(JSON.stringify(whole).includes(secret), false);
    for (const size of sizes) assert.deepEqual(record(steps, size), whole, `output in pieces of ${size}`);
  }
});

// The device decides: a line whose typed characters it did not echo is withheld, whatever its
// prompt says; lines it echoed are recorded as typed, each as soon as its echo shows.
test('a line the device did not echo is withheld; the lines it echoed are recorded', () => {
  const secret = 'Pl4nted77';
  const cases = [
    ['a PIN prompt on a line of its own', [['out', '$ '], ['in', 'unlock\r'], ['out', 'unlock\r\nEnter PIN\r\n'],
      ['wait', 2000], ['in', `${secret}\r`], ['out', '\r\nunlocked\r\n$ ']]],
    ['a prompt in a word the guard does not know, the device silent after it', [['out', 'R1> '], ['in', 'enable\r'],
      ['out', 'enable\r\nClave> '], ['wait', 2000], ...[...`${secret}\r`].map((k) => ['in', k]), ['wait', 4000],
      ['out', '\r\nR1# ']]],
    ['the device answers with its prompt only', [['out', 'R1> '], ['in', 'login\r'], ['out', 'login\r\nKennwort '],
      ['wait', 2000], ['in', `${secret}\r`], ['out', 'R1# ']]],
    ['a paste whose unknown prompt shows two seconds later', [['out', '$ '], ['in', `vault open\r${secret}\r`],
      ['out', 'vault open\r\n'], ['wait', 2000], ['out', 'Secret word '], ['out', '\r\n'], ['out', 'opened\r\n$ ']]],
    ['a paste whose password prompt shows two seconds later', [['out', '$ '], ['in', `su -c true root\r${secret}\r`],
      ['out', 'su -c true root\r\n'], ['wait', 2000], ['out', 'Password: '], ['out', '\r\n$ ']]],
    // A help key counts as shown only when the device answers it.
    ['a help key first, at a prompt the guard does not know, the device silent', [['out', 'R1> '], ['in', 'unlock\r'],
      ['out', 'unlock\r\nClave> '], ['wait', 2000], ...[...`?${secret}\r`].map((k) => ['in', k]), ['wait', 4000],
      ['out', '\r\nR1# ']]],
  ];
  for (const protocol of ['ssh', 'telnet']) {
    for (const [name, steps] of cases) {
      const h = harness();
      h.tab.device.connectionProtocol = protocol;
      h.play([...steps, ['in', 'show clock\r'], ['out', 'show clock\r\n10:00\r\n']]);
      const everything = JSON.stringify([h.tab.sessionRecord, h.events, h.streamLines]);
      assert.equal(everything.includes(secret) || everything.includes(secret.slice(0, 6)), false, `${protocol}: ${name}`);
      assert.equal(h.tab.sessionRecord.commands.at(-1).command, 'show clock', `${protocol}: ${name}`);
      assert.ok(h.tab.sessionRecord.commands.length >= 2, `${protocol}: ${name}: the command before the secret`);
    }
  }
  // A help key the device answered with its line drawn again: the rest of the line must still
  // come back.
  const h = harness();
  h.play([['out', 'R1> '], ['in', 'unlock\r'], ['out', 'unlock\r\nClave> '], ['wait', 2000], ['in', '?'],
    ['out', '\r\nClave> '], ['in', `${secret}\r`], ['wait', 4000], ['out', '\r\nR1# ']]);
  assert.equal(JSON.stringify([h.tab.sessionRecord, h.events, h.streamLines]).includes(secret.slice(0, 6)), false);
  assert.deepEqual(h.tab.typeAhead.held, []);
});

test('echoed lines are recorded as typed, at once, edits and pieces notwithstanding', () => {
  const cases = [
    ['echoed key by key, with a correction', [...'shox'].flatMap((k) => [['in', k], ['out', k]]).concat(
      [['in', '\x7f'], ['out', '\b \b'], ...[...'w ver'].flatMap((k) => [['in', k], ['out', k]]), ['in', '\r']]), 'show ver'],
    ['completed by the device', [['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow '], ['in', 'ver\r'], ['out', 'ver\r\n']], 'show ver'],
    ['a bracketed paste, echoed in pieces of one unit', [['in', '\x1b[200~show ver\x1b[201~\r'],
      ...[...'show ver\r\n'].map((k) => ['out', k])], 'show ver'],
    ['typed while the line before still ran', [['in', 'sleep 3\r'], ['out', 'sleep 3\r\n'], ['in', 'show ver\r'],
      ['out', 'show ver\r\n'], ['wait', 3000], ['out', '$ show ver\r\n']], 'show ver'],
    ['pasted behind a command slow to answer', [['in', 'show tech\rshow ver\r'], ['out', 'show tech\r\n'], ['wait', 2000],
      ['out', 'tech 1\r\n'], ['wait', 2000], ['out', 'tech 2\r\n'], ['wait', 3000], ['out', '$ show ver\r\n']], 'show ver'],
  ];
  for (const [name, steps, command] of cases) {
    const h = harness();
    h.play([['out', '$ '], ...steps]);
    assert.equal(h.tab.sessionRecord.commands.at(-1)?.command, command, name);
    assert.deepEqual(h.tab.typeAhead.held, [], `${name}: nothing left held`);
  }
  // Help on what may follow: an IOS-like line echoes the key, a Junos-like one only lists what may
  // follow and draws the line again (here in pieces). The line is recorded whole; the command
  // it makes is the screen's to read.
  const helpAnswers = [
    ['R1#', ['?\r\n  clock\r\n  version\r\n\r\nR1#show ']],
    ['ops@r1> ', ['\r\nPossible completions:\r\n  version\r\nops@r1> sh', 'ow ']],
  ];
  for (const [prompt, answer] of helpAnswers) {
    const h = harness();
    h.play([['out', prompt], ['in', 'show '], ['out', 'show '], ['in', '?'], ...answer.map((piece) => ['out', piece]),
      ['in', 'version'], ['out', 'version'], ['in', '\r'], ['out', '\r\nHostname: r1\r\n']]);
    assert.equal(h.tab.sessionRecord.commands.at(-1)?.rawInput, 'show ?version\r', prompt);
    assert.deepEqual(h.tab.typeAhead.held, [], `${prompt}: nothing left held`);
  }
  // After a prompt the guard does not know, each held line is decided by the output that follows
  // it, not at a later prompt.
  const h = harness();
  h.play([['out', 'R1> '], ['in', 'enable\r'], ['out', 'enable\r\nClave> '], ['wait', 2000], ['in', 'Pl4nted77\r'], ['out', '\r\nR1# ']]);
  for (const command of ['show a', 'show b']) {
    h.input(`${command}\r`);
    h.output(`${command}\r\nout\r\nR1# `);
    assert.equal(h.tab.sessionRecord.commands.at(-1).command, command);
  }
});
