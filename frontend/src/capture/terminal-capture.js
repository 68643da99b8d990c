// @ts-check
// Per-command capture: the tab's keys and output go to the tab's capture object (one per
// connection, tab-capture.js), which turns what the device shows into command records inside
// the tab's session record. Everything acts on the fields of the tab the data belongs to,
// active or not. The recording, the timeline, the Work Session boundary, the clock and the
// timers are handed in, so the tab code wires them and the tests drive them by hand.

import * as records from './command-records.js';
import { piecesAtSecretPrompts } from './guarded-lines.js';
import { clearSecretGuard, maskSecretEcho } from './secret-guard.js';
import { TabCapture } from './tab-capture.js';
import { requireDependencies } from '../core/dependencies.js';

/**
 * @typedef {import('./types.js').SessionCommandOutputSummary} SessionCommandOutputSummary
 * @typedef {import('./types.js').CaptureSubmission} CaptureSubmission
 * @typedef {import('./types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./types.js').SessionHistoryRecord} SessionHistoryRecord
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').CaptureDependencies} CaptureDependencies
 */

/**
 * The tab's capture object, made at the first chunk of a connection.
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 */
function tabCaptureOf(road, tab) {
  if (!tab.capture) tab.capture = new TabCapture(road, tab);
  return tab.capture;
}

/**
 * Ends a tab's capture with its connection (it ends, or the tab closes): the lines still
 * undecided are dropped, and the guard and a recording boundary waiting for its command go too,
 * so nothing of them is kept for the next connection.
 * @param {CaptureTab} tab
 */
export function disposeTabCapture(tab) {
  tab.capture?.dispose();
  tab.capture = null;
  tab.pendingWorkSessionRecordingBoundary = null;
  clearSecretGuard(tab);
}

/** @param {CaptureDependencies} dependencies */
export function createTerminalCapture(dependencies) {
  requireDependencies('The terminal capture', dependencies, ['now', 'setTimer', 'clearTimer', 'ensureSessionRecord',
    'appendStreamLine', 'scheduleSessionHistorySave', 'renderSessionHistory', 'recordTimelineEvent', 'recordActivityEvent',
    'applyPendingRecordingBoundary', 'refreshActiveWorkSessionTimers', 'isActiveTab', 'limitRecording']);
  const road = dependencies;
  return {
    /** One keystroke chunk sent to the tab's session. @param {CaptureTab} tab @param {string} data */
    input(tab, data) {
      road.ensureSessionRecord(tab);
      tabCaptureOf(road, tab).input(String(data ?? ''));
      road.limitRecording(tab);
    },
    /** The emulator's own reply to the device, sent to the tab's session. @param {CaptureTab} tab @param {string} data */
    reply(tab, data) {
      road.ensureSessionRecord(tab);
      tabCaptureOf(road, tab).reply(String(data ?? ''));
      road.limitRecording(tab);
    },
    /** One output chunk of the tab's session, after it was written to the emulator. @param {CaptureTab} tab @param {string} data */
    output(tab, data) {
      const recording = road.ensureSessionRecord(tab);
      const capture = tabCaptureOf(road, tab);
      // What the device echoes of withheld keys is kept masked, here as in the raw stream; a
      // chunk is read up to each secret prompt in it first, so that the echo of an answer typed
      // ahead, right after its prompt, is masked too.
      for (const piece of piecesAtSecretPrompts(capture, tab, String(data ?? ''))) {
        const chunk = maskSecretEcho(tab, piece);
        const shown = capture.output(chunk);
        if (recording && (shown || !chunk)) road.appendStreamLine(tab, 'output', shown);
      }
      if (recording) {
        if (tab.sessionRecord) road.scheduleSessionHistorySave(tab.sessionRecord);
        if (!road.isActiveTab(tab)) road.renderSessionHistory();
      }
      road.limitRecording(tab);
    },
    /** @type {(command: string, timestamp: string, tab: CaptureTab, workSessionId: string | null | undefined, submission?: CaptureSubmission | null) => SessionHistoryCommandRecord | null} */
    startCommandRecord: (command, timestamp, tab, workSessionId, submission) => (
      records.startCommandRecord(road, command, timestamp, tab, workSessionId, submission)),
    /** @param {CaptureTab} tab @param {string} [endedAt] */
    finishActiveCommand: (tab, endedAt) => {
      tab.capture?.commandEnding();
      records.finishActiveCommand(road, tab, endedAt);
    },
    /** @param {CaptureTab} tab */
    resolveCurrentCommand: (tab) => records.resolveCurrentCommand(road, tab),
    /** @param {string} text @param {CaptureTab} tab */
    appendCommandOutput: (text, tab) => records.appendCommandOutput(road, tab, records.resolveCurrentCommand(road, tab), text),
    /** @param {CaptureTab} tab @param {SessionHistoryCommandRecord} command */
    armOutputSettleTimer: (tab, command) => records.armOutputSettleTimer(road, tab, command),
    /** @param {SessionHistoryCommandRecord} command */
    cancelOutputSettleTimer: (command) => records.cancelOutputSettleTimer(road, command),
    /** @param {CaptureTab} tab @param {SessionHistoryCommandRecord} command */
    emitOutputReceived: (tab, command) => records.emitOutputReceived(road, tab, command),
  };
}
