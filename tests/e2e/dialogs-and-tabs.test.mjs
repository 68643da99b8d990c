// End-to-end tests of how the window follows the engineer through a day's work, in the real
// window on the real back end: a device that hangs up right after the connect (a Telnet router
// whose lines are all busy, an SSH account whose forced command exits) leaves a tab that is
// disconnected and closes; after a dialog closes the keys reach the live session and a click
// reaches what it was aimed at; the header, the tree and the status bar show the active tab's
// device; names the layout cuts show whole on hover.
//
//   HALVION_BINARY    the program (`halvion`)
//   HALVION_INVOKE    the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD the test-sshd script (the SSH cases are skipped without it or without root)
//   HALVION_TELNETD   the telnetd peer script (likewise for the Telnet case)
import assert from 'node:assert/strict';
import { chown, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startBusyTelnetPeer, startTestSshd, stopTelnetPeer, stopTestSshd, tabLinesScript, typeSshLogin,
  waitForDialogSettled, windowOnFreshData, closeDialog,
} from './page-support.mjs';
import { activeTab, connectSsh, startConnect, storedHistory, waitForTab } from './terminal-support.mjs';

const program = process.env.HALVION_BINARY;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !process.env.HALVION_INVOKE) ? 'HALVION_BINARY and HALVION_INVOKE must name the programs'
  : false;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Two access switches named alike: the layout cuts both names in the tab bar and the tree.
const firstSwitch = 'sao-access-switch-floor3-rack12-01';
const secondSwitch = 'sao-access-switch-floor3-rack12-02';

describe('the window follows the engineer', { skip }, () => {
  const busy = { dir: '', port: 0, skipped: '' };
  const closedAccount = { dir: '', skipped: '', env: {} };
  const shell = { dir: '', skipped: '', env: {} };

  const ctx = windowOnFreshData(async (dataHome) => {
    await startBusyTelnetPeer(busy, 'halvion-busy-telnetd-');
    await startTestSshd(closedAccount, 'halvion-closed-sshd-', ['ForceCommand echo "This account is closed."']);
    await startTestSshd(shell, 'halvion-shell-sshd-');
    if (shell.env.PORT) {
      // The login shell says the size of its terminal before anything is typed.
      const home = path.join(shell.dir, 'home');
      const { uid, gid } = await stat(home);
      await writeFile(path.join(home, '.profile'), 'echo "terminal $(stty size)"\n');
      await chown(path.join(home, '.profile'), uid, gid);
    }
    const devices = [
      busy.port ? loopbackDevice('tn-busy', 'telnet', busy.port) : null,
      closedAccount.env.PORT ? loopbackDevice('ssh-closed', 'ssh', Number(closedAccount.env.PORT)) : null,
      shell.env.PORT ? loopbackDevice('ssh-shell', 'ssh', Number(shell.env.PORT)) : null,
      loopbackDevice(firstSwitch, 'telnet', 23),
      loopbackDevice(secondSwitch, 'telnet', 23),
    ].filter(Boolean);
    const answers = await invokeBackEnd(dataHome, [
      ...devices.map((device) => ({ cmd: 'inventory_save_device', args: { device } })),
      // An Active Work Session: every connect joins it, which the page awaits before the tab is connected.
      { cmd: 'work_session_create', args: { request: { sessionType: 'Troubleshooting', reference: 'INC-20260412-0042-core-ring',
        customer: '', circuitService: '', product: '', objective: '', engineer: '' } } },
    ]);
    assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
  });
  after(async () => {
    await stopTelnetPeer(busy);
    await stopTestSshd(closedAccount);
    await stopTestSshd(shell);
  });

  /** Closes the tab `id` (the active one by default) with its own close button; resolves with the ids of the tabs left. */
  async function closeTab(session, id = null) {
    id ??= await inPage(session, 'return bridge.state.activeTabId;');
    await session.findElement(By.css(`.terminal-tab[data-tab-id="${id}"] .terminal-tab-close`)).click();
    return session.wait(async () => {
      const ids = await inPage(session, 'return bridge.state.terminalTabs.map((t) => t.id);');
      return ids.includes(id) ? null : ids;
    }, 10_000, 'the tab to close');
  }

  /** Waits until the dialog `id` stands still and holds the focus, as the engineer sees it ready for keys. */
  async function dialogWithFocus(session, id) {
    await waitForDialogSettled(session, id);
    await session.wait(() => session.executeScript('return document.getElementById(arguments[0]).contains(document.activeElement);', id),
      5000, `the dialog ${id} to take the focus`);
  }

  /** The stored recordings of `deviceId`, with their statuses. */
  const recordingsOf = async (dataHome, deviceId) => (await storedHistory(dataHome)).filter((r) => r.deviceId === deviceId);

  const endedTabs = [
    {
      what: 'a Telnet router whose lines are all busy',
      peer: () => busy.skipped,
      deviceId: 'tn-busy',
      said: '% All lines are busy',
      login: async () => {},
    },
    {
      what: 'an SSH account whose forced command prints a line and exits',
      peer: () => closedAccount.skipped,
      deviceId: 'ssh-closed',
      said: 'This account is closed.',
      login: (session) => typeSshLogin(session, closedAccount),
    },
  ];
  for (const { what, peer, deviceId, said, login } of endedTabs) {
    test(`${what}: the tab ends disconnected, its recording ended, and it closes`, async (t) => {
      if (peer()) return t.skip(peer());
      const { session, dataHome } = ctx;
      await startConnect(session, deviceId);
      await login(session);
      const tab = await waitForTab(session, (seen) => seen?.state === 'disconnected' && seen.lines.some((l) => l.includes(said)),
        `the tab of ${deviceId} to show what the device said and end disconnected`);
      assert.equal(tab.sessionId, null);
      // Once the session has ended the connect says nothing more: no "connected" after the end.
      const end = tab.lines.findLastIndex((l) => /disconnected|EOF/i.test(l));
      assert.ok(end >= 0, JSON.stringify(tab.lines));
      assert.deepEqual(tab.lines.slice(end + 1).filter((l) => /conectado/.test(l)), [], JSON.stringify(tab.lines));
      assert.equal(await inPage(session, "return document.getElementById('disconnectButton').disabled;"), true);
      // Nothing runs on: the tab's recording is stored as ended.
      await session.wait(async () => (await recordingsOf(dataHome, deviceId)).some((r) => r.status === 'ended'), 20_000,
        `the recording of ${deviceId} to be stored as ended`);
      assert.deepEqual((await recordingsOf(dataHome, deviceId)).filter((r) => r.status !== 'ended').map((r) => r.status), []);
      assert.ok(!(await closeTab(session)).includes(tab.id));
    });
  }

  test('a click 0.2 s after a dialog starts closing reaches what it was aimed at', async () => {
    const { session } = ctx;
    for (let attempt = 1; attempt <= 3; attempt += 1) {
      await session.findElement(By.id('overviewButton')).click();
      await dialogWithFocus(session, 'overviewModal');
      await session.actions().sendKeys(Key.ESCAPE).perform();
      await sleep(200);
      await session.findElement(By.id('createDeviceButton')).click();
      await session.wait(() => inPage(session, "return document.getElementById('deviceEditorModal').classList.contains('show');"),
        5000, `the device editor to open from the click of attempt ${attempt}`);
      await waitForDialogSettled(session, 'deviceEditorModal');
      await closeDialog(session, 'deviceEditorModal');
    }
  });

  test('two tabs: the header, the tree\'s active row and the status bar follow the tab clicked; cut names show whole', async () => {
    const { session } = ctx;
    const ids = await inPage(session, `
      const opened = [];
      for (const id of args) {
        await bridge.inventory.panel.openDeviceTab(bridge.state.inventoryDevices.find((d) => d.id === id));
        opened.push(bridge.state.activeTabId);
      }
      return opened;`, firstSwitch, secondSwitch);
    const shown = () => inPage(session, `
      const text = (id) => document.getElementById(id).textContent;
      return { active: bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId).device.id,
        header: text('headerHostname'), statusbar: text('statusbarHostname'),
        tree: [...document.querySelectorAll('#deviceTree .device.active')].map((row) => row.dataset.deviceId) };`);
    for (const [index, device] of [[0, firstSwitch], [1, secondSwitch], [0, firstSwitch]]) {
      await session.findElement(By.css(`.terminal-tab[data-tab-id="${ids[index]}"] .terminal-tab-title`)).click();
      assert.deepEqual(await shown(), { active: device, header: device, statusbar: device, tree: [device] });
    }

    const names = await inPage(session, `
      const tabOf = (id) => document.querySelector('.terminal-tab[data-tab-id="' + id + '"]');
      const inside = (part, box) => part.getBoundingClientRect().right <= box.getBoundingClientRect().right + 0.5;
      const tabs = args.slice(0, 2).map((id) => {
        const title = tabOf(id).querySelector('.terminal-tab-title');
        const head = title.querySelector('.terminal-tab-title-head');
        const tail = title.querySelector('.terminal-tab-title-tail');
        return { hover: tabOf(id).title, cut: head.scrollWidth > head.clientWidth, tail: tail.textContent, tailShown: inside(tail, title) };
      });
      const row = (id) => document.querySelector('#deviceTree .device[data-device-id="' + id + '"] .device-name');
      const hover = (el) => ({ text: el.textContent, hover: el.title });
      return { tabs, rows: [row(args[2]), row(args[3])].map((el) => el.title),
        header: ['headerHostname', 'headerSubtitle', 'contextCredentialSelectLabel'].map((id) => hover(document.getElementById(id))),
        badge: [...document.querySelectorAll('#terminalWorkSessionBadge span[class^="badge-"]')].map(hover) };`,
    ids[0], ids[1], firstSwitch, secondSwitch);
    assert.deepEqual(names.tabs, [
      { hover: firstSwitch, cut: true, tail: 'k12-01', tailShown: true },
      { hover: secondSwitch, cut: true, tail: 'k12-02', tailShown: true },
    ]);
    assert.deepEqual(names.rows, [firstSwitch, secondSwitch]);
    for (const part of [...names.header, ...names.badge]) assert.equal(part.hover, part.text, JSON.stringify(names));
    assert.ok(names.badge.some((part) => part.text.includes('INC-20260412-0042-core-ring')), JSON.stringify(names.badge));
    for (const id of ids) await closeTab(session, id);
  });
  test('the login shell starts at the size of the tab\'s screen', async (t) => {
    if (shell.skipped) return t.skip(shell.skipped);
    const { session } = ctx;
    await connectSsh(session, shell, { deviceId: 'ssh-shell' });
    const { rows, cols, lines } = await inPage(session, `${tabLinesScript}
      const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      return { rows: tab.terminal.rows, cols: tab.terminal.cols, lines: await lines(tab) };`);
    assert.ok(cols > 80 && rows > 24, `${cols}x${rows}`);
    assert.deepEqual(lines.filter((l) => l.startsWith('terminal ')), [`terminal ${rows} ${cols}`]);
  });

  const openers = [
    ['the header\'s Session History', By.id('historyButton'), 'historyModal'],
    ['the side panel\'s Summary', By.css('#workSessionPanel [data-action="summary"]'), 'workSessionSummaryModal'],
  ];
  for (const [index, [what, opener, dialog]] of openers.entries()) {
    test(`Escape out of ${what}, then typing: the keys reach the device and nothing reopens`, async (t) => {
      if (shell.skipped) return t.skip(shell.skipped);
      const { session } = ctx;
      if ((await activeTab(session))?.state !== 'connected') await connectSsh(session, shell, { deviceId: 'ssh-shell' });
      await inPage(session, `window.__focusSeen = [];
        document.addEventListener('focusin', (e) => window.__focusSeen.push(e.target.tagName + '#' + e.target.id + '.' + e.target.className), true);`);
      await session.findElement(opener).click();
      await dialogWithFocus(session, dialog);
      // Typed at once, with no click on the terminal: the keys go where the focus went.
      await session.actions().sendKeys(Key.ESCAPE).perform();
      await session.actions().sendKeys(`echo typed-after-${index}-$((6*7))`, Key.ENTER).perform();
      await waitForTab(session, (tab) => tab.lines.some((l) => l === `typed-after-${index}-42`), 'the command typed after Escape to run')
        .catch(async (error) => { throw new Error(`${error.message}; focus: ${JSON.stringify(await inPage(session, 'return window.__focusSeen;'))}`); });
      await sleep(500);
      assert.equal(await inPage(session, 'return document.getElementById(args[0]).classList.contains(\'show\');', dialog), false,
        'the Enter did not open the dialog again');
      assert.equal(await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
        return tab.terminal.textarea === document.activeElement;`), true, 'the terminal has the focus');
    });
  }
});
