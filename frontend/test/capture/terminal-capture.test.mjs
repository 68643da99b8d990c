// Per-command capture over a tab's two streams, with a hand-driven clock and timers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTerminalCapture, disposeTabCapture } from '../../src/capture/terminal-capture.js';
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
    promptTail: '',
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
    input: (data, target = tab) => capture.input(target, data),
    output: (data, target = tab) => capture.output(target, data),
    /** Plays steps of ['in' | 'out' | 'reply', text] and ['wait', ms]. @param {Array<[string, string | number]>} steps */
    play: (steps) => {
      for (const [kind, data] of steps) {
        if (kind === 'wait') timers.advance(Number(data));
        else if (kind === 'out') capture.output(tab, String(data));
        else if (kind === 'reply') capture.reply(tab, String(data));
        else capture.input(tab, String(data));
      }
    },
    types: () => events.map((e) => e.eventType),
  };
}

test('a command from its input line to output_received', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show int\r');
  assert.deepEqual(h.tab.sessionRecord.commands, [], 'the line waits for its input line');
  assert.deepEqual(h.streamLines.map((l) => l.direction), ['output'], 'its keys too');
  h.timers.advance(300);
  h.output('show int\r\n\x1b[1mGi0/1\x1b[0m up\x07\r\nR1# ');
  const command = h.tab.sessionRecord.commands[0];
  assert.equal(h.tab.activeCommandRecord, command);
  assert.deepEqual(h.events, [{
    workSessionId: 'ws-1', eventType: 'command_executed', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1',
    terminalSessionId: 'session-1', sessionHistoryId: 'history-1', command: 'show int', summary: 'R1 ran show int',
    occurredAt: '2026-03-01T10:00:00.000Z',
  }]);
  assert.deepEqual(h.streamLines.map((l) => [l.direction, l.data]), [['output', 'R1# '], ['input', 'show int\r'],
    ['output', 'show int\r\n\x1b[1mGi0/1\x1b[0m up\x07\r\nR1# ']]);
  assert.equal(h.counts.activity, 1);
  assert.equal(h.counts.workSessionTimers, 1);
  // The echo is the input line, the prompt after the output is the next one's.
  assert.equal(command.output, '\nGi0/1 up\n');
  assert.equal(command.rawTerminalOutput, '\x1b[1mGi0/1\x1b[0m up\x07\r\nR1# ', 'the raw output after its input line');
  h.timers.advance(1199);
  assert.deepEqual(h.types(), ['command_executed']);
  h.timers.advance(1);
  assert.deepEqual(h.events[1], {
    workSessionId: 'ws-1', eventType: 'output_received', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1',
    terminalSessionId: 'session-1', sessionHistoryId: 'history-1', command: 'show int',
    output: '\nGi0/1 up\n',
    outputSummary: { outputLines: 1, outputBytes: 10, hasOutput: true, hasError: false, hasWarning: false, truncated: false },
    summary: 'R1 returned 1 line, 10 bytes for show int',
    occurredAt: '2026-03-01T10:00:01.500Z',
  });
  // At most once, however much more output comes.
  h.output('\r\nmore\r\n');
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
  assert.deepEqual([command.rawInput, command.normalizationConfidence, command.parserVersion],
    ['show int\r', 1, 'terminal-command-capture-v2']);
});

test('a command\'s output: what the device printed between its input line and the next prompt', () => {
  const cases = [
    // [name, steps after the prompt, output of the first command]
    ['a last line without a line end, the prompt after it', [['in', 'printf abc\r'], ['out', 'printf abc\r\nabc$ ']], '\nabc'],
    ['the echo arriving in bursts', [['in', 'pwd\r'], ['out', 'pw'], ['out', 'd\r'], ['out', '\n/home/ops\r\n$ ']], '\n/home/ops\n'],
    ['an echo 1.5 s late', [['in', 'pwd\r'], ['wait', 1500], ['out', 'pwd\r\n/home/ops\r\n$ ']], '\n/home/ops\n'],
    ['a pager prompt the device erased', [['in', 'show run\r'], ['out', 'show run\r\nline 1\r\n --More-- '], ['in', ' '],
      ['out', '\b\b\b\b\b\b\b\b\b\b          \b\b\b\b\b\b\b\b\b\bline 2\r\n$ ']], '\nline 1\nline 2\n'],
    ['backspace, blank, backspace and overwrites', [['in', 'scan\r'],
      ['out', 'scan\r\n10%\r20%\r\nabcd\b \b\b \b\r\n  keep  \r\n$ ']], '\n20%\nab\n  keep  \n'],
    ['Ctrl-R and Enter: the prompt line is the input line', [['in', '\x12'], ['out', '\r(reverse-i-search)`\': '],
      ['in', 'first'], ['out', '\b\b\bfirst\': echo first-cmd'], ['in', '\r'],
      ['out', '\r\x1b[22P$ echo first-cmd\r\nfirst-cmd-zz\r\n$ ']], '\nfirst-cmd-zz\n'],
    ['Junos\' banner after a configuration command', [['in', 'set system host-name r1\r'],
      ['out', 'set system host-name r1 \r\n\r\n[edit]\r\n$ ']], '\n'],
  ];
  for (const [name, steps, output] of cases) {
    const h = harness();
    h.play([['out', '$ '], ...steps, ['wait', 1200]]);
    assert.equal(h.tab.sessionRecord.commands[0].output, output, name);
    const received = h.events.find((e) => e.eventType === 'output_received');
    if (output.trim()) assert.equal(received?.output, output, `${name}: output_received carries the stored output`);
  }
});

test('typing at the prompt ends the active command', () => {
  const h = harness();
  h.output('R1# ');
  h.input('show int\r');
  h.output('show int\r\nGi0/1 up\r\nR1# ');
  h.timers.advance(500);
  h.input('p');
  const [first] = h.tab.sessionRecord.commands;
  assert.equal(first.endedAt, '2026-03-01T10:00:00.500Z');
  assert.equal(h.tab.activeCommandRecord, null);
  assert.deepEqual(h.types(), ['command_executed', 'output_received']);
  h.output('p');
  h.input('ing 10.0.0.1\r');
  h.output('ing 10.0.0.1\r\n');
  assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.output]), [['show int', '\nGi0/1 up\n'], ['ping 10.0.0.1', '\n']]);
});

test('an ended command takes no more output; output beyond the limit', () => {
  const e = harness();
  e.output('R1# ');
  e.input('show clock\r');
  e.output('show clock\r\n');
  e.capture.finishActiveCommand(e.tab);
  e.output('10:00\r\n');
  assert.equal(e.tab.sessionRecord.commands[0].output, '\n');
  assert.equal(e.streamLines.at(-1).data, '10:00\r\n', 'the raw stream gets it');

  // In 4 KiB chunks and in one: the limit falls inside a chunk either way.
  const line = `${'x'.repeat(99)}\r\n`;
  const log = line.repeat(2000);
  const kept = `\n${`${'x'.repeat(99)}\n`.repeat(2000)}`.slice(0, 120000);
  for (const size of [4096, log.length]) {
    const h = harness();
    h.output('R1# ');
    h.input('show log\r');
    h.output('show log\r\n');
    for (let i = 0; i < log.length; i += size) h.output(log.slice(i, i + size));
    h.output('R1# ');
    const [command] = h.tab.sessionRecord.commands;
    assert.equal(command.output, kept, `chunks of ${size}`);
    assert.equal(command.outputTruncated, true);
    assert.equal(command.outputBytes, 200001);
    assert.equal(command.rawTerminalOutput, `${log}R1# `);
    assert.deepEqual(command.outputSummary, {
      outputLines: 1200, outputBytes: 200001, hasOutput: true, hasError: false, hasWarning: false, truncated: true,
    });
  }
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
  h.output('\r          \rR1# ');
  h.timers.advance(1199);
  assert.deepEqual(h.types(), ['command_executed']);
  h.timers.advance(1);
  assert.deepEqual(h.types(), ['command_executed', 'output_received']);
  const [command] = h.tab.sessionRecord.commands;
  assert.equal(h.tab.sessionRecord.commands.length, 1);
  assert.equal(command.rawInput, 'show run\r   q');
  assert.equal(command.output, '\nline 1\nline 2\nline 3\nline 4\n');

  // The end of the command records it at once, pager or not.
  const g = harness();
  g.output('R1# ');
  g.input('show run\r');
  g.output('show run\r\nline 1\r\n --More-- ');
  g.capture.finishActiveCommand(g.tab);
  assert.deepEqual(g.types(), ['command_executed', 'output_received']);
});

test('the device decides each line by what its input line shows', () => {
  const cases = [
    // [name, steps after the prompt "$ ", the commands with their outputs]
    ['Alt-B, Alt-B, Ctrl-K: what the line shows ran', [['in', 'echo one two'], ['out', 'echo one two'],
      ['in', '\x1bb\x1bb'], ['out', '\b\b\b\b\b\b\b'], ['in', '\x0b'], ['out', '\x1b[K'], ['in', '\r'], ['out', '\r\n\r\n$ ']],
    [['echo', '\n\n']]],
    ['an ambiguous Tab lists completions and draws the line again', [['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow'],
      ['in', ' ver\t'], ['out', ' ver\r\nversion  verbose\r\n$ show ver'], ['in', 'sion\r'], ['out', 'sion\r\n15.2\r\n$ ']],
    [['show version', '\n15.2\n']]],
    ['a device that echoes in upper case', [['in', 'show clock\r'], ['out', 'SHOW CLOCK\r\n10:00\r\n$ '],
      ['in', 'QX74ZP9kq\r'], ['out', 'QX74ZP9\r\n% Invalid\r\n$ '], ['in', 'write memo\r'], ['out', 'WRITE MEMO\r\n[OK]\r\n$ ']],
    [['SHOW CLOCK', '\n10:00\n'], ['WRITE MEMO', '\n[OK]\n']]],
    ['a password at a prompt in a word no rule knows, then a command holding its characters', [['in', 'su x\r'],
      ['out', 'su x\r\nParola: '], ['in', '51873\r'], ['out', '\r\n$ '], ['in', 'ping 5.18.7.3\r'], ['out', 'ping 5.18.7.3\r\nPING\r\n$ ']],
    [['su x', '\n'], ['ping 5.18.7.3', '\nPING\n']]],
    ['an unknown prompt whose device echoes the answer', [['in', 'reload\r'], ['out', 'reload\r\nProceed? [confirm] '],
      ['in', 'y\r'], ['out', 'y\r\nReloading\r\n']],
    [['reload', '\n'], ['y', '\nReloading\n']]],
    ['a Telnet-like device that echoes nothing', [['in', 'show clock\r'], ['out', '\r\n10:00\r\n$ ']], []],
    ['a line wider than the screen, scrolled sideways', [['in', `access-list 101 permit tcp 10.15.22.0 0.0.0.255 any eq 443 log\r`],
      ['out', '$t tcp 10.15.22.0 0.0.0.255 any eq 443 log\r\n$ ']],
    [['access-list 101 permit tcp 10.15.22.0 0.0.0.255 any eq 443 log', '\n']]],
    ['wrapped at the screen width', [['in', `echo ${'w'.repeat(80)}\r`], ['out', `echo ${'w'.repeat(80)}\r\n${'w'.repeat(80)}\r\n$ `]],
    [[`echo ${'w'.repeat(80)}`, `\n${'w'.repeat(80)}\n`]]],
    ['typed, erased, Enter: withheld whole', [['in', 'secret\x15\r'], ['out', '\r\n$ ']], []],
    ['Enter alone and a recalled line at the prompt', [['in', '\r'], ['out', '\r\n$ '], ['in', '\x1b[A'], ['out', 'ls'],
      ['in', '\r'], ['out', '\r\nfile\r\n$ ']],
    [['ls', '\nfile\n']]],
    ['Ctrl-C ends a line with no command', [['in', 'echo dropped\x03'], ['out', 'echo dropped^C\r\n$ '], ['in', 'exit\r'], ['out', 'exit\r\n']],
    [['exit', '\n']]],
    ['a paste of three lines, the device\'s prompt between them', [['in', 'echo a\recho b\recho c\r'],
      ['out', 'echo a\r\na\r\n$ echo b\r\nb\r\n$ echo c\r\nc\r\n$ ']],
    [['echo a', '\na\n'], ['echo b', '\nb\n'], ['echo c', '\nc\n']]],
    // A bracketed paste runs at the Enter after it; the shell draws its lines again as it runs them.
    ['a bracketed paste run without prompts between', [['out', '\x1b[?2004h'], ['in', '\x1b[200~echo a\recho b\recho c\x1b[201~'],
      ['out', 'echo a\r\n\recho b\r\n\recho c'], ['in', '\r'],
      ['out', '\x1b[A\x1b[Aecho a\r\n\recho b\r\n\recho c\r\na\r\nb\r\nc\r\n$ ']],
    [['echo a', '\n'], ['echo b', '\n'], ['echo c', '\na\nb\nc\n']]],
    // Ending in a line feed, the paste waits for the Enter after it all the same (bash 5.2).
    ['a bracketed paste ending in a line feed', [['out', '\x1b[?2004h'], ['in', '\x1b[200~echo a\necho b\necho c\n\x1b[201~'],
      ['out', '\x1b[7mecho a\x1b[27m\r\n\r\x1b[7mecho b\x1b[27m\r\n\r\x1b[7mecho c\x1b[27m\r\n\r'], ['in', '\r'],
      ['out', '\x1b[A\x1b[A\x1b[A$ echo a\r\n\recho b\r\n\recho c\r\n\r\x1b[A\r\n\x1b[?2004l\ra\r\nb\r\nc\r\n\x1b[?2004h$ ']],
    [['echo a', '\n'], ['echo b', '\n'], ['echo c', '\na\nb\nc\n']]],
    // A device that did not ask for bracketed pastes takes each line of one as typed: the
    // pasted login's password is the answer at the prompt the first line brought.
    ['a pasted login at a device that takes each line as typed', [['in', '\x1b[200~enable\rTa29BrPst\r\x1b[201~'],
      ['out', 'enable\r\nPassword: '], ['out', '\r\n$ '], ['in', 'conf t\r'], ['out', 'conf t\r\n$ ']],
    [['enable', '\n'], ['conf t', '\n']]],
    ['the same, the device echoing the password in upper case', [['in', '\x1b[200~enable\rTa29BrPst\r\x1b[201~conf t\r'],
      ['out', 'enable\r\nPassword: '], ['out', 'TA29BRPST'], ['out', '\r\n$ conf t\r\n$ ']],
    [['enable', '\n'], ['conf t', '\n']]],
    ['the same, the prompt, its echo and the next prompt in one chunk', [['in', '\x1b[200~enable\rTa29BrPst\r\x1b[201~conf t\r'],
      ['out', 'enable\r\nPassword: TA29BRPST\r\n$ conf t\r\n$ ']],
    [['enable', '\n'], ['conf t', '\n']]],
    ['an answer typed ahead, then a line typed at its prompt before the device took the answer',
      [['in', 'enable\rTa29BrPst\r'], ['out', 'enable\r\nPassword: '], ['in', 'show clock\r'], ['out', '\r\n$ show clock\r\n10:00\r\n$ ']],
    [['enable', '\n'], ['show clock', '\n10:00\n']]],
    ['an answer echoed in upper case at a known prompt word', [['in', 'su x\r'], ['out', 'su x\r\nParola: '],
      ['in', 'QX74ZP9kq'], ['out', 'QX74ZP9KQ'], ['in', '\r'], ['out', '\r\n$ '], ['in', 'id\r'], ['out', 'id\r\nuid=0\r\n$ ']],
    [['su x', '\n'], ['id', '\nuid=0\n']]],
    // Typed ahead of the device, the answer would be shown by the prompt line drawn after it.
    ['a prompt that ends in "?", the answer typed ahead of the device', [['in', 'su x\r'], ['out', 'su x\r\nPassword? '],
      ['in', '51873\r'], ['in', 'id\r'], ['out', '\r\n$ id\r\nuid=0\r\n$ ']],
    [['su x', '\n'], ['id', '\nuid=0\n']]],
    // tmux asks for the terminal's attributes as it starts, before the prompt it shows; a device
    // asks where the cursor is while a line is typed (the answer is what Ctrl-F3 sends).
    ['the emulator\'s answers to queries, before the prompt and inside a typed line', [['in', 'tmux\r'],
      ['out', 'tmux\r\n\x1b[?1049h\x1b[H\x1b[2J\x1b[>c'], ['reply', '\x1b[>0;276;0c'], ['out', 'dev$ '], ['in', 'ec'],
      ['out', 'ec\x1b[6n'], ['reply', '\x1b[1;8R'], ['in', 'ho x\r'], ['out', 'ho x\r\nx\r\ndev$ ']],
    [['tmux', '\n'], ['echo x', '\nx\n']]],
    ['a Python block: the continuation prompts are input lines', [['in', 'for i in x:\r'], ['out', 'for i in x:\r\n... '],
      ['in', '  print(i)\r'], ['out', '  print(i)\r\n... '], ['in', '\r'], ['out', '\r\n1\r\n$ ']],
    [['for i in x:', '\n'], ['print(i)', '\n1\n']]],
  ];
  for (const [name, steps, commands] of cases) {
    const h = harness();
    h.play([['out', '$ '], ...steps]);
    h.capture.finishActiveCommand(h.tab);
    assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.output]), commands, name);
    const typedKeys = JSON.stringify(h.streamLines.filter((l) => l.direction === 'input'));
    for (const secret of ['51873', 'QX74', 'secret', 'dropped']) assert.equal(typedKeys.includes(secret), false, `${name}: ${secret}`);
    // No byte kept anywhere, letter case aside, holds an answer at a secret prompt, nor a paste's marks a command.
    const kept = JSON.stringify([h.streamLines, h.tab.sessionRecord.commands]).toLowerCase();
    for (const secret of ['51873', 'qx74zp9kq', 'ta29brpst']) assert.equal(kept.includes(secret), false, `${name}: kept ${secret}`);
    for (const command of h.tab.sessionRecord.commands) assert.equal(command.rawInput.includes('\x1b[20'), false, `${name}: paste mark in ${command.command}`);
  }
});

test('lines typed while the device was busy are recorded once it shows them, with the time they were typed', () => {
  const cases = [
    // A device that prints nothing of them until its prompt (a router's `write memory`).
    ['read at the prompt', [['out', 'R1#'], ['in', 'write memory\r'], ['out', 'write memory\r\nBuilding configuration...\r\n'],
      ['wait', 1000], ['in', 'show clock\r'], ['wait', 6000], ['out', '[OK]\r\nR1#show clock\r\n10:00\r\nR1#']],
    [['write memory', '\nBuilding configuration...\n[OK]\n'], ['show clock', '\n10:00\n']]],
    // A terminal that echoes at once (bash's line discipline) and draws it again at the prompt.
    ['echoed at once, drawn again at the prompt', [['out', '$ '], ['in', 'sleep 3\r'], ['out', 'sleep 3\r\n'], ['wait', 1000],
      ['in', 'echo after-sleep\r'], ['out', 'echo after-sleep\r\n'], ['wait', 2000], ['out', '$ echo after-sleep\r\nafter-sleep\r\n$ ']],
    [['sleep 3', '\n'], ['echo after-sleep', '\nafter-sleep\n']]],
    // A flood, with a line typed ahead: the device reads it after the flood.
    ['typed during a flood', [['out', '$ '], ['in', 'seq 3\r'], ['out', 'seq 3\r\n1\r\n'], ['wait', 1000], ['in', 'echo after-seq\r'],
      ['out', '2\r\n3\r\n$ echo after-seq\r\nafter-seq\r\n$ ']],
    [['seq 3', '\n1\n2\n3\n'], ['echo after-seq', '\nafter-seq\n']]],
  ];
  for (const [name, steps, commands] of cases) {
    const h = harness();
    h.play(steps);
    assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.output]), commands, name);
    assert.equal(h.tab.sessionRecord.commands[1].timestamp, '2026-03-01T10:00:01.000Z', `${name}: typed at`);
  }
});

test('keys a full-screen program took are no command; keys typed past its end are the next one', () => {
  const top = [['out', '$ '], ['in', 'top\r'], ['out', 'top\r\n\x1b[?1049h\x1b[H\x1b[2Jtop - 10:00:00\x1b[2;1H  PID USER'], ['in', 'q']];
  const cases = [
    ['typed at once after q', [...top, ['in', 'echo after-top\r'], ['out', '\x1b[?1049l$ echo after-top\r\nafter-top\r\n$ ']],
      [['top', '\n'], ['echo after-top', '\nafter-top\n']]],
    ['vi\'s keys and Enter', [['out', '$ '], ['in', 'vi x\r'], ['out', 'vi x\r\n\x1b[?1049h\x1b[H\x1b[2J~\x1b[24;1H'],
      ['in', 'ihello\x1b:q!\r'], ['out', '\x1b[?1049l$ '], ['in', 'ls\r'], ['out', 'ls\r\nx\r\n$ ']],
    [['vi x', '\n'], ['ls', '\nx\n']]],
    // A line-oriented CLI inside screen, tmux or minicom on the alternate screen.
    ['a console inside screen', [['out', '$ '], ['in', 'screen\r'], ['out', 'screen\r\n\x1b[?1049h\x1b[H\x1b[2JR1>'],
      ['in', 'show clock\r'], ['out', 'show clock\r\n10:00\r\nR1>']],
    [['screen', '\n'], ['show clock', '\n10:00\n']]],
  ];
  for (const [name, steps, commands] of cases) {
    const h = harness();
    h.play(steps);
    h.capture.finishActiveCommand(h.tab);
    assert.deepEqual(h.tab.sessionRecord.commands.map((c) => [c.command, c.output]), commands, name);
  }
});

test('each tab captures into its own recording; nothing without one; a connection\'s end drops what waits', () => {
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
  assert.deepEqual(other.sessionRecord.commands.map((c) => [c.command, c.output]), [['show b', '\nb output\n']]);
  assert.equal(h.events.find((e) => e.command === 'show b').terminalSessionId, 'session-2');

  const idle = makeTab();
  idle.sessionRecord = null;
  h.output('R1# ', idle);
  h.input('show ver\r', idle);
  h.output('show ver\r\n', idle);
  assert.equal(idle.sessionRecord, null);
  assert.equal(idle.capture.screen.shown(), '', 'the screen is followed all the same');

  const g = harness();
  g.output('R1# ');
  g.input('show ver\r');
  const { capture } = g.tab;
  g.tab.pendingWorkSessionRecordingBoundary = { targetWorkSessionId: 'ws-2' };
  disposeTabCapture(g.tab);
  assert.deepEqual(capture.waiting, [], 'an undecided line goes with its connection');
  assert.equal(g.tab.pendingWorkSessionRecordingBoundary, null, 'a waiting boundary goes with its connection');
  g.output('show ver\r\nR1# ');
  assert.deepEqual(g.tab.sessionRecord.commands, []);

  // A password prompt showing when the connection ends arms nothing for the next one.
  const p = harness();
  p.output('R1# enable\r\nPassword: ');
  assert.equal(p.tab.sensitiveInputLinesRemaining, 1);
  disposeTabCapture(p.tab);
  assert.deepEqual([p.tab.sensitiveInputLinesRemaining, p.tab.promptTail, p.tab.secretPromptShown], [0, '', '']);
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
  // A line without a break longer than any prompt line, with the units a pager prompt starts
  // with here and there, then edited by the device.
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
    const { screen } = h.tab.capture;
    return { commands, input: joined('input'), output: joined('output'), guard: h.tab.promptTail,
      screen: [screen.shown(), screen.pos], events: h.events };
  }
  for (const [steps, sizes] of cases) {
    const whole = record(steps, 0);
    assert.deepEqual(whole.commands.map((c) => c.command), steps === shortLines ? ['show tech', 'show clock'] : ['cat log']);
    assert.equal(JSON.stringify(whole).includes(secret), false);
    for (const size of sizes) assert.deepEqual(record(steps, size), whole, `output in pieces of ${size}`);
  }
});

// The device decides: a line whose typed characters it did not echo is withheld, whatever its
// prompt says, however long it waits; lines it echoed are recorded.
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
});

test('echoed lines are recorded as the device shows them, edits and pieces notwithstanding', () => {
  const cases = [
    ['echoed key by key, with a correction', [...'shox'].flatMap((k) => [['in', k], ['out', k]]).concat(
      [['in', '\x7f'], ['out', '\b \b'], ...[...'w ver'].flatMap((k) => [['in', k], ['out', k]]), ['in', '\r'], ['out', '\r\n']]), 'show ver'],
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
    assert.equal(h.tab.capture.waiting.length, 0, `${name}: nothing left waiting`);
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
    assert.deepEqual([h.tab.sessionRecord.commands.at(-1)?.command, h.tab.sessionRecord.commands.at(-1)?.rawInput],
      ['show version', 'show ?version\r'], prompt);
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
