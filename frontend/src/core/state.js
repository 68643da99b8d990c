// @ts-check
// The page-wide state: one object every part of the page reads and changes, so that a module
// is handed the state instead of reaching for globals (and a pure module can be tested with a
// plain object). The tab records are the one truth about the terminals: whatever works on "the
// current terminal" asks `getActiveTab` for it rather than keeping a copy that could fall behind.
import { deviceRowPageSize } from './constants.js';

/**
 * @typedef {import('./devices.js').Device} Device
 * @typedef {import('../history/records.js').SessionRecording} SessionRecording
 * @typedef {{
 *   id: string, title: string, device: Device | null, sessionId: string | null,
 *   workSessionId: string | null, workSessionTabId: string | null,
 *   workSessionLinkSessionId: string | null, leftWorkSessionId?: string | null,
 *   sshState: 'disconnected' | 'connecting' | 'connected' | 'disconnecting',
 *   commandBuffer: string, terminal: import('@xterm/xterm').Terminal | null,
 *   fitAddon: import('@xterm/addon-fit').FitAddon | null, element: any,
 *   dataDisposable: { dispose(): void } | null, sessionRecord: SessionRecording | null,
 *   activeCommandRecord: import('../capture/types.js').SessionHistoryCommandRecord | null,
 *   capture: import('../capture/tab-capture.js').TabCapture | null,
 *   pendingWorkSessionRecordingBoundary: { targetWorkSessionId: string | null } | null, sensitiveInputLinesRemaining: number,
 *   telnetRedactNextPastedLine: boolean, promptTail: string,
 *   secretEcho: import('../capture/types.js').SecretEcho | null, secretPromptShown: string, secretPromptAnswered: string,
 * }} TerminalTab
 */

export function createPageState() {
  return {
    /** @type {TerminalTab[]} */
    terminalTabs: [],
    /** @type {string | null} */
    activeTabId: null,
    /** @type {string | null} */
    splitTabId: null,
    nextTabNumber: 1,
    /** @type {Device[]} */
    inventoryDevices: [],
    /** @type {import('../inventory/credential-model.js').Credential[]} */
    inventoryCredentials: [],
    /** @type {string | null} */
    selectedDeviceId: null,
    /** @type {import('../worksessions/records.js').WorkSession[]} */
    workSessions: [],
    /** @type {string | null} */
    focusedWorkSessionId: null,
    // The Work Session manager's view: its status filter and search text, and the workspaces
    // the create dialog offers.
    workSessionManagerFilter: 'All',
    workSessionManagerSearchText: '',
    /** @type {import('../worksessions/cloud-link.js').Workspace[]} */
    createDialogWorkspaces: [],
    workSessionFocusCleared: false,
    /** @type {SessionRecording[]} */
    sessionHistoryRecords: [],
    /** @type {{ backendUrl: string, paired: boolean, installation: any, user: any, state: string }} */
    cloudStatus: { backendUrl: '', paired: false, installation: null, user: null, state: 'disconnected' },
    /** @type {any[]} */
    timelineEvents: [],
    /** @type {any[]} */
    evidenceRecords: [],

    // The device panel's view: quick filter, search text (shared by the filter box and the
    // global search) and how many rows the tree shows.
    deviceFilter: 'all',
    deviceSearchText: '',
    deviceRowLimit: deviceRowPageSize,

    sessionHistoryAvailable: true,
    workSessionsAvailable: true,
    cloudAvailable: true,
    timelineAvailable: true,
    evidenceAvailable: true,
    troubleshootingContextAvailable: true,
    provisioningContextAvailable: true,

  };
}

/** @typedef {ReturnType<typeof createPageState>} PageState */

/**
 * A new tab record with its initial values; the emulator, its fit add-on and the pane are
 * filled in by whoever makes them. Takes the number from `nextTabNumber`.
 * @param {PageState} state
 * @param {{ title?: string, device?: Device | null, workSessionId?: string | null,
 *           workSessionTabId?: string | null }} [given]
 * @returns {TerminalTab}
 */
export function newTerminalTabRecord(state, given = {}) {
  const n = state.nextTabNumber;
  state.nextTabNumber += 1;
  return {
    id: `terminal-tab-${n}`,
    title: given.title || `Local ${n}`,
    device: given.device ?? null,
    sessionId: null,
    workSessionId: given.workSessionId ?? null,
    workSessionTabId: given.workSessionTabId ?? null,
    workSessionLinkSessionId: given.workSessionTabId ?? null,
    sshState: 'disconnected',
    commandBuffer: '',
    terminal: null,
    fitAddon: null,
    element: null,
    dataDisposable: null,
    sessionRecord: null,
    activeCommandRecord: null,
    // The tab's capture, made by the capture code for each connection.
    capture: null,
    pendingWorkSessionRecordingBoundary: null,
    sensitiveInputLinesRemaining: 0,
    telnetRedactNextPastedLine: false,
    promptTail: '',
    secretEcho: null,
    secretPromptShown: '',
    secretPromptAnswered: '',
  };
}

/** The tab with `activeTabId`, else the first tab, else none. @param {PageState} state */
export function getActiveTab(state) {
  return state.terminalTabs.find((tab) => tab.id === state.activeTabId) ?? state.terminalTabs[0] ?? null;
}

/**
 * The device the page is about: the header, the tree's active row and the status bar show it,
 * and activating a tab makes its device the selected one, so they follow the active tab.
 * `selectedDeviceId`, else the first device, else none.
 * @param {PageState} state
 */
export function getSelectedDevice(state) {
  return state.inventoryDevices.find((device) => device.id === state.selectedDeviceId)
    ?? state.inventoryDevices[0] ?? null;
}

/** The active tab's emulator, where the keyboard goes back to; none without a tab. @param {PageState} state */
export function activeTerminal(state) {
  return getActiveTab(state)?.terminal ?? null;
}
