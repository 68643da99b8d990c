import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { isDeletableCredential } from '../../src/core/credentials.js';
import {
  credentialPickerModel, credentialUsageText, dialogCredentialId, secretDialogView, secretStatusView,
} from '../../src/inventory/credential-model.js';

const credentials = [
  { id: 'ask-at-connect', label: 'Ask at connect', usedCount: 0, canDelete: true },
  { id: 'c1', label: 'Core login', usedCount: 1, canDelete: false },
  { id: 'c2', label: '', usedCount: 0, canDelete: true },
];
const ssh = (credentialId) => ({ id: 'd1', hostname: 'r1', managementIp: '10.0.0.1', credentialId });

describe('credential picker model', () => {
  test('label, active item and disabled by device, credential and connection', () => {
    const cases = [
      ['ssh with credential', ssh('c1'), false, 'Core login', 'c1', false],
      ['ssh without', ssh(null), false, 'No SSH credential', '', false],
      ['stale id', ssh('gone'), false, 'gone', 'gone', false],
      ['telnet', { ...ssh('c1'), connectionProtocol: 'telnet' }, false, 'Manual Telnet login', 'c1', true],
      ['connected', ssh('c1'), true, 'Core login', 'c1', true],
      ['no device', null, false, 'Manual Telnet login', '', true],
    ];
    for (const [name, device, connected, label, active, disabled] of cases) {
      const model = credentialPickerModel(device, credentials, connected);
      assert.equal(model.label, label, name);
      assert.equal(model.disabled, disabled, name);
      assert.deepEqual(model.items.filter((i) => i.active).map((i) => i.id), [active], name);
    }
    const stale = credentialPickerModel(ssh('gone'), credentials, false);
    assert.deepEqual(stale.items.map((i) => [i.id, i.text, i.title]), [
      ['', 'No SSH credential', 'No SSH credential'], ['ask-at-connect', 'Ask at connect', 'ask-at-connect'],
      ['c1', 'Core login', 'c1'], ['c2', 'c2', 'c2'], ['gone', 'gone', 'gone'],
    ]);
  });

  test('only unused, non-built-in credentials are deletable', () => {
    assert.deepEqual(credentials.concat({ id: 'lab-nokia', canDelete: true }).filter(isDeletableCredential).map((c) => c.id), ['c2']);
  });
});

describe('secret dialog model', () => {
  test('the dialog shows the current credential, else the device one, else the first', () => {
    const cases = [
      ['c2', ssh('c1'), 'c2'],
      ['gone', ssh('c1'), 'c1'],
      [null, ssh(null), 'ask-at-connect'],
      // A device credential missing from the list stays unmatched: nothing is shown.
      [null, ssh('gone'), 'gone'],
    ];
    for (const [current, device, expected] of cases) assert.equal(dialogCredentialId(current, device, credentials), expected);
    assert.equal(dialogCredentialId(null, ssh(null), []), null);
    assert.equal(secretDialogView(null).subtitle, 'No credential selected');
  });

  test('usage texts', () => {
    const cases = [[{ id: 'a', usedCount: 1 }, 'Assigned to 1 device'], [{ id: 'a', usedCount: 0 }, 'Assigned to 0 devices'],
      [{ id: 'a' }, 'Assigned to 0 devices'], [{ id: 'a', usedCount: 7 }, 'Assigned to 7 devices'], [null, '-']];
    for (const [credential, text] of cases) assert.equal(credentialUsageText(credential), text);
  });

  test('login fields held back exactly for ask-at-connect; delete shown only when deletable', () => {
    assert.deepEqual(credentials.map((c) => [secretDialogView(c).loginDisabled, secretDialogView(c).showDelete]),
      [[true, false], [false, false], [false, true]]);
    assert.equal(secretDialogView(credentials[2]).label, 'c2');
  });

  test('status after the answer', () => {
    assert.deepEqual(secretStatusView({ ok: true, answer: { available: true, target: 'Ferrow/ssh/c1' } }),
      { status: 'Stored in Windows Credential Manager', target: 'Ferrow/ssh/c1', showRemove: true });
    assert.deepEqual(secretStatusView({ ok: true, answer: { available: false, target: '' } }),
      { status: 'Not stored', target: '-', showRemove: false });
    assert.deepEqual(secretStatusView({ ok: false, error: 'Credential Manager read failed.' }),
      { status: 'Unavailable', target: 'Credential Manager read failed.', showRemove: false });
  });
});
