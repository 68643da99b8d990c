import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { selectedDeviceView } from '../../src/core/device-view.js';
import { bgpDisplayValue, devicePort, deviceProtocol, deviceProtocolLabel } from '../../src/core/devices.js';

describe('device protocol and port', () => {
  test('protocol defaults to SSH; the port falls back to the protocol default', () => {
    const cases = [
      [{ connectionProtocol: 'telnet', connectionPort: 2323 }, 'telnet', 'TELNET', 2323],
      [{ connectionProtocol: 'telnet', connectionPort: 0 }, 'telnet', 'TELNET', 23],
      [{ connectionProtocol: 'telnet', connectionPort: '' }, 'telnet', 'TELNET', 23],
      [{ connectionProtocol: 'ssh', connectionPort: '2222' }, 'ssh', 'SSH', 2222],
      [{ connectionProtocol: 'ssh', connectionPort: null }, 'ssh', 'SSH', 22],
      [{ connectionProtocol: 'TELNET', connectionPort: 'abc' }, 'ssh', 'SSH', 22],
      [{}, 'ssh', 'SSH', 22],
      [null, 'ssh', 'SSH', 22],
    ];
    for (const [device, protocol, label, port] of cases) {
      assert.deepEqual([deviceProtocol(device), deviceProtocolLabel(device), devicePort(device)],
        [protocol, label, port], JSON.stringify(device));
    }
  });

  test('only the first " / " of a BGP value becomes "/"', () => {
    assert.equal(bgpDisplayValue('12 / 14 / 2'), '12/14 / 2');
    assert.equal(bgpDisplayValue(undefined), '');
  });
});

describe('the selected device view', () => {
  test('a device fills header, status bar and overview', () => {
    const view = selectedDeviceView({
      id: 'r1', hostname: 'R1', managementIp: '10.0.0.1', connectionProtocol: 'ssh', connectionPort: 0,
      vendor: 'Juniper', model: 'MX204', role: 'pe', location: 'POA', os: 'Junos', uptime: '3d', status: 'offline',
      health: { bgpValue: '4 / 5', bgpStatus: 'up', isisValue: '2', isisStatus: 'up', cpu: '7%', memory: '40%' },
    });
    assert.deepEqual([view.texts.headerSubtitle, view.texts.statusbarBgp, view.texts.overviewBgpValue,
      view.texts.statusbarIsis, view.texts.overviewConnection, view.texts.statusbarProtocol],
    ['Juniper MX204 - pe - POA', '4/5', '4/5', 'ISIS up', 'SSH 10.0.0.1:22', 'SSH']);
    assert.deepEqual(view.hostKey, { disabled: false, title: 'Selected device host key' });
    assert.deepEqual(view.status, { online: false, label: 'Offline' });
    const v6 = selectedDeviceView({ id: 'r6', hostname: 'R6', managementIp: '2001:db8::6', connectionPort: 2200 });
    assert.equal(v6.texts.overviewConnection, 'SSH [2001:db8::6]:2200');
  });
});
