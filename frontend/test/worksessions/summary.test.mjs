// A zone three hours behind UTC all year: the summary prints local times.
process.env.TZ = 'America/Sao_Paulo';
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createPageState } from '../../src/core/state.js';
import {
  buildWorkSessionSummary, shortRecordId, summaryInputs, uniqueBy, workSessionCommands,
} from '../../src/worksessions/summary.js';

const noContexts = () => ({ troubleshooting: new Map(), provisioning: new Map() });
const summary = (/** @type {string} */ type, fields = {}) => ({ hasOutput: true, hasWarning: false, hasError: false, truncated: false, ...fields, type });

function summaryOf(state, ws, contexts = noContexts()) {
  state.workSessions = [ws];
  return buildWorkSessionSummary(ws, summaryInputs(state, ws, contexts));
}

const emptyChange = [
  'Work Session: CHG-1',
  'Type: Change',
  'Status: Active',
  'Customer: -',
  'Circuit / service: -',
  'Product: -',
  'Objective: -',
  'Engineer: -',
  '',
  'Devices:',
  '- None',
  '',
  'Activity:',
  '- SSH sessions: 0',
  '- Commands: 0',
  '- Commands with output: 0',
  '- Output warnings: 0',
  '- Output errors: 0',
  '- Truncated outputs: 0',
  '',
  'Timeline highlights:',
  '- None',
  '',
  'Evidence:',
  '- None',
  '',
  'Commands:',
  '- None',
  '',
  'Handoff draft:',
  'Change work on CHG-1 was captured in Halvion. 0 device(s) were involved, 0 command(s) were recorded, '
    + 'and 0 evidence item(s) were captured. Review the timeline highlights, Evidence, notes and bookmarks above before sending.',
].join('\n');

describe('buildWorkSessionSummary', () => {
  test('a Change Work Session with nothing recorded', () => {
    assert.equal(summaryOf(createPageState(), { id: 'ws-c1', reference: 'CHG-1', sessionType: 'Change', status: 'Active' }), emptyChange);
  });

  test('a Troubleshooting Work Session with context, devices, events, evidence and commands', () => {
    const state = createPageState();
    const ws = {
      id: 'ws-t1', reference: 'INC-42 core loss', sessionType: 'Troubleshooting', status: 'Paused', customer: 'ACME',
      circuitService: 'CIR-9', product: 'IP Transit', objective: 'restore core', engineer: 'Ana',
      linkedDevices: [
        { deviceId: 'dev-1', hostname: 'dup', managementIp: '', terminalSessionId: 'session-9', linkedAt: '2026-03-01 13:09:00' },
        { deviceId: 'dev-1', hostname: 'core-1', managementIp: '10.0.0.1', terminalSessionId: 'wst-1', linkedAt: '2026-03-01 13:00:00' },
      ],
    };
    state.sessionHistoryRecords = [
      { id: 'history-b', workSessionId: 'ws-t1', deviceId: 'dev-2', hostname: 'edge-2', managementIp: '',
        commands: [{ command: 'show int', timestamp: '2026-03-01T13:07:00.000Z', outputSummary: summary('b', { hasWarning: true, truncated: true }) }] },
      { id: 'history-a', workSessionId: 'ws-t1', deviceId: 'dev-1', hostname: 'core-1-rec', managementIp: '10.0.0.1',
        commands: [{ command: 'show log', timestamp: '2026-03-01T13:05:00.000Z', outputSummary: summary('a', { hasError: true }) }] },
      // Another Work Session's record that holds one command of this one.
      { id: 'history-x', workSessionId: 'ws-other', deviceId: 'dev-3', hostname: 'other',
        commands: [
          { command: 'ping', workSessionId: 'ws-t1', timestamp: '2026-03-01T13:06:00.000Z', outputSummary: summary('x', { hasOutput: false }) },
          { command: 'not ours', timestamp: '2026-03-01T13:06:30.000Z' },
        ] },
      { id: 'history-y', workSessionId: 'ws-other', deviceId: 'dev-4', hostname: 'unrelated', commands: [] },
    ];
    state.timelineEvents = [
      { id: 'tl-1234567890123456789', workSessionId: 'ws-t1', summary: 'Note: optic suspect', occurredAt: '2026-03-01T13:08:00.000Z' },
      { id: 'tl-other', workSessionId: 'ws-other', summary: 'elsewhere', occurredAt: '2026-03-01T13:08:30.000Z' },
      { id: 'tl-!!', workSessionId: 'ws-t1', summary: 'core-1 ran show log', occurredAt: '2026-03-01 13:05:00' },
    ];
    state.evidenceRecords = [
      { id: 'ev-9f8e7d6c-5b4a', workSessionId: 'ws-t1', hostname: 'core-1', command: 'show log', note: 'CRC errors', capturedAt: '2026-03-01T13:09:00.000Z' },
      { id: 'ev-2', workSessionId: 'ws-t1', hostname: null, managementIp: null, command: null, note: null, capturedAt: '2026-03-01T13:04:00.000Z' },
    ];
    const contexts = noContexts();
    contexts.troubleshooting.set('ws-t1', { ticket: 'INC-42', problem: 'packet loss on core-1', impact: '', nextStep: 'replace optic', investigationStatus: 'Investigating' });
    assert.equal(summaryOf(state, ws, contexts), [
      'Work Session: INC-42 core loss',
      'Type: Troubleshooting',
      'Status: Paused',
      'Customer: ACME',
      'Circuit / service: CIR-9',
      'Product: IP Transit',
      'Objective: restore core',
      'Engineer: Ana',
      '',
      'Troubleshooting context:',
      '- Ticket: INC-42',
      '- Problem: packet loss on core-1',
      '- Impact: -',
      '- Status: Investigating',
      '- Next step: replace optic',
      '',
      'Devices:',
      '- core-1 (10.0.0.1)',
      '- edge-2 (-)',
      '- other (-)',
      '',
      'Activity:',
      '- SSH sessions: 3',
      '- Commands: 3',
      '- Commands with output: 2',
      '- Output warnings: 1',
      '- Output errors: 1',
      '- Truncated outputs: 1',
      '',
      'Timeline highlights:',
      '- 01/03 10:05 - core-1 ran show log [tl:na]',
      '- 01/03 10:08 - Note: optic suspect [tl:23456789]',
      '',
      'Evidence:',
      '- 01/03 10:04 - Device - output evidence [ev:2]',
      '- 01/03 10:09 - core-1 - show log - CRC errors [ev:7d6c5b4a]',
      '',
      'Commands:',
      '- 01/03 10:05 - core-1-rec (10.0.0.1) - show log',
      '- 01/03 10:06 - other (-) - ping',
      '- 01/03 10:07 - edge-2 (-) - show int',
      '',
      'Handoff draft:',
      'Troubleshooting work for packet loss on core-1 was captured in Halvion. 3 device(s) were involved, 3 command(s) '
        + 'were recorded, and 2 evidence item(s) were captured. Next step: replace optic. Review the timeline highlights, '
        + 'Evidence, notes and bookmarks above before sending.',
    ].join('\n'));
  });

  test('a Provisioning Work Session falls back to the Work Session fields', () => {
    const ws = { id: 'ws-p1', reference: 'PRV-7', sessionType: 'Provisioning', status: 'Completed', customer: 'ACME',
      circuitService: 'CIR-55', product: 'Ethernet' };
    const contexts = noContexts();
    contexts.provisioning.set('ws-p1', { orderReference: 'ORD-7', nextStep: 'schedule test', provisioningStatus: 'Validating' });
    const text = summaryOf(createPageState(), ws, contexts);
    assert.equal(text.split('\n').slice(8, 18).join('\n'), [
      '',
      'Provisioning context:',
      '- Customer: ACME',
      '- Circuit/order: ORD-7',
      '- Product: Ethernet',
      '- Bandwidth: -',
      '- Endpoints: -',
      '- Status: Validating',
      '- Next step: schedule test',
      '',
    ].join('\n'));
    assert.equal(text.split('\n').at(-1), 'Provisioning work on PRV-7 was captured in Halvion. 0 device(s) were involved, '
      + '0 command(s) were recorded, and 0 evidence item(s) were captured. Next step: schedule test. Review the timeline '
      + 'highlights, Evidence, notes and bookmarks above before sending.');
  });

  test('figures given by the caller replace the ones from memory', () => {
    const state = createPageState();
    const ws = { id: 'ws-r', reference: 'R-1', sessionType: 'Review', objective: 'audit' };
    state.workSessions = [ws];
    const inputs = summaryInputs(state, ws, noContexts());
    const text = buildWorkSessionSummary(ws, { ...inputs, figures: { ...inputs.figures, devices: 4, commands: 31, evidence: 2 } });
    assert.match(text, /^Type: Review \/ Validation$/m);
    assert.match(text, /^- Commands: 31$/m);
    assert.match(text, /^Review \/ Validation work for audit was captured in Halvion\. 4 device\(s\) were involved, 31 command\(s\) were recorded, and 2 evidence/m);
  });
});

describe('helpers', () => {
  for (const [id, expected] of [
    ['tl-1234567890123456789', '23456789'],
    ['TL-ab_cd', 'abcd'],
    ['tl-!!!', 'na'],
    ['', 'na'],
    ['history-session-1', 'session1'],
    ['wst-550e8400-e29b-41d4', 'e29b41d4'],
    ['xtl-12', 'xtl12'],
  ]) {
    test(`shortRecordId ${JSON.stringify(id)}`, () => assert.equal(shortRecordId(id), expected));
  }

  test('uniqueBy keeps first of each key and drops empty keys', () => {
    const list = [{ k: 'a', n: 1 }, { k: '', n: 2 }, { k: 'a', n: 3 }, { k: null, n: 4 }, { k: 'b', n: 5 }];
    assert.deepEqual(uniqueBy(list, (i) => i.k).map((i) => i.n), [1, 5]);
  });

  test('commands are oldest first, equal times in record order, open tab records included', () => {
    const state = createPageState();
    const open = { id: 'history-open', workSessionId: 'ws-1', commands: [{ command: 'c', timestamp: '2026-03-01T10:00:00.000Z' }] };
    state.terminalTabs = [/** @type {any} */ ({ sessionRecord: open })];
    state.sessionHistoryRecords = [{ id: 'history-old', workSessionId: 'ws-1', commands: [
      { command: 'a', timestamp: '2026-03-01T10:00:00.000Z' }, { command: 'b', timestamp: '2026-03-01T09:00:00.000Z' }] }];
    assert.deepEqual(workSessionCommands(state, 'ws-1').map((p) => p.command.command), ['b', 'c', 'a']);
  });
});
