// @ts-check
// Puts the session history together for the page: the capture the terminal code feeds, the
// recording start and end, the dialog and its Clear button.

import { requireDependencies } from '../core/dependencies.js';
import { nowIso } from '../core/dates.js';
import { getActiveTab } from '../core/state.js';
import { createHistoryDialog } from './dialog.js';
import { createHistoryManagement } from './manage.js';
import { normalizeSessionRecord } from './records.js';
import { createSessionRecording } from './recording.js';
import { createHistorySaver } from './saving.js';

/**
 * @typedef {import('../capture/types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./records.js').SessionRecording} SessionRecording
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 */

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>,
 *   writeStatusLine: (text: string) => void,
 *   confirm: (text: string) => boolean,
 *   setTimer: (callback: () => void, ms: number) => unknown,
 *   clearTimer: (handle: unknown) => void,
 *   recordTimelineEvent: (event: Record<string, unknown>, from?: { leftWorkSessionId?: string | null }) => unknown,
 *   recordActivityEvent: (tab: TerminalTab, command: SessionHistoryCommandRecord) => unknown,
 *   evidenceExcerpt: (command: SessionHistoryCommandRecord) => string,
 *   captureCommandEvidence: (record: SessionRecording, command: SessionHistoryCommandRecord) => unknown,
 *   applyPendingRecordingBoundary: (tab: TerminalTab) => boolean,
 *   refreshWorkSessionCounters: () => void,
 *   renderWorkSessionPanel: () => void,
 *   workSessionReferenceById: (id: string) => string,
 * }} page
 */
export function installSessionHistory(state, page) {
  requireDependencies('The session history', page, ['invoke', 'writeStatusLine', 'confirm', 'setTimer', 'clearTimer',
    'recordTimelineEvent', 'recordActivityEvent', 'evidenceExcerpt', 'captureCommandEvidence', 'applyPendingRecordingBoundary',
    'refreshWorkSessionCounters', 'renderWorkSessionPanel', 'workSessionReferenceById']);
  const { setTimer, clearTimer } = page;
  const saver = createHistorySaver({ state, invoke: page.invoke, nowText: nowIso, setTimer, clearTimer });
  const render = () => dialog.renderSessionHistory();
  /** The timeline events of recordings that end, until each is stored. @type {Set<Promise<unknown>>} */
  const endEventsUnderWay = new Set();
  const recording = createSessionRecording(state, {
    saver,
    setTimer,
    clearTimer,
    renderSessionHistory: render,
    recordTimelineEvent: (event, from) => {
      const recorded = page.recordTimelineEvent(event, from);
      if (event.eventType === 'ssh_session_ended') {
        const settled = Promise.resolve(recorded).catch(() => {});
        endEventsUnderWay.add(settled);
        void settled.then(() => endEventsUnderWay.delete(settled));
      }
      return recorded;
    },
    recordActivityEvent: page.recordActivityEvent,
    applyPendingRecordingBoundary: page.applyPendingRecordingBoundary,
    refreshActiveWorkSessionTimers: page.refreshWorkSessionCounters,
    isActiveTab: (tab) => tab === getActiveTab(state),
  });
  const manage = createHistoryManagement({
    state,
    invoke: page.invoke,
    saver,
    dropTabRecording: recording.dropTabRecording,
    confirm: page.confirm,
    writeStatusLine: page.writeStatusLine,
    renderSessionHistory: render,
    reloadSessionHistory: () => dialog.reloadSessionHistory(),
    renderWorkSessionPanel: page.renderWorkSessionPanel,
  });
  const dialog = createHistoryDialog({
    state,
    invoke: page.invoke,
    heldByPage: (record) => saver.heldByPage(record),
    deleteHistoryItem: manage.deleteHistoryItem,
    deleteStoredHistoryItem: manage.deleteStoredHistoryItem,
    workSessionReferenceById: page.workSessionReferenceById,
    evidenceExcerpt: page.evidenceExcerpt,
    captureCommandEvidence: page.captureCommandEvidence,
  });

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

  /**
   * The window is closing: every tab still connected ends its recording as a disconnect does,
   * and the window waits until the ends are stored.
   */
  async function endRecordingsAtClose() {
    for (const tab of state.terminalTabs) {
      if (tab.sshState !== 'disconnected' && tab.sessionRecord) recording.endTabSessionRecord(tab, 'ended');
    }
    await Promise.all([saver.whenSaved(), ...endEventsUnderWay]);
  }

  return {
    saver,
    recording,
    endRecordingsAtClose,
    manage,
    dialog,
    normalizeLoadedHistory,
    renderSessionHistory: render,
    /** @param {string} sessionId @param {import('../core/devices.js').Device} device @param {TerminalTab} tab */
    startSessionRecord: (sessionId, device, tab) => void recording.startSessionRecord(sessionId, device, tab),
    /** Ends a tab's recording; runs while the tab still has its session id. @param {TerminalTab} tab @param {string} status */
    endSessionRecord: (tab, status) => recording.endTabSessionRecord(tab, status),
    controls: { clearSessionHistory: () => manage.clearSessionHistory() },
  };
}
