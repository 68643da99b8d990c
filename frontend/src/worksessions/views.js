// @ts-check
// What the side panel, the manager and the badge show: labels, icons, the manager's rows, the
// running figures and the panel's buttons, as plain values the DOM code draws. Pure: `now`
// (milliseconds) is passed in.
import { parseTimestamp } from '../core/dates.js';
import { deviceProtocol } from '../core/devices.js';
import { unarchivedWorkSessions, workSessionName, workSessionTypeLabel } from './records.js';
import { joinedTabs, workSessionDeviceLinks } from './links.js';

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/** @type {Record<string, string>} */
const typeIcons = {
  Troubleshooting: 'bi-tools',
  Provisioning: 'bi-diagram-3',
  Deprovisioning: 'bi-dash-circle',
  Change: 'bi-arrow-repeat',
  Maintenance: 'bi-wrench-adjustable',
  Audit: 'bi-shield-check',
  Review: 'bi-clipboard-check',
  Investigation: 'bi-search',
};

/** @param {string | null | undefined} type */
export function workSessionTypeIcon(type) {
  return (type && Object.hasOwn(typeIcons, type) && typeIcons[type]) || 'bi-briefcase';
}

/** @param {string | null | undefined} status */
export function workSessionStatusLabel(status) {
  if (!status) return '-';
  return status === 'Completed' ? 'Done' : status;
}

/** Local calendar day of a time, as a comparable number. @param {number} ms */
function localDay(ms) {
  const d = new Date(ms);
  return d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate();
}

/**
 * The date a manager row shows: its end, else its pause, else its start, else now.
 * @param {WorkSession} ws @param {number} now @param {string | undefined} [locale]
 */
export function workSessionDateLabel(ws, now, locale) {
  const given = ws.endedAt || ws.pausedAt || ws.startedAt;
  const time = given ? parseTimestamp(given) : now;
  if (time === null) return '-';
  const day = localDay(time);
  if (day === localDay(now)) return 'Today';
  const yesterday = new Date(now);
  yesterday.setDate(yesterday.getDate() - 1);
  if (day === localDay(yesterday.getTime())) return 'Yesterday';
  return shortDateFormat(locale).format(new Date(time));
}

/** @type {Map<string, Intl.DateTimeFormat>} */
const shortDateFormats = new Map();
/** One formatter per locale: making one costs far more than using it. @param {string | undefined} locale */
function shortDateFormat(locale) {
  const key = locale ?? '';
  let format = shortDateFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: 'short', day: '2-digit' });
    shortDateFormats.set(key, format);
  }
  return format;
}

/** Whole seconds as "HH:MM:SS"; negative as 0; the hours do not wrap. @param {number} ms */
export function formatDuration(ms) {
  const total = Math.max(0, Math.floor((Number(ms) || 0) / 1000));
  const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return `${two(Math.floor(total / 3600))}:${two(Math.floor(total / 60) % 60)}:${two(total % 60)}`;
}

export const managerFilters = [
  'All', 'Active', 'Paused', 'Completed', 'Archived', 'Provisioning', 'Troubleshooting',
  'Deprovisioning', 'Change', 'Maintenance', 'Audit', 'Review',
];
const statusFilters = new Set(['Active', 'Paused', 'Completed', 'Archived']);

/** The filter button's label. @param {string} filter */
export function managerFilterLabel(filter) {
  return statusFilters.has(filter) || filter === 'All' ? filter : workSessionTypeLabel(filter);
}

/**
 * The manager's rows: a status filter keeps that status, a type filter that type; the search
 * text must occur in reference, customer, circuit/service or objective (not the type).
 * @param {any[]} workSessions @param {string} filter @param {string} searchText
 */
export function managerRows(workSessions, filter, searchText) {
  const needle = searchText.trim().toLowerCase();
  return workSessions.filter((ws) => {
    if (statusFilters.has(filter) && ws.status !== filter) return false;
    if (filter !== 'All' && !statusFilters.has(filter) && ws.sessionType !== filter) return false;
    if (!needle) return true;
    return [ws.reference, ws.customer, ws.circuitService, ws.objective].join('\n').toLowerCase().includes(needle);
  });
}

/**
 * The commands of the Work Session in the session history held in memory, each counted once.
 * @param {any[]} records @param {string} workSessionId
 */
export function workSessionCommandCount(records, workSessionId) {
  const seen = new Set();
  let count = 0;
  for (const record of records) {
    for (const command of record?.commands ?? []) {
      if (command?.workSessionId !== workSessionId && record.workSessionId !== workSessionId) continue;
      const key = command?.id ? `id:${command.id}` : null;
      if (key && seen.has(key)) continue;
      if (key) seen.add(key);
      count += 1;
    }
  }
  return count;
}

/**
 * Elapsed time (stopping at the end of a Work Session that is not Active), linked and joined
 * devices, and recorded commands.
 * @param {PageState} state @param {WorkSession} ws @param {number} now
 */
export function workSessionMetrics(state, ws, now) {
  const start = ws.startedAt ? parseTimestamp(ws.startedAt) : now;
  let end = now;
  if (ws.status !== 'Active') {
    const given = ws.endedAt || ws.pausedAt || ws.startedAt;
    const read = given ? parseTimestamp(given) : null;
    end = read ?? now;
  }
  const devices = new Set();
  for (const link of workSessionDeviceLinks(state, ws)) devices.add(link.deviceId);
  for (const joined of joinedTabs(state, ws.id)) devices.add(joined.device.id);
  return {
    elapsed: start === null ? '00:00:00' : formatDuration(end - start),
    devicesCount: devices.size,
    commandsCount: workSessionCommandCount(state.sessionHistoryRecords ?? [], ws.id),
  };
}

/** "1 session" / "{n} sessions" over the unarchived ones. @param {PageState} state */
export function sessionCountText(state) {
  const n = unarchivedWorkSessions(state).length;
  return n === 1 ? '1 session' : `${n} sessions`;
}

/** @param {WorkSession} ws @param {boolean} paired */
export function panelSubtitle(ws, paired) {
  const cloud = ws.syncEnabled ? `Cloud ${ws.cloudSyncStatus || 'synced'}` : paired ? 'Cloud local' : 'Cloud disconnected';
  return [
    workSessionTypeLabel(ws.sessionType),
    ws.customer,
    cloud,
    ws.cloudWorkspaceName ? `Workspace ${ws.cloudWorkspaceName}` : '',
  ].filter(Boolean).join(' - ');
}

/** The note shown with no focused Work Session. @param {PageState} state */
export function emptyPanelNote(state) {
  return unarchivedWorkSessions(state).length
    ? { title: 'No focused Work Session', text: 'Open one from Manager to bring it back into view.' }
    : { title: 'No Work Session yet', text: 'Create one to group terminal tabs, devices and operational context.' };
}

/** Up to four other unarchived Work Sessions, in list order. @param {PageState} state @param {any} focused */
export function switcherEntries(state, focused) {
  return unarchivedWorkSessions(state).filter((ws) => ws.id !== focused.id).slice(0, 4).map((ws) => ({
    workSession: ws,
    icon: workSessionTypeIcon(ws.sessionType),
    name: workSessionName(ws),
    detail: ws.status || ws.sessionType,
    paused: ws.status === 'Paused',
    hasContext: ws.sessionType === 'Troubleshooting' || ws.sessionType === 'Provisioning',
  }));
}

/** @param {Device} device */
const connectedTag = (device) => (deviceProtocol(device) === 'telnet' ? 'Telnet' : 'SSH');

/**
 * The panel's linked devices, each in its state: connected (a joined tab is connected), open (a
 * joined tab exists) or registered.
 * @param {PageState} state @param {WorkSession} ws
 */
export function linkEntries(state, ws) {
  const joined = joinedTabs(state, ws.id);
  return workSessionDeviceLinks(state, ws).map((link) => {
    const tabs = joined.filter((j) => j.device.id === link.deviceId || (link.terminalSessionId && j.terminalId === link.terminalSessionId));
    const host = link.hostname || link.deviceId;
    const connected = tabs.find((t) => t.connected);
    const kind = connected ? 'connected' : tabs.length ? 'open' : 'registered';
    return {
      link,
      host,
      kind,
      icon: kind === 'connected' ? 'bi-terminal-fill' : 'bi-box-arrow-up-right',
      // A connected link names the protocol its tab speaks.
      tag: connected ? connectedTag(connected.device) : kind === 'open' ? 'tab' : 'open',
      tooltip: tabs.length ? `Focus ${host}` : `Open ${host} in this Work Session`,
    };
  });
}

/** @param {number} n */
export const registeredText = (n) => (n === 0 ? 'No registered tabs yet' : n === 1 ? '1 registered' : `${n} registered`);

/**
 * @typedef {{ key: string, label: string, icon: string, tooltip: string, disabled: boolean,
 *             classes: string[] }} ActionButton
 */

/**
 * The panel's action buttons, in order.
 * @param {WorkSession} ws @param {{ paired: boolean, activeTab: any }} context
 * @returns {ActionButton[]}
 */
export function panelActionButtons(ws, { paired, activeTab }) {
  const open = ws.status === 'Active' || ws.status === 'Paused';
  const joined = Boolean(activeTab && activeTab.workSessionId === ws.id);
  const cloudOff = !paired || ws.status === 'Archived';
  const synced = ws.syncEnabled === true;
  const published = ws.lastCloudTraceId != null || ws.lastCloudTraceRevision != null;
  /** @type {(key: string, label: string, icon: string, tooltip: string, disabled: boolean, classes?: string[]) => ActionButton} */
  const b = (key, label, icon, tooltip, disabled, classes = []) => ({ key, label, icon, tooltip, disabled, classes });
  return [
    joined
      ? b('leave', 'Leave tab', 'bi-box-arrow-left', 'Remove current tab from this Work Session', false)
      : b('join', 'Join tab', 'bi-box-arrow-in-right', 'Attach current tab so new commands inherit this Work Session',
        ws.status !== 'Active', activeTab?.device ? ['attention'] : []),
    b('manager', 'Manager', 'bi-list-ul', 'List, search and open Work Sessions', false),
    ws.status === 'Paused'
      ? b('resume', 'Resume', 'bi-play-fill', 'Resume this Work Session', false)
      : b('pause', 'Pause', 'bi-pause-fill', 'Pause this Work Session', ws.status !== 'Active'),
    b('finish', 'Finish', 'bi-check2', 'Complete this Work Session', !open),
    b('note', 'Note', 'bi-journal-text', 'Add a standalone timeline note', !open),
    b('bookmark', 'Bookmark', 'bi-bookmark-plus', 'Add a manual investigation bookmark', !open),
    b('summary', 'Summary', 'bi-file-earmark-text', 'Open editable Work Session summary', false),
    synced
      ? b('sync', 'Resync', 'bi-cloud-check', `Revalidate sync with Backend ${ws.backendWorkSessionId ?? ''}`, cloudOff, ['status'])
      : b('sync', 'Enable sync', 'bi-cloud-arrow-up', 'Enable explicit Cloud sync for this Work Session', cloudOff),
    b('publish', 'Publish Trace', 'bi-broadcast', published
      ? `Publish the next immutable revision after r${ws.lastCloudTraceRevision ?? 1}`
      : 'Publish an immutable Operational Trace snapshot for this Work Session', cloudOff, ['attention']),
    b('export', 'Export', 'bi-box-arrow-down', 'Export this Work Session as JSON', false),
    b('import', 'Import', 'bi-box-arrow-in-up', 'Import a Work Session JSON package', false),
    b('archive', 'Archive', 'bi-archive', 'Archive this Work Session', ws.status === 'Active', ['danger']),
  ];
}

/**
 * A manager row's action buttons, in order.
 * @param {WorkSession} ws @param {boolean} paired @returns {ActionButton[]}
 */
export function managerRowActions(ws, paired) {
  const cloudOff = !paired || ws.status === 'Archived';
  const archived = ws.status === 'Archived';
  /** @type {(key: string, icon: string, tooltip: string, disabled: boolean, classes?: string[]) => ActionButton} */
  const b = (key, icon, tooltip, disabled, classes = []) => ({ key, label: '', icon, tooltip, disabled, classes });
  return [
    b('open', 'bi-folder2-open', archived ? 'View summary' : 'Open', false),
    b('resume', 'bi-play-fill', 'Resume', ws.status !== 'Paused'),
    b('pause', 'bi-pause-fill', 'Pause', ws.status !== 'Active'),
    b('finish', 'bi-check2', 'Finish', ws.status !== 'Active' && ws.status !== 'Paused'),
    b('export', 'bi-box-arrow-down', 'Export', false),
    ws.syncEnabled
      ? b('sync', 'bi-cloud-check', 'Revalidate Work Session sync', cloudOff)
      : b('sync', 'bi-cloud-arrow-up', 'Enable Work Session sync', cloudOff),
    b('publish', 'bi-broadcast', 'Publish Operational Trace', cloudOff),
    archived
      ? b('delete', 'bi-trash', 'Delete archived Work Session', false, ['danger'])
      : b('archive', 'bi-archive', 'Archive', ws.status === 'Active', ['danger']),
  ];
}

/**
 * The texts of a manager row's cells.
 * @param {WorkSession} ws @param {number} now @param {string | undefined} [locale]
 */
export function managerRowTexts(ws, now, locale) {
  return {
    status: workSessionStatusLabel(ws.status),
    type: workSessionTypeLabel(ws.sessionType, '-'),
    reference: ws.syncEnabled ? `${workSessionName(ws)} - synced` : workSessionName(ws),
    workspace: ws.cloudWorkspaceName || '',
    customer: ws.customer || ws.circuitService || '-',
    date: workSessionDateLabel(ws, now, locale),
  };
}

/**
 * The badge's texts for the Active Work Session (not the focused one); none hides it.
 * @param {PageState} state @param {any} active @param {number} now
 */
export function badgeTexts(state, active, now) {
  if (!active) return null;
  const m = workSessionMetrics(state, active, now);
  return {
    type: workSessionTypeLabel(active.sessionType),
    name: active.customer ? `${workSessionName(active)} - ${active.customer}` : workSessionName(active),
    figures: `${m.elapsed} | ${m.devicesCount} dev | ${m.commandsCount} cmd`,
  };
}
