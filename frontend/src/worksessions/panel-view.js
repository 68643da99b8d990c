// @ts-check
// The side panel: rebuilt from the state on every render, its controls starting the actions.
import { requireDependencies } from '../core/dependencies.js';
import { element } from '../ui/dom.js';
import { workSessionName, workSessionTypeLabel } from './records.js';
import {
  emptyPanelNote, linkEntries, panelActionButtons, panelSubtitle, registeredText, sessionCountText,
  switcherEntries, workSessionTypeIcon,
} from './views.js';
import { actionButton } from './icon-button.js';
import { createTooltipSet } from './tooltips.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/**
 * @typedef {{
 *   state: PageState, getFocused: () => any, isPaired: () => boolean, activeTab: () => any, busy: () => boolean,
 *   run: (key: string, ws: WorkSession | null, extra?: any) => void,
 *   renderTraceSection: (ws: WorkSession) => HTMLElement | null,
 * }} PanelDeps
 */

/** @param {PanelDeps} deps */
export function createPanelView(deps) {
  requireDependencies('The Work Session panel', deps, ['getFocused', 'isPaired', 'activeTab', 'busy', 'run', 'renderTraceSection']);
  const tooltips = createTooltipSet();

  /** @param {string} text @param {string} icon @param {() => void} onClick */
  function plainButton(text, icon, onClick) {
    return actionButton({ key: text, label: text, icon, tooltip: text, disabled: deps.busy(), classes: [] }, onClick, tooltips);
  }

  /** @param {WorkSession} ws */
  function header(ws) {
    const head = element('div', { className: 'work-session-header' });
    const titles = element('div', { className: 'work-session-titles' });
    titles.append(element('div', { className: 'work-session-label', text: 'Work Sessions' }));
    const titleRow = element('div', { className: 'work-session-title-row' });
    titleRow.append(element('div', { className: 'work-session-title', text: ws ? workSessionName(ws) : 'No focused context' }));
    if (ws && (ws.sessionType === 'Troubleshooting' || ws.sessionType === 'Provisioning')) {
      titleRow.append(actionButton({ key: 'context', label: '', icon: 'bi-info-circle', tooltip: `Open ${workSessionTypeLabel(ws.sessionType)} details`, disabled: false, classes: ['icon'] },
        () => deps.run('context', ws), tooltips));
    }
    if (ws) {
      titleRow.append(actionButton({ key: 'close', label: '', icon: 'bi-x-lg', tooltip: 'Close Work Session view', disabled: deps.busy(), classes: ['icon'] },
        () => deps.run('close', ws), tooltips));
    }
    titles.append(titleRow);
    if (ws) titles.append(element('div', { className: 'work-session-subtitle', text: panelSubtitle(ws, deps.isPaired()) }));
    head.append(titles, element('div', { className: 'work-session-count', text: sessionCountText(deps.state) }));
    return head;
  }

  /** @param {WorkSession} ws */
  function details(ws) {
    const block = element('div', { className: 'work-session-details' });
    block.dataset.workSessionId = ws.id;
    for (const [key, label] of [['time', 'Time'], ['devices', 'Devices'], ['commands', 'Commands']]) {
      const entry = element('div', { className: 'work-session-detail' });
      const value = element('div', { className: 'work-session-detail-value', text: key === 'time' ? '00:00:00' : '0' });
      value.dataset.metric = key;
      entry.append(value, element('div', { className: 'work-session-detail-label', text: label }));
      block.append(entry);
    }
    return block;
  }

  /** @param {WorkSession} ws */
  function switcher(ws) {
    const list = element('div', { className: 'work-session-switcher' });
    for (const entry of switcherEntries(deps.state, ws)) {
      const row = element('div', { className: 'work-session-switch-row' });
      const button = /** @type {HTMLButtonElement} */ (element('button', { className: `work-session-switch${entry.paused ? ' paused' : ''}` }));
      button.type = 'button';
      button.append(element('i', { className: `bi ${entry.icon}` }), element('span', { className: 'name', text: entry.name }),
        element('span', { className: 'status', text: entry.detail }));
      button.addEventListener('click', () => deps.run('focus', entry.workSession));
      row.append(button);
      if (entry.hasContext) {
        row.append(actionButton({ key: 'context', label: '', icon: 'bi-info-circle', tooltip: `Open ${entry.workSession.sessionType} context`, disabled: false, classes: ['icon'] },
          () => deps.run('focus-context', entry.workSession), tooltips));
      }
      list.append(row);
    }
    return list;
  }

  /** @param {WorkSession} ws */
  function linkSection(ws) {
    const section = element('div', { className: 'work-session-links' });
    const entries = linkEntries(deps.state, ws);
    const head = element('div', { className: 'work-session-section-head' });
    head.append(element('span', { text: 'Linked tabs / devices' }), element('span', { className: 'count', text: entries.length ? registeredText(entries.length) : '' }));
    section.append(head);
    if (!entries.length) section.append(element('div', { className: 'work-session-empty', text: registeredText(0) }));
    for (const entry of entries) {
      const button = /** @type {HTMLButtonElement} */ (element('button', { className: `work-session-link ${entry.kind}` }));
      button.type = 'button';
      button.append(element('i', { className: `bi ${entry.icon}` }), element('span', { className: 'host', text: entry.host }),
        element('span', { className: 'tag', text: entry.tag }));
      tooltips.add(button, entry.tooltip);
      button.addEventListener('click', () => deps.run('open-link', ws, entry.link));
      section.append(button);
    }
    return section;
  }

  /** Rebuilds the panel for the focused Work Session. */
  function render() {
    const panel = document.getElementById('workSessionPanel');
    if (!panel) return;
    tooltips.disposeAll();
    panel.replaceChildren();
    const ws = deps.getFocused();
    panel.append(header(ws));
    if (!ws) {
      const note = emptyPanelNote(deps.state);
      const box = element('div', { className: 'work-session-note' });
      box.append(element('strong', { text: note.title }), element('div', { text: note.text }));
      const buttons = element('div', { className: 'work-session-actions' });
      buttons.append(plainButton('Manager', 'bi-list-ul', () => deps.run('manager', null)),
        plainButton('New session', 'bi-plus-lg', () => deps.run('new', null)),
        plainButton('Import', 'bi-box-arrow-in-up', () => deps.run('import', null)));
      panel.append(box, buttons);
      return;
    }
    panel.append(details(ws), switcher(ws), linkSection(ws));
    const trace = deps.renderTraceSection(ws);
    if (trace) panel.append(trace);
    const actions = element('div', { className: 'work-session-actions' });
    for (const model of panelActionButtons(ws, { paired: deps.isPaired(), activeTab: deps.activeTab() })) {
      actions.append(actionButton({ ...model, disabled: model.disabled || deps.busy() }, () => deps.run(model.key, ws), tooltips));
    }
    panel.append(actions);
  }

  return { render };
}
