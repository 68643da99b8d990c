// End-to-end tests of the page's layout in the real window, at its default size (1280 x 800)
// and at its minimum (1100 x 720): a device selected, a long device list and an Active Work
// Session with a 50-character name. The controls must lie inside the window, whole and apart.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import { closeDialog, invokeBackEnd, openDialog, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool) ? 'HALVION_BINARY and HALVION_INVOKE must name the programs'
  : false;

const workSessionName = 'CHG-2041 / Core ring migration PE-07 to PE-12 west';
// Longer than the 220 px the header once allowed, far shorter than the header with the sidebar collapsed.
const longHostname = 'agg-01.metro-west.backbone.example.net';

const headerControls = [
  'headerHostname', 'contextCredentialSelect', 'credentialSecretButton', 'credentialDeleteUnusedButton',
  'connectionProtocolLabel', 'overviewButton', 'hostKeyButton', 'historyButton', 'terminalWorkSessionBadge',
  'connectSelectedButton', 'disconnectButton',
];

/** The boxes of the elements with these ids (or selectors), as the page lays them out now. */
function boxes(session, targets) {
  return inPage(session, `
    return Object.fromEntries(args[0].map((target) => {
      const el = document.getElementById(target) ?? document.querySelector(target);
      if (!el) return [target, null];
      const r = el.getBoundingClientRect();
      return [target, { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
        clipped: el.scrollWidth > el.clientWidth + 1 }];
    }));`, targets);
}

/** @param {any} a @param {any} b */
const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

describe('the page at the default and the minimum window size', { skip }, () => {
  const ctx = windowOnFreshData(async (dataHome) => {
    const [credential] = await invokeBackEnd(dataHome, [{ cmd: 'credential_create', args: { label: 'Core login' } }]);
    assert.ok(credential.ok, JSON.stringify(credential));
    const devices = Array.from({ length: 60 }, (_, i) => ({
      cmd: 'inventory_save_device',
      args: { device: { id: `pe-${String(i + 1).padStart(2, '0')}`, hostname: `pe-${String(i + 1).padStart(2, '0')}.core`,
        managementIp: `10.0.0.${i + 1}`, connectionProtocol: 'ssh', connectionPort: 22, credentialId: credential.ok.id,
        vendor: 'Nokia', model: '7750', role: 'pe', location: 'west', os: '', uptime: '', status: 'online',
        group: 'Core', tags: [] } },
    }));
    devices.push({ cmd: 'inventory_save_device', args: { device: { id: 'agg-01', hostname: longHostname, managementIp: '10.0.1.1',
      connectionProtocol: 'ssh', connectionPort: 22, credentialId: credential.ok.id, vendor: 'Nokia', model: '7750', role: 'agg',
      location: 'west', os: '', uptime: '', status: 'online', group: 'Edge', tags: [] } } });
    const request = (sessionType, reference) => ({ cmd: 'work_session_create', args: { request: {
      sessionType, reference, customer: 'ACME Networks', circuitService: '', product: '', objective: '', engineer: '' } } });
    // Two of the longest type names in the manager, paused, then the Active one of the badge.
    const paused = [];
    for (const [type, reference] of [['Troubleshooting', 'INC-77 / Flapping uplink'], ['Review', 'REV-3 / Post-change checks']]) {
      const [created] = await invokeBackEnd(dataHome, [request(type, reference)]);
      assert.ok(created.ok, JSON.stringify(created));
      paused.push({ cmd: 'work_session_set_status', args: { workSessionId: created.ok.id, status: 'Paused' } });
      for (const answer of await invokeBackEnd(dataHome, paused.slice(-1))) assert.ok('ok' in answer, JSON.stringify(answer));
    }
    const answers = await invokeBackEnd(dataHome, [...devices, request('Change', workSessionName)]);
    for (const answer of answers) assert.ok('ok' in answer, JSON.stringify(answer));
    // Two commands whose output is longer than its preview, for the Session History dialog.
    const output = Array.from({ length: 9 }, (_, i) => `Gi0/${i} up up`).join('\r\n');
    const [saved] = await invokeBackEnd(dataHome, [{ cmd: 'session_history_save', args: { session: {
      id: 'history-layout-1', workSessionId: null, deviceId: 'pe-01', hostname: 'pe-01.core', managementIp: '10.0.0.1',
      vendor: 'Nokia', role: 'pe', location: 'west', startedAt: '2026-03-01T10:00:00.000Z', status: 'ended',
      endedAt: '2026-03-01T10:10:00.000Z',
      commands: ['show port', 'show router interface'].map((command, i) => ({ command, timestamp: `2026-03-01T10:0${i + 1}:00.000Z`,
        output, outputBytes: output.length, outputTruncated: false, workSessionId: null })),
    } } }]);
    assert.ok('ok' in saved, JSON.stringify(saved));
  });

  for (const [width, height] of [[1280, 800], [1100, 720]]) {
    test(`${width} x ${height}: the header, the device panel and the dialogs fit`, async () => {
      const { session } = ctx;
      await session.manage().window().setRect({ width, height });
      await session.wait(async () => (await inPage(session, 'return [innerWidth, innerHeight];'))[0] === width, 5000);
      await session.findElement(By.css('#deviceTree .device')).click();
      await session.wait(async () => !(await boxes(session, ['terminalWorkSessionBadge'])).terminalWorkSessionBadge
        || (await session.findElement(By.id('terminalWorkSessionBadge')).isDisplayed()), 5000);
      const [innerWidth, innerHeight] = await inPage(session, 'return [innerWidth, innerHeight];');

      // The header: every control inside the window, whole, and apart from the others.
      const header = await boxes(session, headerControls);
      assert.equal(await session.findElement(By.id('terminalWorkSessionBadge')).isDisplayed(), true);
      const badgeName = await inPage(session, `const name = document.querySelector('#terminalWorkSessionBadge .badge-name');
        return { text: name.textContent, width: name.getBoundingClientRect().width };`);
      assert.equal(badgeName.text, `${workSessionName} - ACME Networks`);
      assert.ok(badgeName.width >= 60, `the badge shows the start of the name: ${JSON.stringify(badgeName)}`);
      for (const id of headerControls) {
        const box = header[id];
        assert.ok(box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight,
          `${id} lies inside the window: ${JSON.stringify(box)}`);
        for (const other of headerControls) {
          if (other !== id) assert.ok(!overlap(box, header[other]), `${id} and ${other} overlap`);
        }
      }
      assert.equal(await inPage(session, "return document.getElementById('headerHostname').textContent;"), 'pe-01.core');
      assert.equal(header.headerHostname.clipped, false, `the hostname is shown whole: ${JSON.stringify(header.headerHostname)}`);
      assert.ok(header.headerHostname.height >= 14, 'the hostname keeps its size');

      // The device list scrolls in its panel; the form, the title, the links and the filter stay.
      const fixed = ['#quickDeviceForm', '.device-panel .panel-title', '.device-panel .quick-links', '#deviceFilterInput'];
      const before = await boxes(session, [...fixed, 'deviceTree']);
      const scrolled = await inPage(session, `
        const tree = document.getElementById('deviceTree');
        const panel = tree.closest('.device-panel');
        tree.scrollTop = tree.scrollHeight;
        return { tree: tree.scrollTop, panel: panel.scrollTop };`);
      assert.ok(scrolled.tree > 0, 'the device list scrolls');
      assert.equal(scrolled.panel, 0, 'the panel itself does not');
      const after = await boxes(session, [...fixed, 'deviceTree']);
      assert.deepEqual(after, before);
      assert.ok(before.deviceTree.bottom <= innerHeight, 'the list ends inside the window');
      await inPage(session, "document.getElementById('deviceTree').scrollTop = 0;");

      // The Work Session manager's table within its dialog.
      await openDialog(session, 'workSessionManagerModal', 'bridge.workSessions.openWorkSessionManager()');
      const manager = await boxes(session, ['#workSessionManagerModal .modal-content', '#workSessionManagerModal .manager-table-wrap', '#workSessionManagerModal .manager-table']);
      const content = manager['#workSessionManagerModal .modal-content'];
      const table = manager['#workSessionManagerModal .manager-table'];
      assert.ok(content.left >= 0 && content.right <= innerWidth, `the manager lies inside the window: ${JSON.stringify(content)}`);
      assert.ok(table.left >= content.left && table.right <= content.right, `the table fits the dialog: ${JSON.stringify(manager)}`);
      assert.equal(manager['#workSessionManagerModal .manager-table-wrap'].clipped, false, 'nothing of the table is cut off');
      // The Type column: each word on one line, and no word broken across lines.
      const types = await inPage(session, `return [...document.querySelectorAll('#workSessionManagerList tr > td:nth-child(2)')].map((td) => {
        const range = document.createRange();
        range.selectNodeContents(td);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
        return { text: td.textContent, lines, words: td.textContent.split(/\\s+/).filter((w) => w !== '/').length };
      });`);
      assert.deepEqual(types.map((t) => t.text).sort(), ['Change', 'Review / Validation', 'Troubleshooting']);
      for (const type of types) assert.ok(type.lines <= type.words, `the type stays readable: ${JSON.stringify(type)}`);
      await closeDialog(session, 'workSessionManagerModal');

      // The summary's text area is tall.
      await openDialog(session, 'workSessionSummaryModal', 'bridge.workSessionRecords.dialogs.openWorkSessionSummary()');
      const summary = await boxes(session, ['workSessionSummaryText', '#workSessionSummaryModal .modal-content']);
      assert.ok(summary.workSessionSummaryText.height >= innerHeight * 0.45, `the summary text area is tall: ${JSON.stringify(summary)}`);
      assert.ok(summary['#workSessionSummaryModal .modal-content'].bottom <= innerHeight, 'the summary dialog lies inside the window');
      await closeDialog(session, 'workSessionSummaryModal');

      // Session History: the counters stand apart, and each entry's Full output button stays
      // inside its entry, clear of the next one.
      await openDialog(session, 'historyModal', "document.getElementById('historyButton').click()");
      const history = await inPage(session, `
        const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
        return {
          chips: [...document.querySelectorAll('#historySessionList .history-output-summary-chip')].map(box),
          entries: [...document.querySelectorAll('#historySessionList .history-command-entry')].map((entry) => ({
            entry: box(entry), toggle: box(entry.querySelector('.history-output-load')) })),
        };`);
      assert.equal(history.chips.length, 5);
      for (let i = 1; i < history.chips.length; i += 1) {
        const [before, chip] = [history.chips[i - 1], history.chips[i]];
        assert.ok(chip.left >= before.right + 4 || chip.top >= before.bottom, `counter ${i} stands apart: ${JSON.stringify(history.chips)}`);
      }
      assert.equal(history.entries.length, 2);
      const [first, second] = history.entries;
      assert.ok(first.toggle.bottom <= first.entry.bottom && second.entry.top >= first.entry.bottom + 4,
        `the first entry holds its button, apart from the next: ${JSON.stringify(history.entries)}`);
      await closeDialog(session, 'historyModal');
    });
  }

  /** The box of each target, and whether a click at its centre lands on it (nothing lies over it). */
  const reachable = (session, selectors) => inPage(session, `
    // A scroll the page made a moment ago reaches hit testing with the next frame.
    for (let i = 0; i < 2; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
    return Object.fromEntries(args[0].map((selector) => {
      const el = document.querySelector(selector);
      if (!el) return [selector, null];
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return [selector, { left: r.left, right: r.right, top: r.top, bottom: r.bottom, hit: Boolean(hit && el.contains(hit)),
        over: hit && !el.contains(hit) ? \`\${hit.tagName}.\${hit.className}\` : null }];
    }));`, selectors);

  for (const [width, height] of [[1100, 720], [1280, 800]]) {
    test(`${width} x ${height}: with seven tabs in split view beside the Work Session sidebar, nothing runs under the sidebar and every tab control is reachable`, async () => {
      const { session } = ctx;
      await session.manage().window().setRect({ width, height });
      await session.wait(async () => (await inPage(session, 'return innerWidth;')) === width, 5000);
      for (let i = 0; i < 7; i += 1) await session.findElement(By.id('newTerminalTabButton')).click();
      if (await inPage(session, 'return !bridge.state.splitTabId;')) await session.findElement(By.id('splitTerminalButton')).click();
      assert.equal(await session.findElement(By.id('terminal')).getAttribute('class'), 'terminal-area split-view');
      await inPage(session, 'await bridge.tabs.fitVisibleTerminals();');

      const regions = await boxes(session, ['contextPanel', '.terminal-workspace', '.device-header', '.terminal-tabs', 'terminal']);
      const sidebar = regions.contextPanel;
      assert.ok(sidebar.width >= 260, `the sidebar is open: ${JSON.stringify(sidebar)}`);
      for (const region of ['.terminal-workspace', '.device-header', '.terminal-tabs', 'terminal']) {
        assert.ok(regions[region].right <= sidebar.left + 0.5, `${region} ends where the sidebar starts: ${JSON.stringify(regions)}`);
      }
      const controls = ['#newTerminalTabButton', '#splitTerminalButton', '#disconnectButton', '#connectSelectedButton'];
      const seen = await reachable(session, controls);
      for (const selector of controls) {
        const box = seen[selector];
        assert.ok(box && box.hit && box.right <= sidebar.left + 0.5 && box.left >= regions['.terminal-workspace'].left,
          `${selector} can be clicked: ${JSON.stringify(box)}`);
      }

      // The tab bar scrolls sideways; each tab, once active, is shown whole in it with its close
      // button.
      const tabIds = await inPage(session, 'return bridge.state.terminalTabs.map((t) => t.id);');
      for (const id of [...tabIds.slice(1), tabIds[0]]) {
        await inPage(session, 'bridge.tabs.activateTab(args[0]);', id);
        const shown = await boxes(session, ['terminalTabs', `.terminal-tab[data-tab-id="${id}"] .terminal-tab-close`]);
        const [bar, close] = [shown.terminalTabs, shown[`.terminal-tab[data-tab-id="${id}"] .terminal-tab-close`]];
        assert.ok(close.left >= bar.left - 0.5 && close.right <= bar.right + 0.5 && bar.right <= sidebar.left + 0.5,
          `the close button of ${id} shows in the tab bar: ${JSON.stringify(shown)}`);
      }
      const wheeled = await inPage(session, `const bar = document.getElementById('terminalTabs');
        bar.scrollLeft = 0;
        bar.dispatchEvent(new WheelEvent('wheel', { deltaY: 120, bubbles: true, cancelable: true }));
        return bar.scrollLeft;`);
      assert.ok(wheeled > 0, 'the wheel scrolls the tab bar sideways');
      await inPage(session, 'for (const tab of [...bridge.state.terminalTabs]) bridge.tabs.closeTerminalTab(tab);');
      assert.deepEqual(await inPage(session, 'return bridge.state.terminalTabs.length;'), 0);
    });
  }

  test('the device header shows a long hostname whole when it has the room', async () => {
    const { session } = ctx;
    await session.manage().window().setRect({ width: 1280, height: 800 });
    await session.wait(async () => (await inPage(session, 'return innerWidth;')) === 1280, 5000);
    const filter = session.findElement(By.id('deviceFilterInput'));
    await filter.sendKeys('agg-01');
    await session.findElement(By.css('#deviceTree .device')).click();
    await session.findElement(By.id('contextPanelToggle')).click();
    try {
      await session.wait(async () => (await boxes(session, ['contextPanel'])).contextPanel.width <= 40, 5000);
      assert.equal(await inPage(session, "return document.getElementById('headerHostname').textContent;"), longHostname);
      const { headerHostname } = await boxes(session, ['headerHostname']);
      assert.equal(headerHostname.clipped, false, `the hostname is shown whole: ${JSON.stringify(headerHostname)}`);
      assert.ok(headerHostname.width > 220, `wider than the old limit: ${JSON.stringify(headerHostname)}`);
    } finally {
      await session.findElement(By.id('contextPanelToggle')).click();
      await filter.clear();
    }
  });
});
