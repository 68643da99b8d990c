// @ts-check
// Saving recordings through the back end: debounced by `historySaveDelayMs` after the last
// change (one pending timer per recording id), at once when a recording ends, and as a required
// save, one recording after the other, when a Work Session is sealed.

import { historySaveDelayMs } from '../core/constants.js';
import { mergeOpenSessionRecords } from '../core/session-records.js';
import { buildSessionSavePayload } from './records.js';

export const persistenceUnavailableText = 'Session History persistence is unavailable.';

/**
 * @typedef {object} HistorySaverDependencies
 * @property {{ sessionHistoryAvailable: boolean, sessionHistoryRecords: any[], terminalTabs: any[] }} state
 * @property {(command: string, args?: Record<string, unknown>) => Promise<unknown>} invoke
 * @property {() => string} nowText
 * @property {(callback: () => void, ms: number) => unknown} [setTimer]
 * @property {(handle: unknown) => void} [clearTimer]
 * @property {{ error(...args: unknown[]): void }} [log]
 */

/** @param {HistorySaverDependencies} dependencies */
export function createHistorySaver(dependencies) {
  const { state, invoke, nowText } = dependencies;
  const setTimer = dependencies.setTimer ?? ((callback, ms) => setTimeout(callback, ms));
  const clearTimer = dependencies.clearTimer ?? ((handle) => clearTimeout(/** @type {any} */ (handle)));
  const log = dependencies.log ?? console;
  /** Pending save timers by recording id. @type {Map<string, unknown>} */
  const pendingHistorySaves = new Map();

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
   * @param {any} record
   * @param {boolean} [required]
   */
  async function saveSessionHistoryRecord(record, required = false) {
    if (!state.sessionHistoryAvailable || !record?.id) {
      if (required) throw persistenceUnavailableText;
      return;
    }
    try {
      await invoke('session_history_save', { session: buildSessionSavePayload(record, nowText()) });
    } catch (error) {
      log.error('Could not persist session history:', error);
      if (required) throw error;
    }
  }

  /**
   * @param {any} record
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
        || (Array.isArray(record?.commands) && record.commands.some((c) => c?.workSessionId === workSessionId)),
    );
    for (const record of records) {
      if (record.id) cancelPendingSave(String(record.id));
      await saveSessionHistoryRecord(record, true);
    }
  }

  return {
    pendingHistorySaves,
    cancelPendingSave,
    cancelAllPendingSaves,
    saveSessionHistoryRecord,
    scheduleSessionHistorySave,
    sealWorkSessionHistory,
  };
}
