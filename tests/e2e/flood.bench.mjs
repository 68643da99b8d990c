// Benchmark of a flood over SSH in the real window (not a test): how long a Ctrl-C takes to
// bring the prompt back while `yes` floods the tab, against plain `xterm -sl 10000` running
// `ssh -tt` to the same sshd on the same display, in pairs of the same run (their median
// ratio); and how long a disconnect takes to show in the flooding tab.
//
// Our window: from the Ctrl-C typed into the tab's emulator until it has drawn the answer of
// the line typed after it. xterm: from the Ctrl-C sent with xdotool until xterm shows the
// window title that the same line sets (xterm handles it once it has taken everything before).
//
//   scripts/with-test-env node tests/e2e/flood.bench.mjs <halvion> <halvion-invoke> <test-sshd> [pairs]
// Needs xterm and xdotool on PATH.
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { By, Key } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow, startDriver, waitUntil } from './harness.mjs';

const run = promisify(execFile);
const [program, invokeTool, sshdScript, pairsArg] = process.argv.slice(2);
if (!program || !invokeTool || !sshdScript) {
  console.error('usage: node flood.bench.mjs <halvion> <halvion-invoke> <test-sshd> [pairs]');
  process.exit(2);
}
const pairs = Number(pairsArg ?? 5);
// Both terminals flood this long before the Ctrl-C.
const floodMs = 6000;
process.env.HALVION_INVOKE = invokeTool;
process.env.HALVION_TEST_SSHD = sshdScript;
const {
  dismissFirstStartPrompt, invokeBackEnd, loopbackDevice, readFloodMeter, startFloodMeter, startTestSshd, stopTestSshd, unpair,
  waitForLoginDialog,
} = await import('./page-support.mjs');

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const waitFor = (read, what, ms = 120_000) => waitUntil(read, what, ms, 10);

/** Our window, connected to the device in its first tab. */
async function openOurs(server, dataHome) {
  const { env } = server;
  await invokeBackEnd(dataHome, [
    { cmd: 'inventory_save_device', args: { device: loopbackDevice('bench', 'ssh', Number(env.PORT)) } },
    { cmd: 'ssh_trust_host_key', args: { host: '127.0.0.1', port: Number(env.PORT), fingerprint: env.FINGERPRINT } },
  ]);
  await unpair(dataHome);
  const driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
  const session = await openWindow(driver, program);
  await dismissFirstStartPrompt(session);
  return { driver, session };
}

async function connectOurs(session, env) {
  await waitFor(() => session.executeScript("return !document.querySelector('.modal-backdrop');"), 'the backdrop');
  await session.findElement(By.id('connectSelectedButton')).click();
  await waitForLoginDialog(session);
  await session.findElement(By.id('transientCredentialUsername')).sendKeys(env.USER);
  await session.findElement(By.id('transientCredentialPassword')).sendKeys(env.PASSWORD, Key.ENTER);
  await waitFor(() => inPage(session, "return bridge.state.terminalTabs.at(-1)?.sshState === 'connected';"), 'the connect');
  await sleep(1000);
}

async function typeOurs(session, ...keys) {
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...keys).perform();
}

async function ctrlCOurs(session, round) {
  await typeOurs(session, `yes 'flood ${round} GigabitEthernet0/0/1 up up'`, Key.ENTER);
  await sleep(2000);
  await startFloodMeter(session, 'ctrl-c', 'ssh-output', `done-${1000 + round}`);
  await sleep(floodMs - 2000);
  // Typed through the emulator's own input, as its key handler does: the driver's key events
  // take their own while under a flood, and xdotool types in a few milliseconds.
  await inPage(session, `
    const tab = bridge.state.terminalTabs.at(-1);
    window.__floodMeterMark();
    tab.terminal.input('\\x03', true);
    tab.terminal.input(args[0], true);`, `echo done-$((1000+${round}))\r`);
  return waitFor(() => readFloodMeter(session, 1000), 'the prompt after the Ctrl-C');
}

async function disconnectOurs(session, env, round) {
  await connectOurs(session, env);
  await typeOurs(session, `yes 'flood ${round} GigabitEthernet0/0/1 up up'`, Key.ENTER);
  await sleep(2000);
  await startFloodMeter(session, 'disconnect', 'ssh-status', 'SSH disconnected');
  await sleep(floodMs - 2000);
  await session.findElement(By.id('disconnectButton')).click();
  return waitFor(() => readFloodMeter(session, 1000), 'the disconnect');
}

const xdotool = async (...args) => (await run('xdotool', args)).stdout.trim();

/** xterm running `ssh -tt` to the same server, logged in. */
async function openXterm(server, scratch) {
  const { env } = server;
  const askpass = path.join(scratch, 'askpass');
  await writeFile(askpass, `#!/bin/sh\necho '${env.PASSWORD}'\n`);
  await chmod(askpass, 0o700);
  const child = spawn('xterm', ['-sl', '10000', '-geometry', '120x40', '-title', 'xterm-bench', '-e', 'ssh', '-tt',
    '-p', env.PORT, '-o', 'StrictHostKeyChecking=no', '-o', 'UserKnownHostsFile=/dev/null',
    '-o', 'PreferredAuthentications=password', `${env.USER}@127.0.0.1`], {
    env: { ...process.env, SSH_ASKPASS: askpass, SSH_ASKPASS_REQUIRE: 'force' }, stdio: 'ignore',
  });
  const window = await waitFor(async () => {
    try {
      return (await xdotool('search', '--name', '^xterm-bench$')).split('\n')[0];
    } catch {
      return null;
    }
  }, 'the xterm window', 20_000);
  await sleep(2000); // the login
  return { child, window };
}

async function ctrlCXterm({ window }, round) {
  await xdotool('windowfocus', '--sync', window);
  await xdotool('type', '--delay', '1', `yes 'flood ${round} GigabitEthernet0/0/1 up up'\n`);
  await sleep(floodMs);
  const started = performance.now();
  await xdotool('key', 'ctrl+c');
  await xdotool('type', '--delay', '1', `printf '\\033]2;%s\\007' done-$((1000+${round}))\n`);
  await waitFor(async () => (await xdotool('getwindowname', window)) === `done-${1000 + round}`, 'xterm\'s title');
  return { ms: performance.now() - started };
}

const server = { dir: '', skipped: '', env: {} };
await startTestSshd(server, 'halvion-bench-sshd-');
if (server.skipped) {
  await stopTestSshd(server);
  throw new Error(`the test sshd cannot run here: ${server.skipped}`);
}
const scratch = await mkdtemp(path.join(os.tmpdir(), 'halvion-flood-bench-'));
let ours;
let xterm;
try {
  ours = await openOurs(server, path.join(scratch, 'data'));
  xterm = await openXterm(server, scratch);
  await connectOurs(ours.session, server.env);
  const rounds = [];
  for (let round = 0; round < pairs; round += 1) {
    const mine = await ctrlCOurs(ours.session, round);
    const theirs = await ctrlCXterm(xterm, round);
    rounds.push({ oursMs: Math.round(mine.ms), xtermMs: Math.round(theirs.ms), ratio: +(mine.ms / theirs.ms).toFixed(2),
      oursBytesAfter: mine.after, oursDrawnMBps: +(mine.drawnPerSecond / 1e6).toFixed(2) });
    console.error(JSON.stringify(rounds.at(-1)));
  }
  await ours.session.findElement(By.id('disconnectButton')).click();
  await waitFor(() => inPage(ours.session, "return bridge.state.terminalTabs.at(-1)?.sshState === 'disconnected';"), 'the disconnect');
  const disconnects = [];
  for (let round = 0; round < 3; round += 1) {
    const reading = await disconnectOurs(ours.session, server.env, round);
    disconnects.push({ ms: Math.round(reading.ms), bytesAfter: reading.after });
    console.error(JSON.stringify(disconnects.at(-1)));
  }
  console.log(JSON.stringify({
    ctrlCToPrompt: {
      pairs: rounds.length, floodSecondsBefore: floodMs / 1000,
      oursMedianMs: median(rounds.map((r) => r.oursMs)), xtermMedianMs: median(rounds.map((r) => r.xtermMs)),
      medianRatioOursOverXterm: median(rounds.map((r) => r.ratio)), rounds,
    },
    disconnectToShown: { medianMs: median(disconnects.map((d) => d.ms)), rounds: disconnects },
  }));
} finally {
  xterm?.child.kill();
  if (ours) {
    await closeWindow(ours.session);
    await ours.driver.stop();
  }
  await stopTestSshd(server);
  await rm(scratch, { recursive: true, force: true });
}
