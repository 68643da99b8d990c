// @ts-check
// Puts a Work Session's records together for the page: the recorder, the context and summary
// dialogs, export and import, and what the Work Session views call of them.
import { requireDependencies } from '../core/dependencies.js';
import { createRecordDialogs } from './records-dialogs.js';
import { createWorkSessionRecords } from './recorder.js';

/**
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   confirm: (text: string) => boolean,
 *   prompt: (message: string, value: string) => string | null,
 *   showModal: (id: string) => void,
 *   renderWorkSessionPanel: () => void,
 *   renderSessionHistory: () => void,
 *   loadWorkSessions: () => Promise<unknown>,
 *   loadSessionHistory: () => Promise<unknown>,
 *   forwardToCloud: (event: any) => unknown,
 * }} deps
 */
export function installWorkSessionRecords(state, deps) {
  requireDependencies('The Work Session records', deps, ['invoke', 'writeStatusLine', 'confirm', 'prompt',
    'showModal', 'renderWorkSessionPanel', 'renderSessionHistory', 'loadWorkSessions', 'loadSessionHistory',
    'forwardToCloud']);
  const records = createWorkSessionRecords({
    state,
    invoke: deps.invoke,
    writeStatusLine: deps.writeStatusLine,
    prompt: deps.prompt,
    renderPanel: deps.renderWorkSessionPanel,
    forwardToCloud: deps.forwardToCloud,
  });
  const dialogs = createRecordDialogs({
    state,
    invoke: deps.invoke,
    records,
    writeStatusLine: deps.writeStatusLine,
    confirm: deps.confirm,
    showModal: deps.showModal,
    renderPanel: deps.renderWorkSessionPanel,
    renderSessionHistory: deps.renderSessionHistory,
    loadWorkSessions: deps.loadWorkSessions,
    loadSessionHistory: deps.loadSessionHistory,
  });

  /** What the Work Session panel, manager and lifecycle start of the records. */
  const actions = {
    recordTimelineEvent: records.recordTimelineEvent,
    /** Loads a Work Session's timeline, evidence and both contexts, replacing what is in memory. @param {string | null} id */
    loadWorkSessionRecords: (id) => Promise.all([records.loadTimeline(id), records.loadEvidence(id), records.loadContexts(id)]),
    /** Drops a deleted Work Session from the context caches. @param {string} id */
    dropContexts: (id) => {
      records.contexts.troubleshooting.delete(id);
      records.contexts.provisioning.delete(id);
    },
    /** @param {WorkSession} ws */ openSummary: (ws) => void dialogs.openWorkSessionSummary(ws ?? undefined),
    /** @param {WorkSession} ws */ openContext: (ws) => void dialogs.openContextDialog(ws ?? undefined),
    addNote: () => void records.addTimelineNote('note_added'),
    addBookmark: () => void records.addTimelineNote('bookmark_added'),
    /** @param {WorkSession} ws */ exportWorkSession: (ws) => void dialogs.exportWorkSession(ws ?? undefined),
    importWorkSession: () => dialogs.pickImportFile(),
  };

  const controls = {
    saveWorkSessionContext: () => dialogs.saveContextDialog(),
    renderWorkSessionSummary: () => dialogs.renderWorkSessionSummary(),
    copyWorkSessionSummary: () => dialogs.copyWorkSessionSummary(),
  };
  return { records, dialogs, actions, controls };
}
