// @ts-check
// Session history recordings as data: reading stored ones back (normalisation), the payload a
// save sends, the raw stream line, and the texts and order the Session History dialog uses.

import { buildOutputSummary } from '../capture/output-summary.js';
import { formatDateTime } from '../core/format.js';
import { recordCommands } from '../core/session-records.js';

const legacyParserVersion = 'legacy-session-history';

/** @param {unknown} value */
const isMissing = (value) => value === undefined || value === null;
/** @param {unknown} value @param {string} fallback */
const textOr = (value, fallback) => (isMissing(value) ? fallback : String(value));

/**
 * A new recording id: "history-" and a random UUID; without a UUID source, the time in
 * milliseconds, the terminal session id and a random base-36 text.
 * @param {string | null | undefined} terminalSessionId
 * @param {{ randomUUID?: () => string, now?: () => number, random?: () => number }} [sources]
 */
export function newSessionHistoryId(terminalSessionId, sources = {}) {
  const randomUUID = sources.randomUUID ?? globalThis.crypto?.randomUUID?.bind(globalThis.crypto);
  if (randomUUID) return `history-${randomUUID()}`;
  const now = sources.now ?? Date.now;
  const random = sources.random ?? Math.random;
  return `history-${now()}-${terminalSessionId ?? ''}-${random().toString(36).slice(2)}`;
}

/**
 * The status a recording reads with: the stored one, "ended" when it has none; with
 * `markPersistedActiveAsInterrupted` a stored "active" (the page went away while recording)
 * reads "interrupted".
 * @param {unknown} status
 * @param {boolean} markPersistedActiveAsInterrupted
 */
function sessionHistoryStatus(status, markPersistedActiveAsInterrupted) {
  const text = isMissing(status) ? 'ended' : String(status);
  return markPersistedActiveAsInterrupted && text === 'active' ? 'interrupted' : text;
}

/**
 * @param {any} command
 * @param {string} nowText the time a missing timestamp takes
 */
export function normalizeCommandRecord(command, nowText) {
  const c = command ?? {};
  const text = textOr(c.command, '');
  const confidence = c.normalizationConfidence;
  const normalized = {
    workSessionId: isMissing(c.workSessionId) ? null : String(c.workSessionId),
    command: text,
    rawInput: textOr(c.rawInput, ''),
    submittedCommand: textOr(c.submittedCommand, text),
    normalizedCommand: textOr(c.normalizedCommand, text),
    normalizationConfidence: typeof confidence === 'number' && Number.isFinite(confidence) ? confidence : 1,
    parserVersion: isMissing(c.parserVersion) || c.parserVersion === '' ? legacyParserVersion : String(c.parserVersion),
    rawTerminalOutput: textOr(c.rawTerminalOutput, ''),
    timestamp: textOr(c.timestamp, nowText),
    endedAt: isMissing(c.endedAt) ? null : String(c.endedAt),
    output: textOr(c.output, ''),
    outputBytes: typeof c.outputBytes === 'number' && Number.isFinite(c.outputBytes) ? c.outputBytes : 0,
    outputTruncated: Boolean(c.outputTruncated),
    /** @type {import('../capture/types.js').SessionCommandOutputSummary | null} */
    outputSummary: null,
  };
  normalized.outputSummary = c.outputSummary && typeof c.outputSummary === 'object'
    ? c.outputSummary
    : buildOutputSummary(normalized);
  return normalized;
}

/**
 * A recording as the page holds it: the fields capture fills and those of its start and end.
 * @typedef {import('../capture/types.js').SessionHistoryRecord & {
 *   workSessionId: string | null, vendor: string, role: string, location: string, startedAt: string,
 *   endedAt: string | null, status: string, rawTerminalStream: string }} SessionRecording
 */

/**
 * @param {any} record
 * @param {boolean} markPersistedActiveAsInterrupted
 * @param {string} nowText the time a missing start takes
 */
export function normalizeSessionRecord(record, markPersistedActiveAsInterrupted, nowText) {
  const r = record ?? {};
  const startedAt = textOr(r.startedAt, nowText);
  const status = sessionHistoryStatus(r.status, markPersistedActiveAsInterrupted);
  let endedAt = isMissing(r.endedAt) ? null : String(r.endedAt);
  if (status === 'interrupted' && endedAt === null) endedAt = startedAt;
  return {
    id: textOr(r.id, ''),
    workSessionId: isMissing(r.workSessionId) ? null : String(r.workSessionId),
    deviceId: textOr(r.deviceId, ''),
    hostname: textOr(r.hostname, '-'),
    managementIp: textOr(r.managementIp, '-'),
    vendor: textOr(r.vendor, '-'),
    role: textOr(r.role, '-'),
    location: textOr(r.location, '-'),
    startedAt,
    endedAt,
    status,
    rawTerminalStream: textOr(r.rawTerminalStream, ''),
    commands: recordCommands(r).map((c) => normalizeCommandRecord(c, nowText)),
  };
}

/**
 * What `session_history_save` receives: the whole recording, normalised without the
 * interrupted rule; the page-only command fields are left behind.
 * @param {any} record
 * @param {string} nowText
 */
export function buildSessionSavePayload(record, nowText) {
  return normalizeSessionRecord(record, false, nowText);
}

/**
 * One line of a recording's raw stream: compact JSON of the time, the direction and the data,
 * in that order, and one LF.
 * @param {string} timestamp
 * @param {'input' | 'output'} direction
 * @param {string} data
 */
export function streamLine(timestamp, direction, data) {
  return `${JSON.stringify({ timestamp, direction, data })}\n`;
}

/** @typedef {{ output?: unknown } | null | undefined} CommandOutput a command, for its output */

/**
 * "dd/MM/yyyy HH:mm:ss - host (address) - command", "-" for a missing part.
 * @param {{ hostname?: string, managementIp?: string } | null | undefined} record
 * @param {{ timestamp?: string | null, command?: string } | null | undefined} command
 */
export function historyItemLabel(record, command) {
  const host = `${record?.hostname || '-'} (${record?.managementIp || '-'})`;
  return [formatDateTime(command?.timestamp), host, command?.command || '-'].join(' - ');
}

/**
 * The first six lines of the full output, each trimmed at its end. Blank lines stay: a
 * device's output is often laid out in blocks, and the preview shows it as printed.
 * @param {CommandOutput} command
 */
export function outputPreview(command) {
  return fullOutputText(command)
    .split('\n')
    .slice(0, 6)
    .map((line) => line.trimEnd())
    .join('\n');
}

/**
 * The output as the dialog shows it: CR removed, the end trimmed, and without the line end
 * that ended the command's own line (a command's output starts with it).
 * @param {CommandOutput} command
 */
export function fullOutputText(command) {
  return String(command?.output ?? '').replace(/\r/g, '').replace(/^\n/, '').trimEnd();
}

/**
 * Whether Clear has anything to clear.
 * @param {{ sessionHistoryRecords: unknown[], terminalTabs: { sessionRecord?: unknown }[] }} state
 */
export function hasSessionHistory(state) {
  return state.sessionHistoryRecords.length > 0 || state.terminalTabs.some((tab) => Boolean(tab.sessionRecord));
}

/**
 * "{lines} output lines - {bytes} bytes", then " - error", " - warning", " - truncated".
 * @param {import('../capture/types.js').SessionCommandOutputSummary} summary
 */
export function historyEntryMeta(summary) {
  let text = `${summary.outputLines} output lines - ${summary.outputBytes} bytes`;
  if (summary.hasError) text += ' - error';
  if (summary.hasWarning) text += ' - warning';
  if (summary.truncated) text += ' - truncated';
  return text;
}

/**
 * The order of the Session History dialog for two places (the command's time text, the
 * recording id, the command's number): later first, as the store's page index reads them.
 * @param {[string, string, number]} a @param {[string, string, number]} b
 */
export function compareHistoryPlaces(a, b) {
  if (a[0] !== b[0]) return a[0] < b[0] ? 1 : -1;
  if (a[1] !== b[1]) return a[1] < b[1] ? 1 : -1;
  return b[2] - a[2];
}

/**
 * Whether a command's text holds the search (trimmed; blank holds everything), letters compared
 * without case, as the store's search does.
 * @param {{ command?: unknown } | null | undefined} command @param {string} search
 */
export function matchesHistorySearch(command, search) {
  const text = String(search ?? '').trim().toLowerCase();
  return !text || String(command?.command ?? '').toLowerCase().includes(text);
}
