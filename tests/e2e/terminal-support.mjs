// Driving a terminal tab of the real window as an engineer does: reading what its emulator shows,
// typing into it, and waiting for what the device shows next. Every wait follows the screen, never
// a clock, and its limit leaves room for a machine that is busy with other builds and tests: a
// limit only bounds a hang, so a generous one costs nothing when the device answers.
import assert from 'node:assert/strict';
import { writeFile, chown, stat } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startTestSshd, stopTestSshd, tabLinesScript, typeSshLogin, waitForTabState, windowOnFreshData,
} from './page-support.mjs';

/** How long the device may take to show what a step waits for. */
export const DEVICE_WAIT_MS = 60_000;

/**
 * The active tab: its state and session, its emulator's lines (wrapped lines joined, blank lines at the end
 * dropped), the text of the line the cursor stands on, the screen shown ('normal' or
 * 'alternate', where full-screen programs and multiplexers such as tmux draw), and whether the
 * cursor has left the line where the last `typeLine` was typed.
 */
export const activeTab = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  if (!tab) return null;
  const shown = await lines(tab);
  const buffer = tab.terminal.buffer.active;
  const mark = window.__typedLineMark;
  return { state: tab.sshState, sessionId: tab.sessionId ?? null, lines: shown, screen: buffer.type,
    cursorLine: buffer.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true) ?? '',
    // A marked line scrolled out of the emulator's memory lies far behind the cursor; marks are
    // made on the normal screen, so a switch to the other screen has left the line too.
    pastMark: !mark || mark.isDisposed || buffer.type !== 'normal' || mark.line < buffer.baseY + buffer.cursorY };`);

/** Waits until `predicate` holds for the active tab. */
export const waitForTab = (session, predicate, what, ms = DEVICE_WAIT_MS) => waitForTabState(session, activeTab, predicate, what, ms);

/** Whether the active tab's cursor stands on a line that `pattern` matches (a prompt, mostly). */
export const cursorLineMatches = (pattern) => (tab) => pattern.test(tab?.cursorLine ?? '');

/** Whether the active tab's last line that shows anything matches `pattern`. */
export const lastLineMatches = (pattern) => (tab) => pattern.test(tab?.lines.at(-1) ?? '');

/** Types into the active tab's emulator, as keys of the X server's keyboard reach it. */
export async function typeKeys(session, ...typed) {
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...typed).perform();
}

/**
 * Types `text` and Enter where the active tab's cursor stands, and waits until the cursor has left
 * that line (the device took the line) and `shown` holds for the tab. What the screen showed
 * before the line cannot answer for it, however alike.
 */
export async function typeLine(session, text, shown, what = text, ms = DEVICE_WAIT_MS) {
  await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
    window.__typedLineMark?.dispose();
    // The emulator marks lines of its normal screen only.
    window.__typedLineMark = tab.terminal.buffer.active.type === 'normal' ? tab.terminal.registerMarker(0) : undefined;`);
  await typeKeys(session, text, Key.ENTER);
  return waitForTab(session, (tab) => tab.pastMark && shown(tab), what, ms);
}

/** Pastes `text` into the active tab as the emulator pastes (line ends as Enter, bracketed where the device asked). */
export const pasteText = (session, text) => inPage(session, `
  bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId).terminal.paste(args[0]);`, text);

/** The recordings stored in the data folder. */
export async function storedHistory(dataHome) {
  const [answer] = await invokeBackEnd(dataHome, [{ cmd: 'session_history_list' }]);
  assert.ok(answer.ok, JSON.stringify(answer));
  return answer.ok;
}

/** The id of the active tab's recording, none when it has none. */
export const activeRecordingId = (session) => inPage(session,
  'return bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId)?.sessionRecord?.id ?? null;');

/** Waits until the recording `id` is stored as ended (its last save is on its way when the tab disconnects); resolves with it. */
export async function endedRecording(dataHome, id) {
  const deadline = Date.now() + DEVICE_WAIT_MS;
  for (;;) {
    const recording = (await storedHistory(dataHome)).find((r) => r.id === id);
    if (recording?.status === 'ended') return recording;
    if (Date.now() > deadline) throw new Error(`the recording ${id} was not stored as ended: ${JSON.stringify(recording?.status)}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** Clicks the toolbar's Disconnect (its own click: a notice of the Work Session panel may lie over it) and waits for the tab to say so. */
export async function disconnectTab(session) {
  await session.executeScript("document.getElementById('disconnectButton').click();");
  await waitForTab(session, (tab) => tab.state === 'disconnected', 'the disconnect');
}

/**
 * Disconnects the active tab where it is connected and closes it, so that the next connect starts
 * in a new tab: an emulator keeps the modes the last device set (bracketed paste, for one).
 */
export async function closeActiveTab(session) {
  const tab = await activeTab(session);
  if (!tab) return;
  if (tab.state !== 'disconnected') await disconnectTab(session);
  const id = await inPage(session, 'return bridge.state.activeTabId;');
  await session.findElement(By.css(`.terminal-tab[data-tab-id="${id}"] .terminal-tab-close`)).click();
  await session.wait(async () => !(await inPage(session, 'return bridge.state.terminalTabs.map((t) => t.id);')).includes(id),
    DEVICE_WAIT_MS, 'the tab to close');
}

/**
 * A window on fresh data whose inventory holds one SSH device, `id`, on a throw-away sshd that
 * ends with the suite; `homeFiles` are written into the sshd user's home, owned by that user.
 * @param {string} id
 * @param {string} prefix
 * @param {Record<string, string>} [homeFiles]
 */
export function windowWithSshDevice(id, prefix, homeFiles = {}) {
  const server = { dir: '', skipped: '', env: {} };
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTestSshd(server, prefix);
    if (server.skipped) return;
    const home = path.join(server.dir, 'home');
    const { uid, gid } = await stat(home);
    for (const [name, text] of Object.entries(homeFiles)) {
      await writeFile(path.join(home, name), text);
      await chown(path.join(home, name), uid, gid);
    }
    const [saved] = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice(id, 'ssh', Number(server.env.PORT)) } },
    ]);
    assert.ok(saved.ok, JSON.stringify(saved));
  });
  after(() => stopTestSshd(server));
  return { server, ctx };
}

/** Starts connecting the inventory's device `deviceId` as its row's connect does. */
export const startConnect = (session, deviceId) => inPage(session,
  'void bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === args[0]));', deviceId);

/** The lines a tab shows since its last connect began (a tab used before still shows its earlier connections). */
export const sinceConnect = (tab) => tab.lines.slice(Math.max(0, tab.lines.findLastIndex((l) => l.includes('Conectando em '))));

/**
 * Runs `connect` and waits until the active tab holds a new connection and `shown` holds for its
 * lines since the connect began.
 * @param {any} session
 * @param {() => Promise<unknown>} connect
 * @param {(lines: string[]) => boolean} shown
 */
export async function newConnection(session, connect, shown, what) {
  const known = await inPage(session, 'return bridge.state.terminalTabs.map((t) => t.sessionId).filter(Boolean);');
  await connect();
  return waitForTab(session, (tab) => tab.state === 'connected' && tab.sessionId && !known.includes(tab.sessionId)
    && shown(sinceConnect(tab)), what);
}

/**
 * Connects an SSH device (the selected one, or `deviceId`) with the sshd's login (accepting its
 * host key when asked) and resolves once the login shell ("$ ") shows a fresh prompt under the
 * connect's own lines, so that what is typed next is echoed after a prompt.
 * @param {any} session
 * @param {{ env: Record<string, string> }} server
 * @param {{ trustHostKey?: boolean, deviceId?: string }} [options]
 */
export async function connectSsh(session, server, { trustHostKey = true, deviceId = '' } = {}) {
  // The login shell's first prompt may stand above the connect's last line, or share a line with
  // one of them.
  await newConnection(session, async () => {
    if (deviceId) await startConnect(session, deviceId);
    else await session.findElement(By.id('connectSelectedButton')).click();
    await typeSshLogin(session, server, { trustHostKey });
  }, (lines) => lines.includes('SSH conectado.') && lines.some((l) => /^\$(\s|$)/.test(l)), 'the connect and the login shell\'s prompt');
  // An empty line gives a prompt where the cursor is.
  await typeLine(session, '', cursorLineMatches(/^\$ ?$/), 'the prompt after an empty line');
}

/**
 * Every raw stream of these recordings with its two directions each put together, so that a text
 * typed or shown in pieces is found whole.
 */
export function joinedStreams(recordings) {
  return recordings.flatMap((recording) => {
    const chunks = String(recording.rawTerminalStream ?? recording.raw_terminal_stream ?? '').split('\n')
      .filter(Boolean).map((l) => { try { return JSON.parse(l); } catch { return { direction: 'line', data: l }; } });
    return ['input', 'output', 'line'].map((d) => chunks.filter((c) => c.direction === d).map((c) => c.data).join(''));
  });
}
