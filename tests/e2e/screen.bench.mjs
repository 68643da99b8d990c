// Benchmark of a flood drawn in the real window (not a test; run it on a Release build): the
// time from a command typed in a tab connected to the test sshd until the emulator has drawn
// all it printed, the capture recording it as always, against a bare WebKit page
// (tests/e2e/bare_page.c) whose xterm.js, made with the tab's options and size, writes the same
// bytes from memory. The command is `cat` of a file; the bare page writes the file's bytes in
// chunks as they come from a device (its emulator turns line feeds into new lines as the tab's
// does, where the device's terminal sends a carriage return before each). Two files: the lines
// of `seq`, and lines as a router prints them with a few characters of several bytes. Rounds
// alternate between the windows; figures are medians, the ratio each program's time over the
// bare page's (throughput: below 1.2 is the goal).
//
//   HALVION_INVOKE=... HALVION_TEST_SSHD=tests/peers/sshd/test-sshd scripts/with-test-env \
//     node tests/e2e/screen.bench.mjs <bare-page> <halvion> [<another halvion>...]
// HALVION_BENCH_ROUNDS (5) rounds; HALVION_BENCH_MEGABYTES (8) the size of each file.
import { execFile } from 'node:child_process';
import { chmod, copyFile, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { setTimeout as sleep } from 'node:timers/promises';
import { terminalOptions } from '../../frontend/src/terminal/emulator-options.js';
import { openBenchWindow } from './bench-window.mjs';
import { inPage, waitUntil } from './harness.mjs';
import { startTestSshd, stopTestSshd } from './page-support.mjs';

const [barePage, ...programs] = process.argv.slice(2);
if (!barePage || programs.length === 0) {
  console.error('usage: node screen.bench.mjs <bare-page> <halvion> [<another halvion>...]');
  process.exit(2);
}
const rounds = Number(process.env.HALVION_BENCH_ROUNDS ?? 5);
const megabytes = Number(process.env.HALVION_BENCH_MEGABYTES ?? 8);
const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const xtermDir = path.join(here, '../../frontend/node_modules/@xterm/xterm');

/** The two floods: `seq`'s lines, and an interface table with a few multi-byte characters. */
function floods(bytes) {
  const seq = [];
  for (let i = 1, size = 0; size < bytes; i += 1) {
    const line = `${i}\n`;
    seq.push(line);
    size += line.length;
  }
  const table = [];
  for (let i = 0, size = 0; size < bytes; i += 1) {
    const line = `GigabitEthernet0/${i % 48}/${i % 7}   10.${i % 250}.${(i >> 8) % 250}.1   up   up   ` +
      `${i % 10 === 0 ? 'uplink → core ✓ 上海' : 'access port'}  rx ${i * 7} tx ${i * 13}\n`;
    table.push(line);
    size += Buffer.byteLength(line);
  }
  return [{ name: 'seq', text: seq.join('') }, { name: 'interface table', text: table.join('') }];
}

/** The bare page: xterm.js from the page's own package, the same options and size as the tab. */
function barePageHtml() {
  return `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="xterm.css"><script src="xterm.js"></script>
<style>html, body { margin: 0; height: 100%; background: #000; } #t { position: absolute; inset: 0; }</style>
</head><body><div id="t"></div><script>
(async () => {
  const query = new URLSearchParams(location.search);
  const data = new Uint8Array(await (await fetch(query.get('file'))).arrayBuffer());
  const term = new Terminal(${JSON.stringify(terminalOptions)});
  term.open(document.getElementById('t'));
  term.resize(Number(query.get('cols')), Number(query.get('rows')));
  await new Promise((r) => setTimeout(r, 500));
  const chunk = 32 * 1024;
  const started = performance.now();
  for (let i = 0; i < data.length; i += chunk) term.write(data.subarray(i, i + chunk));
  await new Promise((r) => term.write('', r));
  await new Promise((r) => requestAnimationFrame(() => r()));
  webkit.messageHandlers.ipc.postMessage(JSON.stringify({ ms: performance.now() - started, bytes: data.length }));
})();
</script></body></html>`;
}

async function bareRun(dir, file, size) {
  const uri = `${pathToFileURL(path.join(dir, 'bare.html'))}?file=${encodeURIComponent(file)}&cols=${size.cols}&rows=${size.rows}`;
  const { stdout } = await run(barePage, ['file', uri], { env: { ...process.env, NO_AT_BRIDGE: '1' }, timeout: 300_000 });
  return JSON.parse(stdout.trim().split('\n').pop()).ms;
}

async function openHalvion(program, server) {
  const { session, close } = await openBenchWindow(program, server, 'screen');
  const size = await inPage(session, `
    await new Promise((r) => setTimeout(r, 1000)); // the shell's prompt
    const { terminal } = bridge.state.terminalTabs[0];
    return { cols: terminal.cols, rows: terminal.rows };`);
  return { name: program, session, size, close };
}

/** Types `cat <file>` and a marker line into the tab; resolves with the milliseconds until drawn. */
async function halvionRun(window, file, round) {
  const marker = 1000 + round;
  await inPage(window.session, `
    const [command] = args;
    const tab = bridge.state.terminalTabs[0];
    const meter = window.__screenMeter = { ms: 0 };
    let tail = '';
    let started = 0;
    const stop = await bridge.listen('ssh-output', ({ payload }) => {
      if (!started || meter.ms) return;
      // The command line's echo shows the marker's sum unworked.
      tail = (tail + String(payload.data)).slice(-64);
      if (!tail.includes('screen-done-${marker}')) return;
      stop();
      tab.terminal.write('', () => requestAnimationFrame(() => { meter.ms = performance.now() - started; }));
    });
    started = performance.now();
    tab.terminal.input(command, true);`, `cat ${file}; echo screen-done-$((${marker - 1}+1))\r`);
  return waitUntil(() => inPage(window.session, 'return window.__screenMeter.ms;'), 'the flood drawn', 600_000, 100);
}

const server = { dir: '', skipped: '', env: {} };
await startTestSshd(server, 'halvion-screen-bench-sshd-');
if (server.skipped) {
  await stopTestSshd(server);
  throw new Error(`the test sshd cannot run here: ${server.skipped}`);
}
// Readable by the sshd's test user.
const dir = await mkdtemp(path.join(os.tmpdir(), 'halvion-screen-bench-'));
await chmod(dir, 0o755);
const windows = [];
try {
  await copyFile(path.join(xtermDir, 'lib/xterm.js'), path.join(dir, 'xterm.js'));
  await copyFile(path.join(xtermDir, 'css/xterm.css'), path.join(dir, 'xterm.css'));
  await writeFile(path.join(dir, 'bare.html'), barePageHtml());
  const files = [];
  for (const [i, flood] of floods(megabytes * 1e6).entries()) {
    const file = path.join(dir, `flood-${i}.txt`);
    await writeFile(file, flood.text, { mode: 0o644 });
    files.push({ ...flood, file, bytes: Buffer.byteLength(flood.text) });
  }
  for (const program of programs) windows.push(await openHalvion(program, server));
  const size = windows[0].size;
  for (const flood of files) {
    const samples = new Map([['bare', []], ...windows.map((w) => [w, []])]);
    for (let round = 0; round < rounds; round += 1) {
      samples.get('bare').push(await bareRun(dir, path.basename(flood.file), size));
      for (const w of windows) {
        samples.get(w).push(await halvionRun(w, flood.file, round));
        await sleep(500);
      }
    }
    const median = (list) => { const s = [...list].sort((a, b) => a - b); return s[s.length >> 1]; };
    const bare = median(samples.get('bare'));
    for (const [w, list] of samples) {
      console.log(JSON.stringify({
        flood: flood.name, megabytes: +(flood.bytes / 1e6).toFixed(1), window: w === 'bare' ? 'bare xterm.js page' : w.name,
        cols: size.cols, rows: size.rows, medianMs: Math.round(median(list)), mbPerSecond: +(flood.bytes / 1e3 / median(list)).toFixed(2),
        ratioToBarePage: +(median(list) / bare).toFixed(2), runs: list.map(Math.round),
      }));
    }
  }
} finally {
  for (const w of windows) await w.close().catch((error) => console.error(error));
  await stopTestSshd(server);
  await rm(dir, { recursive: true, force: true });
}
