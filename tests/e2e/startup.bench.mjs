// Benchmark of the window's start-up (not a test; run it on a Release build): from the
// process's start to the page's first command, against a bare WebKit page that sends a message
// at DOMContentLoaded (tests/e2e/bare_page.c), both drawing without hardware acceleration.
// Each program writes its stamps under HALVION_STARTUP_TRACE: GTK initialised, the page's load
// asked for, the first command arrived, then the page's timing (performance.timing), from which
// come the start of the navigation, the HTML parsed (domInteractive) and DOMContentLoaded. Starts
// alternate between the programs; figures are medians in milliseconds from the process's
// start, the ratios each program's over the bare page's.
//
// Then the window as the user sees it settle (tests/e2e/window_settle_probe.c): from the
// process's start until the window's pixels last changed, against the bare page's first paint
// (an empty page: its one change). Each program on an installation paired with the cloud
// stand-in, as on every start after the first (no first-start prompt), and on a fresh one,
// whose first-start prompt fades in after the page is ready. Goal: the paired window settled
// within 1.3 times the bare page's first paint.
//
//   HALVION_INVOKE=... HALVION_CLOUD_STAND_IN=tools/cloud-stand-in/serve scripts/with-test-env \
//     node tests/e2e/startup.bench.mjs <bare-page> <window-settle-probe> <halvion> [<another halvion>...]
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { invokeBackEnd, startCloudStandIn, unpair } from './page-support.mjs';

const [barePage, settleProbe, ...programs] = process.argv.slice(2);
if (!barePage || !settleProbe || programs.length === 0) {
  console.error('usage: node startup.bench.mjs <bare-page> <window-settle-probe> <halvion> [<another halvion>...]');
  process.exit(2);
}
const runs = Number(process.env.HALVION_BENCH_RUNS ?? 15);

/** One start: the stamps in milliseconds after the spawn. */
async function start(command, args, env) {
  const spawned = performance.timeOrigin + performance.now();
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, ...env, HALVION_STARTUP_TRACE: '1', NO_AT_BRIDGE: '1' } });
  const stamps = {};
  let text = '';
  const done = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${command} wrote no page timing: ${text}`)), 30_000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      for (const line of text.split('\n')) {
        const page = /^startup page (.*)$/.exec(line);
        if (page) {
          // The page's clock, in whole milliseconds since 1970.
          const timing = JSON.parse(page[1]);
          stamps.navigation_start = timing.navigationStart - spawned;
          stamps.html_parsed = timing.domInteractive - spawned;
          stamps.dom_content_loaded = timing.domContentLoadedEventStart - spawned;
          clearTimeout(timer);
          resolve();
        }
        const mark = /^startup (\w+) ([\d.]+)$/.exec(line);
        if (mark) stamps[mark[1]] = Number(mark[2]) - spawned;
      }
    });
  });
  try {
    await done;
  } finally {
    child.kill();
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  }
  return stamps;
}

const phases = ['gtk_init', 'load_uri', 'navigation_start', 'html_parsed', 'dom_content_loaded', 'first_command'];
const median = (list) => { const s = [...list].sort((a, b) => a - b); return s[s.length >> 1]; };
const dataHomes = await Promise.all(programs.map(() => mkdtemp(path.join(os.tmpdir(), 'halvion-startup-bench-'))));
const contenders = [
  { name: 'bare page', start: () => start(barePage, ['startup'], {}) },
  ...programs.map((program, i) => ({ name: program, start: () => start(program, [], { XDG_DATA_HOME: dataHomes[i] }) })),
];
try {
  for (const c of contenders) await c.start(); // warm the file cache
  const results = new Map(contenders.map((c) => [c, []]));
  for (let i = 0; i < runs; i += 1) {
    for (const c of contenders) {
      results.get(c).push(await c.start());
      await sleep(300);
    }
  }
  const summary = (c) => Object.fromEntries(phases.map((p) => [p, median(results.get(c).map((s) => s[p]))]));
  const bare = summary(contenders[0]);
  for (const c of contenders) {
    const own = summary(c);
    console.log(JSON.stringify({
      program: c.name, runs,
      medianMs: Object.fromEntries(phases.map((p) => [p, +own[p].toFixed(1)])),
      loadUriToFirstCommandMs: +(own.first_command - own.load_uri).toFixed(1),
      ratioToBarePage: +(own.first_command / bare.first_command).toFixed(2),
      ratiosPerRun: results.get(c).map((s, i) => +(s.first_command / results.get(contenders[0])[i].first_command).toFixed(2)),
    }));
  }

  await settling();
} finally {
  for (const dir of dataHomes) await rm(dir, { recursive: true, force: true });
}

/** One start under the settle probe: its figures in milliseconds from the process's start. */
async function settle(command, args, env) {
  const { stdout } = await promisify(execFile)(settleProbe, ['1500', command, ...args],
    { env: { ...process.env, ...env, NO_AT_BRIDGE: '1' }, timeout: 60_000 });
  const m = /mapped ([\d.]+) first_change ([\d.]+) last_change ([\d.]+) changes (\d+)/.exec(stdout);
  if (!m) throw new Error(`${command} did not settle: ${stdout}`);
  return { mapped: Number(m[1]), firstChange: Number(m[2]), lastChange: Number(m[3]), changes: Number(m[4]) };
}

async function settling() {
  const cloud = await startCloudStandIn();
  const paired = await Promise.all(programs.map(() => mkdtemp(path.join(os.tmpdir(), 'halvion-startup-paired-'))));
  const fresh = await Promise.all(programs.map(() => mkdtemp(path.join(os.tmpdir(), 'halvion-startup-fresh-'))));
  try {
    for (const dataHome of paired) {
      const { code } = await cloud.control('pairing-codes', {});
      // One program each: a program reads its cloud settings once.
      const answers = [
        ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_config_set', args: { request: { backendUrl: cloud.url } } }]),
        ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_pair', args: { request: { authorizationCode: code } } }]),
      ];
      for (const answer of answers) assert.ok(answer.ok !== undefined, JSON.stringify(answer));
    }
    // The installation's token is the keyring's, shared by every folder: the first starts come
    // after the paired ones, once it is dropped.
    const windows = [
      { name: 'bare page', start: () => settle(barePage, ['idle'], {}) },
      ...programs.flatMap((program, i) => [
        { name: `${program} (paired)`, start: () => settle(program, [], { XDG_DATA_HOME: paired[i] }) },
      ]),
    ];
    for (const w of windows) await w.start(); // warm the file cache
    const results = new Map(windows.map((w) => [w, []]));
    for (let i = 0; i < runs; i += 1) {
      for (const w of windows) {
        results.get(w).push(await w.start());
        await sleep(300);
      }
    }
    const bare = median(results.get(windows[0]).map((r) => r.lastChange));
    for (const w of windows) {
      const list = results.get(w);
      console.log(JSON.stringify({
        window: w.name, runs,
        medianMs: { mapped: +median(list.map((r) => r.mapped)).toFixed(1), firstChange: +median(list.map((r) => r.firstChange)).toFixed(1),
          settled: +median(list.map((r) => r.lastChange)).toFixed(1) },
        changes: median(list.map((r) => r.changes)),
        settledRatioToBareFirstPaint: +(median(list.map((r) => r.lastChange)) / bare).toFixed(2),
      }));
    }
    // A first start: the prompt that asks for the installation's authorization comes after.
    for (const [i, program] of programs.entries()) {
      await unpair(fresh[i]);
      const list = [];
      for (let run = 0; run < Math.min(runs, 5); run += 1) list.push(await settle(program, [], { XDG_DATA_HOME: fresh[i] }));
      console.log(JSON.stringify({
        window: `${program} (first start)`, runs: list.length,
        medianMs: { settled: +median(list.map((r) => r.lastChange)).toFixed(1) },
        settledRatioToBareFirstPaint: +(median(list.map((r) => r.lastChange)) / bare).toFixed(2),
      }));
    }
  } finally {
    cloud.stop();
    for (const dir of [...paired, ...fresh]) await rm(dir, { recursive: true, force: true });
  }
}
