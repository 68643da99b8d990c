// @ts-check
// Session history recordings of the terminal tabs: one per connection of a tab and Work
// Session. Starts and ends them, writes their raw stream, and runs the tab's command capture
// into them (the capture's recording calls are the ones here).

import { createTerminalCapture, disposeTabCapture } from '../capture/terminal-capture.js';
import { recordingStreamLimit } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { deviceProtocolLabel } from '../core/devices.js';
import { tabProtocolLabel } from '../terminal/tab-queries.js';
import { newSessionHistoryId, streamLine } from './records.js';

const historyKept = 20;

/**
 * @typedef {object} RecordingDependencies
 * @property {ReturnType<typeof import('./saving.js').createHistorySaver>} saver
 * @property {() => number} [now]
 * @property {(callback: () => void, ms: number) => unknown} setTimer
 * @property {(handle: unknown) => void} clearTimer
 * @property {() => string} [randomUUID]
 * @property {(event: Record<string, unknown>, from?: { leftWorkSessionId?: string | null }) => unknown} recordTimelineEvent
 * @property {(tab: any, command: any) => unknown} recordActivityEvent
 * @property {(tab: any) => unknown} applyPendingRecordingBoundary
 * @property {() => void} refreshActiveWorkSessionTimers
 * @property {() => void} renderSessionHistory
 * @property {(tab: any) => boolean} isActiveTab
 * @property {number} [streamLimit] the raw stream length at which a recording goes on in a new one
 */

/**
 * @param {{ sessionHistoryRecords: any[], terminalTabs: any[] }} state
 * @param {RecordingDependencies} dependencies
 */
export function createSessionRecording(state, dependencies) {
  requireDependencies('The session recording', dependencies, ['setTimer', 'clearTimer', 'recordTimelineEvent',
    'recordActivityEvent', 'applyPendingRecordingBoundary', 'refreshActiveWorkSessionTimers', 'renderSessionHistory',
    'isActiveTab']);
  const { saver, recordTimelineEvent } = dependencies;
  const now = dependencies.now ?? (() => Date.now());
  const nowText = () => new Date(now()).toISOString();
  const render = () => dependencies.renderSessionHistory();
  const streamLimit = dependencies.streamLimit ?? recordingStreamLimit;

  // What capture knows of the device's line comes in two lifetimes. The secret guard, the
  // tab's capture (the lines typed and not yet decided, the line the device draws) and a
  // recording boundary waiting for its command belong to the connection: a recording that ends
  // while the connection goes on ("continued": a Work Session boundary, the stream limit) hands
  // them to the next one, so a password typed at a prompt that showed before the boundary is
  // still withheld and a line typed across it is recorded once. They go only with the
  // connection, and so does every line still undecided.

  /**
   * @param {any} tab
   * @param {'input' | 'output'} direction
   * @param {string} data
   * @param {string} [time]
   */
  function appendStreamLine(tab, direction, data, time = nowText()) {
    const record = tab?.sessionRecord;
    if (!record || !data) return false;
    saver.writeStream(record, streamLine(time, direction, data));
    return true;
  }

  /**
   * @param {string} terminalSessionId
   * @param {any} device
   * @param {any} tab
   */
  function startSessionRecord(terminalSessionId, device, tab) {
    tab.activeCommandRecord = null;
    const record = {
      id: newSessionHistoryId(terminalSessionId, { randomUUID: dependencies.randomUUID, now }),
      workSessionId: tab.workSessionId ?? null,
      deviceId: String(device?.id ?? ''),
      hostname: String(device?.hostname ?? '-'),
      managementIp: String(device?.managementIp ?? '-'),
      vendor: String(device?.vendor ?? '-'),
      role: String(device?.role ?? '-'),
      location: String(device?.location ?? '-'),
      startedAt: nowText(),
      endedAt: null,
      status: 'active',
      rawTerminalStream: '',
      commands: [],
    };
    tab.sessionRecord = record;
    state.sessionHistoryRecords = [record, ...state.sessionHistoryRecords].slice(0, historyKept);
    saver.scheduleSessionHistorySave(record);
    recordTimelineEvent({
      workSessionId: record.workSessionId,
      eventType: 'ssh_session_started',
      deviceId: record.deviceId,
      hostname: record.hostname,
      managementIp: record.managementIp,
      terminalSessionId,
      sessionHistoryId: record.id,
      summary: `${deviceProtocolLabel(device)} session started on ${record.hostname}`,
    }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
    render();
    return record;
  }

  /**
   * Whether the tab records; a connected tab with a session and a device starts a recording.
   * @param {any} tab
   */
  function ensureSessionRecord(tab) {
    if (tab.sessionRecord) return true;
    if (tab.sshState !== 'connected' || !tab.sessionId || !tab.device) return false;
    startSessionRecord(tab.sessionId, tab.device, tab);
    return true;
  }

  const capture = createTerminalCapture({
    now,
    setTimer: dependencies.setTimer,
    clearTimer: dependencies.clearTimer,
    ensureSessionRecord,
    appendStreamLine,
    scheduleSessionHistorySave: (record) => saver.scheduleSessionHistorySave(record),
    renderSessionHistory: render,
    recordTimelineEvent,
    recordActivityEvent: dependencies.recordActivityEvent,
    applyPendingRecordingBoundary: dependencies.applyPendingRecordingBoundary,
    refreshActiveWorkSessionTimers: dependencies.refreshActiveWorkSessionTimers,
    isActiveTab: dependencies.isActiveTab,
    limitRecording,
  });

  /**
   * Ends the tab's recording with "ended" (the connection ended: a line typed but not submitted
   * is dropped, its keystrokes stay in the raw stream) or "continued" (the connection goes on in
   * a new recording, which takes over its capture state); the recording is saved at once.
   * @param {any} tab
   * @param {string} status
   */
  function endTabSessionRecord(tab, status) {
    const connectionEnds = status !== 'continued';
    const record = tab.sessionRecord;
    if (!record) {
      tab.activeCommandRecord = null;
      if (connectionEnds) disposeTabCapture(tab);
      render();
      return;
    }
    record.endedAt = nowText();
    record.status = status;
    capture.finishActiveCommand(tab);
    tab.sessionRecord = null;
    if (connectionEnds) disposeTabCapture(tab);
    saver.scheduleSessionHistorySave(record, true);
    recordTimelineEvent({
      workSessionId: record.workSessionId,
      eventType: 'ssh_session_ended',
      deviceId: record.deviceId,
      hostname: record.hostname,
      managementIp: record.managementIp,
      terminalSessionId: tab.sessionId ?? null,
      sessionHistoryId: record.id,
      summary: `${tabProtocolLabel(tab)} session ${status} on ${record.hostname}`,
    }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
    render();
  }

  /**
   * A recording whose raw stream has reached the limit ends as "continued" and the connection
   * goes on in a new one, as at a Work Session boundary: no recording, and so no save, grows
   * with the length of the session.
   * @param {any} tab
   */
  function limitRecording(tab) {
    const record = tab.sessionRecord;
    if (!record || String(record.rawTerminalStream ?? '').length < streamLimit) return;
    endTabSessionRecord(tab, 'continued');
    if (tab.sshState === 'connected' && tab.sessionId && tab.device) startSessionRecord(tab.sessionId, tab.device, tab);
  }

  /**
   * Drops the tab's recording (Clear, or its recording deleted): its commands go, but the
   * connection's guard and the lines not yet decided stay, since the device still shows what it
   * showed and a password typed next is still a password.
   * @param {any} tab
   */
  function dropTabRecording(tab) {
    if (tab.activeCommandRecord) capture.cancelOutputSettleTimer(tab.activeCommandRecord);
    tab.sessionRecord = null;
    tab.activeCommandRecord = null;
    tab.capture?.forgetCommands();
  }

  return {
    capture,
    appendStreamLine,
    startSessionRecord,
    ensureSessionRecord,
    endTabSessionRecord,
    dropTabRecording,
    /** @param {string | null | undefined} workSessionId @param {boolean} [finishActiveCommands] */
    sealWorkSessionHistory: (workSessionId, finishActiveCommands = false) => (
      saver.sealWorkSessionHistory(workSessionId, finishActiveCommands, (tab) => capture.finishActiveCommand(tab))
    ),
  };
}
