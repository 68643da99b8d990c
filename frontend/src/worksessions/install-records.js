// @ts-check
// Wires a Work Session's records into the page: the recorder, the context and summary dialogs,
// export and import, and the dialog controls they own.
import { controlHooks } from '../core/control-hooks.js';
import { pageHooks } from '../core/hooks.js';
import { workSessionExtensions as ext } from './extension-points.js';
import { createRecordDialogs } from './records-dialogs.js';
import { createWorkSessionRecords } from './recorder.js';

/**
 * What the records hand on to page parts installed after them: the cloud forward of each stored
 * timeline event (the cloud sync part replaces it; until then events stay local).
 */
export const recordsExtensions = {
  /** @type {(event: any) => unknown} */
  forwardToCloud: () => {},
};

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   showModal: (id: string) => void,
 *   loadWorkSessions: () => Promise<unknown>,
 *   loadSessionHistory: () => Promise<unknown>,
 * }} page
 */
export function installWorkSessionRecords(state, page) {
  const renderPanel = () => pageHooks.renderWorkSessionPanel();
  const records = createWorkSessionRecords({
    state,
    invoke: page.invoke,
    writeStatusLine: page.writeStatusLine,
    prompt: (message, value) => window.prompt(message, value),
    renderPanel,
    forwardToCloud: (event) => recordsExtensions.forwardToCloud(event),
  });
  const dialogs = createRecordDialogs({
    state,
    invoke: page.invoke,
    records,
    writeStatusLine: page.writeStatusLine,
    confirm: (text) => window.confirm(text),
    showModal: page.showModal,
    renderPanel,
    renderSessionHistory: () => pageHooks.renderSessionHistory(),
    loadWorkSessions: page.loadWorkSessions,
    loadSessionHistory: page.loadSessionHistory,
  });
  controlHooks.saveWorkSessionContext = () => dialogs.saveContextDialog();
  controlHooks.renderWorkSessionSummary = () => dialogs.renderWorkSessionSummary();
  controlHooks.copyWorkSessionSummary = () => dialogs.copyWorkSessionSummary();

  // The entries the Work Session panel, manager and lifecycle call.
  ext.recordTimelineEvent = records.recordTimelineEvent;
  ext.loadWorkSessionRecords = (id) => Promise.all([records.loadTimeline(id), records.loadEvidence(id), records.loadContexts(id)]);
  ext.dropContexts = (id) => {
    records.contexts.troubleshooting.delete(id);
    records.contexts.provisioning.delete(id);
  };
  ext.openSummary = (ws) => void dialogs.openWorkSessionSummary(ws ?? undefined);
  ext.openContext = (ws) => void dialogs.openContextDialog(ws ?? undefined);
  ext.addNote = () => void records.addTimelineNote('note_added');
  ext.addBookmark = () => void records.addTimelineNote('bookmark_added');
  ext.exportWorkSession = (ws) => void dialogs.exportWorkSession(ws ?? undefined);
  ext.importWorkSession = () => dialogs.pickImportFile();
  return { records, dialogs };
}
