// @ts-check
// The Sync Workspace dialog: one answer per opening, the chosen workspace or none (confirm,
// Escape, the backdrop or the close button all end it once).
import { byId, replaceOptions, setDisabled, setText } from '../ui/dom.js';
import { workSessionName } from '../worksessions/records.js';
import { workspaceOptionText } from '../worksessions/cloud-link.js';
import { isWorkspaceChoiceAllowed, workspaceDialogView } from './workspaces.js';

/**
 * @param {any} ws @param {import('../worksessions/cloud-link.js').WorkspaceList} list
 * @param {{ showModal: (id: string) => void, hideModal: (id: string) => void }} dialogs
 * @returns {Promise<import('../worksessions/cloud-link.js').Workspace | null>}
 */
export function chooseWorkspaceInDialog(ws, list, dialogs) {
  const modalElement = byId('workSessionWorkspaceModal');
  const select = /** @type {HTMLSelectElement | null} */ (byId('workSessionWorkspaceSelect'));
  const confirm = byId('workSessionWorkspaceConfirmButton');
  if (!modalElement || !select || !confirm) return Promise.resolve(null);
  const v = workspaceDialogView(ws, list);

  replaceOptions(select, list.workspaces.map((w) => [w.id, workspaceOptionText(w)]));
  select.value = v.selectedId;
  select.disabled = v.selectDisabled;
  setText('workSessionWorkspaceSubtitle', workSessionName(ws));
  const notice = byId('workSessionWorkspaceNotice');
  if (notice) {
    notice.classList.toggle('locked', v.locked);
    const icon = document.createElement('i');
    icon.className = v.locked ? 'bi bi-lock' : 'bi bi-building';
    notice.replaceChildren(icon, document.createTextNode(` ${v.notice}`));
  }
  confirm.textContent = v.confirmLabel;
  setDisabled('workSessionWorkspaceConfirmButton', v.confirmDisabled);

  return new Promise((resolve) => {
    /** @type {import('../worksessions/cloud-link.js').Workspace | null} */
    let chosen = null;
    const onConfirm = () => {
      const workspace = list.workspaces.find((w) => w.id === select.value);
      if (!workspace || !isWorkspaceChoiceAllowed(ws, workspace.id, v.preferred)) return;
      chosen = workspace;
      dialogs.hideModal('workSessionWorkspaceModal');
    };
    const onHidden = () => {
      confirm.removeEventListener('click', onConfirm);
      resolve(chosen);
    };
    confirm.addEventListener('click', onConfirm);
    modalElement.addEventListener('hidden.bs.modal', onHidden, { once: true });
    dialogs.showModal('workSessionWorkspaceModal');
  });
}
