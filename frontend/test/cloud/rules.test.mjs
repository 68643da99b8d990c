import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { cloudEventPayload, cloudEventType, redactSensitiveText } from '../../src/cloud/events.js';
import { sensitiveTextCases } from '../support/sensitive-text-cases.mjs';
import {
  abbreviateIdentifier, traceHasPendingChanges, traceReference, traceRevision, traceSectionView, tracePublishedMessage,
} from '../../src/cloud/trace.js';
import {
  isWorkspaceChoiceAllowed, preferredWorkspaceId, shouldSendResumeEvent, syncWorkspaceSource, workspaceDialogView,
} from '../../src/cloud/workspaces.js';

describe('event forwarding', () => {
  test('cloud event types', () => {
    for (const [type, expected] of [
      ['command_executed', 'terminal.command'], ['output_received', 'terminal.output'],
      ['note_added', 'note.created'], ['bookmark_added', 'bookmark.created'],
      ['work_session_paused', 'work_session.paused'], ['work_session_resumed', 'work_session.resumed'],
      ['work_session_completed', 'work_session.completed'], ['work_session_created', 'work.session.created'],
      ['work_session_archived', 'work.session.archived'], ['device_session_switched', 'device.session.switched'],
      ['ssh_session_started', 'ssh.session.started'], ['constructor', 'constructor'],
    ]) assert.equal(cloudEventType(type), expected, type);
  });

  test('redaction: the trace\'s markers anywhere, as in the shared table, and the word "pass"', () => {
    const red = '[redacted sensitive terminal text]';
    for (const { text, sensitive } of sensitiveTextCases.markers) {
      assert.equal(redactSensitiveText(text), sensitive ? red : text, text);
    }
    for (const [text, expected] of [
      ['show token', red], ['set Api-Key abc', red], ['PASSWORD: x', red], ['enable pass 7', red],
      ['crypto private-key rsa', red], ['Token: 42', red], ['secret', red], ['apikey=1', red],
      ['show passwords', red], ['credentials list', red], ['show tokens', red], ['export DB_PASSWORD=P5', red],
      ['bypass on', 'bypass on'], ['show interfaces', 'show interfaces'], ['', ''],
    ]) assert.equal(redactSensitiveText(text), expected, text);
    assert.equal(redactSensitiveText(null), null);
    assert.equal(redactSensitiveText(undefined), undefined);
  });

  test('payload keys in order, nulls for missing, output only for output events, texts redacted', () => {
    const command = cloudEventPayload({ id: 'tl-1', workSessionId: 'ws-1', eventType: 'command_executed',
      hostname: 'edge-1', command: 'show token', summary: 'Ran show token', occurredAt: '2026-03-04 10:00:00',
      output: 'ignored' });
    assert.deepEqual(Object.keys(command), ['desktopTimelineEventId', 'desktopWorkSessionId', 'deviceId', 'hostname',
      'managementIp', 'terminalSessionId', 'sessionHistoryId', 'command', 'summary', 'occurredAt']);
    assert.deepEqual(Object.values(command), ['tl-1', 'ws-1', null, 'edge-1', null, null, null,
      '[redacted sensitive terminal text]', '[redacted sensitive terminal text]', '2026-03-04 10:00:00']);
    const output = cloudEventPayload({ id: 'tl-2', eventType: 'output_received', output: 'secret 5',
      outputSummary: { hasOutput: true } });
    assert.deepEqual(Object.keys(output).slice(-2), ['output', 'outputSummary']);
    assert.equal(output.output, '[redacted sensitive terminal text]');
    assert.deepEqual(output.outputSummary, { hasOutput: true });
  });
});

describe('workspace choice', () => {
  const list = { workspaces: [{ id: 'w1', name: 'NOC', type: 'team' }, { id: 'w2', name: 'Lab', type: '' }],
    defaultWorkspaceId: ' w2 ' };
  test('preferred: own workspace, else the default, trimmed', () => {
    assert.equal(preferredWorkspaceId({ cloudWorkspaceId: ' w1 ' }, 'w2'), 'w1');
    assert.equal(preferredWorkspaceId({ cloudWorkspaceId: null }, ' w2 '), 'w2');
    assert.equal(preferredWorkspaceId(null, undefined), '');
  });

  test('choice allowed: any non-empty id until a trace is published, then only the bound one', () => {
    const published = { lastCloudTraceId: 'tr-1', cloudWorkspaceId: 'w1' };
    for (const [ws, chosen, fallback, expected] of [
      [{}, 'w2', '', true], [{}, '  ', 'w1', false], [published, ' w1 ', '', true], [published, 'w2', 'w2', false],
      [{ lastCloudTraceId: 'tr-1' }, 'w2', 'w2', true], [{ lastCloudTraceId: 'tr-1' }, 'w2', 'w1', false],
    ]) assert.equal(isWorkspaceChoiceAllowed(ws, chosen, fallback), expected, JSON.stringify([ws, chosen, fallback]));
  });

  test('dialog view: selection, lock, notice and confirm button', () => {
    const fresh = workspaceDialogView({ syncEnabled: false }, list);
    assert.deepEqual([fresh.selectedId, fresh.locked, fresh.confirmLabel, fresh.confirmDisabled],
      ['w2', false, 'Enable sync', false]);
    assert.equal(fresh.notice, 'The selected Workspace will own this Work Session and its derived artifacts.');
    assert.equal(workspaceDialogView({ cloudWorkspaceId: 'gone' }, list).selectedId, 'w1');
    const locked = workspaceDialogView({ syncEnabled: true, cloudWorkspaceId: 'w1', lastCloudTraceId: 't' }, list);
    assert.deepEqual([locked.selectedId, locked.selectDisabled, locked.confirmLabel, locked.confirmDisabled],
      ['w1', true, 'Revalidate', false]);
    assert.equal(locked.notice, 'Workspace locked by the published Operational Trace.');
    const lockedGone = workspaceDialogView({ cloudWorkspaceId: 'gone', lastCloudTraceId: 't' }, list);
    assert.equal(lockedGone.confirmDisabled, true);
  });

  test('sync workspace source by caller', () => {
    const own = { cloudWorkspaceId: 'w1', cloudWorkspaceName: '' };
    assert.equal(syncWorkspaceSource(own, { confirmWorkspace: true }, null).source, 'dialog');
    assert.equal(syncWorkspaceSource({}, { confirmWorkspace: false }, null).source, 'dialog');
    assert.deepEqual(syncWorkspaceSource(own, { confirmWorkspace: false }, { defaultWorkspaceName: 'NOC' }),
      { source: 'own', workspace: { id: 'w1', name: 'NOC' } });
    assert.deepEqual(syncWorkspaceSource(own, { confirmWorkspace: false }, null).workspace, { id: 'w1', name: 'w1' });
    assert.equal(syncWorkspaceSource(own, { workspace: { id: 'w9', name: 'X' } }, null).workspace.id, 'w9');
  });

  test('resume event: first sync or a changed back-end id, and only when asked', () => {
    const synced = { syncEnabled: true, backendWorkSessionId: 'b1' };
    assert.equal(shouldSendResumeEvent({ syncEnabled: false }, synced, true), true);
    assert.equal(shouldSendResumeEvent(synced, synced, true), false);
    assert.equal(shouldSendResumeEvent(synced, { ...synced, backendWorkSessionId: 'b2' }, true), true);
    assert.equal(shouldSendResumeEvent({ syncEnabled: false }, synced, false), false);
  });
});

describe('Operational Trace', () => {
  test('reference, revision and message, revision 0 known', () => {
    assert.equal(traceReference({ sha256: 'aa', traceId: 't' }), 'aa');
    assert.equal(traceReference({ contentSha256: 'bb', trace_id: 't' }), 'bb');
    assert.equal(traceReference({ trace_id: 't1', traceId: 't2' }), 't1');
    assert.equal(traceReference({}), 'accepted');
    assert.equal(traceRevision({ revision_number: 0, revisionNumber: 4 }, {}), 0);
    assert.equal(traceRevision({}, { lastCloudTraceRevision: 3 }), 3);
    assert.equal(traceRevision({}, { lastCloudTraceRevision: null }), null);
    assert.equal(tracePublishedMessage('CHG-1', 0, 'aa'), 'Operational Trace published as revision 0 for CHG-1: aa.');
    assert.equal(tracePublishedMessage('CHG-1', null, 'accepted'), 'Operational Trace published for CHG-1: accepted.');
  });

  test('abbreviateIdentifier', () => {
    assert.equal(abbreviateIdentifier('  '), '-');
    assert.equal(abbreviateIdentifier(' 12345678901234567 '), '12345678901234567');
    assert.equal(abbreviateIdentifier('123456789012345678'), '12345678...345678');
  });

  test('pending changes over the stored time forms', () => {
    const ws = { lastCloudTraceEmittedAt: '2026-03-04 10:00:00' };
    assert.equal(traceHasPendingChanges(ws, ['2026-03-04 09:59:59', null, 'junk']), false);
    assert.equal(traceHasPendingChanges(ws, ['2026-03-04 10:00:01']), true);
    assert.equal(traceHasPendingChanges(ws, ['2026-03-04T10:30:00+01:00']), false);
    assert.equal(traceHasPendingChanges(ws, ['2026-03-04T10:30:00Z']), true);
    assert.equal(traceHasPendingChanges({ lastCloudTraceEmittedAt: 'soon' }, ['2030-01-01 00:00:00']), false);
  });

  test('section rows: present values, shortened ids, whole revision and time', () => {
    const ws = { syncEnabled: true, cloudWorkspaceName: 'NOC', lastCloudTraceId: 'trace-0123456789abcdef',
      lastCloudTraceRevision: 0, lastCloudTraceEmittedAt: '2026-03-04 10:00:00', backendWorkSessionId: 'b1' };
    const v = traceSectionView(ws, true);
    assert.equal(v.state, 'changes pending');
    assert.deepEqual(v.rows.map((r) => [r.label, r.value]), [['Workspace', 'NOC'], ['Trace', 'trace-01...abcdef'],
      ['Revision', 'r0'], ['Emitted', '2026-03-04 10:00:00'], ['Changes', 'Yes'], ['Backend WS', 'b1']]);
    assert.equal(v.rows[1].title, 'trace-0123456789abcdef');
    const unpublished = traceSectionView({ syncEnabled: true }, false);
    assert.deepEqual([unpublished.shown, unpublished.state, unpublished.rows.length], [true, 'not published', 0]);
    assert.equal(traceSectionView({ syncEnabled: false }, false).shown, false);
    assert.equal(traceSectionView({ lastCloudTraceId: 't' }, false).state, 'current');
  });
});
