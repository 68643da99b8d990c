// @ts-check
// Opening a terminal session from the page: the tab, the login, the connect command with the
// host-key question, and the lines the tab shows on the way.
import { deviceProtocolLabel } from '../core/devices.js';
import { requireDependencies } from '../core/dependencies.js';
import { pruneMissingWorkSessionIds } from '../core/session-records.js';
import { getActiveTab, getSelectedDevice } from '../core/state.js';
import { chooseConnectTab, loginChoice } from './connect-plan.js';
import { connectWithHostKeyTrust } from './host-key-trust.js';
import { promptTransientCredential } from './login-dialog.js';
import { resetTerminalModes } from './terminal-modes.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */

/**
 * @param {PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *           tabs: ReturnType<typeof import('./tabs.js').createTabs>,
 *           events: { replayHeldEvents(tab: TerminalTab): void, settleHeldEvents(): void },
 *           bindTerminalInput: (tab: TerminalTab) => void,
 *           renderSelectedDevice: () => void,
 *           markDeviceRecent: (device: Device) => Promise<void>,
 *           getActiveWorkSession: () => WorkSession | null,
 *           attachTabToWorkSession: (tab: TerminalTab, workSession: WorkSession, device: Device) => boolean,
 *           joinTabToWorkSession: (tab: TerminalTab, workSession: WorkSession, device: Device) => Promise<void>,
 *           startSessionRecord: (sessionId: string, device: Device, tab: TerminalTab) => void,
 *           scheduleHistorySave: (record: any) => void,
 *           renderSessionHistory: () => void,
 *           confirm: (text: string) => boolean,
 *           showModal: (id: string) => void,
 *           hideModal: (id: string) => void }} deps
 */
export function createConnectFlow(state, deps) {
  requireDependencies('The connect flow', deps, ['invoke', 'bindTerminalInput', 'renderSelectedDevice',
    'markDeviceRecent', 'getActiveWorkSession', 'attachTabToWorkSession', 'joinTabToWorkSession',
    'startSessionRecord', 'scheduleHistorySave', 'renderSessionHistory', 'confirm', 'showModal', 'hideModal']);
  const { invoke, tabs, events, markDeviceRecent, confirm } = deps;
  const trustIo = { confirm: (/** @type {string} */ text) => confirm(text), invoke };

  /** Tabs and recordings lose links to Work Sessions that are gone; changed recordings are saved. */
  function pruneWorkSessionLinks() {
    if (!pruneMissingWorkSessionIds(state, deps.scheduleHistorySave)) return;
    tabs.renderTerminalTabs();
    deps.renderSessionHistory();
  }

  /**
   * The connect command for the login, carrying the tab's screen size so that the device's
   * terminal has it before the first key and wraps where the screen does.
   * @param {Device} device
   * @param {ReturnType<typeof loginChoice>} login
   * @param {{ username: string, password: string } | null} typed
   * @param {{ cols: number, rows: number } | null} size
   */
  function connectCommand(device, login, typed, size) {
    const screen = size ? { cols: size.cols, rows: size.rows } : {};
    if (login.kind === 'telnet') return invoke('telnet_connect_device', { deviceId: device.id, ...screen });
    if (login.kind === 'transient' && typed) {
      return connectWithHostKeyTrust(device, () => invoke('ssh_connect_transient',
        { deviceId: device.id, username: typed.username, password: typed.password, ...screen }), trustIo);
    }
    const credentialId = login.kind === 'credential' ? login.credentialId : '';
    return connectWithHostKeyTrust(device,
      () => invoke('ssh_connect_credential', { credentialId, deviceId: device.id, ...screen }), trustIo);
  }

  /**
   * The tab's emulator fitted to its pane, as the device's terminal is to start.
   * @param {TerminalTab} tab
   */
  async function fittedSize(tab) {
    await tabs.fitTerminal(tab);
    const terminal = tab.terminal;
    return terminal && terminal.cols > 0 && terminal.rows > 0 ? { cols: terminal.cols, rows: terminal.rows } : null;
  }

  /**
   * @param {{ reuseActiveTab?: boolean, device?: Device | null }} [request]
   * @returns {Promise<boolean>} whether a session was opened or an open one brought forward
   */
  async function connectDevice(request = {}) {
    // The plan may make a tab; what it decides from must be what is there once one can be made.
    await tabs.whenEmulatorLoaded();
    pruneWorkSessionLinks();
    const workSession = deps.getActiveWorkSession() ?? null;
    const plan = chooseConnectTab(request, {
      tabs: () => state.terminalTabs,
      activeTab: () => getActiveTab(state),
      selectedDevice: () => getSelectedDevice(state),
      storedDevice: (device) => state.inventoryDevices.find((stored) => stored.id === device.id) ?? device,
      activeWorkSession: workSession,
    }, {
      activate: (tab) => tabs.activateTab(tab.id),
      create: (title, device) => tabs.createTerminalTab({ title, device }),
      write: (tab, line) => tabs.writeLine(tab, line),
      // The plan hands back the Work Session it was given.
      attachToWorkSession: (tab, ws, device) => deps.attachTabToWorkSession(tab, /** @type {WorkSession} */ (ws), device),
    });
    if ('done' in plan) return plan.done;
    const { tab, device } = plan;

    state.selectedDeviceId = device.id;
    deps.renderSelectedDevice();

    const login = loginChoice(device);
    if (login.kind === 'refused') {
      tabs.writeLine(tab, login.line);
      return false;
    }
    /** @type {{ username: string, password: string } | null} */
    let typed = null;
    if (login.kind === 'transient') {
      typed = await promptTransientCredential(device, deps);
      if (!typed) return false;
    }

    tab.device = device;
    tab.title = device.hostname;
    tabs.renderTerminalTabs();
    tabs.setTabState(tab, 'connecting');
    // The tab may have held another session: what that device switched on is not this one's.
    if (tab.terminal) resetTerminalModes(tab.terminal);
    const label = deviceProtocolLabel(device);
    tabs.writeLine(tab, `Conectando em ${device.hostname} via ${label}...`);

    /** @type {string | null} */
    let sessionId = null;
    // Whether the tab still holds the session this connect opened: a session may end while the
    // flow below waits (a device that answers "% All lines are busy" and hangs up), and then the
    // tab follows what the session said, not the flow.
    const holdsSession = () => tab.sessionId === sessionId && tab.sshState === 'connected';
    try {
      const answer = await connectCommand(device, login, typed, await fittedSize(tab));
      typed = null;
      sessionId = answer?.sessionId ? String(answer.sessionId) : null;
      if (!sessionId) throw new Error('The connect command answered without a session id.');
      tab.sessionId = sessionId;
      if (workSession) await deps.joinTabToWorkSession(tab, workSession, device);
      deps.startSessionRecord(sessionId, device, tab);
      tabs.writeLine(tab, String(answer?.message ?? ''));
      await markDeviceRecent(device);
      tabs.setTabState(tab, 'connected');
      // What the session said while the tab was connecting (a banner, a login prompt, or its
      // end) was held for it and comes now, in order.
      events.replayHeldEvents(tab);
      events.settleHeldEvents();
      if (!holdsSession()) return true;
      await tabs.fitVisibleTerminals();
      if (!holdsSession()) return true;
      tabs.writeLine(tab, '');
      tabs.writeLine(tab, `${label} conectado.`);
      tabs.writeLine(tab, '');
      deps.bindTerminalInput(tab);
      tab.terminal?.focus();
      setTimeout(() => {
        if (getActiveTab(state) === tab) tab.terminal?.focus();
      }, 50);
      return true;
    } catch (error) {
      typed = null;
      events.settleHeldEvents();
      // A session opened by the back end but failed in the page would be left running with
      // nobody able to reach it: close it.
      if (sessionId) {
        invoke('ssh_disconnect', { sessionId }).catch((e) => console.error('Could not close the failed session:', e));
      }
      tabs.setTabState(tab, 'disconnected');
      tabs.writeLine(tab, `Erro: ${error}`);
      return false;
    }
  }

  /** @param {Device | null} [device] */
  async function connectSelectedDevice(device = null) {
    if (device) {
      state.selectedDeviceId = device.id;
      deps.renderSelectedDevice();
    }
    const opened = await connectDevice({ device });
    const active = getActiveTab(state);
    if (!opened && active?.terminal) active.terminal.write('$ ');
    active?.terminal?.focus();
  }

  return { connectDevice, connectSelectedDevice };
}
