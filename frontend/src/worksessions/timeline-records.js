// @ts-check
// The shapes of the records a Work Session gathers besides its command history, as the page
// keeps them: timeline events, evidence and the two contexts, and the newest-first lists that
// hold the focused Work Session's events and evidence.
import { nowIso, parseTimestamp } from '../core/dates.js';

export const recordsKept = 20;
const excerptLimit = 4000;

export const troubleshootingStatuses = ['Open', 'Investigating', 'Mitigated', 'Resolved', 'Escalated'];
export const provisioningStatuses = ['Planned', 'In progress', 'Validating', 'Completed', 'Blocked'];

/** @param {unknown} value */
const text = (value) => (value === null || value === undefined ? '' : String(value));
/** @param {unknown} value @returns {string | null} */
const textOrNone = (value) => (value === null || value === undefined || value === '' ? null : String(value));
/** @param {unknown} value @returns {Record<string, any>} */
const objectOf = (value) => (value && typeof value === 'object' ? /** @type {any} */ (value) : {});

/**
 * Where an event or a piece of evidence was taken: the device, the terminal tab, the recording
 * and the command.
 * @param {Record<string, any>} e
 */
const sourceOf = (e) => ({
  deviceId: textOrNone(e.deviceId),
  hostname: textOrNone(e.hostname),
  managementIp: textOrNone(e.managementIp),
  terminalSessionId: textOrNone(e.terminalSessionId),
  sessionHistoryId: textOrNone(e.sessionHistoryId),
  command: textOrNone(e.command),
});

/**
 * @param {unknown} value @param {() => string} [now]
 */
export function normalizeTimelineEvent(value, now = nowIso) {
  const e = objectOf(value);
  return {
    id: text(e.id),
    workSessionId: textOrNone(e.workSessionId),
    eventType: text(e.eventType),
    ...sourceOf(e),
    output: text(e.output),
    outputSummary: e.outputSummary && typeof e.outputSummary === 'object' ? e.outputSummary : null,
    summary: text(e.summary),
    occurredAt: text(e.occurredAt) || now(),
  };
}

/** @param {unknown} value @param {() => string} [now] */
export function normalizeEvidence(value, now = nowIso) {
  const e = objectOf(value);
  return {
    id: text(e.id),
    workSessionId: text(e.workSessionId),
    ...sourceOf(e),
    outputExcerpt: text(e.outputExcerpt),
    note: textOrNone(e.note),
    capturedAt: text(e.capturedAt) || now(),
  };
}

/** @param {unknown} value @param {string} workSessionId */
export function normalizeTroubleshootingContext(value, workSessionId) {
  const c = objectOf(value);
  return {
    workSessionId: text(c.workSessionId) || workSessionId,
    ticket: text(c.ticket),
    problem: text(c.problem),
    impact: text(c.impact),
    nextStep: text(c.nextStep),
    investigationStatus: text(c.investigationStatus) || 'Open',
    updatedAt: text(c.updatedAt),
  };
}

/** @param {unknown} value @param {string} workSessionId */
export function normalizeProvisioningContext(value, workSessionId) {
  const c = objectOf(value);
  return {
    workSessionId: text(c.workSessionId) || workSessionId,
    customer: text(c.customer),
    circuitIdentifier: text(c.circuitIdentifier),
    orderReference: text(c.orderReference),
    product: text(c.product),
    bandwidth: text(c.bandwidth),
    endpoints: text(c.endpoints),
    nextStep: text(c.nextStep),
    provisioningStatus: text(c.provisioningStatus) || 'Planned',
    updatedAt: text(c.updatedAt),
  };
}

/** @typedef {ReturnType<typeof normalizeTroubleshootingContext>} TroubleshootingContext */
/** @typedef {ReturnType<typeof normalizeProvisioningContext>} ProvisioningContext */

/**
 * The cached context of the Work Session, else the defaults for its id.
 * @param {Map<string, unknown>} cache @param {string} workSessionId
 * @returns {TroubleshootingContext}
 */
export function troubleshootingContextOf(cache, workSessionId) {
  return normalizeTroubleshootingContext(cache.get(workSessionId) ?? null, workSessionId);
}

/** @param {Map<string, unknown>} cache @param {string} workSessionId @returns {ProvisioningContext} */
export function provisioningContextOf(cache, workSessionId) {
  return normalizeProvisioningContext(cache.get(workSessionId) ?? null, workSessionId);
}

/**
 * The list with `item` in its place: an entry with the same id is dropped, the item goes
 * before the first entry that is not newer than it (so a later arrival with the same time goes
 * first, and a recording that returns after a newer one still lands below it), then the list is
 * cut to 20. A time that cannot be read counts as newest.
 * @template {{ id: string }} T
 * @param {T[]} list newest first @param {T} item @param {(entry: T) => unknown} timeOf
 * @returns {T[]}
 */
export function insertNewestFirst(list, item, timeOf) {
  const rest = list.filter((entry) => entry.id !== item.id);
  const time = parseTimestamp(timeOf(item));
  let at = 0;
  if (time !== null) {
    while (at < rest.length) {
      const other = parseTimestamp(timeOf(rest[at]));
      if (other !== null && other <= time) break;
      at += 1;
    }
  }
  rest.splice(at, 0, item);
  return rest.slice(0, recordsKept);
}

/**
 * The text evidence keeps of a command: its output without carriage returns, trimmed, cut to
 * its first 4000 characters (whole code points); when that is empty, the command text trimmed.
 * @param {{ output?: unknown, command?: unknown } | null | undefined} command
 */
export function evidenceExcerpt(command) {
  const output = text(command?.output).replace(/\r/g, '').trim();
  if (output) {
    const points = Array.from(output);
    return points.length > excerptLimit ? points.slice(0, excerptLimit).join('') : output;
  }
  return text(command?.command).trim();
}
