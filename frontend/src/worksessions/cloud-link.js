// @ts-check
// The little of the cloud that creating and resuming a Work Session needs: whether the
// installation is paired, the authorized workspaces, and the sync of a Work Session into a
// chosen workspace. The cloud page part replaces this with its full form (the workspace dialog,
// the announcements, the resume event, the rejected-authorization handling); until then these
// are the callers' one entry.
import { normalizeWorkSession } from './records.js';

/**
 * @typedef {{ id: string, name: string, type: string }} Workspace
 * @typedef {{ workspaces: Workspace[], defaultWorkspaceId: string }} WorkspaceList
 * @typedef {{
 *   state: any, invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void, showAuthorizationPrompt: (text?: string) => void,
 *   renderPanel: () => void,
 * }} CloudLinkDeps
 */

/** @param {any} state */
export function isCloudPaired(state) {
  return state.cloudStatus?.paired === true;
}

/** The authorized workspaces answer as entries with an id. @param {any} answer @returns {WorkspaceList} */
export function normalizeWorkspaceList(answer) {
  const a = answer && typeof answer === 'object' ? answer : {};
  const list = Array.isArray(a) ? a : Array.isArray(a.workspaces) ? a.workspaces : [];
  const workspaces = list
    .filter((w) => w && typeof w.id === 'string' && w.id)
    .map((w) => ({
      id: w.id,
      name: typeof w.name === 'string' && w.name ? w.name : 'Unnamed Workspace',
      type: String(w.workspaceType || w.type || ''),
    }));
  return { workspaces, defaultWorkspaceId: typeof a.defaultWorkspaceId === 'string' ? a.defaultWorkspaceId : '' };
}

/** "{name} - {type}", or the name alone. @param {Workspace} w */
export const workspaceOptionText = (w) => (w.type ? `${w.name} - ${w.type}` : w.name);

/** @param {CloudLinkDeps} deps */
export function createCloudLink(deps) {
  const { state, invoke, writeStatusLine, showAuthorizationPrompt } = deps;

  /** @returns {Promise<WorkspaceList | null>} */
  async function loadAuthorizedWorkspaces() {
    if (!isCloudPaired(state)) {
      showAuthorizationPrompt();
      return null;
    }
    let answer;
    try {
      answer = await invoke('cloud_installation_workspaces');
    } catch (error) {
      writeStatusLine(`Could not load authorized Workspaces: ${error}`);
      return null;
    }
    const list = normalizeWorkspaceList(answer);
    if (!list.workspaces.length) {
      writeStatusLine('No writable Workspace is available for this installation.');
      return null;
    }
    return list;
  }

  /** Puts a record a cloud command answered first in the list. @param {any} result */
  function mergeWorkSessionRecord(result) {
    const record = normalizeWorkSession(result?.workSession ?? result);
    state.workSessions = [record, ...state.workSessions.filter((/** @type {any} */ ws) => ws.id !== record.id)];
    deps.renderPanel();
    return record;
  }

  /**
   * Syncs a Work Session into the given workspace (creation), or into its own one (resume).
   * @param {any} ws @param {{ workspace?: Workspace | null }} [options]
   * @returns {Promise<any | null>} the synced record, or none
   */
  async function syncWorkSession(ws, options = {}) {
    if (!ws?.id) return null;
    if (!isCloudPaired(state)) {
      showAuthorizationPrompt();
      return null;
    }
    const workspace = options.workspace
      ?? (ws.cloudWorkspaceId ? { id: ws.cloudWorkspaceId, name: ws.cloudWorkspaceName || ws.cloudWorkspaceId, type: '' } : null);
    if (!workspace) {
      writeStatusLine('Cloud Work Session sync failed: no Workspace is chosen for this Work Session.');
      return null;
    }
    try {
      const result = await invoke('cloud_work_session_sync', {
        workSessionId: ws.id, workspaceId: workspace.id, workspaceName: workspace.name,
      });
      return mergeWorkSessionRecord(result);
    } catch (error) {
      writeStatusLine(`Cloud Work Session sync failed: ${error}`);
      return null;
    }
  }

  /** Sends the cloud update of a synced Work Session; a failure only logs. @param {any} ws */
  async function updateCloudWorkSession(ws) {
    if (!ws?.syncEnabled || !isCloudPaired(state)) return;
    try {
      mergeWorkSessionRecord(await invoke('cloud_work_session_update', { workSessionId: ws.id }));
    } catch (error) {
      console.warn('Cloud Work Session update failed:', error);
    }
  }

  return { loadAuthorizedWorkspaces, syncWorkSession, updateCloudWorkSession, mergeWorkSessionRecord };
}
