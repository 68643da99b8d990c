// @ts-check
// Terminal tabs joining and leaving a Work Session, and the move of a tab's session history
// recording from one Work Session to the next. The page parts it draws with and the commands
// are injected, so the sequences run under node with a stubbed `invoke`.
import { requireDependencies } from '../core/dependencies.js';
import { workSessionName } from './records.js';
import {
  chooseDeviceLink, findDeviceTab, newWorkSessionTerminalId, pendingBoundaryDecision,
  planRecordingRotation, tabWorkSessionTerminalId, workSessionLinkForDevice,
} from './links.js';

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {import('./records.js').WorkSession} WorkSession
 * @typedef {import('./records.js').WorkSessionLinkedDevice} WorkSessionLinkedDevice
 */

/**
 * @typedef {{
 *   state: PageState, invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   renderPanel: () => void, renderTabBar: () => void, refreshHeaderControls: () => void,
 *   loadWorkSessions: () => Promise<unknown>, loadTimeline: () => Promise<unknown>,
 *   recordTimelineEvent: (event: Record<string, unknown>) => Promise<unknown> | unknown,
 *   startSessionRecord: (tab: TerminalTab) => void, endTabSessionRecord: (tab: TerminalTab, status: string) => void,
 *   whenEmulatorLoaded: () => Promise<void>,
 *   createTerminalTab: (given: { title: string, device: Device, workSessionId: string, workSessionTabId: string }) => any,
 *   activateTab: (tab: TerminalTab) => void, findDeviceById: (id: string) => any,
 *   openDeviceEditor: (options: any) => void, newId?: typeof newWorkSessionTerminalId,
 * }} TabLinkDeps
 */

/** The functions of `TabLinkDeps` the links call. */
export const tabLinkDependencyNames = ['invoke', 'writeStatusLine', 'renderPanel', 'renderTabBar', 'refreshHeaderControls',
  'loadWorkSessions', 'loadTimeline', 'recordTimelineEvent', 'startSessionRecord', 'endTabSessionRecord', 'whenEmulatorLoaded', 'createTerminalTab',
  'activateTab', 'findDeviceById', 'openDeviceEditor'];

/** @param {TabLinkDeps} deps */
export function createTabLinks(deps) {
  requireDependencies('The Work Session tab links', deps, tabLinkDependencyNames);
  const { state } = deps;
  const newId = deps.newId ?? newWorkSessionTerminalId;
  const say = (/** @type {boolean} */ silent, /** @type {string} */ text) => { if (!silent) deps.writeStatusLine(text); };

  function focus(/** @type {WorkSession} */ ws) {
    state.focusedWorkSessionId = ws.id;
    state.workSessionFocusCleared = false;
  }

  /** Applies a rotation now, or leaves it for the next command (a command is running). */
  function applyRecordingRotation(/** @type {TerminalTab} */ tab, /** @type {string | null} */ targetId) {
    const plan = planRecordingRotation(tab, targetId);
    if (plan === 'start') deps.startSessionRecord(tab);
    if (plan === 'rotate' || plan === 'defer') tab.pendingWorkSessionRecordingBoundary = { targetWorkSessionId: targetId };
    if (plan === 'rotate') applyPendingRecordingBoundary(tab);
    return plan;
  }

  /** Called at the start of a submitted command; true when the recording rotated. @param {TerminalTab} tab */
  function applyPendingRecordingBoundary(tab) {
    const decision = pendingBoundaryDecision(tab);
    if (decision === 'wait') return false;
    tab.pendingWorkSessionRecordingBoundary = null;
    if (decision === 'drop') return false;
    deps.endTabSessionRecord(tab, 'continued');
    if (tab.sshState === 'connected' && tab.sessionId && tab.device) deps.startSessionRecord(tab);
    return true;
  }

  /** @param {TerminalTab} tab @param {WorkSession} ws @param {WorkSessionLinkedDevice} link @param {{ render?: boolean }} [options] */
  function attachTabToWorkSession(tab, ws, link, options = {}) {
    const id = (typeof link?.terminalSessionId === 'string' && link.terminalSessionId) || tab.workSessionTabId || newId(ws.id, tab.device?.id);
    tab.workSessionId = ws.id;
    tab.workSessionTabId = id;
    tab.leftWorkSessionId = null;
    tab.workSessionLinkSessionId = id;
    applyRecordingRotation(tab, ws.id);
    focus(ws);
    if (options.render !== false) {
      deps.renderTabBar();
      deps.renderPanel();
    }
  }

  /** Attaches every tab whose device the Work Session links; answers how many. @param {WorkSession} ws */
  function relinkTabsToWorkSession(ws) {
    let count = 0;
    for (const tab of state.terminalTabs) {
      if (!tab.device) continue;
      const link = workSessionLinkForDevice(state, ws, tab.device.id);
      if (!link) continue;
      attachTabToWorkSession(tab, ws, link, { render: false });
      count += 1;
    }
    focus(ws);
    deps.renderTabBar();
    deps.renderPanel();
    return count;
  }

  /** @param {string} workSessionId */
  function detachTabsFromWorkSession(workSessionId) {
    for (const tab of state.terminalTabs) {
      const joined = tab.workSessionId === workSessionId;
      if (joined) {
        tab.workSessionId = null;
        tab.workSessionTabId = null;
        tab.workSessionLinkSessionId = null;
      }
      if (joined || tab.sessionRecord?.workSessionId === workSessionId) applyRecordingRotation(tab, null);
    }
    deps.refreshHeaderControls();
    deps.renderTabBar();
  }

  /** @param {TerminalTab} tab */
  const deviceFields = (tab, /** @type {Device} */ device, /** @type {string} */ terminalSessionId) => ({
    deviceId: device.id,
    hostname: device.hostname,
    managementIp: device.managementIp,
    terminalSessionId,
    sessionHistoryId: tab.sessionRecord?.id ?? null,
  });

  /** @param {TerminalTab} tab @param {WorkSession} ws @param {Device} device @param {boolean} [silent] */
  async function joinTabToWorkSession(tab, ws, device, silent = false) {
    if (!tab || !ws || !device) return false;
    if (ws.status !== 'Active') {
      say(silent, `Work Session ${workSessionName(ws)} is ${ws.status}; resume it before attaching new terminal activity.`);
      return false;
    }
    if (tab.workSessionId && tab.workSessionId !== ws.id) {
      tab.workSessionTabId = null;
      tab.workSessionLinkSessionId = null;
    }
    const existing = chooseDeviceLink(state, ws.id, ws.linkedDevices.filter((l) => l.deviceId === device.id));
    if (existing) {
      attachTabToWorkSession(tab, ws, existing);
      say(silent, `${tab.title} focused existing Work Session link ${ws.reference}`);
      return true;
    }
    const id = tabWorkSessionTerminalId(state, tab, newId);
    try {
      await deps.invoke('work_session_link_device', { workSessionId: ws.id, deviceId: device.id, terminalSessionId: id });
    } catch (error) {
      say(silent, `Work Session join failed: ${error}`);
      return false;
    }
    tab.workSessionId = ws.id;
    tab.workSessionLinkSessionId = id;
    applyRecordingRotation(tab, ws.id);
    focus(ws);
    await deps.loadWorkSessions();
    await deps.recordTimelineEvent({
      workSessionId: ws.id, eventType: 'device_joined', ...deviceFields(tab, device, id),
      summary: `${device.hostname} joined ${workSessionName(ws)}`,
    });
    await deps.loadTimeline();
    deps.renderPanel();
    say(silent, `${tab.title} joined Work Session ${ws.reference}`);
    return true;
  }

  /** @param {TerminalTab} tab @param {WorkSession} ws */
  async function leaveTab(tab, ws) {
    const device = tab?.device ?? state.inventoryDevices?.find((d) => d.id === state.selectedDeviceId) ?? null;
    if (!tab || !ws || !device || tab.workSessionId !== ws.id) return false;
    const id = tabWorkSessionTerminalId(state, tab, newId);
    try {
      await deps.invoke('work_session_unlink_device', { workSessionId: ws.id, deviceId: device.id, terminalSessionId: id });
    } catch (error) {
      deps.writeStatusLine(`Work Session leave failed: ${error}`);
      return false;
    }
    tab.workSessionId = null;
    tab.workSessionLinkSessionId = null;
    // What the tab records from now on is no longer this Work Session's, focused or not.
    tab.leftWorkSessionId = ws.id;
    applyRecordingRotation(tab, null);
    await deps.loadWorkSessions();
    await deps.recordTimelineEvent({
      workSessionId: ws.id, eventType: 'device_left', ...deviceFields(tab, device, id),
      summary: `${device.hostname} left ${workSessionName(ws)}`,
    });
    await deps.loadTimeline();
    deps.renderPanel();
    deps.writeStatusLine(`${tab.title} left Work Session ${ws.reference}`);
    return true;
  }

  /** @param {TerminalTab} tab */
  function attachAndActivate(tab, /** @type {WorkSession} */ ws, /** @type {WorkSessionLinkedDevice} */ link) {
    attachTabToWorkSession(tab, ws, link);
    deps.activateTab(tab);
  }

  /** The panel's device buttons: focus a tab of the link, else open one. @param {WorkSession} ws @param {WorkSessionLinkedDevice} link */
  async function openLinkedDevice(ws, link) {
    // Before looking for the link's tab: a second open while the emulator loads finds the first.
    await deps.whenEmulatorLoaded();
    const madeByTab = link.terminalSessionId.startsWith('wst-');
    const joined = (madeByTab && state.terminalTabs.find((t) => t.workSessionTabId === link.terminalSessionId))
      || state.terminalTabs.find((t) => t.workSessionId === ws.id && t.device?.id === link.deviceId);
    const tab = joined || findDeviceTab(state, link.deviceId);
    if (tab) {
      attachAndActivate(tab, ws, link);
      return;
    }
    const device = deps.findDeviceById(link.deviceId);
    const host = link.hostname || link.deviceId;
    if (!device) {
      deps.writeStatusLine(`Linked device is not available in inventory: ${host}.`);
      addMissingLinkedDevice(ws, link);
      return;
    }
    const created = deps.createTerminalTab({
      title: device.hostname || host, device, workSessionId: ws.id,
      workSessionTabId: madeByTab ? link.terminalSessionId : newId(ws.id, device.id),
    });
    if (!created) return;
    created.terminal?.write(`Halvion\r\n\r\nWork Session tab opened for ${device.hostname || host}.\r\nConnect when ready to authenticate.\r\n\r\n$ `);
    if (!madeByTab) {
      // The link was not made by a tab: this tab makes its own, with its new terminal id.
      await joinTabToWorkSession(created, { ...ws, linkedDevices: ws.linkedDevices.filter((l) => l.deviceId !== device.id) }, device, true);
    }
    deps.renderTabBar();
    deps.renderPanel();
    created.terminal?.focus();
  }

  /** The device editor, prefilled from a link whose device is missing. @param {WorkSession} ws @param {WorkSessionLinkedDevice} link */
  function addMissingLinkedDevice(ws, link) {
    deps.openDeviceEditor({
      title: 'Add linked device',
      subtitle: `${workSessionName(ws)} - missing inventory`,
      values: {
        id: link.deviceId, hostname: link.hostname || link.deviceId, managementIp: link.managementIp || '',
        vendor: '', model: '', role: '', location: '', os: '', uptime: '', status: 'online',
        group: 'Imported Work Session', credentialId: null, tags: 'work-session',
      },
      onSaved: async (/** @type {Device} */ device) => {
        await deps.loadWorkSessions();
        const reloaded = state.workSessions.find((w) => w.id === ws.id) ?? ws;
        const again = workSessionLinkForDevice(state, reloaded, device.id)
          ?? { ...link, deviceId: device.id, hostname: device.hostname, managementIp: device.managementIp };
        await openLinkedDevice(reloaded, again);
      },
    });
  }

  return {
    applyRecordingRotation, applyPendingRecordingBoundary, attachTabToWorkSession, relinkTabsToWorkSession,
    detachTabsFromWorkSession, joinTabToWorkSession, leaveTab, openLinkedDevice, addMissingLinkedDevice,
  };
}
