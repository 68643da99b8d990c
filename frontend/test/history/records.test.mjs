// Recordings as data: normalisation, the save payload, the stream line, the dialog's order
// and texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildSessionSavePayload, fullOutputText, hasSessionHistory, historyEntryMeta, historyItemLabel,
  newSessionHistoryId, normalizeCommandRecord, normalizeSessionRecord, outputPreview, streamLine,
} from '../../src/history/records.js';

// The dialog shows local times; this file reads them in UTC.
process.env.TZ = 'UTC';

const NOW = '2026-03-01T10:00:00.000Z';

test('a stored recording with its fields missing', () => {
  assert.deepEqual(normalizeSessionRecord({ commands: [{}] }, true, NOW), {
    id: '', workSessionId: null, deviceId: '', hostname: '-', managementIp: '-', vendor: '-', role: '-', location: '-',
    startedAt: NOW, endedAt: null, status: 'ended', rawTerminalStream: '',
    commands: [{
      workSessionId: null, command: '', rawInput: '', submittedCommand: '', normalizedCommand: '',
      normalizationConfidence: 1, parserVersion: 'legacy-session-history', rawTerminalOutput: '', timestamp: NOW,
      endedAt: null, output: '', outputBytes: 0, outputTruncated: false,
      outputSummary: { outputLines: 0, outputBytes: 0, hasOutput: false, hasError: false, hasWarning: false, truncated: false },
    }],
  });
  assert.deepEqual(normalizeSessionRecord(null, false, NOW).commands, []);
});

test('statuses read back, with and without the interrupted rule', () => {
  const cases = [
    // [stored status, stored end, interrupted rule, status, end]
    ['active', null, true, 'interrupted', '2026-02-01T09:00:00.000Z'],
    ['active', '2026-02-01T09:30:00.000Z', true, 'interrupted', '2026-02-01T09:30:00.000Z'],
    ['active', null, false, 'active', null],
    ['ended', null, true, 'ended', null],
    ['continued', '2026-02-01T09:30:00.000Z', true, 'continued', '2026-02-01T09:30:00.000Z'],
    [undefined, null, true, 'ended', null],
  ];
  for (const [status, endedAt, rule, expectedStatus, expectedEnd] of cases) {
    const read = normalizeSessionRecord({ id: 'history-1', startedAt: '2026-02-01T09:00:00.000Z', status, endedAt }, rule, NOW);
    assert.deepEqual([read.status, read.endedAt], [expectedStatus, expectedEnd], `${status} ${rule}`);
  }
});

test('command fields read back', () => {
  const cases = [
    [{ command: 'show ver', normalizationConfidence: null }, { normalizationConfidence: 1, submittedCommand: 'show ver', normalizedCommand: 'show ver' }],
    [{ command: 'x', normalizationConfidence: 0.65, parserVersion: '' }, { normalizationConfidence: 0.65, parserVersion: 'legacy-session-history' }],
    [{ command: 'x', submittedCommand: 'sh x', parserVersion: 'terminal-command-capture-v2' }, { submittedCommand: 'sh x', normalizedCommand: 'x', parserVersion: 'terminal-command-capture-v2' }],
    [{ command: 'x', output: 'error', outputBytes: 9 }, { outputSummary: { outputLines: 1, outputBytes: 9, hasOutput: true, hasError: true, hasWarning: false, truncated: false } }],
  ];
  for (const [stored, expected] of cases) {
    const read = normalizeCommandRecord(stored, NOW);
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(read[key], value, `${JSON.stringify(stored)} ${key}`);
  }
  const summary = { outputLines: 4, outputBytes: 1, hasOutput: true, hasError: false, hasWarning: false, truncated: false };
  assert.equal(normalizeCommandRecord({ command: 'x', outputSummary: summary }, NOW).outputSummary, summary);
});

test('the save payload leaves the page-only fields behind and keeps "active"', () => {
  const payload = buildSessionSavePayload({
    id: 'history-1', status: 'active', startedAt: NOW, commands: [
      { command: 'show ver', output: 'a', outputBytes: 1, outputTimelineRecorded: true, outputTimelineTimer: 7 },
    ],
  }, NOW);
  assert.equal(payload.status, 'active');
  assert.equal('outputTimelineRecorded' in payload.commands[0], false);
  assert.equal('outputTimelineTimer' in payload.commands[0], false);
  assert.equal(payload.commands[0].outputSummary.outputLines, 1);
});

test('the raw stream line', () => {
  assert.equal(streamLine(NOW, 'output', 'a "b"\\\r\n\x1b[0m'),
    '{"timestamp":"2026-03-01T10:00:00.000Z","direction":"output","data":"a \\"b\\"\\\\\\r\\n\\u001b[0m"}\n');
});

test('recording ids', () => {
  assert.equal(newSessionHistoryId('session-1', { randomUUID: () => 'u-1' }), 'history-u-1');
  assert.match(newSessionHistoryId('session-1'), /^history-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
});

test('preview, full output, label and meta', () => {
  const command = { command: 'show log', timestamp: '2026-03-01T10:00:00.000Z', output: '\r\n1  \r\n\r\n2\n3\n4\n5\n6\n7\n  \n' };
  assert.equal(outputPreview(command), '1\n\n2\n3\n4\n5');
  assert.equal(fullOutputText(command), '1  \n\n2\n3\n4\n5\n6\n7');
  // A short output is its preview: the dialog offers no full output.
  assert.equal(outputPreview({ output: '\n\nup\n' }), '\nup');
  assert.equal(fullOutputText({ output: '\n\nup\n' }), '\nup');
  assert.equal(outputPreview({ output: '\n \n' }), '');
  assert.equal(historyItemLabel({ hostname: 'R1', managementIp: '10.0.0.1' }, command), '01/03/2026 10:00:00 - R1 (10.0.0.1) - show log');
  assert.equal(historyItemLabel({}, {}), '- - - (-) - -');
  assert.equal(historyEntryMeta({ outputLines: 2, outputBytes: 30, hasOutput: true, hasError: true, hasWarning: true, truncated: true }),
    '2 output lines - 30 bytes - error - warning - truncated');
  assert.equal(hasSessionHistory({ sessionHistoryRecords: [], terminalTabs: [{ sessionRecord: null }] }), false);
  assert.equal(hasSessionHistory({ sessionHistoryRecords: [], terminalTabs: [{ sessionRecord: {} }] }), true);
});
