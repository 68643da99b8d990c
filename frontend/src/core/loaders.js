// @ts-check
// The start-up loads of each kind of stored data. Each loader catches its own failure: it
// writes a console warning and turns its kind's availability flag off, after which that kind's
// loads and saves are skipped for the rest of the page's life. A command the back end does not
// have fails the same way. Normalizing and drawing the loaded records belongs to the page
// parts that show them.
import { keptSelection } from './devices.js';
import { mergeOpenSessionRecords, pruneMissingWorkSessionIds } from './session-records.js';

/**
 * @typedef {import('./state.js').PageState} PageState
 * @typedef {(command: string, args?: Record<string, unknown>) => Promise<any>} Invoke
 * @typedef {{ warn(...values: unknown[]): void }} Log
 * @typedef {{ state: PageState, invoke: Invoke, log: Log }} LoadContext
 */

const historyLoaded = 20;

/** @param {unknown} value @returns {any[]} */
const listOrEmpty = (value) => (Array.isArray(value) ? value : []);

/**
 * Devices and credentials, asked for together; the selection is kept when its device is
 * still listed. On failure both lists and the selection are emptied.
 * @param {LoadContext} c
 * @returns {Promise<unknown>} the load's error, or null when both lists came
 */
export async function fetchInventory({ state, invoke, log }) {
  try {
    const [devices, credentials] = await Promise.all([
      invoke('inventory_list_devices'),
      invoke('inventory_list_credentials'),
    ]);
    state.inventoryDevices = listOrEmpty(devices);
    state.inventoryCredentials = listOrEmpty(credentials);
    state.selectedDeviceId = keptSelection(state.inventoryDevices, state.selectedDeviceId);
    return null;
  } catch (error) {
    state.inventoryDevices = [];
    state.inventoryCredentials = [];
    state.selectedDeviceId = null;
    log.warn('Failed to load inventory:', error);
    return error ?? 'unknown error';
  }
}

/** The newest recordings, with the open tabs' recordings put first. @param {LoadContext} c */
export async function loadSessionHistory({ state, invoke, log }) {
  if (!state.sessionHistoryAvailable) return;
  try {
    const records = listOrEmpty(await invoke('session_history_list')).slice(0, historyLoaded);
    state.sessionHistoryRecords = mergeOpenSessionRecords(state.terminalTabs, records);
  } catch (error) {
    state.sessionHistoryAvailable = false;
    log.warn('Session history persistence is unavailable:', error);
  }
}

/** @param {PageState} state */
export function unarchivedWorkSessions(state) {
  return state.workSessions.filter((ws) => ws?.status !== 'Archived');
}

/**
 * The Work Session the sidebar shows: the focused one while it is not archived, else the first
 * unarchived one; none when the focus was cleared on purpose.
 * @param {PageState} state
 */
export function getFocusedWorkSession(state) {
  if (!state.focusedWorkSessionId && state.workSessionFocusCleared) return null;
  const open = unarchivedWorkSessions(state);
  return open.find((ws) => ws.id === state.focusedWorkSessionId) ?? open[0] ?? null;
}

/**
 * The Work Session list; references to Work Sessions no longer listed are cleared, and the
 * focus moves to an Active, else a Paused, else any unarchived Work Session when it has none.
 * @param {LoadContext & { scheduleSave?: (record: any) => void, normalize?: (record: any) => any }} c
 * @returns {Promise<boolean>} whether tabs changed through the pruning
 */
export async function loadWorkSessions({ state, invoke, log, scheduleSave = () => {}, normalize = (r) => r }) {
  if (!state.workSessionsAvailable) return false;
  try {
    state.workSessions = listOrEmpty(await invoke('work_session_list')).map(normalize);
  } catch (error) {
    state.workSessionsAvailable = false;
    log.warn('Work Session persistence is unavailable:', error);
    return false;
  }
  const changed = pruneMissingWorkSessionIds(state, scheduleSave);
  const open = unarchivedWorkSessions(state);
  // A view closed on purpose (no id, flag set) stays closed across loads.
  if (state.focusedWorkSessionId && !open.some((ws) => ws.id === state.focusedWorkSessionId)) {
    state.focusedWorkSessionId = null;
    state.workSessionFocusCleared = false;
  }
  if (!state.focusedWorkSessionId && !state.workSessionFocusCleared) {
    const pick = open.find((ws) => ws.status === 'Active') ?? open.find((ws) => ws.status === 'Paused') ?? open[0];
    state.focusedWorkSessionId = pick?.id ?? null;
  }
  return changed;
}

/**
 * @param {LoadContext} c @param {string | null} workSessionId
 * @param {{ flag: 'timelineAvailable' | 'evidenceAvailable', list: 'timelineEvents' | 'evidenceRecords',
 *           command: string, warning: string }} kind
 */
async function loadWorkSessionList({ state, invoke, log }, workSessionId, kind) {
  if (!state[kind.flag] || !workSessionId) {
    state[kind.list] = [];
    return;
  }
  try {
    state[kind.list] = listOrEmpty(await invoke(kind.command, { workSessionId }));
  } catch (error) {
    state[kind.flag] = false;
    state[kind.list] = [];
    log.warn(kind.warning, error);
  }
}

/** @param {LoadContext} c @param {string | null} workSessionId */
export function loadTimeline(c, workSessionId) {
  return loadWorkSessionList(c, workSessionId, {
    flag: 'timelineAvailable', list: 'timelineEvents', command: 'operational_timeline_list',
    warning: 'Operational timeline persistence is unavailable:',
  });
}

/** @param {LoadContext} c @param {string | null} workSessionId */
export function loadEvidence(c, workSessionId) {
  return loadWorkSessionList(c, workSessionId, {
    flag: 'evidenceAvailable', list: 'evidenceRecords', command: 'operational_evidence_list',
    warning: 'Operational evidence persistence is unavailable:',
  });
}

/**
 * @param {LoadContext} c @param {string | null} workSessionId @param {Map<string, unknown>} cache
 * @param {{ flag: 'troubleshootingContextAvailable' | 'provisioningContextAvailable',
 *           sessionType: string, command: string, warning: string }} kind
 */
async function loadContext({ state, invoke, log }, workSessionId, cache, kind) {
  if (!state[kind.flag] || !workSessionId) return null;
  const ws = state.workSessions.find((w) => w?.id === workSessionId);
  if (!ws || ws.sessionType !== kind.sessionType) return null;
  try {
    const record = (await invoke(kind.command, { workSessionId })) ?? null;
    cache.set(workSessionId, record);
    return record;
  } catch (error) {
    state[kind.flag] = false;
    log.warn(kind.warning, error);
    return null;
  }
}

/** @param {LoadContext} c @param {string | null} workSessionId @param {Map<string, unknown>} cache */
export function loadTroubleshootingContext(c, workSessionId, cache) {
  return loadContext(c, workSessionId, cache, {
    flag: 'troubleshootingContextAvailable', sessionType: 'Troubleshooting',
    command: 'troubleshooting_context_get', warning: 'Troubleshooting context persistence is unavailable:',
  });
}

/** @param {LoadContext} c @param {string | null} workSessionId @param {Map<string, unknown>} cache */
export function loadProvisioningContext(c, workSessionId, cache) {
  return loadContext(c, workSessionId, cache, {
    flag: 'provisioningContextAvailable', sessionType: 'Provisioning',
    command: 'provisioning_context_get', warning: 'Provisioning context persistence is unavailable:',
  });
}
