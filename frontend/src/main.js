// @ts-check
// The page's entry: the style sheets, the bridge, the browser's dialogs and timers handed to the
// composition root (root.js), and the start-up once the document has loaded.
import 'bootstrap/dist/css/bootstrap.min.css';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './styles.css';
import { invoke, listen } from './bridge.js';
import { createPage } from './root.js';
import { bootstrapComponents } from './ui/bootstrap-components.js';
import { byId } from './ui/dom.js';
import { markPageStarted, showStartupFailure } from './ui/startup-view.js';

console.log('Módulo principal do Halvion carregado');

/** Bootstrap's component of the dialog `id`: the page parts show and hide dialogs only here. */
const modal = (/** @type {string} */ id) => {
  const dialog = byId(id);
  return dialog ? bootstrapComponents().Modal.getOrCreateInstance(dialog) : null;
};

markPageStarted();

export const page = createPage({
  invoke,
  listen,
  showModal: (id) => modal(id)?.show(),
  hideModal: (id) => modal(id)?.hide(),
  confirm: (text) => window.confirm(text),
  prompt: (message, value) => window.prompt(message, value),
  setTimer: (callback, ms) => window.setTimeout(callback, ms),
  clearTimer: (handle) => window.clearTimeout(/** @type {number} */ (handle)),
});

// Exported so that scripts running in the page (the end-to-end tests) reach the same bridge
// and the same page parts through `import()` of this module.
export const {
  state, tabs, backendEvents, connect, inventory, workSessionRecords, sessionHistory, cloud, workSessions,
  hostKeyDialog, startApp,
} = page;
export { invoke, listen };

// The window calls this when the user closes it, and closes once it settles (or after a
// while, whatever the page does).
Object.defineProperty(window, 'halvionWindowClosing', { value: () => sessionHistory.endRecordingsAtClose() });

/** Runs the start-up; a failure keeps the loading overlay and shows why. */
export async function runStartup() {
  try {
    await startApp();
    Modal = bootstrapComponents().Modal;
  } catch (error) {
    console.error('Halvion startup failed:', error);
    showStartupFailure(error);
  }
}

// Bootstrap's modal component, for scripts running in the page; set once start-up has loaded
// Bootstrap, which also wires its data attributes (data-bs-toggle="modal"). The page parts
// open and close their dialogs through the platform's showModal and hideModal.
/** @type {typeof import('bootstrap').Modal | null} */
export let Modal = null;

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', () => void runStartup(), { once: true });
} else {
  void runStartup();
}
