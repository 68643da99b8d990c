// Recordings of the terminal tabs from the first chunk to the end of the connection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { R1, historyPage } from '../support/history-page.mjs';

test('connect, three commands, disconnect: one ended recording', async () => {
  const page = historyPage();
  const tab = page.connectedTab();
  page.recording.startSessionRecord('session-1', R1, tab);
  for (const command of ['show clock', 'show ver', 'show ip route']) {
    page.output(tab, 'R1# ');
    page.input(tab, `${command}\r`);
    page.timers.advance(1000);
    page.output(tab, `${command}\r\nresult\r\n`);
    page.timers.advance(2000);
  }
  page.output(tab, 'R1# ');
  page.input(tab, 'show half');
  page.output(tab, 'show half');
  page.timers.advance(500);
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();

  const [record] = page.state.sessionHistoryRecords;
  assert.equal(page.state.sessionHistoryRecords.length, 1);
  assert.equal(tab.sessionRecord, null);
  assert.equal(record.id, 'history-uuid-1');
  assert.equal(record.status, 'ended');
  assert.equal(record.endedAt, '2026-03-01T10:00:09.500Z');
  assert.deepEqual(record.commands.map((c) => c.command), ['show clock', 'show ver', 'show ip route']);
  // The last command ended when the half-typed line began, on an empty draft.
  assert.equal(record.commands[2].endedAt, '2026-03-01T10:00:09.000Z');
  // The end is saved at once, whole; stored so, the page keeps only what the dialog shows.
  const saved = page.backend.calls.at(-1);
  assert.equal(saved.command, 'session_history_save');
  assert.equal(saved.args.session.rawTerminalStream.includes('"data":"show half"'), true, 'the half-typed line stays in the raw stream');
  assert.equal(saved.args.session.commands[1].rawTerminalOutput, 'result\r\nR1# ');
  assert.equal(record.rawTerminalStream, '');
  assert.deepEqual(record.commands.map((c) => c.rawTerminalOutput), ['', '', '']);
  assert.equal(record.commands[1].output, '\nresult\n', 'its echo and the prompt after it are no output');
  assert.deepEqual(page.events.map((e) => e.eventType), [
    'ssh_session_started', 'command_executed', 'output_received', 'command_executed', 'output_received',
    'command_executed', 'output_received', 'ssh_session_ended',
  ]);
  assert.equal(page.events[0].summary, 'SSH session started on R1');
  // Without a half-typed line the last command ends with the recording.
  const plain = historyPage();
  const plainTab = plain.connectedTab();
  plain.output(plainTab, 'R1# ');
  plain.input(plainTab, 'show clock\r');
  plain.output(plainTab, 'show clock\r\n');
  plain.timers.advance(700);
  plain.recording.endTabSessionRecord(plainTab, 'ended');
  assert.equal(plain.state.sessionHistoryRecords[0].commands[0].endedAt, '2026-03-01T10:00:00.700Z');
  assert.deepEqual(page.events.at(-1), {
    workSessionId: null, eventType: 'ssh_session_ended', deviceId: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1',
    terminalSessionId: 'session-1', sessionHistoryId: 'history-uuid-1', summary: 'SSH session ended on R1',
  });
  assert.equal(saved.args.session.status, 'ended');
  assert.equal(saved.args.session.commands.length, 3);
  const firstLine = saved.args.session.rawTerminalStream.split('\n')[0];
  assert.equal(firstLine, '{"timestamp":"2026-03-01T10:00:00.000Z","direction":"output","data":"R1# "}');
});

test('a connected tab starts its recording at its first recorded chunk', () => {
  const page = historyPage();
  const tab = page.connectedTab({ ...R1, connectionProtocol: 'telnet' });
  page.output(tab, 'R1# ');
  assert.equal(tab.sessionRecord.id, 'history-uuid-1');
  assert.equal(page.events[0].summary, 'TELNET session started on R1');
  page.recording.endTabSessionRecord(tab, 'continued');
  assert.equal(page.events.at(-1).summary, 'TELNET session continued on R1');
  tab.sshState = 'disconnected';
  page.output(tab, 'late');
  assert.equal(tab.sessionRecord, null);
  assert.equal(page.state.sessionHistoryRecords.length, 1);
});

test('a log-in prompt seen while the tab was still connecting withholds the line typed at it', () => {
  const page = historyPage();
  const telnet = { ...R1, connectionProtocol: 'telnet' };
  const tab = page.connectedTab(telnet);
  // The connect awaits the Work Session join: the device's prompt arrives before the recording.
  tab.sshState = 'connecting';
  page.output(tab, 'User Access Verification\r\n\r\nUsername: ');
  assert.equal(tab.sessionRecord, null);
  tab.sshState = 'connected';
  page.recording.startSessionRecord('session-1', telnet, tab);
  page.input(tab, 'Adm1nName\r');
  page.output(tab, 'Adm1nName\r\nPassword: ');
  page.input(tab, 'Pl4ntedTn\r');
  page.output(tab, '\r\nR1#');
  page.input(tab, 'show clock\r');
  page.output(tab, 'show clock\r\n');
  const everything = JSON.stringify([page.state.sessionHistoryRecords, page.events]);
  assert.equal(everything.includes('Pl4ntedTn'), false);
  // The device echoes the user name; the keystrokes themselves stay out.
  assert.equal(tab.sessionRecord.rawTerminalStream.includes('"direction":"input","data":"Adm1nName'), false);
  assert.deepEqual(tab.sessionRecord.commands.map((c) => c.command), ['show clock']);
});

test('the list keeps 20 recordings, the newest first', () => {
  const page = historyPage();
  page.state.sessionHistoryRecords = Array.from({ length: 20 }, (_, i) => ({ id: `old-${i}`, commands: [] }));
  const tab = page.connectedTab();
  page.recording.startSessionRecord('session-1', R1, tab);
  assert.equal(page.state.sessionHistoryRecords.length, 20);
  assert.equal(page.state.sessionHistoryRecords[0], tab.sessionRecord);
  assert.equal(page.state.sessionHistoryRecords[19].id, 'old-18');
});

test('a recording whose stream reaches the limit goes on in a new one, each saved whole once ended', async () => {
  const page = historyPage({ streamLimit: 1000 });
  const tab = page.connectedTab();
  page.recording.startSessionRecord('session-1', R1, tab);
  page.output(tab, 'R1# ');
  page.input(tab, 'show tech\r');
  page.output(tab, 'show tech\r\n');
  const chunk = 'x'.repeat(300);
  for (let i = 0; i < 10; i += 1) {
    page.timers.advance(10);
    page.output(tab, chunk);
  }
  await page.settle();

  const saves = page.backend.calls.filter((c) => c.command === 'session_history_save').map((c) => c.args.session);
  const ended = saves.filter((s) => s.status === 'continued');
  // 3000 characters of output in recordings of about 1000 characters of stream each.
  assert.deepEqual(ended.map((s) => s.id), ['history-uuid-1', 'history-uuid-2', 'history-uuid-3']);
  for (const s of ended) assert.ok(s.rawTerminalStream.length >= 1000 && s.rawTerminalStream.length < 1400, `${s.rawTerminalStream.length}`);
  assert.equal(tab.sessionRecord.id, 'history-uuid-4');
  assert.equal(tab.sessionRecord.status, 'active');
  // The command ends with its recording and keeps its output; later output is in the raw streams.
  assert.equal(ended[0].commands[0].command, 'show tech');
  assert.ok(ended[0].commands[0].endedAt);
  assert.equal(ended[0].commands[0].output, `\n${chunk.repeat(3)}`);
  assert.equal(ended[1].commands.length, 0);
  assert.deepEqual(page.events.map((e) => e.summary).filter((s) => /session/.test(s)), [
    'SSH session started on R1', 'SSH session continued on R1', 'SSH session started on R1',
    'SSH session continued on R1', 'SSH session started on R1', 'SSH session continued on R1', 'SSH session started on R1',
  ]);
  // Every byte of output is stored in exactly one recording.
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();
  const streams = [...page.backend.stored.values()].map((r) => r.rawTerminalStream).join('');
  const outputs = streams.split('\n').filter(Boolean).map((line) => JSON.parse(line))
    .filter((l) => l.direction === 'output').map((l) => l.data).join('');
  assert.equal(outputs, `R1# show tech\r\n${chunk.repeat(10)}`);
  // Of the ended recordings the page keeps what the dialog shows.
  assert.deepEqual(page.state.sessionHistoryRecords.map((r) => [r.status, r.rawTerminalStream]), [
    ['ended', ''], ['continued', ''], ['continued', ''], ['continued', ''],
  ]);
  assert.equal(page.state.sessionHistoryRecords[3].commands[0].output, `\n${chunk.repeat(3)}`);
});

// Every way a recording ends while its connection goes on, each at a password prompt: the line
// typed next is the password, withheld in the new recording too; the command after it is not.
test('a recording boundary at a password prompt carries the guard into the next recording', async () => {
  const boundaries = [
    ['Work Session boundary', (page, tab) => {
      page.recording.endTabSessionRecord(tab, 'continued');
      page.recording.startSessionRecord('session-1', tab.device, tab);
    }],
    ['stream limit', (page, tab) => page.output(tab, ' '.repeat(400))],
    ['Clear', (page) => page.manage.clearSessionHistory()],
  ];
  for (const protocol of ['telnet', 'ssh']) {
    for (const [what, boundary] of boundaries) {
      const page = historyPage({ streamLimit: 700 });
      const tab = page.connectedTab({ ...R1, connectionProtocol: protocol });
      page.output(tab, 'R1# ');
      page.input(tab, 'enable\r');
      page.output(tab, 'enable\r\nPassword: ');
      await boundary(page, tab);
      page.input(tab, 'Pl4ntedBd\r');
      page.output(tab, '\r\nR1# ');
      page.input(tab, 'show clock\r');
      page.output(tab, 'show clock\r\n10:00\r\nR1# ');
      page.recording.endTabSessionRecord(tab, 'ended');
      await page.settle();
      const stored = JSON.stringify([...page.backend.stored.values(), page.state.sessionHistoryRecords, page.events]);
      assert.equal(stored.includes('Pl4ntedBd'), false, `${protocol}, ${what}`);
      const commands = [...page.backend.stored.values()].flatMap((r) => r.commands.map((c) => c.command));
      assert.ok(commands.includes('show clock'), `${protocol}, ${what}: ${JSON.stringify(commands)}`);
    }
  }
});

test('a recording saved as it goes sends each part of its stream once, and ends at the stream limit', async () => {
  const page = historyPage({ streamLimit: 1000 });
  const tab = page.connectedTab();
  page.recording.startSessionRecord('session-1', R1, tab);
  page.output(tab, 'x'.repeat(600));
  page.timers.advance(600);
  await page.settle();
  page.output(tab, 'y'.repeat(600));
  await page.settle();
  assert.equal(tab.sessionRecord.id, 'history-uuid-2');
  const sent = page.backend.calls.filter((c) => c.command === 'session_history_save' && c.args.session.id === 'history-uuid-1')
    .map((c) => c.args.session.rawTerminalStream.replace(/[^xy]/g, ''));
  assert.deepEqual(sent.filter(Boolean), ['x'.repeat(600), 'y'.repeat(600)]);
  const first = page.backend.stored.get('history-uuid-1');
  assert.equal(first.status, 'continued');
  assert.ok(first.rawTerminalStream.length >= 1000 && first.rawTerminalStream.length < 1400, `${first.rawTerminalStream.length}`);
  assert.equal(first.rawTerminalStream.replace(/[^xy]/g, ''), `${'x'.repeat(600)}${'y'.repeat(600)}`);
});

test('keystrokes held while output runs across the stream limit are recorded once, in the next recording', async () => {
  const page = historyPage({ streamLimit: 2000 });
  const tab = page.connectedTab();
  page.output(tab, 'R1# ');
  page.input(tab, 'seq 1000\r');
  page.output(tab, 'seq 1000\r\n1\r\n2\r\n');
  page.input(tab, 'echo typed-ahead\r');
  for (let i = 0; i < 5; i += 1) page.output(tab, `${'9\r\n'.repeat(200)}`);
  page.output(tab, 'R1# echo typed-ahead\r\ntyped-ahead\r\nR1# ');
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();
  const recordings = [...page.backend.stored.values()];
  assert.ok(recordings.length > 1, 'the stream limit was reached');
  const commands = recordings.flatMap((r) => r.commands.map((c) => c.command));
  assert.deepEqual(commands, ['seq 1000', 'echo typed-ahead']);
  const typed = recordings.flatMap((r) => r.rawTerminalStream.split('\n').filter(Boolean).map((l) => JSON.parse(l)))
    .filter((l) => l.direction === 'input').map((l) => l.data).join('');
  assert.equal(typed, 'seq 1000\recho typed-ahead\r');
});

test('a connection that ends drops its guard, its held keystrokes and a boundary still waiting for a command', () => {
  const page = historyPage();
  const tab = page.connectedTab();
  page.output(tab, 'R1# ');
  page.input(tab, 'sleep 9\r');
  page.input(tab, 'held\r');
  page.output(tab, 'sleep 9\r\nPassword: ');
  tab.pendingWorkSessionRecordingBoundary = { targetWorkSessionId: 'ws-1' };
  page.recording.endTabSessionRecord(tab, 'ended');
  assert.equal(tab.pendingWorkSessionRecordingBoundary, null);
  assert.equal(tab.sensitiveInputLinesRemaining, 0);
  assert.equal(tab.capture, null, 'the lines typed and not decided go with it');
  // The next connection records from its first line.
  tab.sessionId = 'session-2';
  page.output(tab, 'R1# ');
  page.input(tab, 'show clock\r');
  page.output(tab, 'show clock\r\n');
  assert.deepEqual(tab.sessionRecord.commands.map((c) => c.command), ['show clock']);
});
