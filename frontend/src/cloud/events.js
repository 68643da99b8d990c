// @ts-check
// How a stored timeline event goes to the cloud: its dotted event type and its payload, with
// texts that name a secret replaced. What is stored locally keeps the full text. Pure.

import { holdsDeviceSecret } from './device-secrets.js';

/** @type {Readonly<Record<string, string>>} */
const namedCloudEventTypes = {
  command_executed: 'terminal.command',
  output_received: 'terminal.output',
  note_added: 'note.created',
  bookmark_added: 'bookmark.created',
  work_session_paused: 'work_session.paused',
  work_session_resumed: 'work_session.resumed',
  work_session_completed: 'work_session.completed',
};

/**
 * The cloud's name of a timeline event type; the types without a name of their own go with
 * every underscore turned into a dot (so "work_session_created" is "work.session.created",
 * the form the cloud back end knows).
 * @param {string} timelineType
 */
export function cloudEventType(timelineType) {
  const type = String(timelineType ?? '');
  return Object.hasOwn(namedCloudEventTypes, type) ? namedCloudEventTypes[type] : type.replaceAll('_', '.');
}

// The Operational Trace's markers: found anywhere, inside longer words too, only A-Z folded.
const sensitiveMarkers = ['password', 'passwd', 'secret', 'token', 'apikey', 'api-key', 'private-key', 'credential'];
// The page's own word "pass" (as in "enable pass 7"), which no marker holds.
const passWord = /\bpass\b/i;
export const redactedText = '[redacted sensitive terminal text]';

/**
 * A text that holds one of the trace's markers ("export DB_PASSWORD=x", "secretary" too), a
 * network device's secret ("snmp-server community X RO") or the word "pass" is replaced as a
 * whole; the back end's forwarding replaces every text of the payload again by the trace's
 * rule. Any other text goes unchanged; empty or missing as given.
 * @template T @param {T} text @returns {T | string}
 */
export function redactSensitiveText(text) {
  if (text === undefined || text === null || text === '') return text;
  const folded = String(text).replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
  const sensitive = sensitiveMarkers.some((marker) => folded.includes(marker)) || passWord.test(folded)
    || holdsDeviceSecret(folded);
  return sensitive ? redactedText : text;
}

/** @param {unknown} value */
const orNull = (value) => (value === undefined || value === '' ? null : value);

/**
 * The payload of a stored timeline event, its keys in the cloud's order.
 * @param {any} event
 */
export function cloudEventPayload(event) {
  const e = event ?? {};
  /** @type {Record<string, unknown>} */
  const payload = {
    desktopTimelineEventId: orNull(e.id),
    desktopWorkSessionId: orNull(e.workSessionId),
    deviceId: orNull(e.deviceId),
    hostname: orNull(e.hostname),
    managementIp: orNull(e.managementIp),
    terminalSessionId: orNull(e.terminalSessionId),
    sessionHistoryId: orNull(e.sessionHistoryId),
    command: orNull(redactSensitiveText(e.command)),
    summary: orNull(redactSensitiveText(e.summary)),
    occurredAt: orNull(e.occurredAt),
  };
  if (e.eventType === 'output_received') {
    payload.output = orNull(redactSensitiveText(e.output));
    payload.outputSummary = e.outputSummary ?? null;
  }
  return payload;
}
