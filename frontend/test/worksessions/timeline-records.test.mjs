import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  evidenceExcerpt, insertNewestFirst, normalizeEvidence, normalizeProvisioningContext, normalizeTimelineEvent,
  normalizeTroubleshootingContext, troubleshootingContextOf,
} from '../../src/worksessions/timeline-records.js';

const now = () => '2026-03-01T10:00:00.000Z';

describe('normalizers', () => {
  test('missing fields become none or empty, times default to now', () => {
    assert.deepEqual(normalizeTimelineEvent({ id: 7, eventType: 'note_added', summary: 'Note: x', outputSummary: 'bad' }, now), {
      id: '7', workSessionId: null, eventType: 'note_added', deviceId: null, hostname: null, managementIp: null,
      terminalSessionId: null, sessionHistoryId: null, command: null, output: '', outputSummary: null,
      summary: 'Note: x', occurredAt: '2026-03-01T10:00:00.000Z',
    });
    assert.deepEqual(normalizeEvidence(null, now), {
      id: '', workSessionId: '', deviceId: null, hostname: null, managementIp: null, terminalSessionId: null,
      sessionHistoryId: null, command: null, outputExcerpt: '', note: null, capturedAt: '2026-03-01T10:00:00.000Z',
    });
  });

  test('contexts take the asked id and their default status', () => {
    assert.deepEqual(normalizeTroubleshootingContext(null, 'ws-1'), {
      workSessionId: 'ws-1', ticket: '', problem: '', impact: '', nextStep: '', investigationStatus: 'Open', updatedAt: '',
    });
    const p = normalizeProvisioningContext({ workSessionId: 'ws-2', bandwidth: '1G' }, 'ws-9');
    assert.equal(p.workSessionId, 'ws-2');
    assert.equal(p.provisioningStatus, 'Planned');
    assert.equal(p.bandwidth, '1G');
    const cache = new Map([['ws-3', { ticket: 'INC1', investigationStatus: 'Resolved' }]]);
    assert.equal(troubleshootingContextOf(cache, 'ws-3').investigationStatus, 'Resolved');
    assert.equal(troubleshootingContextOf(cache, 'ws-4').investigationStatus, 'Open');
  });
});

describe('evidenceExcerpt', () => {
  const long = 'a'.repeat(3999);
  for (const [name, command, expected] of [
    ['carriage returns removed and trimmed', { output: '\r\n  show ip\r\nline\r\n ', command: 'x' }, 'show ip\nline'],
    ['no output takes the command', { output: '  \r\n', command: '  show version ' }, 'show version'],
    ['nothing at all', { output: null, command: '   ' }, ''],
    ['cut at 4000 characters', { output: 'b'.repeat(4005) }, 'b'.repeat(4000)],
    // An emoji is two UTF-16 units: it sits across unit 4000 and stays whole.
    ['emoji on the boundary kept whole', { output: `${long}😀tail` }, `${long}😀`],
  ]) {
    test(name, () => assert.equal(evidenceExcerpt(command), expected));
  }
});

describe('insertNewestFirst', () => {
  const at = (/** @type {any} */ e) => e.occurredAt;
  test('an older recording returning late lands below the newer one', () => {
    let list = [];
    list = insertNewestFirst(list, { id: 'b', occurredAt: '2026-03-01T10:00:02.000Z' }, at);
    list = insertNewestFirst(list, { id: 'a', occurredAt: '2026-03-01T10:00:01.000Z' }, at);
    list = insertNewestFirst(list, { id: 'c', occurredAt: '2026-03-01T10:00:03.000Z' }, at);
    list = insertNewestFirst(list, { id: 'a', occurredAt: '2026-03-01T10:00:01.000Z' }, at);
    assert.deepEqual(list.map((e) => e.id), ['c', 'b', 'a']);
  });

  test('25 events keep the newest 20, same times newest arrival first', () => {
    let list = [];
    for (let i = 1; i <= 25; i += 1) list = insertNewestFirst(list, { id: `e${i}`, occurredAt: '2026-03-01 10:00:00' }, at);
    assert.equal(list.length, 20);
    assert.equal(list[0].id, 'e25');
    assert.equal(list[19].id, 'e6');
  });
});
