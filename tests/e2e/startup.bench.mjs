// Benchmark of the window's start-up (not a test; run it on a Release build): from the
// process's start to the page's first command, against a bare WebKit page that sends a message
// at DOMContentLoaded (tests/e2e/bare_page.c), both drawing without hardware acceleration.
// Each program writes its stamps under HALVION_STARTUP_TRACE: GTK initialised, the page's load
// asked for, the first command arrived, then the page's timing (performance.timing), from which
// come the start of the navigation, the HTML parsed (domInteractive) and DOMContentLoaded. Starts
// alternate between the programs; figures are medians in milliseconds from the process's
// start, the ratios each program's over the bare page's.
//
//   scripts/with-test-env node tests/e2e/startup.bench.mjs <bare-page> <halvion> [<another halvion>...]
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const [barePage, ...programs] = process.argv.slice(2);
if (!barePage || programs.length === 0) {
  console.error('usage: node startup.bench.mjs <bare-page> <halvion> [<another halvion>...]');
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
} finally {
  for (const dir of dataHomes) await rm(dir, { recursive: true, force: true });
}
