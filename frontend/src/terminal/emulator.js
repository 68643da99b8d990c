// @ts-check
// The terminal emulator of a tab: xterm.js with its fit add-on, the same options for every tab.
// The emulator's library is more than half of the page's script and draws nothing of the first
// screen (no tab is open at start), and once loaded it stays in the web process for good: an
// idle window that never opens a tab would carry it for nothing, and start-up would wait for it.
// So it loads with the first tab: every road that makes a tab awaits `loadEmulatorLibrary()`
// first, and `createEmulator` refuses to run before it has.
import '@xterm/xterm/css/xterm.css';
import { terminalOptions } from './emulator-options.js';
import { watchEmulatorReplies } from './emulator-replies.js';
import { watchTypedEcho } from './typed-echo.js';

export { terminalOptions };

/** @typedef {import('@xterm/xterm').Terminal} Terminal */

/** @type {{ Terminal: typeof import('@xterm/xterm').Terminal, FitAddon: typeof import('@xterm/addon-fit').FitAddon } | null} */
let library = null;
/** @type {Promise<void> | null} */
let loading = null;

/** Whether the emulator's library has loaded, so that a tab can be made now. */
export function isEmulatorLoaded() {
  return library !== null;
}

/**
 * Throws when the library has not loaded: a tab made too early fails loudly where it is made,
 * before it takes a tab number or a pane.
 */
export function requireEmulatorLoaded() {
  if (!library) throw new Error('The terminal emulator has not loaded yet: wait for it before making a tab.');
  return library;
}

/** Loads the emulator's library once; the same promise for every caller. */
export function loadEmulatorLibrary() {
  loading ??= Promise.all([import('@xterm/xterm'), import('@xterm/addon-fit')]).then(([xterm, fit]) => {
    library = { Terminal: xterm.Terminal, FitAddon: fit.FitAddon };
  });
  return loading;
}

/**
 * Ctrl+Shift+C, the copy key of the desktop's terminals (Ctrl+C itself belongs to the device).
 * @param {KeyboardEvent} event
 */
export function isCopySelectionKey(event) {
  return event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey
    && (event.code === 'KeyC' || event.key === 'C' || event.key === 'c');
}

/**
 * Puts the emulator's selection on the clipboard; when the clipboard refuses the script, the
 * emulator's own copy handler (the one Ctrl+Insert reaches) takes it.
 * @param {Terminal} terminal
 */
async function copySelection(terminal) {
  const text = terminal.getSelection();
  if (!text) return;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    document.execCommand('copy');
  }
}

/**
 * Pastes that the emulator does not read itself reach it through its own paste, in order with the
 * keys around them. A middle-click paste of the X primary selection comes as text that the web
 * view puts into the emulator's hidden text area (an "insertFromPaste" input, after a paste event
 * that is kept from the emulator), which the emulator ignores; left there, it went out later, in
 * the middle of other keys, or never. A paste event that carried its text was the emulator's
 * already: its insertion is only kept out of the text area.
 * @param {Terminal} terminal
 */
function readPastesIntoTheTextArea(terminal) {
  const textarea = terminal.textarea;
  if (!textarea) return;
  let pasteEventHadText = false;
  /** @type {{ value: string, start: number, end: number } | null} */
  let before = null;
  // The web view's paste event of a middle-click carries the clipboard, not the primary
  // selection it then inserts: the emulator would paste the clipboard. That event comes while
  // the middle button's release is handled, so it is known by that release.
  let middleButtonReleased = false;
  terminal.element?.addEventListener('mouseup', (event) => {
    if (event.button !== 1) return;
    middleButtonReleased = true;
    setTimeout(() => { middleButtonReleased = false; }, 0);
  }, true);
  textarea.addEventListener('paste', (event) => {
    if (middleButtonReleased) {
      middleButtonReleased = false;
      pasteEventHadText = false;
      event.stopImmediatePropagation();
      return;
    }
    pasteEventHadText = Boolean(event.clipboardData?.getData('text/plain'));
  }, true);
  textarea.addEventListener('beforeinput', (event) => {
    if (event.inputType !== 'insertFromPaste' && event.inputType !== 'insertFromDrop') return;
    const handled = pasteEventHadText;
    pasteEventHadText = false;
    const text = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
    if (handled || text) {
      event.preventDefault();
      if (!handled) terminal.paste(text);
      return;
    }
    // The text is only known once it is in the text area: take what the insertion added.
    before = { value: textarea.value, start: textarea.selectionStart, end: textarea.selectionEnd };
  }, true);
  textarea.addEventListener('input', (event) => {
    const { inputType } = /** @type {InputEvent} */ (event);
    if (!before || (inputType !== 'insertFromPaste' && inputType !== 'insertFromDrop')) return;
    const { value, start, end } = before;
    before = null;
    const added = textarea.value.length - (value.length - (end - start));
    const text = textarea.value.slice(start, start + Math.max(0, added));
    textarea.value = '';
    if (text) terminal.paste(text);
  }, true);
}

/**
 * Makes the emulator and opens it in `pane`; the add-on is loaded before `open`.
 * @param {HTMLElement} pane
 */
export function createEmulator(pane) {
  const { Terminal, FitAddon } = requireEmulatorLoaded();
  const terminal = new Terminal({ ...terminalOptions });
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.open(pane);
  readPastesIntoTheTextArea(terminal);
  watchTypedEcho(terminal);
  watchEmulatorReplies(terminal);
  // The copy key copies and never reaches the device, with or without a selection; the paste
  // keys stay the emulator's.
  terminal.attachCustomKeyEventHandler((event) => {
    if (!isCopySelectionKey(event)) return true;
    if (event.type === 'keydown') {
      event.preventDefault();
      void copySelection(terminal);
    }
    return false;
  });
  return { terminal, fitAddon };
}
