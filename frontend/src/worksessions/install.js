// @ts-check
// Wires the Work Sessions into the page: the actions with their page parts, the panel, the
// manager, the badge and the one-second timer, and the hooks the terminal and history code
// call. Every lifecycle control goes through one latch, so a double click sends one command.
import { Modal } from 'bootstrap';
import { pageHooks } from '../core/hooks.js';
import { controlHooks } from '../core/control-hooks.js';
import { getFocusedWorkSession, loadEvidence, loadTimeline, loadWorkSessions } from '../core/loaders.js';
import { getActiveTab, getSelectedDevice, loadActiveTabContext } from '../core/state.js';
import { findDeviceById } from '../core/devices.js';
import { createCloudEntry, isCloudPaired } from './cloud-link.js';
import { createCreateDialog } from './create-dialog.js';
import { workSessionExtensions as ext } from './extension-points.js';
import { createActionLatch } from './latch.js';
import { createLifecycle } from './lifecycle.js';
import { workSessionLinkForDevice } from './links.js';
import { getActiveWorkSession, normalizeWorkSession } from './records.js';
import { createTabLinks } from './tab-links.js';
import { createPanelView } from './panel-view.js';
import { createManagerView } from './manager-view.js';
import { createBadgeView } from './badge-view.js';

/**
 * @param {any} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   tabs: ReturnType<typeof import('../terminal/tabs.js').createTabs>,
 *   sessionHistory: ReturnType<typeof import('../history/install.js').installSessionHistory>,
 * }} page
 */
export function installWorkSessions(state, page) {
  const { invoke, tabs, sessionHistory } = page;
  state.workSessionManagerFilter ??= 'All';
  state.workSessionManagerSearchText ??= '';
  state.createDialogWorkspaces ??= [];
  const loadContext = { state, invoke, log: console };
  const writeStatusLine = (/** @type {string} */ text) => tabs.writeStatusLine(text);
  const renderPanel = () => pageHooks.renderWorkSessionPanel();
  // Until the cloud page part brings its authorization dialog, the Work Session actions' prompt
  // is its message in the terminal (start-up's own prompt stays with that part).
  const showAuthorizationPrompt = (text = 'Authorize this Terminal CLI before starting a Work Session.') => (
    ext.showAuthorizationPrompt ? ext.showAuthorizationPrompt(text) : writeStatusLine(text));

  async function recordTimelineEvent(/** @type {Record<string, unknown>} */ event) {
    if (ext.recordTimelineEvent) return ext.recordTimelineEvent(event);
    if (!state.timelineAvailable) return null;
    try {
      return await invoke('operational_timeline_record', { event });
    } catch (error) {
      console.warn('Operational timeline event was not recorded:', error);
      return null;
    }
  }
  pageHooks.recordTimelineEvent = recordTimelineEvent;

  async function loadWorkSessionRecords(/** @type {string | null} */ id) {
    if (ext.loadWorkSessionRecords) return ext.loadWorkSessionRecords(id);
    await Promise.all([loadTimeline(loadContext, id), loadEvidence(loadContext, id)]);
  }

  const cloud = createCloudEntry();
  const createDialog = createCreateDialog();
  const managerModal = () => {
    const el = document.getElementById('workSessionManagerModal');
    return el ? Modal.getOrCreateInstance(el) : null;
  };

  const deps = {
    state, invoke, writeStatusLine,
    confirm: (/** @type {string} */ text) => window.confirm(text),
    setTimeout: (/** @type {() => void} */ fn, /** @type {number} */ ms) => window.setTimeout(fn, ms),
    renderPanel,
    renderManager: () => manager.render(),
    renderTabBar: () => tabs.renderTerminalTabs(),
    refreshActiveTabContext: () => { loadActiveTabContext(state); tabs.refreshHeaderControls(); },
    closeManager: () => managerModal()?.hide(),
    openSummary: (/** @type {any} */ ws) => ext.openSummary(ws),
    loadWorkSessions: () => loadWorkSessions({
      state, invoke, log: console, normalize: normalizeWorkSession,
      scheduleSave: (/** @type {any} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record),
    }),
    loadTimeline: () => loadTimeline(loadContext, getFocusedWorkSession(state)?.id ?? null),
    recordTimelineEvent,
    reloadFocusedWorkSessionRecords: () => loadWorkSessionRecords(getFocusedWorkSession(state)?.id ?? null),
    loadWorkSessionRecords,
    sealWorkSessionHistory: (/** @type {any} */ ws) => sessionHistory.recording.sealWorkSessionHistory(ws.id, true),
    scheduleSave: (/** @type {any} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record),
    dropContexts: (/** @type {string} */ id) => ext.dropContexts(id),
    startSessionRecord: (/** @type {any} */ tab) => pageHooks.startSessionRecord(tab.sessionId, tab.device, tab),
    endTabSessionRecord: (/** @type {any} */ tab, /** @type {string} */ status) => sessionHistory.recording.endTabSessionRecord(tab, status),
    showAuthorizationPrompt,
    isPaired: () => isCloudPaired(state),
    cloud,
    createDialog,
    createTerminalTab: (/** @type {any} */ given) => tabs.createTerminalTab(given),
    activateTab: (/** @type {any} */ tab) => tabs.activateTab(tab.id),
    findDeviceById: (/** @type {string} */ id) => findDeviceById(state.inventoryDevices, id),
    openDeviceEditor: (/** @type {any} */ options) => ext.openDeviceEditor(options),
  };
  const links = createTabLinks(deps);
  const lifecycle = createLifecycle(deps, links);

  const latch = createActionLatch(() => renderPanel());
  /** @param {() => Promise<unknown>} action */
  const exclusive = (action) => void latch.run(action);

  const currentDevice = () => getActiveTab(state)?.device ?? getSelectedDevice(state);

  /** The panel's and the manager's controls by key. @param {string} key @param {any} ws @param {any} [extra] */
  function run(key, ws, extra) {
    switch (key) {
      case 'pause': return exclusive(() => lifecycle.pauseWorkSession(ws));
      case 'resume': return exclusive(() => lifecycle.resumeWorkSession(ws));
      case 'finish': return exclusive(() => lifecycle.finishWorkSession(ws));
      case 'archive': return exclusive(() => lifecycle.archiveWorkSession(ws));
      case 'delete': return exclusive(() => lifecycle.deleteArchivedWorkSession(ws));
      case 'close': return exclusive(() => lifecycle.closeWorkSessionView(ws));
      case 'open': return exclusive(() => lifecycle.activateWorkSession(ws));
      case 'join': return exclusive(() => links.joinTabToWorkSession(getActiveTab(state), ws, currentDevice()));
      case 'leave': return exclusive(() => links.leaveTab(getActiveTab(state), ws));
      case 'focus': return void lifecycle.focusWorkSession(ws);
      case 'focus-context': return void lifecycle.focusWorkSession(ws).then(() => ext.openContext(ws));
      case 'context': return ext.openContext(ws);
      case 'open-link': return void links.openLinkedDevice(ws, extra);
      case 'manager': return openWorkSessionManager();
      case 'new': return void lifecycle.startWorkSessionCreation();
      case 'import': return ext.importWorkSession();
      case 'export': return ext.exportWorkSession(ws);
      case 'summary': return ext.openSummary(ws);
      case 'note': return ext.addNote(ws);
      case 'bookmark': return ext.addBookmark(ws);
      case 'sync': return void (ext.syncWithDialog ? ext.syncWithDialog(ws) : cloud.syncWorkSession(ws));
      case 'publish': return ext.publishOperationalTrace(ws);
      default: return undefined;
    }
  }

  const view = {
    state, run, busy: () => latch.busy, isPaired: () => isCloudPaired(state),
    getFocused: () => getFocusedWorkSession(state), activeTab: () => getActiveTab(state),
    renderTraceSection: (/** @type {any} */ ws) => ext.renderTraceSection(ws),
  };
  const panel = createPanelView(view);
  const manager = createManagerView(view);
  const badge = createBadgeView(view);

  function openWorkSessionManager() {
    manager.render();
    managerModal()?.show();
  }

  pageHooks.renderWorkSessionPanel = () => {
    badge.refreshTerminalWorkSessionBadge();
    manager.render();
    panel.render();
    badge.refreshActiveWorkSessionTimers();
  };
  pageHooks.refreshWorkSessionCounters = () => {
    badge.refreshTerminalWorkSessionBadge();
    badge.refreshActiveWorkSessionTimers();
  };
  pageHooks.getActiveWorkSession = () => getActiveWorkSession(state);
  pageHooks.joinTabToWorkSession = async (tab, ws, device) => { await links.joinTabToWorkSession(tab, ws, device, true); };
  pageHooks.attachTabToWorkSession = (tab, ws, device) => {
    const link = workSessionLinkForDevice(state, ws, device.id);
    if (!link) return false;
    links.attachTabToWorkSession(tab, ws, link);
    return true;
  };
  pageHooks.applyPendingRecordingBoundary = (tab) => links.applyPendingRecordingBoundary(tab);

  controlHooks.renderWorkSessionManager = () => manager.render();
  controlHooks.searchWorkSessionManager = (event) => manager.onSearch(event);
  controlHooks.openWorkSessionCreate = () => lifecycle.startWorkSessionCreation();
  controlHooks.importWorkSession = () => ext.importWorkSession();
  controlHooks.createWorkSession = () => lifecycle.createWorkSession(createDialog.values());

  return { lifecycle, links, cloud, latch, run, openWorkSessionManager, loadWorkSessions: deps.loadWorkSessions };
}
