// @ts-check
// Tooltips of views that are rebuilt on every render. A tooltip is made only when the pointer
// first reaches its button (a manager of a thousand rows holds eight thousand buttons), and each
// view disposes its own before it empties itself, so no tooltip outlives its button.
import { bootstrapComponents } from '../ui/bootstrap-components.js';

/** @typedef {import('bootstrap').Tooltip} Tooltip */

export function createTooltipSet() {
  /** @type {Set<Tooltip>} */
  const live = new Set();
  /** @param {Event} event */
  function make(event) {
    const target = /** @type {HTMLElement} */ (event.currentTarget);
    const tip = bootstrapComponents().Tooltip.getOrCreateInstance(target, { trigger: 'hover', container: 'body' });
    live.add(tip);
    tip.show();
  }
  return {
    /** @param {HTMLElement} target @param {string} text */
    add(target, text) {
      target.title = text;
      target.setAttribute('aria-label', text);
      target.addEventListener('mouseenter', make, { once: true });
    },
    disposeAll() {
      for (const tip of live) tip.dispose();
      live.clear();
    },
  };
}
