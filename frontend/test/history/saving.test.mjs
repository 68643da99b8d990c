// Saving recordings: the debounce per recording, immediate and required saves, sealing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHistorySaver } from '../../src/history/saving.js';
import { fakeTimers } from '../support/fake-timers.mjs';
import { fakeBackend } from '../support/fake-backend.mjs';

function setup(state = {}) {
  const timers = fakeTimers();
  const backend = fakeBackend();
  const logged = [];
  const fullState = { sessionHistoryAvailable: true, sessionHistoryRecords: [], terminalTabs: [], ...state };
  const saver = createHistorySaver({
    state: fullState,
    invoke: backend.invoke,
    nowText: () => new Date(timers.now()).toISOString(),
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    log: { error: (...args) => logged.push(args) },
  });
  return { timers, backend, logged, saver, state: fullState };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
const record = (id, extra = {}) => ({ id, status: 'active', startedAt: '2026-03-01T09:00:00.000Z', commands: [], ...extra });

test('two changes 100 ms apart give one save, 600 ms after the second', async () => {
  const { timers, backend, saver } = setup();
  const r = record('history-1');
  saver.scheduleSessionHistorySave(r);
  timers.advance(100);
  r.rawTerminalStream = 'changed';
  saver.scheduleSessionHistorySave(r);
  timers.advance(599);
  await settle();
  assert.deepEqual(backend.names(), []);
  timers.advance(1);
  await settle();
  assert.deepEqual(backend.names(), ['session_history_save']);
  assert.equal(backend.calls[0].args.session.rawTerminalStream, 'changed');
  assert.equal(saver.pendingHistorySaves.size, 0);

  // Each recording has its own timer.
  saver.scheduleSessionHistorySave(record('history-2'));
  saver.scheduleSessionHistorySave(record('history-3'));
  timers.advance(600);
  await settle();
  assert.deepEqual(backend.calls.slice(1).map((c) => c.args.session.id), ['history-2', 'history-3']);
});

test('an immediate save goes at once and replaces the pending one', async () => {
  const { timers, backend, saver } = setup();
  const r = record('history-1');
  saver.scheduleSessionHistorySave(r);
  saver.scheduleSessionHistorySave(r, true);
  await settle();
  assert.equal(backend.calls.length, 1);
  timers.advance(1000);
  await settle();
  assert.equal(backend.calls.length, 1);
});

test('nothing reaches the back end while persistence is unavailable', async () => {
  const { timers, backend, saver } = setup({ sessionHistoryAvailable: false });
  saver.scheduleSessionHistorySave(record('history-1'), true);
  saver.scheduleSessionHistorySave(record('history-1'));
  timers.advance(1000);
  await saver.saveSessionHistoryRecord(record('history-1'));
  await assert.rejects(saver.saveSessionHistoryRecord(record('history-1'), true), (e) => e === 'Session History persistence is unavailable.');
  assert.deepEqual(backend.names(), []);
  // A recording without an id is never sent either.
  const available = setup();
  await assert.rejects(available.saver.saveSessionHistoryRecord(record(''), true), (e) => e === 'Session History persistence is unavailable.');
  assert.deepEqual(available.backend.names(), []);
});

test('a failed save is logged and the next one sends the whole recording again', async () => {
  const { timers, backend, logged, saver } = setup();
  const r = record('history-1', { commands: [{ command: 'show a' }] });
  backend.failNext('session_history_save', 'database is locked');
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  assert.deepEqual(logged, [['Could not persist session history:', 'database is locked']]);
  r.commands.push({ command: 'show b' });
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  assert.deepEqual(backend.calls[1].args.session.commands.map((c) => c.command), ['show a', 'show b']);
  // A required save passes the failure on.
  backend.failNext('session_history_save', 'database is locked');
  await assert.rejects(saver.saveSessionHistoryRecord(r, true), (e) => e === 'database is locked');
});

test('sealing saves the Work Session recordings one by one and stops at the first failure', async () => {
  const tabA = { workSessionId: 'ws-1', sessionRecord: record('history-tab', { workSessionId: 'ws-1' }), activeCommandRecord: null };
  const tabB = { workSessionId: null, sessionRecord: null, activeCommandRecord: { workSessionId: 'ws-1' } };
  const tabC = { workSessionId: 'ws-2', sessionRecord: null, activeCommandRecord: null };
  const { backend, saver, timers } = setup({
    terminalTabs: [tabA, tabB, tabC],
    sessionHistoryRecords: [
      record('history-a', { workSessionId: 'ws-1' }),
      record('history-other', { workSessionId: 'ws-2' }),
      record('history-b', { workSessionId: null, commands: [{ command: 'x', workSessionId: 'ws-1' }] }),
      record('history-c', { workSessionId: 'ws-1' }),
    ],
  });
  const finished = [];
  saver.scheduleSessionHistorySave(record('history-a'));
  await saver.sealWorkSessionHistory('ws-1', true, (tab) => finished.push(tab));
  assert.deepEqual(finished, [tabA, tabB]);
  assert.deepEqual(backend.calls.map((c) => c.args.session.id), ['history-tab', 'history-a', 'history-b', 'history-c']);
  timers.advance(1000);
  await settle();
  assert.equal(backend.calls.length, 4, 'the pending save was cancelled');

  backend.calls.length = 0;
  backend.failNext('session_history_save', 'Work Session is completed.');
  backend.failNext('session_history_save', 'second failure');
  await assert.rejects(saver.sealWorkSessionHistory('ws-1'), (e) => e === 'Work Session is completed.');
  assert.deepEqual(backend.calls.map((c) => c.args.session.id), ['history-tab']);
  await saver.sealWorkSessionHistory('');
});

test('the saves of one recording land in the order made, each after the one before', async () => {
  const timers = fakeTimers();
  const sent = [];
  const answers = [];
  const state = { sessionHistoryAvailable: true, sessionHistoryRecords: [], terminalTabs: [] };
  const saver = createHistorySaver({
    state,
    // Each save is answered when the test says, as a slow back end would.
    invoke: (command, args) => new Promise((resolve) => {
      sent.push(`${args.session.id}:${args.session.status}`);
      answers.push(resolve);
    }),
    nowText: () => new Date(timers.now()).toISOString(),
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    log: { error: () => {} },
  });
  const r = record('history-1');
  const other = record('history-2');
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  r.status = 'ended';
  saver.scheduleSessionHistorySave(r, true);
  saver.scheduleSessionHistorySave(other, true);
  await settle();
  // The end waits for the save under way; another recording does not.
  assert.deepEqual(sent, ['history-1:active', 'history-2:active']);
  answers[0]();
  await settle();
  assert.deepEqual(sent, ['history-1:active', 'history-2:active', 'history-1:ended']);
});

test('a stored recording sends only what came after it, and the page lets go of the raw output the store holds', async () => {
  const { timers, backend, saver } = setup();
  const first = { command: 'show a', rawTerminalOutput: 'a1 ' };
  // "é" is two bytes: the store counts the stream it continues in bytes.
  const r = record('history-1', { rawTerminalStream: 'one é\n', commands: [first] });
  await saver.saveSessionHistoryRecord(r);
  assert.equal(backend.calls[0].args.storedStreamBytes, undefined);
  // The stream of the recording under way stays whole in the page; the raw output goes.
  assert.deepEqual([r.rawTerminalStream, first.rawTerminalOutput], ['one é\n', '']);

  r.rawTerminalStream += 'two\n';
  first.rawTerminalOutput += 'a2';
  const second = { command: 'show b', rawTerminalOutput: 'b1' };
  r.commands.push(second);
  // A save that fails keeps everything the page holds for the next one.
  backend.failNext('session_history_save', 'database is locked');
  await saver.saveSessionHistoryRecord(r);
  r.rawTerminalStream += 'three\n';
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  const last = backend.calls.at(-1).args;
  assert.equal(last.storedStreamBytes, 7);
  assert.equal(last.session.rawTerminalStream, 'two\nthree\n');
  assert.deepEqual(last.session.commands.map((c) => c.rawTerminalOutput), ['a2', 'b1']);
  const stored = backend.stored.get('history-1');
  assert.equal(stored.rawTerminalStream, 'one é\ntwo\nthree\n');
  assert.deepEqual(stored.commands.map((c) => c.rawTerminalOutput), ['a1 a2', 'b1']);
  assert.deepEqual([first.rawTerminalOutput, second.rawTerminalOutput], ['', '']);

  // A command deleted from the middle: the commands no longer line up with the stored ones, so
  // the recording goes whole again, its stored parts taken from the stored copy.
  r.commands.splice(0, 1);
  second.rawTerminalOutput = 'b2';
  r.rawTerminalStream += 'four\n';
  await saver.saveSessionHistoryRecord(r);
  const whole = backend.calls.at(-1).args;
  assert.equal(whole.storedStreamBytes, undefined);
  assert.equal(whole.session.rawTerminalStream, 'one é\ntwo\nthree\nfour\n');
  assert.deepEqual(whole.session.commands.map((c) => [c.command, c.rawTerminalOutput]), [['show b', 'b1b2']]);
  r.rawTerminalStream += 'five\n';
  await saver.saveSessionHistoryRecord(r);
  assert.equal(backend.calls.at(-1).args.storedStreamBytes, Buffer.byteLength('one é\ntwo\nthree\nfour\n'));
  assert.equal(backend.stored.get('history-1').rawTerminalStream, 'one é\ntwo\nthree\nfour\nfive\n');
});

test('a continuing save sends the commands from the first that changed since the last answered save', async () => {
  const { backend, saver } = setup();
  const commands = ['one', 'two', 'three'].map((text, i) => ({
    command: text, timestamp: `2026-03-01T09:00:0${i}.000Z`, endedAt: `2026-03-01T09:00:0${i}.500Z`, output: `${text} out`,
  }));
  const r = record('history-1', { rawTerminalStream: 's0', commands });
  await saver.saveSessionHistoryRecord(r);
  const sentCommands = () => backend.calls.at(-1).args.session.commands.map((c) => c.command);
  const cases = [
    { what: 'nothing changed: only the stream goes', change: () => {}, from: 3, sent: [] },
    { what: 'output of the last', change: () => { commands[2].output += ' more'; }, from: 2, sent: ['three'] },
    { what: 'a command typed', change: () => { commands.push({ command: 'four', timestamp: '2026-03-01T09:00:04.000Z' }); }, from: 3, sent: ['four'] },
    { what: 'an old one left its Work Session', change: () => { commands[0].workSessionId = null; commands[0].endedAt = 'x'; }, from: 0, sent: ['one', 'two', 'three', 'four'] },
    { what: 'raw output of the second', change: () => { commands[1].rawTerminalOutput = 'raw'; }, from: 1, sent: ['two', 'three', 'four'] },
  ];
  for (const c of cases) {
    c.change();
    r.rawTerminalStream += '.';
    // The first try fails: nothing is noted, and the next save sends the same and more.
    backend.failNext('session_history_save', 'database is locked');
    await saver.saveSessionHistoryRecord(r);
    await saver.saveSessionHistoryRecord(r);
    assert.equal(backend.calls.at(-1).args.commandsFrom, c.from, c.what);
    assert.deepEqual(sentCommands(), c.sent, c.what);
    assert.deepEqual(backend.calls.at(-1).args.session.commands, backend.calls.at(-2).args.session.commands, c.what);
  }
  const stored = backend.stored.get('history-1');
  assert.equal(stored.rawTerminalStream, 's0.....');
  assert.deepEqual(stored.commands.map((c) => [c.command, c.output, c.endedAt, c.rawTerminalOutput]), [
    ['one', 'one out', 'x', ''], ['two', 'two out', '2026-03-01T09:00:01.500Z', 'raw'],
    ['three', 'three out more', '2026-03-01T09:00:02.500Z', ''], ['four', '', null, ''],
  ]);
});

test('what comes while a save is under way goes with the next save, from where the stored copy ends', async () => {
  const timers = fakeTimers();
  const sent = [];
  const answers = [];
  const saver = createHistorySaver({
    state: { sessionHistoryAvailable: true, sessionHistoryRecords: [], terminalTabs: [] },
    invoke: (command, args) => new Promise((resolve) => {
      sent.push(args);
      answers.push(resolve);
    }),
    nowText: () => new Date(timers.now()).toISOString(),
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
    log: { error: () => {} },
  });
  const r = record('history-1', { rawTerminalStream: '' });
  saver.writeStream(r, 'first\n');
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  saver.writeStream(r, 'second\n');
  saver.scheduleSessionHistorySave(r);
  timers.advance(600);
  await settle();
  // The second waits for the first to land, then sends what the store does not hold.
  assert.equal(sent.length, 1);
  saver.writeStream(r, 'third\n');
  answers[0]();
  await settle();
  assert.equal(sent.length, 2);
  assert.deepEqual([sent[1].storedStreamBytes, sent[1].session.rawTerminalStream], [6, 'second\nthird\n']);
  assert.equal(r.rawTerminalStream, 'first\nsecond\nthird\n');
});
