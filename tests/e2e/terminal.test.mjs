// End-to-end tests of the terminal tabs and the connect road in the real window: local tabs
// with the line editor, tab open/close/split, and an SSH device against a throw-away OpenSSH
// server on 127.0.0.1 through the real back end.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD the test-sshd script (the SSH cases are skipped without it or without root)
//   HALVION_TELNETD  the telnetd peer script (likewise for the Telnet cases)
//   HALVION_CLIPBOARD_TEXT the program that prints the desktop clipboard's text (the copy case)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { By, Key, until } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, readFloodMeter, startFloodMeter, startTelnetPeer, startTestSshd, stopTelnetPeer, stopTestSshd, tabLinesScript, typeSshLogin,
  waitForDialogSettled, waitForLoginDialog, waitForTabState, windowOnFreshData,
} from './page-support.mjs';
import { windowPids } from './process-memory.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The pid of the program's own process (not its web process) that runs on `dataHome`. */
async function programPid(dataHome) {
  const [pid] = await windowPids(program, dataHome);
  if (!pid) throw new Error('the program\'s process was not found');
  return pid;
}

/** The resident memory of process `pid`, in KiB. */
async function residentKiB(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1]);
}
const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const sshdScript = process.env.HALVION_TEST_SSHD;
const telnetdScript = process.env.HALVION_TELNETD;
const clipboardText = process.env.HALVION_CLIPBOARD_TEXT;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool) ? 'HALVION_BINARY and HALVION_INVOKE must name the programs'
  : false;

/** The tabs as [id, title, state] and the lines of the active one. */
async function tabView(session) {
  return inPage(session, `${tabLinesScript}
    const { state } = bridge;
    const active = state.terminalTabs.find((t) => t.id === state.activeTabId) ?? null;
    return {
      tabs: state.terminalTabs.map((t) => [t.id, t.title, t.sshState]),
      active: active?.id ?? null,
      split: state.splitTabId,
      lines: active ? await lines(active) : [],
    };`);
}

/** Types into the active tab's emulator as the user would. */
async function typeIntoTerminal(session, ...keys) {
  // The emulator reads keys from a hidden text area: focus it through the pane, then type.
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...keys).perform();
}

/**
 * Under a flood, the output still to draw after the user's act before the act showed
 * (readFloodMeter) was at most what the page draws in half a second, besides `beyond` bytes
 * held outside the program: the output waiting on its way to the screen is sized by how fast
 * the screen draws, so this holds on a slow or busy machine as on a fast one.
 */
function assertLittleWaited(t, meter, beyond, what) {
  assert.ok(meter, `${what} showed no reading`);
  const { drawnPerSecond, after, ms } = meter;
  t.diagnostic(`${what}: ${after} bytes still to draw, ${Math.round(ms)} ms, the page drew ${Math.round(drawnPerSecond)} bytes/s before`);
  // The allowance's least size and the reads that go past it while the act is on its way to
  // the session's task, at any pace.
  const slack = 256 * 1024;
  assert.ok(after <= drawnPerSecond * 0.5 + beyond + slack,
    `${what}: ${after} bytes were still to draw, at ${Math.round(drawnPerSecond)} bytes drawn a second`);
}

async function waitForLines(session, predicate, what, ms = 10_000) {
  let last;
  try {
    await session.wait(async () => {
      last = await tabView(session);
      return predicate(last);
    }, ms);
  } catch {
    throw new Error(`timed out waiting for ${what}: ${JSON.stringify(last)}`);
  }
  return last;
}

describe('local terminal tabs', { skip }, () => {
  const ctx = windowOnFreshData();

  test('the line editor echoes through the back end, keeps backspace on an empty line silent, and explains "connect" without devices', async () => {
    const { session } = ctx;
    await session.findElement(By.id('newTerminalTabButton')).click();
    await typeIntoTerminal(session, Key.BACK_SPACE, 'helo', Key.BACK_SPACE, 'lo', Key.ENTER);
    await waitForLines(session, (v) => v.lines.length >= 5, 'the echo reply');
    await typeIntoTerminal(session, 'connect', Key.ENTER);
    const view = await waitForLines(session, (v) => v.lines.length >= 6, 'the connect answer');
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'Local 2', 'disconnected']]);
    assert.equal(view.lines[0], 'Halvion');
    assert.equal(view.lines[2], '$ hello');
    assert.match(view.lines[3], /^\S.*hello$/, 'the echo command\'s reply');
    assert.deepEqual(view.lines.slice(4), ['$ connect', 'No device is available in the inventory.', '$ ']);
  });

  test('tabs split, swap on activation, refuse to close while connected, and never reuse a number', async () => {
    const { session } = ctx;
    await session.findElement(By.id('newTerminalTabButton')).click();
    assert.equal(await session.findElement(By.id('splitTerminalButton')).isEnabled(), true);
    await session.findElement(By.id('splitTerminalButton')).click();
    let view = await tabView(session);
    assert.deepEqual([view.active, view.split], ['terminal-tab-3', 'terminal-tab-2']);
    assert.equal(await session.findElement(By.id('terminal')).getAttribute('class'), 'terminal-area split-view');
    // Activating the split tab makes the previously active one the split tab.
    await session.findElement(By.css('.terminal-tab[data-tab-id="terminal-tab-2"]')).click();
    view = await tabView(session);
    assert.deepEqual([view.active, view.split], ['terminal-tab-2', 'terminal-tab-3']);

    // A tab that is not disconnected stays open and says why.
    await inPage(session, "bridge.state.terminalTabs[0].sshState = 'connected';");
    await session.findElement(By.css('.terminal-tab[data-tab-id="terminal-tab-2"] .terminal-tab-close')).click();
    view = await tabView(session);
    assert.equal(view.tabs.length, 2);
    assert.equal(view.lines.at(-1), 'Disconnect the remote session before closing this tab.');
    await inPage(session, "bridge.state.terminalTabs[0].sshState = 'disconnected';");

    await session.findElement(By.css('.terminal-tab[data-tab-id="terminal-tab-2"] .terminal-tab-close')).click();
    await session.findElement(By.id('newTerminalTabButton')).click();
    view = await tabView(session);
    assert.deepEqual(view.tabs, [['terminal-tab-3', 'Local 3', 'disconnected'], ['terminal-tab-4', 'Local 4', 'disconnected']]);
    assert.deepEqual([view.active, view.split], ['terminal-tab-4', null]);
    for (const id of ['terminal-tab-3', 'terminal-tab-4']) {
      await session.findElement(By.css(`.terminal-tab[data-tab-id="${id}"] .terminal-tab-close`)).click();
    }
    assert.equal(await session.findElement(By.id('terminal')).getAttribute('class'), 'terminal-area empty');
  });
});

describe('an SSH device against a real sshd', { skip: skip || (!sshdScript && 'HALVION_TEST_SSHD must name test-sshd') }, () => {
  const server = { dir: '', skipped: '', env: {} };
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTestSshd(server, 'halvion-sshd-');
    if (server.skipped) return;
    const answers = await invokeBackEnd(dataHome, [{
      cmd: 'inventory_save_device',
      args: { device: { id: 'lab-ssh', hostname: 'lab-ssh', managementIp: '127.0.0.1', connectionProtocol: 'ssh',
        connectionPort: Number(server.env.PORT), credentialId: 'ask-at-connect', vendor: 'OpenSSH', model: '', role: 'lab',
        location: 'loopback', os: '', uptime: '', status: 'online', group: 'Lab', tags: [] } },
    }]);
    assert.ok(answers[0].ok, JSON.stringify(answers[0]));
  }, {
    // The sanitizer keeps freed memory aside (256 MB by default): with a small reserve the
    // flood test's resident memory shows what the program holds.
    env: () => ({ ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'quarantine_size_mb=16'].filter(Boolean).join(':') }),
  });
  before(() => {});
  after(() => stopTestSshd(server));

  /** Waits for the host-key dialog's status text (read as text: the dialog may still be fading in). */
  async function waitForStatus(session, want) {
    let seen;
    await session.wait(async () => {
      seen = await session.executeScript("return document.getElementById('hostKeyStatus').textContent");
      return seen === want;
    }, 10_000).catch(() => { throw new Error(`host-key status ${JSON.stringify(seen)}, not ${JSON.stringify(want)}`); });
  }

  /** Connects the selected device with the server's login and answers the host-key question. */
  /** Connects the device with the test user's login typed into the login dialog. */
  async function submitLogin(session) {
    // Asked in the page: a backdrop found by the driver can be removed before it hands it back.
    await session.wait(() => session.executeScript("return !document.querySelector('.modal-backdrop');"), 5000);
    await session.findElement(By.id('connectSelectedButton')).click();
    await waitForLoginDialog(session);
    await session.findElement(By.id('transientCredentialUsername')).sendKeys(server.env.USER);
    await session.findElement(By.id('transientCredentialPassword')).sendKeys(server.env.PASSWORD, Key.ENTER);
  }

  /** Connects with the login and answers the question to trust the host key (not yet trusted). */
  async function connectWithLogin(session, trustKey) {
    await submitLogin(session);
    await session.wait(until.alertIsPresent(), 10_000);
    const question = await session.switchTo().alert();
    if (trustKey) await question.accept();
    else await question.dismiss();
  }

  test('Cancel in the login dialog ends the connect without a line', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await session.findElement(By.id('connectSelectedButton')).click();
    const dialog = await waitForLoginDialog(session);
    assert.equal(await session.findElement(By.id('transientCredentialSubtitle')).getText(), 'lab-ssh - 127.0.0.1');
    await session.findElement(By.id('transientCredentialPassword')).sendKeys('typed-and-dropped');
    await dialog.findElement(By.css('button[data-bs-dismiss="modal"].btn-secondary')).click();
    await session.wait(until.elementIsNotVisible(dialog), 5000);
    const view = await waitForLines(session, (v) => v.lines.at(-1) === '$ ', 'the prompt');
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'lab-ssh', 'disconnected']]);
    // The tab was opened for the device (no greeting); the caller's prompt is all it shows.
    assert.deepEqual(view.lines, ['$ ']);
    assert.equal(await session.findElement(By.id('transientCredentialPassword')).getAttribute('value'), '');
  });

  test('a typed login connects after the host key is accepted once; keys reach the shell; disconnect ends it', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await session.findElement(By.id('connectSelectedButton')).click();
    const dialog = await waitForLoginDialog(session);
    await session.findElement(By.id('transientCredentialUsername')).sendKeys(server.env.USER);
    await session.findElement(By.id('transientCredentialPassword')).sendKeys(server.env.PASSWORD, Key.ENTER);
    await session.wait(until.alertIsPresent(), 10_000);
    const alert = await session.switchTo().alert();
    assert.equal(await alert.getText(), `Trust SSH host key for lab-ssh (127.0.0.1)?\n\n${server.env.FINGERPRINT}`);
    await alert.accept();
    let view = await waitForLines(session, (v) => v.lines.includes('SSH conectado.'), 'the connect');
    assert.equal(await session.findElement(By.id('transientCredentialPassword')).getAttribute('value'), '');
    assert.equal(await dialog.isDisplayed(), false);
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'lab-ssh', 'connected']]);
    // After the cancelled attempt's prompt; the shell's own prompt may come before "conectado".
    assert.equal(view.lines[0], '$ Conectando em lab-ssh via SSH...');
    assert.match(view.lines[1], new RegExp(`^SSH shell opened on 127\\.0\\.0\\.1:${server.env.PORT} as ${server.env.USER} \\(lab-ssh\\)$`));
    assert.ok(view.lines.includes('SSH conectado.'), JSON.stringify(view.lines));
    assert.equal(await session.findElement(By.id('disconnectButton')).isEnabled(), true);

    await typeIntoTerminal(session, 'echo halvion-$((6*7))', Key.ENTER);
    view = await waitForLines(session, (v) => v.lines.some((l) => l.trim() === 'halvion-42'), 'the shell\'s answer');

    // A key's echo is on the screen when its event has been handled (no animation frame has
    // come between); output after it, with no key of its own, waits for the frame.
    const drawnOnArrival = await inPage(session, `
      const tab = bridge.state.terminalTabs[0];
      const shown = () => tab.element.querySelector('.xterm-rows').textContent;
      const seen = (mark, send) => new Promise(async (resolve) => {
        const stop = await bridge.listen('ssh-output', ({ payload }) => {
          if (String(payload.data).includes(mark)) { stop(); resolve(shown().includes(mark)); }
        });
        send();
      });
      const echo = await seen('Q', () => tab.terminal.input('Q', true));
      tab.terminal.input('\\x7f', true);
      await new Promise((r) => setTimeout(r, 300));
      const late = await seen('late-7', () => tab.terminal.input('sleep 1; echo late-$((1+6))\\r', true));
      return { echo, late };`);
    assert.deepEqual(drawnOnArrival, { echo: true, late: false });

    // The fit after connecting sent the emulator's size to the remote terminal.
    const size = await inPage(session, 'const t = bridge.state.terminalTabs[0].terminal; return `${t.rows} ${t.cols}`;');
    await typeIntoTerminal(session, 'stty size', Key.ENTER);
    await waitForLines(session, (v) => v.lines.some((l) => l.trim() === size), `the remote size ${size}`);

    // While connected, Ctrl+K belongs to the remote device: the focus stays in the terminal.
    await session.actions().keyDown(Key.CONTROL).sendKeys('k').keyUp(Key.CONTROL).perform();
    assert.equal(await session.executeScript('return document.activeElement.className'), 'xterm-helper-textarea');

    await session.findElement(By.id('disconnectButton')).click();
    view = await waitForLines(session, (v) => v.tabs[0][2] === 'disconnected' && v.lines.at(-1) === '$ ', 'the disconnect');
    assert.ok(view.lines.some((l) => /^\[SSH\] .*disconnected/i.test(l)), JSON.stringify(view.lines.slice(-6)));
    assert.equal(await session.findElement(By.id('disconnectButton')).isEnabled(), false);
  });

  /** Connects the selected device whose host key is trusted already, with the server's login. */
  async function connectTrusted(session) {
    await session.findElement(By.id('connectSelectedButton')).click();
    await waitForLoginDialog(session);
    await session.findElement(By.id('transientCredentialUsername')).sendKeys(server.env.USER);
    await session.findElement(By.id('transientCredentialPassword')).sendKeys(server.env.PASSWORD, Key.ENTER);
    await waitForLines(session, (v) => v.tabs[0][2] === 'connected', 'the connect');
  }

  async function disconnect(session) {
    await session.findElement(By.id('disconnectButton')).click();
    await waitForLines(session, (v) => v.tabs[0][2] === 'disconnected' && v.lines.at(-1) === '$ ', 'the disconnect');
  }

  test('Ctrl+Shift+C copies the selection and sends nothing to the device', { skip: !clipboardText && 'HALVION_CLIPBOARD_TEXT must name the clipboard reader' }, async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectTrusted(session);
    await typeIntoTerminal(session, 'echo copy-$((6*7))-me', Key.ENTER);
    await waitForLines(session, (v) => v.lines.some((l) => l.trim() === 'copy-42-me'), 'the shell\'s answer');
    // A Ctrl-C reaching the device would end this cat.
    await typeIntoTerminal(session, 'cat', Key.ENTER);
    await inPage(session, `
      const t = bridge.state.terminalTabs[0].terminal;
      const buffer = t.buffer.active;
      for (let i = buffer.length - 1; i >= 0; i -= 1) {
        if (buffer.getLine(i)?.translateToString(true).trim() === 'copy-42-me') { t.selectLines(i, i); break; }
      }`);
    assert.equal((await inPage(session, 'return bridge.state.terminalTabs[0].terminal.getSelection();')).trim(), 'copy-42-me');
    await session.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('c').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
    let copied = '';
    await session.wait(async () => {
      copied = (await run(clipboardText, [], { env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } }).catch(() => ({ stdout: '' }))).stdout;
      return copied.trim() === 'copy-42-me';
    }, 5000).catch(() => { throw new Error(`the clipboard holds ${JSON.stringify(copied)}`); });
    await session.actions().sendKeys('still-in-cat', Key.ENTER).perform();
    // The terminal's echo and cat's copy of the line: cat still runs.
    await waitForLines(session, (v) => v.lines.filter((l) => l === 'still-in-cat').length === 2, 'cat\'s answer');
    await session.actions().keyDown(Key.CONTROL).sendKeys('d').keyUp(Key.CONTROL).perform();
    await disconnect(session);
  });

  test('a reconnect in the tab after a credential was assigned logs in with that credential', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const [created] = await invokeBackEnd(ctx.dataHome, [{ cmd: 'credential_create', args: { label: 'Reconnect login' } }]);
    assert.ok(created.ok, JSON.stringify(created));
    const credentialId = created.ok.id;
    const [stored] = await invokeBackEnd(ctx.dataHome, [{ cmd: 'credential_store_secret',
      args: { credentialId, username: server.env.USER, password: server.env.PASSWORD, port: Number(server.env.PORT) } }]);
    assert.ok('ok' in stored, JSON.stringify(stored));
    // The tab connected this device before with a typed login; now it gets the stored one.
    await inPage(session, `
      await bridge.inventory.panel.refreshInventory();
      await bridge.inventory.picker.assignCredentialToDevice(args[0]);`, credentialId);
    const before = (await tabView(session)).lines.length;
    await session.findElement(By.id('connectSelectedButton')).click();
    const view = await waitForLines(session, (v) => v.tabs[0][2] === 'connected', 'the reconnect');
    assert.equal(await session.findElement(By.id('transientCredentialModal')).isDisplayed(), false);
    assert.ok(view.lines.slice(before - 1).some((l) => new RegExp(`^SSH shell opened on 127\\.0\\.0\\.1:${server.env.PORT} as ${server.env.USER} \\(lab-ssh\\)$`).test(l)),
      JSON.stringify(view.lines.slice(before - 1)));
    assert.equal(await inPage(session, 'return bridge.state.terminalTabs[0].device.credentialId;'), credentialId);
    await disconnect(session);
    // The later cases log in by typing again; the keyring, shared by every suite of a run, is
    // left as it was.
    await inPage(session, "await bridge.inventory.picker.assignCredentialToDevice('ask-at-connect');");
    const [removed] = await invokeBackEnd(ctx.dataHome, [{ cmd: 'credential_remove_secret', args: { credentialId } }]);
    assert.ok('ok' in removed, JSON.stringify(removed));
  });

  test('the host-key dialog shows the trusted key and removes the trust; a refused key is not trusted', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    // Clicks go to the dialog once it stands still.
    await session.findElement(By.id('hostKeyButton')).click();
    await waitForDialogSettled(session, 'hostKeyModal');
    await waitForStatus(session, 'Trusted');
    const rows = await session.executeScript(
      "return [...document.querySelectorAll('#hostKeyDetails .host-key-property')].map((r) => [...r.children].map((c) => c.tagName + ':' + c.textContent));");
    assert.deepEqual(rows.slice(0, 2), [
      ['SPAN:Host', `STRONG:127.0.0.1:${server.env.PORT}`],
      ['SPAN:Fingerprint', `CODE:${server.env.FINGERPRINT}`],
    ]);
    assert.equal(rows[2][0], 'SPAN:Trusted');
    await session.findElement(By.id('hostKeyRemoveButton')).click();
    await session.wait(until.alertIsPresent(), 5000);
    const question = await session.switchTo().alert();
    assert.equal(await question.getText(), `Remove trusted SSH host key for lab-ssh (127.0.0.1:${server.env.PORT})?`);
    await question.accept();
    await waitForStatus(session, 'Not trusted');
    assert.equal(await session.findElement(By.id('hostKeyRemoveButton')).isDisplayed(), false);
    await session.findElement(By.css('#hostKeyModal .btn-close')).click();
    await connectWithLogin(session, false);
    const view = await waitForLines(session, (v) => v.lines.includes('Erro: Error: SSH host key was not trusted.'), 'the refusal');
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'lab-ssh', 'disconnected']]);
    assert.equal(view.lines.at(-1), '$ ');
  });

  test('a connect that fails in the page after the answer closes the back end\'s session', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await inPage(session, `
      window.__startSessionRecord = bridge.sessionHistory.startSessionRecord;
      bridge.sessionHistory.startSessionRecord = (sessionId) => {
        window.__failedSessionId = sessionId;
        throw new Error('recording failed');
      };`);
    let view;
    try {
      await connectWithLogin(session, true);
      view = await waitForLines(session, (v) => v.lines.includes('Erro: Error: recording failed'), 'the failure');
    } finally {
      // The tests after this one record their sessions again.
      await inPage(session, 'bridge.sessionHistory.startSessionRecord = window.__startSessionRecord;');
    }
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'lab-ssh', 'disconnected']]);
    const closed = await inPage(session, `
      const sessionId = window.__failedSessionId;
      const deadline = Date.now() + 10000;
      for (;;) {
        try {
          await bridge.invoke('ssh_write', { sessionId, data: 'x' });
          if (Date.now() > deadline) return { sessionId, error: 'the session is still open' };
        } catch (error) {
          if (!String(error).includes('not connected') || Date.now() > deadline) return { sessionId, error };
        }
        await new Promise((r) => setTimeout(r, 100));
      }`);
    assert.match(closed.sessionId, /^session-\d+$/);
    // The only session there was is gone.
    assert.equal(closed.error, 'No SSH session is open.');
  });

  test('a device that floods: memory levels off, every line is drawn to the last, a disconnect gets through', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    // The test before trusted the host key: no question this time.
    await submitLogin(session);
    await waitForLines(session, (v) => v.tabs[0][2] === 'connected', 'the connect');
    const pid = await programPid(ctx.dataHome);

    // A finite flood of about 24 MB: the screen shows its last line and the prompt after it.
    // Box-drawing characters (three bytes each) split across reads are drawn whole.
    await typeIntoTerminal(session, "yes \"$(printf 'flood \\342\\224\\200\\342\\224\\200 GigabitEthernet0/0/1 up up 10.0.0.1/30')\" | head -n 400000; echo flood-$((6*7))", Key.ENTER);
    await waitForLines(session, (v) => v.lines.some((l) => l.trim() === 'flood-42'), 'the last line', 180_000);

    // Without end: the program's memory stops growing, and the disconnect ends the session.
    await typeIntoTerminal(session, "yes 'flood without end'", Key.ENTER);
    let asked = 0;
    try {
      // Every batch the page takes holds about a megabyte on its way: a batch kept per call
      // grows the program by more than this bound in 20 s even at a sanitizer's pace.
      await sleep(5000);
      const early = await residentKiB(pid);
      await startFloodMeter(session, 'disconnect', 'ssh-status', 'SSH disconnected');
      await sleep(20_000);
      const late = await residentKiB(pid);
      t.diagnostic(`resident memory ${early} KiB after 5 s of flooding, ${late} KiB after 25 s`);
      assert.ok(late - early < 64 * 1024, `grew from ${early} to ${late} KiB in 20 s of flooding`);
      asked = Date.now();
      await session.findElement(By.id('disconnectButton')).click();
      await waitForLines(session, (v) => v.tabs[0][2] === 'disconnected', 'the disconnect', 10_000);
      assertLittleWaited(t, await readFloodMeter(session), 0, 'the disconnect');
    } finally {
      // The next tests need the tab back, whatever failed above.
      if (!asked) await session.findElement(By.id('disconnectButton')).click();
      await waitForLines(session, (v) => v.tabs[0][2] === 'disconnected', 'the disconnect', 30_000);
    }
  });

  test('on a slow screen a Ctrl-C and a disconnect under a flood wait for little output', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await submitLogin(session);
    await waitForLines(session, (v) => v.tabs.at(-1)[2] === 'connected', 'the connect');
    // A busy machine's screen, whatever this machine's pace: the tab's emulator takes a
    // millisecond for every kilobyte it is given (about 1 MB/s at most).
    await inPage(session, `
      const terminal = bridge.state.terminalTabs.at(-1).terminal;
      const write = terminal.write.bind(terminal);
      terminal.write = (data, callback) => {
        for (const until = performance.now() + data.length / 1000; performance.now() < until;);
        write(data, callback);
      };`);
    const flood = async (text) => {
      await typeIntoTerminal(session, `yes '${text}'`, Key.ENTER);
      // Long enough for the output's allowance to size itself by the screen's pace.
      await sleep(3000);
    };
    try {
      await flood('flood until Ctrl-C');
      await startFloodMeter(session, 'ctrl-c', 'ssh-output', 'ctrl-c-42');
      await sleep(5000);
      await session.findElement(By.css('#terminal .terminal-pane.active')).click();
      await session.actions().keyDown(Key.CONTROL).sendKeys('c').keyUp(Key.CONTROL)
        .sendKeys('echo ctrl-c-$((6*7))', Key.ENTER).perform();
      // The shell ran the line typed after the Ctrl-C: the flood has stopped.
      const view = await waitForLines(session, (v) => v.lines.some((l) => l.trim() === 'ctrl-c-42'), 'the prompt', 60_000);
      assert.equal(view.tabs.at(-1)[2], 'connected');
      // Besides what the program holds, the remote may have sent the SSH window's worth
      // (libssh opens 1,280,000 bytes) and hold as much again in the server.
      assertLittleWaited(t, await readFloodMeter(session), 2 * 1_280_000, 'the Ctrl-C');

      await flood('flood until the disconnect');
      await startFloodMeter(session, 'disconnect', 'ssh-status', 'SSH disconnected');
      await sleep(3000);
      await session.findElement(By.id('disconnectButton')).click();
      await waitForLines(session, (v) => v.tabs.at(-1)[2] === 'disconnected', 'the disconnect', 30_000);
      assertLittleWaited(t, await readFloodMeter(session), 0, 'the disconnect');
    } finally {
      if (await inPage(session, "return bridge.state.terminalTabs.at(-1).sshState !== 'disconnected';")) {
        await session.findElement(By.id('disconnectButton')).click();
      }
      await waitForLines(session, (v) => v.tabs.at(-1)[2] === 'disconnected', 'the disconnect', 30_000);
    }
  });
});

describe('a Telnet device against a real telnetd', { skip: skip || (!telnetdScript && 'HALVION_TELNETD must name the telnetd peer') }, () => {
  const peer = { dir: '', port: 0, skipped: '' };
  const user = `hvn${process.pid}`;
  const password = `pw-${process.pid}-${Date.now()}`;
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTelnetPeer(peer, 'halvion-telnetd-', user, password);
    if (peer.skipped) return;
    // A closed port next to it: nothing listens on port 9 (discard) of loopback here.
    const answers = await invokeBackEnd(dataHome, ['tn-lab', 'tn-closed'].map((id) => ({
      cmd: 'inventory_save_device',
      args: { device: { id, hostname: id, managementIp: '127.0.0.1', connectionProtocol: 'telnet',
        connectionPort: id === 'tn-lab' ? peer.port : 9, credentialId: 'ask-at-connect', vendor: '', model: '', role: '',
        location: '', os: '', uptime: '', status: 'online', group: 'Lab', tags: [] } },
    })));
    for (const answer of answers) assert.ok(answer.ok, JSON.stringify(answer));
  });
  after(() => stopTelnetPeer(peer));

  /** The state of the device's tab. */
  const labState = (view) => view.tabs.find((tab) => tab[1] === 'tn-lab')?.[2];

  /** Waits for the shell's prompt after the password was answered. */
  function waitForShellPrompt(session) {
    return waitForLines(session, (v) => v.lines.at(-1) === '$ '
      && v.lines.lastIndexOf('$ ') > v.lines.findLastIndex((l) => /password: ?$/i.test(l)), 'the shell\'s prompt', 15_000);
  }

  /** Connects the device with this id through the page's own selection. */
  async function connectDeviceById(session, id) {
    await inPage(session, `
      const device = bridge.state.inventoryDevices.find((d) => d.id === args[0]);
      await bridge.connect.connectSelectedDevice(device);`, id);
  }

  test('a refused connect shows the back end\'s text and leaves the tab disconnected', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await connectDeviceById(session, 'tn-closed');
    const view = await waitForLines(session, (v) => v.lines.some((l) => l.startsWith('Erro: ')), 'the refusal');
    assert.deepEqual(view.tabs, [['terminal-tab-2', 'tn-closed', 'disconnected']]);
    assert.equal(view.lines[0], 'Conectando em tn-closed via TELNET...');
    assert.match(view.lines[1], /^Erro: .+/);
    assert.equal(view.lines.at(-1), '$ ');
  });

  test('no login dialog; typed keys arrive in order; the disconnect button ends it through the status events', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await connectDeviceById(session, 'tn-lab');
    let view = await waitForLines(session, (v) => v.lines.includes('TELNET conectado.'), 'the connect');
    assert.equal(await session.findElement(By.id('transientCredentialModal')).isDisplayed(), false);
    const at = view.lines.indexOf('Conectando em tn-lab via TELNET...');
    assert.match(view.lines[at + 1], /^Telnet session opened on 127\.0\.0\.1:\d+ \(tn-lab\)$/);
    await waitForLines(session, (v) => v.lines.some((l) => /login: ?$/i.test(l)), 'the login prompt', 15_000);
    await typeIntoTerminal(session, user, Key.ENTER);
    await waitForLines(session, (v) => v.lines.some((l) => /password: ?$/i.test(l)), 'the password prompt', 15_000);
    await typeIntoTerminal(session, password, Key.ENTER);
    await waitForShellPrompt(session);
    await typeIntoTerminal(session, 'echo typed-', 'in-order-', 'z9', Key.ENTER);
    // The answer line; the remote echo of the typed line may or may not be there, as the
    // remote's terminal turns echo back on after the password.
    view = await waitForLines(session, (v) => v.lines.some((l) => /(^|\$ )typed-in-order-z9$/.test(l)), 'the shell\'s answer', 15_000);
    assert.ok(!view.lines.some((l) => l.includes(password)), 'the password is not echoed');

    await session.findElement(By.id('disconnectButton')).click();
    view = await waitForLines(session, (v) => labState(v) === 'disconnected' && v.lines.at(-1) === '$ ', 'the disconnect');
    assert.ok(view.lines.includes('[TELNET] Telnet disconnected'), JSON.stringify(view.lines.slice(-8)));
  });

  test('the peer closing the connection disconnects the tab', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await connectDeviceById(session, 'tn-lab');
    await waitForLines(session, (v) => labState(v) === 'connected', 'the connect');
    // The device's prompt may come before or after the page's own "conectado" line.
    await waitForLines(session, (v) => v.lines.slice(v.lines.findLastIndex((l) => l.includes('Conectando em tn-lab')))
      .some((l) => /login: ?$/i.test(l)), 'the login prompt', 15_000);
    await typeIntoTerminal(session, user, Key.ENTER);
    await waitForLines(session, (v) => /password: ?$/i.test(v.lines.at(-1) ?? ''), 'the password prompt', 15_000);
    await typeIntoTerminal(session, password, Key.ENTER);
    await waitForShellPrompt(session);
    await typeIntoTerminal(session, 'exit', Key.ENTER);
    const view = await waitForLines(session, (v) => labState(v) === 'disconnected', 'the peer\'s close', 15_000);
    assert.equal(view.lines.at(-1), '$ ');
  });
});

/** How long the bridge waits for a batch's drawing before it counts the batch drawn. */
const deliverySettleLimitMs = 10_000;

describe('a tab closed while its device floods', { skip: skip || (!sshdScript && 'HALVION_TEST_SSHD must name test-sshd') }, () => {
  const server = { dir: '', skipped: '', env: {} };
  const ctx = windowOnFreshData(async (dataHome) => {
    await startTestSshd(server, 'halvion-flood-close-sshd-');
    if (server.skipped) return;
    const answers = await invokeBackEnd(dataHome, ['ssh-flood', 'ssh-ticks', 'ssh-later'].map((id) => (
      { cmd: 'inventory_save_device', args: { device: loopbackDevice(id, 'ssh', Number(server.env.PORT)) } })));
    for (const answer of answers) assert.ok(answer.ok, JSON.stringify(answer));
  });
  after(() => stopTestSshd(server));

  /** The tab of the device `id`: its state and its lines. */
  const deviceTab = (session, id) => inPage(session, `${tabLinesScript}
    const tab = bridge.state.terminalTabs.find((t) => t.device?.id === args[0]);
    return tab ? { id: tab.id, state: tab.sshState, lines: await lines(tab) } : null;`, id);
  const waitForDeviceTab = (session, id, predicate, what, ms) => waitForTabState(session, (s) => deviceTab(s, id), predicate, what, ms);

  /** Connects the device `id` in a tab of its own with the server's login; the first connect trusts the host key. */
  async function connectDevice(session, id, trustKey = false) {
    await inPage(session, `setTimeout(() => void bridge.connect.connectSelectedDevice(
      bridge.state.inventoryDevices.find((d) => d.id === args[0])), 0);`, id);
    if (trustKey) await typeSshLogin(session, server);
    else {
      await waitForLoginDialog(session);
      await session.findElement(By.id('transientCredentialUsername')).sendKeys(server.env.USER);
      await session.findElement(By.id('transientCredentialPassword')).sendKeys(server.env.PASSWORD, Key.ENTER);
    }
    await waitForDeviceTab(session, id, (tab) => tab?.state === 'connected' && tab.lines.includes('SSH conectado.'), `the connect of ${id}`);
    // The shell's prompt may come before or after the connect's own line.
    await sleep(1000);
  }

  const highestTick = (tab) => Math.max(0, ...tab.lines.map((l) => Number(/^tick-(\d+)$/.exec(l)?.[1] ?? 0)));

  test('the other tab\'s output goes on, and a new connection works', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectDevice(session, 'ssh-ticks', true);
    await typeIntoTerminal(session, 'i=0; while :; do i=$((i+1)); echo tick-$i; sleep 0.2; done', Key.ENTER);
    await waitForDeviceTab(session, 'ssh-ticks', (tab) => highestTick(tab) >= 3, 'the first ticks');

    await connectDevice(session, 'ssh-flood');
    // Counts the flood tab's drawings still pending, through the emulator's own write callbacks.
    await inPage(session, `
      const terminal = bridge.state.terminalTabs.find((t) => t.device?.id === 'ssh-flood').terminal;
      const write = terminal.write.bind(terminal);
      window.floodDrawingsPending = 0;
      terminal.write = (data, done) => {
        window.floodDrawingsPending += 1;
        write(data, () => { window.floodDrawingsPending -= 1; done?.(); });
      };`);
    await typeIntoTerminal(session, "yes 'flood until the tab closes'", Key.ENTER);
    await sleep(3000);

    // The disconnect, then the tab closed the moment it may be: right after the event that marks
    // it disconnected, before the emulator has had a turn to draw what that event and the output
    // before it wrote, so its emulator goes with writes pending. (Polling for the state gives the
    // emulator turns of its own first, and a fast page has drawn everything by then.)
    const closed = await inPage(session, `
      const tab = bridge.state.terminalTabs.find((t) => t.device?.id === 'ssh-flood');
      const setTabState = bridge.tabs.setTabState;
      const closedNow = new Promise((resolve) => {
        bridge.tabs.setTabState = (t, value) => {
          setTabState(t, value);
          if (t !== tab || value !== 'disconnected') return;
          bridge.tabs.setTabState = setTabState;
          queueMicrotask(() => {
            const pending = window.floodDrawingsPending;
            bridge.tabs.closeTerminalTab(tab);
            resolve({ state: tab.sshState, pending, open: bridge.state.terminalTabs.map((x) => x.device?.id) });
          });
        };
      });
      document.getElementById('disconnectButton').click();
      const timedOut = new Promise((resolve) => setTimeout(() => resolve({ state: tab.sshState }), 10000));
      const result = await Promise.race([closedNow, timedOut]);
      bridge.tabs.setTabState = setTabState;
      return result;`);
    const closedAt = Date.now();
    assert.equal(closed.state, 'disconnected');
    assert.ok(closed.pending > 0, `the flood's drawings were all done before the close: ${JSON.stringify(closed)}`);
    assert.deepEqual(closed.open, ['ssh-ticks']);

    // Whatever the disposed emulator left unsettled, the bridge counts it drawn after its limit:
    // the other tab's output goes on within that. The emulator itself goes on parsing what it was
    // given and calls back every write, so nothing waits for the limit.
    const before = highestTick(await deviceTab(session, 'ssh-ticks'));
    await waitForDeviceTab(session, 'ssh-ticks', (tab) => highestTick(tab) >= before + 3, 'ticks after the close', deliverySettleLimitMs + 3000);
    t.diagnostic(`three more ticks ${Date.now() - closedAt} ms after the close; ${closed.pending} flood drawings were pending then`);
    let left;
    await session.wait(async () => (left = await inPage(session, 'return window.floodDrawingsPending;')) === 0, 5000)
      .catch(() => { throw new Error(`the disposed emulator still holds ${left} writes`); });

    await connectDevice(session, 'ssh-later');
    await typeIntoTerminal(session, 'echo later-$((6*7))', Key.ENTER);
    await waitForDeviceTab(session, 'ssh-later', (tab) => tab.lines.some((l) => l.trim() === 'later-42'), 'the new connection\'s answer');
  });
});
