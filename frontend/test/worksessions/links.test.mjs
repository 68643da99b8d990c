import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  chooseDeviceLink, joinedTabs, pendingBoundaryDecision, planRecordingRotation,
  tabWorkSessionTerminalId, workSessionDeviceLinks,
} from '../../src/worksessions/links.js';

const link = (deviceId, terminalSessionId, linkedAt) => ({ deviceId, hostname: deviceId.toUpperCase(), managementIp: '', terminalSessionId, linkedAt });
const tab = (fields) => ({ id: 't', title: 'T', device: null, workSessionId: null, workSessionTabId: null, workSessionLinkSessionId: null, sshState: 'disconnected', ...fields });

describe('chooseDeviceLink', () => {
  test('the joined tab\'s link, else the first "wst-" link, else the newest', () => {
    const older = link('r1', 'session-1', '2026-01-01 10:00:00');
    const newer = link('r1', 'session-2', '2026-01-02 10:00:00');
    const made1 = link('r1', 'wst-a', '2026-01-01 09:00:00');
    const made2 = link('r1', 'wst-b', '2026-01-03 09:00:00');
    const joined = { terminalTabs: [tab({ device: { id: 'r1' }, workSessionId: 'ws', workSessionTabId: 'wst-b' })] };
    const none = { terminalTabs: [] };
    const cases = [
      ['no links', none, [], null],
      ['newest when none is a tab\'s', none, [older, newer], newer],
      ['first tab-made one', none, [older, made1, made2], made1],
      ['the joined tab\'s own', joined, [older, made1, made2], made2],
      ['a tab joined elsewhere does not count', { terminalTabs: [tab({ device: { id: 'r1' }, workSessionId: 'other', workSessionTabId: 'wst-b' })] }, [made1, made2], made1],
    ];
    for (const [name, state, links, expected] of cases) assert.equal(chooseDeviceLink(state, 'ws', links), expected, name);
  });

  test('workSessionDeviceLinks: one per device in order of first appearance', () => {
    const ws = { id: 'ws', linkedDevices: [link('r2', 'session-1', '1'), link('r1', 'wst-x', '1'), link('r2', 'wst-y', '0')] };
    assert.deepEqual(workSessionDeviceLinks({ terminalTabs: [] }, ws).map((l) => l.terminalSessionId), ['wst-y', 'wst-x']);
  });
});

describe('tab membership', () => {
  test('tabWorkSessionTerminalId: kept, copied from the link id, or made once from the tab, the focus and the selection', () => {
    const state = { terminalTabs: [], focusedWorkSessionId: 'ws-f', selectedDeviceId: 'dev-s', activeTabId: null };
    const made = [];
    const maker = (ws, dev) => { made.push([ws, dev]); return `wst-${made.length}`; };
    const own = tab({ workSessionTabId: 'wst-own', workSessionLinkSessionId: 'wst-link' });
    assert.equal(tabWorkSessionTerminalId(state, own, maker), 'wst-own');
    const linked = tab({ workSessionLinkSessionId: 'wst-link' });
    assert.equal(tabWorkSessionTerminalId(state, linked, maker), 'wst-link');
    assert.equal(linked.workSessionTabId, 'wst-link');
    const fresh = tab({});
    assert.equal(tabWorkSessionTerminalId(state, fresh, maker), 'wst-1');
    assert.equal(tabWorkSessionTerminalId(state, fresh, maker), 'wst-1');
    assert.deepEqual([fresh.workSessionTabId, fresh.workSessionLinkSessionId], ['wst-1', 'wst-1']);
    tabWorkSessionTerminalId({ ...state, focusedWorkSessionId: null, selectedDeviceId: null }, tab({}), maker);
    tabWorkSessionTerminalId(state, tab({ workSessionId: 'ws-t', device: { id: 'dev-t' } }), maker);
    assert.deepEqual(made, [['ws-f', 'dev-s'], ['work-session', 'device'], ['ws-t', 'dev-t']]);
  });

  test('joinedTabs: tabs with a device of that Work Session, with active and connected', () => {
    const state = {
      activeTabId: 'b',
      terminalTabs: [
        tab({ id: 'a', device: { id: 'r1' }, workSessionId: 'ws', workSessionLinkSessionId: 'wst-a', sshState: 'connected' }),
        tab({ id: 'b', device: { id: 'r2' }, workSessionId: 'ws' }),
        tab({ id: 'c', workSessionId: 'ws' }),
        tab({ id: 'd', device: { id: 'r3' }, workSessionId: 'other' }),
      ],
    };
    assert.deepEqual(joinedTabs(state, 'ws').map((j) => [j.tabId, j.terminalId, j.active, j.connected]),
      [['a', 'wst-a', false, true], ['b', '', true, false]]);
  });
});

describe('recording rotation', () => {
  const live = { sshState: 'connected', sessionId: 'session-1', device: { id: 'r1' } };
  test('first matching row decides', () => {
    const cases = [
      ['not connected', { ...live, sshState: 'connecting', sessionRecord: {} }, 'ws', 'none'],
      ['no session id', { ...live, sessionId: null }, 'ws', 'none'],
      ['no device', { ...live, device: null }, 'ws', 'none'],
      ['no record', { ...live, sessionRecord: null }, 'ws', 'start'],
      ['same Work Session', { ...live, sessionRecord: { workSessionId: 'ws' }, activeCommandRecord: {} }, 'ws', 'keep'],
      ['none equals none', { ...live, sessionRecord: { workSessionId: null } }, null, 'keep'],
      ['command running', { ...live, sessionRecord: { workSessionId: null }, activeCommandRecord: {} }, 'ws', 'defer'],
      ['otherwise', { ...live, sessionRecord: { workSessionId: 'a' } }, 'b', 'rotate'],
    ];
    for (const [name, t, target, expected] of cases) assert.equal(planRecordingRotation(t, target), expected, name);
  });

  test('a deferred boundary waits for the command, applies while the tab still matches, else drops', () => {
    const cases = [
      ['no boundary', { pendingWorkSessionRecordingBoundary: null }, 'wait'],
      ['command running', { pendingWorkSessionRecordingBoundary: { targetWorkSessionId: 'ws' }, workSessionId: 'ws', activeCommandRecord: {} }, 'wait'],
      ['still matches', { pendingWorkSessionRecordingBoundary: { targetWorkSessionId: 'ws' }, workSessionId: 'ws' }, 'apply'],
      ['left to none', { pendingWorkSessionRecordingBoundary: { targetWorkSessionId: null }, workSessionId: null }, 'apply'],
      ['moved on', { pendingWorkSessionRecordingBoundary: { targetWorkSessionId: 'ws' }, workSessionId: 'other' }, 'drop'],
    ];
    for (const [name, t, expected] of cases) assert.equal(pendingBoundaryDecision(t), expected, name);
  });
});
