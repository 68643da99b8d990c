// Starts WebKitWebDriver and opens WebDriver sessions on a Halvion window program (the real
// `halvion`, or the shell's own host), with a time limit on everything that can hang: a
// program that does not allow automation makes a session request wait forever.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Builder } from 'selenium-webdriver';

export const SESSION_TIME_LIMIT_MS = 30_000;

async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

/**
 * Asks `check` every `everyMs` until it answers a truthy value, and returns that value; throws
 * "timed out waiting for <what>" once `ms` have passed.
 */
export async function waitUntil(check, what, ms, everyMs = 50) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

/** Rejects with `what` when `promise` has not settled after `ms`. */
export async function withTimeLimit(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Where the sanitizers of the programs a driver starts write their reports. Those programs'
 * output goes to the driver, not to the test, so without this a leak or a memory error found
 * as the window closes would fail nothing. Outside a sanitizer build (no LSAN_OPTIONS) it
 * changes nothing.
 */
function sanitizerReports(env) {
  if (!env.LSAN_OPTIONS) return { env, check() {} };
  const dir = mkdtempSync(join(tmpdir(), 'halvion-sanitizer-'));
  return {
    env: { ...env, LSAN_OPTIONS: `${env.LSAN_OPTIONS}:log_path=${join(dir, 'report')}` },
    /** Throws with the reports' text when a program wrote one. */
    check() {
      const reports = readdirSync(dir).map((name) => readFileSync(join(dir, name), 'utf8'));
      rmSync(dir, { recursive: true, force: true });
      const found = reports.filter((text) => /ERROR: (LeakSanitizer|AddressSanitizer)/.test(text));
      if (found.length) throw new Error(`a window program's sanitizer reported:\n${found.join('\n')}`);
    },
  };
}

/**
 * A WebKitWebDriver process. `env` is the environment the driver, and so the program it
 * starts, runs in. Its `stop` fails when a program it started wrote a sanitizer report.
 */
export async function startDriver(baseEnv = process.env) {
  const port = await freePort();
  const reports = sanitizerReports(baseEnv);
  const { env } = reports;
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', process.env.HALVION_E2E_VERBOSE ? 'inherit' : 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
    if (process.env.HALVION_E2E_VERBOSE) process.stderr.write(chunk);
  });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${errors}`);
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
    await sleep(50);
  }
  return {
    url,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await once(child, 'exit');
      }
      reports.check();
    },
  };
}

/** Opens the program `binary` with the automation flag and waits until its page is ready. */
export async function openWindow(driver, binary) {
  const capabilities = {
    browserName: 'Halvion',
    'webkitgtk:browserOptions': { binary, args: ['--automation'] },
  };
  const session = await withTimeLimit(
    new Builder().usingServer(driver.url).withCapabilities(capabilities).build(),
    SESSION_TIME_LIMIT_MS,
    `WebDriver session on ${binary}`,
  );
  await session.manage().setTimeouts({ script: 10_000, pageLoad: 10_000, implicit: 0 });
  // The page is ready when start-up has shown the frame; a failed start-up keeps the overlay
  // with its reason, which is reported instead of a bare time-out.
  const state = await session.wait(
    async () => session.executeScript(`
      if (document.readyState !== 'complete') return null;
      // Ready once the overlay has faded out: until then it takes the clicks.
      if (document.body.classList.contains('app-ready')) {
        return getComputedStyle(document.getElementById('appLoading')).visibility === 'hidden' ? { ready: true } : null;
      }
      const title = document.getElementById('appLoadingTitle')?.textContent;
      if (title === 'Halvion could not start') {
        return { ready: false, reason: document.getElementById('appLoadingMessage')?.textContent };
      }
      return null;`),
    20_000,
    'the page did not become ready',
  );
  if (!state.ready) {
    await closeWindow(session);
    throw new Error(`the page could not start: ${state.reason}`);
  }
  return session;
}

export async function closeWindow(session) {
  if (!session) return;
  await withTimeLimit(session.quit(), SESSION_TIME_LIMIT_MS, 'closing the WebDriver session').catch(() => {});
}

// Runs `body` in the page with the page's own bridge module as `bridge`; `body` is the text of
// an async function body that receives (bridge, ...args) and whose result is returned.
export async function inPage(session, body, ...args) {
  const script = `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
    const src = document.querySelector('script[type=module]').src;
    import(src)
      .then((bridge) => (async (bridge, ...args) => { ${body} })(bridge, ...args))
      .then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) }));
  `;
  const outcome = await session.executeAsyncScript(script, ...args);
  if (outcome && 'error' in outcome) throw new Error(`script in the page failed: ${outcome.error}`);
  return outcome?.value;
}

/** The outcome of `invoke(command, args)` in the page: {ok: answer} or {rejected: value}. */
export async function invokeInPage(session, command, args) {
  return inPage(
    session,
    `try { return { ok: await bridge.invoke(args[0], args[1]) }; }
     catch (error) { return { rejected: error, type: typeof error }; }`,
    command,
    args,
  );
}
