import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

// The dialog module only reads and writes element fields: plain objects stand in for them.
const elements = new Map();
const fakeElement = () => ({
  textContent: '', value: '', hidden: false, disabled: false, title: '', selectedIndex: 0, children: [],
  replaceChildren(...nodes) { this.children = nodes; },
});
globalThis.document = {
  getElementById(id) {
    if (!elements.has(id)) elements.set(id, fakeElement());
    return elements.get(id);
  },
  createElement: () => fakeElement(),
};
const { createSecretDialog } = await import('../../src/inventory/secret-dialog.js');

const text = (id) => elements.get(id)?.textContent;

describe('secret dialog', () => {
  test('a status answer for a credential no longer shown is dropped', async () => {
    const pending = new Map();
    const state = {
      inventoryDevices: [{ id: 'd1', hostname: 'r1', credentialId: 'c1' }], selectedDeviceId: 'd1',
      inventoryCredentials: [{ id: 'c1', label: 'One', usedCount: 1 }, { id: 'c2', label: 'Two', usedCount: 0 }],
    };
    const invoke = (command, args) => new Promise((resolve) => pending.set(args.credentialId, resolve));
    const dialog = createSecretDialog(state, {
      invoke, writeStatusLine() {}, fetchInventory: async () => {}, renderCredentialPicker() {},
      deleteUnusedCredential: async () => {}, confirm: () => true,
    });
    const first = dialog.openCredentialSecretDialog();
    assert.equal(text('credentialSecretSubtitle'), 'c1');
    assert.equal(text('credentialSecretStatus'), 'Loading');
    const second = dialog.pickManagedCredential({ target: { value: 'c2' } });
    pending.get('c2')({ available: false, target: 'Ferrow/ssh/c2' });
    await second;
    pending.get('c1')({ available: true, target: 'Ferrow/ssh/c1' });
    await first;
    assert.deepEqual([text('credentialSecretSubtitle'), text('credentialSecretStatus'), text('credentialSecretTarget'),
      elements.get('credentialSecretRemoveButton').hidden], ['c2', 'Not stored', 'Ferrow/ssh/c2', true]);
  });

  test('every render empties the login fields and sets the port back to 22', async () => {
    for (const [id, value] of [['credentialSecretUsername', 'admin'], ['credentialSecretPassword', 'typed'], ['credentialSecretPort', '2222']]) {
      document.getElementById(id).value = value;
    }
    const state = { inventoryDevices: [], selectedDeviceId: null, inventoryCredentials: [] };
    const dialog = createSecretDialog(state, {
      invoke: async () => { throw new Error('not called'); }, writeStatusLine() {}, fetchInventory: async () => {},
      renderCredentialPicker() {}, deleteUnusedCredential: async () => {}, confirm: () => true,
    });
    await dialog.openCredentialSecretDialog();
    assert.deepEqual(['credentialSecretUsername', 'credentialSecretPassword', 'credentialSecretPort'].map((id) => elements.get(id).value),
      ['', '', '22']);
    assert.equal(text('credentialSecretSubtitle'), 'No credential selected');
    assert.equal(elements.get('credentialSecretSaveButton').disabled, true);
  });
});
