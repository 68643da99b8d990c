import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createPageState } from '../../src/core/state.js';
import { contextFieldValues, contextSaveAllowed, contextSaveRequest } from '../../src/worksessions/contexts.js';
import { activityEventFor, timelineNoteContext } from '../../src/worksessions/timeline-rules.js';

const router = { id: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1' };

function stateWith(sessionType) {
  const state = createPageState();
  state.workSessions = [{ id: 'ws-1', sessionType, status: 'Active' }, { id: 'ws-2', sessionType: 'Provisioning', status: 'Active' }];
  state.focusedWorkSessionId = 'ws-2';
  return state;
}
const tab = (workSessionId) => ({
  sessionId: 'session-3',
  sessionRecord: { id: 'history-1', workSessionId, deviceId: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1' },
});

describe('activity decision', () => {
  test('a Troubleshooting command gives one event per device while it is in memory', () => {
    const state = stateWith('Troubleshooting');
    const command = { command: 'show log', timestamp: '2026-03-01T10:00:00.000Z' };
    const event = activityEventFor(state, tab('ws-1'), command);
    assert.deepEqual(event, {
      workSessionId: 'ws-1', eventType: 'troubleshooting_activity', deviceId: 'dev-1', hostname: 'core-1',
      managementIp: '10.0.0.1', terminalSessionId: 'session-3', sessionHistoryId: 'history-1', command: 'show log',
      summary: 'Troubleshooting activity observed on core-1', occurredAt: '2026-03-01T10:00:00.000Z',
    });
    state.timelineEvents = [event];
    assert.equal(activityEventFor(state, tab('ws-1'), command), null);
    // Another device of the same Work Session still gives one.
    const other = tab('ws-1');
    other.sessionRecord.deviceId = 'dev-2';
    assert.equal(activityEventFor(state, other, command)?.deviceId, 'dev-2');
  });

  test('the command Work Session wins, and the focus is never a fallback', () => {
    const state = stateWith('Change');
    assert.equal(activityEventFor(state, tab('ws-1'), { command: 'x' }), null, 'a Change Work Session has none');
    assert.equal(activityEventFor(state, tab(null), { command: 'x' }), null, 'no fallback to the focused Provisioning');
    assert.equal(activityEventFor(state, tab('ws-1'), { command: 'x', workSessionId: 'ws-2' })?.summary,
      'Provisioning activity observed on core-1');
  });
});

describe('timelineNoteContext', () => {
  const base = () => {
    const state = stateWith('Troubleshooting');
    state.inventoryDevices = [router, { id: 'dev-9', hostname: 'edge-9', managementIp: '10.0.0.9' }];
    state.selectedDeviceId = 'dev-9';
    return state;
  };
  const withTab = (state, fields) => {
    state.terminalTabs = [{ id: 't1', device: router, sessionId: 'session-1', workSessionId: null, workSessionTabId: null,
      workSessionLinkSessionId: null, sessionRecord: { id: 'history-7' }, ...fields }];
    state.activeTabId = 't1';
    return state;
  };
  for (const [name, fields, terminalSessionId] of [
    ['joined tab gives its link id', { workSessionId: 'ws-1', workSessionTabId: 'wst-a', workSessionLinkSessionId: 'wst-link' }, 'wst-link'],
    ['joined tab without link gives its tab id', { workSessionId: 'ws-1', workSessionTabId: 'wst-a' }, 'wst-a'],
    ['joined tab without either gives its session', { workSessionId: 'ws-1' }, 'session-1'],
    ['tab of another Work Session gives its session', { workSessionId: 'ws-2', workSessionLinkSessionId: 'wst-link' }, 'session-1'],
  ]) {
    test(name, () => {
      const context = timelineNoteContext(withTab(base(), fields), { id: 'ws-1' });
      assert.deepEqual(context, { deviceId: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1', terminalSessionId, sessionHistoryId: 'history-7' });
    });
  }
  test('a tab without device falls back to the selected device without ids', () => {
    const context = timelineNoteContext(withTab(base(), { device: null }), { id: 'ws-1' });
    assert.deepEqual(context, { deviceId: 'dev-9', hostname: 'edge-9', managementIp: '10.0.0.9', terminalSessionId: null, sessionHistoryId: null });
  });
  test('no device at all gives none everywhere', () => {
    const context = timelineNoteContext(createPageState(), { id: 'ws-1' });
    assert.deepEqual(context, { deviceId: null, hostname: null, managementIp: null, terminalSessionId: null, sessionHistoryId: null });
  });
});

describe('context dialog values', () => {
  const ws = { id: 'ws-2', customer: 'ACME', circuitService: 'CIR-9', product: 'IP Transit', objective: 'turn up' };
  test('provisioning fields fall back to the Work Session', () => {
    assert.deepEqual(contextFieldValues('Provisioning', ws, { bandwidth: '10G', provisioningStatus: '' }), {
      provisioningContextCustomer: 'ACME', provisioningContextCircuitIdentifier: 'CIR-9', provisioningContextOrderReference: '',
      provisioningContextProduct: 'IP Transit', provisioningContextBandwidth: '10G', provisioningContextEndpoints: '',
      provisioningContextNextStep: '', provisioningContextStatus: 'Planned',
    });
  });
  test('troubleshooting problem falls back to the objective, own values win', () => {
    const values = contextFieldValues('Troubleshooting', ws, { ticket: 'INC-1', investigationStatus: 'Mitigated' });
    assert.equal(values.troubleshootingContextProblem, 'turn up');
    assert.equal(values.troubleshootingContextTicket, 'INC-1');
    assert.equal(values.troubleshootingContextStatus, 'Mitigated');
    assert.equal(contextFieldValues('Troubleshooting', ws, { problem: 'loss' }).troubleshootingContextProblem, 'loss');
  });
  test('the save request keeps the fields as typed and defaults the status', () => {
    const typed = { troubleshootingContextTicket: '  INC-2 ', troubleshootingContextProblem: 'drops\n', troubleshootingContextStatus: '' };
    assert.deepEqual(contextSaveRequest('Troubleshooting', 'ws-1', (id) => typed[id] ?? ''), {
      workSessionId: 'ws-1', ticket: '  INC-2 ', problem: 'drops\n', impact: '', nextStep: '', investigationStatus: 'Open',
    });
  });
  test('Save only while Active or Paused', () => {
    assert.deepEqual(['Active', 'Paused', 'Completed', 'Archived', undefined].map((status) => contextSaveAllowed({ status })),
      [true, true, false, false, false]);
  });
});
