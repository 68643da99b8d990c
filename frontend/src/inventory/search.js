// @ts-check
// The global search field and the device filter box: two views of one device search text.
// Enter in either connects the device it picks; Ctrl+K (Cmd+K) jumps to the search field
// unless the active tab is connected, when the keys belong to the remote device.
import { deviceRowPageSize } from '../core/constants.js';
import { getActiveTab, getSelectedDevice } from '../core/state.js';
import { byId } from '../ui/dom.js';
import { visibleSelectedDevice } from './filter.js';

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{ renderDeviceTree(): void, renderSelectedDevice(): void, connectSelectedDevice(): unknown }} actions
 */
export function wireDeviceSearch(state, actions) {
  const fields = /** @type {HTMLInputElement[]} */ (
    ['globalSearchInput', 'deviceFilterInput'].map(byId).filter((f) => f !== null));
  for (const field of fields) {
    field.addEventListener('input', () => {
      state.deviceSearchText = field.value.trim();
      state.deviceRowLimit = deviceRowPageSize;
      // Before the tree, so that one layout takes both.
      for (const other of fields) {
        if (other !== field && other.value !== field.value) other.value = field.value;
      }
      actions.renderDeviceTree();
    });
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      const device = visibleSelectedDevice(state.inventoryDevices, getSelectedDevice(state),
        state.deviceFilter, state.deviceSearchText);
      if (!device) return;
      state.selectedDeviceId = device.id;
      actions.renderDeviceTree();
      actions.renderSelectedDevice();
      actions.connectSelectedDevice();
    });
  }
}

/** @param {import('../core/state.js').PageState} state */
export function wireSearchKey(state) {
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'k') return;
    if (getActiveTab(state)?.sshState === 'connected') return;
    event.preventDefault();
    event.stopPropagation();
    const input = /** @type {HTMLInputElement | null} */ (byId('globalSearchInput'));
    input?.focus();
    input?.select();
  }, true);
}
