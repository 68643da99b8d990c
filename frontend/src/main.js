// @ts-check
// Start-up of the page: builds the state, wires the controls, runs the loaders in order,
// registers the back end's event listeners and then shows the frame.
import 'bootstrap/dist/css/bootstrap.min.css';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './styles.css';
import { Modal } from 'bootstrap';
import { invoke, listen } from './bridge.js';
import { controlHooks, credentialDialogControls, dialogControls } from './core/control-hooks.js';
import { pageHooks } from './core/hooks.js';
import {
  getFocusedWorkSession, loadCloudStatus, loadSessionHistory,
} from './core/loaders.js';
import { createPageState } from './core/state.js';
import { wireDeviceSearch, wireSearchKey } from './ui/search.js';
import { renderSelectedDevice } from './ui/selected-device.js';
import { readSidebarCollapsed, setSidebarCollapsed, toggleSidebar } from './ui/sidebar.js';
import { markAppReady, showStartupFailure } from './ui/startup-view.js';
import { byId } from './ui/dom.js';
import { createBackendEvents } from './terminal/events.js';
import { createTabs } from './terminal/tabs.js';
import { createConnectFlow } from './terminal/connect.js';
import { createHostKeyDialog } from './terminal/host-key-dialog.js';
import { createTerminalInput } from './terminal/input.js';
import { createInventory } from './inventory/inventory.js';
import { installSessionHistory } from './history/install.js';
import { installWorkSessionRecords } from './worksessions/install-records.js';
import { evidenceExcerpt } from './worksessions/timeline-records.js';
import { installWorkSessions } from './worksessions/install.js';
import { workSessionExtensions } from './worksessions/extension-points.js';

// Re-exported so that scripts running in the page (the end-to-end tests) reach the same bridge
// instance and the same page through `import()` of this module.
export { invoke, listen, pageHooks, controlHooks };

console.log('Módulo principal do Halvion carregado');

export const state = createPageState();
export const tabs = createTabs(state, { invoke, onTabCreated: (tab) => input.bindTerminalInput(tab) });
export const backendEvents = createBackendEvents(state, { listen, tabs });
const showSelectedDevice = () => renderSelectedDevice(state, tabs.refreshHeaderControls);
tabs.actions.renderSelectedDevice = showSelectedDevice;
export const connect = createConnectFlow(state, {
  invoke,
  tabs,
  events: backendEvents,
  bindTerminalInput: (tab) => input.bindTerminalInput(tab),
  renderSelectedDevice: showSelectedDevice,
  markDeviceRecent: (device) => inventory.panel.markDeviceRecent(device),
});
const input = createTerminalInput(state, {
  invoke,
  tabs,
  connectInTab: () => connect.connectDevice({ reuseActiveTab: true }),
});
pageHooks.connectSelectedDevice = () => connect.connectSelectedDevice();
export const inventory = createInventory(state, {
  invoke,
  tabs,
  connectSelectedDevice: (device) => connect.connectSelectedDevice(device),
  renderSelectedDevice: showSelectedDevice,
});
export const workSessionRecords = installWorkSessionRecords(state, {
  invoke,
  writeStatusLine: (text) => tabs.writeStatusLine(text),
  showModal: (id) => {
    const dialog = byId(id);
    if (dialog) Modal.getOrCreateInstance(dialog).show();
  },
  loadWorkSessions: () => workSessions.loadWorkSessions(),
  loadSessionHistory: async () => {
    await loadSessionHistory(loadContext);
    sessionHistory.normalizeLoadedHistory();
  },
});
const { records } = workSessionRecords;
export const sessionHistory = installSessionHistory(state, {
  invoke,
  writeStatusLine: (text) => tabs.writeStatusLine(text),
  confirm: (text) => window.confirm(text),
  recordTimelineEvent: records.recordTimelineEvent,
  recordActivityEvent: records.recordActivityEvent,
  evidenceExcerpt,
  captureCommandEvidence: records.captureCommandEvidence,
});
export const workSessions = installWorkSessions(state, { invoke, tabs, sessionHistory });
// "Add linked device": the inventory's editor, prefilled from the Work Session's link.
workSessionExtensions.openDeviceEditor = ({ title, subtitle, values, onSaved }) => inventory.editor.openDeviceEditor(
  /** @type {any} */ ({ ...values, tags: String(values.tags ?? '').split(',').map((t) => t.trim()).filter(Boolean) }),
  { title, subtitle, afterSave: onSaved });
export const hostKeyDialog = createHostKeyDialog(state, {
  invoke,
  writeStatusLine: (text) => tabs.writeStatusLine(text),
  confirm: (text) => window.confirm(text),
});

const loadContext = {
  state,
  invoke,
  log: console,
  scheduleSave: (/** @type {any} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record),
};

/** @param {string} id @param {string} type @param {(event: Event) => void} handler */
function on(id, type, handler) {
  byId(id)?.addEventListener(type, handler);
}

/** @param {ReadonlyArray<readonly [string, string, keyof typeof controlHooks]>} controls */
function wireControls(controls) {
  for (const [id, type, hook] of controls) {
    on(id, type, (event) => {
      if (type === 'submit') event.preventDefault();
      void controlHooks[hook](event);
    });
  }
}

/** @param {string} id @param {() => void} handler */
function onModalShow(id, handler) {
  on(id, 'show.bs.modal', handler);
}

let resizeTimer = 0;

export async function startApp() {
  console.log('Inicializando Halvion');
  backendEvents.removeBackendListeners();

  const terminalHost = byId('terminal');

  setSidebarCollapsed(readSidebarCollapsed(), false, () => void tabs.fitVisibleTerminals());
  on('contextPanelToggle', 'click', () => toggleSidebar(() => void tabs.fitVisibleTerminals()));
  console.log('terminalHostElement:', terminalHost);

  on('connectSelectedButton', 'click', () => void pageHooks.connectSelectedDevice());
  on('disconnectButton', 'click', () => void input.disconnectActiveTab());
  on('newTerminalTabButton', 'click', () => {
    const tab = tabs.createLocalTab();
    tab?.terminal?.focus();
  });
  on('splitTerminalButton', 'click', () => tabs.toggleSplitView());
  on('credentialDeleteUnusedMenu', 'click', (event) => {
    const item = /** @type {Element} */ (event.target).closest?.('[data-credential-id]');
    if (item) void controlHooks.deleteUnusedCredential(event);
  });
  document.addEventListener('click', (event) => {
    if (!(/** @type {Element} */ (event.target).closest?.('.connection-credential-control'))) {
      void controlHooks.closeCredentialMenu(event);
    }
  });

  tabs.refreshHeaderControls();

  await loadCloudStatus(loadContext);
  pageHooks.renderCloudIdentity();
  await inventory.panel.fetchInventory();
  inventory.wire();
  wireDeviceSearch(state, {
    renderDeviceTree: () => pageHooks.renderDeviceTree(),
    renderSelectedDevice: showSelectedDevice,
    connectSelectedDevice: () => pageHooks.connectSelectedDevice(),
  });
  wireSearchKey(state);
  pageHooks.renderDeviceTree();
  showSelectedDevice();
  await loadSessionHistory(loadContext);
  sessionHistory.normalizeLoadedHistory();
  await workSessions.loadWorkSessions();
  const focusedId = getFocusedWorkSession(state)?.id ?? null;
  await records.loadTimeline(focusedId);
  await records.loadEvidence(focusedId);
  await records.loadContexts(focusedId);
  pageHooks.renderWorkSessionPanel();

  onModalShow('historyModal', () => pageHooks.renderSessionHistory());
  wireControls(dialogControls);

  setInterval(() => pageHooks.refreshWorkSessionCounters(), 1000);

  onModalShow('hostKeyModal', () => void hostKeyDialog.renderHostKeyDialog());
  wireControls(credentialDialogControls);

  pageHooks.renderSessionHistory();
  tabs.applyTerminalLayout();
  tabs.renderTerminalTabs();
  setTimeout(() => void tabs.fitVisibleTerminals(), 100);

  try {
    await backendEvents.registerBackendListeners();
  } catch (error) {
    console.warn('SSH event listeners are unavailable:', error);
  }

  terminalHost?.addEventListener('mousedown', () => state.currentTerminal?.focus());
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = window.setTimeout(() => void tabs.fitVisibleTerminals(), 100);
  });

  markAppReady();

  if (state.cloudAvailable && !state.cloudStatus.paired) {
    setTimeout(() => pageHooks.showAuthorizationPrompt(
      'Authorize this Terminal CLI before starting your first Work Session.'), 200);
  }
}

/** Runs the start-up; a failure keeps the loading overlay and shows why. */
export async function runStartup() {
  try {
    await startApp();
  } catch (error) {
    console.error('Halvion startup failed:', error);
    showStartupFailure(error);
  }
}

// Bootstrap's modal component is imported for its data attributes (data-bs-toggle="modal");
// the page parts open their dialogs through it.
export { Modal };

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', () => void runStartup(), { once: true });
} else {
  void runStartup();
}
