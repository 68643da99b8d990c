// @ts-check
// The device header, the status bar and the overview dialog for the selected device.
import { selectedDeviceView } from '../core/device-view.js';
import { getSelectedDevice } from '../core/state.js';
import { byId, element, setText } from './dom.js';

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{ refreshHeaderControls: () => void, renderCredentialPicker: (device: any) => void }} parts
 */
export function renderSelectedDevice(state, { refreshHeaderControls, renderCredentialPicker }) {
  const device = getSelectedDevice(state);
  const view = selectedDeviceView(device);
  for (const [id, text] of Object.entries(view.texts)) setText(id, text);
  if (view.hostKey) {
    const button = /** @type {HTMLButtonElement | null} */ (byId('hostKeyButton'));
    if (button) {
      button.disabled = view.hostKey.disabled;
      button.title = view.hostKey.title;
    }
  }
  const status = byId('overviewStatus');
  if (status) {
    if (view.status) {
      const dot = element('span', { className: `status-dot ${view.status.online ? 'online' : 'offline'}` });
      status.replaceChildren(dot, document.createTextNode(view.status.label));
    } else {
      status.textContent = '-';
    }
  }
  renderCredentialPicker(device);
  refreshHeaderControls();
}
