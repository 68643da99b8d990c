// @ts-check
// The device editor dialog: opening it for a device or a new one, the port that follows the
// protocol, and saving.
import { activeTerminal } from '../core/state.js';
import { byId, element, replaceOptions, setText } from '../ui/dom.js';
import { hasOpenTerminalSession } from '../terminal/tab-queries.js';
import { credentialText } from './credential-model.js';
import {
  deviceStatusChoices, editorFieldsOf, editorHeading, portAfterProtocolChange, readDeviceEditorFields,
} from './device-request.js';
import { guardTexts } from './guard-texts.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('./device-request.js').EditorFields} EditorFields
 * @typedef {(device: any) => unknown} AfterSave
 */

/** Field of the editor by the key of the request it feeds. */
const fieldIds = /** @type {const} */ ({
  id: 'deviceEditorId', hostname: 'deviceEditorHostname', managementIp: 'deviceEditorManagementIp',
  connectionProtocol: 'deviceEditorConnectionProtocol', connectionPort: 'deviceEditorConnectionPort',
  vendor: 'deviceEditorVendor', model: 'deviceEditorModel', role: 'deviceEditorRole',
  location: 'deviceEditorLocation', os: 'deviceEditorOs', uptime: 'deviceEditorUptime',
  group: 'deviceEditorGroup', status: 'deviceEditorStatus', credentialId: 'deviceEditorCredential',
  tags: 'deviceEditorTags',
});

/** @param {string} id */
const field = (id) => /** @type {HTMLInputElement | null} */ (byId(id));

/**
 * @param {PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void, fetchInventory: () => Promise<void>,
 *   afterReload: () => void,
 *   showModal: (id: string) => void, hideModal: (id: string) => void }} deps afterReload resets the row limit and redraws tree, header
 *   and header controls
 */
export function createDeviceEditor(state, deps) {
  /** @type {AfterSave | null} */
  let deviceEditorAfterSave = null;
  const focusTerminal = () => activeTerminal(state)?.focus();

  /** @param {string} id */
  function fillCredentialOptions(id) {
    const select = /** @type {HTMLSelectElement | null} */ (byId(fieldIds.credentialId));
    if (!select) return;
    const none = /** @type {HTMLOptionElement} */ (element('option', { text: 'No credential' }));
    none.value = '';
    const options = state.inventoryCredentials.map((credential) => {
      const option = /** @type {HTMLOptionElement} */ (element('option',
        { text: credentialText(credential), title: String(credential.id) }));
      option.value = String(credential.id);
      return option;
    });
    select.replaceChildren(none, ...options);
    select.value = options.some((o) => o.value === id) ? id : '';
  }

  /**
   * @param {Device | null} [device]
   * @param {{ afterSave?: AfterSave, subtitle?: string, title?: string }} [options]
   */
  function openDeviceEditor(device = null, options = {}) {
    if (hasOpenTerminalSession(state)) {
      deviceEditorAfterSave = null;
      deps.writeStatusLine(guardTexts.edit);
      focusTerminal();
      return;
    }
    deviceEditorAfterSave = typeof options.afterSave === 'function' ? options.afterSave : null;
    const heading = editorHeading(device, options);
    setText('deviceEditorTitle', heading.title);
    setText('deviceEditorSubtitle', heading.subtitle);
    const values = editorFieldsOf(device);
    const statusSelect = /** @type {HTMLSelectElement | null} */ (byId(fieldIds.status));
    if (statusSelect) replaceOptions(statusSelect, deviceStatusChoices(values.status).map((s) => [s, s]));
    for (const [key, id] of Object.entries(fieldIds)) {
      if (key === 'credentialId') continue;
      const input = field(id);
      if (input) input.value = values[/** @type {keyof EditorFields} */ (key)];
    }
    fillCredentialOptions(values.credentialId);
    const dialog = byId('deviceEditorModal');
    if (!dialog) return;
    dialog.addEventListener('shown.bs.modal', () => field(fieldIds.hostname)?.focus(), { once: true });
    deps.showModal('deviceEditorModal');
  }

  function readDeviceEditor() {
    const values = /** @type {EditorFields} */ (Object.fromEntries(
      Object.entries(fieldIds).map(([key, id]) => [key, field(id)?.value ?? ''])));
    return readDeviceEditorFields(values);
  }

  /** The protocol changed: the port follows unless the engineer typed one. */
  function followProtocol() {
    const port = field(fieldIds.connectionPort);
    const protocol = field(fieldIds.connectionProtocol);
    if (port && protocol) port.value = portAfterProtocolChange(port.value, protocol.value);
  }

  async function submitDeviceEditor() {
    if (hasOpenTerminalSession(state)) {
      deps.writeStatusLine(guardTexts.edit);
      focusTerminal();
      return;
    }
    let saved;
    try {
      saved = await deps.invoke('inventory_save_device', { device: readDeviceEditor() });
    } catch (error) {
      deps.writeStatusLine(`Device save failed: ${error}`);
      return;
    }
    state.selectedDeviceId = saved.id;
    await deps.fetchInventory();
    state.selectedDeviceId = saved.id;
    deps.afterReload();
    const afterSave = deviceEditorAfterSave;
    deviceEditorAfterSave = null;
    deps.hideModal('deviceEditorModal');
    deps.writeStatusLine(`Device saved: ${saved.hostname}`);
    if (afterSave) await afterSave(saved);
  }

  function wireEditor() {
    byId(fieldIds.connectionProtocol)?.addEventListener('change', followProtocol);
    byId('deviceEditorForm')?.addEventListener('submit', (event) => {
      event.preventDefault();
      void submitDeviceEditor();
    });
    byId('createDeviceButton')?.addEventListener('click', () => openDeviceEditor(null));
  }

  return { openDeviceEditor, submitDeviceEditor, readDeviceEditor, wireEditor };
}
