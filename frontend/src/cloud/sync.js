// @ts-check
// A Work Session's cloud binding: the authorized workspaces, the sync into a workspace, the
// update after a status change, the forwarding of timeline events and the publishing of an
// Operational Trace. The full form of the Work Session part's cloud entry (same operations).
import { requireDependencies } from '../core/dependencies.js';
import { normalizeWorkSession, workSessionName } from '../worksessions/records.js';
import { normalizeWorkspaceList } from '../worksessions/cloud-link.js';
import { cloudEventPayload, cloudEventType } from './events.js';
import { traceReference, traceRevision, tracePublishedMessage } from './trace.js';
import { isSyncedWorkSession, shouldSendResumeEvent, syncCallers, syncWorkspaceSource } from './workspaces.js';

/**
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */

/**
 * @typedef {import('../worksessions/cloud-link.js').Workspace} Workspace
 * @typedef {import('../worksessions/cloud-link.js').WorkspaceList} WorkspaceList
 * @typedef {{
 *   state: import('../core/state.js').PageState,
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   showAuthorizationPrompt: (text?: string) => void,
 *   noteCloudAuthorizationFailure: (error: unknown) => void,
 *   renderPanel: () => void,
 *   chooseWorkspace: (ws: WorkSession, list: WorkspaceList) => Promise<Workspace | null>,
 *   sealWorkSessionHistory: (ws: WorkSession) => Promise<unknown> | unknown,
 *   buildTraceSummary: (ws: WorkSession) => Promise<string>,
 *   getFocusedWorkSession: () => any,
 *   log?: { warn: (...args: unknown[]) => void },
 * }} CloudSyncDeps
 */

/** @param {CloudSyncDeps} deps */
export function createCloudSync(deps) {
  requireDependencies('The cloud sync', deps, ['invoke', 'writeStatusLine', 'showAuthorizationPrompt',
    'noteCloudAuthorizationFailure', 'renderPanel', 'chooseWorkspace', 'sealWorkSessionHistory', 'buildTraceSummary',
    'getFocusedWorkSession']);
  const { state, invoke, writeStatusLine, showAuthorizationPrompt, noteCloudAuthorizationFailure } = deps;
  const log = deps.log ?? console;
  /** Work Sessions with a sync or a publication running: a second click sends nothing. */
  const inFlight = new Set();
  const paired = () => state.cloudStatus?.paired === true;
  const focused = () => deps.getFocusedWorkSession() ?? null;

  /** @param {any} result */
  function mergeWorkSessionRecord(result) {
    const record = normalizeWorkSession(result?.workSession ?? result);
    state.workSessions = [record, ...state.workSessions.filter((ws) => ws.id !== record.id)];
    deps.renderPanel();
    return record;
  }

  /** @returns {Promise<WorkspaceList | null>} */
  async function loadAuthorizedWorkspaces() {
    if (!paired()) {
      showAuthorizationPrompt();
      return null;
    }
    let answer;
    try {
      answer = await invoke('cloud_installation_workspaces');
    } catch (error) {
      noteCloudAuthorizationFailure(error);
      writeStatusLine(`Could not load authorized Workspaces: ${error}`);
      if (!paired()) showAuthorizationPrompt('Portal authorization is no longer valid. Authorize this Terminal CLI again.');
      return null;
    }
    const list = normalizeWorkspaceList(answer);
    if (!list.workspaces.length) {
      writeStatusLine('No writable Workspace is available for this installation.');
      return null;
    }
    return list;
  }

  /** The Sync Workspace dialog over the authorized workspaces. @param {WorkSession} ws */
  async function chooseSyncWorkspace(ws) {
    const list = await loadAuthorizedWorkspaces();
    return list ? deps.chooseWorkspace(ws, list) : null;
  }

  /**
   * Sends an event of a synced Work Session; answers whether it went. Never queued.
   * @param {string} workSessionId @param {string} eventType @param {Record<string, unknown>} payload
   */
  async function sendCloudEvent(workSessionId, eventType, payload) {
    const ws = state.workSessions.find((w) => w.id === workSessionId);
    if (!isSyncedWorkSession(ws)) return false;
    try {
      await invoke('cloud_work_session_event', { workSessionId, eventType, payload });
      return true;
    } catch (error) {
      noteCloudAuthorizationFailure(error);
      log.warn('Cloud event send failed:', error);
      return false;
    }
  }

  /** The forward of a stored timeline event (not awaited by the recorder). @param {any} event */
  function forwardTimelineEvent(event) {
    return sendCloudEvent(event?.workSessionId, cloudEventType(event?.eventType), cloudEventPayload(event));
  }

  /**
   * @param {WorkSession} ws
   * @param {{ announce?: boolean, confirmWorkspace?: boolean, workspace?: Workspace | null, sendResumeEvent?: boolean }} [given]
   * @returns {Promise<any | null>}
   */
  async function runSync(ws, given) {
    const options = { ...syncCallers.panel, workspace: null, ...given };
    const source = syncWorkspaceSource(ws, options, state.cloudStatus.installation);
    const workspace = source.source === 'dialog' ? await chooseSyncWorkspace(ws) : source.workspace;
    if (!workspace) return null;
    try {
      const result = await invoke('cloud_work_session_sync', {
        workSessionId: ws.id, workspaceId: workspace.id, workspaceName: workspace.name,
      });
      const record = mergeWorkSessionRecord(result);
      if (shouldSendResumeEvent(ws, record, options.sendResumeEvent)) {
        await sendCloudEvent(ws.id, 'work_session.resumed', { desktopWorkSessionId: ws.id, reference: ws.reference ?? null });
      }
      if (options.announce) writeStatusLine(`Cloud sync verified for Work Session ${workSessionName(record)}.`);
      return record;
    } catch (error) {
      noteCloudAuthorizationFailure(error);
      writeStatusLine(`Cloud Work Session sync failed: ${error}`);
      return null;
    }
  }

  /**
   * Binds or revalidates a Work Session in the cloud; answers the synced record or none.
   * @param {any} [target] @param {Parameters<typeof runSync>[1]} [options]
   */
  async function syncWorkSession(target, options = {}) {
    const ws = target ?? focused();
    if (!ws?.id) return null;
    if (!paired()) {
      showAuthorizationPrompt();
      return null;
    }
    if (inFlight.has(ws.id)) return null;
    inFlight.add(ws.id);
    try {
      return await runSync(ws, options);
    } finally {
      inFlight.delete(ws.id);
    }
  }

  /** @param {WorkSession} ws */
  async function updateCloudWorkSession(ws) {
    if (!isSyncedWorkSession(ws)) return null;
    try {
      return mergeWorkSessionRecord(await invoke('cloud_work_session_update', { workSessionId: ws.id }));
    } catch (error) {
      noteCloudAuthorizationFailure(error);
      writeStatusLine(`Cloud Work Session update failed: ${error}`);
      return null;
    }
  }

  /** @param {any} [target] */
  async function publishOperationalTrace(target) {
    const start = target ?? focused();
    if (!start?.id || inFlight.has(start.id)) return;
    if (!paired()) {
      showAuthorizationPrompt();
      return;
    }
    inFlight.add(start.id);
    try {
      let ws = await runSync(start, syncCallers.publish);
      if (!ws) return;
      try {
        if (ws.status === 'Active' || ws.status === 'Paused') await deps.sealWorkSessionHistory(ws);
        const summary = await deps.buildTraceSummary(ws);
        const result = await invoke('cloud_operational_trace_emit', {
          request: { workSessionId: ws.id, traceId: ws.lastCloudTraceId ?? null, summary },
        });
        if (result?.workSession) ws = mergeWorkSessionRecord(result.workSession);
        const reference = traceReference(result?.trace);
        writeStatusLine(tracePublishedMessage(workSessionName(ws), traceRevision(result?.trace, ws), reference));
      } catch (error) {
        noteCloudAuthorizationFailure(error);
        writeStatusLine(`Operational Trace emit failed: ${error}`);
      }
    } finally {
      inFlight.delete(start.id);
    }
  }

  return {
    loadAuthorizedWorkspaces, chooseSyncWorkspace, syncWorkSession, updateCloudWorkSession, sendCloudEvent,
    forwardTimelineEvent, publishOperationalTrace, mergeWorkSessionRecord,
    isBusy: (/** @type {string} */ id) => inFlight.has(id),
  };
}
