// @ts-check
// What the Work Sessions and the cloud page part share of the cloud link: whether the
// installation is paired, and the authorized workspaces list and its texts.

/**
 * @typedef {{ id: string, name: string, type: string }} Workspace
 * @typedef {{ workspaces: Workspace[], defaultWorkspaceId: string }} WorkspaceList
 */

/** @param {any} state */
export function isCloudPaired(state) {
  return state.cloudStatus?.paired === true;
}

/** The authorized workspaces answer as entries with an id. @param {any} answer @returns {WorkspaceList} */
export function normalizeWorkspaceList(answer) {
  const a = answer && typeof answer === 'object' ? answer : {};
  /** @type {Array<{ id?: unknown, name?: unknown, workspaceType?: unknown, type?: unknown } | null>} */
  const list = Array.isArray(a) ? a : Array.isArray(a.workspaces) ? a.workspaces : [];
  const workspaces = list.flatMap((w) => (w && typeof w.id === 'string' && w.id ? [{
    id: w.id,
    name: typeof w.name === 'string' && w.name ? w.name : 'Unnamed Workspace',
    type: String(w.workspaceType || w.type || ''),
  }] : []));
  return { workspaces, defaultWorkspaceId: typeof a.defaultWorkspaceId === 'string' ? a.defaultWorkspaceId : '' };
}

/** "{name} - {type}", or the name alone. @param {Workspace} w */
export const workspaceOptionText = (w) => (w.type ? `${w.name} - ${w.type}` : w.name);
