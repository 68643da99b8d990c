// @ts-check
// The summary / hand-off text of a Work Session, built from what the page holds in memory.
import { aggregateOutputSummaries } from '../capture/output-summary.js';
import { parseTimestamp } from '../core/dates.js';
import { formatShortDateTime } from '../core/format.js';
import { mergeOpenSessionRecords, recordCommands } from '../core/session-records.js';
import { workSessionDeviceLinks } from './links.js';
import { workSessionName, workSessionTypeLabel } from './records.js';
import { provisioningContextOf, troubleshootingContextOf } from './timeline-records.js';

/** @param {unknown} value */
const text = (value) => (value === null || value === undefined ? '' : String(value));
/** @param {unknown} value */
const dash = (value) => text(value) || '-';

/**
 * The first item of each key value; items with an empty key are dropped.
 * @template T @param {T[]} list @param {(item: T) => unknown} key @returns {T[]}
 */
export function uniqueBy(list, key) {
  const seen = new Set();
  return list.filter((item) => {
    const value = text(key(item));
    if (!value || seen.has(value)) return false;
    seen.add(value);
    return true;
  });
}

/**
 * The last 8 letters and digits of an id after its kind prefix, or the fallback.
 * @param {unknown} id @param {string} [fallback]
 */
export function shortRecordId(id, fallback = 'na') {
  const rest = text(id).replace(/^(tl|ev|history|session|wst)-/i, '').replace(/[^A-Za-z0-9]/g, '');
  return rest.slice(-8) || fallback;
}

/**
 * The records of the Work Session among the stored and open recordings: its own, and those
 * holding one of its commands.
 * @param {import('../core/state.js').PageState} state @param {string} workSessionId
 */
export function workSessionSessionHistory(state, workSessionId) {
  const records = mergeOpenSessionRecords(state.terminalTabs, state.sessionHistoryRecords);
  return records.filter((record) => record && (record.workSessionId === workSessionId
    || recordCommands(record).some((c) => c?.workSessionId === workSessionId)));
}

/**
 * A stable sort by a time, oldest first; unreadable times sort first.
 * @template T @param {T[]} list @param {(item: T) => unknown} timeOf @returns {T[]}
 */
function oldestFirst(list, timeOf) {
  return list
    .map((item, index) => ({ item, index, time: parseTimestamp(timeOf(item)) ?? -Infinity }))
    .sort((a, b) => (a.time - b.time) || (a.index - b.index))
    .map((entry) => entry.item);
}

/**
 * A command with the recording that holds it.
 * @typedef {{ command: import('../capture/types.js').SessionHistoryCommandRecord,
 *   record: import('../history/records.js').SessionRecording }} RecordedCommand
 */

/**
 * The Work Session's commands, each with its record, oldest first.
 * @param {import('../core/state.js').PageState} state @param {string} workSessionId
 * @returns {RecordedCommand[]}
 */
export function workSessionCommands(state, workSessionId) {
  /** @type {RecordedCommand[]} */
  const pairs = [];
  for (const record of workSessionSessionHistory(state, workSessionId)) {
    for (const command of recordCommands(record)) {
      if (command?.workSessionId === workSessionId || record.workSessionId === workSessionId) {
        pairs.push({ command, record });
      }
    }
  }
  return oldestFirst(pairs, (pair) => pair.command.timestamp);
}

/**
 * @typedef {{ devices: number, sshSessions: number, commands: number, withOutput: number,
 *   warnings: number, errors: number, truncated: number, evidence: number }} SummaryFigures
 * @typedef {{ timeline: any[], evidence: any[], devices: { deviceId?: string, hostname?: string, managementIp?: string }[],
 *   commands: RecordedCommand[],
 *   troubleshooting: import('./timeline-records.js').TroubleshootingContext | null,
 *   provisioning: import('./timeline-records.js').ProvisioningContext | null, figures: SummaryFigures }} SummaryInputs
 */

/**
 * Everything the summary of the Work Session prints, from memory. Trace publishing may replace
 * `figures` with the Work Session's full figures.
 * @param {import('../core/state.js').PageState} state @param {import('./records.js').WorkSession} workSession
 * @param {{ troubleshooting: Map<string, unknown>, provisioning: Map<string, unknown> }} contexts
 * @returns {SummaryInputs}
 */
export function summaryInputs(state, workSession, contexts) {
  const id = text(workSession?.id);
  const records = workSessionSessionHistory(state, id);
  const commands = workSessionCommands(state, id);
  const timeline = oldestFirst(state.timelineEvents.filter((e) => e?.workSessionId === id), (e) => e.occurredAt);
  const evidence = oldestFirst(state.evidenceRecords.filter((e) => e?.workSessionId === id), (e) => e.capturedAt);
  const devices = uniqueBy([
    ...workSessionDeviceLinks(state, workSession),
    ...records.map((r) => ({ deviceId: r.deviceId, hostname: r.hostname, managementIp: r.managementIp })),
  ], (device) => device.deviceId);
  const totals = aggregateOutputSummaries(commands.map((pair) => pair.command));
  return {
    timeline,
    evidence,
    devices,
    commands,
    troubleshooting: workSession?.sessionType === 'Troubleshooting' ? troubleshootingContextOf(contexts.troubleshooting, id) : null,
    provisioning: workSession?.sessionType === 'Provisioning' ? provisioningContextOf(contexts.provisioning, id) : null,
    figures: { devices: devices.length, sshSessions: records.length, ...totals, evidence: evidence.length },
  };
}

/** @param {string[]} lines @param {string[]} items */
function listOrNone(lines, items) {
  lines.push(...(items.length ? items : ['- None']));
}

/**
 * The summary / hand-off text, lines joined with LF.
 * @param {any} workSession @param {SummaryInputs} inputs
 */
export function buildWorkSessionSummary(workSession, inputs) {
  const w = workSession ?? {};
  const name = workSessionName(w);
  const u = inputs.troubleshooting;
  const p = inputs.provisioning;
  const f = inputs.figures;
  const lines = [
    `Work Session: ${name}`,
    `Type: ${workSessionTypeLabel(w.sessionType, '-')}`,
    `Status: ${dash(w.status)}`,
    `Customer: ${dash(w.customer)}`,
    `Circuit / service: ${dash(w.circuitService)}`,
    `Product: ${dash(w.product)}`,
    `Objective: ${dash(w.objective)}`,
    `Engineer: ${dash(w.engineer)}`,
  ];
  if (u) {
    lines.push('', 'Troubleshooting context:', `- Ticket: ${dash(u.ticket)}`, `- Problem: ${dash(u.problem)}`,
      `- Impact: ${dash(u.impact)}`, `- Status: ${dash(u.investigationStatus)}`, `- Next step: ${dash(u.nextStep)}`);
  }
  if (p) {
    lines.push('', 'Provisioning context:',
      `- Customer: ${dash(p.customer || w.customer)}`,
      `- Circuit/order: ${dash(p.circuitIdentifier || p.orderReference || w.circuitService)}`,
      `- Product: ${dash(p.product || w.product)}`,
      `- Bandwidth: ${dash(p.bandwidth)}`, `- Endpoints: ${dash(p.endpoints)}`,
      `- Status: ${dash(p.provisioningStatus)}`, `- Next step: ${dash(p.nextStep)}`);
  }
  lines.push('', 'Devices:');
  listOrNone(lines, inputs.devices.map((d) =>
    `- ${text(d.hostname) || text(d.managementIp) || text(d.deviceId)} (${dash(d.managementIp)})`));
  lines.push('', 'Activity:', `- SSH sessions: ${f.sshSessions}`, `- Commands: ${f.commands}`,
    `- Commands with output: ${f.withOutput}`, `- Output warnings: ${f.warnings}`,
    `- Output errors: ${f.errors}`, `- Truncated outputs: ${f.truncated}`);
  lines.push('', 'Timeline highlights:');
  listOrNone(lines, inputs.timeline.map((e) =>
    `- ${formatShortDateTime(e.occurredAt)} - ${text(e.summary)} [tl:${shortRecordId(e.id)}]`));
  lines.push('', 'Evidence:');
  listOrNone(lines, inputs.evidence.map((e) =>
    `- ${formatShortDateTime(e.capturedAt)} - ${text(e.hostname) || text(e.managementIp) || 'Device'}`
    + ` - ${text(e.command) || 'output evidence'}${e.note ? ` - ${e.note}` : ''} [ev:${shortRecordId(e.id)}]`));
  lines.push('', 'Commands:');
  listOrNone(lines, inputs.commands.map(({ command, record }) =>
    `- ${formatShortDateTime(command.timestamp)} - ${text(record.hostname)} (${dash(record.managementIp)}) - ${text(command.command)}`));

  let purpose = `on ${name}`;
  if (u?.problem) purpose = `for ${u.problem}`;
  else if (p?.circuitIdentifier) purpose = `for ${p.circuitIdentifier}`;
  else if (w.objective) purpose = `for ${w.objective}`;
  let next = '';
  if (u?.nextStep) next = `Next step: ${u.nextStep}. `;
  else if (p?.nextStep) next = `Next step: ${p.nextStep}. `;
  lines.push('', 'Handoff draft:',
    `${workSessionTypeLabel(w.sessionType, 'Operational')} work ${purpose} was captured in Halvion. `
    + `${f.devices} device(s) were involved, ${f.commands} command(s) were recorded, and `
    + `${f.evidence} evidence item(s) were captured. ${next}`
    + 'Review the timeline highlights, Evidence, notes and bookmarks above before sending.');
  return lines.join('\n');
}
