// @ts-check
// The page side of a Work Session's records: the context dialog, the summary / hand-off dialog
// with Copy, the export download and the import file. Decisions and texts live in the pure
// modules; this file reads and fills elements.
import { errorText } from '../core/error-text.js';
import { getFocusedWorkSession } from '../core/loaders.js';
import { downloadTextFile } from '../inventory/download.js';
import { byId, setText } from '../ui/dom.js';
import { contextFieldValues, contextForms, contextSaveAllowed, contextSaveRequest } from './contexts.js';
import { checkImportText, exportFileName, importedMessage, importPreviewText, unreadableImportFileMessage } from './export-import.js';
import { workSessionName, workSessionTypeLabel } from './records.js';
import { provisioningContextOf, troubleshootingContextOf } from './timeline-records.js';
import { buildWorkSessionSummary } from './summary.js';
import { loadWorkSessionSummaryInputs } from './summary-loading.js';

/**
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/**
 * @typedef {{
 *   state: import('../core/state.js').PageState,
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   records: ReturnType<typeof import('./recorder.js').createWorkSessionRecords>,
 *   writeStatusLine: (text: string) => void,
 *   confirm: (text: string) => boolean,
 *   showModal: (id: string) => void,
 *   renderPanel: () => void,
 *   renderSessionHistory: () => void,
 *   loadWorkSessions: () => Promise<unknown>,
 *   loadSessionHistory: () => Promise<unknown>,
 *   log?: { warn(...values: unknown[]): void },
 * }} DialogDependencies
 */

/** @param {string} id */
const field = (id) => /** @type {HTMLInputElement | null} */ (byId(id));

/** @param {DialogDependencies} d */
export function createRecordDialogs(d) {
  const { state, invoke, records } = d;
  const log = d.log ?? console;
  /** The Work Session the open summary dialog shows. @type {any} */
  let summaryWorkSession = null;
  let summaryOpening = false;

  /** @param {string | null | undefined} id */
  const listed = (id) => state.workSessions.find((ws) => ws?.id === id) ?? null;

  // Context dialog.

  /** @param {WorkSession} ws */
  function fillContextDialog(ws) {
    const type = ws.sessionType;
    const cache = type === 'Troubleshooting' ? records.contexts.troubleshooting : records.contexts.provisioning;
    const context = type === 'Troubleshooting' ? troubleshootingContextOf(cache, ws.id) : provisioningContextOf(cache, ws.id);
    const idField = field('workSessionContextWorkSessionId');
    if (idField) idField.value = ws.id;
    const typeField = field('workSessionContextType');
    if (typeField) typeField.value = type;
    setText('workSessionContextTitle', `${type} Context`);
    setText('workSessionContextSubtitle', workSessionName(ws));
    const save = /** @type {HTMLButtonElement | null} */ (byId('workSessionContextSaveButton'));
    if (save) save.disabled = !contextSaveAllowed(ws);
    for (const [name, other] of Object.entries(contextForms)) {
      const group = byId(other.group);
      if (group) group.hidden = name !== type;
    }
    for (const [id, value] of Object.entries(contextFieldValues(type, ws, context))) {
      const input = field(id);
      if (input) input.value = value;
    }
  }

  /** @param {any} [ws] */
  async function openContextDialog(ws = getFocusedWorkSession(state)) {
    if (!ws || !contextForms[ws.sessionType]) return;
    if (ws.sessionType === 'Troubleshooting') await records.loadTroubleshootingContext(ws.id);
    else await records.loadProvisioningContext(ws.id);
    fillContextDialog(ws);
    d.showModal('workSessionContextModal');
  }

  async function saveContextDialog() {
    const ws = listed(field('workSessionContextWorkSessionId')?.value);
    const type = field('workSessionContextType')?.value ?? '';
    if (!ws || !type || !contextForms[type]) return;
    const request = contextSaveRequest(type, ws.id, (id) => field(id)?.value ?? '');
    const saved = type === 'Troubleshooting'
      ? await records.saveTroubleshootingContext(request)
      : await records.saveProvisioningContext(request);
    if (!saved) return;
    const status = type === 'Troubleshooting'
      ? /** @type {any} */ (saved).investigationStatus : /** @type {any} */ (saved).provisioningStatus;
    void records.recordTimelineEvent({ workSessionId: ws.id, eventType: 'note_added', summary: `${type} context updated: ${status}` });
    fillContextDialog(ws);
    d.renderPanel();
    d.writeStatusLine(`${type} context updated: ${workSessionName(ws)}`);
  }

  // Summary dialog.

  /**
   * The summary of a Work Session. The lists in memory are the focused Work Session's; for any
   * other one its own lists are loaded first, so it never prints another Work Session's lists
   * filtered down to nothing.
   * @param {WorkSession} ws
   */
  async function summaryOf(ws) {
    await records.loadContexts(ws.id);
    const { inputs, view } = await loadWorkSessionSummaryInputs({ state, invoke, log, contexts: records.contexts }, ws);
    if (view) {
      // A failed list turns its kind off for the page, as any load does.
      state.timelineAvailable = view.timelineAvailable;
      state.evidenceAvailable = view.evidenceAvailable;
    }
    return buildWorkSessionSummary(ws, inputs);
  }

  /** @param {WorkSession} ws */
  async function fillWorkSessionSummary(ws) {
    summaryWorkSession = ws;
    setText('workSessionSummarySubtitle', `${workSessionTypeLabel(ws.sessionType, 'Work')} - ${workSessionName(ws)}`);
    const area = /** @type {HTMLTextAreaElement | null} */ (byId('workSessionSummaryText'));
    if (area) {
      area.spellcheck = false;
      area.value = await summaryOf(ws);
    }
  }

  /** @param {any} [ws] */
  async function openWorkSessionSummary(ws = getFocusedWorkSession(state)) {
    if (!ws) return;
    if (ws.status !== 'Archived' && state.focusedWorkSessionId !== ws.id) {
      state.focusedWorkSessionId = ws.id;
      state.workSessionFocusCleared = false;
      await Promise.all([records.loadTimeline(ws.id), records.loadEvidence(ws.id), records.loadContexts(ws.id)]);
      d.renderPanel();
    } else if (ws.status !== 'Archived') {
      state.workSessionFocusCleared = false;
    }
    await fillWorkSessionSummary(ws);
    summaryOpening = true;
    d.showModal('workSessionSummaryModal');
    summaryOpening = false;
  }

  /** The dialog opened by its own trigger shows the focused Work Session. */
  async function renderWorkSessionSummary() {
    if (summaryOpening) return;
    const ws = getFocusedWorkSession(state);
    if (ws) await fillWorkSessionSummary(ws);
  }

  async function copyWorkSessionSummary() {
    const area = /** @type {HTMLTextAreaElement | null} */ (byId('workSessionSummaryText'));
    const text = area?.value ?? '';
    if (!area || !text) return;
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      area.focus();
      area.select();
      document.execCommand('copy');
    }
    d.writeStatusLine('Work Session summary copied.');
  }

  // Export and import.

  /** @param {any} [ws] */
  async function exportWorkSession(ws = getFocusedWorkSession(state)) {
    if (!ws) {
      d.writeStatusLine('Select a Work Session before exporting.');
      return;
    }
    try {
      const text = await invoke('work_session_export', { workSessionId: ws.id });
      downloadTextFile(exportFileName(ws), String(text), 'application/json');
      d.writeStatusLine(`Work Session exported: ${workSessionName(ws)}`);
    } catch (error) {
      d.writeStatusLine(`Work Session export failed: ${errorText(error)}`);
    }
  }

  /** @param {string} id */
  async function focusImportedWorkSession(id) {
    state.focusedWorkSessionId = id;
    state.workSessionFocusCleared = false;
    await d.loadWorkSessions();
    state.focusedWorkSessionId = id;
    state.workSessionFocusCleared = false;
    await Promise.all([d.loadSessionHistory(), records.loadTimeline(id), records.loadEvidence(id), records.loadContexts(id)]);
    d.renderPanel();
    d.renderSessionHistory();
  }

  /** @param {string} text the file's text, sent exactly as read */
  async function importWorkSessionText(text) {
    const checked = checkImportText(text);
    if (!checked.ok) {
      d.writeStatusLine(checked.message);
      return null;
    }
    if (!d.confirm(importPreviewText(checked.pkg))) return null;
    let result;
    try {
      result = await invoke('work_session_import', { packageJson: text });
    } catch (error) {
      d.writeStatusLine(`Work Session import failed: ${errorText(error)}`);
      return null;
    }
    const id = result?.workSession?.id;
    if (id) await focusImportedWorkSession(String(id));
    d.writeStatusLine(importedMessage(result));
    return result;
  }

  /** The chosen file's text to the import; a file that cannot be read says so. @param {File} file */
  async function importWorkSessionFile(file) {
    let text;
    try {
      text = await file.text();
    } catch (error) {
      d.writeStatusLine(unreadableImportFileMessage(file.name, error));
      return null;
    }
    return importWorkSessionText(text);
  }

  function pickImportFile() {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.json,application/json';
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (file) void importWorkSessionFile(file);
    });
    input.click();
  }

  return {
    openContextDialog, fillContextDialog, saveContextDialog,
    openWorkSessionSummary, fillWorkSessionSummary, renderWorkSessionSummary, copyWorkSessionSummary,
    downloadTextFile, exportWorkSession, pickImportFile, importWorkSessionFile, importWorkSessionText, focusImportedWorkSession,
  };
}
