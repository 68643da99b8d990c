// End-to-end test of a long SSH session in the real window, against the real back end on a
// temporary data folder and a throw-away sshd on loopback: tens of megabytes of output go on in
// new recordings as each one's raw stream fills, every recording is stored with all of its
// output, the page keeps of the ended ones only what the Session History dialog
// shows, the web view's memory stays bounded, and typing still answers at once.
//
//   HALVION_BINARY    the program (`halvion`)
//   HALVION_INVOKE    the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD the test-sshd script
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startTestSshd, stopTestSshd, typeSshLogin, waitForTabState, windowOnFreshData,
} from './page-support.mjs';
import { MiB, settledReading, treePss, windowPids } from './process-memory.mjs';

const run = promisify(execFile);
const program = process.env.HALVION_BINARY;
const sshd = process.env.HALVION_TEST_SSHD;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !process.env.HALVION_INVOKE || !sshd) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_TEST_SSHD must be set'
  : false;

/** The page's recording limit (core/constants.js), written out. */
const streamLimit = 8 * MiB;

/** The last lines of the active tab's emulator (the whole buffer is too long to read often). */
const activeTab = (session) => inPage(session, `
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  if (!tab) return null;
  await new Promise((resolve) => tab.terminal.write('', resolve));
  const buffer = tab.terminal.buffer.active;
  const text = (i) => buffer.getLine(i).translateToString(true);
  let end = buffer.length;
  while (end > 0 && text(end - 1) === '') end -= 1;
  const lines = [];
  for (let i = Math.max(0, end - 40); i < end; i += 1) lines.push(text(i));
  return { state: tab.sshState, lines };`);

async function keys(session, ...typed) {
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...typed).perform();
}

/**
 * PSS (bytes) of the web view's processes: the program's descendants, itself left out (under
 * the sanitizers its allocator keeps a quarantine of freed blocks that says nothing of the
 * program's own use).
 */
async function webViewMemory(dataHome) {
  const pids = await windowPids(program, dataHome);
  assert.equal(pids.length, 1, 'one window on the data folder');
  return treePss(pids[0], { withRoot: false });
}

/**
 * The web view's memory once the page is at rest: the saves of the ended recordings answered
 * (the page has let go of their raw output then) and the engine done collecting what the page
 * no longer holds. Read at once after output, memory still holds the garbage of the last
 * megabytes (events, stream lines, the copies each save makes as JSON) until the collector runs
 * and its scavenger hands the freed pages back, some seconds later and at a moment of its own:
 * one reading taken then swings by as much as the garbage. The least of readings a second
 * apart, once they stop falling, is what the page keeps.
 */
async function settledWebViewMemory(session, dataHome) {
  await session.wait(async () => inPage(session, `return bridge.state.sessionHistoryRecords
    .every((r) => r.status === 'active' || r.rawTerminalStream.length === 0);`).catch(() => false), 60_000,
    'the saves of the ended recordings');
  // The engine may hold freed memory for tens of quiet seconds before it gives it back at
  // once: half a minute of readings at least, then until a dozen in a row are no lower.
  const { least, readings } = await settledReading(() => webViewMemory(dataHome), { steady: 12, atLeast: 30, most: 90 });
  return { least, readingsMiB: readings.map((r) => Math.round(r / MiB)) };
}

/**
 * The stored recordings of the device, oldest first: status, stream length and the 'Z's of its
 * data (each stream line also has one in its timestamp's "Z").
 */
async function storedRecordings(dataHome) {
  const database = path.join(dataHome, 'com.ferrow.app', 'ferrow-inventory.sqlite3');
  // A recording's stream is its row's followed by the parts later saves added.
  const { stdout } = await run('sqlite3', ['-json', '-cmd', '.timeout 10000', database, `WITH s AS (
      SELECT status, started_at, rowid AS r, raw_terminal_stream || coalesce((SELECT group_concat(data, '') FROM (
        SELECT data FROM session_history_stream_parts p WHERE p.session_id = session_history_sessions.id ORDER BY part_index)), '') AS t
      FROM session_history_sessions WHERE device_id = 'long')
    SELECT status, length(t) AS stream,
      (length(t) - length(replace(t, 'Z', ''))) - (length(t) - length(replace(t, char(10), ''))) AS zs
    FROM s ORDER BY started_at, r`]);
  return JSON.parse(stdout || '[]');
}

describe('a long SSH session', { skip }, () => {
  const server = { dir: '', skipped: '', env: {} };
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTestSshd(server, 'halvion-long-sshd-');
    if (server.skipped) return;
    const answers = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('long', 'ssh', Number(server.env.PORT)) } },
    ]);
    for (const answer of answers) assert.ok(answer.ok !== undefined, JSON.stringify(answer));
  });
  after(() => stopTestSshd(server));

  /**
   * Prints `megabytes` of 'Z' lines (99 and a line feed each), then `marker`; waits for the
   * marker. While output floods in, the page may answer a script late: such a read is retried.
   */
  async function print(session, megabytes, marker) {
    await keys(session, `head -c ${megabytes * 1000000} /dev/zero | tr '\\0' '\\132' | fold -w 99; echo; echo ${marker}-done`, Key.ENTER);
    const deadline = Date.now() + 300_000;
    for (let seen = null; !seen?.lines.includes(`${marker}-done`);) {
      assert.ok(Date.now() < deadline, `timed out waiting for ${marker}: ${JSON.stringify(seen?.lines.slice(-3))}`);
      await sleep(500);
      seen = await activeTab(session).catch(() => seen);
    }
  }

  test('output goes on in bounded recordings, all of it stored, in bounded memory', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session, dataHome } = ctx;
    await session.findElement(By.id('connectSelectedButton')).click();
    await typeSshLogin(session, server);
    await waitForTabState(session, activeTab, (tab) => tab?.lines.includes('SSH conectado.'), 'the connect');

    await print(session, 10, 'first');
    const before = await settledWebViewMemory(session, dataHome);
    // Past several limits. Ten megabytes at a time, so that what is measured is what the page
    // keeps, not output still queued on its way to it.
    for (let i = 0; i < 7; i += 1) await print(session, 10, `more-${i}`);
    const after = await settledWebViewMemory(session, dataHome);
    const grown = after.least - before.least;

    // Typing still answers at once (once the save that follows the output's end is on its way).
    await sleep(1000);
    const typed = Date.now();
    await keys(session, 'echo still-typing', Key.ENTER);
    await waitForTabState(session, activeTab, (tab) => tab?.lines.includes('still-typing'), 'the typed echo', 10_000);
    const echoMs = Date.now() - typed;

    await session.findElement(By.id('disconnectButton')).click();
    await waitForTabState(session, activeTab, (tab) => tab?.state === 'disconnected', 'the disconnect');

    // The end is saved at once, but not awaited by the disconnect.
    let stored = [];
    await session.wait(async () => (stored = await storedRecordings(dataHome)).at(-1)?.status === 'ended', 60_000)
      .catch(() => {});
    // Every save answered: the page has let go of what the store holds.
    let page = [];
    await session.wait(async () => (page = await inPage(session, `return bridge.state.sessionHistoryRecords.map((r) => ({
      status: r.status, stream: r.rawTerminalStream.length, raw: r.commands.reduce((n, c) => n + c.rawTerminalOutput.length, 0) }));`))
      .every((r) => r.stream === 0), 30_000).catch(() => {});
    t.diagnostic(JSON.stringify({
      grownMiB: +(grown / MiB).toFixed(1), readings: [before.readingsMiB, after.readingsMiB], echoMs, page, stored,
    }));
    assert.ok(stored.length >= 3, JSON.stringify(stored));
    assert.deepEqual(stored.map((r) => r.status), [...stored.slice(1).map(() => 'continued'), 'ended']);
    // No recording, and so no save, grows past the limit by more than the line that reached it.
    for (const r of stored) assert.ok(r.stream < streamLimit + MiB, JSON.stringify(r));
    // Every 'Z' printed is stored, in exactly one recording.
    assert.equal(stored.reduce((n, r) => n + r.zs, 0), 80 * 1000000);
    // Of the ended recordings the page keeps no raw stream or raw output.
    assert.equal(page.length, stored.length);
    for (const r of page) assert.deepEqual([r.stream, r.raw], [0, 0], JSON.stringify(page));
    // The page keeps a recording under way (8 MiB of stream at most) and what the Session
    // History dialog shows; the engine collects what a flood leaves behind at every collection.
    // A single copy of the 70 MB of output, kept anywhere in the page, fails this.
    assert.ok(grown < 60 * MiB, `the web view grew by ${(grown / MiB).toFixed(0)} MiB`);
    assert.ok(echoMs < 5000, `the echo took ${echoMs} ms`);
  });
});
