import assert from 'node:assert/strict';
import { test } from 'node:test';
import xterm from '@xterm/xterm';
import { createPageState, newTerminalTabRecord } from '../../src/core/state.js';
import { createConnectFlow } from '../../src/terminal/connect.js';
import { terminalOptions } from '../../src/terminal/emulator-options.js';

const device = { id: 'r1', hostname: 'r1', managementIp: '10.0.0.1', connectionProtocol: 'telnet' };

function emulator() {
  return new xterm.Terminal({ ...terminalOptions, cols: 60, rows: 12, allowProposedApi: true });
}

/** @param {import('@xterm/xterm').Terminal} terminal @param {string} data */
function drawn(terminal, data) {
  return new Promise((resolve) => terminal.write(data, () => resolve(undefined)));
}

/** @param {import('@xterm/xterm').Terminal} terminal */
function screenLines(terminal) {
  const buffer = terminal.buffer.active;
  const lines = [];
  for (let i = 0; i < buffer.length; i += 1) lines.push(buffer.getLine(i)?.translateToString(true) ?? '');
  while (lines.at(-1) === '') lines.pop();
  return lines;
}

/** A disconnected tab of a device, the page's connect flow around it, and what the new session's first output found. */
function tabAfterSession() {
  const state = createPageState();
  state.inventoryDevices = [device];
  const tab = newTerminalTabRecord(state, { title: 'r1', device });
  tab.terminal = emulator();
  state.terminalTabs.push(tab);
  state.activeTabId = tab.id;
  /** @type {{ modes: object, screen: string, blink: unknown, convertEol: unknown } | null} */
  let seenAtFirstOutput = null;
  const connect = createConnectFlow(state, {
    invoke: async (command) => {
      assert.equal(command, 'telnet_connect_device');
      return { sessionId: 'session-2', message: 'Telnet session opened on 10.0.0.1:23 (r1)' };
    },
    tabs: /** @type {any} */ ({
      whenEmulatorLoaded: async () => {},
      activateTab: (id) => { state.activeTabId = id; },
      createTerminalTab: () => null,
      writeLine: (t, text) => t.terminal.writeln(text),
      renderTerminalTabs() {},
      setTabState: (t, next) => { t.sshState = next; if (next === 'disconnected') t.sessionId = null; },
      fitTerminal: async () => {},
      fitVisibleTerminals: async () => {},
    }),
    events: {
      // The new session's first output, and the emulator as that output finds it.
      replayHeldEvents: (t) => t.terminal.write('r1>', () => {
        seenAtFirstOutput = {
          modes: { ...t.terminal.modes },
          screen: t.terminal.buffer.active.type,
          blink: t.terminal.options.cursorBlink,
          convertEol: t.terminal.options.convertEol,
        };
      }),
      settleHeldEvents() {},
    },
    bindTerminalInput() {},
    renderSelectedDevice() {},
    markDeviceRecent: async () => {},
    getActiveWorkSession: () => null,
    attachTabToWorkSession: () => false,
    joinTabToWorkSession: async () => {},
    startSessionRecord() {},
    scheduleHistorySave() {},
    renderSessionHistory() {},
    confirm: () => false,
    showModal() {},
    hideModal() {},
  });
  return { tab, connect, seen: () => seenAtFirstOutput };
}

test('a tab connected again starts with a new tab\'s modes and keeps the earlier screen', async () => {
  const fresh = emulator();
  const defaults = { modes: { ...fresh.modes }, screen: 'normal', blink: true, convertEol: true };
  fresh.dispose();
  // What devices leave switched on when their session ends.
  const cases = [
    ['bracketed paste', '\x1b[?2004h'],
    ['cursor keys and keypad', '\x1b[?1h\x1b='],
    ['mouse reports', '\x1b[?1000h\x1b[?1006h'],
    ['mouse reports on every move', '\x1b[?1003h'],
    ['focus reports', '\x1b[?1004h'],
    ['insert and reverse wraparound, no wraparound', '\x1b[4h\x1b[?45h\x1b[?7l'],
    ['origin mode in a scroll region', '\x1b[3;6r\x1b[?6h'],
    ['synchronized output', '\x1b[?2026h'],
    ['steady cursor, line feeds without return', '\x1b[?12l\x1b[20l'],
    ['the alternate screen', '\x1b[?1049h\x1b[HFULL SCREEN'],
    ['all of them', '\x1b[?2004h\x1b[?1h\x1b=\x1b[?1003h\x1b[?1004h\x1b[4h\x1b[?12l\x1b[?1049h\x1b[HFULL SCREEN'],
  ];
  for (const [what, left] of cases) {
    const { tab, connect, seen } = tabAfterSession();
    await drawn(tab.terminal, 'r1> show clock\r\n12:00:00 UTC\r\n' + left);
    await drawn(tab.terminal, '\r\n[TELNET] Telnet disconnected\r\n\r\n$ connect\r\n');
    assert.equal(await connect.connectDevice({ reuseActiveTab: true }), true, what);
    await drawn(tab.terminal, '');
    assert.deepEqual(seen(), defaults, what);
    // Only the lines of a full-screen program go with its screen; the session before it stays.
    const shown = screenLines(tab.terminal).filter((line) => !line.startsWith('[TELNET]') && line !== '$ connect' && line !== '');
    assert.deepEqual(shown, [
      'r1> show clock',
      '12:00:00 UTC',
      'Conectando em r1 via TELNET...',
      'Telnet session opened on 10.0.0.1:23 (r1)',
      'r1>',
      'TELNET conectado.',
    ], what);
    tab.terminal.dispose();
  }
});
