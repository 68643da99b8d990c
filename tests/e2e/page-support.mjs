// Shared pieces of the page's end-to-end tests: the back end driven through halvion-invoke on
// a data folder, a window on a fresh data folder, a telnetd peer on loopback, and reading the page.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { By, Key, until } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const telnetd = process.env.HALVION_TELNETD;
const sshd = process.env.HALVION_TEST_SSHD;
const standInScript = process.env.HALVION_CLOUD_STAND_IN;

/** Runs commands through halvion-invoke on the data folder `dataHome`; resolves with the answers. */
export function invokeBackEnd(dataHome, commands) {
  return new Promise((resolve, reject) => {
    // A session history list holds whole recordings, each up to the page's stream limit.
    const options = { env: { ...process.env, XDG_DATA_HOME: dataHome }, maxBuffer: 512 * 1024 * 1024 };
    const child = execFile(invokeTool, [], options, (error, stdout) => {
      if (error) return reject(error);
      resolve(stdout.trim().split('\n').map((line) => JSON.parse(line)));
    });
    child.stdin.end(commands.map((c, i) => JSON.stringify({ id: i + 1, ...c })).join('\n') + '\n');
  });
}

/** Drops the installation token from the keyring (the disconnect does not reach the cloud). */
export async function unpair(dataHome) {
  const [answer] = await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_disconnect' }]);
  assert.equal(answer.ok?.paired, false, JSON.stringify(answer));
}

/** The texts of the elements with these ids. */
export async function texts(session, ids) {
  return session.executeScript(
    'return Object.fromEntries(arguments[0].map((id) => [id, document.getElementById(id)?.textContent]));', ids);
}

/**
 * A fresh data folder with its own driver and window; `setUp` runs on the folder first.
 * `options.env(dataHome)` gives more environment for the window; `options.opened(session)`
 * runs once the window is open. `options.firstStartPrompt`: "dismiss" (the default, an unpaired
 * folder: the first-start prompt is checked and closed, see `dismissFirstStartPrompt`) or "none"
 * (the folder is paired, or the suite looks at the prompt itself).
 * @param {(dataHome: string) => Promise<void>} [setUp]
 * @param {{ env?: (dataHome: string) => Record<string, string>, opened?: (session: any) => Promise<unknown>, firstStartPrompt?: 'dismiss' | 'none' }} [options]
 */
export function windowOnFreshData(setUp = async () => {}, options = {}) {
  const ctx = { dataHome: '', driver: null, session: null };
  before(async () => {
    ctx.dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-page-'));
    await setUp(ctx.dataHome);
    const dismiss = (options.firstStartPrompt ?? 'dismiss') === 'dismiss';
    // The installation's token lives in the test session's keyring, shared by every suite of a
    // run: an unpaired start must not find one left by another.
    if (dismiss) await unpair(ctx.dataHome);
    ctx.driver = await startDriver({ ...process.env, XDG_DATA_HOME: ctx.dataHome, ...options.env?.(ctx.dataHome) });
    ctx.session = await openWindow(ctx.driver, program);
    if (dismiss) await dismissFirstStartPrompt(ctx.session);
    await options.opened?.(ctx.session);
  });
  after(async () => {
    await closeWindow(ctx.session);
    await ctx.driver?.stop();
    if (!ctx.dataHome) return;
    await unpair(ctx.dataHome);
    await rm(ctx.dataHome, { recursive: true, force: true });
  });
  return ctx;
}

/** The text of a tab's emulator by line (wrapped lines joined, cells never written left out), blank lines at the end dropped. */
/**
 * Measures a flood in the page: how fast the page draws the session's output while it floods,
 * and then how much output it still draws between the user's act (`mark`: 'ctrl-c', a Ctrl-C
 * typed into an emulator, or 'disconnect', a click on the Disconnect button) and the moment the
 * act shows: an `ssh-output` whose text holds `endText` is drawn, or an `ssh-status` that holds
 * it arrives (the tab's state changes with it). What the page draws after the act (or has yet
 * to draw when the status comes) was on its way to the screen. Read it with readFloodMeter.
 */
export async function startFloodMeter(session, mark, endEvent, endText) {
  await inPage(session, `
    const [mark, endEvent, endText] = args;
    window.__floodMeterStop?.();
    // Bytes of output the page was given and has drawn; the drawn count at the act.
    const meter = window.__floodMeter = { startedAt: performance.now(), given: 0, drawn: 0, markedAt: 0, drawnAtMark: 0,
      givenAtShown: 0, shownAt: 0 };
    const terminalOf = (sessionId) => bridge.state.terminalTabs.find((tab) => tab.sessionId === sessionId)?.terminal;
    // One empty write after a turn's output tells when the emulator has drawn all of it.
    let counting = false;
    const countDrawn = (terminal) => {
      if (counting || !terminal) return;
      counting = true;
      queueMicrotask(() => {
        counting = false;
        const given = meter.given;
        terminal.write('', () => { meter.drawn = given; });
      });
    };
    let tail = '';
    let ended = false;
    const show = () => { meter.givenAtShown = meter.given; meter.shownAt = performance.now(); };
    const take = (name, text, sessionId) => {
      if (name === 'ssh-output' && !ended) {
        meter.given += text.length;
        countDrawn(terminalOf(sessionId));
      }
      if (!meter.markedAt || ended || name !== endEvent) return;
      // A text the remote sent may come cut in two outputs.
      tail = name === 'ssh-output' ? (tail + text).slice(-(endText.length + 4096)) : text;
      if (!tail.includes(endText)) return;
      ended = true;
      const terminal = name === 'ssh-output' && terminalOf(sessionId);
      // Output shows once its emulator has drawn it and the frame after that is painted.
      if (terminal) terminal.write('', () => requestAnimationFrame(show));
      else show();
    };
    const stops = await Promise.all(['ssh-output', 'ssh-status'].map((name) =>
      bridge.listen(name, ({ payload }) => take(name, String(payload?.data ?? payload?.message ?? ''), payload?.sessionId))));
    // A benchmark that acts through the page itself marks the moment with this.
    window.__floodMeterMark = () => {
      if (meter.markedAt) return;
      meter.markedAt = performance.now();
      meter.drawnAtMark = meter.drawn;
    };
    const onMark = (event) => {
      const ours = mark === 'ctrl-c'
        ? event.type === 'keydown' && event.ctrlKey && event.key.toLowerCase() === 'c'
        : event.type === 'click' && event.target.closest?.('#disconnectButton');
      if (ours) window.__floodMeterMark();
    };
    document.addEventListener('keydown', onMark, true);
    document.addEventListener('click', onMark, true);
    window.__floodMeterStop = () => {
      for (const stop of stops) stop();
      document.removeEventListener('keydown', onMark, true);
      document.removeEventListener('click', onMark, true);
    };`, mark, endEvent, endText);
}

/**
 * The flood meter's reading once the act showed (null if it has not within `waitMs`):
 * `drawnPerSecond`, the bytes a second the page drew before the act (under a flood, as fast as
 * it draws: the back end sends no faster); `after`, the bytes given to the page that it had
 * not drawn at the act, up to the moment the act showed; `ms`, from the act until it showed.
 */
export async function readFloodMeter(session, waitMs = 5000) {
  return inPage(session, `
    const meter = window.__floodMeter;
    // The frame that shows the output may still be on its way after the emulator drew it.
    for (const until = performance.now() + args[0]; !meter?.shownAt && performance.now() < until;) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    if (!meter?.shownAt) return null;
    window.__floodMeterStop();
    return { drawnPerSecond: meter.drawnAtMark / ((meter.markedAt - meter.startedAt) / 1000),
      after: meter.givenAtShown - meter.drawnAtMark, ms: meter.shownAt - meter.markedAt };`, waitMs);
}

export const tabLinesScript = `
  const lines = async (tab) => {
    await new Promise((resolve) => tab.terminal.write('', resolve));
    const buffer = tab.terminal.buffer.active;
    const out = [];
    for (let i = 0; i < buffer.length; i += 1) {
      const line = buffer.getLine(i);
      // A line the emulator wrapped at its width continues the one before.
      if (line.isWrapped && out.length) out[out.length - 1] += line.translateToString(true);
      else out.push(line.translateToString(true));
    }
    while (out.length && out[out.length - 1] === '') out.pop();
    return out;
  };`;


/** A device record on loopback, its login asked for at connect. */
export const loopbackDevice = (id, protocol, port) => ({
  id, hostname: id, managementIp: '127.0.0.1', connectionProtocol: protocol, connectionPort: port,
  credentialId: 'ask-at-connect', vendor: '', model: '', role: 'lab', location: 'loopback', os: '', uptime: '',
  status: 'online', group: 'Lab', tags: [],
});

/**
 * Starts the test sshd (HALVION_TEST_SSHD) in a fresh folder named after `prefix`, with the
 * sshd_config lines `config` before its own. Fills `server` with its folder and its server.env;
 * where it cannot run here (exit 77), `server.skipped` says why.
 * @param {{ dir: string, skipped: string, env: Record<string, string> }} server
 * @param {string} prefix
 * @param {string[]} [config]
 */
export async function startTestSshd(server, prefix, config = []) {
  server.dir = await mkdtemp(path.join(os.tmpdir(), prefix));
  try {
    await promisify(execFile)(sshd, ['start', server.dir, ...config]);
  } catch (error) {
    if (error.code !== 77) throw error;
    server.skipped = String(error.stderr).trim();
    return;
  }
  server.env = Object.fromEntries((await readFile(path.join(server.dir, 'server.env'), 'utf8'))
    .trim().split('\n').map((line) => line.split(/=(.*)/s).slice(0, 2)));
}

/** Stops a server startTestSshd started and removes its folder. */
export async function stopTestSshd(server) {
  if (!server.dir) return;
  await promisify(execFile)(sshd, ['stop', server.dir]).catch(() => {});
  await rm(server.dir, { recursive: true, force: true });
}

/**
 * Waits until the login dialog is shown with the focus in its user field (keys typed before
 * that go to the terminal or are lost while the dialog fades in); resolves with the dialog.
 */
export async function waitForLoginDialog(session) {
  const dialog = await session.findElement(By.id('transientCredentialModal'));
  await session.wait(until.elementIsVisible(dialog), 20_000);
  await session.wait(async () => (await session.executeScript('return document.activeElement.id')) === 'transientCredentialUsername', 20_000);
  return dialog;
}

/**
 * Answers the login dialog of a connect under way with the test sshd's user and accepts its
 * host key (unless `trustHostKey` is false: the window trusts it already).
 * @param {any} session
 * @param {{ env: Record<string, string> }} server
 * @param {{ trustHostKey?: boolean }} [options]
 */
export async function typeSshLogin(session, server, { trustHostKey = true } = {}) {
  await waitForLoginDialog(session);
  await session.findElement(By.id('transientCredentialUsername')).sendKeys(server.env.USER);
  await session.findElement(By.id('transientCredentialPassword')).sendKeys(server.env.PASSWORD, Key.ENTER);
  if (!trustHostKey) return;
  // The key exchange comes first: on a busy machine it takes a while.
  await session.wait(until.alertIsPresent(), 30_000);
  await (await session.switchTo().alert()).accept();
}

/**
 * Starts the telnetd peer (HALVION_TELNETD) in a fresh folder named after `prefix`, with the
 * account `user` logging in with `password`. Fills `peer` with its folder and port; where the
 * peer cannot run here (exit 77), `peer.skipped` says why and there is no port.
 * @param {{ dir: string, port: number, skipped: string }} peer
 */
export function startTelnetPeer(peer, prefix, user, password) {
  return runTelnetPeer(peer, prefix, ['start', user], `${password}\n`);
}

/**
 * Starts the telnetd peer's device whose lines are all taken: every connection gets
 * "% All lines are busy" and is closed. Fills `peer` as startTelnetPeer does.
 * @param {{ dir: string, port: number, skipped: string }} peer
 */
export function startBusyTelnetPeer(peer, prefix) {
  return runTelnetPeer(peer, prefix, ['busy'], '');
}

async function runTelnetPeer(peer, prefix, [command, ...rest], input) {
  peer.dir = await mkdtemp(path.join(os.tmpdir(), prefix));
  const started = execFile(telnetd, [command, peer.dir, ...rest]);
  started.stdin.end(input);
  let out = '';
  let err = '';
  started.stdout.on('data', (d) => { out += d; });
  started.stderr.on('data', (d) => { err += d; });
  const [code] = await new Promise((resolve) => started.on('exit', (...a) => resolve(a)));
  if (code === 77) {
    peer.skipped = err.trim();
    return;
  }
  assert.equal(code, 0, err);
  peer.port = Number(out.trim());
}

/** Stops a peer startTelnetPeer started and removes its folder. */
export async function stopTelnetPeer(peer) {
  if (!peer.dir) return;
  await promisify(execFile)(telnetd, ['stop', peer.dir]).catch(() => {});
  await rm(peer.dir, { recursive: true, force: true });
}

/**
 * Waits until `predicate` holds for what `readTab(session)` answers, and resolves with that
 * answer; the error names `what` and the last lines seen.
 */
export async function waitForTabState(session, readTab, predicate, what, ms = 15_000) {
  let seen;
  await session.wait(async () => predicate(seen = await readTab(session)), ms)
    .catch(() => { throw new Error(`timed out waiting for ${what}: ${JSON.stringify(seen?.lines?.slice(-6))}`); });
  return seen;
}

/**
 * An unpaired window's first start: shortly after start-up the page writes its authorization
 * prompt into a new tab "Local" and opens Cloud Settings. Checks both exactly, then closes the
 * dialog and that tab with their own close buttons, leaving the empty terminal area a suite
 * starts from (the next tab made is terminal-tab-2).
 */
export async function dismissFirstStartPrompt(session) {
  await session.wait(() => session.executeScript("return document.getElementById('cloudSettingsModal').classList.contains('show');"),
    10_000).catch(async () => {
    const seen = await inPage(session, `${tabLinesScript}
      return { dialogs: [...document.querySelectorAll('.modal.show')].map((m) => m.id), cloud: bridge.state.cloudStatus,
        tabs: await Promise.all(bridge.state.terminalTabs.map(async (t) => [t.id, t.title, await lines(t)])) };`);
    throw new Error(`no first-start Cloud Settings dialog: ${JSON.stringify(seen)}`);
  });
  // The prompt's status line opened the tab "Local" once the emulator had loaded (the benches
  // also drive builds that loaded it at start-up, without this wait).
  const seen = await inPage(session, `${tabLinesScript}
    await bridge.tabs.whenEmulatorLoaded?.();
    return { tabs: bridge.state.terminalTabs.map((t) => [t.id, t.title]), lines: await lines(bridge.state.terminalTabs[0]) };`);
  assert.deepEqual(seen, {
    tabs: [['terminal-tab-1', 'Local']],
    lines: ['Halvion', '', '$ Authorize this Terminal CLI before starting your first Work Session.'],
  });
  await closeDialog(session, 'cloudSettingsModal');
  await session.wait(() => session.executeScript(
    "return !document.querySelector('.modal-backdrop') && !document.body.classList.contains('modal-open');"),
  5000, 'the backdrop to go');
  await session.findElement(By.css('.terminal-tab[data-tab-id="terminal-tab-1"] .terminal-tab-close')).click();
  await session.wait(async () => (await session.executeScript(
    "return document.getElementById('terminal').className;")) === 'terminal-area empty', 5000, 'the Local tab to close');
}

/**
 * Waits until the dialog `id` is shown and has stopped moving. Its shown event does not tell: on
 * a loaded machine Bootstrap's fallback timer can fire it before the dialog's slide-in has ended,
 * and a click on one of its buttons then lands where the button was a moment before.
 */
export async function waitForDialogSettled(session, id) {
  const unsettled = await inPage(session, `
    const dialog = document.getElementById(args[0]);
    // The opening transitions: the dialog fades in and its box slides down.
    const moving = () => [dialog, dialog.querySelector('.modal-dialog')].flatMap((e) => e?.getAnimations() ?? [])
      .filter((a) => a.playState === 'running' || a.pending);
    const end = Date.now() + 8000;
    for (;;) {
      const running = moving();
      if (dialog.classList.contains('show') && running.length === 0) return null;
      if (Date.now() > end) {
        return { shown: dialog.classList.contains('show'), running: running.map((a) => \`\${a.transitionProperty ?? a.animationName} \${a.playState}\`) };
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }`, id);
  if (unsettled) throw new Error(`the dialog ${id} did not settle: ${JSON.stringify(unsettled)}`);
}

/** Runs a page action (an expression, awaited) that opens the dialog `id`; resolves once the dialog is shown, has taken focus and stands still. */
export async function openDialog(session, id, action) {
  await inPage(session, `
    const shown = new Promise((resolve) => document.getElementById(args[0]).addEventListener('shown.bs.modal', resolve, { once: true }));
    await ${action};
    await shown;`, id);
  await waitForDialogSettled(session, id);
}

/** Closes the dialog `id` with its close button and waits until it has gone. */
export async function closeDialog(session, id) {
  // A click while the dialog is still fading in is ignored by it: click until it has gone.
  await session.wait(async () => {
    const state = await session.executeScript(`const dialog = document.getElementById(arguments[0]);
      return { shown: dialog.classList.contains('show'), gone: getComputedStyle(dialog).display === 'none' };`, id);
    if (state.gone) return true;
    if (state.shown) await session.findElement(By.css(`#${id} .btn-close`)).click();
    await sleep(200);
    return false;
  }, 10_000, `the dialog ${id} to close`);
}

/**
 * The cloud back-end stand-in (HALVION_CLOUD_STAND_IN) on a free loopback port, its state in
 * memory, with `args` added; it ends when its stdin closes (`stop`). Resolves with the child,
 * its URL and `control(name, body)`, which calls its test switch: a GET without a body, a POST
 * of the body as JSON with one; it resolves with the answer's JSON.
 * @param {string[]} [args]
 * @returns {Promise<{ child: import('node:child_process').ChildProcess, url: string,
 *   control: (name: string, body?: unknown) => Promise<any>, stop: () => void }>}
 */
export function startCloudStandIn(args = []) {
  const child = spawn(standInScript, ['--port', '0', '--db', ':memory:', '--test-control', '--stop-on-stdin-eof', ...args],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.once('error', reject);
    createInterface({ input: child.stdout }).once('line', (line) => {
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(line);
      if (!m) return reject(new Error(`stand-in said ${line}`));
      const url = m[1];
      const control = async (name, body) => {
        const response = await fetch(`${url}/_stand-in/${name}`, body === undefined ? {} : {
          method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
        return response.json();
      };
      resolve({ child, url, control, stop: () => { child.stdin?.end(); } });
    });
  });
}
