// @ts-check
// The login asked at connect time (`transientCredentialModal`). The typed password lives only
// in the form while the dialog is open and in the one connect call; the field is emptied after
// every use.
import { byId } from '../ui/dom.js';

/**
 * Shows the dialog for `device`; resolves with the login as typed, or none when the dialog
 * closes without a submit.
 * @param {{ hostname: string, managementIp: string }} device
 * @param {{ showModal: (id: string) => void, hideModal: (id: string) => void }} dialogs
 * @returns {Promise<{ username: string, password: string } | null>}
 */
export function promptTransientCredential(device, dialogs) {
  const dialog = byId('transientCredentialModal');
  const form = /** @type {HTMLFormElement | null} */ (byId('transientCredentialForm'));
  const username = /** @type {HTMLInputElement | null} */ (byId('transientCredentialUsername'));
  const password = /** @type {HTMLInputElement | null} */ (byId('transientCredentialPassword'));
  if (!dialog || !form || !username || !password) return Promise.resolve(null);

  const subtitle = byId('transientCredentialSubtitle');
  if (subtitle) subtitle.textContent = `${device.hostname} - ${device.managementIp}`;
  form.reset();

  return new Promise((resolve) => {
    /** @type {{ username: string, password: string } | null} */
    let login = null;
    const shown = () => username.focus();
    /** @param {SubmitEvent} event */
    const submitted = (event) => {
      event.preventDefault();
      login = { username: username.value, password: password.value };
      dialogs.hideModal('transientCredentialModal');
    };
    const hidden = () => {
      dialog.removeEventListener('shown.bs.modal', shown);
      form.removeEventListener('submit', submitted);
      dialog.removeEventListener('hidden.bs.modal', hidden);
      password.value = '';
      resolve(login);
    };
    dialog.addEventListener('shown.bs.modal', shown);
    form.addEventListener('submit', submitted);
    dialog.addEventListener('hidden.bs.modal', hidden);
    dialogs.showModal('transientCredentialModal');
  });
}
