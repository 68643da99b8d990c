// @ts-check
// The manager dialog's filters and rows, rebuilt on every render.
import { element } from '../ui/dom.js';
import { managerFilterLabel, managerFilters, managerRowActions, managerRowTexts, managerRows } from './views.js';
import { actionButton } from './icon-button.js';
import { createTooltipSet } from './tooltips.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

// A row's Open and Resume open the Work Session under the one-Active rule.
/** @param {string} key */
const rowActionKey = (key) => (key === 'resume' ? 'open' : key);

/**
 * @param {{ state: PageState, isPaired: () => boolean, busy: () => boolean, now?: () => number,
 *           run: (key: string, ws: WorkSession | null) => void }} deps
 */
export function createManagerView(deps) {
  const tooltips = createTooltipSet();
  const now = deps.now ?? Date.now;

  function renderFilters() {
    const host = document.getElementById('workSessionManagerFilters');
    if (!host) return;
    host.replaceChildren();
    for (const filter of managerFilters) {
      const button = element('button', { className: `btn btn-sm manager-filter${filter === deps.state.workSessionManagerFilter ? ' active' : ''}`, text: managerFilterLabel(filter) });
      button.setAttribute('type', 'button');
      button.dataset.filter = filter;
      button.addEventListener('click', () => {
        deps.state.workSessionManagerFilter = filter;
        render();
      });
      host.append(button);
    }
  }

  /** @param {WorkSession} ws */
  function row(ws) {
    const t = managerRowTexts(ws, now());
    const tr = element('tr', { className: `work-session-table-row${ws.id === deps.state.focusedWorkSessionId && ws.status !== 'Archived' ? ' active' : ''}` });
    tr.dataset.workSessionId = ws.id;
    const status = element('td', { className: 'status' });
    status.append(element('span', { className: `work-session-status ${ws.status}`, text: t.status }));
    const reference = element('td', { className: 'reference' });
    const name = element('div', { text: t.reference });
    if (ws.syncEnabled) name.title = t.reference;
    reference.append(name);
    if (t.workspace) {
      const workspace = element('div', { className: 'workspace', title: `Workspace: ${t.workspace}` });
      workspace.append(element('i', { className: 'bi bi-folder2' }), element('span', { text: t.workspace }));
      reference.append(workspace);
    }
    const actions = element('td', { className: 'actions' });
    for (const model of managerRowActions(ws, deps.isPaired())) {
      actions.append(actionButton({ ...model, disabled: model.disabled || deps.busy() }, () => deps.run(rowActionKey(model.key), ws), tooltips));
    }
    tr.append(status, element('td', { className: 'type', text: t.type }), reference, element('td', { text: t.customer }),
      element('td', { className: 'date', text: t.date }), actions);
    tr.addEventListener('click', () => { if (!deps.busy()) deps.run('open', ws); });
    return tr;
  }

  function render() {
    renderFilters();
    const list = document.getElementById('workSessionManagerList');
    if (!list) return;
    tooltips.disposeAll();
    const rows = managerRows(deps.state.workSessions, deps.state.workSessionManagerFilter, deps.state.workSessionManagerSearchText);
    if (!rows.length) {
      const empty = element('td', { className: 'work-session-empty', text: 'No Work Sessions match the current filter' });
      empty.setAttribute('colspan', '6');
      const tr = element('tr');
      tr.append(empty);
      list.replaceChildren(tr);
      return;
    }
    list.replaceChildren(...rows.map(row));
  }

  /** @param {Event} event */
  function onSearch(event) {
    deps.state.workSessionManagerSearchText = String(/** @type {HTMLInputElement} */ (event.target).value ?? '').trim();
    render();
  }

  return { render, onSearch };
}
