// @ts-check
// Keystrokes of a tab: to the back end with one `ssh_write` per emulator data event while the
// tab is connected, else into the local line editor. The emulator's own replies to the device
// go to it as they are, into no typed line. Also the disconnect of the active tab.
import { localPrompt } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { isSessionGoneWriteError } from '../core/payloads.js';
import { getActiveTab } from '../core/state.js';
import { isEmulatorReply } from './emulator-replies.js';
import { localEditorStep } from './local-editor.js';
import { tabProtocolLabel } from './tab-queries.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 */

/**
 * @param {PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *           tabs: ReturnType<typeof import('./tabs.js').createTabs>,
 *           connectInTab: () => Promise<boolean>,
 *           capture: Pick<ReturnType<typeof import('../capture/terminal-capture.js').createTerminalCapture>, 'input' | 'reply'> }} deps
 */
export function createTerminalInput(state, deps) {
  requireDependencies('The terminal input', deps, ['invoke', 'connectInTab']);
  requireDependencies('The terminal input\'s capture', deps.capture, ['input', 'reply']);
  const { invoke, tabs, connectInTab, capture } = deps;
  /** Back to the local editor after the session is gone. @param {TerminalTab} tab */
  function dropToLocalPrompt(tab) {
    tabs.setTabState(tab, 'disconnected');
    tab.commandBuffer = '';
    tabs.writeLine(tab, '');
    tab.terminal?.write(localPrompt);
  }

  /**
   * @param {TerminalTab} tab @param {string} data
   * @param {'input' | 'reply'} kind typed keys, or the emulator's own reply to the device
   */
  async function sendToSession(tab, data, kind) {
    const proto = tabProtocolLabel(tab);
    if (!tab.sessionId) {
      tabs.writeLine(tab, '');
      tabs.writeLine(tab, `[${proto} ERROR] Missing active session id.`);
      dropToLocalPrompt(tab);
      return;
    }
    const write = invoke('ssh_write', { sessionId: tab.sessionId, data });
    try {
      capture[kind](tab, data);
    } catch (error) {
      console.error('SSH input capture failed:', error);
    }
    try {
      await write;
    } catch (error) {
      tabs.writeLine(tab, '');
      tabs.writeLine(tab, `[${proto} ERROR] ${error}`);
      if (isSessionGoneWriteError(error)) dropToLocalPrompt(tab);
    }
  }

  /** @param {TerminalTab} tab @param {string} data */
  async function editLocally(tab, data) {
    const step = localEditorStep(tab.commandBuffer, data);
    tab.commandBuffer = step.buffer;
    if (step.echo) tab.terminal?.write(step.echo);
    const { action } = step;
    if (action.kind === 'none') return;
    if (action.kind === 'connect') {
      if (!(await connectInTab())) tab.terminal?.write(localPrompt);
      return;
    }
    if (action.kind === 'echo') {
      try {
        tabs.writeLine(tab, String(await invoke('echo_from_backend', { message: action.line })));
      } catch (error) {
        if (getActiveTab(state)?.sshState === 'connecting') tabs.setTabState(tab, 'disconnected');
        tabs.writeLine(tab, `Erro: ${error}`);
      }
    }
    tab.terminal?.write(localPrompt);
  }

  /** @param {TerminalTab} tab */
  function bindTerminalInput(tab) {
    tab.dataDisposable?.dispose();
    tab.dataDisposable = tab.terminal?.onData((/** @type {string} */ data) => {
      if (isEmulatorReply(tab.terminal, data)) {
        // A tab in the background answers too, and stays where it is.
        if (tab.sshState === 'connected') void sendToSession(tab, data, 'reply');
        return;
      }
      if (tab !== getActiveTab(state)) tabs.activateTab(tab.id);
      // The state is read once per event: a status event may change it between two keystrokes.
      if (tab.sshState === 'connected') void sendToSession(tab, data, 'input');
      else void editLocally(tab, data);
    }) ?? null;
  }

  async function disconnectActiveTab() {
    const tab = getActiveTab(state);
    if (!tab || tab.sshState !== 'connected' || !tab.sessionId) return;
    const sessionId = tab.sessionId;
    tabs.setTabState(tab, 'disconnecting');
    try {
      await invoke('ssh_disconnect', { sessionId });
    } catch (error) {
      tabs.writeLine(tab, '');
      tabs.writeLine(tab, `[${tabProtocolLabel(tab)} ERROR] ${error}`);
      dropToLocalPrompt(tab);
    }
  }

  return { bindTerminalInput, disconnectActiveTab };
}
