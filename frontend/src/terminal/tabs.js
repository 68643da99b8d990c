// @ts-check
// Terminal tabs: creating, activating and closing them, the split view, the tab bar, the
// header controls that follow the tabs, and fitting the emulators to their panes. The emulator's
// library loads with the first tab: whoever makes a tab awaits `whenEmulatorLoaded()` first.
import { disposeTabCapture } from '../capture/terminal-capture.js';
import { localPrompt } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';
import { activeTerminal, getActiveTab, newTerminalTabRecord } from '../core/state.js';
import { byId, element } from '../ui/dom.js';
import { createEmulator, isEmulatorLoaded, loadEmulatorLibrary, requireEmulatorLoaded } from './emulator.js';
import { nextSplitTabId } from './split-rules.js';
import {
  getSplitTab, getVisibleTabs, headerControls, isWorkSessionFocusSwitch, tabDisplayName, tabTerminalLinkId, tabTitleParts,
} from './tab-queries.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 * @typedef {(command: string, args?: Record<string, unknown>) => Promise<any>} Invoke
 */

/**
 * @typedef {{
 *   invoke: Invoke,
 *   onTabCreated: (tab: TerminalTab) => void,
 *   renderSelectedDevice: () => void,
 *   renderSessionHistory: () => void,
 *   renderWorkSessionPanel: () => void,
 *   endSessionRecord: (tab: TerminalTab, status: string) => void,
 *   recordTimelineEvent: (event: Record<string, unknown>) => unknown,
 * }} TabsDeps
 */

/**
 * The page's tab operations over one state. `invoke` reaches the back end; `onTabCreated`
 * lets the keystroke routing bind itself to each new tab; the renders and the recordings
 * belong to the parts that own them.
 * @param {PageState} state
 * @param {TabsDeps} deps
 */
export function createTabs(state, deps) {
  requireDependencies('The terminal tabs', deps, ['invoke', 'onTabCreated', 'renderSelectedDevice',
    'renderSessionHistory', 'renderWorkSessionPanel', 'endSessionRecord', 'recordTimelineEvent']);
  const { invoke, onTabCreated } = deps;
  const area = () => byId('terminal');

  /** @param {TerminalTab} tab @param {string} text */
  function writeLine(tab, text) {
    tab.terminal?.writeln(text);
  }

  /**
   * @param {{ title?: string, device?: any, workSessionId?: string | null,
   *           workSessionTabId?: string | null }} given
   * @param {boolean} activate
   */
  function createTerminalTab(given = {}, activate = true) {
    requireEmulatorLoaded();
    const host = area();
    if (!host) return null;
    const tab = newTerminalTabRecord(state, given);
    const pane = element('div', { className: 'terminal-pane' });
    pane.dataset.tabId = tab.id;
    host.append(pane);
    const { terminal, fitAddon } = createEmulator(pane);
    tab.terminal = terminal;
    tab.fitAddon = fitAddon;
    tab.element = pane;
    pane.addEventListener('mousedown', () => {
      if (state.activeTabId !== tab.id) activateTab(tab.id);
    });
    state.terminalTabs.push(tab);
    onTabCreated(tab);
    if (activate) {
      activateTab(tab.id);
    } else {
      renderLayout();
    }
    return tab;
  }

  /** A tab of the local line editor, greeted with the product name and the prompt. */
  function createLocalTab(title = '', activate = true) {
    const tab = createTerminalTab({ title }, activate);
    if (!tab) return null;
    writeLine(tab, 'Halvion');
    writeLine(tab, '');
    tab.terminal?.write(localPrompt);
    return tab;
  }

  /** Redraws everything that follows the active tab after it changed. */
  function showActiveTab() {
    renderLayout();
    deps.renderSessionHistory();
    deps.renderWorkSessionPanel();
    void fitVisibleTerminals();
  }

  /** The panes, the tab bar and the header controls. */
  function renderLayout() {
    applyTerminalLayout();
    renderTerminalTabs();
    refreshHeaderControls();
  }

  /** @param {string} id */
  function activateTab(id) {
    const previous = getActiveTab(state);
    const tab = state.terminalTabs.find((t) => t.id === id);
    if (!tab) return;
    state.activeTabId = id;
    if (tab.device) {
      state.selectedDeviceId = tab.device.id;
      deps.renderSelectedDevice();
    }
    if (tab.workSessionId && state.workSessions.some((ws) => ws?.id === tab.workSessionId)) {
      state.focusedWorkSessionId = tab.workSessionId;
      state.workSessionFocusCleared = false;
    }
    if (state.splitTabId === tab.id && previous && previous !== tab) state.splitTabId = previous.id;
    showActiveTab();
    activeTerminal(state)?.focus();
    if (isWorkSessionFocusSwitch(previous, tab)) recordFocusSwitch(/** @type {TerminalTab} */ (previous), tab);
  }

  /** @param {TerminalTab} previous @param {TerminalTab} tab */
  function recordFocusSwitch(previous, tab) {
    void deps.recordTimelineEvent({
      workSessionId: tab.workSessionId,
      eventType: 'device_session_switched',
      deviceId: tab.device?.id ?? null,
      hostname: tab.device?.hostname ?? null,
      managementIp: tab.device?.managementIp ?? null,
      terminalSessionId: tabTerminalLinkId(tab),
      sessionHistoryId: tab.sessionRecord?.id ?? null,
      summary: `Focus switched from ${tabDisplayName(previous)} to ${tabDisplayName(tab)}`,
    });
  }

  /** @param {TerminalTab} tab @param {TerminalTab['sshState']} next */
  function setTabState(tab, next) {
    const was = tab.sshState;
    tab.sshState = next;
    if (next === 'disconnected') {
      // The record is ended while the tab still holds its session id.
      if (was !== 'disconnected') deps.endSessionRecord(tab, 'ended');
      tab.sessionId = null;
    }
    renderTerminalTabs();
    refreshHeaderControls();
    deps.renderWorkSessionPanel();
  }

  function applyTerminalLayout() {
    const active = getActiveTab(state);
    if (state.splitTabId && (!state.terminalTabs.some((t) => t.id === state.splitTabId) || active?.id === state.splitTabId)) {
      state.splitTabId = null;
    }
    const split = getSplitTab(state);
    const host = area();
    if (!host) return;
    host.classList.toggle('split-view', split !== null);
    host.classList.toggle('empty', state.terminalTabs.length === 0);
    for (const tab of state.terminalTabs) {
      tab.element?.classList.toggle('active', tab === active);
      tab.element?.classList.toggle('split-secondary', tab === split);
    }
  }

  function renderTerminalTabs() {
    const bar = byId('terminalTabs');
    if (!bar) return;
    const active = getActiveTab(state);
    const split = getSplitTab(state);
    const few = state.terminalTabs.length < 2;
    bar.replaceChildren(...state.terminalTabs.map((tab) => {
      const button = element('button', {
        className: 'terminal-tab',
        title: tab.sessionId ? `${tab.title} (${tab.sessionId})` : tab.title,
      });
      button.setAttribute('type', 'button');
      button.dataset.tabId = tab.id;
      button.classList.toggle('active', tab === active);
      button.classList.toggle('split-secondary', tab === split);
      const dot = element('span', { className: `status-dot ${tab.sshState === 'connected' ? 'online' : 'offline'}` });
      const parts = tabTitleParts(tab.title);
      const title = element('span', { className: 'terminal-tab-title' });
      title.append(element('span', { className: 'terminal-tab-title-head', text: parts.head }),
        element('span', { className: 'terminal-tab-title-tail', text: parts.tail }));
      const splitButton = /** @type {HTMLButtonElement} */ (element('button', {
        className: 'terminal-tab-split',
        title: tab === split ? 'Remove from split view' : 'Show beside active tab',
      }));
      splitButton.type = 'button';
      splitButton.disabled = few || tab === active;
      splitButton.append(element('i', { className: 'bi bi-layout-split' }));
      splitButton.addEventListener('click', (event) => {
        event.stopPropagation();
        toggleSplitView(tab);
      });
      const close = /** @type {HTMLButtonElement} */ (element('button', { className: 'terminal-tab-close', title: 'Close tab' }));
      close.type = 'button';
      close.append(element('i', { className: 'bi bi-x' }));
      close.addEventListener('click', (event) => {
        event.stopPropagation();
        closeTerminalTab(tab);
      });
      button.append(dot, title, splitButton, close);
      button.addEventListener('click', () => activateTab(tab.id));
      return button;
    }));
    const shown = bar.querySelector('.terminal-tab.active');
    if (shown) revealInTabBar(bar, shown);
  }

  /**
   * Scrolls the bar sideways just enough to show `button` whole (its close button included).
   * @param {HTMLElement} bar @param {Element} button
   */
  function revealInTabBar(bar, button) {
    const view = bar.getBoundingClientRect();
    const box = button.getBoundingClientRect();
    if (box.left < view.left) bar.scrollLeft -= view.left - box.left;
    else if (box.right > view.right) bar.scrollLeft += Math.min(box.right - view.right, box.left - view.left);
  }

  /**
   * The mouse wheel scrolls the tab bar sideways, so that every tab and its close button can be
   * reached when the tabs are wider than the bar.
   * @param {WheelEvent} event
   */
  function scrollTabBar(event) {
    const bar = /** @type {HTMLElement} */ (event.currentTarget);
    if (event.deltaX !== 0 || event.deltaY === 0 || bar.scrollWidth <= bar.clientWidth) return;
    event.preventDefault();
    bar.scrollLeft += event.deltaMode === WheelEvent.DOM_DELTA_LINE ? event.deltaY * 40 : event.deltaY;
  }

  function refreshHeaderControls() {
    const c = headerControls(state);
    /** @param {string} id @param {boolean} disabled */
    const disable = (id, disabled) => {
      const b = /** @type {HTMLButtonElement | null} */ (byId(id));
      if (b) b.disabled = disabled;
      return b;
    };
    disable('connectSelectedButton', c.connectDisabled);
    disable('disconnectButton', c.disconnectDisabled);
    const select = disable('contextCredentialSelect', c.credentialSelectDisabled);
    if (select && c.credentialSelectDisabled) byId('contextCredentialSelectMenu')?.setAttribute('hidden', '');
    disable('credentialSecretButton', c.credentialSecretDisabled);
    const remove = disable('credentialDeleteUnusedButton', c.deleteUnusedDisabled);
    if (remove) remove.title = c.deleteUnusedTitle;
    const menu = byId('credentialDeleteUnusedMenu');
    if (menu) {
      const items = c.deletableCredentials.map((credential) => {
        const item = element('li');
        const button = element('button', { className: 'dropdown-item', title: credential.id });
        button.setAttribute('type', 'button');
        button.dataset.credentialId = credential.id;
        button.append(element('i', { className: 'bi bi-trash' }), document.createTextNode(` ${credential.label}`));
        item.append(button);
        return item;
      });
      if (items.length === 0) {
        const item = element('li');
        item.append(element('span', { className: 'dropdown-item-text', text: 'No unused credentials' }));
        items.push(item);
      }
      menu.replaceChildren(...items);
    }
    const splitButton = disable('splitTerminalButton', c.splitDisabled);
    if (splitButton) {
      splitButton.classList.toggle('active', c.splitActive);
      splitButton.title = c.splitTitle;
    }
  }

  /** @param {TerminalTab} tab */
  function closeTerminalTab(tab) {
    if (tab.sshState !== 'disconnected') {
      writeLine(tab, '');
      writeLine(tab, 'Disconnect the remote session before closing this tab.');
      return;
    }
    const wasActive = tab === getActiveTab(state);
    tab.dataDisposable?.dispose();
    tab.dataDisposable = null;
    disposeTabCapture(tab);
    if (state.splitTabId === tab.id) state.splitTabId = null;
    tab.terminal?.dispose();
    tab.element?.remove();
    state.terminalTabs = state.terminalTabs.filter((t) => t !== tab);
    if (!wasActive) {
      renderLayout();
      return;
    }
    const next = state.terminalTabs[0];
    if (next) {
      activateTab(next.id);
      return;
    }
    state.activeTabId = null;
    state.splitTabId = null;
    showActiveTab();
  }

  /** @param {string | null} id */
  function setSplitTab(id) {
    state.splitTabId = !id || id === getActiveTab(state)?.id ? null : id;
    renderLayout();
    void fitVisibleTerminals();
    activeTerminal(state)?.focus();
  }

  /** @param {TerminalTab} [tab] */
  function toggleSplitView(tab) {
    setSplitTab(nextSplitTabId(state.terminalTabs, getActiveTab(state), getSplitTab(state), tab));
  }

  /**
   * Fits the tab's emulator to its pane; a connected session gets the size at once, also when
   * it did not change.
   * @param {TerminalTab} tab
   */
  async function fitTerminal(tab) {
    const { terminal, fitAddon } = tab;
    if (!terminal || !fitAddon) return;
    fitAddon.fit();
    console.log(`Terminal resize: ${terminal.cols} cols x ${terminal.rows} rows`);
    if (tab.sshState !== 'connected' || !tab.sessionId) return;
    try {
      await invoke('ssh_resize', { sessionId: tab.sessionId, cols: terminal.cols, rows: terminal.rows });
    } catch (error) {
      console.error('Erro ao redimensionar PTY remoto:', error);
    }
  }

  async function fitVisibleTerminals() {
    for (const tab of getVisibleTabs(state)) await fitTerminal(tab);
  }

  /**
   * Status lines given while no tab was open and the emulator was still loading, in the order
   * they were given; once it has loaded they are written, and every line given meanwhile waits
   * behind them, so that none is lost or overtaken.
   * @type {string[]}
   */
  let waitingStatusLines = [];

  /** Writes a user-facing status line into the active tab, opening the tab "Local" when none is. @param {string} text */
  function writeStatusLine(text) {
    if (waitingStatusLines.length === 0 && (getActiveTab(state) || isEmulatorLoaded())) {
      writeStatusLineNow(text);
      return;
    }
    waitingStatusLines.push(text);
    if (waitingStatusLines.length > 1) return;
    loadEmulatorLibrary().then(() => {
      const lines = waitingStatusLines;
      waitingStatusLines = [];
      for (const line of lines) writeStatusLineNow(line);
    }, (error) => {
      // Only how many: a status line may carry what the user alone should see (a pairing code).
      console.error(`The terminal emulator did not load; ${waitingStatusLines.length} status lines could not be shown:`, error);
      waitingStatusLines = [];
    });
  }

  /** @param {string} text */
  function writeStatusLineNow(text) {
    if (!getActiveTab(state)) createLocalTab('Local');
    const tab = getActiveTab(state);
    if (tab) writeLine(tab, text);
  }

  return {
    // Resolves once a tab can be made: the same promise for every caller.
    whenEmulatorLoaded: loadEmulatorLibrary,
    writeLine,
    scrollTabBar,
    createTerminalTab,
    createLocalTab,
    activateTab,
    setTabState,
    closeTerminalTab,
    setSplitTab,
    toggleSplitView,
    applyTerminalLayout,
    renderTerminalTabs,
    refreshHeaderControls,
    fitTerminal,
    fitVisibleTerminals,
    writeStatusLine,
  };
}
