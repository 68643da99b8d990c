// @ts-check
// The New Work Session dialog: filled when it opens, read when it is submitted.
import { byId, replaceOptions } from '../ui/dom.js';
import { workspaceOptionText } from './cloud-link.js';

const fields = {
  workspaceId: 'workSessionCreateWorkspace', sessionType: 'workSessionCreateType', reference: 'workSessionCreateReference',
  customer: 'workSessionCreateCustomer', circuitService: 'workSessionCreateCircuitService', product: 'workSessionCreateProduct',
  engineer: 'workSessionCreateEngineer', objective: 'workSessionCreateObjective',
};

/** @param {string} id */
const field = (id) => /** @type {HTMLInputElement | null} */ (byId(id));

/** @param {{ showModal: (id: string) => void, hideModal: (id: string) => void }} dialogs */
export function createCreateDialog(dialogs) {
  /** @param {{ workspaces: Array<{ id: string, name: string, type: string }>, workspaceId: string, sessionType: string, engineer: string }} setup */
  function open(setup) {
    /** @type {HTMLFormElement | null} */ (byId('workSessionCreateForm'))?.reset();
    const select = field(fields.workspaceId);
    if (select) {
      replaceOptions(/** @type {HTMLSelectElement} */ (/** @type {unknown} */ (select)), setup.workspaces.map((w) => [w.id, workspaceOptionText(w)]));
      select.value = setup.workspaceId;
    }
    const type = field(fields.sessionType);
    if (type) type.value = setup.sessionType;
    const engineer = field(fields.engineer);
    if (engineer) engineer.value = setup.engineer;
    setBusy(false);
    byId('workSessionCreateModal')?.addEventListener('shown.bs.modal', () => field(fields.reference)?.focus(), { once: true });
    dialogs.showModal('workSessionCreateModal');
  }

  function close() {
    dialogs.hideModal('workSessionCreateModal');
  }

  /** @param {boolean} busy */
  function setBusy(busy) {
    const button = /** @type {HTMLButtonElement | null} */ (byId('workSessionCreateSubmitButton'));
    if (!button) return;
    button.disabled = busy;
    button.textContent = busy ? 'Creating...' : 'Create';
  }

  /** @returns {Record<string, string>} */
  function values() {
    return Object.fromEntries(Object.entries(fields).map(([key, id]) => [key, field(id)?.value ?? '']));
  }

  return { open, close, setBusy, values };
}
