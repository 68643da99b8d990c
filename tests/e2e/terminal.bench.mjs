// Benchmark of terminal output in the real web view (not a test): MB/s of "ssh-output" events
// from the shell into a tab's emulator through the page's routing, against a bare
// `terminal.write` of the same bytes in the same page. The emulator keeps its own DOM renderer:
// measured here against the WebGL add-on, which was slower under this web view.
//
// With the program, halvion-invoke and test-sshd also the keystroke latency: a key typed into
// a tab connected to a loopback sshd, through `ssh_write`, until its echo is drawn (median).
//
//   scripts/with-test-env node tests/e2e/terminal.bench.mjs <halvion-shell-host> [<halvion> <halvion-invoke> <test-sshd>]
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const [host, program, invokeTool, sshdScript] = process.argv.slice(2);
if (!host) {
  console.error('usage: node terminal.bench.mjs <halvion-shell-host> [<halvion> <halvion-invoke> <test-sshd>]');
  process.exit(2);
}

async function measure(session, path, count, bytes) {
  return inPage(session, `
    const [path, count, bytes] = args;
    const { tabs, state } = bridge;
    await tabs.whenEmulatorLoaded?.(); // a build that loaded it at start-up has no such wait
    const tab = tabs.createLocalTab('bench');
    await new Promise((r) => tab.terminal.write('\\x1bc', r));
    const flushed = () => new Promise((r) => tab.terminal.write('', r));
    const sessionId = 'session-bench-' + state.nextTabNumber;
    let started;
    if (path === 'events') {
      // A connected tab of a device, as the connect flow leaves it: its capture records every
      // chunk into the tab's recording.
      tab.device = { id: 'bench', hostname: 'bench', managementIp: '127.0.0.1', connectionProtocol: 'ssh' };
      tab.sessionId = sessionId;
      tabs.setTabState(tab, 'connected');
      let seen = 0;
      let finish;
      const all = new Promise((r) => { finish = r; });
      const stop = await bridge.listen('ssh-output', () => { seen += 1; if (seen === count) finish(); });
      started = performance.now();
      await bridge.invoke('emit_events', { event: 'ssh-output', count, bytes, sessionId });
      await all;
      await flushed();
      stop();
    } else {
      const data = 'x'.repeat(bytes);
      started = performance.now();
      for (let i = 0; i < count; i += 1) tab.terminal.write(data);
      await flushed();
    }
    const seconds = (performance.now() - started) / 1000;
    tabs.setTabState(tab, 'disconnected');
    tabs.closeTerminalTab(tab);
    return { megabytes: count * bytes / 1e6, seconds, mbPerSecond: count * bytes / 1e6 / seconds };
  `, path, count, bytes);
}

const driver = await startDriver();
let session;
try {
  session = await openWindow(driver, host);
  // HALVION_BENCH_CHUNKS: fewer where the machine is slow (each measurement runs in one script
  // call, which the driver ends after ten seconds).
  const count = Number(process.env.HALVION_BENCH_CHUNKS ?? 4000);
  const bytes = 4096;
  {
    await measure(session, 'bare', 500, bytes); // warm-up
    const runs = [];
    // Interleaved pairs, their median: the machine's other load comes and goes.
    for (let i = 0; i < 9; i += 1) {
      const bare = await measure(session, 'bare', count, bytes);
      const events = await measure(session, 'events', count, bytes);
      runs.push({ bare: bare.mbPerSecond, events: events.mbPerSecond, ratio: bare.mbPerSecond / events.mbPerSecond });
    }
    const median = (key) => runs.map((r) => r[key]).sort((a, b) => a - b)[runs.length >> 1];
    // The time ratio: how much longer the same bytes take through events than written bare.
    console.log(JSON.stringify({
      megabytes: count * bytes / 1e6, runs: runs.length,
      bareMBps: +median('bare').toFixed(1), eventsMBps: +median('events').toFixed(1),
      medianTimeRatioEventsOverBare: +median('ratio').toFixed(2),
      ratios: runs.map((r) => +r.ratio.toFixed(2)),
    }));
  }
} finally {
  await closeWindow(session);
  await driver.stop();
}

async function keystrokeLatency() {
  process.env.HALVION_INVOKE = invokeTool;
  process.env.HALVION_TEST_SSHD = sshdScript;
  const {
    dismissFirstStartPrompt, invokeBackEnd, loopbackDevice, startTestSshd, stopTestSshd, unpair, waitForLoginDialog,
  } = await import('./page-support.mjs');
  const server = { dir: '', skipped: '', env: {} };
  await startTestSshd(server, 'halvion-bench-sshd-');
  if (server.skipped) {
    await stopTestSshd(server);
    throw new Error(`the test sshd cannot run here: ${server.skipped}`);
  }
  const { env } = server;
  const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-bench-'));
  const d = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
  let s2;
  try {
    await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('bench', 'ssh', Number(env.PORT)) } },
      { cmd: 'ssh_trust_host_key', args: { host: '127.0.0.1', port: Number(env.PORT), fingerprint: env.FINGERPRINT } },
    ]);
    // A fresh folder starts unpaired: the first-start Cloud Settings prompt covers the window
    // until it is closed, and a token left in the keyring by another run would skip it.
    await unpair(dataHome);
    s2 = await openWindow(d, program);
    await dismissFirstStartPrompt(s2);
    await s2.findElement(By.id('connectSelectedButton')).click();
    await waitForLoginDialog(s2);
    await s2.findElement(By.id('transientCredentialUsername')).sendKeys(env.USER);
    await s2.findElement(By.id('transientCredentialPassword')).sendKeys(env.PASSWORD, Key.ENTER);
    const result = await inPage(s2, `
      const { state } = bridge;
      const deadline = Date.now() + 15000;
      while (state.terminalTabs[0]?.sshState !== 'connected' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      const tab = state.terminalTabs[0];
      await new Promise((r) => setTimeout(r, 1000)); // the shell's prompt
      const samples = [];
      for (let i = 0; i < 60; i += 1) {
        const ch = String.fromCharCode(97 + (i % 26));
        let echoed;
        const seen = new Promise((r) => { echoed = r; });
        const stop = await bridge.listen('ssh-output', ({ payload }) => { if (String(payload.data).includes(ch)) echoed(); });
        const started = performance.now();
        tab.terminal.input(ch, true);
        await seen;
        await new Promise((r) => tab.terminal.write('', r));
        await new Promise((r) => requestAnimationFrame(() => r()));
        samples.push(performance.now() - started);
        stop();
        tab.terminal.input('\x7f', true);
        await new Promise((r) => setTimeout(r, 30));
      }
      samples.sort((a, b) => a - b);
      return { keys: samples.length, medianMs: samples[samples.length >> 1], p90Ms: samples[Math.floor(samples.length * 0.9)] };
    `);
    console.log(JSON.stringify({ keystrokeToDrawnEcho: result }));
  } finally {
    await closeWindow(s2);
    await d.stop();
    await stopTestSshd(server);
    await rm(dataHome, { recursive: true, force: true });
  }
}

if (program && invokeTool && sshdScript) await keystrokeLatency();

