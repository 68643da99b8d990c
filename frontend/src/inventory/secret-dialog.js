// @ts-check
// The credential secret dialog: choosing a credential, renaming it, its usage and whether its
// SSH login is stored, storing or removing that login, and deleting the credential. The page
// never gets a stored login back; the login fields start empty at every render.
import { transientCredentialId } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { getSelectedDevice } from '../core/state.js';
import { byId, element, setText } from '../ui/dom.js';
import { credentialText, dialogCredentialId, secretDialogView, secretStatusView } from './credential-model.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('./credential-model.js').Credential} Credential
 */

/** @param {string} id */
const input = (id) => /** @type {HTMLInputElement | null} */ (byId(id));

/** @param {string} id @param {boolean} hidden */
function setHidden(id, hidden) {
  const node = byId(id);
  if (node) node.hidden = hidden;
}

/**
 * @param {PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void, fetchInventory: () => Promise<void>,
 *   renderCredentialPicker: (device: any) => void,
 *   deleteUnusedCredential: (record: Credential | null, rerender: boolean) => Promise<void>,
 *   confirm: (text: string) => boolean }} deps
 */
export function createSecretDialog(state, deps) {
  requireDependencies('The secret dialog', deps, ['invoke', 'writeStatusLine', 'fetchInventory', 'renderCredentialPicker',
    'deleteUnusedCredential', 'confirm']);
  const { confirm } = deps;
  const say = deps.writeStatusLine;
  /** @type {string | null} */
  let secretDialogCredentialId = null;
  /** Counts renders, so that only the newest render's status answer is shown. */
  let renders = 0;

  /** @returns {Credential | null} */
  function dialogCredential() {
    return state.inventoryCredentials.find((c) => c.id === secretDialogCredentialId) ?? null;
  }

  /** @param {Credential | null} record */
  function fillCredentialManageSelect(record) {
    const select = /** @type {HTMLSelectElement | null} */ (byId('credentialManageSelect'));
    if (!select) return;
    select.replaceChildren(...state.inventoryCredentials.map((credential) => {
      const option = /** @type {HTMLOptionElement} */ (element('option',
        { text: credentialText(credential), title: String(credential.id) }));
      option.value = String(credential.id);
      return option;
    }));
    select.value = record ? String(record.id) : '';
    if (!record) select.selectedIndex = -1;
  }

  /** @param {boolean} flag */
  function setSecretFieldsDisabled(flag) {
    for (const id of ['credentialSecretUsername', 'credentialSecretPassword', 'credentialSecretPort', 'credentialSecretSaveButton']) {
      const node = input(id);
      if (node) node.disabled = flag;
    }
  }

  function clearLoginFields() {
    for (const id of ['credentialSecretUsername', 'credentialSecretPassword']) {
      const node = input(id);
      if (node) node.value = '';
    }
  }

  async function renderCredentialSecretDialog() {
    renders += 1;
    secretDialogCredentialId = dialogCredentialId(secretDialogCredentialId, getSelectedDevice(state),
      state.inventoryCredentials);
    const record = dialogCredential();
    fillCredentialManageSelect(record);
    clearLoginFields();
    const port = input('credentialSecretPort');
    if (port) port.value = '22';
    const view = secretDialogView(record);
    setText('credentialSecretSubtitle', view.subtitle);
    const label = input('credentialLabelInput');
    if (label) {
      label.value = view.label;
      label.disabled = view.labelDisabled;
    }
    const saveName = input('credentialLabelSaveButton');
    if (saveName) saveName.disabled = view.labelDisabled;
    setText('credentialUsageStatus', view.usage);
    setText('credentialSecretStatus', view.status);
    setText('credentialSecretTarget', view.target);
    setHidden('credentialSecretRemoveButton', true);
    setHidden('credentialDeleteButton', !view.showDelete);
    setSecretFieldsDisabled(view.loginDisabled);
    if (!record) return;
    const asked = record.id;
    const render = renders;
    /** @type {Parameters<typeof secretStatusView>[0]} */
    let outcome;
    try {
      outcome = { ok: true, answer: await deps.invoke('credential_secret_status', { credentialId: asked }) };
    } catch (error) {
      outcome = { ok: false, error };
    }
    // The select may have moved on while the answer was on its way.
    if (render !== renders || secretDialogCredentialId !== asked) return;
    const status = secretStatusView(outcome);
    setText('credentialSecretStatus', status.status);
    setText('credentialSecretTarget', status.target);
    setHidden('credentialSecretRemoveButton', !status.showRemove);
  }

  /** The dialog starts to show: it opens on the selected device's credential. */
  function openCredentialSecretDialog() {
    secretDialogCredentialId = null;
    return renderCredentialSecretDialog();
  }

  /** @param {Event} event */
  function pickManagedCredential(event) {
    secretDialogCredentialId = /** @type {HTMLSelectElement} */ (event.target).value || null;
    return renderCredentialSecretDialog();
  }

  async function submitCredentialSecret() {
    const record = dialogCredential();
    if (!record || record.id === transientCredentialId) return;
    const portText = input('credentialSecretPort')?.value ?? '';
    const port = portText === '' ? 22 : Number(portText);
    try {
      await deps.invoke('credential_store_secret', {
        credentialId: record.id,
        username: input('credentialSecretUsername')?.value ?? '',
        password: input('credentialSecretPassword')?.value ?? '',
        port,
      });
      say(`Credential secret stored: ${record.id}`);
      await renderCredentialSecretDialog();
    } catch (error) {
      say(`Credential secret save failed: ${error}`);
    }
  }

  async function removeCredentialSecret() {
    const record = dialogCredential();
    if (!record || record.id === transientCredentialId) return;
    if (!confirm(`Remove stored secret for credential ${record.id}?`)) return;
    try {
      await deps.invoke('credential_remove_secret', { credentialId: record.id });
      say(`Credential secret removed: ${record.id}`);
      await renderCredentialSecretDialog();
    } catch (error) {
      say(`Credential secret removal failed: ${error}`);
    }
  }

  async function saveCredentialLabel() {
    const record = dialogCredential();
    const label = input('credentialLabelInput');
    if (!record || !label) return;
    try {
      await deps.invoke('credential_update_label', { credentialId: record.id, label: label.value });
      say(`Credential renamed: ${record.id}`);
      await deps.fetchInventory();
      deps.renderCredentialPicker(getSelectedDevice(state));
      await renderCredentialSecretDialog();
    } catch (error) {
      say(`Credential rename failed: ${error}`);
    }
  }

  function deleteDialogCredential() {
    return deps.deleteUnusedCredential(dialogCredential(), true);
  }

  /** After a credential was deleted: forget it here, and redraw when asked. @param {string} id @param {boolean} rerender */
  function credentialDeleted(id, rerender) {
    if (secretDialogCredentialId === id) secretDialogCredentialId = null;
    if (rerender) void renderCredentialSecretDialog();
  }

  return {
    renderCredentialSecretDialog, openCredentialSecretDialog, pickManagedCredential,
    submitCredentialSecret, removeCredentialSecret, saveCredentialLabel, deleteDialogCredential,
    credentialDeleted, clearLoginFields, setSecretFieldsDisabled,
    get secretDialogCredentialId() { return secretDialogCredentialId; },
  };
}
