// @ts-check
// The loading overlay: hidden once the page is ready, kept with the failure on a failed start.
import { setText } from './dom.js';

export function markAppReady() {
  document.body.classList.add('app-ready');
}

/** @param {unknown} error */
export function showStartupFailure(error) {
  const text = error instanceof Error ? error.message : String(error ?? '');
  setText('appLoadingTitle', 'Halvion could not start');
  setText('appLoadingMessage', text.trim() === '' ? 'Unknown startup error' : text);
}
