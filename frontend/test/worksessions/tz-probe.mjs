// Prints what the views make of the database's time form in the process's own time zone.
import { formatDuration, workSessionDateLabel, workSessionMetrics } from '../../src/worksessions/views.js';
import { parseTimestamp } from '../../src/core/dates.js';

const now = /** @type {number} */ (parseTimestamp('2026-03-10 12:00:00'));
const state = { terminalTabs: [], activeTabId: null, sessionHistoryRecords: [] };
const started = { id: 'w', status: 'Active', startedAt: '2026-03-10 12:00:00', linkedDevices: [] };
const local = new Date(now);
const at = (days) => {
  const d = new Date(local.getFullYear(), local.getMonth(), local.getDate() + days, 12);
  return d.toISOString();
};
console.log([
  workSessionMetrics(state, started, now).elapsed,
  workSessionDateLabel({ startedAt: '2026-03-10 12:00:00' }, now, 'en-US'),
  workSessionDateLabel({ startedAt: at(-1) }, now, 'en-US'),
  workSessionDateLabel({ startedAt: '2026-03-01 12:00:00' }, now, 'en-US'),
].join('|'));
void formatDuration;
