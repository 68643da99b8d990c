
/**
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {import('./records.js').WorkSession} WorkSession
 */
// @ts-check
// Which link of a Work Session a tab stands for, which tabs have joined it, and what happens to
// a tab's session history recording when its Work Session changes. Pure: tabs and Work
// Sessions are passed in; the id maker is injected so tests can pin it.

/**
 * @typedef {import('./records.js').WorkSessionLinkedDevice} WorkSessionLinkedDevice
 * @typedef {{ terminalTabs: any[], activeTabId: string | null, focusedWorkSessionId: string | null,
 *             selectedDeviceId?: string | null }} LinkState
 */

/** A version-4 UUID (the web view's own where the page runs in a secure context). */
function uuid() {
  const c = /** @type {any} */ (globalThis).crypto;
  if (typeof c?.randomUUID === 'function') return c.randomUUID();
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/**
 * A new Work Session terminal id: one tab's membership in one Work Session. The Work Session
 * and device it is made for do not enter the id.
 * @param {string} [_workSessionId] @param {string} [_deviceId]
 */
export function newWorkSessionTerminalId(_workSessionId, _deviceId) {
  return `wst-${uuid()}`;
}

/**
 * The tab's Work Session terminal id, made and stored on first use.
 * @param {LinkState} state @param {TerminalTab} tab
 * @param {(workSessionId: string, deviceId: string) => string} [makeId]
 * @returns {string}
 */
export function tabWorkSessionTerminalId(state, tab, makeId = newWorkSessionTerminalId) {
  if (tab.workSessionTabId) return tab.workSessionTabId;
  if (tab.workSessionLinkSessionId) {
    tab.workSessionTabId = tab.workSessionLinkSessionId;
    return tab.workSessionTabId;
  }
  const id = makeId(
    tab.workSessionId || state.focusedWorkSessionId || 'work-session',
    tab.device?.id || state.selectedDeviceId || 'device');
  tab.workSessionTabId = id;
  tab.workSessionLinkSessionId = id;
  return id;
}

/** @param {TerminalTab} tab */
const tabTerminalId = (tab) => tab.workSessionTabId || tab.workSessionLinkSessionId || '';

/**
 * The one link of a device that stands for it: the link of the tab joined with that device,
 * else the first link made by a tab ("wst-"), else the newest.
 * @param {LinkState} state @param {string} workSessionId @param {WorkSessionLinkedDevice[]} links
 * @returns {WorkSessionLinkedDevice | null}
 */
export function chooseDeviceLink(state, workSessionId, links) {
  if (!links.length) return null;
  const deviceId = links[0].deviceId;
  const tab = findJoinedDeviceTab(state, workSessionId, deviceId);
  if (tab) {
    const own = links.find((link) => link.terminalSessionId && link.terminalSessionId === tabTerminalId(tab));
    if (own) return own;
  }
  const made = links.find((link) => link.terminalSessionId.startsWith('wst-'));
  if (made) return made;
  return links.reduce((latest, link) => (link.linkedAt > latest.linkedAt ? link : latest));
}

/** One chosen link per device, in order of the devices' first appearance. @param {LinkState} state @param {WorkSession} ws */
export function workSessionDeviceLinks(state, ws) {
  /** @type {Map<string, WorkSessionLinkedDevice[]>} */
  const byDevice = new Map();
  for (const link of ws?.linkedDevices ?? []) {
    const list = byDevice.get(link.deviceId) ?? [];
    list.push(link);
    byDevice.set(link.deviceId, list);
  }
  return [...byDevice.values()].map((links) => /** @type {WorkSessionLinkedDevice} */ (chooseDeviceLink(state, ws.id, links)));
}

/** @param {LinkState} state @param {WorkSession} ws @param {string} deviceId */
export function workSessionLinkForDevice(state, ws, deviceId) {
  return chooseDeviceLink(state, ws?.id ?? '', (ws?.linkedDevices ?? []).filter((/** @type {any} */ l) => l.deviceId === deviceId));
}

/** @param {LinkState} state @param {string} workSessionId @param {string} deviceId */
export function findJoinedDeviceTab(state, workSessionId, deviceId) {
  return state.terminalTabs.find((tab) => tab.workSessionId === workSessionId && tab.device?.id === deviceId) ?? null;
}

/** @param {LinkState} state @param {string} deviceId */
export function findDeviceTab(state, deviceId) {
  return state.terminalTabs.find((tab) => tab.device?.id === deviceId) ?? null;
}

/** The tabs with a device that have joined the Work Session. @param {LinkState} state @param {string} workSessionId */
export function joinedTabs(state, workSessionId) {
  return state.terminalTabs
    .filter((tab) => tab.device && workSessionId && tab.workSessionId === workSessionId)
    .map((tab) => ({
      tabId: tab.id,
      title: tab.title,
      device: tab.device,
      terminalId: tabTerminalId(tab),
      active: tab.id === state.activeTabId,
      connected: tab.sshState === 'connected',
    }));
}

/**
 * What a change of the tab's Work Session does to its recording.
 * @param {TerminalTab} tab @param {string | null} targetWorkSessionId
 * @returns {'none' | 'start' | 'keep' | 'defer' | 'rotate'}
 */
export function planRecordingRotation(tab, targetWorkSessionId) {
  if (tab.sshState !== 'connected' || !tab.sessionId || !tab.device) return 'none';
  if (!tab.sessionRecord) return 'start';
  if ((tab.sessionRecord.workSessionId || null) === (targetWorkSessionId || null)) return 'keep';
  if (tab.activeCommandRecord) return 'defer';
  return 'rotate';
}

/**
 * Whether a tab's deferred boundary is applied now: "wait" while there is none or a command
 * runs, "apply" while the tab still belongs to the boundary's target, else "drop".
 * @param {TerminalTab} tab @returns {'wait' | 'apply' | 'drop'}
 */
export function pendingBoundaryDecision(tab) {
  const boundary = tab.pendingWorkSessionRecordingBoundary;
  if (!boundary || tab.activeCommandRecord) return 'wait';
  return (tab.workSessionId || null) === (boundary.targetWorkSessionId || null) ? 'apply' : 'drop';
}
