// @ts-check
// The three terminal events of the back end, routed to their tab by session id.
import { localPrompt } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { classifyStatusMessage, normalizeMessagePayload, normalizeOutputPayload } from '../core/payloads.js';
import { createEventRouter } from '../core/routing.js';
import { getActiveTab } from '../core/state.js';
import { createDrawnWrites } from './drawn-writes.js';
import { tabProtocolLabel } from './tab-queries.js';
import { drawIfEcho } from './typed-echo.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {(event: string, handler: (e: { event: string, payload: unknown }) => void | PromiseLike<unknown>) => Promise<() => void>} Listen
 */

const eventNames = /** @type {const} */ (['ssh-output', 'ssh-error', 'ssh-status']);

/**
 * @param {PageState} state
 * @param {{ listen: Listen, tabs: ReturnType<typeof import('./tabs.js').createTabs>,
 *           capture: Pick<ReturnType<typeof import('../capture/terminal-capture.js').createTerminalCapture>, 'output'> }} deps
 */
export function createBackendEvents(state, deps) {
  requireDependencies('The terminal events', deps, ['listen']);
  requireDependencies('The terminal events\' capture', deps.capture, ['output']);
  const { listen, tabs, capture } = deps;
  const router = createEventRouter();
  /** @type {Map<string, () => void>} */
  const removers = new Map();

  const drawnWrites = createDrawnWrites();

  /**
   * Writes remote output into the tab's emulator; settles once the emulator has drawn it, so
   * the back end sends the session's next output only as fast as the screen takes it.
   * @param {TerminalTab} tab @param {string} data @returns {Promise<void> | undefined}
   */
  function writeDrawn(tab, data) {
    const terminal = tab.terminal;
    if (!terminal) return undefined;
    const drawn = drawnWrites.writeDrawn(terminal, data);
    drawIfEcho(terminal);
    return drawn;
  }

  /**
   * The session id of an event and its text: the output's data, else the message.
   * @param {string} name @param {unknown} payload @returns {{ sessionId: string | null, text: string }}
   */
  function readEvent(name, payload) {
    if (name === 'ssh-output') {
      const { sessionId, data } = normalizeOutputPayload(payload);
      return { sessionId, text: data };
    }
    const { sessionId, message } = normalizeMessagePayload(payload);
    return { sessionId, text: message };
  }

  /**
   * Applies one event, given its text (`readEvent`), to `tab`; for output, the promise of its
   * drawing. `owned` is false for a payload without a session id, which is shown in the active
   * tab but may not change that tab's state or recording.
   * @param {TerminalTab} tab @param {string} name @param {string} text @param {boolean} owned
   * @returns {Promise<void> | undefined}
   */
  function apply(tab, name, text, owned) {
    if (name === 'ssh-output') {
      const drawn = writeDrawn(tab, text);
      if (!owned) return drawn;
      try {
        capture.output(tab, text);
      } catch (error) {
        console.error('SSH output capture failed:', error);
      }
      return drawn;
    }
    const proto = tabProtocolLabel(tab);
    if (name === 'ssh-error') {
      tabs.writeLine(tab, '');
      tabs.writeLine(tab, `[${proto} ERROR] ${text}`);
      return;
    }
    tabs.writeLine(tab, '');
    tabs.writeLine(tab, `[${proto}] ${text}`);
    if (!owned) return;
    const effect = classifyStatusMessage(text);
    if (effect === 'disconnecting') {
      tabs.setTabState(tab, 'disconnecting');
    } else if (effect === 'disconnected') {
      tabs.setTabState(tab, 'disconnected');
      tab.commandBuffer = '';
      tabs.writeLine(tab, '');
      tab.terminal?.write(localPrompt);
    }
  }

  /** @param {string} name @param {unknown} payload @returns {Promise<void> | undefined} */
  function handle(name, payload) {
    const { sessionId, text } = readEvent(name, payload);
    const route = router.route(state.terminalTabs, getActiveTab(state), sessionId, name, payload, text.length);
    if (route.kind === 'tab') return apply(/** @type {TerminalTab} */ (route.tab), name, text, true);
    if (route.kind === 'fallback') return apply(/** @type {TerminalTab} */ (route.tab), name, text, false);
    if (route.kind === 'dropped') console.debug(`Dropped ${name} of ${sessionId ?? 'no session'}: ${route.reason}`);
    return undefined;
  }

  async function registerBackendListeners() {
    for (const name of eventNames) {
      removers.get(name)?.();
      removers.delete(name);
      removers.set(name, await listen(name, ({ payload }) => handle(name, payload)));
    }
  }

  function removeBackendListeners() {
    for (const tab of state.terminalTabs) {
      tab.dataDisposable?.dispose();
      tab.dataDisposable = null;
    }
    for (const remove of removers.values()) remove();
    removers.clear();
  }

  /**
   * Hands the events held for the session `tab` has just received to that tab, in order.
   * @param {TerminalTab} tab
   */
  function replayHeldEvents(tab) {
    if (!tab.sessionId) return;
    for (const held of router.claim(tab.sessionId)) apply(tab, held.name, readEvent(held.name, held.payload).text, true);
  }

  /** After a connect attempt ends: what no connecting tab can claim any more is dropped. */
  function settleHeldEvents() {
    router.settle(state.terminalTabs);
  }

  return { registerBackendListeners, removeBackendListeners, replayHeldEvents, settleHeldEvents, handle };
}
