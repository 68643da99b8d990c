// @ts-check
// Saving recordings through the back end: debounced by `historySaveDelayMs` after the last
// change (one pending timer per recording id), at once when a recording ends, and as a required
// save, one recording after the other, when a Work Session is sealed.
//
// Of a recording that has ended and is stored as it is, the page keeps only what the Session
// History dialog shows: its raw stream and its commands' raw output, the bulk of a long session,
// stay in the back end alone. Every save still sends a recording whole, so a save of such a
// recording (deleting one of its commands) first takes those parts back from the stored copy.

import { historySaveDelayMs } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { mergeOpenSessionRecords, recordCommands } from '../core/session-records.js';
import { buildSessionSavePayload } from './records.js';

/**
 * @typedef {import('../capture/terminal-capture.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./records.js').SessionRecording} SessionRecording
 */

export const persistenceUnavailableText = 'Session History persistence is unavailable.';

/**
 * @typedef {object} HistorySaverDependencies
 * @property {{ sessionHistoryAvailable: boolean, sessionHistoryRecords: any[], terminalTabs: any[] }} state
 * @property {(command: string, args?: Record<string, unknown>) => Promise<unknown>} invoke
 * @property {() => string} nowText
 * @property {(callback: () => void, ms: number) => unknown} setTimer
 * @property {(handle: unknown) => void} clearTimer
 * @property {{ error(...args: unknown[]): void }} [log]
 */

/** @param {HistorySaverDependencies} dependencies */
export function createHistorySaver(dependencies) {
  requireDependencies('The session history saver', dependencies, ['invoke', 'nowText', 'setTimer', 'clearTimer']);
  const { state, invoke, nowText, setTimer, clearTimer } = dependencies;
  const log = dependencies.log ?? console;
  /** Pending save timers by recording id. @type {Map<string, unknown>} */
  const pendingHistorySaves = new Map();
  /**
   * Recordings kept for the dialog only, each with whether its stored copy is what the page
   * shows (a stored "active" read back as "interrupted" is not). @type {WeakMap<object, { stored: boolean }>}
   */
  const keptForDialog = new WeakMap();
  /** The last save of each recording not yet answered, by id. @type {Map<string, Promise<void>>} */
  const savesUnderWay = new Map();
  /** Each such recording's commands by their place in the stored copy. @type {WeakMap<object, number>} */
  const storedPlace = new WeakMap();

  /**
   * Drops a recording's raw stream and its commands' raw output from the page; the stored copy
   * keeps them. `stored`: whether the stored copy holds everything else as the page shows it.
   * @param {SessionRecording} record
   * @param {boolean} [stored]
   */
  function keepForDialogOnly(record, stored = true) {
    if (!record?.id || state.terminalTabs.some((tab) => tab.sessionRecord === record)) return;
    record.rawTerminalStream = '';
    let place = 0;
    for (const command of recordCommands(record)) {
      command.rawTerminalOutput = '';
      // The store skips blank commands and lists the others in order.
      if (String(command?.command ?? '').trim()) storedPlace.set(command, place++);
    }
    keptForDialog.set(record, { stored });
  }

  /**
   * The payload of a recording kept for the dialog: the page's fields with the raw stream and
   * raw outputs of the stored copy.
   * @param {SessionRecording} record
   */
  async function restoredPayload(record) {
    const listed = await invoke('session_history_list');
    const stored = (Array.isArray(listed) ? listed : []).find((r) => r?.id === record.id);
    if (!stored) throw 'Session History not found.';
    const storedCommands = recordCommands(stored);
    return buildSessionSavePayload({
      ...record,
      rawTerminalStream: stored.rawTerminalStream,
      commands: record.commands.map((/** @type {SessionHistoryCommandRecord} */ command) => ({
        ...command,
        rawTerminalOutput: storedCommands[storedPlace.get(command) ?? -1]?.rawTerminalOutput ?? '',
      })),
    }, nowText());
  }

  /** @param {string} id */
  function cancelPendingSave(id) {
    if (!pendingHistorySaves.has(id)) return;
    clearTimer(pendingHistorySaves.get(id));
    pendingHistorySaves.delete(id);
  }

  function cancelAllPendingSaves() {
    for (const handle of pendingHistorySaves.values()) clearTimer(handle);
    pendingHistorySaves.clear();
  }

  /**
   * Sends the whole recording. A failure is logged; a required save also passes it on, and
   * fails when nothing can be sent.
   * @param {SessionRecording} record
   * @param {boolean} [required]
   */
  async function saveSessionHistoryRecord(record, required = false) {
    if (!state.sessionHistoryAvailable || !record?.id) {
      if (required) throw persistenceUnavailableText;
      return;
    }
    // The recording as it is now; one kept for the dialog is completed from its stored copy
    // once the saves before it have landed.
    const whole = keptForDialog.has(record) ? null : buildSessionSavePayload(record, nowText());
    const id = String(record.id);
    // The back end runs saves side by side, and each replaces the stored recording: one of a
    // megabyte recording still under way must not land after the next, newer one (an end
    // saved at once would be lost). So the saves of one recording go one after the other.
    const before = savesUnderWay.get(id) ?? Promise.resolve();
    const save = before.then(async () => {
      try {
        const session = whole ?? await restoredPayload(record);
        await invoke('session_history_save', { session });
        // A recording saved after its end is stored as it stays: the saved form (not the
        // record, which may have ended meanwhile) tells.
        if (session.status !== 'active') keepForDialogOnly(record);
      } catch (error) {
        log.error('Could not persist session history:', error);
        if (required) throw error;
      }
    });
    const landed = save.catch(() => {});
    savesUnderWay.set(id, landed);
    void landed.then(() => {
      if (savesUnderWay.get(id) === landed) savesUnderWay.delete(id);
    });
    return save;
  }

  /**
   * @param {any} record a recording; capture hands the tab's, which it types by the part it fills
   * @param {boolean} [immediate]
   */
  function scheduleSessionHistorySave(record, immediate = false) {
    if (!state.sessionHistoryAvailable || !record?.id) return;
    const id = String(record.id);
    cancelPendingSave(id);
    if (immediate) {
      void saveSessionHistoryRecord(record);
      return;
    }
    pendingHistorySaves.set(id, setTimer(() => {
      pendingHistorySaves.delete(id);
      void saveSessionHistoryRecord(record);
    }, historySaveDelayMs));
  }

  /**
   * Saves every recording of the Work Session (or holding one of its commands) as required, one
   * after the other; the first failure stops the sealing and is passed on. With
   * `finishActiveCommands`, the tabs working in that Work Session first end their commands.
   * @param {string | null | undefined} workSessionId
   * @param {boolean} [finishActiveCommands]
   * @param {(tab: any) => void} [finishActiveCommand]
   */
  async function sealWorkSessionHistory(workSessionId, finishActiveCommands = false, finishActiveCommand = () => {}) {
    if (!workSessionId) return;
    if (finishActiveCommands) {
      for (const tab of state.terminalTabs) {
        if (tab.workSessionId === workSessionId || tab.sessionRecord?.workSessionId === workSessionId
          || tab.activeCommandRecord?.workSessionId === workSessionId) {
          finishActiveCommand(tab);
        }
      }
    }
    const records = mergeOpenSessionRecords(state.terminalTabs, state.sessionHistoryRecords).filter(
      (record) => record?.workSessionId === workSessionId
        || recordCommands(record).some((c) => c?.workSessionId === workSessionId),
    );
    for (const record of records) {
      if (record.id) cancelPendingSave(String(record.id));
      // Stored as the page shows it: nothing to seal.
      if (keptForDialog.get(record)?.stored) continue;
      await saveSessionHistoryRecord(record, true);
    }
  }

  return {
    pendingHistorySaves,
    keepForDialogOnly,
    cancelPendingSave,
    cancelAllPendingSaves,
    saveSessionHistoryRecord,
    scheduleSessionHistorySave,
    sealWorkSessionHistory,
  };
}
