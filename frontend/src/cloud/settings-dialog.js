// @ts-check
// The Cloud Settings dialog, the identity button and the authorization prompt: the DOM side of
// the pairing. The decisions are in status.js; this only draws them and forwards the controls.
import { byId, setDisabled, setText } from '../ui/dom.js';
import { cloudIdentityView, cloudSettingsView } from './status.js';

/** @param {string} id @param {boolean} hidden */
function setHidden(id, hidden) {
  const el = byId(id);
  if (el) el.hidden = hidden;
}

/** @param {import('./status.js').CloudStatus} status */
export function renderCloudIdentity(status) {
  const v = cloudIdentityView(status);
  setText('cloudIdentityLabel', v.label);
  const dot = byId('cloudIdentityStatus');
  if (dot) dot.className = v.dotClass;
  const button = byId('cloudIdentityButton');
  if (button) button.title = v.tooltip;
}

/** @param {import('./status.js').CloudView} view */
export function renderCloudSettings(view) {
  const v = cloudSettingsView(view);
  setText('cloudSettingsSubtitle', v.subtitle);
  const url = /** @type {HTMLInputElement | null} */ (byId('cloudBackendUrl'));
  // Whatever the user is typing stays.
  if (url && document.activeElement !== url) url.value = v.backendUrl;
  setDisabled('cloudBackendUrl', v.backendUrlDisabled);
  setDisabled('cloudBackendSaveButton', v.saveDisabled);
  setHidden('cloudInstallationLabelField', v.labelFieldHidden);
  setDisabled('cloudInstallationLabel', v.labelDisabled);
  setHidden('cloudAuthorizeButton', v.authorizeHidden);
  setDisabled('cloudAuthorizeButton', v.authorizeDisabled);
  setHidden('cloudAuthorizationCancelButton', v.cancelHidden);
  setDisabled('cloudAuthorizationCancelButton', v.cancelDisabled);
  setHidden('cloudAuthorizationPending', v.pendingHidden);
  setText('cloudAuthorizationMessage', v.pendingMessage);
  const link = /** @type {HTMLAnchorElement | null} */ (byId('cloudAuthorizationUrl'));
  if (link) {
    link.href = v.authorizationUrl;
    link.hidden = v.authorizationUrlHidden;
  }
  setHidden('cloudInstallationDetails', v.detailsHidden);
  setText('cloudInstallationName', v.installationName);
  setText('cloudWorkspaceName', v.workspaceName);
  setHidden('cloudDisconnectButton', v.disconnectHidden);
  setDisabled('cloudDisconnectButton', v.disconnectDisabled);
}

/** The text of a field, as typed. @param {string} id */
export function fieldText(id) {
  return /** @type {HTMLInputElement | null} */ (byId(id))?.value ?? '';
}

/**
 * Opens Cloud Settings; another open dialog is closed first, and Cloud Settings opens once that
 * one has finished hiding (two dialogs mid-animation leave the backdrop behind).
 * @param {{ showModal: (id: string) => void, hideModal: (id: string) => void }} dialogs
 */
export function openCloudSettings(dialogs) {
  const target = byId('cloudSettingsModal');
  if (!target) return;
  const open = /** @type {HTMLElement | null} */ (document.querySelector('.modal.show'));
  if (open && open !== target) {
    open.addEventListener('hidden.bs.modal', () => dialogs.showModal(target.id), { once: true });
    dialogs.hideModal(open.id);
    return;
  }
  dialogs.showModal(target.id);
}
