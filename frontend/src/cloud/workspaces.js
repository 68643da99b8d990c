
/**
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */
// @ts-check
// The rules of binding a Work Session to a cloud workspace: which one is preferred, when the
// choice is locked by a published trace, and what the Sync Workspace dialog shows. Pure.

/** @param {unknown} value */
const trimmed = (value) => (typeof value === 'string' ? value.trim() : '');

/** @param {WorkSession} ws */
export function hasPublishedTrace(ws) {
  return Boolean(trimmed(ws?.lastCloudTraceId));
}

/** Synced in the page: sync on and a back-end id. @param {WorkSession | null | undefined} ws */
export function isSyncedWorkSession(ws) {
  return ws?.syncEnabled === true && Boolean(ws?.backendWorkSessionId);
}

/** The Work Session's own workspace, else the installation's default. @param {WorkSession} ws @param {unknown} defaultWorkspaceId */
export function preferredWorkspaceId(ws, defaultWorkspaceId) {
  return trimmed(ws?.cloudWorkspaceId) || trimmed(defaultWorkspaceId);
}

/**
 * A workspace may be chosen when its id is not empty and, once a trace was published, only
 * when it is the bound one.
 * @param {WorkSession} ws @param {unknown} chosenId @param {unknown} fallbackId
 */
export function isWorkspaceChoiceAllowed(ws, chosenId, fallbackId) {
  const chosen = trimmed(chosenId);
  if (!chosen) return false;
  if (!hasPublishedTrace(ws)) return true;
  return chosen === (trimmed(ws?.cloudWorkspaceId) || trimmed(fallbackId));
}

/**
 * What the Sync Workspace dialog shows for a Work Session and the listed workspaces.
 * @param {WorkSession} ws @param {import('../worksessions/cloud-link.js').WorkspaceList} list
 */
export function workspaceDialogView(ws, list) {
  const preferred = preferredWorkspaceId(ws, list.defaultWorkspaceId);
  const locked = hasPublishedTrace(ws);
  const bound = list.workspaces.find((w) => w.id === preferred) ?? null;
  return {
    preferred,
    locked,
    selectedId: bound ? bound.id : (list.workspaces[0]?.id ?? ''),
    selectDisabled: locked,
    notice: locked
      ? 'Workspace locked by the published Operational Trace.'
      : 'The selected Workspace will own this Work Session and its derived artifacts.',
    confirmLabel: ws?.syncEnabled === true ? 'Revalidate' : 'Enable sync',
    confirmDisabled: locked && !bound,
  };
}

/**
 * Where a sync takes its workspace from: the one given, the dialog, or the Work Session's own.
 * @param {WorkSession} ws @param {{ workspace?: any, confirmWorkspace?: boolean }} options
 * @param {any} installation the paired installation (its default workspace name)
 * @returns {{ source: 'given' | 'dialog' | 'own', workspace: { id: string, name: string } | null }}
 */
export function syncWorkspaceSource(ws, options, installation) {
  if (options.workspace) return { source: 'given', workspace: options.workspace };
  const id = trimmed(ws?.cloudWorkspaceId);
  if (options.confirmWorkspace !== false || !id) return { source: 'dialog', workspace: null };
  const name = trimmed(ws?.cloudWorkspaceName) || trimmed(installation?.defaultWorkspaceName) || id;
  return { source: 'own', workspace: { id, name } };
}

/**
 * The resume event goes on a first sync, or when the back end gave the Work Session a new id.
 * @param {any} before @param {any} after @param {boolean} sendResumeEvent
 */
export function shouldSendResumeEvent(before, after, sendResumeEvent) {
  if (!sendResumeEvent) return false;
  return !isSyncedWorkSession(before) || (before.backendWorkSessionId ?? null) !== (after?.backendWorkSessionId ?? null);
}

/**
 * The options of the sync callers.
 * @type {Readonly<Record<'panel' | 'resume' | 'creation' | 'publish',
 *   { announce: boolean, confirmWorkspace: boolean, sendResumeEvent: boolean }>>}
 */
export const syncCallers = {
  panel: { announce: true, confirmWorkspace: true, sendResumeEvent: true },
  resume: { announce: false, confirmWorkspace: false, sendResumeEvent: false },
  creation: { announce: false, confirmWorkspace: false, sendResumeEvent: false },
  publish: { announce: false, confirmWorkspace: false, sendResumeEvent: true },
};
