// @ts-check
// The Operational Trace section of the Work Session panel, drawn from its row model.
import { element } from '../ui/dom.js';
import { traceSectionView } from './trace.js';

/** @param {any} ws @param {boolean} pendingChanges @returns {HTMLElement | null} */
export function renderTraceSection(ws, pendingChanges) {
  const v = traceSectionView(ws, pendingChanges);
  if (!v.shown) return null;
  const section = element('section', { className: 'work-session-trace' });
  const title = element('div', { className: 'work-session-section-title' });
  title.append(element('span', { text: 'Operational Trace' }), element('span', { className: 'trace-state', text: v.state }));
  section.append(title);
  if (!v.rows.length) {
    section.append(element('div', { className: 'text-muted', text: 'No trace emitted yet' }));
    return section;
  }
  const list = element('dl', { className: 'trace-rows' });
  for (const row of v.rows) list.append(element('dt', { text: row.label }), element('dd', { text: row.value, title: row.title }));
  section.append(list);
  return section;
}
