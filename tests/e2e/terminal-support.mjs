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
 * The active tab: its state, its emulator's lines (wrapped lines joined, blank lines at the end
 * dropped), the text of the line the cursor stands on, and the screen shown ('normal' or
 * 'alternate', where full-screen programs and multiplexers such as tmux draw).
 */
export const activeTab = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  if (!tab) return null;
  const shown = await lines(tab);
  const buffer = tab.terminal.buffer.active;
  return { state: tab.sshState, lines: shown, screen: buffer.type,
    cursorLine: buffer.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true) ?? '' };`);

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

/**
 * Connects the selected SSH device with the sshd's login (accepting its host key when asked) and
 * resolves once the login shell ("$ ") shows a fresh prompt under the connect's own lines, so that
 * what is typed next is echoed after a prompt.
 * @param {any} session
 * @param {{ env: Record<string, string> }} server
 * @param {{ trustHostKey?: boolean }} [options]
 */
export async function connectSsh(session, server, { trustHostKey = true } = {}) {
  // A tab used before still shows its earlier connections.
  const connects = (tab) => tab?.lines.filter((l) => l === 'SSH conectado.').length ?? 0;
  const before = connects(await activeTab(session));
  await session.findElement(By.id('connectSelectedButton')).click();
  await typeSshLogin(session, server, { trustHostKey });
  await waitForTab(session, (tab) => connects(tab) > before, 'the connect');
  // The login shell's first prompt may stand above the connect's lines: once the shell has
  // started, an empty line gives one where the cursor is.
  const prompts = (tab) => tab.lines.slice(tab.lines.findLastIndex((l) => l.includes('Conectando em ')))
    .filter((l) => /^\$ ?$/.test(l)).length;
  const started = await waitForTab(session, prompts, 'the login shell\'s prompt');
  await typeKeys(session, Key.ENTER);
  await waitForTab(session, (tab) => prompts(tab) > started && cursorLineMatches(/^\$ ?$/)(tab), 'the prompt after an empty line');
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
