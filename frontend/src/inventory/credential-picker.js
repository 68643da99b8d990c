// @ts-check
// The device header's credential picker: its label and menu, opening and closing it,
// creating a credential for the selected device, assigning one, and deleting an unused one.
import { isDeletableCredential } from '../core/credentials.js';
import { requireDependencies } from '../core/dependencies.js';
import { activeTerminal, getSelectedDevice } from '../core/state.js';
import { byId, element } from '../ui/dom.js';
import { isDeviceConnected } from '../terminal/tab-queries.js';
import { credentialPickerModel, credentialText } from './credential-model.js';
import { credentialGuardText } from './guard-texts.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('./credential-model.js').Credential} Credential
 */

/**
 * @param {PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void, fetchInventory: () => Promise<void>,
 *   refreshInventory: () => Promise<void>, renderDeviceTree: () => void,
 *   refreshHeaderControls: () => void, confirm: (text: string) => boolean,
 *   prompt: (text: string) => string | null,
 *   onCredentialDeleted: (id: string, rerender: boolean) => void }} deps
 */
export function createCredentialPicker(state, deps) {
  requireDependencies('The credential picker', deps, ['invoke', 'writeStatusLine', 'fetchInventory', 'refreshInventory',
    'renderDeviceTree', 'refreshHeaderControls', 'confirm', 'prompt', 'onCredentialDeleted']);
  const { confirm, prompt } = deps;
  const say = deps.writeStatusLine;
  const focusTerminal = () => activeTerminal(state)?.focus();
  const button = () => /** @type {HTMLButtonElement | null} */ (byId('contextCredentialSelect'));
  const menu = () => byId('contextCredentialSelectMenu');

  function closeCredentialPicker() {
    menu()?.setAttribute('hidden', '');
    button()?.setAttribute('aria-expanded', 'false');
  }

  function toggleCredentialPicker() {
    const b = button();
    const m = menu();
    if (!b || !m || b.disabled) return;
    const show = m.hidden;
    m.hidden = !show;
    b.setAttribute('aria-expanded', show ? 'true' : 'false');
  }

  /** @param {Device | null} device */
  function renderCredentialPicker(device) {
    const b = button();
    const m = menu();
    if (!b || !m) return;
    const model = credentialPickerModel(device, state.inventoryCredentials, isDeviceConnected(state, device?.id));
    const label = byId('contextCredentialSelectLabel');
    if (label) {
      label.textContent = model.label;
      // The header leaves the picker little room: the whole label shows on hover.
      label.title = model.label;
    }
    b.dataset.value = model.value;
    const create = element('li', { className: 'connection-credential-menu-item create' });
    create.dataset.credentialAction = 'create';
    create.append(element('i', { className: 'bi bi-plus-lg' }), document.createTextNode('New credential'));
    const items = model.items.map((item) => {
      const li = element('li', { className: 'connection-credential-menu-item', text: item.text, title: item.title });
      li.dataset.credentialId = item.id;
      li.setAttribute('role', 'option');
      li.classList.toggle('active', item.active);
      return li;
    });
    m.replaceChildren(create, ...items);
    b.disabled = model.disabled;
    closeCredentialPicker();
  }

  /** @param {Device} device */
  function refusedWhileConnected(device) {
    if (!isDeviceConnected(state, device.id)) return false;
    say(credentialGuardText(device.hostname));
    return true;
  }

  async function createCredentialForDevice() {
    const device = getSelectedDevice(state);
    if (!device) return;
    if (refusedWhileConnected(device)) return focusTerminal();
    const name = prompt('New credential name:');
    if (name === null || name.trim() === '') return;
    try {
      const created = await deps.invoke('credential_create', { label: name.trim() });
      say(`Credential created: ${created.id}`);
      await deps.fetchInventory();
      if (getSelectedDevice(state)) {
        await assignCredentialToDevice(created.id);
      } else {
        renderCredentialPicker(null);
        deps.refreshHeaderControls();
      }
    } catch (error) {
      say(`Credential create failed: ${error}`);
    }
  }

  /** @param {string} id the credential, empty for none */
  async function assignCredentialToDevice(id) {
    const device = getSelectedDevice(state);
    if (!device) return;
    if (refusedWhileConnected(device)) {
      renderCredentialPicker(device);
      return focusTerminal();
    }
    const old = device.credentialId ?? null;
    device.credentialId = id || null;
    deps.renderDeviceTree();
    deps.refreshHeaderControls();
    try {
      await deps.invoke('inventory_set_device_credential', { deviceId: device.id, credentialId: id || null });
      say(`${device.hostname} credential: ${id || 'none'}`);
      await deps.refreshInventory();
    } catch (error) {
      device.credentialId = old;
      deps.renderDeviceTree();
      renderCredentialPicker(device);
      deps.refreshHeaderControls();
      say(`Credential assignment failed: ${error}`);
    }
    focusTerminal();
  }

  /** @param {Credential | null} record @param {boolean} rerender */
  async function deleteUnusedCredential(record, rerender) {
    if (!record || !isDeletableCredential(record)) return;
    if (!confirm(`Delete unused credential ${credentialText(record)}?`)) return;
    try {
      await deps.invoke('credential_delete_unused', { credentialId: record.id });
      say(`Credential deleted: ${record.id}`);
      await deps.refreshInventory();
      deps.onCredentialDeleted(record.id, rerender);
    } catch (error) {
      say(`Credential delete failed: ${error}`);
    }
  }

  /** @param {string} id */
  function deleteUnusedCredentialById(id) {
    return deleteUnusedCredential(state.inventoryCredentials.find((c) => c.id === id) ?? null, false);
  }

  /** Menu clicks: the create action, or a credential id to assign. @param {Event} event */
  function onMenuClick(event) {
    const target = /** @type {Element} */ (event.target);
    const item = target.closest?.('[data-credential-action], [data-credential-id]');
    if (!(item instanceof HTMLElement)) return;
    closeCredentialPicker();
    if (item.dataset.credentialAction === 'create') void createCredentialForDevice();
    else if (item.dataset.credentialId !== undefined) void assignCredentialToDevice(item.dataset.credentialId);
  }

  function wirePicker() {
    button()?.addEventListener('click', (event) => {
      // The document's click closes the picker; this click must not reach it.
      event.stopPropagation();
      toggleCredentialPicker();
    });
    menu()?.addEventListener('click', onMenuClick);
  }

  return {
    renderCredentialPicker, toggleCredentialPicker, closeCredentialPicker,
    createCredentialForDevice, assignCredentialToDevice, deleteUnusedCredential,
    deleteUnusedCredentialById, wirePicker,
  };
}
