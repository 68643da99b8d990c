// @ts-check
// Deleting one Session History item and clearing the whole history, with their confirmations
// and status lines. While persistence is unavailable both still act on memory, and the status
// line says so instead of reporting success.

import { requireDependencies } from '../core/dependencies.js';
import { errorText } from '../core/error-text.js';
import { nowIso } from '../core/dates.js';
import { hasSessionHistory, historyItemLabel, normalizeSessionRecord } from './records.js';
import { persistenceUnavailableText } from './saving.js';

/**
 * @typedef {import('./records.js').SessionRecording} SessionRecording
 */

/**
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 */

/**
 * @typedef {object} ManageDependencies
 * @property {{ sessionHistoryAvailable: boolean, sessionHistoryRecords: any[], terminalTabs: any[] }} state
 * @property {(command: string, args?: Record<string, unknown>) => Promise<unknown>} invoke
 * @property {ReturnType<typeof import('./saving.js').createHistorySaver>} saver
 * @property {(tab: TerminalTab) => void} dropTabRecording
 * @property {(text: string) => boolean} confirm
 * @property {(text: string) => void} writeStatusLine
 * @property {() => void} renderSessionHistory
 * @property {() => void} [reloadSessionHistory]
 * @property {() => void} renderWorkSessionPanel
 */

/** @param {ManageDependencies} dependencies */
export function createHistoryManagement(dependencies) {
  requireDependencies('The session history management', dependencies, ['invoke', 'dropTabRecording', 'confirm',
    'writeStatusLine', 'renderSessionHistory', 'renderWorkSessionPanel']);
  const { state, invoke, saver, confirm, writeStatusLine } = dependencies;
  const render = () => dependencies.renderSessionHistory();
  // What the store holds changed: the dialog lists it again.
  const reload = () => (dependencies.reloadSessionHistory ?? dependencies.renderSessionHistory)();
  const renderPanel = () => dependencies.renderWorkSessionPanel();
  const done = (/** @type {string} */ text) => writeStatusLine(state.sessionHistoryAvailable ? text : persistenceUnavailableText);

  /**
   * Deletes command `index` of a recording after confirmation. The last command takes the
   * recording with it; otherwise the shortened recording is saved, and a failed save restores
   * the command like a failed delete.
   * @param {SessionRecording} record
   * @param {number} index
   */
  async function deleteHistoryItem(record, index) {
    const commands = Array.isArray(record?.commands) ? record.commands : null;
    if (!commands || !Number.isInteger(index) || index < 0 || index >= commands.length) return;
    if (!confirm(`Delete this Session History item?\n\n${historyItemLabel(record, commands[index])}`)) return;
    if (record.id) saver.cancelPendingSave(String(record.id));
    const before = commands.slice();
    const [removed] = commands.splice(index, 1);
    try {
      if (commands.length === 0) {
        if (state.sessionHistoryAvailable) await invoke('session_history_delete', { sessionHistoryId: record.id });
        const same = (/** @type {any} */ r) => r === record || (Boolean(record.id) && r?.id === record.id);
        state.sessionHistoryRecords = state.sessionHistoryRecords.filter((r) => !same(r));
        for (const tab of state.terminalTabs) {
          if (tab.sessionRecord && same(tab.sessionRecord)) dependencies.dropTabRecording(tab);
        }
      } else {
        if (state.sessionHistoryAvailable) await saver.saveSessionHistoryRecord(record, true);
        for (const tab of state.terminalTabs) {
          // Output must not go on into a command that is no longer listed.
          if (tab.activeCommandRecord === removed) tab.activeCommandRecord = null;
        }
      }
    } catch (error) {
      commands.splice(0, commands.length, ...before);
      writeStatusLine(`Session History delete failed: ${errorText(error)}`);
      render();
      return;
    }
    reload();
    renderPanel();
    done('Session History item deleted.');
  }

  /**
   * Deletes one stored command that the page does not hold (the dialog read it from the store)
   * after the same confirmation; its recording goes with its last command. A copy of that
   * recording in the page's list is read again from the store, or leaves the list with it.
   * @param {import('./dialog.js').StoredHistoryEntry} entry
   */
  async function deleteStoredHistoryItem(entry) {
    const record = { hostname: entry.hostname, managementIp: entry.managementIp };
    if (!confirm(`Delete this Session History item?\n\n${historyItemLabel(record, entry.command)}`)) return;
    const id = entry.sessionHistoryId;
    try {
      const gone = await invoke('session_history_command_delete', { sessionHistoryId: id, commandIndex: entry.commandIndex });
      const listed = state.sessionHistoryRecords.findIndex((r) => r?.id === id);
      if (listed >= 0) {
        if (Number(gone) > 0) {
          state.sessionHistoryRecords = state.sessionHistoryRecords.filter((r) => r?.id !== id);
        } else {
          const stored = normalizeSessionRecord(await invoke('session_history_get', { sessionHistoryId: id }), true, nowIso());
          saver.keepForDialogOnly(stored, stored.status === state.sessionHistoryRecords[listed]?.status);
          state.sessionHistoryRecords = state.sessionHistoryRecords.map((r, i) => (i === listed ? stored : r));
        }
      }
    } catch (error) {
      writeStatusLine(`Session History delete failed: ${errorText(error)}`);
      reload();
      return;
    }
    reload();
    renderPanel();
    done('Session History item deleted.');
  }

  /** Clears the whole history after confirmation; connections stay open. */
  async function clearSessionHistory() {
    if (!hasSessionHistory(state)) {
      writeStatusLine('Session History is already empty.');
      render();
      return;
    }
    if (!confirm('Clear Session History? Active SSH connections will stay open, but current command history capture will reset.')) return;
    try {
      if (state.sessionHistoryAvailable) await invoke('session_history_clear');
    } catch (error) {
      writeStatusLine(`Session History clear failed: ${errorText(error)}`);
      return;
    }
    saver.cancelAllPendingSaves();
    state.sessionHistoryRecords = [];
    for (const tab of state.terminalTabs) dependencies.dropTabRecording(tab);
    reload();
    renderPanel();
    done('Session History cleared.');
  }

  return { deleteHistoryItem, deleteStoredHistoryItem, clearSessionHistory };
}
