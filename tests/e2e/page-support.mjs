// Shared pieces of the page's end-to-end tests: the back end driven through halvion-invoke on
// a data folder, a window on a fresh data folder, and reading the page.
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { closeWindow, openWindow, startDriver } from './harness.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;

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

/** A fresh data folder with its own driver and window; `setUp` runs on the folder first. */
export function windowOnFreshData(setUp = async () => {}) {
  const ctx = { dataHome: '', driver: null, session: null };
  before(async () => {
    ctx.dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-page-'));
    await setUp(ctx.dataHome);
    ctx.driver = await startDriver({ ...process.env, XDG_DATA_HOME: ctx.dataHome });
    ctx.session = await openWindow(ctx.driver, program);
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

