// Shared pieces of the page's end-to-end tests: the back end driven through halvion-invoke on
// a data folder, a window on a fresh data folder, a telnetd peer on loopback, and reading the page.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';
import { closeWindow, openWindow, startDriver } from './harness.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const telnetd = process.env.HALVION_TELNETD;

/** Runs commands through halvion-invoke on the data folder `dataHome`; resolves with the answers. */
export function invokeBackEnd(dataHome, commands) {
  return new Promise((resolve, reject) => {
    const child = execFile(invokeTool, [], { env: { ...process.env, XDG_DATA_HOME: dataHome } }, (error, stdout) => {
      if (error) return reject(error);
      resolve(stdout.trim().split('\n').map((line) => JSON.parse(line)));
    });
    child.stdin.end(commands.map((c, i) => JSON.stringify({ id: i + 1, ...c })).join('\n') + '\n');
  });
}

/** The texts of the elements with these ids. */
export async function texts(session, ids) {
  return session.executeScript(
    'return Object.fromEntries(arguments[0].map((id) => [id, document.getElementById(id)?.textContent]));', ids);
}

/**
 * A fresh data folder with its own driver and window; `setUp` runs on the folder first.
 * `options.env(dataHome)` gives more environment for the window; `options.opened(session)`
 * runs once the window is open.
 * @param {(dataHome: string) => Promise<void>} [setUp]
 * @param {{ env?: (dataHome: string) => Record<string, string>, opened?: (session: any) => Promise<unknown> }} [options]
 */
export function windowOnFreshData(setUp = async () => {}, options = {}) {
  const ctx = { dataHome: '', driver: null, session: null };
  before(async () => {
    ctx.dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-page-'));
    await setUp(ctx.dataHome);
    ctx.driver = await startDriver({ ...process.env, XDG_DATA_HOME: ctx.dataHome, ...options.env?.(ctx.dataHome) });
    ctx.session = await openWindow(ctx.driver, program);
    await options.opened?.(ctx.session);
  });
  after(async () => {
    await closeWindow(ctx.session);
    await ctx.driver?.stop();
    if (ctx.dataHome) await rm(ctx.dataHome, { recursive: true, force: true });
  });
  return ctx;
}

/** The text of a tab's emulator by line (wrapped lines joined, cells never written left out), blank lines at the end dropped. */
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


/**
 * Starts the telnetd peer (HALVION_TELNETD) in a fresh folder named after `prefix`, with the
 * account `user` logging in with `password`. Fills `peer` with its folder and port; where the
 * peer cannot run here (exit 77), `peer.skipped` says why and there is no port.
 * @param {{ dir: string, port: number, skipped: string }} peer
 */
export async function startTelnetPeer(peer, prefix, user, password) {
  peer.dir = await mkdtemp(path.join(os.tmpdir(), prefix));
  const started = execFile(telnetd, ['start', peer.dir, user]);
  started.stdin.end(`${password}\n`);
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
 * Waits until `predicate` holds for what `readTab(session)` answers; the error names `what`
 * and the last lines seen.
 */
export async function waitForTabState(session, readTab, predicate, what, ms = 15_000) {
  let seen;
  await session.wait(async () => predicate(seen = await readTab(session)), ms)
    .catch(() => { throw new Error(`timed out waiting for ${what}: ${JSON.stringify(seen?.lines?.slice(-6))}`); });
}
