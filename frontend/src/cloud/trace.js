// @ts-check
// The Operational Trace as the page shows it: the reference and revision of a publication,
// its message, the panel section's rows and whether the Work Session changed since. Pure.
import { parseTimestamp } from '../core/dates.js';
import { hasPublishedTrace } from './workspaces.js';

/**
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */

/** @param {unknown} value */
const present = (value) => value !== undefined && value !== null && value !== '';

/** @param {any} trace */
export function traceReference(trace) {
  const t = trace ?? {};
  return [t.sha256, t.contentSha256, t.trace_id, t.traceId].find(present) ?? 'accepted';
}

/** The revision of a publication; a revision 0 is a known revision. @param {any} trace @param {WorkSession} ws */
export function traceRevision(trace, ws) {
  const t = trace ?? {};
  return [t.revision_number, t.revisionNumber, ws?.lastCloudTraceRevision].find(present) ?? null;
}

/** @param {string} name @param {unknown} revision @param {string} reference */
export function tracePublishedMessage(name, revision, reference) {
  return present(revision)
    ? `Operational Trace published as revision ${revision} for ${name}: ${reference}.`
    : `Operational Trace published for ${name}: ${reference}.`;
}

/** Short form of a long id: its first 8 characters, "..." and its last 6. @param {unknown} text */
export function abbreviateIdentifier(text) {
  const t = String(text ?? '').trim();
  if (!t) return '-';
  return t.length <= 17 ? t : `${t.slice(0, 8)}...${t.slice(-6)}`;
}

/**
 * Whether anything of the Work Session is later than its last trace. The times it compares
 * are handed in (events, evidence, commands, contexts), each a stored time text.
 * @param {WorkSession} ws @param {unknown[]} times
 */
export function traceHasPendingChanges(ws, times) {
  const emitted = parseTimestamp(ws?.lastCloudTraceEmittedAt);
  if (emitted === null) return false;
  return times.some((time) => {
    const t = parseTimestamp(time);
    return t !== null && t > emitted;
  });
}

/**
 * The times of a Work Session's own records the trace section compares.
 * @param {{ timelineEvents: any[], evidenceRecords: any[] }} state @param {WorkSession} ws
 * @param {{ command: any }[]} commands the Work Session's commands
 * @param {any[]} contexts its cached troubleshooting and provisioning contexts
 */
export function workSessionChangeTimes(state, ws, commands, contexts) {
  const id = ws?.id;
  return [
    ...state.timelineEvents.filter((e) => e?.workSessionId === id).map((e) => e.occurredAt),
    ...state.evidenceRecords.filter((e) => e?.workSessionId === id).map((e) => e.capturedAt),
    ...commands.flatMap(({ command }) => [command?.timestamp, command?.endedAt]),
    ...contexts.filter(Boolean).map((c) => c.updatedAt),
  ];
}

/**
 * The Operational Trace section of the panel: shown or not, its title state and its rows.
 * @param {WorkSession} ws @param {boolean} pendingChanges
 * @returns {{ shown: boolean, state: string, rows: { label: string, value: string, title: string }[] }}
 */
export function traceSectionView(ws, pendingChanges) {
  const published = hasPublishedTrace(ws);
  const shown = ws?.syncEnabled === true || published;
  const state = published ? (pendingChanges ? 'changes pending' : 'current') : 'not published';
  /** @type {[string, unknown, 'short' | 'whole'][]} */
  const fields = [
    ['Workspace', ws?.cloudWorkspaceName, 'short'],
    ['Trace', ws?.lastCloudTraceId, 'short'],
    ['Record', ws?.lastCloudTraceRecordId, 'short'],
    ['SHA-256', ws?.lastCloudTraceSha256, 'short'],
    ['Revision', present(ws?.lastCloudTraceRevision) ? `r${ws.lastCloudTraceRevision}` : null, 'whole'],
    ['Emitted', ws?.lastCloudTraceEmittedAt, 'whole'],
    ['Changes', published ? (pendingChanges ? 'Yes' : 'No') : null, 'short'],
    ['Backend WS', ws?.backendWorkSessionId, 'short'],
  ];
  const rows = fields
    .filter(([, value]) => present(value))
    .map(([label, value, form]) => ({
      label,
      value: form === 'whole' ? String(value) : abbreviateIdentifier(value),
      title: String(value),
    }));
  return { shown, state, rows };
}

/**
 * The summary figures of a trace: the Work Session's full counts from the back end's
 * work_session_summary, and the two it does not count from its whole session history.
 * @param {any} backendSummary @param {{ withOutput: number, truncated: number }} outputTotals
 */
export function traceSummaryFigures(backendSummary, outputTotals) {
  const s = backendSummary ?? {};
  const n = (/** @type {unknown} */ v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
  return {
    devices: n(s.devicesInvolved),
    sshSessions: n(s.terminalSessions),
    commands: n(s.commands),
    withOutput: outputTotals.withOutput,
    warnings: n(s.warnings),
    errors: n(s.errors),
    truncated: outputTotals.truncated,
    evidence: n(s.evidence),
  };
}
