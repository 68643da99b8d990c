import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { chooseConnectTab, loginChoice } from '../../src/terminal/connect-plan.js';

const r1 = { id: 'r1', hostname: 'r1', managementIp: '10.0.0.1', credentialId: 'c1' };
const r2 = { id: 'r2', hostname: 'r2', managementIp: '10.0.0.2', connectionProtocol: 'telnet' };

/** Tabs as plain records, and ops that record what the plan did to them. */
function world({ tabs = [], active = 0, selected = r1, ws = null, inventory = [r1, r2] } = {}) {
  const w = { tabs, active: tabs[active] ?? null, log: [] };
  const view = {
    tabs: () => w.tabs,
    activeTab: () => w.active,
    selectedDevice: () => selected,
    storedDevice: (device) => inventory.find((d) => d.id === device.id) ?? device,
    activeWorkSession: ws,
  };
  const ops = {
    activate: (tab) => { w.active = tab; w.log.push(`activate ${tab.name}`); },
    create: (title, device) => {
      const tab = { name: `new:${title}`, device, sshState: 'disconnected' };
      w.tabs.push(tab);
      w.log.push(`create ${title}`);
      return tab;
    },
    write: (tab, line) => w.log.push(`write ${tab.name}: ${line}`),
    attachToWorkSession: () => false,
  };
  return { w, view, ops };
}

describe('the tab of a connect request', () => {
  test('a device with a connected tab: that tab comes forward and nothing opens', () => {
    const a = { name: 'a', device: r2, sshState: 'connected' };
    const b = { name: 'b', device: r1, sshState: 'connected' };
    const { w, view, ops } = world({ tabs: [a, b], active: 0 });
    assert.deepEqual(chooseConnectTab({}, view, ops), { done: true });
    assert.deepEqual(w.log, ['activate b']);
  });

  test('a device without a tab gets a new tab titled with its host name', () => {
    const a = { name: 'a', device: null, sshState: 'disconnected' };
    const { w, view, ops } = world({ tabs: [a] });
    const plan = chooseConnectTab({}, view, ops);
    assert.equal(plan.tab.name, 'new:r1');
    assert.equal(plan.device, r1);
    assert.deepEqual(w.log, ['create r1', 'activate new:r1']);
  });

  test('no tab at all and no device: a "Local" tab explains', () => {
    const { w, view, ops } = world({ selected: null });
    assert.deepEqual(chooseConnectTab({}, view, ops), { done: false });
    assert.deepEqual(w.log, ['create Local', 'activate new:Local', 'write new:Local: No device is available in the inventory.']);
  });

  test('"connect" typed in a busy tab is refused there; in an idle local tab it uses the selected device', () => {
    const busy = { name: 'busy', device: r2, sshState: 'connecting' };
    const refused = world({ tabs: [busy] });
    assert.deepEqual(chooseConnectTab({ reuseActiveTab: true }, refused.view, refused.ops), { done: false });
    assert.deepEqual(refused.w.log, ['write busy: Terminal session is not ready for a new connection.']);

    const local = { name: 'local', device: null, sshState: 'disconnected' };
    const idle = world({ tabs: [local] });
    assert.deepEqual(chooseConnectTab({ reuseActiveTab: true }, idle.view, idle.ops), { tab: local, device: r1 });
  });

  test('a reconnect in a tab uses the device as the inventory holds it now', () => {
    // The tab's copy is from its last connect, before a credential was assigned.
    const stale = { ...r1, credentialId: 'ask-at-connect', connectionPort: 22 };
    const stored = { ...r1, credentialId: 'c2', connectionPort: 2222 };
    for (const request of [{}, { reuseActiveTab: true }]) {
      const tab = { name: 'tab', device: stale, sshState: 'disconnected' };
      const { view, ops } = world({ tabs: [tab], inventory: [stored, r2] });
      assert.deepEqual(chooseConnectTab(request, view, ops), { tab, device: stored }, JSON.stringify(request));
    }
    // A device gone from the inventory connects as the tab knew it.
    const tab = { name: 'tab', device: stale, sshState: 'disconnected' };
    const gone = world({ tabs: [tab], inventory: [r2] });
    assert.deepEqual(chooseConnectTab({ reuseActiveTab: true }, gone.view, gone.ops), { tab, device: stale });
  });

  test('a tab attached to the Active Work Session for the device comes forward over another tab of it', () => {
    const ws = { id: 'ws-1' };
    const other = { name: 'other', device: r1, sshState: 'disconnected' };
    const attached = { name: 'attached', device: r1, sshState: 'connected', workSessionId: 'ws-1' };
    const { w, view, ops } = world({ tabs: [other, attached], active: 0, ws });
    assert.deepEqual(chooseConnectTab({}, view, ops), { done: true });
    assert.deepEqual(w.log, ['activate attached']);
  });
});

describe('the login of a device', () => {
  test('Telnet needs none; SSH uses its credential, asks, or is refused', () => {
    const cases = [
      [{ ...r2, credentialId: 'ask-at-connect' }, { kind: 'telnet' }],
      [{ ...r2, credentialId: null }, { kind: 'telnet' }],
      [r1, { kind: 'credential', credentialId: 'c1' }],
      [{ ...r1, credentialId: 'ask-at-connect' }, { kind: 'transient' }],
      [{ ...r1, credentialId: '' }, { kind: 'refused', line: 'r1 does not have an SSH credential yet.' }],
    ];
    for (const [device, expected] of cases) assert.deepEqual(loginChoice(device), expected, JSON.stringify(device));
  });
});
