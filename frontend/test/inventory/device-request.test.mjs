import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  buildDeviceSaveRequest, deviceStatusChoices, editorFieldsOf, portAfterProtocolChange, quickOpenRequest, readDeviceEditorFields,
} from '../../src/inventory/device-request.js';

const core1 = {
  id: 'dev-1', hostname: 'CORE1', managementIp: '10.9.9.9', connectionProtocol: 'ssh', connectionPort: 2222,
  vendor: 'V', model: 'M', role: 'pe', location: 'Lab', os: 'x', uptime: '1d', status: 'offline',
  group: 'Core', credentialId: 'c1', tags: ['core'], favorite: true,
};

describe('device save request', () => {
  test('overrides win, an empty text counts as given, defaults fill the rest', () => {
    assert.deepEqual(buildDeviceSaveRequest(null, { hostname: 'r1', managementIp: '10.0.0.1' }), {
      id: null, hostname: 'r1', managementIp: '10.0.0.1', connectionProtocol: 'ssh', connectionPort: 22,
      vendor: '', model: '', role: '', location: '', os: '', uptime: '', status: 'online',
      group: 'Manual', credentialId: null, tags: [],
    });
    const request = buildDeviceSaveRequest(core1, { vendor: '', group: '' });
    assert.equal(request.vendor, '');
    assert.equal(request.group, '');
    assert.equal(request.connectionPort, 2222);
    assert.equal('favorite' in request, false);
  });

  test('quick open updates the device of that hostname in any case, or makes an ask-at-connect one', () => {
    const found = quickOpenRequest([core1], 'core1', '10.0.0.1');
    assert.deepEqual([found.id, found.hostname, found.managementIp, found.credentialId, found.connectionPort, found.group],
      ['dev-1', 'core1', '10.0.0.1', 'c1', 2222, 'Core']);
    const fresh = quickOpenRequest([core1], 'edge9', '10.0.0.2');
    assert.deepEqual([fresh.id, fresh.credentialId, fresh.group, fresh.connectionPort], [null, 'ask-at-connect', 'Manual', 22]);
    const noCredential = quickOpenRequest([{ ...core1, credentialId: null }], 'CORE1', '10.0.0.1');
    assert.equal(noCredential.credentialId, 'ask-at-connect');
    // A port typed with the address replaces the device's and a new device's default.
    assert.equal(quickOpenRequest([core1], 'core1', '10.0.0.1', 30399).connectionPort, 30399);
    assert.deepEqual(Object.values(quickOpenRequest([], 'edge9', '2001:db8::3', 2200)).slice(1, 5),
      ['edge9', '2001:db8::3', 'ssh', 2200]);
  });

  test('the port follows the protocol unless one was typed', () => {
    const cases = [
      ['22', 'telnet', '23'],
      ['23', 'ssh', '22'],
      ['2222', 'telnet', '2222'],
      ['2222', 'ssh', '2222'],
      ['', 'telnet', '23'],
      ['0', 'ssh', '22'],
      ['22', 'ssh', '22'],
      ['23', 'telnet', '23'],
    ];
    for (const [port, protocol, expected] of cases) {
      assert.equal(portAfterProtocolChange(port, protocol), expected, `${port} -> ${protocol}`);
    }
  });

  test('the editor reads trimmed fields, tags split, empty port and "No credential"', () => {
    const fields = { ...editorFieldsOf(null), hostname: ' r1 ', managementIp: '10.0.0.1 ', connectionProtocol: 'telnet',
      connectionPort: '', tags: ' core, ,pe ,, lab ', credentialId: '', vendor: '  ' };
    assert.deepEqual(readDeviceEditorFields(fields), {
      id: null, hostname: 'r1', managementIp: '10.0.0.1', connectionProtocol: 'telnet', connectionPort: 23,
      vendor: '', model: '', role: '', location: '', os: '', uptime: '', group: '', status: 'online',
      credentialId: null, tags: ['core', 'pe', 'lab'],
    });
    const back = readDeviceEditorFields(editorFieldsOf(core1));
    assert.deepEqual([back.id, back.connectionPort, back.credentialId, back.tags, back.status],
      ['dev-1', 2222, 'c1', ['core'], 'offline']);
    assert.equal(editorFieldsOf(null).connectionPort, '22');
  });

  test('a status the editor does not list is a choice of its own and is saved unchanged', () => {
    const cases = [
      ['online', ['online', 'offline']],
      ['offline', ['online', 'offline']],
      ['decommissioning', ['online', 'offline', 'decommissioning']],
      ['Online', ['online', 'offline', 'Online']],
    ];
    for (const [status, choices] of cases) {
      const fields = editorFieldsOf({ ...core1, status });
      assert.deepEqual(deviceStatusChoices(fields.status), choices, status);
      assert.equal(readDeviceEditorFields(fields).status, status);
    }
    assert.deepEqual(deviceStatusChoices(editorFieldsOf(null).status), ['online', 'offline']);
  });
});
