import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createPageState } from '../../src/core/state.js';
import { createWorkSessionRecords } from '../../src/worksessions/recorder.js';

/**
 * A back end that stores what it is sent and hands it back with an id, failing the commands
 * listed in `failing`.
 */
function setup({ failing = {}, prompts = [] } = {}) {
  const state = createPageState();
  state.workSessions = [
    { id: 'ws-1', reference: 'TRB-1', sessionType: 'Troubleshooting', status: 'Active' },
    { id: 'ws-2', reference: 'PRV-2', sessionType: 'Provisioning', status: 'Paused' },
  ];
  state.focusedWorkSessionId = 'ws-1';
  const calls = [];
  const lines = [];
  const warnings = [];
  const forwarded = [];
  let n = 0;
  const records = createWorkSessionRecords({
    state,
    invoke: async (command, args) => {
      calls.push({ command, args });
      if (failing[command]) throw failing[command];
      n += 1;
      if (command === 'operational_timeline_record') return { ...args.event, id: `tl-${n}` };
      if (command === 'operational_evidence_record') return { ...args.evidence, id: `ev-${n}` };
      if (command.endsWith('_context_save')) return { ...args.request, updatedAt: '2026-03-01 10:00:00' };
      if (command.endsWith('_context_get')) return null;
      if (command === 'operational_timeline_list') return [{ id: 'tl-old', eventType: 'note_added', summary: 'Note: a', command: '' }];
      return [];
    },
    log: { warn: (...values) => warnings.push(values.join(' ')) },
    writeStatusLine: (text) => lines.push(text),
    prompt: () => (prompts.length ? prompts.shift() : null),
    renderPanel: () => {},
    forwardToCloud: (event) => forwarded.push(event.id),
    now: () => '2026-03-01T10:00:00.000Z',
  });
  const sent = (command) => calls.filter((c) => c.command === command);
  return { state, records, calls, lines, warnings, forwarded, sent };
}

describe('recordTimelineEvent', () => {
  test('the event Work Session, else the focused one, first in memory only when focused', async () => {
    const t = setup();
    const own = await t.records.recordTimelineEvent({ workSessionId: 'ws-2', eventType: 'note_added', summary: 'Note: a' });
    const fallback = await t.records.recordTimelineEvent({ eventType: 'note_added', summary: 'Note: b', occurredAt: '2026-03-01T09:00:00.000Z' });
    assert.equal(own?.workSessionId, 'ws-2');
    assert.equal(fallback?.workSessionId, 'ws-1');
    assert.equal(t.sent('operational_timeline_record')[0].args.event.occurredAt, '2026-03-01T10:00:00.000Z');
    assert.equal(t.sent('operational_timeline_record')[1].args.event.occurredAt, '2026-03-01T09:00:00.000Z');
    assert.deepEqual(t.state.timelineEvents.map((e) => e.summary), ['Note: b']);
    await Promise.resolve();
    await Promise.resolve();
    assert.deepEqual(t.forwarded, [own?.id, fallback?.id]);
  });

  test('an event of a tab that left the focused Work Session is not filed under it', async () => {
    const t = setup();
    const event = { eventType: 'command_executed', summary: 'R1 ran show clock' };
    assert.equal(await t.records.recordTimelineEvent(event, { leftWorkSessionId: 'ws-1' }), null);
    await Promise.resolve();
    await Promise.resolve();
    assert.deepEqual([t.calls.length, t.forwarded.length], [0, 0], 'neither stored nor sent to the cloud');
    // Another focused Work Session takes it; its own Work Session always does.
    t.state.focusedWorkSessionId = 'ws-2';
    assert.equal((await t.records.recordTimelineEvent(event, { leftWorkSessionId: 'ws-1' }))?.workSessionId, 'ws-2');
    t.state.focusedWorkSessionId = 'ws-1';
    assert.equal((await t.records.recordTimelineEvent({ ...event, workSessionId: 'ws-1' }, { leftWorkSessionId: 'ws-1' }))?.workSessionId, 'ws-1');
  });

  test('nothing is sent without type, summary, Work Session or while unavailable', async () => {
    const t = setup();
    assert.equal(await t.records.recordTimelineEvent({ eventType: 'note_added', summary: '' }), null);
    assert.equal(await t.records.recordTimelineEvent({ summary: 'Note: x' }), null);
    t.state.focusedWorkSessionId = null;
    t.state.workSessionFocusCleared = true;
    assert.equal(await t.records.recordTimelineEvent({ eventType: 'note_added', summary: 'Note: x' }), null);
    t.state.focusedWorkSessionId = 'ws-1';
    t.state.timelineAvailable = false;
    assert.equal(await t.records.recordTimelineEvent({ eventType: 'note_added', summary: 'Note: x' }), null);
    assert.equal(t.calls.length, 0);
  });

  test('a refused recording is quiet for the user', async () => {
    const t = setup({ failing: { operational_timeline_record: 'Work Session is completed.' } });
    assert.equal(await t.records.recordTimelineEvent({ eventType: 'note_added', summary: 'Note: x' }), null);
    assert.deepEqual(t.lines, []);
    assert.match(t.warnings[0], /^Could not record operational timeline event:/);
    assert.equal(t.state.timelineAvailable, true);
  });
});

describe('loading the lists', () => {
  test('loads normalize, a failed list empties it and turns the kind off for good', async () => {
    const t = setup({ failing: { operational_evidence_list: 'no table' } });
    t.state.evidenceRecords = [{ id: 'stale' }];
    await t.records.loadTimeline('ws-2');
    await t.records.loadEvidence('ws-2');
    assert.deepEqual(t.state.timelineEvents.map((e) => [e.id, e.workSessionId, e.command, e.occurredAt]),
      [['tl-old', null, null, '2026-03-01T10:00:00.000Z']]);
    assert.deepEqual(t.state.evidenceRecords, []);
    assert.equal(t.state.evidenceAvailable, false);
    assert.match(t.warnings[0], /^Operational evidence persistence is unavailable:/);
    await t.records.loadEvidence('ws-2');
    assert.deepEqual(t.calls.map((c) => c.command), ['operational_timeline_list', 'operational_evidence_list']);
    assert.equal(await t.records.recordEvidence({ workSessionId: 'ws-2', outputExcerpt: 'x' }), null);
  });
});

describe('notes and evidence', () => {
  test('a note carries the label, a blank answer records nothing', async () => {
    const t = setup({ prompts: ['  optic suspect ', '   ', null] });
    await t.records.addTimelineNote('note_added');
    await t.records.addTimelineNote('bookmark_added');
    await t.records.addTimelineNote('bookmark_added');
    assert.deepEqual(t.sent('operational_timeline_record').map((c) => c.args.event.summary), ['Note: optic suspect']);
    assert.deepEqual(t.lines, ['Note added to TRB-1']);
  });

  test('no focused Work Session for a note', async () => {
    const t = setup({ prompts: ['x'] });
    t.state.focusedWorkSessionId = null;
    t.state.workSessionFocusCleared = true;
    await t.records.addTimelineNote('bookmark_added');
    assert.deepEqual(t.lines, ['Create or select a Work Session before adding a timeline note.']);
  });

  test('a cancelled evidence note still captures, with its timeline event', async () => {
    const t = setup({ prompts: [null] });
    const record = { id: 'history-1', workSessionId: 'ws-2', deviceId: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1' };
    const stored = await t.records.captureCommandEvidence(record, { command: 'show log', output: 'line\r\n' });
    assert.deepEqual(t.sent('operational_evidence_record')[0].args.evidence, {
      workSessionId: 'ws-2', deviceId: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1', sessionHistoryId: 'history-1',
      command: 'show log', outputExcerpt: 'line', note: null, capturedAt: '2026-03-01T10:00:00.000Z',
    });
    assert.equal(stored?.note, null);
    assert.deepEqual(t.lines, ['Evidence captured: core-1']);
    await new Promise((resolve) => setImmediate(resolve));
    const event = t.sent('operational_timeline_record')[0].args.event;
    assert.equal(event.summary, 'core-1 evidence captured');
    assert.equal(event.eventType, 'evidence_captured');
    assert.equal(event.occurredAt, '2026-03-01T10:00:00.000Z');
    // ws-2 is not focused: nothing of it is kept in memory.
    assert.deepEqual(t.state.evidenceRecords, []);
  });

  test('evidence failures are shown', async () => {
    const t = setup({ prompts: ['n'], failing: { operational_evidence_record: 'disk full' } });
    assert.equal(await t.records.captureCommandEvidence({ id: 'h' }, { command: 'show', output: 'x' }), null);
    assert.deepEqual(t.lines, ['Evidence capture failed: disk full']);
    assert.match(t.warnings[0], /^Could not record operational evidence:/);
    t.lines.length = 0;
    await t.records.captureCommandEvidence({ id: 'h' }, { command: '  ', output: '' });
    t.state.focusedWorkSessionId = null;
    t.state.workSessionFocusCleared = true;
    await t.records.captureCommandEvidence({ id: 'h' }, { command: 'show', output: 'x' });
    assert.deepEqual(t.lines, ['No command output is available to capture.', 'Select a Work Session before capturing evidence.']);
  });
});

describe('contexts', () => {
  test('a get failure turns the kind off for good, a save failure does not', async () => {
    const t = setup({ failing: { troubleshooting_context_get: 'no table' } });
    assert.equal(await t.records.loadTroubleshootingContext('ws-1'), null);
    assert.equal(t.state.troubleshootingContextAvailable, false);
    assert.match(t.warnings[0], /^Troubleshooting context persistence is unavailable:/);
    assert.equal(await t.records.saveTroubleshootingContext({ workSessionId: 'ws-1' }), null);
    assert.equal(t.sent('troubleshooting_context_save').length, 0);

    const s = setup({ failing: { provisioning_context_save: 'Work Session is completed.' } });
    assert.equal(await s.records.saveProvisioningContext({ workSessionId: 'ws-2', customer: 'ACME' }), null);
    assert.deepEqual(s.lines, ['Provisioning context save failed: Work Session is completed.']);
    assert.equal(s.state.provisioningContextAvailable, true);
  });

  test('loads skip the wrong type and give defaults for none stored', async () => {
    const t = setup();
    assert.equal(await t.records.loadProvisioningContext('ws-1'), null);
    const context = await t.records.loadTroubleshootingContext('ws-1');
    assert.equal(context?.investigationStatus, 'Open');
    assert.deepEqual(t.calls.map((c) => c.command), ['troubleshooting_context_get']);
    const saved = await t.records.saveTroubleshootingContext({ workSessionId: 'ws-1', ticket: ' INC ', investigationStatus: 'Resolved' });
    assert.equal(t.records.contexts.troubleshooting.get('ws-1')?.ticket, ' INC ');
    assert.equal(saved?.investigationStatus, 'Resolved');
  });
});
