// @ts-check
// Tooltips of views that are rebuilt on every render: each view keeps its own set and disposes
// it before it empties itself, so no tooltip outlives its button.
import { Tooltip } from 'bootstrap';

export function createTooltipSet() {
  /** @type {Set<Tooltip>} */
  const live = new Set();
  return {
    /** @param {HTMLElement} target @param {string} text */
    add(target, text) {
      target.title = text;
      target.setAttribute('aria-label', text);
      live.add(new Tooltip(target, { trigger: 'hover', container: 'body' }));
    },
    disposeAll() {
      for (const tip of live) tip.dispose();
      live.clear();
    },
  };
}
