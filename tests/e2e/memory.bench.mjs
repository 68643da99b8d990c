// Benchmark of the window's memory over a long SSH session (not a test; run it on a Release
// build): PSS (from /proc/PID/smaps_rollup) of the program and its web processes
// - idle, beside a bare GTK window with a WebKit view showing an empty page, drawing as the
//   window does (tests/e2e/bare_page.c), each started as a user starts it (a window driven
//   through WebDriver carries the driver's session in its web process: that idle figure is
//   given too): on a fresh data folder (the first start, with its authorization prompt in a
//   tab) and on an installation paired with the cloud stand-in (no tab open);
// - after the first 10 MB of output in one SSH tab and after 200 MB more, beside plain
//   `xterm -sl 10000` running `ssh -tt` to the same sshd on the same display;
// - of the program's own process before the output began and 15 s after the tab is closed.
//
//   HALVION_BINARY=... HALVION_INVOKE=... HALVION_BARE_PAGE=.../halvion-bench-bare-page \
//     HALVION_CLOUD_STAND_IN=tools/cloud-stand-in/serve \
//     HALVION_TEST_SSHD=tests/peers/sshd/test-sshd scripts/with-test-env node --test tests/e2e/memory.bench.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdtemp, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startCloudStandIn, startTestSshd, stopTestSshd, typeSshLogin, waitForTabState,
  windowOnFreshData,
} from './page-support.mjs';
import { MiB, pss, settledReading, treePss, treePssByName, windowPids } from './process-memory.mjs';

/** Megabytes of output after the first ten (HALVION_BENCH_MEGABYTES, 200 unless set). */
const more = Number(process.env.HALVION_BENCH_MEGABYTES ?? 200);
const program = process.env.HALVION_BINARY;
const barePage = process.env.HALVION_BARE_PAGE;

/** The least of the readings once they stop falling (the engine gives memory back late). */
const settled = async (read) => (await settledReading(read)).least;

const mib = (bytes) => +(bytes / MiB).toFixed(1);
const zLines = (megabytes) => `head -c ${megabytes * 1000000} /dev/zero | tr '\\0' '\\132' | fold -w 99`;

/**
 * The idle PSS of a window started as `command args` with `env`, and its processes' shares,
 * read from 5 s after `started` (given the child) has resolved.
 */
async function idleWindowPss(command, args, env = {}, started = async () => {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, NO_AT_BRIDGE: '1', ...env } });
  child.stderr.resume();
  try {
    await started(child);
    await sleep(5000);
    return { total: await settled(() => treePss(child.pid)), processes: await treePssByName(child.pid) };
  } finally {
    child.kill();
  }
}

/**
 * A bare GTK window with a WebKit view showing an empty page, drawing as the program's window
 * does (no hardware acceleration: composited drawing alone costs tens of megabytes more).
 */
const bareWebViewPss = () => idleWindowPss(barePage, ['idle']);

/**
 * The program's window on a fresh data folder (or on the folder `prepare` fills first), started
 * without a driver; read once its page has sent its first command (its start-up stamps say
 * when), on a slow machine seconds after start.
 * @param {(dataHome: string) => Promise<void>} [prepare]
 */
async function plainWindowPss(prepare = async () => {}) {
  const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-memory-idle-'));
  await prepare(dataHome);
  const pageStarted = (child) => new Promise((resolve) => {
    let text = '';
    child.stderr.on('data', (chunk) => {
      text += chunk;
      if (text.includes('startup first_command')) resolve();
    });
    setTimeout(resolve, 60_000);
  });
  try {
    return await idleWindowPss(program, [], { XDG_DATA_HOME: dataHome, HALVION_STARTUP_TRACE: '1' }, pageStarted);
  } finally {
    // The web processes may still be writing their data as they exit.
    await rm(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/**
 * The window of an installation paired with the cloud (its stand-in), at rest: no first-start
 * prompt, so no tab is open, as on a user's every start after the first.
 */
async function pairedWindowPss() {
  const cloud = await startCloudStandIn();
  try {
    return await plainWindowPss(async (dataHome) => {
      const { code } = await cloud.control('pairing-codes', {});
      // One program each: a program reads its cloud settings once.
      const answers = [
        ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_config_set', args: { request: { backendUrl: cloud.url } } }]),
        ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_pair', args: { request: { authorizationCode: code } } }]),
      ];
      for (const answer of answers) assert.ok(answer.ok !== undefined, JSON.stringify(answer));
    });
  } finally {
    cloud.stop();
  }
}

/**
 * xterm's growth: `xterm -sl 10000` running `ssh -tt` that prints 10 MB, then 200 MB; each
 * phase's end is told by a file the remote shell makes in a folder both can reach.
 */
async function xtermGrowth(server) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'halvion-xterm-'));
  await chmod(dir, 0o777);
  const askpass = path.join(dir, 'askpass');
  await writeFile(askpass, `#!/bin/sh\necho '${server.env.PASSWORD}'\n`, { mode: 0o700 });
  const remote = `${zLines(10)}; touch ${dir}/first; sleep 20; ${zLines(more)}; touch ${dir}/more; sleep 60`;
  const child = spawn('xterm', ['-sl', '10000', '-e', 'ssh', '-tt', '-o', 'StrictHostKeyChecking=no',
    '-o', 'UserKnownHostsFile=/dev/null', '-p', server.env.PORT, `${server.env.USER}@127.0.0.1`, remote], {
    stdio: 'ignore', env: { ...process.env, SSH_ASKPASS: askpass, SSH_ASKPASS_REQUIRE: 'force' },
  });
  const until = async (name) => {
    for (const deadline = Date.now() + 600_000; Date.now() < deadline; await sleep(500)) {
      if (await stat(path.join(dir, name)).catch(() => null)) return;
    }
    throw new Error(`xterm never reached ${name}`);
  };
  try {
    await until('first');
    await sleep(3000);
    const first = await treePss(child.pid);
    await until('more');
    await sleep(3000);
    const after = await treePss(child.pid);
    return { first, more: after };
  } finally {
    child.kill();
    await rm(dir, { recursive: true, force: true });
  }
}

describe('memory of a long SSH session', () => {
  const server = { dir: '', skipped: '', env: {} };
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTestSshd(server, 'halvion-memory-sshd-');
    const answers = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('long', 'ssh', Number(server.env.PORT)) } },
    ]);
    for (const answer of answers) assert.ok(answer.ok !== undefined, JSON.stringify(answer));
  });
  after(() => stopTestSshd(server));

  const lastLines = (session) => inPage(session, `
    const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
    if (!tab) return null;
    await new Promise((resolve) => tab.terminal.write('', resolve));
    const buffer = tab.terminal.buffer.active;
    const lines = [];
    for (let i = Math.max(0, buffer.length - 40); i < buffer.length; i += 1) lines.push(buffer.getLine(i).translateToString(true));
    return { state: tab.sshState, lines };`);

  async function print(session, megabytes, marker) {
    await session.findElement(By.css('#terminal .terminal-pane.active')).click();
    await session.actions().sendKeys(`${zLines(megabytes)}; echo; echo ${marker}-done`, Key.ENTER).perform();
    for (let seen = null; !seen?.lines.includes(`${marker}-done`);) {
      await sleep(500);
      seen = await lastLines(session).catch(() => seen);
    }
  }

  test('PSS of the window beside a bare web view and xterm', { timeout: 3_600_000 }, async (t) => {
    const { session, dataHome } = ctx;
    const [pid] = await windowPids(program, dataHome);
    assert.ok(pid, 'no window on the data folder');
    const window = () => treePss(pid);
    const idleDriven = await settled(window);
    const plain = await plainWindowPss();
    const paired = await pairedWindowPss();
    const bare = await bareWebViewPss();

    await session.findElement(By.id('connectSelectedButton')).click();
    await typeSshLogin(session, server);
    await waitForTabState(session, lastLines, (tab) => tab?.state === 'connected', 'the connect');
    const ownBefore = await settled(() => pss(pid));
    await print(session, 10, 'first');
    const first = await settled(window);
    const started = Date.now();
    for (let i = 0; i < more / 10; i += 1) await print(session, 10, `more-${i}`);
    const seconds = (Date.now() - started) / 1000;
    const grown = await settled(window);
    const processes = await treePssByName(pid);
    const held = await inPage(session, `const { state } = bridge;
      return {
        recordings: state.sessionHistoryRecords.length,
        streams: state.sessionHistoryRecords.reduce((n, r) => n + r.rawTerminalStream.length, 0),
        rawOutputs: state.sessionHistoryRecords.reduce((n, r) => n + r.commands.reduce((m, c) => m + c.rawTerminalOutput.length, 0), 0),
        outputs: state.sessionHistoryRecords.reduce((n, r) => n + r.commands.reduce((m, c) => m + c.output.length, 0), 0),
        timeline: state.timelineEvents?.length,
      };`);

    await session.findElement(By.id('disconnectButton')).click();
    await waitForTabState(session, lastLines, (tab) => tab?.state === 'disconnected', 'the disconnect');
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      bridge.tabs.closeTerminalTab(tab);`);
    await sleep(15_000);
    const ownAfter = await pss(pid);

    const xterm = process.env.HALVION_BENCH_XTERM === '0' ? { first: 0, more: 0 } : await xtermGrowth(server);
    t.diagnostic(JSON.stringify({
      idleMiB: mib(plain.total), idleProcesses: plain.processes, bareWebViewMiB: mib(bare.total), bareProcesses: bare.processes,
      idleRatioToBare: +(plain.total / bare.total).toFixed(2), idleUnderDriverMiB: mib(idleDriven),
      idlePairedMiB: mib(paired.total), idlePairedProcesses: paired.processes,
      idlePairedRatioToBare: +(paired.total / bare.total).toFixed(2),
      afterFirst10MBMiB: mib(first), afterMoreMiB: mib(grown), more, grownMiB: mib(grown - first), processes, held,
      megabytesPerSecond: +(more / seconds).toFixed(1),
      ownBeforeMiB: mib(ownBefore), ownAfterCloseMiB: mib(ownAfter), ownKeptMiB: mib(ownAfter - ownBefore),
      xtermFirstMiB: mib(xterm.first), xtermMoreMiB: mib(xterm.more), xtermGrownMiB: mib(xterm.more - xterm.first),
    }));
  });
});
