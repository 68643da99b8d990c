import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createPageState, newTerminalTabRecord } from '../../src/core/state.js';
import { localEditorStep } from '../../src/terminal/local-editor.js';
import { nextSplitTabId } from '../../src/terminal/split-rules.js';
import { headerControls, isWorkSessionFocusSwitch, tabDisplayName, tabTitleParts } from '../../src/terminal/tab-queries.js';

describe('the local line editor', () => {
  test('one step per input event', () => {
    const cases = [
      ['', 'h', { buffer: 'h', echo: 'h', action: { kind: 'none' } }],
      ['ab', '\x1b[A', { buffer: 'ab\x1b[A', echo: '\x1b[A', action: { kind: 'none' } }],
      ['ab', '\x7f', { buffer: 'a', echo: '\b \b', action: { kind: 'none' } }],
      ['', '\x7f', { buffer: '', echo: '', action: { kind: 'none' } }],
      ['  ', '\r', { buffer: '', echo: '\r\n', action: { kind: 'empty' } }],
      [' connect ', '\r', { buffer: '', echo: '\r\n', action: { kind: 'connect' } }],
      [' hello ', '\r', { buffer: '', echo: '\r\n', action: { kind: 'echo', line: 'hello' } }],
      ['x', 'pasted\rtext', { buffer: 'xpasted\rtext', echo: 'pasted\rtext', action: { kind: 'none' } }],
    ];
    for (const [buffer, data, expected] of cases) assert.deepEqual(localEditorStep(buffer, data), expected, JSON.stringify([buffer, data]));
  });
});

describe('split view', () => {
  test('the five rules, first that applies', () => {
    const [a, b, c] = ['a', 'b', 'c'].map((id) => ({ id }));
    const cases = [
      ['no active tab', [a, b], null, null, undefined, null],
      ['one tab', [a], a, null, undefined, null],
      ['given split tab', [a, b, c], a, c, c, null],
      ['given other tab', [a, b, c], a, b, c, 'c'],
      ['given active tab, split open', [a, b], a, b, a, null],
      ['none given, split open', [a, b, c], b, c, undefined, null],
      ['none given, no split', [a, b, c], a, null, undefined, 'b'],
      ['none given, first tab not active', [a, b, c], b, null, undefined, 'a'],
    ];
    for (const [name, tabs, active, split, given, expected] of cases) {
      assert.equal(nextSplitTabId(tabs, active, split, given), expected, name);
    }
  });
});

describe('header controls', () => {
  function stateWith({ device, tabStates = [], credentials = [] }) {
    const state = createPageState();
    if (device) state.inventoryDevices = [device];
    state.inventoryCredentials = credentials;
    for (const sshState of tabStates) {
      const tab = newTerminalTabRecord(state, { device });
      tab.sshState = sshState;
      state.terminalTabs.push(tab);
    }
    return state;
  }
  const ssh = { id: 'r1', hostname: 'r1', managementIp: '10.0.0.1', credentialId: 'c1' };

  test('connect, disconnect and credential controls follow the device and the active tab', () => {
    const cases = [
      ['no device', {}, { connect: true, disconnect: true, select: true, secret: true }],
      ['ssh with credential', { device: ssh }, { connect: false, disconnect: true, select: false, secret: false }],
      ['ssh without credential', { device: { ...ssh, credentialId: null } }, { connect: true, disconnect: true, select: false, secret: true }],
      ['ask at connect', { device: { ...ssh, credentialId: 'ask-at-connect' } }, { connect: false, disconnect: true, select: false, secret: true }],
      ['telnet', { device: { ...ssh, connectionProtocol: 'telnet', credentialId: null } }, { connect: false, disconnect: true, select: true, secret: true }],
      ['connecting', { device: ssh, tabStates: ['connecting'] }, { connect: true, disconnect: true, select: true, secret: true }],
      ['connected', { device: ssh, tabStates: ['connected'] }, { connect: false, disconnect: false, select: true, secret: true }],
      ['disconnecting', { device: ssh, tabStates: ['disconnecting'] }, { connect: true, disconnect: true, select: true, secret: true }],
    ];
    for (const [name, given, expected] of cases) {
      const c = headerControls(stateWith(given));
      assert.deepEqual({ connect: c.connectDisabled, disconnect: c.disconnectDisabled, select: c.credentialSelectDisabled,
        secret: c.credentialSecretDisabled }, expected, name);
    }
  });

  test('unused credentials to delete leave out the built-in ones; an open session blocks deleting', () => {
    const credentials = [
      { id: 'lab-nokia', canDelete: true }, { id: 'ask-at-connect', canDelete: true },
      { id: 'c2', label: 'Core RO', canDelete: true }, { id: 'c3', label: '', canDelete: true }, { id: 'c4', canDelete: false },
    ];
    const idle = headerControls(stateWith({ device: ssh, credentials }));
    assert.deepEqual(idle.deletableCredentials, [{ id: 'c2', label: 'Core RO' }, { id: 'c3', label: 'c3' }]);
    assert.deepEqual([idle.deleteUnusedDisabled, idle.deleteUnusedTitle], [false, 'Delete unused credential']);
    const busy = headerControls(stateWith({ device: ssh, credentials, tabStates: ['connected'] }));
    assert.deepEqual([busy.deleteUnusedDisabled, busy.deleteUnusedTitle], [true, 'Disconnect remote sessions before deleting credentials']);
    const none = headerControls(stateWith({ device: ssh }));
    assert.deepEqual([none.deleteUnusedDisabled, none.deleteUnusedTitle], [true, 'No unused credentials to delete']);
  });
});

describe('a Work Session focus switch between tabs', () => {
  test('recorded when device, Work Session or terminal link differ; the new tab needs both', () => {
    const r1 = { id: 'r1', hostname: 'r1' };
    const r2 = { id: 'r2', hostname: 'r2' };
    const tab = (fields) => ({ id: 't', title: 'Local 1', device: r1, workSessionId: 'ws-1', workSessionTabId: 'wst-1',
      workSessionLinkSessionId: 'wst-1', sessionId: null, ...fields });
    const a = tab({});
    const cases = [
      ['another device', a, tab({ device: r2 }), true],
      ['another Work Session', a, tab({ workSessionId: 'ws-2' }), true],
      ['another terminal link', a, tab({ workSessionLinkSessionId: 'wst-2' }), true],
      ['a local tab before', tab({ device: null, workSessionId: null }), tab({}), true],
      ['the same link in a second tab', a, tab({}), false],
      ['the same tab', a, a, false],
      ['no tab before', null, a, false],
      ['the new tab has no Work Session', a, tab({ device: r2, workSessionId: null }), false],
      ['the new tab has no device', a, tab({ device: null }), false],
    ];
    for (const [name, previous, next, expected] of cases) assert.equal(isWorkSessionFocusSwitch(previous, next), expected, name);
    assert.deepEqual([tabDisplayName(tab({})), tabDisplayName(tab({ device: null })), tabDisplayName(tab({ device: null, title: '' }))],
      ['r1', 'Local 1', 'local tab']);
  });
});

describe('tab titles cut in a narrow bar', () => {
  test('the end of the name always shows; the two parts make the whole title', () => {
    const cases = [
      ['sao-acc-sw01', { head: 'sao-ac', tail: 'c-sw01' }],
      ['sao-acc-sw02-long-name', { head: 'sao-acc-sw02-lon', tail: 'g-name' }],
      ['r1', { head: 'r', tail: '1' }],
      ['x', { head: 'x', tail: '' }],
      ['', { head: '', tail: '' }],
      ['东京-核心-01', { head: '东京-核', tail: '心-01' }],
    ];
    for (const [title, parts] of cases) assert.deepEqual(tabTitleParts(title), parts, title);
  });
});
