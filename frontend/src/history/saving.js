// @ts-check
// Saving recordings through the back end: debounced by `historySaveDelayMs` after the last
// change (one pending timer per recording id), at once when a recording ends, and as a required
// save, one recording after the other, when a Work Session is sealed.
//
// A recording's raw stream and its commands' raw output are the bulk of a long session. Once a
// recording is stored, each save sends only what came after the stored copy and the back end
// appends it (`storedStreamBytes`, the length of the stored stream it continues). Of the
// commands it sends those from the first that differs from what the last answered save stored
// (`commandsFrom`, its number): the one under way and those typed since, as a rule, so a save
// costs the same at the ten-thousandth command as at the tenth. A save that fails changes
// nothing the page notes, so the next one sends again from the last answered point. The page
// lets go of the raw output the store holds (the stream of the recording under way it keeps:
// the recording's limit bounds it). A recording whose commands no longer
// line up with the stored ones (one was deleted) is sent whole again, its stored parts taken
// back from the stored copy. Of a recording that has ended and is stored as it is, the page
// keeps only what the Session History dialog shows.

import { utf8Length } from '../capture/text.js';
import { historySaveDelayMs } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { mergeOpenSessionRecords, recordCommands } from '../core/session-records.js';
import { buildSessionSavePayload } from './records.js';

/**
 * @typedef {import('../capture/types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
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

/**
 * @typedef {{ session: ReturnType<typeof buildSessionSavePayload>, storedStreamBytes?: number, commandsFrom?: number }} SaveArguments
 */

/**
 * The fields of a command that a save stores, raw output aside (that goes by what is left to
 * send). A summary is compared as the object it is: capture puts a new one in its place when it
 * changes.
 */
const storedFieldNames = /** @type {const} */ (['workSessionId', 'command', 'rawInput', 'submittedCommand',
  'normalizedCommand', 'normalizationConfidence', 'parserVersion', 'timestamp', 'endedAt', 'output', 'outputBytes',
  'outputTruncated', 'outputSummary']);

/** @param {SessionHistoryCommandRecord} command */
function storedValues(command) {
  const c = /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (command));
  return storedFieldNames.map((name) => c[name]);
}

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
  /** Each stored recording's commands by their place in the stored copy. @type {WeakMap<object, number>} */
  const storedPlace = new WeakMap();
  /** What the last answered save stored of each command (`storedValues`). @type {WeakMap<object, unknown[]>} */
  const storedFields = new WeakMap();
  /**
   * The stored raw stream of each recording saved from the page: its length in UTF-8 bytes
   * (what the back end checks a continuing save against) and in units (how much of the
   * recording's stream it is).
   * @type {WeakMap<object, { bytes: number, units: number }>}
   */
  const storedStream = new WeakMap();
  /**
   * What each recording under way wrote to its stream from a place on (`from`, in units), kept
   * beside the whole stream: taking the part a save sends out of the whole stream would copy
   * all of it at every save.
   * @type {WeakMap<object, { from: number, text: string }>}
   */
  const streamWrites = new WeakMap();

  /**
   * Appends `line` to the recording's raw stream.
   * @param {SessionRecording} record
   * @param {string} line
   */
  function writeStream(record, line) {
    const stream = String(record.rawTerminalStream ?? '');
    record.rawTerminalStream = stream + line;
    // Nothing is saved while persistence is unavailable: there is no part to send.
    if (!state.sessionHistoryAvailable) return;
    const writes = streamWrites.get(record);
    if (writes && writes.from + writes.text.length === stream.length) writes.text += line;
    else streamWrites.set(record, { from: stream.length, text: line });
  }

  /**
   * The part of a recording's raw stream not stored yet.
   * @param {SessionRecording} record
   */
  function unstoredStream(record) {
    const units = storedStream.get(record)?.units ?? 0;
    const stream = String(record?.rawTerminalStream ?? '');
    const writes = streamWrites.get(record);
    if (writes && writes.from <= units && writes.from + writes.text.length === stream.length) {
      return writes.text.slice(units - writes.from);
    }
    return stream.slice(units);
  }

  /**
   * Whether a save may continue the stored copy: it is stored from here and every command the
   * store holds is still at its place.
   * @param {SessionRecording} record
   */
  function continuesStored(record) {
    if (!storedStream.has(record)) return false;
    return recordCommands(record).every((command, index) => !storedPlace.has(command) || storedPlace.get(command) === index);
  }

  /**
   * Drops a recording's raw stream and its commands' raw output from the page; the stored copy
   * keeps them. `stored`: whether the stored copy holds everything else as the page shows it.
   * @param {SessionRecording} record
   * @param {boolean} [stored]
   */
  function keepForDialogOnly(record, stored = true) {
    if (!record?.id || state.terminalTabs.some((tab) => tab.sessionRecord === record)) return;
    record.rawTerminalStream = '';
    for (const command of recordCommands(record)) command.rawTerminalOutput = '';
    notePlaces(recordCommands(record));
    keptForDialog.set(record, { stored });
  }

  /**
   * Notes where the stored copy lists each of these commands, as they were saved from `first`.
   * @param {SessionHistoryCommandRecord[]} commands
   * @param {number} [first]
   */
  function notePlaces(commands, first = 0) {
    let place = first;
    for (const command of commands) {
      // The store skips blank commands and lists the others in order.
      if (String(command?.command ?? '').trim()) storedPlace.set(command, place++);
    }
  }

  /**
   * The whole payload of a recording the page holds only part of: the page's fields, the raw
   * stream and raw outputs of the stored copy followed by what the store does not hold yet.
   * @param {SessionRecording} record
   */
  async function restoredPayload(record) {
    // That one recording, whatever its age: the list holds only the newest and every one of
    // their raw streams.
    const stored = /** @type {any} */ (await invoke('session_history_get', { sessionHistoryId: record.id }));
    if (stored?.id !== record.id) throw 'Session History not found.';
    const storedCommands = recordCommands(stored);
    return buildSessionSavePayload({
      ...record,
      rawTerminalStream: String(stored.rawTerminalStream ?? '') + unstoredStream(record),
      commands: record.commands.map((/** @type {SessionHistoryCommandRecord} */ command) => ({
        ...command,
        rawTerminalOutput: String(storedCommands[storedPlace.get(command) ?? -1]?.rawTerminalOutput ?? '')
          + String(command.rawTerminalOutput ?? ''),
      })),
    }, nowText());
  }

  /**
   * Whether a command differs from what the last answered save stored of it. The values are
   * compared as they are (texts are shared, not copied); raw output left to send is a change.
   * @param {SessionHistoryCommandRecord} command
   */
  function changedSinceStored(command) {
    const stored = storedFields.get(command);
    if (!stored || String(command.rawTerminalOutput ?? '') !== '') return true;
    const c = /** @type {Record<string, unknown>} */ (/** @type {unknown} */ (command));
    return storedFieldNames.some((name, index) => c[name] !== stored[index]);
  }

  /**
   * What one save of the recording sends: the whole recording, or what came after the stored
   * copy (the stream's new part and the commands from the first that changed) with the stored
   * stream's length and that command's number.
   * @param {SessionRecording} record
   * @returns {Promise<SaveArguments>}
   */
  async function saveArguments(record) {
    if (keptForDialog.has(record) || (storedStream.has(record) && !continuesStored(record))) {
      return { session: await restoredPayload(record) };
    }
    const stored = storedStream.get(record);
    if (!stored) return { session: buildSessionSavePayload(record, nowText()) };
    const commands = recordCommands(record);
    let from = 0;
    while (from < commands.length && storedPlace.has(commands[from]) && !changedSinceStored(commands[from])) from += 1;
    return {
      session: buildSessionSavePayload({
        ...record, rawTerminalStream: unstoredStream(record), commands: commands.slice(from),
      }, nowText()),
      storedStreamBytes: stored.bytes,
      commandsFrom: from,
    };
  }

  /**
   * The store now holds what the save carried: the page lets go of the raw output.
   * @param {SessionRecording} record
   * @param {SaveArguments} sent
   * @param {[SessionHistoryCommandRecord, number, unknown[]][]} outputUnits each command sent with what it held of its raw output then and its stored values
   */
  function saved(record, sent, outputUnits) {
    const whole = sent.storedStreamBytes === undefined;
    const before = whole ? { bytes: 0, units: 0 } : storedStream.get(record) ?? { bytes: 0, units: 0 };
    const piece = String(sent.session.rawTerminalStream);
    const units = before.units + piece.length;
    storedStream.set(record, { bytes: before.bytes + utf8Length(piece), units });
    const writes = streamWrites.get(record);
    if (writes && writes.from <= units && units <= writes.from + writes.text.length) {
      streamWrites.set(record, { from: units, text: writes.text.slice(units - writes.from) });
    }
    for (const [command, held, fields] of outputUnits) {
      command.rawTerminalOutput = String(command.rawTerminalOutput ?? '').slice(held);
      storedFields.set(command, fields);
    }
    notePlaces(outputUnits.map(([command]) => command), sent.commandsFrom ?? 0);
  }

  /**
   * The commands a save carries, each with what it holds of its raw output and its values now.
   * @param {SessionRecording} record
   * @param {SaveArguments} sent
   * @returns {[SessionHistoryCommandRecord, number, unknown[]][]}
   */
  function sentCommands(record, sent) {
    return recordCommands(record).slice(sent.commandsFrom ?? 0).map(
      (command) => [command, String(command.rawTerminalOutput ?? '').length, storedValues(command)]);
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
    const id = String(record.id);
    // The back end runs saves side by side: one of a recording still under way must not land
    // after the next, newer one (an end saved at once would be lost), and each continues what
    // the one before stored. So the saves of one recording go one after the other, each made
    // from the recording as it is when the one before has landed.
    const before = savesUnderWay.get(id) ?? Promise.resolve();
    const save = before.then(async () => {
      try {
        const sent = await saveArguments(record);
        // Taken as the payload was made: output that comes while the save is under way is left
        // for the next one.
        const outputUnits = sentCommands(record, sent);
        await invoke('session_history_save', sent);
        saved(record, sent, outputUnits);
        // A recording saved after its end is stored as it stays: the saved form (not the
        // record, which may have ended meanwhile) tells.
        if (sent.session.status !== 'active') keepForDialogOnly(record);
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

  /** Settles once every save under way now has landed or failed. */
  function whenSaved() {
    return Promise.all([...savesUnderWay.values()]).then(() => {});
  }

  /**
   * Whether the page holds something of the recording the store does not have (it is being
   * recorded, or was never stored as it ended), so that lists show it from the page.
   * @param {SessionRecording} record
   */
  function heldByPage(record) {
    return !keptForDialog.has(record);
  }

  return {
    heldByPage,
    pendingHistorySaves,
    whenSaved,
    keepForDialogOnly,
    writeStream,
    cancelPendingSave,
    cancelAllPendingSaves,
    saveSessionHistoryRecord,
    scheduleSessionHistorySave,
    sealWorkSessionHistory,
  };
}
