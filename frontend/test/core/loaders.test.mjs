import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  fetchInventory, getFocusedWorkSession, loadEvidence, loadSessionHistory, loadTimeline,
  loadTroubleshootingContext, loadWorkSessions,
} from '../../src/core/loaders.js';
import { createPageState } from '../../src/core/state.js';

/** A back end that answers from `answers` (a value, or an Error to fail with) and records the calls. */
function backEnd(answers) {
  const calls = [];
  const warnings = [];
  return {
    calls,
    warnings,
    invoke: async (command, args) => {
      calls.push(args === undefined ? [command] : [command, args]);
      if (!(command in answers)) throw `Command ${command} not found`;
      const answer = answers[command];
      if (answer instanceof Error) throw answer.message;
      return answer;
    },
    log: { warn: (...values) => warnings.push(values) },
  };
}

describe('start-up loaders', () => {
  test('a failing load warns once, turns its flag off and is skipped from then on', async () => {
    const cases = [
      ['sessionHistoryAvailable', (c) => loadSessionHistory(c), 'session_history_list', 'Session history persistence is unavailable:'],
      ['workSessionsAvailable', (c) => loadWorkSessions(c), 'work_session_list', 'Work Session persistence is unavailable:'],
      ['timelineAvailable', (c) => loadTimeline(c, 'ws-1'), 'operational_timeline_list', 'Operational timeline persistence is unavailable:'],
      ['evidenceAvailable', (c) => loadEvidence(c, 'ws-1'), 'operational_evidence_list', 'Operational evidence persistence is unavailable:'],
    ];
    for (const [flag, load, command, warning] of cases) {
      const state = createPageState();
      const b = backEnd({});
      const c = { state, invoke: b.invoke, log: b.log };
      await load(c);
      await load(c);
      assert.equal(state[flag], false, flag);
      assert.deepEqual(b.warnings, [[warning, `Command ${command} not found`]], flag);
      assert.equal(b.calls.length, 1, `${flag}: the second load is skipped`);
    }
  });

  test('the inventory keeps the selection while its device is listed, and empties everything on failure', async () => {
    const state = createPageState();
    const devices = [{ id: 'a' }, { id: 'b' }];
    const b = backEnd({ inventory_list_devices: devices, inventory_list_credentials: [{ id: 'ask-at-connect' }] });
    const c = { state, invoke: b.invoke, log: b.log };
    await fetchInventory(c);
    assert.equal(state.selectedDeviceId, 'a');
    state.selectedDeviceId = 'b';
    await fetchInventory(c);
    assert.equal(state.selectedDeviceId, 'b');
    state.selectedDeviceId = 'gone';
    await fetchInventory(c);
    assert.equal(state.selectedDeviceId, 'a');

    const failing = backEnd({ inventory_list_devices: devices, inventory_list_credentials: new Error('database is locked') });
    await fetchInventory({ state, invoke: failing.invoke, log: failing.log });
    assert.deepEqual([state.inventoryDevices, state.inventoryCredentials, state.selectedDeviceId], [[], [], null]);
    assert.deepEqual(failing.warnings, [['Failed to load inventory:', 'database is locked']]);
  });

  test('the session history keeps 20 records', async () => {
    const state = createPageState();
    const b = backEnd({ session_history_list: Array.from({ length: 30 }, (_, i) => ({ id: `h${i}` })) });
    await loadSessionHistory({ state, invoke: b.invoke, log: b.log });
    assert.equal(state.sessionHistoryRecords.length, 20);
  });

  test('Work Sessions: the focus goes to an Active, else a Paused, else any unarchived one', async () => {
    const cases = [
      [['Paused', 'Active', 'Completed'], 'ws-1'],
      [['Completed', 'Paused'], 'ws-1'],
      [['Archived', 'Completed'], 'ws-1'],
      [['Archived'], null],
    ];
    for (const [statuses, expected] of cases) {
      const state = createPageState();
      const list = statuses.map((status, i) => ({ id: `ws-${i}`, status }));
      const b = backEnd({ work_session_list: list });
      await loadWorkSessions({ state, invoke: b.invoke, log: b.log });
      assert.equal(state.focusedWorkSessionId, expected, statuses.join());
      assert.equal(getFocusedWorkSession(state)?.id ?? null, expected);
    }
  });

  test('a context is only asked for a Work Session of its type', async () => {
    const state = createPageState();
    state.workSessions = [{ id: 'ws-t', sessionType: 'Troubleshooting' }, { id: 'ws-p', sessionType: 'Provisioning' }];
    const b = backEnd({ troubleshooting_context_get: { ticket: 'INC-1' } });
    const cache = new Map();
    const c = { state, invoke: b.invoke, log: b.log };
    assert.equal(await loadTroubleshootingContext(c, 'ws-p', cache), null);
    assert.deepEqual(await loadTroubleshootingContext(c, 'ws-t', cache), { ticket: 'INC-1' });
    assert.deepEqual(b.calls, [['troubleshooting_context_get', { workSessionId: 'ws-t' }]]);
    assert.deepEqual(cache.get('ws-t'), { ticket: 'INC-1' });
  });
});
