// End-to-end tests of command capture and the session history in the real window, against the
// real back end on a temporary data folder and a real telnetd on loopback: what a connection
// records, that no typed password reaches the saved recording, the Session History dialog, and
// a recording left active by a closed window, and commands that line editors changed (reverse
// search at bash, completion and help at a scripted router command line) as the device ran them.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TELNETD  the telnetd peer script
//   HALVION_TEST_SSHD the test-sshd script (the SSH case)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { By, Key, until } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow } from './harness.mjs';
import {
  dismissFirstStartPrompt, invokeBackEnd, loopbackDevice, startTelnetPeer, stopTelnetPeer, waitForDialogSettled, windowOnFreshData,
} from './page-support.mjs';
import { connectSsh, lastLineMatches, storedHistory, typeKeys as keys, waitForTab, windowWithSshDevice } from './terminal-support.mjs';

const program = process.env.HALVION_BINARY;
const telnetd = process.env.HALVION_TELNETD;
const sshd = process.env.HALVION_TEST_SSHD;
const closeWindowHelper = process.env.HALVION_CLOSE_WINDOW;

/** Runs a helper program and answers its standard output. */
const run = (file, args) => promisify(execFile)(file, args, { timeout: 20_000 });
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !process.env.HALVION_INVOKE || !telnetd || !sshd)
    ? 'HALVION_BINARY, HALVION_INVOKE, HALVION_TELNETD and HALVION_TEST_SSHD must be set'
  : false;

/** Types a command and waits for its answer and the shell's next prompt. */
async function command(session, text, answered) {
  await keys(session, text, Key.ENTER);
  await waitForTab(session, (tab) => tab.lines.some((l) => answered.test(l)) && /\$ ?$/.test(tab.lines.at(-1) ?? ''), text);
}

/** `su` asks for a password inside the session; the typed one is wrong and su gives up. */
async function failedSu(session, password) {
  await keys(session, 'su -c true', Key.ENTER);
  await waitForTab(session, lastLineMatches(/password: ?$/i), 'the su password prompt');
  await keys(session, password, Key.ENTER);
  await waitForTab(session, lastLineMatches(/\$ ?$/), 'su giving up', 20_000);
}

describe('command capture and session history on a Telnet device', { skip }, () => {
  const user = `hvh${process.pid}`;
  const loginPassword = `login-${process.pid}-${Date.now()}`;
  const suPassword = `su-${process.pid}-${Date.now()}`;
  const peer = { dir: '', port: 0, skipped: '' };

  const ctx = windowOnFreshData(async (dataHome) => {
    await startTelnetPeer(peer, 'halvion-history-telnetd-', user, loginPassword);
    if (peer.skipped) return;
    const [saved] = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('tn-rec', 'telnet', peer.port) } },
    ]);
    assert.ok(saved.ok, JSON.stringify(saved));
  });
  after(() => stopTelnetPeer(peer));

  /** Connects tn-rec and logs in through the device's own prompts. */
  async function connectAndLogIn(session) {
    await inPage(session, `
      await bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === 'tn-rec'));`);
    // The connect's own line may follow the device's first prompt.
    await waitForTab(session, (tab) => tab.lines.slice(-2).some((l) => /login: ?$/i.test(l)), 'the login prompt');
    await keys(session, user, Key.ENTER);
    await waitForTab(session, lastLineMatches(/password: ?$/i), 'the password prompt');
    await keys(session, loginPassword, Key.ENTER);
    await waitForTab(session, lastLineMatches(/\$ ?$/), 'the shell prompt');
  }

  test('a connection records its commands, never a typed password, and the dialog shows them as text', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await connectAndLogIn(session);
    await command(session, "echo '<b>bold</b>'", /<b>bold<\/b>$/);
    await failedSu(session, suPassword);
    await command(session, 'echo done-1', /(^|\$ )done-1$/);
    await command(session, 'seq 1 9', /^9$/);
    await session.findElement(By.id('disconnectButton')).click();
    await waitForTab(session, (tab) => tab.lines.includes('[TELNET] Telnet disconnected'), 'the disconnect');

    const stored = await storedHistory(ctx.dataHome);
    assert.equal(stored.length, 1);
    const [recording] = stored;
    assert.equal(recording.status, 'ended');
    assert.match(recording.id, /^history-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(recording.hostname, 'tn-rec');
    assert.deepEqual(recording.commands.map((c) => c.command), ["echo '<b>bold</b>'", 'su -c true', 'echo done-1', 'seq 1 9']);
    assert.match(recording.commands[0].output, /<b>bold<\/b>/);
    const everything = JSON.stringify(stored);
    assert.equal(everything.includes(loginPassword), false, 'the log-in password is not recorded');
    assert.equal(everything.includes(suPassword), false, 'the su password is not recorded');
    assert.ok(recording.rawTerminalStream.split('\n').filter(Boolean).every((line) => {
      const parsed = JSON.parse(line);
      return Object.keys(parsed).join() === 'timestamp,direction,data';
    }));

    // The dialog: entries newest first, the totals, device output as text.
    await session.findElement(By.id('historyButton')).click();
    await waitForDialogSettled(session, 'historyModal');
    const view = () => session.executeScript(`
      const list = document.getElementById('historySessionList');
      return {
        chips: [...list.querySelectorAll('.history-output-summary-chip')].map((e) => e.textContent),
        commands: [...list.querySelectorAll('.history-command-line code')].map((e) => e.textContent),
        bold: list.querySelectorAll('b').length,
        previews: [...list.querySelectorAll('.history-output-preview')].map((e) => e.textContent),
        empty: list.querySelector('.history-empty')?.textContent ?? null,
        clearDisabled: document.getElementById('historyClearButton').disabled,
      };`);
    let shown = await view();
    assert.deepEqual(shown.commands, ['seq 1 9', 'echo done-1', 'su -c true', "echo '<b>bold</b>'"]);
    assert.deepEqual(shown.chips, ['Commands: 4', 'With output: 4', 'Warnings: 0', 'Errors: 1', 'Truncated: 0']);
    assert.equal(shown.bold, 0);
    assert.ok(shown.previews[3].includes('<b>bold</b>'), JSON.stringify(shown.previews));

    // The longer output opens in full and closes again.
    const [newest] = await session.findElements(By.css('#historySessionList .history-command-entry'));
    const toggle = await newest.findElement(By.css('.history-output-load'));
    const block = await newest.findElement(By.css('.history-output-preview'));
    assert.equal((await block.getText()).split('\n').length, 6);
    assert.equal(await toggle.getAttribute('title'), 'Load full captured output');
    await toggle.click();
    assert.match(await block.getAttribute('class'), /\bexpanded\b/);
    assert.match(await block.getText(), /\n9(\n|$)/);
    assert.equal(await toggle.getAttribute('title'), 'Return to output preview');
    await toggle.click();
    assert.equal((await block.getText()).split('\n').length, 6);

    // Delete one entry, then clear, through the confirmation boxes (answered yes in the real boxes).
    const entries = await session.findElements(By.css('#historySessionList .history-command-entry'));
    await entries[0].findElement(By.css('button[title="Delete this Session History item"]')).click();
    await session.wait(until.alertIsPresent(), 5000);
    let box = await session.switchTo().alert();
    assert.match(await box.getText(), /^Delete this Session History item\?\n\n\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d - tn-rec \(127\.0\.0\.1\) - seq 1 9$/);
    await box.accept();
    await session.wait(async () => (await view()).commands.length === 3, 5000);
    assert.deepEqual((await storedHistory(ctx.dataHome))[0].commands.map((c) => c.command), ["echo '<b>bold</b>'", 'su -c true', 'echo done-1']);
    await session.findElement(By.id('historyClearButton')).click();
    await session.wait(until.alertIsPresent(), 5000);
    box = await session.switchTo().alert();
    assert.equal(await box.getText(), 'Clear Session History? Active SSH connections will stay open, but current command history capture will reset.');
    await box.accept();
    await session.wait(async () => (await view()).empty === 'No recorded sessions', 5000);
    shown = await view();
    assert.equal(shown.clearDisabled, true);
    assert.deepEqual(await storedHistory(ctx.dataHome), []);
  });

  test('a recording a window left active is ended at the next start, at its last save', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    await ctx.session.executeScript("document.querySelector('#historyModal [data-bs-dismiss=\"modal\"]')?.click();");
    await ctx.session.wait(until.elementIsNotVisible(ctx.session.findElement(By.id('historyModal'))), 5000);
    await ctx.session.wait(() => ctx.session.executeScript("return !document.querySelector('.modal-backdrop');"), 5000);
    await connectAndLogIn(ctx.session);
    await command(ctx.session, 'echo kept', /(^|\$ )kept$/);
    // The window closes once the command's save has reached the store.
    await ctx.session.wait(async () => (await storedHistory(ctx.dataHome)).some((r) => r.status === 'active'
      && r.commands.some((c) => c.command === 'echo kept')), 60_000, 'the active recording with its command stored');
    await closeWindow(ctx.session);
    ctx.session = await openWindow(ctx.driver, program);
    await dismissFirstStartPrompt(ctx.session);
    const records = await inPage(ctx.session, 'return bridge.state.sessionHistoryRecords;');
    // The window went without asking the page (as a killed program does): the program that
    // starts next ends the recording no running program holds, at the time of its last save
    // (the store keeps it to the second).
    assert.equal(records.length, 1);
    assert.equal(records[0].status, 'ended');
    assert.match(records[0].endedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000Z$/);
    assert.ok(Date.parse(records[0].endedAt) >= Date.parse(records[0].startedAt) - 1000, records[0].endedAt);
    assert.deepEqual(records[0].commands.map((c) => c.command), ['echo kept']);
  });

  test('closing the window as a window manager does ends the connected tab\'s recording before the program goes', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    if (!closeWindowHelper) return t.skip('HALVION_CLOSE_WINDOW must name the close helper');
    await connectAndLogIn(ctx.session);
    await command(ctx.session, 'echo at-close', /(^|\$ )at-close$/);
    await ctx.session.wait(async () => (await storedHistory(ctx.dataHome)).some((r) => r.status === 'active'
      && r.commands.some((c) => c.command === 'echo at-close')), 60_000, 'the active recording with its command stored');
    // The close button's road: the window asks the page to end its recordings, then goes.
    const { stdout } = await run('xdotool', ['search', '--sync', '--all', '--onlyvisible', '--name', '^Halvion$']);
    await run(closeWindowHelper, [stdout.trim().split('\n')[0]]);
    let closed;
    await ctx.session.wait(async () => (closed = (await storedHistory(ctx.dataHome))
      .find((r) => r.commands.some((c) => c.command === 'echo at-close')))?.status === 'ended', 60_000)
      .catch(() => { throw new Error(`the close left the recording ${closed?.status}`); });
    assert.ok(Date.parse(closed.endedAt) >= Date.parse(closed.startedAt), closed.endedAt);
    await closeWindow(ctx.session);
    ctx.session = await openWindow(ctx.driver, program);
    await dismissFirstStartPrompt(ctx.session);
  });
});

describe('an SSH session whose shell asks for a password', { skip }, () => {
  const suPassword = `su-${process.pid}-${Date.now()}`;
  const { server, ctx } = windowWithSshDevice('ssh-rec', 'halvion-history-sshd-');

  test('the password typed at the prompt is kept out of the recording', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectSsh(session, server);
    await command(session, 'echo before-su', /(^|\$ )before-su$/);
    await failedSu(session, suPassword);
    await command(session, 'echo after-su', /(^|\$ )after-su$/);
    await session.findElement(By.id('disconnectButton')).click();
    await waitForTab(session, (tab) => tab.state === 'disconnected', 'the disconnect');

    const stored = await storedHistory(ctx.dataHome);
    assert.equal(stored.length, 1);
    assert.equal(stored[0].status, 'ended');
    assert.deepEqual(stored[0].commands.map((c) => c.command), ['echo before-su', 'su -c true', 'echo after-su']);
    const everything = JSON.stringify(stored);
    assert.equal(everything.includes(suPassword), false, 'the su password is not recorded');
    assert.equal(everything.includes(server.env.PASSWORD), false, 'the log-in password is not recorded');
  });

  test('a command deleted from the ended recording leaves the stored streams of the others whole', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const [before] = await storedHistory(ctx.dataHome);
    const outputOf = (recording, name) => recording.commands.find((c) => c.command === name)?.rawTerminalOutput;
    for (const name of ['echo before-su', 'echo after-su']) assert.match(outputOf(before, name), new RegExp(name.slice(5)));
    assert.match(before.rawTerminalStream, /after-su/);
    // The ended recording is kept in the page for the dialog only: the delete's save has to take
    // the streams back from the store.
    assert.deepEqual(await inPage(session, `const record = bridge.state.sessionHistoryRecords.find((r) => r.id === args[0]);
      return [record.rawTerminalStream, record.commands.map((c) => c.rawTerminalOutput)];`, before.id), ['', ['', '', '']]);

    await session.findElement(By.id('historyButton')).click();
    await waitForDialogSettled(session, 'historyModal');
    const shownCommands = () => session.executeScript(
      "return [...document.querySelectorAll('#historySessionList .history-command-line code')].map((e) => e.textContent);");
    assert.deepEqual(await shownCommands(), ['echo after-su', 'su -c true', 'echo before-su']);
    const entries = await session.findElements(By.css('#historySessionList .history-command-entry'));
    await entries[1].findElement(By.css('button[title="Delete this Session History item"]')).click();
    await session.wait(until.alertIsPresent(), 5000);
    const box = await session.switchTo().alert();
    assert.match(await box.getText(), / - ssh-rec \(127\.0\.0\.1\) - su -c true$/);
    await box.accept();
    await session.wait(async () => (await shownCommands()).length === 2, 5000);

    let after;
    await session.wait(async () => ((after = (await storedHistory(ctx.dataHome))[0])?.commands.length ?? 0) === 2, 5000)
      .catch(() => { throw new Error(`the delete did not reach the store: ${JSON.stringify(after?.commands.map((c) => c.command))}`); });
    assert.deepEqual(after.commands.map((c) => c.command), ['echo before-su', 'echo after-su']);
    assert.equal(after.rawTerminalStream, before.rawTerminalStream);
    for (const name of ['echo before-su', 'echo after-su']) assert.equal(outputOf(after, name), outputOf(before, name), name);
    await session.executeScript("document.querySelector('#historyModal [data-bs-dismiss=\"modal\"]')?.click();");
  });

  test('a command of the oldest of 25 recordings is deleted as well, from that recording alone', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const [oldest] = await storedHistory(ctx.dataHome);
    const newer = Array.from({ length: 24 }, (_, i) => ({ cmd: 'session_history_save', args: { session: {
      id: `history-newer-${i}`, deviceId: 'ssh-rec', hostname: 'ssh-rec', managementIp: '127.0.0.1', vendor: '-', role: '-',
      location: '-', startedAt: new Date(Date.now() + (i + 1) * 1000).toISOString(), endedAt: null, status: 'ended',
      rawTerminalStream: `newer ${i}\n`, commands: [] } } }));
    for (const answer of await invokeBackEnd(ctx.dataHome, newer)) assert.ok('ok' in answer, JSON.stringify(answer));
    assert.equal((await storedHistory(ctx.dataHome)).some((r) => r.id === oldest.id), false, 'past the 20 newest');

    await session.findElement(By.id('historyButton')).click();
    await waitForDialogSettled(session, 'historyModal');
    const entries = await session.findElements(By.css('#historySessionList .history-command-entry'));
    assert.equal(await entries[1].findElement(By.css('.history-command-line code')).getText(), 'echo before-su');
    await entries[1].findElement(By.css('button[title="Delete this Session History item"]')).click();
    await session.wait(until.alertIsPresent(), 5000);
    await (await session.switchTo().alert()).accept();

    const stored = async () => (await invokeBackEnd(ctx.dataHome, [{ cmd: 'session_history_get', args: { sessionHistoryId: oldest.id } }]))[0];
    let after;
    await session.wait(async () => ((after = await stored()).ok?.commands.length ?? 0) === 1, 5000)
      .catch(() => { throw new Error(`the delete did not reach the store: ${JSON.stringify(after)}`); });
    assert.deepEqual(after.ok.commands.map((c) => [c.command, c.rawTerminalOutput]),
      oldest.commands.filter((c) => c.command === 'echo after-su').map((c) => [c.command, c.rawTerminalOutput]));
    assert.equal(after.ok.rawTerminalStream, oldest.rawTerminalStream);
    await waitForTab(session, lastLineMatches(/Session History item deleted\.$/), 'the status line');
    await session.executeScript("document.querySelector('#historyModal [data-bs-dismiss=\"modal\"]')?.click();");
  });
});

describe('an SSH session whose line editors change the line', { skip }, () => {
  // The scripted router command line of the capture corpus, started from the session's shell.
  const routerCli = fileURLToPath(new URL('../peers/router-cli/router-cli', import.meta.url));
  const { server, ctx } = windowWithSshDevice('ssh-edit', 'halvion-history-editors-sshd-');

  /** Types keys and waits until the last line reads `shown`. */
  async function typed(session, shown, ...text) {
    await keys(session, ...text);
    await waitForTab(session, lastLineMatches(shown), String(shown));
  }

  test('Ctrl-R at bash, Tab and ? at a router record the commands the device ran', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectSsh(session, server);
    // The test user's login shell is sh; bash has the reverse search.
    await typed(session, /\S\$ ?$/, 'bash', Key.ENTER);
    await command(session, 'echo first-cmd', /(^|\$ )first-cmd$/);
    await session.actions().keyDown(Key.CONTROL).sendKeys('r').keyUp(Key.CONTROL).perform();
    await waitForTab(session, lastLineMatches(/reverse-i-search/), 'the reverse search');
    await typed(session, /`first': echo first-cmd$/, 'first');
    await keys(session, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.filter((l) => l === 'first-cmd').length === 2 && /\$ ?$/.test(tab.lines.at(-1) ?? ''), 'the search run');

    await typed(session, /^R1# ?$/, `python3 ${routerCli} ios`, Key.ENTER);
    await typed(session, /^R1#show ?$/, 'sh', Key.TAB);
    await typed(session, /^R1#show clock ?$/, 'cl', Key.TAB);
    await keys(session, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => l.endsWith('UTC Mon Mar 2 2026')) && /^R1# ?$/.test(tab.lines.at(-1) ?? ''), 'show clock');
    await typed(session, /^R1#show ?$/, 'show ?');
    await typed(session, /^R1#show version ?$/, 'version');
    await keys(session, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => l.includes('Version 15.2')) && /^R1# ?$/.test(tab.lines.at(-1) ?? ''), 'show version');
    await typed(session, /\$ ?$/, 'exit', Key.ENTER);
    await session.findElement(By.id('disconnectButton')).click();
    await waitForTab(session, (tab) => tab.state === 'disconnected', 'the disconnect');

    const [stored] = await storedHistory(ctx.dataHome);
    assert.deepEqual(stored.commands.map((c) => c.command),
      ['bash', 'echo first-cmd', 'echo first-cmd', `python3 ${routerCli} ios`, 'show clock', 'show version', 'exit']);
    const output = (index) => stored.commands[index].output;
    assert.equal(output(1).includes('reverse-i-search'), false, 'the search is the next command\'s');
    assert.match(output(4), /UTC Mon Mar 2 2026\n$/);
    assert.equal(output(4).includes('show'), false, 'no prompt nor the next line\'s echo');
  });
});

describe('the Session History dialog over more commands than one page', {
  skip: !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
    : (!program || !process.env.HALVION_INVOKE) ? 'HALVION_BINARY and HALVION_INVOKE must be set' : false,
}, () => {
  // Three stored recordings of 60 commands, "show route {recording}-{n}", one a second; the
  // newest has an output longer than a page entry carries.
  const longOutput = Array.from({ length: 200 }, (_, i) => `line ${i}`).join('\n');
  const recording = (r) => ({
    id: `history-big-${r}`, deviceId: `d${r}`, hostname: `big-${r}`, managementIp: `10.0.0.${r}`, vendor: 'Acme',
    role: 'pe', location: 'Lab', startedAt: `2026-03-0${r + 1}T09:00:00.000Z`, status: 'ended',
    commands: Array.from({ length: 60 }, (_, n) => ({
      command: `show route ${r}-${n}`, timestamp: `2026-03-0${r + 1}T09:${String(n).padStart(2, '0')}:00.000Z`,
      output: r === 2 && n === 59 ? longOutput : `route ${r}-${n}\n`, outputBytes: 10, outputTruncated: false,
    })),
  });
  const ctx = windowOnFreshData(async (dataHome) => {
    const answers = await invokeBackEnd(dataHome, [0, 1, 2].map((r) => ({ cmd: 'session_history_save', args: { session: recording(r) } })));
    assert.ok(answers.every((a) => a.ok === null), JSON.stringify(answers));
  });
  const newestFirst = [2, 1, 0].flatMap((r) => Array.from({ length: 60 }, (_, n) => `show route ${r}-${59 - n}`));

  const view = (session) => session.executeScript(`
    const list = document.getElementById('historySessionList');
    return {
      chips: [...list.querySelectorAll('.history-output-summary-chip')].map((e) => e.textContent),
      commands: [...list.querySelectorAll('.history-command-line code')].map((e) => e.textContent),
      more: Boolean(list.querySelector('.history-more')),
    };`);

  test('pages come as the list scrolls, a search reads its own, and full output and delete reach the store', async () => {
    const { session } = ctx;
    await session.findElement(By.id('historyButton')).click();
    await waitForDialogSettled(session, 'historyModal');
    await session.wait(async () => (await view(session)).commands.length > 0, 5000);
    let shown = await view(session);
    assert.ok(shown.commands.length < 180 && shown.more, `one page first: ${shown.commands.length}`);
    assert.deepEqual(shown.commands, newestFirst.slice(0, shown.commands.length));
    assert.deepEqual(shown.chips, ['Commands: 180', 'With output: 180', 'Warnings: 0', 'Errors: 0', 'Truncated: 0']);

    // Scrolled to its end again and again, the list reaches every command once, in order.
    await session.wait(async () => {
      await session.executeScript("const body = document.querySelector('#historyModal .modal-body'); body.scrollTop = body.scrollHeight;");
      shown = await view(session);
      return shown.commands.length === 180 && !shown.more;
    }, 20_000, 'every command listed');
    assert.deepEqual(shown.commands, newestFirst);

    // The newest entry's full output is read whole from the store.
    const [newest] = await session.findElements(By.css('#historySessionList .history-command-entry'));
    const block = await newest.findElement(By.css('.history-output-preview'));
    assert.equal(await block.getText(), 'line 0\nline 1\nline 2\nline 3\nline 4\nline 5');
    await newest.findElement(By.css('.history-output-load')).click();
    await session.wait(async () => (await block.getText()).endsWith('line 199'), 5000, 'the whole output');
    assert.equal((await block.getText()).split('\n').length, 200);

    // A search lists its matches newest first, with their own totals.
    await session.findElement(By.id('historySearchInput')).sendKeys('ROUTE 1-5');
    const matches = ['show route 1-59', 'show route 1-58', 'show route 1-57', 'show route 1-56', 'show route 1-55',
      'show route 1-54', 'show route 1-53', 'show route 1-52', 'show route 1-51', 'show route 1-50', 'show route 1-5'];
    await session.wait(async () => JSON.stringify((await view(session)).commands) === JSON.stringify(matches), 5000, 'the matches');
    assert.equal((await view(session)).chips[0], 'Commands: 11');

    // Deleting a stored entry asks, removes it from the store and from the list.
    const [first] = await session.findElements(By.css('#historySessionList .history-command-entry'));
    await first.findElement(By.css('button[title="Delete this Session History item"]')).click();
    await session.wait(until.alertIsPresent(), 5000);
    const box = await session.switchTo().alert();
    assert.match(await box.getText(), /^Delete this Session History item\?\n\n\d\d\/\d\d\/2026 \d\d:\d\d:\d\d - big-1 \(10\.0\.0\.1\) - show route 1-59$/);
    await box.accept();
    await session.wait(async () => (await view(session)).commands.length === 10, 5000, 'the entry gone');
    assert.equal((await view(session)).chips[0], 'Commands: 10');
    const [stored] = await invokeBackEnd(ctx.dataHome, [{ cmd: 'session_history_get', args: { sessionHistoryId: 'history-big-1' } }]);
    assert.equal(stored.ok.commands.length, 59);
    assert.equal(stored.ok.commands.some((c) => c.command === 'show route 1-59'), false);

    // A search that matches nothing says so.
    await session.findElement(By.id('historySearchInput')).sendKeys('zzz');
    await session.wait(async () => (await session.executeScript(
      "return document.querySelector('#historySessionList .history-empty')?.textContent ?? null;")) === 'No commands match the search', 5000);
  });
});
