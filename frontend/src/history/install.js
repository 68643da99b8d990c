// @ts-check
// Wires the session history into the page: the capture hooks the terminal code calls, the
// recording start and end, the dialog and its Clear button.

import { pageHooks } from '../core/hooks.js';
import { nowIso } from '../core/dates.js';
import { getActiveTab, loadActiveTabContext } from '../core/state.js';
import { byId } from '../ui/dom.js';
import { createHistoryDialog } from './dialog.js';
import { createHistoryManagement } from './manage.js';
import { normalizeSessionRecord } from './records.js';
import { createSessionRecording } from './recording.js';
import { createHistorySaver } from './saving.js';

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>,
 *   writeStatusLine: (text: string) => void,
 *   confirm: (text: string) => boolean,
 *   recordTimelineEvent?: (event: Record<string, unknown>) => unknown,
 *   recordActivityEvent?: (tab: any, command: any) => unknown,
 *   evidenceExcerpt?: (command: any) => string,
 *   captureCommandEvidence?: (record: any, command: any) => unknown,
 * }} page
 */
export function installSessionHistory(state, page) {
  const saver = createHistorySaver({ state, invoke: page.invoke, nowText: nowIso });
  const render = () => pageHooks.renderSessionHistory();
  const recording = createSessionRecording(state, {
    saver,
    renderSessionHistory: render,
    recordTimelineEvent: page.recordTimelineEvent ?? ((event) => pageHooks.recordTimelineEvent(event)),
    recordActivityEvent: page.recordActivityEvent,
    applyPendingRecordingBoundary: (tab) => pageHooks.applyPendingRecordingBoundary(tab),
    refreshActiveWorkSessionTimers: () => pageHooks.refreshWorkSessionCounters(),
    isActiveTab: (tab) => tab === getActiveTab(state),
    tabCaptureChanged: (tab) => {
      if (tab === getActiveTab(state)) loadActiveTabContext(state);
    },
  });
  const manage = createHistoryManagement({
    state,
    invoke: page.invoke,
    saver,
    dropTabRecording: recording.dropTabRecording,
    confirm: page.confirm,
    writeStatusLine: page.writeStatusLine,
    renderSessionHistory: render,
    renderWorkSessionPanel: () => pageHooks.renderWorkSessionPanel(),
  });
  const dialog = createHistoryDialog({
    state,
    deleteHistoryItem: manage.deleteHistoryItem,
    evidenceExcerpt: page.evidenceExcerpt,
    captureCommandEvidence: page.captureCommandEvidence,
  });

  pageHooks.captureInput = (tab, data) => recording.capture.captureTerminalInput(data, tab);
  pageHooks.captureOutput = (tab, data) => recording.capture.captureTerminalOutput(data, tab);
  pageHooks.startSessionRecord = (sessionId, device, tab) => void recording.startSessionRecord(sessionId, device, tab);
  pageHooks.endSessionRecord = (tab, status) => recording.endTabSessionRecord(tab, status);
  pageHooks.renderSessionHistory = dialog.renderSessionHistory;
  byId('historyClearButton')?.addEventListener('click', () => void manage.clearSessionHistory());

  /**
   * Reads the loaded list the way stored recordings read: a recording still "active" that no
   * open tab is recording was left by a page that went away, and reads "interrupted". Of each,
   * the page keeps what the dialog shows; the store has the rest.
   */
  function normalizeLoadedHistory() {
    const open = new Set(state.terminalTabs.map((tab) => tab.sessionRecord).filter(Boolean));
    state.sessionHistoryRecords = state.sessionHistoryRecords.map((record) => {
      if (open.has(record)) return record;
      const normalized = normalizeSessionRecord(record, true, nowIso());
      // A failed load leaves the list as it was, records that may be nowhere else.
      if (state.sessionHistoryAvailable) saver.keepForDialogOnly(normalized, normalized.status === record?.status);
      return normalized;
    });
  }

  return { saver, recording, manage, dialog, normalizeLoadedHistory };
}
