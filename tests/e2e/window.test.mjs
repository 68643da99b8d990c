// End-to-end tests of the window in the real web view: WebKitWebDriver drives the program
// under the X display of the test environment.
//
//   HALVION_BINARY      the program (`halvion`)
//   HALVION_SHELL_HOST  the shell's own host program (a command handler with test commands)
//   HALVION_CLOSE_WINDOW a helper that asks a window to close, as a window manager does
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { By } from 'selenium-webdriver';
import { closeWindow, inPage, invokeInPage, openWindow, startDriver, waitUntil } from './harness.mjs';
import { dismissFirstStartPrompt } from './page-support.mjs';
import { processTree, windowPids } from './process-memory.mjs';

const program = process.env.HALVION_BINARY;
const host = process.env.HALVION_SHELL_HOST;
const closeWindowHelper = process.env.HALVION_CLOSE_WINDOW;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !host || !closeWindowHelper) ? 'HALVION_BINARY, HALVION_SHELL_HOST and HALVION_CLOSE_WINDOW must name the programs'
  : false;
const run = promisify(execFile);

const pageUrl = 'app://localhost/index.html';

const waitFor = (condition, ms, what) => waitUntil(condition, what, ms);

describe('the program window', { skip }, () => {
  let driver;
  let session;
  before(async () => {
    driver = await startDriver();
    session = await openWindow(driver, program);
    await dismissFirstStartPrompt(session);
  });
  after(async () => {
    await closeWindow(session);
    await driver?.stop();
  });

  test('is titled Halvion, opens at 1280 x 800 and cannot be made smaller than 1100 x 720', async () => {
    assert.equal(await session.getTitle(), 'Halvion');
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Halvion$']);
    assert.ok(stdout.trim() !== '', 'a visible top-level window titled Halvion');

    const opened = await session.manage().window().getRect();
    assert.deepEqual([opened.width, opened.height], [1280, 800]);
    await session.manage().window().setRect({ width: 800, height: 600 });
    const shrunk = await session.manage().window().getRect();
    assert.deepEqual([shrunk.width, shrunk.height], [1100, 720]);
    await session.manage().window().setRect({ width: 1280, height: 800 });
  });

  test('shows the logo and the icon font from the embedded files', async () => {
    const seen = await session.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const logos = [...document.querySelectorAll('img[alt="Halvion"]')];
      document.fonts.load('16px bootstrap-icons').then((faces) => done({
        logos: logos.length,
        logosLoaded: logos.every((img) => img.complete && img.naturalWidth > 0),
        iconFont: faces.length > 0 && faces.every((face) => face.status === 'loaded'),
      }), (error) => done({ error: String(error) }));`);
    assert.deepEqual(seen, { logos: 2, logosLoaded: true, iconFont: true });
  });

  test('its web processes start with the engine\'s collector and the allocator\'s settings', async () => {
    // Other window tests may share this data folder; each of their web processes must have them too.
    const environments = [];
    for (const window of await windowPids(program, process.env.XDG_DATA_HOME)) {
      for (const pid of await processTree(window)) {
        const name = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '')).trim();
        if (name !== 'WebKitWebProces') continue;
        const environ = await readFile(`/proc/${pid}/environ`, 'utf8').catch(() => '');
        if (environ) environments.push(environ.split('\0'));
      }
    }
    assert.ok(environments.length > 0, 'no web process of the window was found');
    for (const environ of environments) {
      assert.ok(environ.includes('JSC_useGenerationalGC=false'));
      // glibc splits this value in place as it reads it at start, so what the process was started
      // with shows its first setting only.
      assert.ok(environ.some((v) => v.startsWith('GLIBC_TUNABLES=glibc.malloc.mmap_threshold=262144')),
        environ.filter((v) => v.startsWith('GLIBC_TUNABLES=')).join(' ') || 'GLIBC_TUNABLES unset');
    }
  });

  test('answers a command through the bridge and rejects an unknown one with its text', async () => {
    const echo = await invokeInPage(session, 'echo_from_backend', { message: 'show ip route "vrf" olá' });
    assert.match(echo.ok, /: show ip route "vrf" olá$/);
    assert.deepEqual(await invokeInPage(session, 'x', {}), { rejected: 'Command x not found', type: 'string' });
    assert.deepEqual(await invokeInPage(session, 'Echo_From_Backend', { message: 'a' }),
      { rejected: 'Command Echo_From_Backend not found', type: 'string' });
  });

  test('the content-security policy refuses inline and foreign script, fetches, frames, plug-ins, workers and foreign images', async () => {
    const seen = await inPage(session, `
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
      const inline = document.createElement('script');
      inline.textContent = 'window.__inlineRan = true;';
      document.head.append(inline);
      const handler = document.createElement('div');
      handler.setAttribute('onclick', 'window.__handlerRan = true;');
      document.body.append(handler);
      handler.click();
      let evalRefused = false;
      try { (0, eval)('1'); } catch { evalRefused = true; }
      const outcome = (url) => fetch(url).then(() => 'loaded', () => 'refused');
      const crossOrigin = await outcome('https://example.com/');
      const sameOrigin = await outcome('/index.html');
      const foreignScript = await new Promise((resolve) => {
        const s = document.createElement('script');
        s.src = 'https://example.com/x.js';
        s.onload = () => resolve('loaded');
        s.onerror = () => resolve('refused');
        document.head.append(s);
      });
      let workerRefused = false;
      try { new Worker(document.querySelector('script[type=module]').src); } catch { workerRefused = true; }
      const frame = document.createElement('iframe');
      frame.src = '/index.html';
      document.body.append(frame);
      const plugin = document.createElement('object');
      plugin.data = '/index.html';
      document.body.append(plugin);
      const image = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('refused');
        img.src = src;
      });
      const dataImage = await image('data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7');
      const foreignImage = await image('https://example.com/a.png');
      const styled = document.createElement('span');
      styled.setAttribute('style', 'color: rgb(1, 2, 3)');
      document.body.append(styled);
      await new Promise((r) => setTimeout(r, 300));
      // The window hands the page its markup with the load, so the policy in force is the one the
      // markup carries; the header comes only with a load through the scheme handler.
      const first = document.head.firstElementChild;
      return {
        policyInMarkup: first?.httpEquiv === 'Content-Security-Policy' && !first.content.includes('frame-ancestors'),
        inlineRan: window.__inlineRan === true,
        handlerRan: window.__handlerRan === true,
        evalRefused, crossOrigin, sameOrigin, foreignScript, workerRefused, dataImage, foreignImage,
        inlineStyleBlock: getComputedStyle(document.documentElement).backgroundColor,
        styleAttribute: getComputedStyle(styled).color,
        violations: [...new Set(violations)].sort(),
      };
    `);
    assert.deepEqual(seen, {
      policyInMarkup: true,
      inlineRan: false,
      handlerRan: false,
      evalRefused: true,
      crossOrigin: 'refused',
      sameOrigin: 'refused',
      foreignScript: 'refused',
      workerRefused: true,
      dataImage: 'loaded',
      foreignImage: 'refused',
      inlineStyleBlock: 'rgb(17, 19, 24)',
      styleAttribute: 'rgb(1, 2, 3)',
      violations: seen.violations,
    });
    for (const directive of ['connect-src', 'frame-src', 'img-src', 'object-src', 'script-src', 'worker-src']) {
      assert.ok(seen.violations.some((v) => v.startsWith(directive)), `${directive} in ${seen.violations}`);
    }
    assert.equal(await session.getCurrentUrl(), pageUrl);
  });
});

describe('links and navigation', { skip }, () => {
  let driver;
  let session;
  let scratch;
  let opened;
  before(async () => {
    // A stand-in default browser, registered the desktop way, that records what it is given.
    scratch = await mkdtemp(path.join(os.tmpdir(), 'halvion-links-'));
    opened = path.join(scratch, 'opened.txt');
    const browser = path.join(scratch, 'record-url');
    await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
    await chmod(browser, 0o755);
    await mkdir(path.join(scratch, 'data/applications'), { recursive: true });
    await mkdir(path.join(scratch, 'config'), { recursive: true });
    await writeFile(path.join(scratch, 'data/applications/halvion-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n');
    await writeFile(path.join(scratch, 'config/user-dirs.dirs'),
      `XDG_DOWNLOAD_DIR="${path.join(scratch, 'downloads')}"\n`);
    await mkdir(path.join(scratch, 'downloads'));
    await writeFile(path.join(scratch, 'config/mimeapps.list'),
      '[Default Applications]\n' +
      ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}=halvion-test-browser.desktop\n`).join(''));
    driver = await startDriver({
      ...process.env,
      XDG_DATA_HOME: path.join(scratch, 'data'),
      XDG_CONFIG_HOME: path.join(scratch, 'config'),
    });
    session = await openWindow(driver, program);
    await dismissFirstStartPrompt(session);
  });
  after(async () => {
    await closeWindow(session);
    await driver?.stop();
    if (scratch) await rm(scratch, { recursive: true, force: true });
  });

  const openedUrls = async () => (await readFile(opened, 'utf8').catch(() => '')).split('\n').filter(Boolean);

  async function addLink(id, href, target) {
    await session.executeScript(`
      const a = document.createElement('a');
      a.id = arguments[0]; a.href = arguments[1]; a.textContent = arguments[0];
      if (arguments[2]) a.target = arguments[2];
      a.style.display = 'block';
      document.body.prepend(a);`, id, href, target ?? '');
  }

  async function assertStillOnThePage() {
    await sleep(400);
    // A refused navigation can leave the driver busy for a moment: ask again until it answers.
    const state = await waitFor(async () => {
      try {
        return {
          url: await session.getCurrentUrl(),
          windows: (await session.getAllWindowHandles()).length,
          page: await session.executeScript("return document.body.classList.contains('app-ready')"),
        };
      } catch {
        return undefined;
      }
    }, 10_000, 'the driver to answer');
    assert.deepEqual(state, { url: pageUrl, windows: 1, page: true });
  }

  test('a _blank link opens in the default browser and the view stays on the page', async () => {
    await addLink('blankLink', 'https://example.com/approve?code=ABCD', '_blank');
    await session.findElement(By.id('blankLink')).click();
    await waitFor(async () => (await openedUrls()).includes('https://example.com/approve?code=ABCD'), 5000,
      'the default browser to be asked');
    await assertStillOnThePage();
  });

  test('a file the page makes is saved as a download, not shown in place of the page', async () => {
    await session.executeScript(`
      const a = document.createElement('a');
      a.id = 'exportLink';
      a.textContent = 'export';
      a.download = 'ferrow-devices.csv';
      a.href = URL.createObjectURL(new Blob(['hostname,managementIp\\nedge-1,10.0.0.1\\n'], { type: 'text/csv' }));
      document.body.prepend(a);`);
    await session.findElement(By.id('exportLink')).click();
    const saved = path.join(scratch, 'downloads', 'ferrow-devices.csv');
    const text = await waitFor(() => readFile(saved, 'utf8').catch(() => ''), 5000, 'the download');
    assert.equal(text, 'hostname,managementIp\nedge-1,10.0.0.1\n');
    await assertStillOnThePage();
  });

  test('a plain outside link, a script navigation, a file address and window.open go nowhere', async () => {
    await addLink('plainLink', 'https://example.com/plain');
    await session.findElement(By.id('plainLink')).click();
    await assertStillOnThePage();
    // What a file dropped on the window would do: navigate the view to the file.
    await session.executeScript("location.href = 'file:///etc/hostname';");
    await assertStillOnThePage();
    assert.equal(await session.executeScript("return window.open('https://example.com/popup')"), null);
    await assertStillOnThePage();
    await addLink('blankFile', 'file:///etc/hostname', '_blank');
    await session.findElement(By.id('blankFile')).click();
    await assertStillOnThePage();
    assert.deepEqual(await openedUrls(), ['https://example.com/approve?code=ABCD']);
  });
});

describe('the shell bridge', { skip }, () => {
  let driver;
  let session;
  before(async () => {
    driver = await startDriver();
    session = await openWindow(driver, host);
  });
  after(async () => {
    await closeWindow(session);
    await driver?.stop();
  });

  test('rejects with the handler\'s exact error text, and with a text when a handler drops its reply', async () => {
    const text = 'invalid args `port` for command `x`: "quoted" \\ olá\nsecond line';
    assert.deepEqual(await invokeInPage(session, 'fail_with', { text }), { rejected: text, type: 'string' });
    assert.deepEqual(await invokeInPage(session, 'drop_reply', {}),
      { rejected: 'The command ended without an answer.', type: 'string' });
  });

  test('events reach the listeners of their name in order; removed listeners get nothing', async () => {
    const seen = await inPage(session, `
      const output = [], removed = [], status = [];
      const stopOutput = await bridge.listen('ssh-output', (e) => output.push(e));
      const stopRemoved = await bridge.listen('ssh-output', (e) => removed.push(e));
      await bridge.listen('ssh-status', (e) => status.push(e));
      stopRemoved();
      stopRemoved();
      await bridge.invoke('emit_events', { event: 'ssh-output', count: 3, bytes: 4, sessionId: 'session-7' });
      await bridge.invoke('emit_events', { event: 'ssh-status', count: 1, bytes: 1, sessionId: 'session-7' });
      await bridge.invoke('emit_events', { event: 'ssh-error', count: 1, bytes: 1, sessionId: 'session-7' });
      const deadline = Date.now() + 5000;
      while ((output.length < 3 || status.length < 1) && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, 20));
      }
      stopOutput();
      await bridge.invoke('emit_events', { event: 'ssh-output', count: 2, bytes: 4, sessionId: 'session-8' });
      await bridge.invoke('emit_events', { event: 'ssh-status', count: 1, bytes: 2, sessionId: 'session-8' });
      while (status.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      return { output, removed, status };
    `);
    const event = (name, sessionId, data, seq) => ({ event: name, payload: { sessionId, data, seq } });
    assert.deepEqual(seen, {
      output: [0, 1, 2].map((seq) => event('ssh-output', 'session-7', 'xxxx', seq)),
      removed: [],
      status: [event('ssh-status', 'session-7', 'x', 0), event('ssh-status', 'session-8', 'xx', 0)],
    });
  });

  test('terminal output of many batches arrives whole and in order', async () => {
    const seen = await inPage(session, `
      const seqs = [];
      let bytes = 0;
      const stop = await bridge.listen('ssh-output', ({ payload }) => {
        seqs.push(payload.seq);
        bytes += payload.data.length;
      });
      await bridge.invoke('emit_events', { event: 'ssh-output', count: 2000, bytes: 4000, sessionId: 'session-9' });
      const deadline = Date.now() + 15000;
      while (seqs.length < 2000 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      stop();
      return { count: seqs.length, inOrder: seqs.every((seq, i) => seq === i), bytes };
    `);
    assert.deepEqual(seen, { count: 2000, inOrder: true, bytes: 8_000_000 });
  });

  test('output of many batches arrives exact: characters of several bytes at every offset, bytes that are not UTF-8', async () => {
    // One unit: ASCII, then characters of two, three and four bytes, a byte that starts nothing,
    // a character cut before its end. Each call's events start one byte further on, so the
    // characters fall at every offset of the batches' edges.
    const unit = '78c3a9e29c93f09f9880ff' + 'e29c' + '7a';
    const text = 'x\u00e9\u2713\u{1F600}\ufffd\ufffdz';
    const seen = await inPage(session, `
      const [unit] = args;
      const got = [];
      const stop = await bridge.listen('ssh-output', ({ payload }) => { got.push(payload); });
      for (let shift = 0; shift < 4; shift += 1) {
        await bridge.invoke('emit_bytes', { hex: '61'.repeat(shift) + unit.repeat(300), count: 300, sessionId: 'session-' + shift });
      }
      const deadline = Date.now() + 20000;
      while (got.length < 1200 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      stop();
      // Each call's data once, and whether every event of it came alike and in order.
      const calls = [0, 1, 2, 3].map((shift) => {
        const own = got.filter((p) => p.sessionId === 'session-' + shift);
        return { count: own.length, inOrder: own.every((p, i) => p.seq === i), alike: own.every((p) => p.data === own[0].data),
          data: own[0]?.data };
      });
      return calls;
    `, unit);
    assert.deepEqual(seen, [0, 1, 2, 3].map((shift) => ({
      count: 300, inOrder: true, alike: true, data: 'a'.repeat(shift) + text.repeat(300),
    })));
  });
});

describe('the program process', { skip }, () => {
  async function exitOf(child, ms) {
    const timer = setTimeout(() => child.kill('SIGKILL'), ms);
    const [code, signal] = await once(child, 'exit');
    clearTimeout(timer);
    return { code, signal };
  }

  test('ends with exit status 0 when its window is closed', async () => {
    const child = spawn(program, [], { stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk) => { errors += chunk; });
    // This program's own window: other tests may have windows of the same title open.
    const { stdout } = await run('xdotool',
      ['search', '--sync', '--all', '--onlyvisible', '--pid', String(child.pid), '--name', '^Halvion$'],
      { timeout: 20_000 });
    await sleep(1000); // let the page load and answer its first command
    await run(closeWindowHelper, [stdout.trim().split('\n')[0]]);
    assert.deepEqual(await exitOf(child, 15_000), { code: 0, signal: null }, errors);
  });

  test('refuses an option it does not know', async () => {
    const child = spawn(program, ['--bogus'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk) => { errors += chunk; });
    assert.deepEqual(await exitOf(child, 10_000), { code: 2, signal: null });
    assert.equal(errors, 'halvion: unknown option --bogus (the only option is --automation)\n');
  });
});

describe('page storage', { skip }, () => {
  test('local storage outlives a restart of the program', async () => {
    const scratch = await mkdtemp(path.join(os.tmpdir(), 'halvion-storage-'));
    const driver = await startDriver({ ...process.env, XDG_DATA_HOME: scratch });
    let session;
    try {
      session = await openWindow(driver, program);
      await dismissFirstStartPrompt(session);
      assert.equal(await session.executeScript(
        "const before = localStorage.getItem('halvion.contextPanelCollapsed');" +
        "localStorage.setItem('halvion.contextPanelCollapsed', 'true'); return before;"), null);
      await closeWindow(session);
      session = await openWindow(driver, program);
      await dismissFirstStartPrompt(session);
      assert.equal(await session.executeScript("return localStorage.getItem('halvion.contextPanelCollapsed');"), 'true');
    } finally {
      await closeWindow(session);
      await driver.stop();
      await rm(scratch, { recursive: true, force: true });
    }
  });
});
