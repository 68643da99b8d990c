// @ts-check
// The terminal emulator of a tab: xterm.js with its fit add-on, the same options for every tab.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import '@xterm/xterm/css/xterm.css';
import { terminalOptions } from './emulator-options.js';

export { terminalOptions };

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
 * Makes the emulator and opens it in `pane`; the add-on is loaded before `open`.
 * @param {HTMLElement} pane
 */
export function createEmulator(pane) {
  const terminal = new Terminal({ ...terminalOptions });
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.open(pane);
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
