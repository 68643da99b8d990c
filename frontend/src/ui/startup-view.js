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

// How long after the page's start the overlay shows its logo and texts (index.html's
// app-loading-shown): a page ready before then was never anything but its background.
export const overlayShownAfterMs = 400;

/** The frame shows: at once when the overlay never showed anything, else fading in. */
export function markAppReady() {
  if (performance.now() < overlayShownAfterMs) document.body.classList.add('app-ready-at-once');
  document.body.classList.add('app-ready');
  // On the page's timeline beside its paints: the first screen is drawn after it.
  performance.mark('app-ready');
}

/** @param {unknown} error */
export function showStartupFailure(error) {
  document.body.classList.add('startup-failed');
  const text = error instanceof Error ? error.message : String(error ?? '');
  setText('appLoadingTitle', 'Halvion could not start');
  setText('appLoadingMessage', text.trim() === '' ? 'Unknown startup error' : text);
}
