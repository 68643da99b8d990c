// @ts-check
// The Session History dialog (`historyModal`): the active recording's state line, Clear, the
// totals and one entry per captured command with its output preview. Record texts and device
// output are set as text, never as markup.

import { aggregateOutputSummaries, getOutputSummary } from '../capture/output-summary.js';
import { formatDateTime, formatElapsedClock } from '../core/format.js';
import { requireDependencies } from '../core/dependencies.js';
import { mergeOpenSessionRecords } from '../core/session-records.js';
import { getActiveTab } from '../core/state.js';
import { byId, element, setDisabled, setText } from '../ui/dom.js';
import {
  fullOutputText, hasSessionHistory, historyEntryMeta, listHistoryEntries, outputPreview,
} from './records.js';

/**
 * @typedef {import('../capture/terminal-capture.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('./records.js').SessionRecording} SessionRecording
 */

/**
 * @typedef {object} DialogDependencies
 * @property {import('../core/state.js').PageState} state
 * @property {(record: SessionRecording, index: number) => Promise<void>} deleteHistoryItem
 * @property {(id: string) => string} workSessionReferenceById the Work Session's name, else its id
 * @property {(command: SessionHistoryCommandRecord) => string} evidenceExcerpt empty when there is nothing to capture
 * @property {(record: SessionRecording, command: SessionHistoryCommandRecord) => unknown} captureCommandEvidence
 * @property {() => number} [now]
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
  const { state } = dependencies;
  requireDependencies('The session history dialog', dependencies,
    ['deleteHistoryItem', 'workSessionReferenceById', 'evidenceExcerpt', 'captureCommandEvidence']);
  const { workSessionReferenceById: reference, evidenceExcerpt } = dependencies;
  const now = dependencies.now ?? (() => Date.now());

  /** @param {any} toggle @param {HTMLElement} block @param {string} preview @param {string} full */
  function showOutput(toggle, block, preview, full) {
    const expanded = !block.classList.contains('expanded');
    block.classList.toggle('expanded', expanded);
    block.textContent = expanded ? full : preview;
    toggle.replaceChildren(
      element('i', { className: `bi ${expanded ? 'bi-arrows-angle-contract' : 'bi-arrows-angle-expand'}` }),
      document.createTextNode(expanded ? ' Preview' : ' Full output'),
    );
    toggle.title = expanded ? 'Return to output preview' : 'Load full captured output';
  }

  /** @param {{ record: SessionRecording, command: SessionHistoryCommandRecord, commandIndex: number }} entry */
  function entryElement({ record, command, commandIndex }) {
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
    evidence.addEventListener('click', () => void dependencies.captureCommandEvidence(record, command));
    const remove = iconButton('bi-trash', 'Delete this Session History item');
    remove.addEventListener('click', () => void dependencies.deleteHistoryItem(record, commandIndex));
    actions.append(evidence, remove);
    item.append(actions);
    item.append(element('div', { className: 'history-command-meta', text: historyEntryMeta(getOutputSummary(command)) }));
    const preview = outputPreview(command);
    const full = fullOutputText(command);
    const block = element('pre', { className: 'history-output-preview', text: preview || 'No output captured yet' });
    item.append(block);
    if (full && full !== preview) {
      const toggle = iconButton('bi-arrows-angle-expand', 'Load full captured output');
      toggle.className = 'history-output-load';
      toggle.append(document.createTextNode(' Full output'));
      toggle.addEventListener('click', () => showOutput(toggle, block, preview || 'No output captured yet', full));
      item.append(toggle);
    }
    return item;
  }

  function renderList() {
    const list = byId('historySessionList');
    if (!list) return;
    const records = mergeOpenSessionRecords(state.terminalTabs, state.sessionHistoryRecords);
    const entries = listHistoryEntries(records);
    if (entries.length === 0) {
      list.replaceChildren(element('div', {
        className: 'history-empty', text: records.length > 0 ? 'No commands captured' : 'No recorded sessions',
      }));
      return;
    }
    const totals = aggregateOutputSummaries(entries.map((entry) => entry.command));
    const chips = element('div', { className: 'history-output-summary history-output-summary-global' });
    for (const [label, key] of chipLabels) {
      chips.append(element('span', { className: 'history-output-summary-chip', text: `${label}: ${totals[key]}` }));
    }
    list.replaceChildren(chips, ...entries.map(entryElement));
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
    renderHeader();
    renderList();
  });
  modal?.addEventListener('hidden.bs.modal', () => {
    visible = false;
  });

  function renderSessionHistory() {
    renderHeader();
    if (!visible || framePending) return;
    framePending = true;
    const frame = globalThis.requestAnimationFrame ?? ((callback) => setTimeout(callback, 16));
    frame(() => {
      framePending = false;
      if (visible) renderList();
    });
  }

  return { renderSessionHistory };
}
