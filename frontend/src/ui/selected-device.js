// @ts-check
// The device header, the tree's active row, the status bar and the overview dialog for the
// selected device, which activating a tab makes the tab's device: one render for all of them, so
// that none shows another device than the others.
import { selectedDeviceView } from '../core/device-view.js';
import { getSelectedDevice } from '../core/state.js';
import { byId, element, setText } from './dom.js';

const hoverTextIds = ['headerHostname', 'headerSubtitle', 'statusbarHostname', 'statusbarVendor'];

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{ refreshHeaderControls: () => void, renderCredentialPicker: (device: any) => void,
 *           markSelectedRow: (deviceId: string | null) => void }} parts
 */
export function renderSelectedDevice(state, { refreshHeaderControls, renderCredentialPicker, markSelectedRow }) {
  const device = getSelectedDevice(state);
  const view = selectedDeviceView(device);
  for (const [id, text] of Object.entries(view.texts)) setText(id, text);
  // The header and the status bar cut long names short: the whole text shows on hover.
  for (const id of hoverTextIds) {
    const shown = byId(id);
    if (shown) shown.title = shown.textContent ?? '';
  }
  markSelectedRow(device?.id ?? null);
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
