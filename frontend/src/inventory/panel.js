// @ts-check
// The device panel: loading the inventory, the tree's selection, favorites and the recent
// flag, opening a device's tab, the quick open, delete, CSV import and export, and clear.
import { deviceRowPageSize, deviceRowPageStep } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { devicePort, deviceProtocolLabel, findDeviceById } from '../core/devices.js';
import { addressWithPort, readAddressWithPort } from '../core/host-address.js';
import { fetchInventory as loadInventoryLists } from '../core/loaders.js';
import { activeTerminal } from '../core/state.js';
import { byId } from '../ui/dom.js';
import { hasOpenTerminalSession } from '../terminal/tab-queries.js';
import { exportedLine, importSummaryLines } from './csv-texts.js';
import { renderDeviceTree as drawDeviceTree } from './device-tree.js';
import { guardTexts } from './guard-texts.js';
import { quickOpenRequest } from './device-request.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   tabs: ReturnType<typeof import('../terminal/tabs.js').createTabs>,
 *   connectSelectedDevice: (device: Device) => Promise<unknown>,
 *   renderSelectedDevice: () => void,
 *   openDeviceEditor: (device: Device) => void,
 *   confirm: (text: string) => boolean,
 *   download: typeof import('./download.js').downloadTextFile,
 * }} PanelDeps
 */

/** @param {PageState} state @param {PanelDeps} deps */
export function createInventoryPanel(state, deps) {
  requireDependencies('The inventory panel', deps, ['invoke', 'connectSelectedDevice', 'renderSelectedDevice',
    'openDeviceEditor', 'confirm', 'download']);
  const { invoke, tabs, confirm, download } = deps;
  const say = (/** @type {string} */ text) => tabs.writeStatusLine(text);
  const focusTerminal = () => activeTerminal(state)?.focus();
  /** The error of the last failed load, none after a good one. @type {unknown} */
  let lastLoadError = null;

  async function fetchInventory() {
    lastLoadError = await loadInventoryLists({ state, invoke, log: console });
  }

  function resetDeviceRowLimit() {
    state.deviceRowLimit = deviceRowPageSize;
  }

  /** @type {import('./device-tree.js').RowActions} */
  const rowActions = {
    select(device) {
      state.selectedDeviceId = device.id;
      renderDeviceTree();
      deps.renderSelectedDevice();
    },
    connect: (device) => void deps.connectSelectedDevice(device),
    toggleFavorite: (device) => void setDeviceFavorite(device, device.favorite !== true),
    edit: (device) => deps.openDeviceEditor(device),
    remove: (device) => void deleteDevice(device),
    showMore() {
      state.deviceRowLimit += deviceRowPageStep;
      renderDeviceTree();
    },
  };

  function renderDeviceTree() {
    drawDeviceTree(state, rowActions);
  }

  async function refreshInventory() {
    await fetchInventory();
    resetDeviceRowLimit();
    renderDeviceTree();
    deps.renderSelectedDevice();
    tabs.refreshHeaderControls();
  }

  /** @param {Device} device @param {boolean} favorite */
  async function setDeviceFavorite(device, favorite) {
    const old = device.favorite;
    device.favorite = favorite;
    renderDeviceTree();
    deps.renderSelectedDevice();
    try {
      await invoke('inventory_set_device_favorite', { deviceId: device.id, favorite });
    } catch (error) {
      device.favorite = old;
      renderDeviceTree();
      deps.renderSelectedDevice();
      console.error('Failed to update favorite:', error);
    }
  }

  /** @param {Device} device */
  async function markDeviceRecent(device) {
    device.recent = true;
    renderDeviceTree();
    try {
      await invoke('inventory_mark_device_recent', { deviceId: device.id });
    } catch (error) {
      console.error('Failed to update recent device:', error);
    }
  }

  /** @param {Device | null} device @param {{ connect?: boolean }} [options] */
  async function openDeviceTab(device, { connect = false } = {}) {
    if (!device?.id) return;
    // Before looking for the device's tab: a second open while the emulator loads finds the first.
    await tabs.whenEmulatorLoaded();
    state.selectedDeviceId = device.id;
    deps.renderSelectedDevice();
    const existing = state.terminalTabs.find((tab) => tab.device?.id === device.id);
    if (existing) {
      existing.device = device;
      existing.title = device.hostname;
      tabs.activateTab(existing.id);
      tabs.renderTerminalTabs();
      existing.terminal?.focus();
      if (connect) await deps.connectSelectedDevice(device);
      return;
    }
    const tab = tabs.createTerminalTab({ title: device.hostname, device });
    if (!tab) return;
    tabs.writeLine(tab, 'Halvion');
    tabs.writeLine(tab, `${device.hostname} (${addressWithPort(device.managementIp, devicePort(device))} ${deviceProtocolLabel(device)})`);
    tabs.writeLine(tab, '');
    if (!connect) tab.terminal?.write('$ ');
    tab.terminal?.focus();
    if (connect) await deps.connectSelectedDevice(device);
  }

  async function quickOpenDevice() {
    const hostField = /** @type {HTMLInputElement | null} */ (byId('quickDeviceHostname'));
    const ipField = /** @type {HTMLInputElement | null} */ (byId('quickDeviceManagementIp'));
    if (!hostField || !ipField) return;
    const hostname = hostField.value.trim();
    const managementIp = ipField.value.trim();
    if (!hostname || !managementIp) {
      for (const field of [hostField, ipField]) {
        if (!field.value.trim()) field.value = '';
      }
      /** @type {HTMLFormElement | null} */ (byId('quickDeviceForm'))?.reportValidity();
      return;
    }
    // "host:port" and "[IPv6]:port" are an address and a port, never an address text.
    const typed = readAddressWithPort(managementIp);
    if (!typed.ok) {
      say(`Quick device open failed: ${typed.error}`);
      ipField.focus();
      return;
    }
    const button = /** @type {HTMLButtonElement | null} */ (byId('quickDeviceOpenButton'));
    if (button) button.disabled = true;
    try {
      const saved = await invoke('inventory_save_device',
        { device: quickOpenRequest(state.inventoryDevices, hostname, typed.address, typed.port) });
      state.selectedDeviceId = saved.id;
      await fetchInventory();
      const device = findDeviceById(state.inventoryDevices, saved.id) ?? saved;
      state.selectedDeviceId = device.id;
      resetDeviceRowLimit();
      renderDeviceTree();
      deps.renderSelectedDevice();
      tabs.refreshHeaderControls();
      await openDeviceTab(device, { connect: true });
      hostField.value = '';
      ipField.value = '';
      say(`Device opened: ${device.hostname}`);
    } catch (error) {
      say(`Quick device open failed: ${error}`);
      hostField.focus();
    } finally {
      if (button) button.disabled = false;
    }
  }

  /** @param {string} text */
  function refuse(text) {
    say(text);
    focusTerminal();
  }

  /** @param {Device} device */
  async function deleteDevice(device) {
    if (hasOpenTerminalSession(state)) return refuse(guardTexts.delete);
    if (!confirm(`Delete ${device.hostname} from inventory?`)) return;
    try {
      await invoke('inventory_delete_device', { deviceId: device.id });
      say(`Inventory device deleted: ${device.hostname}`);
      await refreshInventory();
    } catch (error) {
      say(`Inventory delete failed: ${error}`);
    }
    focusTerminal();
  }

  async function exportDevicesCsv() {
    try {
      const csv = String(await invoke('inventory_export_devices_csv'));
      download('ferrow-devices.csv', csv, 'text/csv');
      // Counted from the file itself: the page's list is empty after a failed load.
      say(exportedLine(csv));
    } catch (error) {
      say(`Inventory export failed: ${error}`);
    }
  }

  function chooseImportFile() {
    if (hasOpenTerminalSession(state)) return refuse(guardTexts.import);
    /** @type {HTMLInputElement | null} */ (byId('importDevicesInput'))?.click();
  }

  /** @param {HTMLInputElement} input */
  async function importChosenFile(input) {
    const file = input.files?.[0] ?? null;
    // Cleared so that choosing the same file again is a change too.
    input.value = '';
    if (!file) return;
    try {
      const csvContent = await file.text();
      const answer = await invoke('inventory_import_devices_csv', { csvContent });
      await refreshInventory();
      for (const line of importSummaryLines(answer)) say(line);
    } catch (error) {
      say(`Inventory import failed: ${error}`);
    }
    focusTerminal();
  }

  async function clearDevices() {
    if (hasOpenTerminalSession(state)) return refuse(guardTexts.clear);
    if (state.inventoryDevices.length === 0 && lastLoadError !== null) {
      // An empty list after a failed load says nothing about the inventory: ask again.
      await refreshInventory();
      if (lastLoadError !== null) return refuse(`Inventory clear failed: ${lastLoadError}`);
    }
    if (state.inventoryDevices.length === 0) return refuse('Inventory is already empty.');
    if (!confirm(`Clear all ${state.inventoryDevices.length} devices from inventory?`)) return;
    try {
      const answer = await invoke('inventory_clear_devices');
      say(`Inventory cleared: ${answer} devices deleted.`);
      await refreshInventory();
    } catch (error) {
      say(`Inventory clear failed: ${error}`);
    }
    focusTerminal();
  }

  /** @param {string} id @param {string} type @param {(event: Event) => void} handler */
  function on(id, type, handler) {
    byId(id)?.addEventListener(type, handler);
  }

  /** Wires the panel's controls; run once at start-up after the first load. */
  function wirePanel() {
    for (const button of document.querySelectorAll('[data-device-filter]')) {
      button.addEventListener('click', () => {
        state.deviceFilter = /** @type {HTMLElement} */ (button).dataset.deviceFilter || 'all';
        resetDeviceRowLimit();
        renderDeviceTree();
      });
    }
    on('quickDeviceForm', 'submit', (event) => {
      event.preventDefault();
      void quickOpenDevice();
    });
    on('exportDevicesButton', 'click', () => void exportDevicesCsv());
    on('importDevicesButton', 'click', () => chooseImportFile());
    on('importDevicesInput', 'change', (event) => void importChosenFile(/** @type {HTMLInputElement} */ (event.target)));
    on('clearDevicesButton', 'click', () => void clearDevices());
  }

  return {
    fetchInventory, refreshInventory, resetDeviceRowLimit, renderDeviceTree, setDeviceFavorite,
    markDeviceRecent, openDeviceTab, quickOpenDevice, deleteDevice, exportDevicesCsv,
    importChosenFile, clearDevices, wirePanel,
  };
}
