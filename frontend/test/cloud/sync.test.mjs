import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createCloudSync } from '../../src/cloud/sync.js';
import { createTraceSummary } from '../../src/cloud/trace-summary.js';
import { isRejectedAuthorization } from '../../src/cloud/status.js';
import { createPageState } from '../../src/core/state.js';

const synced = { id: 'ws-1', reference: 'CHG-1', status: 'Active', syncEnabled: true, backendWorkSessionId: 'b1',
  cloudWorkspaceId: 'w1', cloudWorkspaceName: 'NOC' };

/** The sync over a scripted invoke; `answers[command]` is an answer, a function of the args, or an Error. */
function fixture(answers, workSessions = [synced]) {
  const state = createPageState();
  state.cloudStatus = { backendUrl: 'https://c.example', paired: true, installation: { defaultWorkspaceName: 'Home' },
    user: null, state: 'paired' };
  state.workSessions = workSessions.map((w) => ({ ...w }));
  const calls = [];
  const messages = [];
  const prompts = [];
  const dialogs = [];
  const sync = createCloudSync({
    state,
    invoke: async (command, args) => {
      calls.push([command, args]);
      const a = answers[command];
      if (a instanceof Error) throw a.message;
      return typeof a === 'function' ? a(args) : a;
    },
    writeStatusLine: (t) => messages.push(t),
    showAuthorizationPrompt: (t = 'default') => prompts.push(t),
    noteCloudAuthorizationFailure: (error) => {
      if (isRejectedAuthorization(error)) state.cloudStatus = { ...state.cloudStatus, paired: false, state: 'reauthorization_required' };
    },
    renderPanel: () => {},
    chooseWorkspace: async (ws, list) => { dialogs.push(list); return list.workspaces[0]; },
    sealWorkSessionHistory: () => calls.push(['seal']),
    buildTraceSummary: async (ws) => `summary of ${ws.id}`,
    getFocusedWorkSession: () => null,
    log: { warn: () => {} },
  });
  return { state, sync, calls, messages, prompts, dialogs, sent: (c) => calls.filter(([n]) => n === c) };
}

const syncAnswer = (extra = {}) => ({ workSessionId, workspaceId, workspaceName }) => ({
  workSession: { id: workSessionId, reference: 'CHG-1', status: 'Active', syncEnabled: true,
    backendWorkSessionId: 'b1', cloudWorkspaceId: workspaceId, cloudWorkspaceName: workspaceName, ...extra },
  backendWorkSessionId: 'b1', idempotent: false });

describe('syncWorkSession', () => {
  test('panel sync of a local Work Session: the dialog, the awaited resume event, the message', async () => {
    const local = { id: 'ws-1', reference: 'CHG-1', status: 'Active', syncEnabled: false };
    const f = fixture({ cloud_installation_workspaces: { workspaces: [{ id: 'w1', name: 'NOC', workspaceType: 'team' }] },
      cloud_work_session_sync: syncAnswer(), cloud_work_session_event: {} }, [local]);
    const record = await f.sync.syncWorkSession(local);
    assert.equal(f.dialogs.length, 1);
    assert.deepEqual(f.sent('cloud_work_session_sync')[0][1], { workSessionId: 'ws-1', workspaceId: 'w1', workspaceName: 'NOC' });
    assert.deepEqual(f.sent('cloud_work_session_event')[0][1], { workSessionId: 'ws-1', eventType: 'work_session.resumed',
      payload: { desktopWorkSessionId: 'ws-1', reference: 'CHG-1' } });
    assert.equal(f.messages.at(-1), 'Cloud sync verified for Work Session CHG-1.');
    assert.equal(record.syncEnabled, true);
    assert.equal(f.state.workSessions[0].backendWorkSessionId, 'b1');
  });

  test('a resync that keeps the back-end id sends no resume event; creation sends none and asks nothing', async () => {
    const f = fixture({ cloud_installation_workspaces: { workspaces: [{ id: 'w1', name: 'NOC' }] },
      cloud_work_session_sync: syncAnswer(), cloud_work_session_event: {} });
    await f.sync.syncWorkSession(synced);
    assert.equal(f.sent('cloud_work_session_event').length, 0);
    const created = { id: 'ws-2', reference: 'NEW', syncEnabled: false };
    const c = fixture({ cloud_work_session_sync: syncAnswer(), cloud_work_session_event: {} }, [created]);
    await c.sync.syncWorkSession(created, { announce: false, confirmWorkspace: false, sendResumeEvent: false,
      workspace: { id: 'w7', name: 'Seven' } });
    assert.deepEqual([c.dialogs.length, c.sent('cloud_work_session_event').length, c.messages.length], [0, 0, 0]);
    assert.equal(c.sent('cloud_work_session_sync')[0][1].workspaceId, 'w7');
  });

  test('not paired prompts; a rejected sync flips the status and says why', async () => {
    const f = fixture({ cloud_work_session_sync: new Error('Pair this Desktop before enabling Cloud sync.') });
    f.state.cloudStatus = { ...f.state.cloudStatus, paired: false };
    assert.equal(await f.sync.syncWorkSession(synced), null);
    assert.deepEqual(f.prompts, ['default']);
    f.state.cloudStatus = { ...f.state.cloudStatus, paired: true };
    assert.equal(await f.sync.syncWorkSession(synced, { confirmWorkspace: false }), null);
    assert.equal(f.messages.at(-1), 'Cloud Work Session sync failed: Pair this Desktop before enabling Cloud sync.');
    assert.equal(f.state.cloudStatus.state, 'reauthorization_required');
  });

  test('workspace list failures and an empty list', async () => {
    const f = fixture({ cloud_installation_workspaces: new Error('Installation authorization was rejected. Pair this Desktop again in Cloud settings.') });
    assert.equal(await f.sync.loadAuthorizedWorkspaces(), null);
    assert.equal(f.messages[0], 'Could not load authorized Workspaces: Installation authorization was rejected. Pair this Desktop again in Cloud settings.');
    assert.deepEqual(f.prompts, ['Portal authorization is no longer valid. Authorize this Terminal CLI again.']);
    const empty = fixture({ cloud_installation_workspaces: { workspaces: [{ name: 'no id' }] } });
    assert.equal(await empty.sync.loadAuthorizedWorkspaces(), null);
    assert.deepEqual(empty.messages, ['No writable Workspace is available for this installation.']);
  });
});

describe('updates and events only for synced Work Sessions', () => {
  test('update and event of a local Work Session send nothing; a failed update is reported', async () => {
    const local = { id: 'ws-2', syncEnabled: false, backendWorkSessionId: 'b2' };
    const f = fixture({ cloud_work_session_update: new Error('Sync this Work Session before updating it in the Backend.'),
      cloud_work_session_event: {} }, [synced, local]);
    assert.equal(await f.sync.updateCloudWorkSession(local), null);
    assert.equal(await f.sync.forwardTimelineEvent({ id: 'e', workSessionId: 'ws-2', eventType: 'note_added' }), false);
    assert.equal(f.calls.length, 0);
    assert.equal(await f.sync.updateCloudWorkSession(synced), null);
    assert.equal(f.messages.at(-1), 'Cloud Work Session update failed: Sync this Work Session before updating it in the Backend.');
    assert.equal(await f.sync.forwardTimelineEvent({ id: 'e', workSessionId: 'ws-1', eventType: 'command_executed',
      command: 'show token' }), true);
    const [, sent] = f.sent('cloud_work_session_event')[0];
    assert.equal(sent.eventType, 'terminal.command');
    assert.equal(sent.payload.command, '[redacted sensitive terminal text]');
  });

  test('a rejected event flips the status to reauthorization_required without a message', async () => {
    const f = fixture({ cloud_work_session_event: new Error('Pair this Desktop before sending Cloud events.') });
    assert.equal(await f.sync.sendCloudEvent('ws-1', 'note.created', {}), false);
    assert.equal(f.state.cloudStatus.state, 'reauthorization_required');
    assert.deepEqual(f.messages, []);
  });
});

describe('publishOperationalTrace', () => {
  test('a double click sends one emit; the second publish names the first trace', async () => {
    let traceNo = 0;
    // The back end answers a sync with the whole stored record, trace fields included.
    const f = fixture({
      cloud_work_session_sync: ({ workSessionId }) => ({ workSession: f.state.workSessions.find((w) => w.id === workSessionId) }),
      cloud_operational_trace_emit: ({ request }) => {
        traceNo += 1;
        return { ok: true, trace: { trace_id: 'tr-1', revision_number: traceNo - 1 },
          workSession: { ...synced, lastCloudTraceId: 'tr-1', lastCloudTraceRevision: traceNo - 1, seenTrace: request.traceId } };
      },
    });
    await Promise.all([f.sync.publishOperationalTrace(f.state.workSessions[0]), f.sync.publishOperationalTrace(f.state.workSessions[0])]);
    const emits = f.sent('cloud_operational_trace_emit');
    assert.equal(emits.length, 1);
    assert.deepEqual(emits[0][1], { request: { workSessionId: 'ws-1', traceId: null, summary: 'summary of ws-1' } });
    assert.ok(f.calls.findIndex(([c]) => c === 'seal') < f.calls.findIndex(([c]) => c === 'cloud_operational_trace_emit'));
    assert.equal(f.messages.at(-1), 'Operational Trace published as revision 0 for CHG-1: tr-1.');
    await f.sync.publishOperationalTrace(f.state.workSessions[0]);
    assert.equal(f.sent('cloud_operational_trace_emit')[1][1].request.traceId, 'tr-1');
  });

  test('a reply without hash or id says accepted; an emit failure is reported', async () => {
    const f = fixture({ cloud_work_session_sync: syncAnswer(), cloud_operational_trace_emit: { ok: true } });
    await f.sync.publishOperationalTrace(f.state.workSessions[0]);
    assert.equal(f.messages.at(-1), 'Operational Trace published for CHG-1: accepted.');
    const bad = fixture({ cloud_work_session_sync: syncAnswer({ status: 'Completed' }),
      cloud_operational_trace_emit: new Error('Pair this Desktop before emitting Operational Traces.') });
    await bad.sync.publishOperationalTrace(bad.state.workSessions[0]);
    assert.equal(bad.sent('seal').length, 0, 'a completed Work Session has nothing to flush');
    assert.equal(bad.messages.at(-1), 'Operational Trace emit failed: Pair this Desktop before emitting Operational Traces.');
    assert.equal(bad.state.cloudStatus.state, 'reauthorization_required');
  });
});

test('the trace summary takes the full figures, not the newest records in memory or in the history list', async () => {
  const commands = Array.from({ length: 25 }, (_, i) => ({ command: `show ${i}`, workSessionId: 'ws-1',
    output: i < 22 ? 'x' : '', truncated: i === 3 || i === 24 }));
  // 24 recordings of the Work Session and one of another that holds a command of it; the
  // history list, like the back end's, answers only the newest 20 of all.
  const history = [
    ...commands.slice(0, 24).map((command, i) => ({ id: `sh-${i}`, workSessionId: 'ws-1', commands: [command] })),
    { id: 'sh-24', workSessionId: null, commands: [commands[24], { command: 'other', workSessionId: 'ws-9' }] },
  ];
  const seen = [];
  const build = createTraceSummary({
    invoke: async (command, args) => {
      seen.push([command, args]);
      if (command === 'work_session_summary') {
        return { workSessionId: 'ws-1', devicesInvolved: 3, terminalSessions: 2, commands: 25, warnings: 4, errors: 1, evidence: 6 };
      }
      if (command === 'work_session_export') return JSON.stringify({ workSession: { id: 'ws-1' }, sessionHistory: history }, null, 2);
      if (command === 'session_history_list') return history.slice(-20);
      throw `no command ${command}`;
    },
    summaryInputs: async () => ({ figures: { devices: 1, sshSessions: 1, commands: 20, withOutput: 20, warnings: 0, errors: 0, truncated: 0, evidence: 0 } }),
    aggregateOutputSummaries: (list) => ({
      withOutput: list.filter((c) => c.output).length, truncated: list.filter((c) => c.truncated).length }),
    buildWorkSessionSummary: (ws, inputs) => JSON.stringify(inputs.figures),
  });
  assert.equal(await build({ id: 'ws-1' }), JSON.stringify({ devices: 3, sshSessions: 2, commands: 25, withOutput: 22,
    warnings: 4, errors: 1, truncated: 2, evidence: 6 }));
  assert.deepEqual(seen[0], ['work_session_summary', { workSessionId: 'ws-1' }]);
});
