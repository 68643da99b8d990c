// Deleting an item and clearing the history, with the back end answering or failing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { R1, historyPage } from '../support/history-page.mjs';

/** A page with one live tab whose recording holds the given commands, each echoed and answered by the prompt. */
function withCommands(commands, options) {
  const page = historyPage(options);
  const tab = page.connectedTab();
  page.output(tab, 'R1# ');
  for (const command of commands) {
    page.input(tab, `${command}\r`);
    page.output(tab, `${command}\r\nR1# `);
  }
  return { page, tab, record: tab.sessionRecord };
}

test('deleting the only command of a live recording deletes the recording', async () => {
  const { page, tab, record } = withCommands(['show ver']);
  await page.manage.deleteHistoryItem(record, 0);
  assert.match(page.confirmations[0], /^Delete this Session History item\?\n\n.* - R1 \(10\.0\.0\.1\) - show ver$/);
  assert.deepEqual(page.backend.calls.at(-1), { command: 'session_history_delete', args: { sessionHistoryId: 'history-uuid-1' } });
  assert.deepEqual(page.state.sessionHistoryRecords, []);
  assert.equal(tab.sessionRecord, null);
  assert.equal(tab.activeCommandRecord, null);
  assert.deepEqual(page.status, ['Session History item deleted.']);
  page.output(tab, 'next');
  assert.equal(tab.sessionRecord.id, 'history-uuid-2');
});

test('deleting one of several commands awaits the shortened save', async () => {
  const { page, record } = withCommands(['show a', 'show b']);
  await page.manage.deleteHistoryItem(record, 0);
  assert.deepEqual(record.commands.map((c) => c.command), ['show b']);
  const save = page.backend.calls.at(-1);
  assert.equal(save.command, 'session_history_save');
  assert.deepEqual(save.args.session.commands.map((c) => c.command), ['show b']);
  assert.deepEqual(page.status, ['Session History item deleted.']);

  const failing = withCommands(['show a', 'show b']);
  failing.page.backend.failNext('session_history_save', 'database is locked');
  await failing.page.manage.deleteHistoryItem(failing.record, 1);
  assert.deepEqual(failing.record.commands.map((c) => c.command), ['show a', 'show b']);
  assert.deepEqual(failing.page.status, ['Session History delete failed: database is locked']);

  const last = withCommands(['show a']);
  last.page.backend.failNext('session_history_delete', 'database is locked');
  await last.page.manage.deleteHistoryItem(last.record, 0);
  assert.deepEqual(last.record.commands.map((c) => c.command), ['show a']);
  assert.equal(last.tab.sessionRecord, last.record);
  assert.deepEqual(last.page.status, ['Session History delete failed: database is locked']);
});

test('nothing happens for an index outside the recording or a refused confirmation', async () => {
  const { page, record } = withCommands(['show a']);
  await page.manage.deleteHistoryItem(record, 1);
  await page.manage.deleteHistoryItem(record, -1);
  assert.deepEqual(page.confirmations, []);
  const refused = withCommands(['show a'], { confirmAnswer: false });
  await refused.page.manage.deleteHistoryItem(refused.record, 0);
  await refused.page.manage.clearSessionHistory();
  assert.equal(refused.record.commands.length, 1);
  assert.equal(refused.page.state.sessionHistoryRecords.length, 1);
  assert.equal(refused.page.backend.names().includes('session_history_delete'), false);
  assert.equal(refused.page.backend.names().includes('session_history_clear'), false);
});

test('clearing while two tabs record', async () => {
  const { page, tab } = withCommands(['show a']);
  const other = page.connectedTab({ ...R1, id: 'dev-2', hostname: 'R2' }, 'session-2');
  page.output(other, 'R2# ');
  page.state.sessionHistoryRecords.push({ id: 'history-old', commands: [] });
  await page.manage.clearSessionHistory();
  assert.equal(page.confirmations[0], 'Clear Session History? Active SSH connections will stay open, but current command history capture will reset.');
  assert.equal(page.backend.calls.at(-1).command, 'session_history_clear');
  assert.deepEqual(page.state.sessionHistoryRecords, []);
  assert.deepEqual([tab.sessionRecord, other.sessionRecord, tab.activeCommandRecord], [null, null, null]);
  assert.equal(page.saver.pendingHistorySaves.size, 0);
  assert.deepEqual(page.status, ['Session History cleared.']);
  page.output(tab, 'x');
  page.output(other, 'y');
  assert.deepEqual([tab.sessionRecord.id, other.sessionRecord.id], ['history-uuid-3', 'history-uuid-4']);

  await historyPage().manage.clearSessionHistory().then(() => {});
  const empty = historyPage();
  await empty.manage.clearSessionHistory();
  assert.deepEqual(empty.status, ['Session History is already empty.']);

  const failing = withCommands(['show a']);
  failing.page.backend.failNext('session_history_clear', 'database is locked');
  await failing.page.manage.clearSessionHistory();
  assert.deepEqual(failing.page.status, ['Session History clear failed: database is locked']);
  assert.equal(failing.tab.sessionRecord, failing.record);
  assert.equal(failing.page.state.sessionHistoryRecords.length, 1);
});

test('without persistence delete and clear act on memory and say so', async () => {
  const { page, record } = withCommands(['show a', 'show b'], { available: false });
  await page.manage.deleteHistoryItem(record, 0);
  assert.deepEqual(record.commands.map((c) => c.command), ['show b']);
  await page.manage.deleteHistoryItem(record, 0);
  assert.deepEqual(page.state.sessionHistoryRecords, []);
  page.output(page.state.terminalTabs[0], 'x');
  await page.manage.clearSessionHistory();
  assert.deepEqual(page.state.sessionHistoryRecords, []);
  assert.deepEqual(page.backend.calls, []);
  assert.deepEqual(page.status, [
    'Session History persistence is unavailable.',
    'Session History persistence is unavailable.',
    'Session History persistence is unavailable.',
  ]);
});

test('deleting a command of an ended recording saves it whole from the stored stream and raw output', async () => {
  const { page, tab, record } = withCommands([]);
  for (const command of ['show a', 'show b', 'show c']) {
    page.input(tab, `${command}\r`);
    page.output(tab, `${command}\r\n${command} out\r\nR1# `);
  }
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();
  const whole = structuredClone(page.backend.stored.get(record.id));
  assert.equal(record.rawTerminalStream, '');

  await page.manage.deleteHistoryItem(record, 1);
  const save = page.backend.calls.at(-1);
  assert.equal(save.command, 'session_history_save');
  assert.equal(save.args.session.rawTerminalStream, whole.rawTerminalStream);
  assert.deepEqual(save.args.session.commands.map((c) => [c.command, c.rawTerminalOutput]), [
    ['show a', 'show a out\r\nR1# '], ['show c', 'show c out\r\nR1# '],
  ]);
  assert.deepEqual(record.commands.map((c) => [c.command, c.rawTerminalOutput, c.output]), [
    ['show a', '', '\nshow a out\n'], ['show c', '', '\nshow c out\n'],
  ]);
  // Kept for the dialog again, with the places of the shortened stored copy.
  await page.manage.deleteHistoryItem(record, 1);
  assert.deepEqual(page.backend.stored.get(record.id).commands.map((c) => [c.command, c.rawTerminalOutput]), [
    ['show a', 'show a out\r\nR1# '],
  ]);
  assert.equal(page.backend.stored.get(record.id).rawTerminalStream, whole.rawTerminalStream);

  // Without the stored copy nothing is sent that would lose it.
  page.backend.stored.clear();
  page.status.length = 0;
  record.commands.push(structuredClone(record.commands[0]));
  await page.manage.deleteHistoryItem(record, 1);
  assert.deepEqual(page.status, ['Session History delete failed: Session History not found.']);
  assert.equal(record.commands.length, 2);
  assert.equal(page.backend.calls.at(-1).command, 'session_history_get');
});

test('a command of the oldest of 25 recordings is deleted, reading back and sending that recording alone', async () => {
  const page = historyPage();
  const tab = page.connectedTab();
  for (let i = 1; i <= 25; i += 1) {
    page.output(tab, `R1# `);
    for (const command of [`show ${i}a`, `show ${i}b`]) {
      page.input(tab, `${command}\r`);
      page.output(tab, `${command}\r\n${command} out\r\nR1# `);
    }
    page.recording.endTabSessionRecord(tab, 'ended');
    await page.settle();
    page.timers.advance(60_000);
  }
  const oldest = [...page.backend.stored.values()].find((r) => r.commands[0].command === 'show 1a');
  assert.equal((await page.backend.invoke('session_history_list')).some((r) => r.id === oldest.id), false,
    'the oldest is past the list');
  // The page holds it as the dialog shows it, as after a long day with it kept open.
  const record = { ...structuredClone(oldest), rawTerminalStream: '',
    commands: oldest.commands.map((c) => ({ ...structuredClone(c), rawTerminalOutput: '' })) };
  page.saver.keepForDialogOnly(record);
  page.state.sessionHistoryRecords.push(record);

  page.backend.calls.length = 0;
  await page.manage.deleteHistoryItem(record, 0);
  assert.deepEqual(page.status, ['Session History item deleted.']);
  assert.deepEqual(page.backend.calls.map((c) => [c.command, c.args?.sessionHistoryId ?? c.args?.session?.id]), [
    ['session_history_get', oldest.id],
    ['session_history_save', oldest.id],
  ]);
  const stored = page.backend.stored.get(oldest.id);
  assert.deepEqual(stored.commands.map((c) => [c.command, c.rawTerminalOutput]), [['show 1b', 'show 1b out\r\nR1# ']]);
  assert.equal(stored.rawTerminalStream, oldest.rawTerminalStream);
  assert.equal(page.backend.stored.size, 25);
});

test('sealing passes by recordings stored as shown and saves the others whole', async () => {
  const page = historyPage();
  const tab = page.connectedTab();
  tab.workSessionId = 'ws-1';
  page.output(tab, 'R1# ');
  page.input(tab, 'show a\r');
  page.output(tab, 'a out');
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();
  const [stored] = page.state.sessionHistoryRecords;

  // A recording whose end could not be saved stays whole in the page.
  page.backend.failNext('session_history_save', 'database is locked');
  page.output(tab, 'again');
  page.input(tab, 'show b\r');
  page.output(tab, 'b out');
  page.recording.endTabSessionRecord(tab, 'ended');
  await page.settle();
  const unsaved = page.state.sessionHistoryRecords[0];
  assert.notEqual(unsaved.rawTerminalStream, '');

  // One read back from the store, stored "active", that the page shows as "interrupted".
  const reloaded = structuredClone(page.backend.stored.get(stored.id));
  reloaded.status = 'interrupted';
  page.saver.keepForDialogOnly(reloaded, false);
  page.state.sessionHistoryRecords.push(reloaded);

  const storedStream = reloaded.rawTerminalStream === '' ? page.backend.stored.get(stored.id).rawTerminalStream : null;
  page.backend.calls.length = 0;
  await page.recording.sealWorkSessionHistory('ws-1');
  assert.deepEqual(page.backend.calls.map((c) => [c.command, c.args?.session?.id, c.args?.session?.status]), [
    ['session_history_save', unsaved.id, 'ended'],
    ['session_history_get', undefined, undefined],
    ['session_history_save', stored.id, 'interrupted'],
  ]);
  assert.ok(page.backend.calls[0].args.session.rawTerminalStream.includes('b out'));
  assert.equal(page.backend.calls[2].args.session.rawTerminalStream, storedStream);
  assert.ok(storedStream.includes('a out'));
  assert.equal(unsaved.rawTerminalStream, '', 'stored now, kept for the dialog');
});
