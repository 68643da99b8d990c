// @ts-check
// Decisions of the timeline without the DOM: which activity event a command gives, and which
// device and session a note or bookmark is about.
import { getActiveTab, getSelectedDevice } from '../core/state.js';

const activityTypes = /** @type {Record<string, { eventType: string, label: string }>} */ ({
  Troubleshooting: { eventType: 'troubleshooting_activity', label: 'Troubleshooting' },
  Provisioning: { eventType: 'provisioning_activity', label: 'Provisioning' },
});

/**
 * The activity event a command of a tab gives, or none. Its Work Session is the command's, else
 * that of the tab's current record, never the focused one; only Troubleshooting and
 * Provisioning Work Sessions have activity, once per device while an event of that Work
 * Session, type and device is among the events in memory.
 * @param {import('../core/state.js').PageState} state
 * @param {{ sessionId?: string | null, sessionRecord?: any }} tab
 * @param {{ workSessionId?: string | null, command?: string, timestamp?: string }} command
 * @returns {Record<string, unknown> | null}
 */
export function activityEventFor(state, tab, command) {
  const record = tab?.sessionRecord;
  const workSessionId = command?.workSessionId || record?.workSessionId || null;
  if (!workSessionId) return null;
  const workSession = state.workSessions.find((ws) => ws?.id === workSessionId);
  const kind = activityTypes[workSession?.sessionType ?? ''];
  const deviceId = record?.deviceId;
  if (!kind || !deviceId) return null;
  const seen = state.timelineEvents.some((event) => event.workSessionId === workSessionId
    && event.eventType === kind.eventType && event.deviceId === deviceId);
  if (seen) return null;
  return {
    workSessionId,
    eventType: kind.eventType,
    deviceId,
    hostname: record.hostname ?? null,
    managementIp: record.managementIp ?? null,
    terminalSessionId: tab.sessionId ?? null,
    sessionHistoryId: record.id ?? null,
    command: command.command ?? null,
    summary: `${kind.label} activity observed on ${record.hostname}`,
    occurredAt: command.timestamp,
  };
}

/**
 * The device and session a note or bookmark of the Work Session is about: the active tab's
 * device, else the selected one. The terminal and record ids are given only when the device is
 * the active tab's own.
 * @param {import('../core/state.js').PageState} state @param {{ id: string }} workSession
 */
export function timelineNoteContext(state, workSession) {
  const tab = getActiveTab(state);
  const own = Boolean(tab?.device);
  const device = tab?.device ?? getSelectedDevice(state);
  if (!device) {
    return { deviceId: null, hostname: null, managementIp: null, terminalSessionId: null, sessionHistoryId: null };
  }
  let terminalSessionId = null;
  if (own && tab) {
    terminalSessionId = tab.workSessionId === workSession.id
      ? tab.workSessionLinkSessionId || tab.workSessionTabId || tab.sessionId || null
      : tab.sessionId || null;
  }
  return {
    deviceId: device.id ?? null,
    hostname: device.hostname ?? null,
    managementIp: device.managementIp ?? null,
    terminalSessionId,
    sessionHistoryId: own ? tab?.sessionRecord?.id ?? null : null,
  };
}
