// @ts-check
// The command records of a tab's recording: starting and ending one, appending its output up
// to the limit, and its two timeline events (command_executed when it starts, output_received
// once its output has settled or it ends). Each function takes the road: the page's side
// (clock, timers, recording, timeline) that the terminal capture was built with.

import { captureParserVersion } from './parser-version.js';
import { describeOutputSummary, refreshOutputSummary } from './output-summary.js';
import { refreshLiveOutputSummary } from './live-output-summary.js';
import { utf8Length } from './text.js';
import { commandOutputLimit, outputSettleMs } from '../core/constants.js';

/**
 * @typedef {import('./types.js').CaptureDependencies} CaptureDependencies
 * @typedef {import('./types.js').CaptureTab} CaptureTab
 * @typedef {import('./types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./types.js').CaptureSubmission} CaptureSubmission
 */

/** @param {CaptureDependencies} road */
export function nowText(road) {
  return new Date(road.now()).toISOString();
}

/** @param {CaptureDependencies} road @param {CaptureTab} tab @param {SessionHistoryCommandRecord | null} command */
function setActiveCommand(road, tab, command) {
  tab.activeCommandRecord = command;
}

/** @param {CaptureDependencies} road @param {SessionHistoryCommandRecord} command */
export function cancelOutputSettleTimer(road, command) {
  if (command.outputTimelineTimer !== undefined && command.outputTimelineTimer !== null) {
    road.clearTimer(command.outputTimelineTimer);
  }
  command.outputTimelineTimer = null;
}

/**
 * Records output_received for the command once, when it has output: the output as stored.
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 * @param {SessionHistoryCommandRecord} command
 */
export function emitOutputReceived(road, tab, command) {
  const record = tab.sessionRecord;
  if (!record || command.outputTimelineRecorded) return;
  const summary = refreshOutputSummary(command);
  if (!summary.hasOutput) return;
  command.outputTimelineRecorded = true;
  command.outputTimelineTimer = null;
  road.recordTimelineEvent({
    workSessionId: command.workSessionId ?? record.workSessionId ?? null,
    eventType: 'output_received',
    deviceId: record.deviceId,
    hostname: record.hostname,
    managementIp: record.managementIp,
    terminalSessionId: tab.sessionId ?? null,
    sessionHistoryId: record.id,
    command: command.command,
    output: command.output,
    outputSummary: summary,
    summary: `${record.hostname} returned ${describeOutputSummary(command)} for ${command.command}`,
    occurredAt: nowText(road),
  }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
}

/**
 * output_received follows the last output by `outputSettleMs`; `settled` runs first (the tab's
 * capture keeps the output's last line once a prompt shows after it) and may hold the event
 * back (a pager prompt shows).
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 * @param {SessionHistoryCommandRecord} command
 * @param {() => boolean} [settled] whether the event may go now
 */
export function armOutputSettleTimer(road, tab, command, settled = () => true) {
  if (!tab.sessionRecord || command.outputTimelineRecorded) return;
  cancelOutputSettleTimer(road, command);
  command.outputTimelineTimer = road.setTimer(() => {
    if (command.outputTimelineRecorded) return;
    command.outputTimelineTimer = null;
    if (settled()) emitOutputReceived(road, tab, command);
  }, outputSettleMs);
}

/**
 * The command output attaches to: the active one, else the newest unfinished one (active
 * again). An ended command takes no more output.
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 * @returns {SessionHistoryCommandRecord | null}
 */
export function resolveCurrentCommand(road, tab) {
  const record = tab.sessionRecord;
  if (!record) return null;
  if (tab.activeCommandRecord) return tab.activeCommandRecord;
  const commands = Array.isArray(record.commands) ? record.commands : [];
  for (let i = commands.length - 1; i >= 0; i -= 1) {
    if (!commands[i].endedAt) {
      setActiveCommand(road, tab, commands[i]);
      return commands[i];
    }
  }
  return null;
}

/**
 * Appends output text to a command, up to `commandOutputLimit` units; the byte count covers
 * everything offered, `bytesPastLimit` those of output offered past the limit without its text.
 * Returns whether the command took it (the settle timer is the caller's).
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 * @param {SessionHistoryCommandRecord | null} command
 * @param {string} text
 * @param {number} [bytesPastLimit]
 */
export function appendCommandOutput(road, tab, command, text, bytesPastLimit = 0) {
  if (!command || (!text && !bytesPastLimit)) return false;
  command.outputBytes = (Number(command.outputBytes) || 0) + utf8Length(text) + bytesPastLimit;
  const room = commandOutputLimit - command.output.length;
  if (room <= 0 || !text) {
    command.outputTruncated = true;
    refreshLiveOutputSummary(command, '');
    return true;
  }
  const appended = text.length > room ? text.slice(0, room) : text;
  command.output += appended;
  if (appended.length < text.length || bytesPastLimit > 0) command.outputTruncated = true;
  refreshLiveOutputSummary(command, appended);
  if (tab.sessionRecord) road.scheduleSessionHistorySave(tab.sessionRecord);
  return true;
}

/**
 * Ends the tab's active command; output_received is recorded at once when it is due.
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 * @param {string} [endedAt] when it ended, now unless given
 */
export function finishActiveCommand(road, tab, endedAt = nowText(road)) {
  const command = tab.activeCommandRecord;
  if (!command) return;
  command.endedAt = endedAt;
  refreshOutputSummary(command);
  cancelOutputSettleTimer(road, command);
  emitOutputReceived(road, tab, command);
  setActiveCommand(road, tab, null);
  if (tab.sessionRecord) road.scheduleSessionHistorySave(tab.sessionRecord);
}

/**
 * Starts a command record; returns it, or null when none was started.
 * @param {CaptureDependencies} road
 * @param {string} command
 * @param {string} timestamp
 * @param {CaptureTab} tab
 * @param {string | null | undefined} workSessionId
 * @param {CaptureSubmission | null} [submission]
 * @returns {SessionHistoryCommandRecord | null}
 */
export function startCommandRecord(road, command, timestamp, tab, workSessionId, submission = null) {
  const text = String(command ?? '').trim();
  if (!tab || !text) return null;
  finishActiveCommand(road, tab, timestamp);
  road.applyPendingRecordingBoundary(tab);
  const record = tab.sessionRecord;
  if (!record) return null;
  /** @type {SessionHistoryCommandRecord} */
  const entry = {
    workSessionId: workSessionId ?? null,
    command: text,
    rawInput: submission?.rawInput ?? '',
    submittedCommand: submission?.submittedCommand ?? text,
    normalizedCommand: submission?.normalizedCommand ?? text,
    normalizationConfidence: submission?.normalizationConfidence ?? 1,
    parserVersion: submission?.parserVersion ?? captureParserVersion,
    rawTerminalOutput: '',
    timestamp,
    endedAt: null,
    output: '',
    outputBytes: 0,
    outputTruncated: false,
    outputSummary: null,
    outputTimelineRecorded: false,
    outputTimelineTimer: null,
  };
  if (!Array.isArray(record.commands)) record.commands = [];
  record.commands.push(entry);
  setActiveCommand(road, tab, entry);
  refreshOutputSummary(entry);
  road.scheduleSessionHistorySave(record);
  road.recordTimelineEvent({
    workSessionId: entry.workSessionId,
    eventType: 'command_executed',
    deviceId: record.deviceId,
    hostname: record.hostname,
    managementIp: record.managementIp,
    terminalSessionId: tab.sessionId ?? null,
    sessionHistoryId: record.id,
    command: entry.command,
    summary: `${record.hostname} ran ${entry.command}`,
    occurredAt: entry.timestamp,
  }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
  road.recordActivityEvent(tab, entry);
  road.renderSessionHistory();
  road.refreshActiveWorkSessionTimers();
  return entry;
}
