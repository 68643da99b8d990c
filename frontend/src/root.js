// @ts-check
// The composition root of the page: makes the state, then every page part in dependency order,
// each with the functions it calls passed in, and runs the start-up. Where two parts call each
// other, the one made first gets a function that calls through to the later one; such a
// function is made here once and only runs after start-up, when every part exists. A part that
// lacks a dependency throws while it is made, so a page that is wired wrong fails at start-up.
import { controlNames, credentialDialogControls, dialogControls, wireControls } from './core/control-handlers.js';
import { requireDependencies } from './core/dependencies.js';
import { getFocusedWorkSession, loadSessionHistory } from './core/loaders.js';
import { activeTerminal, createPageState, getActiveTab } from './core/state.js';
import { renderSelectedDevice } from './ui/selected-device.js';
import { readSidebarCollapsed, setSidebarCollapsed, toggleSidebar } from './ui/sidebar.js';
import { applyPageStylesheet, markAppReady } from './ui/startup-view.js';
import { byId } from './ui/dom.js';
import { wireFocusReturn } from './ui/focus-return.js';
import { loadBootstrapComponents } from './ui/bootstrap-components.js';
import { createBackendEvents } from './terminal/events.js';
import { createTabs } from './terminal/tabs.js';
import { createConnectFlow } from './terminal/connect.js';
import { createHostKeyDialog } from './terminal/host-key-dialog.js';
import { createTerminalInput } from './terminal/input.js';
import { createInventory } from './inventory/inventory.js';
import { wireDeviceSearch, wireSearchKey } from './inventory/search.js';
import { markSelectedRow } from './inventory/device-tree.js';
import { installSessionHistory } from './history/install.js';
import { installWorkSessionRecords } from './worksessions/install-records.js';
import { workSessionReferenceById } from './worksessions/records.js';
import { evidenceExcerpt } from './worksessions/timeline-records.js';
import { installWorkSessions } from './worksessions/install.js';
import { installCloud } from './cloud/install.js';

/** @typedef {import('./history/records.js').SessionRecording} SessionRecording */

/**
 * What the page takes from its window: the bridge, the browser's dialogs and its timers.
 * @typedef {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   listen: import('./terminal/events.js').Listen,
 *   showModal: (id: string) => void,
 *   hideModal: (id: string) => void,
 *   confirm: (text: string) => boolean,
 *   prompt: (message: string, value: string) => string | null,
 *   setTimer: (callback: () => void, ms: number) => unknown,
 *   clearTimer: (handle: unknown) => void,
 * }} Platform
 */

/** @param {Platform} platform */
export function createPage(platform) {
  requireDependencies('The page', platform, ['invoke', 'listen', 'showModal', 'hideModal', 'confirm', 'prompt',
    'setTimer', 'clearTimer']);
  const { invoke, listen, showModal, hideModal, confirm, prompt, setTimer, clearTimer } = platform;
  const state = createPageState();

  // Calls into parts made further down; they run only once start-up has made them all.
  const writeStatusLine = (/** @type {string} */ text) => tabs.writeStatusLine(text);
  const renderWorkSessionPanel = () => workSessions.renderWorkSessionPanel();
  const renderSessionHistory = () => sessionHistory.renderSessionHistory();
  const recordTimelineEvent = (/** @type {Record<string, unknown>} */ event, /** @type {{ leftWorkSessionId?: string | null }} */ from = {}) =>
    workSessionRecords.records.recordTimelineEvent(event, from);
  const showSelectedDevice = () => renderSelectedDevice(state, {
    refreshHeaderControls: () => tabs.refreshHeaderControls(),
    renderCredentialPicker: (device) => inventory.picker.renderCredentialPicker(device),
    markSelectedRow,
  });
  const scheduleHistorySave = (/** @type {SessionRecording} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record);
  const loadContext = { state, invoke, log: console, scheduleSave: scheduleHistorySave };
  const reloadSessionHistory = async () => {
    await loadSessionHistory(loadContext);
    sessionHistory.normalizeLoadedHistory();
  };

  const tabs = createTabs(state, {
    invoke,
    onTabCreated: (tab) => input.bindTerminalInput(tab),
    renderSelectedDevice: showSelectedDevice,
    renderSessionHistory,
    renderWorkSessionPanel,
    endSessionRecord: (tab, status) => sessionHistory.endSessionRecord(tab, status),
    recordTimelineEvent,
  });
  const inventory = createInventory(state, {
    invoke,
    tabs,
    connectSelectedDevice: (device) => connect.connectSelectedDevice(device),
    renderSelectedDevice: showSelectedDevice,
    showModal,
    hideModal,
    confirm,
    prompt,
  });
  const workSessionRecords = installWorkSessionRecords(state, {
    invoke,
    writeStatusLine,
    confirm,
    prompt,
    showModal,
    renderWorkSessionPanel,
    renderSessionHistory,
    loadWorkSessions: () => workSessions.loadWorkSessions(),
    loadSessionHistory: reloadSessionHistory,
    forwardToCloud: (event) => cloud.sync.forwardTimelineEvent(event),
  });
  const { records } = workSessionRecords;
  const sessionHistory = installSessionHistory(state, {
    invoke,
    writeStatusLine,
    confirm,
    setTimer,
    clearTimer,
    recordTimelineEvent: records.recordTimelineEvent,
    recordActivityEvent: records.recordActivityEvent,
    evidenceExcerpt,
    captureCommandEvidence: records.captureCommandEvidence,
    applyPendingRecordingBoundary: (tab) => workSessions.applyPendingRecordingBoundary(tab),
    refreshWorkSessionCounters: () => workSessions.refreshWorkSessionCounters(),
    renderWorkSessionPanel,
    workSessionReferenceById: (id) => workSessionReferenceById(state, id),
  });
  // The terminal parts hand keys and output straight to the tab capture the history made.
  const backendEvents = createBackendEvents(state, {
    listen,
    tabs,
    capture: sessionHistory.recording.capture,
  });
  const connect = createConnectFlow(state, {
    invoke,
    tabs,
    events: backendEvents,
    bindTerminalInput: (tab) => input.bindTerminalInput(tab),
    renderSelectedDevice: showSelectedDevice,
    markDeviceRecent: (device) => inventory.panel.markDeviceRecent(device),
    getActiveWorkSession: () => workSessions.getActiveWorkSession(),
    attachTabToWorkSession: (tab, ws, device) => workSessions.attachTabToWorkSession(tab, ws, device),
    joinTabToWorkSession: (tab, ws, device) => workSessions.joinTabToWorkSession(tab, ws, device),
    startSessionRecord: (sessionId, device, tab) => sessionHistory.startSessionRecord(sessionId, device, tab),
    scheduleHistorySave,
    renderSessionHistory,
    confirm,
    showModal,
    hideModal,
  });
  const input = createTerminalInput(state, {
    invoke,
    tabs,
    connectInTab: () => connect.connectDevice({ reuseActiveTab: true }),
    capture: sessionHistory.recording.capture,
  });
  const cloud = installCloud(state, {
    invoke,
    writeStatusLine,
    renderWorkSessionPanel,
    sealWorkSessionHistory: (id) => sessionHistory.recording.sealWorkSessionHistory(id, false),
    contexts: records.contexts,
    loadContexts: records.loadContexts,
    showModal,
    hideModal,
    setTimer,
    clearTimer,
  });
  const workSessions = installWorkSessions(state, {
    invoke,
    tabs,
    sessionHistory,
    records: workSessionRecords.actions,
    cloud: cloud.workSessionCloud,
    showAuthorizationPrompt: cloud.showAuthorizationPrompt,
    showModal,
    hideModal,
    confirm,
    setTimer,
    // "Add linked device": the inventory's editor, prefilled from the Work Session's link.
    openDeviceEditor: ({ title, subtitle, values, onSaved }) => inventory.editor.openDeviceEditor(
      /** @type {any} */ ({ ...values, tags: String(values.tags ?? '').split(',').map((t) => t.trim()).filter(Boolean) }),
      { title, subtitle, afterSave: onSaved }),
  });
  const hostKeyDialog = createHostKeyDialog(state, { invoke, writeStatusLine, confirm });

  const controls = {
    ...inventory.controls,
    ...sessionHistory.controls,
    ...cloud.controls,
    ...workSessionRecords.controls,
    ...workSessions.controls,
  };
  requireDependencies('The page controls', controls, controlNames(dialogControls, credentialDialogControls));

  /** @param {string} id @param {string} type @param {(event: Event) => void} handler */
  function on(id, type, handler) {
    byId(id)?.addEventListener(type, handler);
  }

  /** @param {string} id @param {() => void} handler */
  function onModalShow(id, handler) {
    on(id, 'show.bs.modal', handler);
  }

  let resizeTimer = 0;

  async function startApp() {
    console.log('Inicializando Halvion');
    backendEvents.removeBackendListeners();

    const terminalHost = byId('terminal');

    setSidebarCollapsed(readSidebarCollapsed(), false, () => void tabs.fitVisibleTerminals());
    on('contextPanelToggle', 'click', () => toggleSidebar(() => void tabs.fitVisibleTerminals()));
    console.log('terminalHostElement:', terminalHost);

    on('connectSelectedButton', 'click', () => void connect.connectSelectedDevice());
    on('disconnectButton', 'click', () => void input.disconnectActiveTab());
    on('newTerminalTabButton', 'click', async () => {
      await tabs.whenEmulatorLoaded();
      const tab = tabs.createLocalTab();
      tab?.terminal?.focus();
    });
    on('splitTerminalButton', 'click', () => tabs.toggleSplitView());
    byId('terminalTabs')?.addEventListener('wheel', tabs.scrollTabBar, { passive: false });
    on('credentialDeleteUnusedMenu', 'click', (event) => {
      const item = /** @type {Element} */ (event.target).closest?.('[data-credential-id]');
      if (item) void controls.deleteUnusedCredential(event);
    });
    document.addEventListener('click', (event) => {
      if (!(/** @type {Element} */ (event.target).closest?.('.connection-credential-control'))) {
        void controls.closeCredentialMenu();
      }
    });

    tabs.refreshHeaderControls();

    // The first command goes out before anything else loads; Bootstrap's components and the
    // stylesheet load beside it, and no dialog is made and nothing is shown before they have.
    // The emulator's library loads with the first tab. A paired installation's account is asked
    // of the back end over the network: the start-up does not wait for that answer (it took
    // longer than all the rest), which is drawn when it comes, and the same as the stored
    // status unless the account changed.
    const cloudStatusLoaded = cloud.authorization.loadCloudStatus();
    const librariesLoaded = Promise.all([loadBootstrapComponents(), applyPageStylesheet()]);
    await cloudStatusLoaded;
    const cloudRefreshed = cloud.authorization.refreshPairedInstallation();
    cloud.renderCloudIdentity();
    await librariesLoaded;
    await inventory.panel.fetchInventory();
    inventory.wire();
    wireDeviceSearch(state, {
      renderDeviceTree: () => inventory.panel.renderDeviceTree(),
      renderSelectedDevice: showSelectedDevice,
      connectSelectedDevice: () => connect.connectSelectedDevice(),
    });
    wireSearchKey(state);
    inventory.panel.renderDeviceTree();
    showSelectedDevice();
    await reloadSessionHistory();
    await workSessions.loadWorkSessions();
    const focusedId = getFocusedWorkSession(state)?.id ?? null;
    await records.loadTimeline(focusedId);
    await records.loadEvidence(focusedId);
    await records.loadContexts(focusedId);
    renderWorkSessionPanel();

    onModalShow('cloudSettingsModal', () => cloud.renderAll());
    onModalShow('historyModal', renderSessionHistory);
    wireControls(dialogControls, controls, on);

    setInterval(() => workSessions.refreshWorkSessionCounters(), 1000);

    onModalShow('hostKeyModal', () => void hostKeyDialog.renderHostKeyDialog());
    wireControls(credentialDialogControls, controls, on);

    renderSessionHistory();
    tabs.applyTerminalLayout();
    tabs.renderTerminalTabs();
    setTimeout(() => void tabs.fitVisibleTerminals(), 100);

    try {
      await backendEvents.registerBackendListeners();
    } catch (error) {
      console.warn('SSH event listeners are unavailable:', error);
    }

    terminalHost?.addEventListener('mousedown', () => activeTerminal(state)?.focus());
    wireFocusReturn({
      connectedTerminal: () => {
        const tab = getActiveTab(state);
        return tab?.sshState === 'connected' ? tab.terminal : null;
      },
      panel: byId('workSessionPanel'),
    });
    window.addEventListener('resize', () => {
      clearTimeout(resizeTimer);
      resizeTimer = window.setTimeout(() => void tabs.fitVisibleTerminals(), 100);
    });

    markAppReady();

    // The prompt follows the account as the back end answered for it.
    await cloudRefreshed;
    if (state.cloudAvailable && !state.cloudStatus.paired) {
      setTimeout(() => cloud.showAuthorizationPrompt(
        'Authorize this Terminal CLI before starting your first Work Session.'), 200);
    }
  }

  return {
    state, tabs, backendEvents, connect, input, inventory, workSessionRecords, sessionHistory, cloud,
    workSessions, hostKeyDialog, controls, startApp,
  };
}
