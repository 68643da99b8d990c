// @ts-check
// The inventory side of the page put together: the device panel, the device editor, the
// credential picker and the secret dialog, and the handlers of the controls they own.
import { requireDependencies } from '../core/dependencies.js';
import { byId } from '../ui/dom.js';
import { createCredentialPicker } from './credential-picker.js';
import { createDeviceEditor } from './device-editor.js';
import { downloadTextFile } from './download.js';
import { createInventoryPanel } from './panel.js';
import { createSecretDialog } from './secret-dialog.js';

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   tabs: ReturnType<typeof import('../terminal/tabs.js').createTabs>,
 *   connectSelectedDevice: (device: any) => Promise<unknown>,
 *   renderSelectedDevice: () => void,
 *   showModal: (id: string) => void, hideModal: (id: string) => void,
 *   confirm: (text: string) => boolean, prompt: (message: string, value: string) => string | null }} deps
 */
export function createInventory(state, deps) {
  requireDependencies('The inventory', deps, ['invoke', 'connectSelectedDevice', 'renderSelectedDevice',
    'showModal', 'hideModal', 'confirm', 'prompt']);
  const { invoke, tabs, confirm } = deps;
  const writeStatusLine = (/** @type {string} */ text) => tabs.writeStatusLine(text);
  const panel = createInventoryPanel(state, {
    invoke,
    tabs,
    connectSelectedDevice: deps.connectSelectedDevice,
    renderSelectedDevice: deps.renderSelectedDevice,
    openDeviceEditor: (device) => editor.openDeviceEditor(device),
    confirm,
    download: downloadTextFile,
  });
  const editor = createDeviceEditor(state, {
    invoke,
    writeStatusLine,
    showModal: deps.showModal,
    hideModal: deps.hideModal,
    fetchInventory: panel.fetchInventory,
    afterReload() {
      panel.resetDeviceRowLimit();
      panel.renderDeviceTree();
      deps.renderSelectedDevice();
      tabs.refreshHeaderControls();
    },
  });
  const picker = createCredentialPicker(state, {
    invoke,
    writeStatusLine,
    fetchInventory: panel.fetchInventory,
    refreshInventory: panel.refreshInventory,
    renderDeviceTree: panel.renderDeviceTree,
    refreshHeaderControls: () => tabs.refreshHeaderControls(),
    confirm,
    prompt: (text) => deps.prompt(text, ''),
    onCredentialDeleted: (id, rerender) => dialog.credentialDeleted(id, rerender),
  });
  const dialog = createSecretDialog(state, {
    invoke,
    writeStatusLine,
    fetchInventory: panel.fetchInventory,
    renderCredentialPicker: picker.renderCredentialPicker,
    deleteUnusedCredential: picker.deleteUnusedCredential,
    confirm,
  });

  /** The header's credential menu and the secret dialog's controls. */
  const controls = {
    closeCredentialMenu: () => picker.closeCredentialPicker(),
    deleteUnusedCredential(/** @type {Event} */ event) {
      const item = /** @type {Element} */ (event.target).closest?.('[data-credential-id]');
      const id = item instanceof HTMLElement ? item.dataset.credentialId : '';
      if (id) return picker.deleteUnusedCredentialById(id);
      return undefined;
    },
    openCredentialSecretDialog: () => dialog.openCredentialSecretDialog(),
    pickManagedCredential: (/** @type {Event} */ event) => dialog.pickManagedCredential(event),
    saveCredentialSecret: () => dialog.submitCredentialSecret(),
    removeCredentialSecret: () => dialog.removeCredentialSecret(),
    saveCredentialLabel: () => dialog.saveCredentialLabel(),
    deleteCredential: () => dialog.deleteDialogCredential(),
  };

  /** Wires the panel, the editor and the picker; the dialog's controls are wired by start-up. */
  function wire() {
    panel.wirePanel();
    editor.wireEditor();
    picker.wirePicker();
    // A typed login leaves the page with the dialog: nothing of it stays in the fields.
    byId('credentialSecretModal')?.addEventListener('hidden.bs.modal', () => dialog.clearLoginFields());
  }

  return { panel, editor, picker, dialog, wire, controls };
}
