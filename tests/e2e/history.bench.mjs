// Benchmark of the Session History dialog in the real window (not a test): with 100, then
// 10,000, then 100,000 commands stored in the real back end (recordings of 100 commands, each
// with a few lines of output), the time from the dialog's button to the first frame with its
// first page of entries laid out (median of several openings; the dialog fades in meanwhile), each against the same on 100 commands in the same run;
// and the time from a search typed to its entries laid out. The store is filled with SQL
// through the sqlite3 shell, as another program would, after the program made the file.
//
//   scripts/with-test-env node tests/e2e/history.bench.mjs <halvion> <halvion-invoke>
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const [program, invokeTool] = process.argv.slice(2);
if (!program || !invokeTool) {
  console.error('usage: node history.bench.mjs <halvion> <halvion-invoke>');
  process.exit(2);
}
process.env.HALVION_INVOKE = path.resolve(invokeTool);
const { dismissFirstStartPrompt, invokeBackEnd } = await import('./page-support.mjs');

const commandsPerRecording = 100;

/** The database file under the data folder. */
async function databaseFile(dataHome) {
  const found = (await readdir(dataHome, { recursive: true })).find((name) => name.endsWith('ferrow-inventory.sqlite3'));
  if (!found) throw new Error('no database file');
  return path.join(dataHome, found);
}

/** Stores recordings `from` .. `to - 1`, each with its commands a second apart. */
async function fill(file, from, to) {
  const sql = `
    BEGIN;
    WITH RECURSIVE r(i) AS (SELECT ${from} UNION ALL SELECT i + 1 FROM r WHERE i < ${to - 1})
    INSERT INTO session_history_sessions (id, device_id, hostname, management_ip, vendor, role, location, started_at, status)
      SELECT printf('history-%06d', i), 'd', printf('core-%d', i % 40), '10.0.0.1', 'Acme', 'pe', 'Lab',
             strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * ${commandsPerRecording}, 'unixepoch'), 'ended' FROM r;
    WITH RECURSIVE r(i) AS (SELECT ${from} UNION ALL SELECT i + 1 FROM r WHERE i < ${to - 1}),
      c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < ${commandsPerRecording - 1})
    INSERT INTO session_history_commands (session_id, command_index, command, timestamp, output, output_bytes,
        output_lines, has_output, has_error, has_warning, output_truncated, parser_version)
      SELECT printf('history-%06d', i), n, printf('show interface Gi0/%d.%d', n, i),
             strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + i * ${commandsPerRecording} + n, 'unixepoch'),
             printf('%s%c  up  up  10.0.%d.%d/30%c', char(10), 32, i % 250, n, char(10)) || printf('%.400c', 'x'),
             440, 2, 1, n % 7 = 0, n % 5 = 0, 0, 'terminal-command-capture-v2'
      FROM r, c;
    COMMIT;`;
  await sqlite(file, sql);
}

/** execFile with the text on standard input. */
function sqlite(file, sql) {
  return new Promise((resolve, reject) => {
    const child = execFile('sqlite3', [file], (error, stdout) => (error ? reject(error) : resolve(stdout)));
    child.stdin.end(sql);
  });
}

const measureScript = `
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const modal = document.getElementById('historyModal');
  const list = document.getElementById('historySessionList');
  const until = async (ready) => { while (!ready()) await new Promise((r) => setTimeout(r, 0)); };
  const entries = () => list.querySelectorAll('.history-command-entry').length;
  const hidden = () => new Promise((r) => modal.addEventListener('hidden.bs.modal', () => r(), { once: true }));
  list.replaceChildren();
  const opens = [];
  const searches = [];
  for (let i = 0; i < 5; i += 1) {
    const shown = new Promise((r) => modal.addEventListener('shown.bs.modal', () => r(), { once: true }));
    const t0 = performance.now();
    document.getElementById('historyButton').click();
    // Drawn: the entries are in the list, laid out in the shown dialog, and a frame went by.
    await until(() => entries() > 0 && list.offsetHeight > 0);
    await new Promise((r) => requestAnimationFrame(() => r()));
    opens.push(performance.now() - t0);
    // The dialog takes no other step while it fades in; the search starts once it stands.
    await shown;
    await new Promise((r) => setTimeout(r, 100));
    const search = document.getElementById('historySearchInput');
    const t1 = performance.now();
    search.value = 'Gi0/42.';
    search.dispatchEvent(new Event('input'));
    // One command of each recording matches.
    await until(() => list.querySelector('.history-output-summary-chip')?.textContent === 'Commands: ' + args[0]
      && list.querySelector('.history-command-line code')?.textContent.includes('Gi0/42.'));
    void list.offsetHeight;
    await new Promise((r) => requestAnimationFrame(() => r()));
    searches.push(performance.now() - t1 - 200);
    search.value = '';
    search.dispatchEvent(new Event('input'));
    await new Promise((r) => setTimeout(r, 400));
    const gone = hidden();
    modal.querySelector('[data-bs-dismiss="modal"]').click();
    await gone;
  }
  // The back end's share: the same reads straight through the bridge.
  const reads = [];
  const searchReads = [];
  for (let i = 0; i < 5; i += 1) {
    let t = performance.now();
    await bridge.invoke('session_history_page', { query: { limit: 50 } });
    reads.push(performance.now() - t);
    t = performance.now();
    await bridge.invoke('session_history_page', { query: { limit: 50, search: 'Gi0/42.' } });
    searchReads.push(performance.now() - t);
  }
  return { openMs: median(opens), searchMs: median(searches), readMs: median(reads), searchReadMs: median(searchReads) };`;

const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-history-bench-'));
let driver = null;
let session = null;
try {
  const [made] = await invokeBackEnd(dataHome, [{ cmd: 'session_history_clear' }]);
  if ('error' in made) throw new Error(JSON.stringify(made));
  const file = await databaseFile(dataHome);
  await fill(file, 0, 1);
  driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
  session = await openWindow(driver, program);
  await dismissFirstStartPrompt(session);
  await session.manage().setTimeouts({ script: 120_000 });
  const results = [];
  for (const [recordings, label] of [[1, '100'], [100, '10,000'], [1000, '100,000']]) {
    const have = results.length === 0 ? 1 : results.at(-1).recordings;
    if (recordings > have) await fill(file, have, recordings);
    const r = await inPage(session, measureScript, recordings);
    results.push({ ...r, recordings, label });
    console.log(`${label} commands: open to first page ${r.openMs.toFixed(1)} ms, search to its entries ${r.searchMs.toFixed(1)} ms past the search's 200 ms wait; `
      + `the first page read alone ${r.readMs.toFixed(1)} ms, a search's ${r.searchReadMs.toFixed(1)} ms`);
  }
  const [base] = results;
  for (const r of results.slice(1)) {
    console.log(`ratio ${r.label} / 100: open ${(r.openMs / base.openMs).toFixed(2)}x, search ${(r.searchMs / Math.max(base.searchMs, 0.1)).toFixed(2)}x`);
  }
} finally {
  await closeWindow(session);
  await driver?.stop();
  await rm(dataHome, { recursive: true, force: true });
}
