import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { normalizeWorkSession } from '../../src/worksessions/records.js';
import {
  badgeTexts, emptyPanelNote, formatDuration, linkEntries, managerFilterLabel, managerFilters, managerRowActions,
  managerRows, panelActionButtons, panelSubtitle, sessionCountText, switcherEntries, workSessionDateLabel,
  workSessionMetrics, workSessionStatusLabel, workSessionTypeIcon,
} from '../../src/worksessions/views.js';

const ws = (fields) => normalizeWorkSession({ id: 'ws-1', reference: 'INC-1', status: 'Active', ...fields });
const now = Date.UTC(2026, 2, 10, 12, 0, 0);
const empty = { terminalTabs: [], activeTabId: null, sessionHistoryRecords: [] };

describe('labels', () => {
  test('type icons and status labels', () => {
    assert.deepEqual(['Troubleshooting', 'Review', 'Investigation', 'Other', ''].map(workSessionTypeIcon),
      ['bi-tools', 'bi-clipboard-check', 'bi-search', 'bi-briefcase', 'bi-briefcase']);
    assert.deepEqual(['Completed', 'Paused', 'Weird', ''].map(workSessionStatusLabel), ['Done', 'Paused', 'Weird', '-']);
  });

  test('formatDuration', () => {
    const cases = [[0, '00:00:00'], [-5000, '00:00:00'], [59_999, '00:00:59'], [3_600_000, '01:00:00'],
      [(123 * 3600 + 4 * 60 + 5) * 1000 + 999, '123:04:05']];
    for (const [ms, text] of cases) assert.equal(formatDuration(ms), text, String(ms));
  });
});

describe('workSessionMetrics', () => {
  test('Active runs to now; an ended one stops at its end, pause or start; unreadable start reads zero', () => {
    const cases = [
      ['Active, database form', { startedAt: '2026-03-10 11:00:00' }, '01:00:00'],
      ['Active ignores its old pause', { startedAt: '2026-03-10T11:30:00Z', pausedAt: '2026-03-10T11:31:00Z' }, '00:30:00'],
      ['Paused stops at pausedAt', { status: 'Paused', startedAt: '2026-03-10 10:00:00', pausedAt: '2026-03-10 10:10:05' }, '00:10:05'],
      ['Completed prefers endedAt', { status: 'Completed', startedAt: '2026-03-10 10:00:00', pausedAt: '2026-03-10 10:01:00', endedAt: '2026-03-10 10:02:00' }, '00:02:00'],
      ['unreadable end runs to now', { status: 'Completed', startedAt: '2026-03-10 11:59:00', endedAt: 'soon' }, '00:01:00'],
      ['unreadable start', { startedAt: 'yesterday' }, '00:00:00'],
      ['missing start', { startedAt: '' }, '00:00:00'],
    ];
    for (const [name, fields, elapsed] of cases) assert.equal(workSessionMetrics(empty, ws(fields), now).elapsed, elapsed, name);
  });

  test('devices over links and joined tabs counted once; commands of the Work Session once each', () => {
    const w = ws({ linkedDevices: [{ deviceId: 'r1', terminalSessionId: 'wst-1' }, { deviceId: 'r1', terminalSessionId: 'wst-2' }] });
    const state = {
      activeTabId: null,
      terminalTabs: [{ id: 't1', device: { id: 'r1' }, workSessionId: 'ws-1' }, { id: 't2', device: { id: 'r2' }, workSessionId: 'ws-1' }],
      sessionHistoryRecords: [
        { id: 'h1', workSessionId: 'ws-1', commands: [{ id: 'c1' }, { id: 'c2', workSessionId: 'other' }] },
        { id: 'h2', workSessionId: null, commands: [{ id: 'c3', workSessionId: 'ws-1' }, { id: 'c4' }] },
        { id: 'h1-copy', workSessionId: 'ws-1', commands: [{ id: 'c1' }] },
      ],
    };
    const m = workSessionMetrics(state, w, now);
    assert.deepEqual([m.devicesCount, m.commandsCount], [2, 3]);
  });

  // The page runs on another engine than node: both read the database form as UTC by the
  // page's own parser, so a Work Session started a moment ago is "00:00:00" in every zone.
  test('the database form is UTC in every time zone', () => {
    const script = fileURLToPath(new URL('./tz-probe.mjs', import.meta.url));
    for (const tz of ['UTC', 'Asia/Kolkata', 'America/Los_Angeles']) {
      const out = execFileSync(process.execPath, [script], { env: { ...process.env, TZ: tz } }).toString().trim();
      assert.equal(out, '00:00:00|Today|Yesterday|Mar 01', tz);
    }
  });
});

describe('dates', () => {
  test('end, else pause, else start, else now; Today, Yesterday, else short month and day; unreadable "-"', () => {
    const local = (y, m, d, h = 12) => new Date(y, m, d, h).getTime();
    const n = local(2026, 2, 10);
    const iso = (ms) => new Date(ms).toISOString();
    const cases = [
      [{ startedAt: iso(local(2026, 2, 10, 1)) }, 'Today'],
      [{ startedAt: iso(local(2026, 2, 1)), pausedAt: iso(local(2026, 2, 9, 23)) }, 'Yesterday'],
      [{ startedAt: iso(local(2026, 2, 10)), endedAt: iso(local(2026, 1, 3)) }, 'Feb 03'],
      [{ startedAt: '' }, 'Today'],
      [{ startedAt: 'not a date' }, '-'],
    ];
    for (const [fields, label] of cases) assert.equal(workSessionDateLabel(ws(fields), n, 'en-US'), label, JSON.stringify(fields));
  });
});

describe('manager', () => {
  const list = [
    ws({ id: 'a', reference: 'Core outage', sessionType: 'Troubleshooting', customer: 'ACME' }),
    ws({ id: 'b', reference: 'New VLAN', sessionType: 'Provisioning', status: 'Paused', circuitService: 'CKT-77' }),
    ws({ id: 'c', reference: 'Audit Q1', sessionType: 'Audit', status: 'Archived', objective: 'Check BGP peers' }),
    ws({ id: 'd', reference: 'Review X', sessionType: 'Review', status: 'Completed' }),
  ];
  test('filters by status or type, searches reference, customer, circuit and objective but not the type', () => {
    const ids = (filter, search) => managerRows(list, filter, search).map((w) => w.id).join('');
    const cases = [
      ['All', '', 'abcd'], ['Archived', '', 'c'], ['Paused', '', 'b'], ['Completed', '', 'd'], ['Review', '', 'd'],
      ['Provisioning', '', 'b'], ['All', ' acme ', 'a'], ['All', 'ckt-77', 'b'], ['All', 'bgp', 'c'],
      ['All', 'troubleshooting', ''], ['Audit', 'outage', ''],
    ];
    for (const [filter, search, expected] of cases) assert.equal(ids(filter, search), expected, `${filter}/${search}`);
    assert.deepEqual(managerFilters.map(managerFilterLabel).slice(-2), ['Audit', 'Review / Validation']);
  });

  test('row actions: disabled rules, archived rows delete, no cloud without a pairing', () => {
    const view = (w, paired) => managerRowActions(w, paired).map((b) => `${b.key}${b.disabled ? '-' : '+'}`).join(' ');
    assert.equal(view(list[0], true), 'open+ resume- pause+ finish+ export+ sync+ publish+ archive-');
    assert.equal(view(list[1], false), 'open+ resume+ pause- finish+ export+ sync- publish- archive+');
    assert.equal(view(list[2], true), 'open+ resume- pause- finish- export+ sync- publish- delete+');
    assert.equal(managerRowActions(list[2], true)[0].tooltip, 'View summary');
  });
});

describe('panel', () => {
  const state = { workSessions: [ws({ id: 'a' }), ws({ id: 'x', status: 'Archived' }), ws({ id: 'p', status: 'Paused', sessionType: 'Provisioning' })], terminalTabs: [] };
  test('count, empty notes, subtitle and switcher leave out Archived ones', () => {
    assert.equal(sessionCountText(state), '2 sessions');
    assert.equal(sessionCountText({ workSessions: [ws({})] }), '1 session');
    assert.equal(emptyPanelNote(state).title, 'No focused Work Session');
    assert.equal(emptyPanelNote({ workSessions: [ws({ status: 'Archived' })] }).title, 'No Work Session yet');
    assert.deepEqual(switcherEntries(state, state.workSessions[0]).map((e) => [e.workSession.id, e.detail, e.paused, e.hasContext]), [['p', 'Paused', true, true]]);
    const cases = [
      [{ sessionType: 'Change', customer: 'ACME' }, true, 'Change - ACME - Cloud local'],
      [{}, false, 'Work - Cloud disconnected'],
      [{ syncEnabled: true, cloudSyncStatus: 'pending', cloudWorkspaceName: 'NOC' }, false, 'Work - Cloud pending - Workspace NOC'],
      [{ syncEnabled: true, cloudSyncStatus: 'synced' }, true, 'Work - Cloud synced'],
    ];
    for (const [fields, paired, text] of cases) assert.equal(panelSubtitle(ws(fields), paired), text);
  });

  test('link states: connected, open, registered', () => {
    const w = ws({ id: 'ws-1', linkedDevices: [{ deviceId: 'r1', hostname: 'core1', terminalSessionId: 'wst-1' },
      { deviceId: 'r2', hostname: 'edge2', terminalSessionId: 'wst-2' }, { deviceId: 'r3', terminalSessionId: 'session-3' },
      { deviceId: 'r4', hostname: 'olt4', terminalSessionId: 'wst-4' }] });
    const s = { activeTabId: null, terminalTabs: [
      { id: 't1', device: { id: 'r1', connectionProtocol: 'ssh' }, workSessionId: 'ws-1', sshState: 'connected' },
      { id: 't2', device: { id: 'r2' }, workSessionId: 'ws-1', sshState: 'disconnected' },
      { id: 't4', device: { id: 'r4', connectionProtocol: 'telnet' }, workSessionId: 'ws-1', sshState: 'connected' }] };
    assert.deepEqual(linkEntries(s, w).map((e) => [e.host, e.tag, e.icon, e.tooltip]), [
      ['core1', 'SSH', 'bi-terminal-fill', 'Focus core1'],
      ['edge2', 'tab', 'bi-box-arrow-up-right', 'Focus edge2'],
      ['r3', 'open', 'bi-box-arrow-up-right', 'Open r3 in this Work Session'],
      ['olt4', 'Telnet', 'bi-terminal-fill', 'Focus olt4'],
    ]);
  });

  test('action buttons follow the status, the joined tab and the pairing', () => {
    const view = (w, ctx) => panelActionButtons(w, ctx).map((b) => `${b.label}${b.disabled ? '-' : '+'}${b.classes.length ? `[${b.classes}]` : ''}`).join(', ');
    const tabWithDevice = { device: { id: 'r1' }, workSessionId: null };
    assert.equal(view(ws({ status: 'Paused', lastCloudTraceRevision: 0, lastCloudTraceId: 't' }), { paired: true, activeTab: tabWithDevice }),
      'Join tab-[attention], Manager+, Resume+, Finish+, Note+, Bookmark+, Summary+, Enable sync+, Publish Trace+[attention], Export+, Import+, Archive+[danger]');
    assert.equal(view(ws({ syncEnabled: true, backendWorkSessionId: 'b-9' }), { paired: false, activeTab: { device: { id: 'r1' }, workSessionId: 'ws-1' } }),
      'Leave tab+, Manager+, Pause+, Finish+, Note+, Bookmark+, Summary+, Resync-[status], Publish Trace-[attention], Export+, Import+, Archive-[danger]');
    assert.equal(view(ws({ status: 'Completed' }), { paired: true, activeTab: null }),
      'Join tab-, Manager+, Pause-, Finish-, Note-, Bookmark-, Summary+, Enable sync+, Publish Trace+[attention], Export+, Import+, Archive+[danger]');
    const tips = panelActionButtons(ws({ lastCloudTraceRevision: 0, syncEnabled: true, backendWorkSessionId: 'b-9' }), { paired: true, activeTab: null });
    assert.equal(tips[7].tooltip, 'Revalidate sync with Backend b-9');
    assert.equal(tips[8].tooltip, 'Publish the next immutable revision after r0');
    assert.equal(panelActionButtons(ws({}), { paired: true, activeTab: null })[8].tooltip, 'Publish an immutable Operational Trace snapshot for this Work Session');
  });

  test('the badge follows the Active Work Session; none hides it', () => {
    assert.equal(badgeTexts(empty, null, now), null);
    assert.deepEqual(badgeTexts(empty, ws({ sessionType: 'Change', customer: 'ACME', startedAt: '2026-03-10 11:59:30' }), now),
      { type: 'Change', name: 'INC-1 - ACME', figures: '00:00:30 | 0 dev | 0 cmd' });
  });
});
