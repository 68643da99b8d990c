import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { getFocusedWorkSession, loadWorkSessions } from '../../src/core/loaders.js';
import { createPageState } from '../../src/core/state.js';
import { planWorkSessionActivation } from '../../src/worksessions/activation.js';
import {
  focusAfterArchive, normalizeWorkSession, workSessionName,
  workSessionReferenceById, workSessionTypeLabel,
} from '../../src/worksessions/records.js';

describe('normalizeWorkSession', () => {
  test('defaults, the session_type key, and a trace revision of 0 kept', () => {
    const ws = normalizeWorkSession({ id: 'ws-1', session_type: 'Audit', lastCloudTraceRevision: 0,
      linkedDevices: [{ deviceId: 'd1', terminalSessionId: 'wst-1' }] });
    assert.equal(ws.sessionType, 'Audit');
    assert.equal(ws.lastCloudTraceRevision, 0);
    assert.equal(ws.status, 'Active');
    assert.equal(ws.cloudSyncStatus, 'local');
    assert.equal(ws.activeDurationSeconds, 0);
    assert.equal(ws.syncEnabled, false);
    assert.equal(ws.reference, '');
    assert.equal(ws.pausedAt, null);
    assert.equal(ws.cloudWorkspaceName, null);
    assert.deepEqual(ws.linkedDevices, [{ deviceId: 'd1', hostname: '', managementIp: '', terminalSessionId: 'wst-1', linkedAt: '' }]);
    const bare = normalizeWorkSession(undefined);
    assert.equal(bare.lastCloudTraceRevision, null);
    assert.deepEqual(bare.linkedDevices, []);
    assert.equal(normalizeWorkSession({ sessionType: 'Change', session_type: 'Audit' }).sessionType, 'Change');
  });

  test('names, type labels, references and history statuses', () => {
    assert.equal(workSessionName({ reference: 'INC-1', id: 'ws-1' }), 'INC-1');
    assert.equal(workSessionName({ reference: '', id: 'ws-1' }), 'ws-1');
    assert.equal(workSessionName(null), 'Work Session');
    assert.equal(workSessionTypeLabel('Review'), 'Review / Validation');
    assert.equal(workSessionTypeLabel(''), 'Work');
    assert.equal(workSessionTypeLabel('', '-'), '-');
    const state = { workSessions: [{ id: 'ws-1', reference: 'INC-1' }] };
    assert.equal(workSessionReferenceById(state, 'ws-1'), 'INC-1');
    assert.equal(workSessionReferenceById(state, 'ws-gone'), 'ws-gone');
    assert.equal(workSessionReferenceById(state, null), '');
  });
});

const ws = (id, status) => ({ id, status });

describe('focus rules', () => {
  test('load: kept when listed and unarchived, else Active, else Paused, else first unarchived; an Archived one never', async () => {
    const cases = [
      ['keeps a listed focus', [ws('a', 'Active'), ws('p', 'Paused')], 'p', false, 'p'],
      ['Active first', [ws('c', 'Completed'), ws('p', 'Paused'), ws('a', 'Active')], null, false, 'a'],
      ['Paused before Completed', [ws('c', 'Completed'), ws('p', 'Paused')], null, false, 'p'],
      ['an Archived focus moves', [ws('x', 'Archived'), ws('c', 'Completed')], 'x', false, 'c'],
      ['only Archived: none', [ws('x', 'Archived')], null, false, null],
      ['cleared on purpose stays cleared', [ws('a', 'Active')], null, true, null],
      ['a focus that is gone resets the flag', [ws('a', 'Active')], 'gone', true, 'a'],
    ];
    for (const [name, list, focused, cleared, expected] of cases) {
      const state = createPageState();
      state.focusedWorkSessionId = focused;
      state.workSessionFocusCleared = cleared;
      await loadWorkSessions({ state, invoke: async () => list, log: { warn() {} }, normalize: normalizeWorkSession });
      assert.equal(state.focusedWorkSessionId, expected, name);
      assert.equal(getFocusedWorkSession(state)?.id ?? null, expected, name);
    }
  });

  test('getFocusedWorkSession never answers an Archived one', () => {
    const state = { workSessions: [ws('x', 'Archived'), ws('p', 'Paused')], focusedWorkSessionId: 'x', workSessionFocusCleared: false };
    assert.equal(getFocusedWorkSession(/** @type {any} */ (state)).id, 'p');
  });

  test('after an archive: first Active, else first unarchived (not Paused first)', () => {
    assert.equal(focusAfterArchive({ workSessions: [ws('c', 'Completed'), ws('p', 'Paused'), ws('a', 'Active')] }), 'a');
    assert.equal(focusAfterArchive({ workSessions: [ws('x', 'Archived'), ws('c', 'Completed'), ws('p', 'Paused')] }), 'c');
    assert.equal(focusAfterArchive({ workSessions: [ws('x', 'Archived')] }), null);
  });

  test('a failed list keeps the records and stops further loads', async () => {
    const state = createPageState();
    state.workSessions = [ws('a', 'Active')];
    const warnings = [];
    let calls = 0;
    const c = { state, invoke: async () => { calls += 1; throw 'database is locked'; }, log: { warn: (...v) => warnings.push(v) } };
    await loadWorkSessions(c);
    await loadWorkSessions(c);
    assert.equal(calls, 1);
    assert.deepEqual(warnings, [['Work Session persistence is unavailable:', 'database is locked']]);
    assert.deepEqual(state.workSessions, [ws('a', 'Active')]);
  });
});

describe('planWorkSessionActivation', () => {
  test('pauses every other Active one, resumes a Paused target, only shows an Archived one', () => {
    const list = [ws('a1', 'Active'), ws('p', 'Paused'), ws('a2', 'Active'), ws('c', 'Completed'), ws('x', 'Archived')];
    const plan = (id) => planWorkSessionActivation({ workSessions: list }, list.find((w) => w.id === id))
      .map((s) => `${s.kind}:${s.workSession.id}`);
    assert.deepEqual(plan('p'), ['pause:a1', 'pause:a2', 'resume:p', 'focus:p']);
    assert.deepEqual(plan('a1'), ['pause:a2', 'focus:a1']);
    assert.deepEqual(plan('c'), ['focus:c']);
    assert.deepEqual(plan('x'), ['summary:x']);
  });
});
