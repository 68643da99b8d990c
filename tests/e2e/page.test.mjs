// End-to-end tests of the page in the real window: start-up against the real back end on a
// temporary data folder, the device header, the sidebar, the failure overlay and the routing
// of terminal events to their tabs.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';
import { dismissFirstStartPrompt, invokeBackEnd, tabLinesScript, texts, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool) ? 'HALVION_BINARY and HALVION_INVOKE must name the programs'
  : false;

describe('the page on an empty inventory', { skip }, () => {
  const ctx = windowOnFreshData();

  test('shows the empty texts, the empty terminal area and the frame instead of the overlay', async () => {
    const { session } = ctx;
    assert.deepEqual(await texts(session, [
      'headerHostname', 'headerSubtitle', 'statusbarHostname', 'statusbarVendor', 'statusbarBgp',
      'statusbarIsis', 'connectionProtocolLabel', 'overviewTitle', 'overviewConnection', 'overviewCpuValue',
    ]), {
      headerHostname: 'No device', headerSubtitle: 'Inventory is empty', statusbarHostname: 'No device',
      statusbarVendor: '-', statusbarBgp: '-', statusbarIsis: 'ISIS -', connectionProtocolLabel: '-',
      overviewTitle: 'No device', overviewConnection: '-', overviewCpuValue: '-',
    });
    const view = await session.executeScript(`
      const area = document.getElementById('terminal');
      const frame = getComputedStyle(document.getElementById('app'));
      const overlay = getComputedStyle(document.getElementById('appLoading'));
      return {
        areaClass: area.className, panes: area.querySelectorAll('.terminal-pane').length,
        emptyText: getComputedStyle(area, '::before').content,
        frame: [frame.visibility, frame.pointerEvents], overlay: overlay.visibility,
        connectDisabled: document.getElementById('connectSelectedButton').disabled,
        tabButtons: document.getElementById('terminalTabs').children.length,
      };`);
    assert.deepEqual(view, {
      areaClass: 'terminal-area empty', panes: 0, emptyText: '"No terminal tabs open"',
      frame: ['visible', 'auto'], overlay: 'hidden', connectDisabled: true, tabButtons: 0,
    });
  });

  test('Ctrl+K moves to the search field while no tab is connected', async () => {
    const { session } = ctx;
    await session.findElement(By.id('deviceFilterInput')).click();
    await session.actions().keyDown(Key.CONTROL).sendKeys('k').keyUp(Key.CONTROL).perform();
    assert.equal(await session.executeScript('return document.activeElement.id'), 'globalSearchInput');
    // The two search fields are one text.
    await session.findElement(By.id('globalSearchInput')).sendKeys(' edge ');
    assert.equal(await session.findElement(By.id('deviceFilterInput')).getAttribute('value'), ' edge ');
  });

  test('a status line with no tab open opens the tab "Local" and writes into it', async () => {
    const seen = await inPage(ctx.session, `${tabLinesScript}
      bridge.tabs.writeStatusLine('Connect a device first.');
      await bridge.tabs.whenEmulatorLoaded();
      const tab = bridge.state.terminalTabs[0];
      return {
        tabs: bridge.state.terminalTabs.map((t) => [t.id, t.title, t.sshState]),
        lines: await lines(tab),
        areaClass: document.getElementById('terminal').className,
        tabButton: document.querySelector('#terminalTabs .terminal-tab.active')?.textContent,
      };`);
    assert.deepEqual(seen, {
      tabs: [['terminal-tab-2', 'Local', 'disconnected']],
      lines: ['Halvion', '', '$ Connect a device first.'],
      areaClass: 'terminal-area',
      tabButton: 'Local',
    });
  });
});

describe('a device saved by the back end', { skip }, () => {
  const ctx = windowOnFreshData(async (dataHome) => {
    const answers = await invokeBackEnd(dataHome, [{
      cmd: 'inventory_save_device',
      args: {
        device: {
          id: 'pe-1', hostname: 'pe1.lab <b>x</b>', managementIp: '192.0.2.10', connectionProtocol: 'telnet',
          connectionPort: 2323, vendor: 'Nokia', model: '7750', role: 'pe', location: 'Lab 3', os: 'SR OS',
          uptime: '12d', status: 'online', group: 'Core', tags: ['core'],
        },
      },
    }]);
    assert.ok(answers[0].ok, JSON.stringify(answers[0]));
  });

  test('draws its first screen once: the frame with the device, after no overlay and with no fade, unless the start was slow', async () => {
    const { session } = ctx;
    const start = await session.executeScript(`
      const ready = performance.getEntriesByName('app-ready')[0]?.startTime;
      const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint')?.startTime;
      return {
        ready, paintedAfterReady: paint === undefined ? 'no paint timing' : paint >= ready,
        atOnce: document.body.classList.contains('app-ready-at-once'),
        fade: getComputedStyle(document.getElementById('app')).transitionDuration.split(',')[0],
        device: document.querySelector('#deviceTree [data-device-id="pe-1"]') !== null,
      };`);
    // A start quicker than the overlay's delay showed nothing before the frame; a slower one (a
    // busy machine) showed the overlay and fades from it, as the frame did always before.
    const quick = start.ready < 400;
    assert.deepEqual({ ...start, ready: undefined }, {
      ready: undefined, paintedAfterReady: quick ? true : start.paintedAfterReady, atOnce: quick,
      fade: quick ? '0s' : '0.16s', device: true,
    });
  });

  test('fills the header, the status bar and the overview as text', async () => {
    const { session } = ctx;
    assert.deepEqual(await texts(session, [
      'headerHostname', 'headerSubtitle', 'statusbarHostname', 'statusbarVendor', 'statusbarIsis',
      'connectionProtocolLabel', 'statusbarProtocol', 'overviewTitle', 'overviewSubtitle',
      'overviewManagementIp', 'overviewConnection', 'overviewStatus', 'overviewOs', 'overviewUptime',
    ]), {
      headerHostname: 'pe1.lab <b>x</b>', headerSubtitle: 'Nokia 7750 - pe - Lab 3',
      statusbarHostname: 'pe1.lab <b>x</b>', statusbarVendor: 'Nokia', statusbarIsis: 'ISIS not connected',
      connectionProtocolLabel: 'TELNET', statusbarProtocol: 'TELNET', overviewTitle: 'pe1.lab <b>x</b>',
      overviewSubtitle: 'Nokia 7750 - pe - Lab 3', overviewManagementIp: '192.0.2.10',
      overviewConnection: 'TELNET 192.0.2.10:2323', overviewStatus: 'Online', overviewOs: 'SR OS',
      overviewUptime: '12d',
    });
    const controls = await session.executeScript(`
      const b = (id) => document.getElementById(id);
      return {
        markup: document.querySelectorAll('#headerHostname b, #overviewTitle b').length,
        hostKey: [b('hostKeyButton').disabled, b('hostKeyButton').title],
        connectDisabled: b('connectSelectedButton').disabled,
        credentialSelectDisabled: b('contextCredentialSelect').disabled,
        statusDot: b('overviewStatus').querySelector('.status-dot')?.className,
      };`);
    assert.deepEqual(controls, {
      markup: 0,
      hostKey: [true, 'Telnet does not use SSH host keys'],
      connectDisabled: false,
      credentialSelectDisabled: true,
      statusDot: 'status-dot online',
    });
  });
});

describe('the host-key dialog without an SSH device', { skip }, () => {
  const ctx = windowOnFreshData(async (dataHome) => {
    await invokeBackEnd(dataHome, [{ cmd: 'inventory_save_device', args: { device: {
      id: 'tn-1', hostname: 'tn-1', managementIp: '192.0.2.20', connectionProtocol: 'telnet', vendor: '', model: '',
      role: '', location: '', os: '', uptime: '', status: 'online', group: '', tags: [] } } }]);
  });

  test('a Telnet device: "Unavailable", the back end\'s text and no Remove trust; no device: "No device selected" twice', async () => {
    const dialog = (session) => inPage(session, `
      await bridge.hostKeyDialog.renderHostKeyDialog();
      const text = (id) => document.getElementById(id).textContent;
      return [text('hostKeySubtitle'), text('hostKeyStatus'), text('hostKeyDetails'),
        document.getElementById('hostKeyRemoveButton').hidden];`);
    assert.deepEqual(await dialog(ctx.session),
      ['tn-1 - 192.0.2.20', 'Unavailable', 'Telnet devices do not use SSH host keys.', true]);
    await inPage(ctx.session, 'bridge.state.inventoryDevices = [];');
    assert.deepEqual(await dialog(ctx.session), ['No device selected', 'No device', 'No device selected', true]);
  });
});

describe('the Work Session sidebar', { skip }, () => {
  test('keeps its collapsed state across a restart without writing it at start-up', async () => {
    const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-sidebar-'));
    const driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
    let session;
    const sidebar = () => session.executeScript(`
      const toggle = document.getElementById('contextPanelToggle');
      return {
        collapsed: document.getElementById('contextPanel').classList.contains('collapsed'),
        workspace: document.querySelector('.workspace').classList.contains('context-panel-collapsed'),
        width: Math.round(document.getElementById('contextPanel').getBoundingClientRect().width),
        title: toggle.title, expanded: toggle.getAttribute('aria-expanded'),
        icon: toggle.querySelector('i').className,
        hidden: document.getElementById('workSessionPanel').getAttribute('aria-hidden'),
        stored: localStorage.getItem('halvion.contextPanelCollapsed'),
      };`);
    try {
      session = await openWindow(driver, program);
      await dismissFirstStartPrompt(session);
      assert.deepEqual(await sidebar(), {
        collapsed: false, workspace: false, width: 270, title: 'Collapse Work Session sidebar', expanded: 'true',
        icon: 'bi bi-chevron-right', hidden: 'false', stored: null,
      });
      await session.findElement(By.id('contextPanelToggle')).click();
      await sleep(300);
      const collapsed = {
        collapsed: true, workspace: true, width: 36, title: 'Expand Work Session sidebar', expanded: 'false',
        icon: 'bi bi-chevron-left', hidden: 'true', stored: 'true',
      };
      assert.deepEqual(await sidebar(), collapsed);
      await closeWindow(session);
      session = await openWindow(driver, program);
      await dismissFirstStartPrompt(session);
      assert.deepEqual(await sidebar(), collapsed);
    } finally {
      await closeWindow(session);
      await driver.stop();
      await rm(dataHome, { recursive: true, force: true });
    }
  });
});

describe('start-up failure and terminal events', { skip }, () => {
  const ctx = windowOnFreshData();

  test('events go to the tab holding their session id and never to another tab', async () => {
    // Two tabs with live sessions; the events come in through the shell's own delivery function.
    const seen = await inPage(ctx.session, `${tabLinesScript}
      const { state, tabs } = bridge;
      await tabs.whenEmulatorLoaded();
      const a = tabs.createLocalTab('A');
      const b = tabs.createLocalTab('B');
      for (const [tab, id] of [[a, 'session-1'], [b, 'session-2']]) {
        tab.sessionId = id;
        tabs.setTabState(tab, 'connected');
      }
      const deliver = (events) => globalThis.__halvionDeliverEvents(JSON.stringify(events));
      const settle = () => new Promise((r) => setTimeout(r, 100));
      deliver([
        ['ssh-output', { sessionId: 'session-1', data: 'a-out\\r\\n' }],
        ['ssh-output', { sessionId: 'session-2', data: 'b-out\\r\\n' }],
        ['ssh-status', { sessionId: 'session-1', message: 'SSH disconnected' }],
        // Late words of the finished session-1: B is the active tab and must not take them.
        ['ssh-status', { sessionId: 'session-1', message: 'SSH EOF received' }],
        ['ssh-output', { sessionId: 'session-1', data: 'trailing' }],
        ['ssh-error', { sessionId: 'session-9', message: 'unknown' }],
      ]);
      await settle();
      const afterRouting = {
        states: [a.sshState, a.sessionId, b.sshState, b.sessionId, state.activeTabId],
        a: await lines(a), b: await lines(b),
      };
      // Payloads without a session id are shown in the active tab but change nothing there.
      deliver([['ssh-output', 'plain text '], ['ssh-status', { message: 'Telnet disconnected' }]]);
      await settle();
      return { ...afterRouting, fallback: await lines(b), stillConnected: b.sshState };
    `);
    assert.deepEqual(seen, {
      states: ['disconnected', null, 'connected', 'session-2', 'terminal-tab-3'],
      a: ['Halvion', '', '$ a-out', '', '[TERMINAL] SSH disconnected', '', '$ '],
      b: ['Halvion', '', '$ b-out'],
      fallback: ['Halvion', '', '$ b-out', 'plain text ', '[TERMINAL] Telnet disconnected'],
      stillConnected: 'connected',
    });
  });

  test('events of a session that answers after it spoke are held for the connecting tab, then replayed', async () => {
    const seen = await inPage(ctx.session, `${tabLinesScript}
      const { tabs, backendEvents } = bridge;
      await tabs.whenEmulatorLoaded();
      const c = tabs.createLocalTab('C');
      tabs.setTabState(c, 'connecting');
      const deliver = (events) => globalThis.__halvionDeliverEvents(JSON.stringify(events));
      deliver([['ssh-output', { sessionId: 'session-5', data: 'Login: ' }]]);
      await new Promise((r) => setTimeout(r, 100));
      const beforeAnswer = await lines(c);
      c.sessionId = 'session-5';
      tabs.setTabState(c, 'connected');
      backendEvents.replayHeldEvents(c);
      await new Promise((r) => setTimeout(r, 100));
      return { beforeAnswer, afterAnswer: await lines(c) };
    `);
    assert.deepEqual(seen, { beforeAnswer: ['Halvion', '', '$ '], afterAnswer: ['Halvion', '', '$ Login: '] });
  });

  test('a throwing start-up step keeps the overlay with its text and the frame hidden', async () => {
    const { session } = ctx;
    const seen = await inPage(session, `
      document.body.classList.remove('app-ready');
      // Applying the sidebar state asks for an animation frame: make that step throw.
      const frame = window.requestAnimationFrame;
      window.requestAnimationFrame = () => { throw new Error('no animation frame'); };
      try {
        await bridge.runStartup();
      } finally {
        window.requestAnimationFrame = frame;
      }
      // The frame fades out over a short transition; on a busy machine the web view can
      // take far longer than the transition to settle, so wait for it rather than a fixed time.
      const app = getComputedStyle(document.getElementById('app'));
      for (let waited = 0; app.visibility !== 'hidden' && waited < 5000; waited += 50) {
        await new Promise((r) => setTimeout(r, 50));
      }
      const overlay = getComputedStyle(document.getElementById('appLoading'));
      return {
        ready: document.body.classList.contains('app-ready'),
        title: document.getElementById('appLoadingTitle').textContent,
        message: document.getElementById('appLoadingMessage').textContent,
        frame: [app.visibility, app.pointerEvents], overlay: overlay.visibility,
      };`);
    assert.deepEqual(seen, {
      ready: false, title: 'Halvion could not start', message: 'no animation frame',
      frame: ['hidden', 'none'], overlay: 'visible',
    });
  });
});
