// @ts-check
// The Session History dialog (`historyModal`): the active recording's state line, Clear, a
// search, the totals and one entry per captured command with its output preview, newest first.
// Record texts and device output are set as text, never as markup.
//
// However many commands are stored, the dialog opens at the same cost: it draws a page of
// entries and reads the next from the back end as the engineer scrolls down or searches
// (`session_history_page`), and the totals come with the first page. The recordings the page
// holds itself (those being recorded, and any whose latest state the store does not have yet)
// are listed from memory and left out of the back end's pages; the two are merged in one order:
// the command's time, then the recording id and the command's number, later first.

import { aggregateOutputSummaries, getOutputSummary } from '../capture/output-summary.js';
import { historyPageSize, historySearchDelayMs } from '../core/constants.js';
import { errorText } from '../core/error-text.js';
import { formatDateTime, formatElapsedClock } from '../core/format.js';
import { requireDependencies } from '../core/dependencies.js';
import { mergeOpenSessionRecords, recordCommands } from '../core/session-records.js';
import { getActiveTab } from '../core/state.js';
import { byId, element, setDisabled, setText } from '../ui/dom.js';
import {
  compareHistoryPlaces, fullOutputText, hasSessionHistory, historyEntryMeta, matchesHistorySearch, normalizeCommandRecord,
  outputPreview,
} from './records.js';

/**
 * @typedef {import('../capture/types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./records.js').SessionRecording} SessionRecording
 */

/**
 * @typedef {object} DialogDependencies
 * @property {import('../core/state.js').PageState} state
 * @property {(record: SessionRecording, index: number) => Promise<void>} deleteHistoryItem
 * @property {(entry: StoredHistoryEntry) => Promise<void>} deleteStoredHistoryItem
 * @property {(command: string, args?: Record<string, unknown>) => Promise<unknown>} invoke
 * @property {(record: SessionRecording) => boolean} heldByPage whether the page lists the recording from what it holds
 * @property {(text: string) => void} [logError]
 * @property {(id: string) => string} workSessionReferenceById the Work Session's name, else its id
 * @property {(command: SessionHistoryCommandRecord) => string} evidenceExcerpt empty when there is nothing to capture
 * @property {(record: SessionRecording, command: SessionHistoryCommandRecord) => unknown} captureCommandEvidence
 * @property {() => number} [now]
 */

/**
 * A stored command as a page of `session_history_page` gives it.
 * @typedef {{ sessionHistoryId: string, commandIndex: number, deviceId: string, hostname: string, managementIp: string,
 *   recordingWorkSessionId?: string | null, command: any, outputComplete: boolean }} StoredHistoryEntry
 */

/**
 * One listed command: where it stands in the order, what the entry shows of its recording, and
 * where it comes from.
 * @typedef {{ place: [string, string, number], record: any, command: any, commandIndex: number,
 *   stored: StoredHistoryEntry | null }} ListedEntry
 */

/** @param {string} icon @param {string} title */
function iconButton(icon, title) {
  const button = /** @type {HTMLButtonElement} */ (element('button', { className: 'icon-button', title }));
  button.type = 'button';
  button.append(element('i', { className: `bi ${icon}` }));
  return button;
}

const chipLabels = /** @type {const} */ ([
  ['Commands', 'commands'], ['With output', 'withOutput'], ['Warnings', 'warnings'], ['Errors', 'errors'], ['Truncated', 'truncated'],
]);

/** @param {DialogDependencies} dependencies */
export function createHistoryDialog(dependencies) {
  const { state, invoke } = dependencies;
  requireDependencies('The session history dialog', dependencies,
    ['deleteHistoryItem', 'deleteStoredHistoryItem', 'invoke', 'heldByPage', 'workSessionReferenceById', 'evidenceExcerpt',
      'captureCommandEvidence']);
  const { workSessionReferenceById: reference, evidenceExcerpt } = dependencies;
  const now = dependencies.now ?? (() => Date.now());
  const logError = dependencies.logError ?? ((text) => console.error(text));

  /**
   * What the dialog lists: the search, the recordings listed from memory (their ids), the stored
   * commands read so far and where the next page starts (`undefined` before the first), the
   * totals of the stored ones, and how many entries are drawn.
   */
  const listing = {
    search: '',
    heldIds: /** @type {string[]} */ ([]),
    stored: /** @type {StoredHistoryEntry[]} */ ([]),
    next: /** @type {unknown} */ (undefined),
    totals: /** @type {Record<string, number> | null} */ (null),
    hasRecordings: false,
    shown: historyPageSize,
    reading: /** @type {Promise<void> | null} */ (null),
    generation: 0,
  };

  /** The recordings listed from memory, as the page holds them now. */
  function heldRecords() {
    const records = mergeOpenSessionRecords(state.terminalTabs, state.sessionHistoryRecords);
    if (!state.sessionHistoryAvailable) return records;
    return records.filter((record) => dependencies.heldByPage(record));
  }

  /** Starts the listing again from the newest command. */
  function restartListing() {
    listing.generation += 1;
    listing.heldIds = heldRecords().map((record) => String(record?.id ?? ''));
    listing.stored = [];
    listing.next = state.sessionHistoryAvailable ? undefined : null;
    listing.totals = null;
    listing.hasRecordings = false;
    listing.shown = historyPageSize;
    listing.reading = null;
  }

  /** Reads the next page of stored commands; one read at a time. */
  function readNextPage() {
    if (listing.reading || listing.next === null) return listing.reading ?? Promise.resolve();
    const generation = listing.generation;
    const query = {
      search: listing.search,
      limit: historyPageSize,
      excludeSessionHistoryIds: listing.heldIds.filter(Boolean),
      ...(listing.next ? { after: listing.next } : {}),
    };
    listing.reading = invoke('session_history_page', { query }).then((answer) => {
      if (generation !== listing.generation) return;
      const page = /** @type {any} */ (answer) ?? {};
      listing.stored.push(...(Array.isArray(page.entries) ? page.entries : []));
      listing.next = page.next ?? null;
      if (page.totals) listing.totals = page.totals;
      if (page.hasRecordings) listing.hasRecordings = true;
    }, (error) => {
      if (generation !== listing.generation) return;
      listing.next = null;
      logError(`Could not read Session History: ${errorText(error)}`);
    }).finally(() => {
      if (generation === listing.generation) listing.reading = null;
      if (visible) drawList();
    });
    return listing.reading;
  }

  /** @returns {ListedEntry[]} */
  function heldEntries() {
    /** @type {ListedEntry[]} */
    const entries = [];
    for (const record of heldRecords()) {
      const id = String(record?.id ?? '');
      recordCommands(record).forEach((command, commandIndex) => {
        if (!matchesHistorySearch(command, listing.search)) return;
        entries.push({ place: [String(command?.timestamp ?? record?.startedAt ?? ''), id, commandIndex], record, command, commandIndex, stored: null });
      });
    }
    return entries;
  }

  /** @param {StoredHistoryEntry} entry @returns {ListedEntry} */
  function storedEntry(entry) {
    const record = {
      id: entry.sessionHistoryId, deviceId: entry.deviceId, hostname: entry.hostname, managementIp: entry.managementIp,
      workSessionId: entry.recordingWorkSessionId ?? null,
    };
    const command = entry.command ?? {};
    return { place: [String(command.timestamp ?? ''), record.id, entry.commandIndex], record, command, commandIndex: entry.commandIndex, stored: entry };
  }

  /** @param {any} toggle @param {HTMLElement} block @param {string} preview @param {() => Promise<string>} full */
  async function showOutput(toggle, block, preview, full) {
    const expanded = !block.classList.contains('expanded');
    const text = expanded ? await full() : preview;
    block.classList.toggle('expanded', expanded);
    block.textContent = text;
    toggle.replaceChildren(
      element('i', { className: `bi ${expanded ? 'bi-arrows-angle-contract' : 'bi-arrows-angle-expand'}` }),
      document.createTextNode(expanded ? ' Preview' : ' Full output'),
    );
    toggle.title = expanded ? 'Return to output preview' : 'Load full captured output';
  }

  /**
   * The whole command of an entry: a stored one whose output the page cut is read from the store.
   * @param {ListedEntry} entry
   */
  async function wholeCommand(entry) {
    if (!entry.stored || entry.stored.outputComplete) return entry.command;
    const command = await invoke('session_history_command_get', {
      sessionHistoryId: entry.stored.sessionHistoryId, commandIndex: entry.stored.commandIndex,
    });
    entry.command = normalizeCommandRecord(command, String(entry.command?.timestamp ?? ''));
    entry.stored.command = entry.command;
    entry.stored.outputComplete = true;
    return entry.command;
  }

  /** @param {ListedEntry} entry */
  function entryElement(entry) {
    const { record, command } = entry;
    const item = element('div', { className: 'history-command-entry' });
    const line = element('div', { className: 'history-command-line' });
    const hostname = String(record?.hostname ?? '-');
    const address = String(record?.managementIp ?? '-');
    line.append(
      document.createTextNode(`${formatDateTime(command?.timestamp)} - `),
      element('span', { text: `${hostname} (${address})`, title: `${hostname} - ${address}` }),
      document.createTextNode(' - '),
      element('code', { text: String(command?.command ?? ''), title: String(command?.command ?? '') }),
    );
    item.append(line);
    const workSessionId = command?.workSessionId ?? record?.workSessionId;
    if (workSessionId) {
      item.append(element('div', { className: 'history-work-session', text: reference(String(workSessionId)), title: 'Work Session context' }));
    }
    const actions = element('div', { className: 'history-command-actions' });
    const evidence = iconButton('bi-bookmark-plus', 'Capture command output as evidence');
    evidence.disabled = !evidenceExcerpt(command);
    evidence.addEventListener('click', () => {
      void wholeCommand(entry).then((whole) => dependencies.captureCommandEvidence(record, whole), (error) => {
        logError(`Could not read Session History: ${errorText(error)}`);
      });
    });
    const remove = iconButton('bi-trash', 'Delete this Session History item');
    remove.addEventListener('click', () => {
      void (entry.stored ? dependencies.deleteStoredHistoryItem(entry.stored) : dependencies.deleteHistoryItem(record, entry.commandIndex));
    });
    actions.append(evidence, remove);
    item.append(actions);
    item.append(element('div', { className: 'history-command-meta', text: historyEntryMeta(getOutputSummary(command)) }));
    const preview = outputPreview(command);
    const full = fullOutputText(command);
    const shownPreview = preview || 'No output captured yet';
    const block = element('pre', { className: 'history-output-preview', text: shownPreview });
    item.append(block);
    if ((full && full !== preview) || (entry.stored && !entry.stored.outputComplete)) {
      const toggle = iconButton('bi-arrows-angle-expand', 'Load full captured output');
      toggle.className = 'history-output-load';
      toggle.append(document.createTextNode(' Full output'));
      toggle.addEventListener('click', () => {
        void showOutput(toggle, block, shownPreview, async () => fullOutputText(await wholeCommand(entry)) || shownPreview)
          .catch((error) => logError(`Could not read Session History: ${errorText(error)}`));
      });
      item.append(toggle);
    }
    return item;
  }

  /** The totals of every listed command: the store's and those of the recordings held in memory. */
  function listedTotals(/** @type {ListedEntry[]} */ held) {
    const totals = aggregateOutputSummaries(held.map((entry) => entry.command));
    for (const [, key] of chipLabels) totals[key] += Number(listing.totals?.[key] ?? 0);
    return totals;
  }

  const list = byId('historySessionList');
  const scroller = list?.closest('.modal-body') ?? null;
  /** The entries drawn, by the element that draws them: drawing again keeps those that stay. */
  let drawn = new Map();

  /** Whether the end of the list is in view (or near): then the next page is due. */
  function nearEnd() {
    // While the dialog opens it has no size yet: it is measured once it shows.
    if (!scroller || scroller.clientHeight === 0) return false;
    return scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 400;
  }

  function drawList() {
    if (!list) return;
    const ids = heldRecords().map((record) => String(record?.id ?? ''));
    if (ids.join('\n') !== listing.heldIds.join('\n')) {
      restartListing();
    }
    if (listing.next === undefined) {
      void readNextPage();
      return;
    }
    const held = heldEntries();
    const more = listing.next !== null;
    const last = listing.stored.at(-1);
    const lastPlace = last ? storedEntry(last).place : null;
    const entries = [...listing.stored.map(storedEntry), ...held.filter(
      // Held commands past the last stored one read wait for the pages that come before them.
      (entry) => !more || (lastPlace !== null && compareHistoryPlaces(entry.place, lastPlace) <= 0),
    )];
    entries.sort((a, b) => compareHistoryPlaces(a.place, b.place));
    if (entries.length === 0 && !more) {
      drawn = new Map();
      const anyRecording = listing.hasRecordings || state.sessionHistoryRecords.length > 0
        || state.terminalTabs.some((tab) => tab.sessionRecord);
      list.replaceChildren(element('div', {
        className: 'history-empty',
        text: listing.search.trim() ? 'No commands match the search' : anyRecording ? 'No commands captured' : 'No recorded sessions',
      }));
      return;
    }
    const shown = entries.slice(0, listing.shown);
    const totals = listedTotals(held);
    const chips = element('div', { className: 'history-output-summary history-output-summary-global' });
    for (const [label, key] of chipLabels) {
      chips.append(element('span', { className: 'history-output-summary-chip', text: `${label}: ${totals[key]}` }));
    }
    const kept = new Map();
    const items = shown.map((entry) => {
      // A stored command stays as read; a held one is drawn again, since it may have changed.
      const key = entry.stored ?? entry.command;
      const item = (entry.stored && drawn.get(key)) || entryElement(entry);
      kept.set(key, item);
      return item;
    });
    drawn = kept;
    const tail = entries.length > shown.length || more
      ? [element('div', { className: 'history-more', text: listing.reading ? 'Loading...' : 'Scroll for more' })]
      : [];
    list.replaceChildren(chips, ...items, ...tail);
    if (tail.length > 0 && nearEnd()) void showMore();
  }

  /** Draws the next page: from what is read, after reading the next page when it is needed. */
  async function showMore() {
    const before = listing.shown;
    if (listing.reading) return;
    const held = heldEntries().length;
    if (listing.stored.length + held < before + historyPageSize && listing.next) {
      await readNextPage();
      if (listing.shown !== before) return;
    }
    listing.shown = before + historyPageSize;
    if (visible) scheduleDraw();
  }

  function renderHeader() {
    const recording = getActiveTab(state)?.sessionRecord;
    setText('historySessionState', recording
      ? `${recording.hostname} - active ${formatElapsedClock(recording, now())}`
      : 'No active terminal session');
    setDisabled('historyClearButton', !hasSessionHistory(state));
  }

  // Capture asks for a render after every output chunk. The list is only drawn while the
  // dialog shows, at most once a frame; opening the dialog draws it at once.
  let visible = false;
  let framePending = false;
  const modal = byId('historyModal');
  modal?.addEventListener('show.bs.modal', () => {
    visible = true;
    restartListing();
    renderHeader();
    drawList();
  });
  modal?.addEventListener('shown.bs.modal', () => {
    if (nearEnd() && list?.querySelector('.history-more')) void showMore();
  });
  modal?.addEventListener('hidden.bs.modal', () => {
    visible = false;
    drawn = new Map();
    // The next opening shows what is stored then, not this listing.
    list?.replaceChildren();
    listing.generation += 1;
    listing.stored = [];
  });
  scroller?.addEventListener('scroll', () => {
    if (visible && nearEnd() && list?.querySelector('.history-more')) void showMore();
  });
  /** @type {ReturnType<typeof setTimeout> | null} */
  let searchTimer = null;
  const searchInput = /** @type {HTMLInputElement | null} */ (byId('historySearchInput'));
  searchInput?.addEventListener('input', () => {
    if (searchTimer) clearTimeout(searchTimer);
    searchTimer = setTimeout(() => {
      searchTimer = null;
      listing.search = searchInput.value;
      restartListing();
      if (visible) drawList();
    }, historySearchDelayMs);
  });

  function scheduleDraw() {
    if (!visible || framePending) return;
    framePending = true;
    const frame = globalThis.requestAnimationFrame ?? ((callback) => setTimeout(callback, 16));
    frame(() => {
      framePending = false;
      if (visible) drawList();
    });
  }

  function renderSessionHistory() {
    renderHeader();
    scheduleDraw();
  }

  /** What the store holds changed (an item deleted, the history cleared): list it again. */
  function reloadSessionHistory() {
    renderHeader();
    restartListing();
    if (visible) drawList();
  }

  return { renderSessionHistory, reloadSessionHistory };
}
