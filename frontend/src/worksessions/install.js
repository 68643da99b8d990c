// @ts-check
// Puts the Work Sessions together for the page: the actions with the page parts they start,
// the panel, the manager, the badge and the one-second timer, and what the terminal and
// history code call of them. Every lifecycle control goes through one latch, so a double click
// sends one command.
import { requireDependencies } from '../core/dependencies.js';
import { getFocusedWorkSession, loadTimeline, loadWorkSessions } from '../core/loaders.js';
import { getActiveTab, getSelectedDevice } from '../core/state.js';
import { findDeviceById } from '../core/devices.js';
import { isCloudPaired } from './cloud-link.js';
import { createCreateDialog } from './create-dialog.js';
import { createActionLatch } from './latch.js';
import { createLifecycle } from './lifecycle.js';
import { workSessionLinkForDevice } from './links.js';
import { getActiveWorkSession, normalizeWorkSession } from './records.js';
import { createTabLinks } from './tab-links.js';
import { createPanelView } from './panel-view.js';
import { createManagerView } from './manager-view.js';
import { createBadgeView } from './badge-view.js';

/**
 * @typedef {import('../history/records.js').SessionRecording} SessionRecording
 */

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/**
 * @typedef {ReturnType<typeof import('./install-records.js').installWorkSessionRecords>['actions']} RecordActions
 * @typedef {ReturnType<typeof import('../cloud/install.js').installCloud>['workSessionCloud']} WorkSessionCloud
 */

/**
 * @param {PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   tabs: ReturnType<typeof import('../terminal/tabs.js').createTabs>,
 *   sessionHistory: ReturnType<typeof import('../history/install.js').installSessionHistory>,
 *   records: RecordActions,
 *   cloud: WorkSessionCloud,
 *   showAuthorizationPrompt: (text?: string) => void,
 *   openDeviceEditor: (options: { title: string, subtitle: string, values: Record<string, unknown>, onSaved: (device: Device) => unknown }) => void,
 *   showModal: (id: string) => void,
 *   hideModal: (id: string) => void,
 *   confirm: (text: string) => boolean,
 *   setTimer: (callback: () => void, ms: number) => unknown,
 * }} page
 */
export function installWorkSessions(state, page) {
  requireDependencies('The Work Sessions', page, ['invoke', 'showAuthorizationPrompt', 'openDeviceEditor',
    'showModal', 'hideModal', 'confirm', 'setTimer']);
  requireDependencies('The Work Sessions\' records', page.records, ['recordTimelineEvent', 'loadWorkSessionRecords',
    'dropContexts', 'openSummary', 'openContext', 'addNote', 'addBookmark', 'exportWorkSession', 'importWorkSession']);
  requireDependencies('The Work Sessions\' cloud link', page.cloud, ['loadAuthorizedWorkspaces', 'syncWorkSession',
    'updateCloudWorkSession', 'mergeWorkSessionRecord', 'syncWithDialog', 'publishOperationalTrace', 'renderTraceSection']);
  const { invoke, tabs, sessionHistory, records: recordActions, cloud, showAuthorizationPrompt } = page;
  const loadContext = { state, invoke, log: console };
  const writeStatusLine = (/** @type {string} */ text) => tabs.writeStatusLine(text);
  const renderPanel = () => renderWorkSessionPanel();
  const { recordTimelineEvent, loadWorkSessionRecords } = recordActions;

  const createDialog = createCreateDialog(page);

  const deps = {
    state, invoke, writeStatusLine,
    confirm: page.confirm,
    setTimeout: page.setTimer,
    renderPanel,
    renderManager: () => manager.render(),
    renderTabBar: () => tabs.renderTerminalTabs(),
    refreshHeaderControls: () => tabs.refreshHeaderControls(),
    closeManager: () => page.hideModal('workSessionManagerModal'),
    openSummary: (/** @type {WorkSession} */ ws) => recordActions.openSummary(ws),
    loadWorkSessions: async () => {
      const pruned = await loadWorkSessions({
        state, invoke, log: console, normalize: normalizeWorkSession,
        scheduleSave: (/** @type {SessionRecording} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record),
      });
      // Tabs that lost a link to a Work Session no longer listed are drawn without it.
      if (pruned) {
        tabs.renderTerminalTabs();
        sessionHistory.renderSessionHistory();
      }
      return pruned;
    },
    loadTimeline: () => loadTimeline(loadContext, getFocusedWorkSession(state)?.id ?? null),
    recordTimelineEvent,
    reloadFocusedWorkSessionRecords: () => loadWorkSessionRecords(getFocusedWorkSession(state)?.id ?? null),
    loadWorkSessionRecords,
    sealWorkSessionHistory: (/** @type {WorkSession} */ ws) => sessionHistory.recording.sealWorkSessionHistory(ws.id, true),
    scheduleSave: (/** @type {SessionRecording} */ record) => sessionHistory.saver.scheduleSessionHistorySave(record),
    dropContexts: (/** @type {string} */ id) => recordActions.dropContexts(id),
    // The links start a recording only for a connected tab with its session and device.
    startSessionRecord: (/** @type {TerminalTab} */ tab) => sessionHistory.startSessionRecord(/** @type {string} */ (tab.sessionId),
      /** @type {Device} */ (tab.device), tab),
    endTabSessionRecord: (/** @type {TerminalTab} */ tab, /** @type {string} */ status) => sessionHistory.recording.endTabSessionRecord(tab, status),
    showAuthorizationPrompt,
    isPaired: () => isCloudPaired(state),
    cloud,
    createDialog,
    whenEmulatorLoaded: () => tabs.whenEmulatorLoaded(),
    createTerminalTab: (/** @type {any} */ given) => tabs.createTerminalTab(given),
    activateTab: (/** @type {TerminalTab} */ tab) => tabs.activateTab(tab.id),
    findDeviceById: (/** @type {string} */ id) => findDeviceById(state.inventoryDevices, id),
    openDeviceEditor: page.openDeviceEditor,
  };
  const links = createTabLinks(deps);
  const lifecycle = createLifecycle(deps, links);

  const latch = createActionLatch(() => renderPanel());
  /** @param {() => Promise<unknown>} action */
  const exclusive = (action) => void latch.run(action);

  const currentDevice = () => getActiveTab(state)?.device ?? getSelectedDevice(state);

  /**
   * The panel's and the manager's controls by key. The keys of the list as a whole come with no
   * Work Session; the others act on the one they come with.
   * @param {string} key @param {WorkSession | null} ws @param {any} [extra]
   */
  function run(key, ws, extra) {
    switch (key) {
      case 'manager': return openWorkSessionManager();
      case 'new': return void lifecycle.startWorkSessionCreation();
      case 'import': return recordActions.importWorkSession();
      case 'note': return recordActions.addNote();
      case 'bookmark': return recordActions.addBookmark();
      default: return ws ? runOn(key, ws, extra) : undefined;
    }
  }

  /** @param {string} key @param {WorkSession} ws @param {any} [extra] */
  function runOn(key, ws, extra) {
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
      case 'focus-context': return void lifecycle.focusWorkSession(ws).then(() => recordActions.openContext(ws));
      case 'context': return recordActions.openContext(ws);
      case 'open-link': return void links.openLinkedDevice(ws, extra);
      case 'export': return recordActions.exportWorkSession(ws);
      case 'summary': return recordActions.openSummary(ws);
      case 'sync': return void cloud.syncWithDialog(ws);
      case 'publish': return cloud.publishOperationalTrace(ws);
      default: return undefined;
    }
  }

  const view = {
    state, run, busy: () => latch.busy, isPaired: () => isCloudPaired(state),
    getFocused: () => getFocusedWorkSession(state), activeTab: () => getActiveTab(state),
    renderTraceSection: cloud.renderTraceSection,
  };
  const panel = createPanelView(view);
  const manager = createManagerView(view);
  const badge = createBadgeView(view);

  function openWorkSessionManager() {
    manager.render();
    page.showModal('workSessionManagerModal');
  }

  function renderWorkSessionPanel() {
    badge.refreshTerminalWorkSessionBadge();
    manager.render();
    panel.render();
    badge.refreshActiveWorkSessionTimers();
  }
  /** The terminal's badge and the running counters, every second. */
  function refreshWorkSessionCounters() {
    badge.refreshTerminalWorkSessionBadge();
    badge.refreshActiveWorkSessionTimers();
  }
  /** Links a tab to the device's link in the Work Session; answers whether there was one. @param {TerminalTab} tab @param {WorkSession} ws @param {Device} device */
  function attachTabToWorkSession(tab, ws, device) {
    const link = workSessionLinkForDevice(state, ws, device.id);
    if (!link) return false;
    links.attachTabToWorkSession(tab, ws, link);
    return true;
  }

  const controls = {
    renderWorkSessionManager: () => manager.render(),
    searchWorkSessionManager: (/** @type {Event} */ event) => manager.onSearch(event),
    openWorkSessionCreate: () => lifecycle.startWorkSessionCreation(),
    importWorkSession: () => recordActions.importWorkSession(),
    createWorkSession: () => lifecycle.createWorkSession(createDialog.values()),
  };

  return {
    lifecycle, links, latch, run, openWorkSessionManager, loadWorkSessions: deps.loadWorkSessions,
    renderWorkSessionPanel,
    refreshWorkSessionCounters,
    getActiveWorkSession: () => getActiveWorkSession(state),
    /** Joins a tab that has just connected to the Active Work Session. @param {TerminalTab} tab @param {WorkSession} ws @param {Device} device */
    joinTabToWorkSession: async (tab, ws, device) => { await links.joinTabToWorkSession(tab, ws, device, true); },
    attachTabToWorkSession,
    /** @param {TerminalTab} tab */
    applyPendingRecordingBoundary: (tab) => links.applyPendingRecordingBoundary(tab),
    controls,
  };
}
