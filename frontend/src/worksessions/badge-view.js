// @ts-check
// The terminal header's badge for the Active Work Session and the running figures of the
// panel's details block, refreshed by the one-second timer.
import { element } from '../ui/dom.js';
import { getActiveWorkSession } from './records.js';
import { badgeTexts, workSessionMetrics } from './views.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 */

/** @param {{ state: PageState, getFocused: () => any, now?: () => number }} deps */
export function createBadgeView(deps) {
  const now = deps.now ?? Date.now;

  function refreshTerminalWorkSessionBadge() {
    const badge = document.getElementById('terminalWorkSessionBadge');
    if (!badge) return;
    const texts = badgeTexts(deps.state, getActiveWorkSession(deps.state), now());
    if (!texts) {
      badge.hidden = true;
      badge.replaceChildren();
      return;
    }
    // Each part may be cut short in the header: hovering one shows its whole text.
    badge.replaceChildren(
      element('span', { className: 'work-session-dot' }),
      element('span', { className: 'badge-type', text: texts.type, title: texts.type }),
      element('span', { className: 'badge-name', text: texts.name, title: texts.name }),
      element('span', { className: 'badge-figures', text: texts.figures, title: texts.figures }));
    badge.hidden = false;
  }

  function refreshActiveWorkSessionTimers() {
    const ws = deps.getFocused();
    if (!ws) return;
    const m = workSessionMetrics(deps.state, ws, now());
    const values = { time: m.elapsed, devices: String(m.devicesCount), commands: String(m.commandsCount) };
    for (const block of document.querySelectorAll('.work-session-details')) {
      const id = /** @type {HTMLElement} */ (block).dataset.workSessionId ?? '';
      if (id && id !== ws.id) continue;
      for (const [key, text] of Object.entries(values)) {
        const cell = block.querySelector(`[data-metric="${key}"]`);
        if (cell) cell.textContent = text;
      }
    }
  }

  return { refreshTerminalWorkSessionBadge, refreshActiveWorkSessionTimers };
}
