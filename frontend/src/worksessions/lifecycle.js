// @ts-check
// The Work Session actions of the page: status changes, creation, deleting an archived one,
// closing the view and opening one from the manager. Commands are awaited one after another;
// what the page draws and records is injected, so the sequences run under node.
import {
  focusAfterArchive, getActiveWorkSession, normalizeWorkSession, workSessionName,
} from './records.js';
import { planWorkSessionActivation } from './activation.js';
import { requireDependencies } from '../core/dependencies.js';
import { tabLinkDependencyNames } from './tab-links.js';

/**
 * @typedef {import('./records.js').WorkSession} WorkSession
 * @typedef {import('./cloud-link.js').Workspace} Workspace
 * @typedef {import('./cloud-link.js').WorkspaceList} WorkspaceList
 */

/**
 * @typedef {import('./tab-links.js').TabLinkDeps & {
 *   confirm: (text: string) => boolean, setTimeout: (fn: () => void, ms: number) => unknown,
 *   renderManager: () => void, closeManager: () => void, openSummary: (ws: WorkSession) => void,
 *   reloadFocusedWorkSessionRecords: () => Promise<unknown>,
 *   loadWorkSessionRecords: (workSessionId: string) => Promise<unknown>,
 *   sealWorkSessionHistory: (ws: WorkSession) => Promise<unknown>,
 *   scheduleSave: (record: any) => void, dropContexts: (workSessionId: string) => void,
 *   showAuthorizationPrompt: (text?: string) => void, isPaired: () => boolean,
 *   cloud: { loadAuthorizedWorkspaces: () => Promise<WorkspaceList | null>,
 *            syncWorkSession: (ws: WorkSession, options?: { workspace?: Workspace | null }) => Promise<any>,
 *            updateCloudWorkSession: (ws: WorkSession) => Promise<unknown> },
 *   createDialog: { open: (setup: any) => void, close: () => void, setBusy: (busy: boolean) => void },
 * }} LifecycleDeps
 */

const statusActions = {
  pause: { target: 'Paused', eventType: 'work_session_paused', verb: 'paused' },
  resume: { target: 'Active', eventType: 'work_session_resumed', verb: 'resumed' },
  finish: { target: 'Completed', eventType: 'work_session_completed', verb: 'completed' },
  archive: { target: 'Archived', eventType: 'work_session_archived', verb: 'archived' },
};

/**
 * @param {LifecycleDeps} deps
 * @param {ReturnType<typeof import('./tab-links.js').createTabLinks>} links
 */
export function createLifecycle(deps, links) {
  requireDependencies('The Work Session lifecycle', deps, [...tabLinkDependencyNames, 'confirm', 'setTimeout',
    'renderManager', 'closeManager', 'openSummary', 'reloadFocusedWorkSessionRecords', 'loadWorkSessionRecords',
    'sealWorkSessionHistory', 'scheduleSave', 'dropContexts', 'showAuthorizationPrompt', 'isPaired']);
  requireDependencies('The Work Session lifecycle\'s cloud link', deps.cloud, ['loadAuthorizedWorkspaces', 'syncWorkSession',
    'updateCloudWorkSession']);
  requireDependencies('The Work Session lifecycle\'s create dialog', deps.createDialog, ['open', 'close', 'setBusy']);
  const { state } = deps;
  const say = deps.writeStatusLine;

  function renderAll() {
    deps.renderPanel();
    deps.renderManager();
  }

  async function recordEvent(/** @type {Record<string, unknown>} */ event) {
    try {
      await deps.recordTimelineEvent(event);
    } catch (error) {
      console.warn('Timeline event was not recorded:', error);
    }
  }

  /**
   * @param {WorkSession} ws @param {keyof typeof statusActions} action
   * @param {{ failureNote?: string }} [options]
   * @returns {Promise<any | null>} the changed record, or none when the command failed
   */
  async function setWorkSessionStatus(ws, action, options = {}) {
    const { target, eventType, verb } = statusActions[action];
    let record;
    try {
      record = normalizeWorkSession(await deps.invoke('work_session_set_status', { workSessionId: ws.id, status: target }));
    } catch (error) {
      say(`Work Session ${verb} failed: ${error}${options.failureNote ?? ''}`);
      return null;
    }
    if (record.status === 'Paused' || record.status === 'Completed' || record.status === 'Archived') {
      links.detachTabsFromWorkSession(record.id);
    }
    await deps.loadWorkSessions();
    state.focusedWorkSessionId = record.status === 'Archived' ? focusAfterArchive(state) : record.id;
    state.workSessionFocusCleared = false;
    await recordEvent({ workSessionId: record.id, eventType, summary: `Work Session ${verb}: ${workSessionName(record)}` });
    await deps.cloud.updateCloudWorkSession(record);
    await deps.reloadFocusedWorkSessionRecords();
    renderAll();
    say(`Work Session ${verb}: ${record.reference}`);
    return record;
  }

  /** @param {WorkSession} ws */
  async function pauseWorkSession(ws) {
    if (ws?.status !== 'Active') return null;
    return setWorkSessionStatus(ws, 'pause');
  }

  /** @param {WorkSession} ws */
  async function resumeWorkSession(ws) {
    if (ws?.status !== 'Paused') return null;
    if (!deps.isPaired()) {
      deps.showAuthorizationPrompt('Authorize this Terminal CLI before resuming a Work Session.');
      return null;
    }
    let current = ws;
    if (!ws.syncEnabled || !ws.backendWorkSessionId) {
      current = await deps.cloud.syncWorkSession(ws, {});
      if (!current) return null;
    }
    const record = await setWorkSessionStatus(current, 'resume');
    if (record) links.relinkTabsToWorkSession(state.workSessions.find((w) => w.id === record.id) ?? record);
    return record;
  }

  /** @param {WorkSession} ws */
  async function finishWorkSession(ws) {
    if (ws?.status !== 'Active' && ws?.status !== 'Paused') return null;
    const name = workSessionName(ws);
    if (!deps.confirm(`Finish Work Session ${name}? It will remain available read-only for analysis and export.`)) return null;
    try {
      await deps.sealWorkSessionHistory(ws);
    } catch (error) {
      say(`Work Session completion blocked because local history could not be sealed: ${error}`);
      return null;
    }
    const record = await setWorkSessionStatus(ws, 'finish', {
      failureNote: ' Its running commands were already closed and its local history saved.',
    });
    if (record) deps.openSummary(record);
    return record;
  }

  /** @param {WorkSession} ws */
  async function archiveWorkSession(ws) {
    if (!ws?.id || ws.status === 'Active') return null;
    const name = workSessionName(ws);
    if (!deps.confirm(`Archive Work Session ${name}? It will be hidden from active work but kept for evidence/export.`)) return null;
    return setWorkSessionStatus(ws, 'archive');
  }

  /** Clears every page reference to a deleted Work Session. @param {string} id */
  function purgeWorkSessionReferences(id) {
    /** @param {any} item */
    const clear = (item) => { if (item && item.workSessionId === id) item.workSessionId = null; };
    for (const tab of state.terminalTabs) {
      if (tab.workSessionId === id) {
        tab.workSessionId = null;
        tab.workSessionTabId = null;
        tab.workSessionLinkSessionId = null;
      }
      const record = tab.sessionRecord;
      if (record?.workSessionId === id) {
        clear(record);
        for (const command of record.commands ?? []) clear(command);
        deps.scheduleSave(record);
      }
    }
    for (const record of state.sessionHistoryRecords) {
      clear(record);
      for (const command of record?.commands ?? []) clear(command);
    }
    deps.dropContexts(id);
    state.timelineEvents = state.timelineEvents.filter((/** @type {any} */ e) => e?.workSessionId !== id);
    state.evidenceRecords = state.evidenceRecords.filter((/** @type {any} */ e) => e?.workSessionId !== id);
  }

  /** @param {WorkSession} ws */
  async function deleteArchivedWorkSession(ws) {
    if (ws?.status !== 'Archived') return false;
    const name = workSessionName(ws);
    if (!deps.confirm(`Delete archived Work Session ${name} permanently? This removes its timeline, evidence, links and specialized context. Session History commands are kept but detached from this Work Session.`)) return false;
    try {
      await deps.invoke('work_session_delete_archived', { workSessionId: ws.id });
    } catch (error) {
      say(`Archived Work Session delete failed: ${error}`);
      return false;
    }
    purgeWorkSessionReferences(ws.id);
    if (state.focusedWorkSessionId === ws.id) state.focusedWorkSessionId = null;
    await deps.loadWorkSessions();
    await deps.reloadFocusedWorkSessionRecords();
    renderAll();
    say(`Archived Work Session deleted: ${name}`);
    return true;
  }

  /** The panel's close button: the view empties, an Active one is paused first. @param {WorkSession} ws */
  async function closeWorkSessionView(ws) {
    if (!ws) return;
    let paused = false;
    if (ws.status === 'Active') {
      if (!(await setWorkSessionStatus(ws, 'pause'))) return;
      paused = true;
    }
    state.focusedWorkSessionId = null;
    state.workSessionFocusCleared = true;
    state.timelineEvents = [];
    state.evidenceRecords = [];
    deps.renderPanel();
    const name = workSessionName(ws);
    say(paused ? `Work Session view closed and activity paused: ${name}` : `Work Session view closed: ${name}`);
  }

  /** Focus without a status change (the panel's switcher). @param {WorkSession} ws */
  async function focusWorkSession(ws) {
    state.focusedWorkSessionId = ws.id;
    state.workSessionFocusCleared = false;
    links.relinkTabsToWorkSession(ws);
    await deps.loadWorkSessionRecords(ws.id);
    deps.renderPanel();
  }

  /** A manager row, its Open and Resume buttons. @param {WorkSession} ws */
  async function activateWorkSession(ws) {
    for (const step of planWorkSessionActivation(state, ws)) {
      if (step.kind === 'summary') {
        // The summary loads an archived Work Session's lists on its own; the focused one's stay.
        deps.openSummary(ws);
        return;
      }
      if (step.kind === 'pause' && !(await setWorkSessionStatus(step.workSession, 'pause'))) return;
      if (step.kind === 'resume' && !(await resumeWorkSession(step.workSession))) return;
      if (step.kind === 'focus') {
        await focusWorkSession(state.workSessions.find((w) => w.id === ws.id) ?? ws);
        deps.closeManager();
      }
    }
  }

  /** The panel's "New session" and the manager's "New". */
  async function startWorkSessionCreation() {
    if (!deps.isPaired()) {
      deps.showAuthorizationPrompt('Authorize this Terminal CLI before starting a Work Session.');
      return false;
    }
    const list = await deps.cloud.loadAuthorizedWorkspaces();
    if (!list) return false;
    const active = getActiveWorkSession(state);
    if (active) {
      if (!deps.confirm(`Pause active Work Session ${workSessionName(active)} before creating another one?`)) return false;
      if (!(await setWorkSessionStatus(active, 'pause'))) return false;
    }
    state.workSessionFocusCleared = false;
    state.createDialogWorkspaces = list.workspaces;
    const user = state.cloudStatus?.user ?? {};
    const preferred = list.workspaces.find((w) => w.id === list.defaultWorkspaceId) ?? list.workspaces[0];
    deps.createDialog.open({
      workspaces: list.workspaces,
      workspaceId: preferred.id,
      sessionType: 'Troubleshooting',
      engineer: user.displayName || user.email || '',
    });
    return true;
  }

  /**
   * The New Work Session dialog's submit.
   * @param {Record<string, string>} values the dialog's fields
   */
  async function createWorkSession(values) {
    /** @param {string} key */
    const v = (key) => String(values[key] ?? '').trim();
    const request = {
      sessionType: v('sessionType'), reference: v('reference'), customer: v('customer'),
      circuitService: v('circuitService'), product: v('product'), objective: v('objective'), engineer: v('engineer'),
    };
    const workspace = state.createDialogWorkspaces.find((w) => w.id === v('workspaceId'));
    if (!request.sessionType || !request.reference || !workspace) return null;
    deps.createDialog.setBusy(true);
    try {
      let created;
      try {
        created = normalizeWorkSession(await deps.invoke('work_session_create', { request }));
      } catch (error) {
        say(`Work Session create failed: ${error}`);
        return null;
      }
      state.focusedWorkSessionId = created.id;
      state.workSessionFocusCleared = false;
      try {
        return await finishCreation(created, workspace);
      } catch (error) {
        // The Work Session exists: show it and close the dialog, so another Create makes no copy.
        await deps.loadWorkSessions();
        state.focusedWorkSessionId = created.id;
        state.workSessionFocusCleared = false;
        renderAll();
        deps.createDialog.close();
        say(`Work Session ${created.reference} was created, but setting it up failed: ${error}`);
        return created;
      }
    } finally {
      deps.createDialog.setBusy(false);
    }
  }

  /** @param {WorkSession} created @param {Workspace} workspace */
  async function finishCreation(created, workspace) {
    const synced = await deps.cloud.syncWorkSession(created, { workspace });
    if (!synced) {
      await deps.invoke('work_session_set_status', { workSessionId: created.id, status: 'Paused' });
      state.focusedWorkSessionId = created.id;
      await deps.loadWorkSessions();
      await recordEvent({
        workSessionId: created.id, eventType: 'work_session_paused',
        summary: 'Work Session paused because its initial Cloud sync did not complete.',
      });
      await deps.loadTimeline();
      renderAll();
      say('Work Session was kept paused because its initial Cloud sync did not complete.');
      deps.createDialog.close();
      if (!deps.isPaired()) {
        deps.setTimeout(() => deps.showAuthorizationPrompt('Portal authorization is required before this Work Session can resume.'), 200);
      }
      return created;
    }
    state.focusedWorkSessionId = synced.id;
    state.workSessionFocusCleared = false;
    await deps.loadWorkSessions();
    const tab = state.terminalTabs.find((t) => t.id === state.activeTabId) ?? state.terminalTabs[0] ?? null;
    let joinedHost = '';
    if (tab?.device && tab.sshState === 'connected') {
      const fresh = state.workSessions.find((w) => w.id === synced.id) ?? synced;
      if (await links.joinTabToWorkSession(tab, fresh, tab.device, true)) joinedHost = tab.device.hostname;
    }
    await recordEvent({ workSessionId: synced.id, eventType: 'work_session_created', summary: `Work Session created: ${workSessionName(synced)}` });
    await deps.loadTimeline();
    renderAll();
    say(joinedHost
      ? `Work Session created and synced: ${synced.reference}. ${joinedHost} joined automatically.`
      : `Work Session created and synced: ${synced.reference}`);
    deps.createDialog.close();
    return synced;
  }

  return {
    setWorkSessionStatus, pauseWorkSession, resumeWorkSession, finishWorkSession, archiveWorkSession,
    deleteArchivedWorkSession, purgeWorkSessionReferences, closeWorkSessionView, focusWorkSession,
    activateWorkSession, startWorkSessionCreation, createWorkSession,
  };
}
