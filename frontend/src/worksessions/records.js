// @ts-check
// The page's Work Session records: the one normal form every view and action works on, the
// names shown for them, and the focus rules over the list. Pure: no DOM, no commands.

/**
 * @typedef {{ deviceId: string, hostname: string, managementIp: string,
 *             terminalSessionId: string, linkedAt: string }} WorkSessionLinkedDevice
 * @typedef {ReturnType<typeof normalizeWorkSession>} WorkSession
 */

/** @param {unknown} value */
const text = (value) => (typeof value === 'string' ? value : value == null ? '' : String(value));
/** @param {unknown} value @returns {string | null} */
const optionalText = (value) => (value == null || value === '' ? null : text(value));

/** @param {unknown} link @returns {WorkSessionLinkedDevice} */
function normalizeLinkedDevice(link) {
  const l = /** @type {Record<string, unknown>} */ (link && typeof link === 'object' ? link : {});
  return {
    deviceId: text(l.deviceId),
    hostname: text(l.hostname),
    managementIp: text(l.managementIp),
    terminalSessionId: text(l.terminalSessionId),
    linkedAt: text(l.linkedAt),
  };
}

/**
 * Gives every field of a Work Session a value. The trace revision keeps a 0 (a published
 * revision 0 is not "none").
 * @param {any} raw
 */
export function normalizeWorkSession(raw) {
  const r = raw && typeof raw === 'object' ? raw : {};
  const revision = r.lastCloudTraceRevision;
  return {
    id: text(r.id),
    sessionType: text(r.sessionType ?? r.session_type),
    reference: text(r.reference),
    customer: text(r.customer),
    circuitService: text(r.circuitService),
    product: text(r.product),
    objective: text(r.objective),
    engineer: text(r.engineer),
    status: text(r.status) || 'Active',
    startedAt: text(r.startedAt),
    pausedAt: optionalText(r.pausedAt),
    endedAt: optionalText(r.endedAt),
    archivedAt: optionalText(r.archivedAt),
    activeDurationSeconds: Number.isFinite(Number(r.activeDurationSeconds)) ? Number(r.activeDurationSeconds) : 0,
    createdAt: text(r.createdAt),
    updatedAt: text(r.updatedAt),
    syncEnabled: r.syncEnabled === true,
    backendWorkSessionId: optionalText(r.backendWorkSessionId),
    cloudSyncStatus: text(r.cloudSyncStatus) || 'local',
    lastSyncedAt: optionalText(r.lastSyncedAt),
    cloudWorkspaceId: optionalText(r.cloudWorkspaceId),
    cloudWorkspaceName: optionalText(r.cloudWorkspaceName),
    lastCloudTraceRecordId: optionalText(r.lastCloudTraceRecordId),
    lastCloudTraceId: optionalText(r.lastCloudTraceId),
    lastCloudTraceRevision: revision === undefined || revision === null ? null : revision,
    lastCloudTraceSha256: optionalText(r.lastCloudTraceSha256),
    lastCloudTraceEmittedAt: optionalText(r.lastCloudTraceEmittedAt),
    linkedDevices: /** @type {WorkSessionLinkedDevice[]} */ (Array.isArray(r.linkedDevices) ? r.linkedDevices.map(normalizeLinkedDevice) : []),
  };
}

/** Reference, else id, else "Work Session". @param {{ reference?: string, id?: string } | null | undefined} ws */
export function workSessionName(ws) {
  return ws?.reference || ws?.id || 'Work Session';
}

/** "Review" reads "Review / Validation"; an empty type reads the fallback. */
export function workSessionTypeLabel(/** @type {string | null | undefined} */ type, fallback = 'Work') {
  if (!type) return fallback;
  return type === 'Review' ? 'Review / Validation' : type;
}

/** @param {{ workSessions: any[] }} state */
export function unarchivedWorkSessions(state) {
  return state.workSessions.filter((ws) => ws?.status !== 'Archived');
}

/** The first Active Work Session, or none. @param {{ workSessions: any[] }} state */
export function getActiveWorkSession(state) {
  return state.workSessions.find((ws) => ws?.status === 'Active') ?? null;
}

/** @param {{ status?: string } | null | undefined} ws */
export function isOpenWorkSession(ws) {
  return ws?.status === 'Active' || ws?.status === 'Paused';
}

/** The name of the listed Work Session with that id; the id itself when none is listed. */
export function workSessionReferenceById(/** @type {{ workSessions: any[] }} */ state, /** @type {string | null | undefined} */ id) {
  if (!id) return '';
  const ws = state.workSessions.find((w) => w?.id === id);
  return ws ? workSessionName(ws) : id;
}

/**
 * Where the focus goes after an Archive: the first Active unarchived one, else the first
 * unarchived one (a Paused one is not preferred here, unlike the load rule).
 * @param {{ workSessions: any[] }} state @returns {string | null}
 */
export function focusAfterArchive(state) {
  const open = unarchivedWorkSessions(state);
  return (open.find((ws) => ws.status === 'Active') ?? open[0])?.id ?? null;
}
