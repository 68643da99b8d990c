// @ts-check
// The loading overlay: its texts shown once the page script runs, hidden once the page is ready,
// kept with the failure on a failed start; and the page's stylesheet, applied while the start-up
// runs.
import { setText } from './dom.js';

/**
 * Applies the page's stylesheet, which index.html only preloads so that it holds the start-up
 * back no more; resolves once it has loaded (or failed to: the page then works unstyled rather
 * than not at all). At once on a page without it.
 * @returns {Promise<void>}
 */
export function applyPageStylesheet() {
  const link = /** @type {HTMLLinkElement | null} */ (document.getElementById('pageStylesheet'));
  if (!link || link.rel === 'stylesheet') return Promise.resolve();
  return new Promise((resolve) => {
    link.addEventListener('load', () => resolve(), { once: true });
    link.addEventListener('error', () => {
      console.error('The page stylesheet did not load.');
      resolve();
    }, { once: true });
    link.rel = 'stylesheet';
  });
}

/** The page script runs: the overlay's texts and the frame are laid out from here on. */
export function markPageStarted() {
  document.body.classList.add('page-started');
}

export function markAppReady() {
  document.body.classList.add('app-ready');
}

/** @param {unknown} error */
export function showStartupFailure(error) {
  const text = error instanceof Error ? error.message : String(error ?? '');
  setText('appLoadingTitle', 'Halvion could not start');
  setText('appLoadingMessage', text.trim() === '' ? 'Unknown startup error' : text);
}
