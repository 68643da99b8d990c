// Benchmark of a key's echo as the user sees it (not a test; run it on a Release build): a key
// sent through XTest until the window's pixels change (tests/e2e/key_echo_probe.c), the same
// method for each window:
// - a bare WebKit page that changes its text in its keydown handler (the yardstick);
// - each Halvion program given, in a tab connected to the test sshd, typing at the shell's
//   prompt ("a", then the backspace that erases it: both are echoes of the device);
// - xterm running `ssh -tt` to the same sshd, when xterm is installed.
// All windows stay open, each raised in turn; rounds alternate between them, so the machine's
// other load falls on all of them alike. Figures are medians, the ratio each program's over the
// bare page's.
//
//   HALVION_INVOKE=... HALVION_TEST_SSHD=tests/peers/sshd/test-sshd scripts/with-test-env \
//     node tests/e2e/echo.bench.mjs <bare-page> <key-echo-probe> <halvion> [<another halvion>...]
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { By } from 'selenium-webdriver';
import { openBenchWindow } from './bench-window.mjs';
import { inPage, waitUntil } from './harness.mjs';
import { startTestSshd, stopTestSshd } from './page-support.mjs';
import { windowPids } from './process-memory.mjs';

const [barePage, probe, ...programs] = process.argv.slice(2);
if (!barePage || !probe || programs.length === 0) {
  console.error('usage: node echo.bench.mjs <bare-page> <key-echo-probe> <halvion> [<another halvion>...]');
  process.exit(2);
}
const rounds = Number(process.env.HALVION_BENCH_ROUNDS ?? 5);
const keysPerRound = Number(process.env.HALVION_BENCH_KEYS ?? 20);
const run = promisify(execFile);

/** The visible top-level window of process `pid`. */
async function windowOf(pid) {
  return waitUntil(async () => {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]).catch(() => ({ stdout: '' }));
    return stdout.trim().split('\n').filter(Boolean).pop();
  }, `a window of process ${pid}`, 20_000, 200);
}

/** Microseconds from each key to its echo's first changed pixels, keys alternating `keys`. */
async function measureKeys(windowId, count, keys) {
  const child = spawn(probe, [windowId], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let pending = '';
  let wake = () => {};
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    const parts = pending.split('\n');
    pending = parts.pop();
    lines.push(...parts);
    wake();
  });
  // The window was just raised: let it draw itself whole first.
  await sleep(700);
  const samples = [];
  for (let i = 0; i < count; i += 1) {
    const seen = lines.length;
    child.stdin.write(`${keys[i % keys.length]}\n`);
    await new Promise((resolve) => { wake = resolve; if (lines.length > seen) resolve(); });
    const answer = lines[seen];
    if (/^\d+$/.test(answer)) samples.push(Number(answer));
    else console.error(`key ${i}: ${answer}`);
    // Off the frame clock's beat, so the keys fall at every point of a frame.
    await sleep(60 + Math.random() * 40);
  }
  child.stdin.end();
  return samples;
}

async function openHalvion(program, server) {
  const { session, dataHome, close } = await openBenchWindow(program, server, 'echo');
  await inPage(session, `
    // A blinking cursor changes the pixels by itself.
    bridge.state.terminalTabs[0].terminal.options.cursorBlink = false;
    // The shell's prompt.
    await new Promise((r) => setTimeout(r, 1000));`);
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  const [pid] = await windowPids(program, dataHome);
  return { name: program, windowId: await windowOf(pid), keys: ['a', 'BackSpace'], close };
}

async function openBare() {
  const child = spawn(barePage, ['echo'], { stdio: 'ignore', env: { ...process.env, NO_AT_BRIDGE: '1' } });
  return { name: 'bare page', windowId: await windowOf(child.pid), keys: ['a', 'b'], async close() { child.kill(); } };
}

async function openXterm(server) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'halvion-echo-xterm-'));
  const askpass = path.join(dir, 'askpass');
  await writeFile(askpass, `#!/bin/sh\necho '${server.env.PASSWORD}'\n`);
  await chmod(askpass, 0o700);
  const child = spawn('xterm', ['-geometry', '160x50', '-e', 'ssh', '-tt', '-o', 'StrictHostKeyChecking=no',
    '-o', 'UserKnownHostsFile=/dev/null', '-p', server.env.PORT, `${server.env.USER}@127.0.0.1`], {
    stdio: 'ignore', env: { ...process.env, SSH_ASKPASS: askpass, SSH_ASKPASS_REQUIRE: 'force' },
  });
  const windowId = await windowOf(child.pid);
  await sleep(2000); // the login and the prompt
  return {
    name: 'xterm ssh -tt', windowId, keys: ['a', 'BackSpace'],
    async close() { child.kill(); await rm(dir, { recursive: true, force: true }); },
  };
}

const hasXterm = await run('which', ['xterm']).then(() => true, () => false);
const server = { dir: '', skipped: '', env: {} };
await startTestSshd(server, 'halvion-echo-bench-sshd-');
if (server.skipped) {
  await stopTestSshd(server);
  throw new Error(`the test sshd cannot run here: ${server.skipped}`);
}
const windows = [];
try {
  windows.push(await openBare());
  for (const program of programs) windows.push(await openHalvion(program, server));
  if (hasXterm) windows.push(await openXterm(server));
  const samples = new Map(windows.map((w) => [w, []]));
  for (let round = 0; round < rounds; round += 1) {
    for (const w of windows) samples.get(w).push(...await measureKeys(w.windowId, keysPerRound, w.keys));
  }
  const median = (list) => { const s = [...list].sort((a, b) => a - b); return s[s.length >> 1]; };
  const p90 = (list) => { const s = [...list].sort((a, b) => a - b); return s[Math.floor(s.length * 0.9)]; };
  const bare = median(samples.get(windows[0]));
  for (const w of windows) {
    const list = samples.get(w);
    console.log(JSON.stringify({
      window: w.name, keys: list.length, medianMs: +(median(list) / 1000).toFixed(2), p90Ms: +(p90(list) / 1000).toFixed(2),
      ratioToBarePage: +(median(list) / bare).toFixed(2),
    }));
  }
} finally {
  for (const w of windows) await w.close().catch((error) => console.error(error));
  await stopTestSshd(server);
}
