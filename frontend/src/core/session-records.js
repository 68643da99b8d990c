// @ts-check
// Keeping the in-memory session history consistent with the open tabs and the Work Session
// list.

const historyKept = 20;

/**
 * @typedef {import('../history/records.js').SessionRecording} SessionRecording
 * @typedef {{ workSessionId?: string | null } | null | undefined} WorkSessionHolder a recording or a command
 */

/**
 * A recording's commands; none when it holds no list (a record from the store is read as it
 * came, so each command's fields are checked where they are read).
 * @param {{ commands?: unknown } | null | undefined} record
 * @returns {any[]}
 */
export function recordCommands(record) {
  return Array.isArray(record?.commands) ? record.commands : [];
}

/**
 * The open tabs' recordings first (tab order, each id once, records without an id skipped),
 * then the other records of the list, cut to max(20, number of open recordings). With no open
 * recording the list is returned unchanged.
 * @param {{ sessionRecord?: SessionRecording | null }[]} tabs @param {SessionRecording[]} records
 * @returns {SessionRecording[]}
 */
export function mergeOpenSessionRecords(tabs, records) {
  /** @type {SessionRecording[]} */
  const open = [];
  const ids = new Set();
  for (const tab of tabs) {
    const record = tab.sessionRecord;
    if (!record || !record.id || ids.has(record.id)) continue;
    ids.add(record.id);
    open.push(record);
  }
  if (open.length === 0) return records;
  const rest = records.filter((record) => !ids.has(record?.id));
  return [...open, ...rest].slice(0, Math.max(historyKept, open.length));
}

/**
 * Clears the Work Session id of `holder` when that Work Session no longer exists.
 * @param {WorkSessionHolder} holder @param {Set<string>} known @returns {boolean} whether it changed
 */
function clearMissing(holder, known) {
  if (!holder || holder.workSessionId == null || known.has(holder.workSessionId)) return false;
  holder.workSessionId = null;
  return true;
}

/**
 * A record with its and its commands' Work Session ids cleared where they no longer exist;
 * changes the record in place and tells whether anything changed.
 * @param {SessionRecording | null} record @param {Set<string>} known
 */
function pruneRecord(record, known) {
  let changed = clearMissing(record, known);
  for (const command of recordCommands(record)) {
    if (clearMissing(command, known)) changed = true;
  }
  return changed;
}

/**
 * @param {SessionRecording} record @param {Set<string>} known
 * @returns {SessionRecording} a copy without the missing ids, or the record itself when none was missing
 */
function prunedCopy(record, known) {
  const stale = (/** @type {WorkSessionHolder} */ holder) => holder && holder.workSessionId != null && !known.has(holder.workSessionId);
  const commands = recordCommands(record);
  if (!stale(record) && !commands.some(stale)) return record;
  return {
    ...record,
    workSessionId: stale(record) ? null : record.workSessionId,
    commands: commands.map((c) => (stale(c) ? { ...c, workSessionId: null } : c)),
  };
}

/**
 * After the Work Session list changed: tabs, their recordings and commands, the in-memory
 * history and the mirror lose ids of Work Sessions that are gone. Each tab recording changed
 * so is handed to `scheduleSave`; the history list's copies are replaced, not saved.
 * @param {import('./state.js').PageState} state
 * @param {(record: SessionRecording) => void} scheduleSave
 * @returns {boolean} whether a tab or the mirror changed (the caller then re-renders)
 */
export function pruneMissingWorkSessionIds(state, scheduleSave) {
  const known = new Set(state.workSessions.map((ws) => ws?.id).filter((id) => id != null));
  let changed = false;
  for (const tab of state.terminalTabs) {
    if (tab.workSessionId != null && !known.has(tab.workSessionId)) {
      tab.workSessionId = null;
      tab.workSessionTabId = null;
      tab.workSessionLinkSessionId = null;
      changed = true;
    }
    if (tab.sessionRecord && pruneRecord(tab.sessionRecord, known)) {
      changed = true;
      scheduleSave(tab.sessionRecord);
    }
    if (clearMissing(tab.activeCommandRecord, known)) changed = true;
  }
  state.sessionHistoryRecords = state.sessionHistoryRecords.map((record) => prunedCopy(record, known));
  return changed;
}
