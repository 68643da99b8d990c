// @ts-check
// The terminal emulator of a tab: xterm.js with its fit add-on, the same options for every tab.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import '@xterm/xterm/css/xterm.css';

export const terminalOptions = Object.freeze({
  cursorBlink: true,
  convertEol: true,
  fontSize: 12,
  fontFamily: '"Cascadia Mono", "Consolas", "Courier New", monospace',
  scrollback: 10000,
});

/**
 * Makes the emulator and opens it in `pane`; the add-on is loaded before `open`.
 * @param {HTMLElement} pane
 */
export function createEmulator(pane) {
  const terminal = new Terminal({ ...terminalOptions });
  const fitAddon = new FitAddon();
  terminal.loadAddon(fitAddon);
  terminal.open(pane);
  return { terminal, fitAddon };
}
