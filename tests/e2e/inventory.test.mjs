// End-to-end tests of the device panel, the credential picker and the secret dialog in the
// real window, against the real back end on a temporary data folder and the keyring of the
// test session.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import { invokeBackEnd, tabLinesScript, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool) ? 'HALVION_BINARY and HALVION_INVOKE must name the programs'
  : false;

const device = (fields) => ({
  id: null, hostname: '', managementIp: '', connectionProtocol: 'ssh', connectionPort: 22, vendor: '', model: '',
  role: '', location: '', os: '', uptime: '', status: 'online', group: 'Lab', credentialId: null, tags: [], ...fields,
});

/** Waits until `probe` (a script body returning a value) gives something truthy. */
async function until(session, probe, what) {
  return session.wait(async () => session.executeScript(probe), 5_000, what);
}

/** The lines of the active tab's emulator. */
async function activeLines(session) {
  return inPage(session, `${tabLinesScript}
    const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
    return tab ? lines(tab) : [];`);
}

/** Waits until the active tab's last lines end with `expected`. */
async function untilLinesEndWith(session, expected) {
  const deadline = Date.now() + 5_000;
  let seen = [];
  while (Date.now() < deadline) {
    seen = await activeLines(session);
    if (JSON.stringify(seen.slice(-expected.length)) === JSON.stringify(expected)) return seen;
    await sleep(50);
  }
  assert.deepEqual(seen.slice(-expected.length), expected);
  return seen;
}

// The web view's own boxes would stop the driver: the page's answers are set per test.
const acceptConfirms = (session) => session.executeScript('window.confirm = () => true;');

async function backEnd(dataHome, cmd, args) {
  const [answer] = await invokeBackEnd(dataHome, [{ cmd, args }]);
  return answer;
}

describe('the inventory panel in the window', { skip }, () => {
  const ctx = windowOnFreshData(async (dataHome) => {
    const config = path.join(dataHome, 'config');
    ctx.downloads = path.join(dataHome, 'downloads');
    await mkdir(config, { recursive: true });
    await mkdir(ctx.downloads);
    // The desktop's own way of naming the download folder.
    await writeFile(path.join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${ctx.downloads}"\n`);
    const answers = await invokeBackEnd(dataHome, [
      { cmd: 'credential_create', args: { label: 'Core login' } },
      { cmd: 'inventory_save_device', args: { device: device({ id: 'core', hostname: 'CORE1', managementIp: '127.0.0.1', connectionPort: 1, status: 'decommissioning', group: '<img src=x onerror="window.hit=1">' }) } },
      { cmd: 'inventory_save_device', args: { device: device({ id: 'edge', hostname: 'edge1', managementIp: '127.0.0.2', connectionPort: 1 }) } },
    ]);
    for (const answer of answers) assert.ok('ok' in answer, JSON.stringify(answer));
    ctx.credentialId = answers[0].ok.id;
    await backEnd(dataHome, 'inventory_set_device_credential', { deviceId: 'core', credentialId: ctx.credentialId });
  }, {
    env: (dataHome) => ({ XDG_CONFIG_HOME: path.join(dataHome, 'config') }),
    opened: acceptConfirms,
  });

  test('a group name that looks like markup is shown as text', async () => {
    const seen = await ctx.session.executeScript(`
      const tree = document.getElementById('deviceTree');
      return { groups: [...tree.querySelectorAll('.tree-parent')].map((g) => g.textContent),
        images: tree.querySelectorAll('img').length, hit: window.hit ?? null,
        rows: [...tree.querySelectorAll('.device')].map((r) => [r.dataset.deviceId, r.classList.contains('not-connectable')]) };`);
    assert.deepEqual(seen, {
      groups: ['<img src=x onerror="window.hit=1">', 'Lab'], images: 0, hit: null,
      rows: [['core', false], ['edge', true]],
    });
  });

  test('a star the back end refuses goes back', async () => {
    await backEnd(ctx.dataHome, 'inventory_delete_device', { deviceId: 'edge' });
    await ctx.session.findElement(By.css('.device[data-device-id="edge"] .device-favorite')).click();
    await until(ctx.session, `
      const icon = document.querySelector('.device[data-device-id="edge"] .device-favorite i');
      return icon && icon.classList.contains('bi-star') && !icon.classList.contains('bi-star-fill');`, 'the star did not revert');
  });

  test('the editor saves and the back end has it, a status it does not list kept as it was', async () => {
    await ctx.session.findElement(By.css('.device[data-device-id="core"] .device-edit')).click();
    await until(ctx.session, `return document.activeElement?.id === 'deviceEditorHostname';`, 'the editor did not open');
    assert.deepEqual(await ctx.session.executeScript(`const select = document.getElementById('deviceEditorStatus');
      return [select.value, [...select.options].map((o) => o.textContent)];`),
    ['decommissioning', ['online', 'offline', 'decommissioning']]);
    const vendor = ctx.session.findElement(By.id('deviceEditorVendor'));
    await vendor.clear();
    await vendor.sendKeys('Acme');
    await ctx.session.findElement(By.id('deviceEditorTags')).sendKeys('core, pe');
    await ctx.session.findElement(By.css('#deviceEditorForm button[type=submit]')).click();
    // The first status line lands after the local tab's prompt.
    await untilLinesEndWith(ctx.session, ['$ Device saved: CORE1']);
    const { ok: devices } = await backEnd(ctx.dataHome, 'inventory_list_devices');
    const core = devices.find((d) => d.id === 'core');
    assert.deepEqual([core.vendor, core.tags, core.credentialId, core.group, core.status],
      ['Acme', ['core', 'pe'], ctx.credentialId, '<img src=x onerror="window.hit=1">', 'decommissioning']);
    // The next test clicks where the dialog's fading backdrop lies on a slow machine.
    await until(ctx.session, `return getComputedStyle(document.getElementById('deviceEditorModal')).display === 'none'
      && !document.querySelector('.modal-backdrop');`, 'the editor did not close');
  });

  test('quick open of a differently cased hostname updates that device', async () => {
    await ctx.session.findElement(By.id('quickDeviceHostname')).sendKeys('core1');
    await ctx.session.findElement(By.id('quickDeviceManagementIp')).sendKeys('127.0.0.9');
    await ctx.session.findElement(By.id('quickDeviceOpenButton')).click();
    await until(ctx.session, `return document.getElementById('quickDeviceHostname').value === ''
      && !document.getElementById('quickDeviceOpenButton').disabled;`, 'the quick open did not finish');
    const { ok: devices } = await backEnd(ctx.dataHome, 'inventory_list_devices');
    assert.deepEqual(devices.map((d) => [d.id, d.hostname, d.managementIp, d.credentialId]),
      [['core', 'core1', '127.0.0.9', ctx.credentialId]]);
    // The connect itself fails (the credential has no stored login); the tab is the device's.
    await until(ctx.session, `return document.querySelector('#terminalTabs .terminal-tab.active')?.textContent === 'core1';`,
      'no tab for core1');
    await inPage(ctx.session, `
      while (bridge.state.terminalTabs.some((t) => t.sshState !== 'disconnected')) await new Promise((r) => setTimeout(r, 50));`);
  });

  test('quick open takes host:port and [IPv6]:port as an address and a port, and shows IPv6 with its port in brackets', async () => {
    const { session } = ctx;
    for (const id of ['edge4', 'edge6']) {
      const answer = await backEnd(ctx.dataHome, 'inventory_save_device',
        { device: device({ id, hostname: id, managementIp: '127.0.0.1', connectionProtocol: 'telnet', connectionPort: 1 }) });
      assert.ok('ok' in answer, JSON.stringify(answer));
    }
    await inPage(session, 'await bridge.inventory.panel.refreshInventory();');
    const quickOpen = async (hostname, typed) => {
      await session.findElement(By.id('quickDeviceHostname')).sendKeys(hostname);
      await session.findElement(By.id('quickDeviceManagementIp')).sendKeys(typed);
      await session.findElement(By.id('quickDeviceOpenButton')).click();
    };
    for (const [hostname, typed] of [['edge4', '127.0.0.1:30399'], ['edge6', '[::1]:2200']]) {
      await quickOpen(hostname, typed);
      await until(session, `return document.getElementById('quickDeviceHostname').value === ''
        && !document.getElementById('quickDeviceOpenButton').disabled;`, `the quick open of ${typed} did not finish`);
    }
    const stored = async () => (await backEnd(ctx.dataHome, 'inventory_list_devices')).ok
      .filter((d) => d.id.startsWith('edge')).map((d) => [d.id, d.managementIp, d.connectionPort]);
    assert.deepEqual(await stored(), [['edge4', '127.0.0.1', 30399], ['edge6', '::1', 2200]]);
    assert.equal(await session.executeScript(
      `return document.querySelector('.device[data-device-id="edge6"] .device-meta').textContent;`), '[::1]:2200 - -');
    assert.ok((await activeLines(session)).includes('edge6 ([::1]:2200 TELNET)'));
    await inPage(session, `
      while (bridge.state.terminalTabs.some((t) => t.sshState !== 'disconnected')) await new Promise((r) => setTimeout(r, 50));`);

    // A port that cannot be one is refused and nothing is saved.
    await quickOpen('edge4', '127.0.0.1:99999');
    await untilLinesEndWith(session, ['Quick device open failed: Port must be a number from 1 to 65535: 99999']);
    assert.deepEqual(await stored(), [['edge4', '127.0.0.1', 30399], ['edge6', '::1', 2200]]);
    await inPage(session, `for (const id of ['quickDeviceHostname', 'quickDeviceManagementIp']) document.getElementById(id).value = '';`);
    for (const deviceId of ['edge4', 'edge6']) await backEnd(ctx.dataHome, 'inventory_delete_device', { deviceId });
    await inPage(session, 'await bridge.inventory.panel.refreshInventory();');
  });

  test('CSV import reports each error indented, and the same file can be chosen twice', async () => {
    const file = path.join(ctx.dataHome, 'devices.csv');
    await writeFile(file, 'hostname,managementIp\nlab-a,127.0.0.3\n,127.0.0.4\n');
    for (const round of [1, 2]) {
      await ctx.session.executeScript("document.getElementById('importDevicesInput').hidden = false;");
      await ctx.session.findElement(By.id('importDevicesInput')).sendKeys(file);
      const seen = await untilLinesEndWithPrefix(ctx.session, 'Inventory import: ');
      assert.match(seen.at(-2), round === 1 ? /^Inventory import: 1 inserted, 0 updated, 1 skipped\.$/
        : /^Inventory import: 0 inserted, 1 updated, 1 skipped\.$/);
      assert.match(seen.at(-1), /^ {2}\S/);
      await inPage(ctx.session, 'bridge.tabs.writeStatusLine("--");');
    }
  });

  test('export saves the file into the download folder', async () => {
    await ctx.session.findElement(By.id('exportDevicesButton')).click();
    await untilLinesEndWith(ctx.session, ['Inventory exported: 2 devices.']);
    const deadline = Date.now() + 5_000;
    let names = [];
    while (Date.now() < deadline && !names.includes('ferrow-devices.csv')) {
      names = await readdir(ctx.downloads);
      await sleep(50);
    }
    assert.deepEqual(names, ['ferrow-devices.csv']);
    const text = await readFile(path.join(ctx.downloads, 'ferrow-devices.csv'), 'utf8');
    assert.match(text, /core1/);
    assert.match(text, /lab-a/);
    assert.equal((await stat(path.join(ctx.downloads, 'ferrow-devices.csv'))).mode & 0o777, 0o600, 'the user\'s alone');
  });

  test('a credential made in the picker is assigned at once; a refused assignment puts the old one back', async () => {
    const { session } = ctx;
    await session.findElement(By.css('.device[data-device-id] .device-name')).isDisplayed();
    const labA = (await backEnd(ctx.dataHome, 'inventory_list_devices')).ok.find((d) => d.hostname === 'lab-a');
    await session.findElement(By.css(`.device[data-device-id="${labA.id}"] .device-body`)).click();
    await session.executeScript("window.prompt = () => '  Lab login  ';");
    await session.findElement(By.id('contextCredentialSelect')).click();
    assert.equal(await session.executeScript("return document.getElementById('contextCredentialSelectMenu').hidden;"), false);
    await session.findElement(By.css('#contextCredentialSelectMenu [data-credential-action="create"]')).click();
    await until(session, "return document.getElementById('contextCredentialSelectLabel').textContent === 'Lab login';",
      'the new credential is not shown');
    const credentials = (await backEnd(ctx.dataHome, 'inventory_list_credentials')).ok;
    const lab = credentials.find((c) => c.label === 'Lab login');
    assert.ok(lab, JSON.stringify(credentials));
    await untilLinesEndWith(session, [`Credential created: ${lab.id}`, `lab-a credential: ${lab.id}`]);
    ctx.lab = { device: labA.id, credential: lab.id };

    // A credential the back end no longer has, still in the page's list.
    const spare = (await backEnd(ctx.dataHome, 'credential_create', { label: 'Spare' })).ok;
    await inPage(session, 'await bridge.inventory.panel.refreshInventory();');
    assert.ok('ok' in await backEnd(ctx.dataHome, 'credential_delete_unused', { credentialId: spare.id }));
    await session.findElement(By.id('contextCredentialSelect')).click();
    await session.findElement(By.css(`#contextCredentialSelectMenu [data-credential-id="${spare.id}"]`)).click();
    await untilLinesEndWith(session, ['Credential assignment failed: Credential not found.']);
    assert.equal(await session.executeScript("return document.getElementById('contextCredentialSelectLabel').textContent;"), 'Lab login');
    const stored = (await backEnd(ctx.dataHome, 'inventory_list_devices')).ok.find((d) => d.id === labA.id);
    assert.equal(stored.credentialId, lab.id);
    // A click elsewhere closes the picker.
    await session.findElement(By.id('contextCredentialSelect')).click();
    await session.findElement(By.id('deviceTree')).click();
    assert.equal(await session.executeScript("return document.getElementById('contextCredentialSelectMenu').hidden;"), true);
  });

  test('a login stored from the secret dialog lands in the keyring and is removed again', async () => {
    const { session } = ctx;
    await session.findElement(By.id('credentialSecretButton')).click();
    await until(session, "return document.getElementById('credentialSecretStatus').textContent === 'Not stored';",
      'the dialog did not load the status');
    // Typing waits for the dialog's fade-in to end.
    await until(session, `const field = document.getElementById('credentialSecretUsername');
      field.focus(); return document.activeElement === field
        && document.getElementById('credentialSecretModal').classList.contains('show')
        && getComputedStyle(document.querySelector('#credentialSecretModal .modal-dialog')).transform === 'none';`,
      'the dialog did not finish showing');
    await session.findElement(By.id('credentialSecretUsername')).sendKeys('admin');
    await session.findElement(By.id('credentialSecretPassword')).sendKeys('e2e-not-a-real-password');
    await session.findElement(By.id('credentialSecretSaveButton')).click();
    await until(session, `return document.getElementById('credentialSecretStatus').textContent === 'Stored in the desktop keyring';`,
      'the login was not stored');
    const dialog = await session.executeScript(`return ['credentialSecretSubtitle', 'credentialSecretTarget', 'credentialUsageStatus']
      .map((id) => document.getElementById(id).textContent)
      .concat(['credentialSecretUsername', 'credentialSecretPassword', 'credentialSecretPort'].map((id) => document.getElementById(id).value))
      .concat([document.getElementById('credentialSecretRemoveButton').hidden, location.href.includes('admin')]);`);
    assert.deepEqual(dialog, [ctx.lab.credential, `Ferrow/ssh/${ctx.lab.credential}`, 'Assigned to 1 device', '', '', '22', false, false]);
    const status = await backEnd(ctx.dataHome, 'credential_secret_status', { credentialId: ctx.lab.credential });
    assert.equal(status.ok.available, true);

    await session.findElement(By.id('credentialSecretRemoveButton')).click();
    await until(session, "return document.getElementById('credentialSecretStatus').textContent === 'Not stored';",
      'the login was not removed');
    await untilLinesEndWith(session, [`Credential secret stored: ${ctx.lab.credential}`, `Credential secret removed: ${ctx.lab.credential}`]);
    assert.equal((await backEnd(ctx.dataHome, 'credential_secret_status', { credentialId: ctx.lab.credential })).ok.available, false);
    await inPage(session, `
      const el = document.getElementById('credentialSecretModal');
      const hidden = new Promise((r) => el.addEventListener('hidden.bs.modal', r, { once: true }));
      bridge.Modal.getOrCreateInstance(el).hide();
      await hidden;`);
  });

  test('every guard text while a tab is connected', async () => {
    const { session } = ctx;
    // The connection state is the page's own: a tab of the selected device marked connected.
    await inPage(session, `
      const device = bridge.state.inventoryDevices.find((d) => d.id === args[0]);
      const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.device = device;
      bridge.tabs.setTabState(tab, 'connected');
      bridge.inventory.picker.renderCredentialPicker(device);`, ctx.lab.device);
    await session.findElement(By.css(`.device[data-device-id="${ctx.lab.device}"] .device-delete`)).click();
    await session.findElement(By.css(`.device[data-device-id="${ctx.lab.device}"] .device-edit`)).click();
    await session.findElement(By.id('importDevicesButton')).click();
    await session.findElement(By.id('clearDevicesButton')).click();
    await inPage(session, 'await bridge.inventory.picker.assignCredentialToDevice(""); await bridge.inventory.picker.createCredentialForDevice();');
    await untilLinesEndWith(session, [
      'Disconnect remote sessions before deleting inventory devices.',
      'Disconnect remote sessions before editing inventory devices.',
      'Disconnect remote sessions before importing inventory changes.',
      'Disconnect remote sessions before clearing inventory devices.',
      'Disconnect lab-a before changing its credential assignment.',
      'Disconnect lab-a before changing its credential assignment.',
    ]);
    assert.equal(await session.executeScript("return document.getElementById('contextCredentialSelect').disabled;"), true);
    const { ok: devices } = await backEnd(ctx.dataHome, 'inventory_list_devices');
    assert.equal(devices.length, 2);
    assert.equal(devices.find((d) => d.id === ctx.lab.device).credentialId, ctx.lab.credential);
    await inPage(session, `
      const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      bridge.tabs.setTabState(tab, 'disconnected');`);
  });
});

/** Waits until the active tab shows an import summary followed by one line. */
async function untilLinesEndWithPrefix(session, prefix) {
  const deadline = Date.now() + 5_000;
  let seen = [];
  while (Date.now() < deadline) {
    seen = await activeLines(session);
    if (seen.at(-2)?.startsWith(prefix)) return seen;
    await sleep(50);
  }
  assert.fail(`no "${prefix}" line: ${JSON.stringify(seen.slice(-4))}`);
}

describe('a large inventory in the window', { skip }, () => {
  const ctx = windowOnFreshData(async (dataHome) => {
    const rows = ['hostname,managementIp,group'];
    for (let i = 0; i < 1234; i += 1) rows.push(`host-${i},10.2.${i >> 8}.${i & 255},Group ${i % 3}`);
    const answer = await backEnd(dataHome, 'inventory_import_devices_csv', { csvContent: rows.join('\n') });
    assert.equal(answer.ok?.inserted, 1234, JSON.stringify(answer));
  }, { opened: acceptConfirms });

  const tree = (session) => session.executeScript(`
    const tree = document.getElementById('deviceTree');
    return [tree.querySelectorAll('.device').length,
      tree.querySelector('.device-render-summary span')?.textContent ?? null,
      tree.querySelector('.device-empty')?.textContent ?? null];`);

  test('pages of 500 with "Show more", back to 500 when the search changes', async () => {
    const { session } = ctx;
    assert.deepEqual(await tree(session), [500, 'Showing 500 of 1234 devices', null]);
    await session.findElement(By.css('.device-show-more')).click();
    assert.deepEqual(await tree(session), [1000, 'Showing 1000 of 1234 devices', null]);
    await session.findElement(By.css('.device-show-more')).click();
    assert.deepEqual(await tree(session), [1234, null, null]);
    await session.findElement(By.id('deviceFilterInput')).sendKeys('host');
    assert.deepEqual(await tree(session), [500, 'Showing 500 of 1234 devices', null]);
    await session.findElement(By.css('[data-device-filter="favorites"]')).click();
    assert.deepEqual(await tree(session), [0, null, 'No favorites devices found']);
    await session.findElement(By.css('[data-device-filter="all"]')).click();
  });

  // [shows its device's name, its edit label, the host name] of every row, and whether it is in view.
  const rowsScript = `
    const byId = new Map(bridge.state.inventoryDevices.map((d) => [d.id, d]));
    const view = document.querySelector('.device-panel').getBoundingClientRect();
    const rowStates = () => [...document.querySelectorAll('#deviceTree .device')].map((row) => {
      const device = byId.get(row.dataset.deviceId);
      const box = row.getBoundingClientRect();
      return [row.querySelector('.device-name').textContent === device.hostname,
        row.querySelector('.device-edit').getAttribute('aria-label') === 'Edit ' + device.hostname, device.hostname,
        box.bottom > view.top && box.top < view.bottom];
    });
    const painted = (states) => states.every(([name, label]) => name && label);
    const untilPainted = async () => {
      const started = performance.now();
      while (!painted(rowStates()) && performance.now() - started < 5000) await new Promise((r) => setTimeout(r, 5));
      return rowStates();
    };`;

  test('rows in view show a search at once, the others right after', async () => {
    const shown = await inPage(ctx.session, `${rowsScript}
      const field = document.getElementById('deviceFilterInput');
      field.value = 'host-1';
      field.dispatchEvent(new Event('input'));
      const atOnce = rowStates();
      return { atOnce, after: await untilPainted() };`);
    const inView = shown.atOnce.filter((row) => row[3]);
    assert.equal(shown.atOnce.length, 1 + 10 + 100 + 234);
    assert.ok(inView.length > 5 && inView.length < shown.atOnce.length, `${inView.length} rows in view`);
    assert.deepEqual(inView.filter(([name, label]) => !name || !label), []);
    assert.deepEqual(shown.after.filter(([name, label]) => !name || !label), []);
  });

  test('rows a search repaints show and act on the devices they now show', async () => {
    const { session } = ctx;
    const field = session.findElement(By.id('deviceFilterInput'));
    const typed = await field.getAttribute('value');
    await field.sendKeys(...Array.from(typed, () => Key.BACK_SPACE), 'host-12');
    const shown = await inPage(session, `${rowsScript}
      return untilPainted();`);
    assert.equal(shown.length, 45);
    assert.deepEqual(shown.filter(([name, label]) => !name || !label), []);
    const id = await session.executeScript(`return [...document.querySelectorAll('#deviceTree .device')]
      .find((row) => row.querySelector('.device-name').textContent === 'host-120').dataset.deviceId;`);
    await session.findElement(By.css(`.device[data-device-id="${id}"] .device-favorite`)).click();
    await session.findElement(By.css(`.device[data-device-id="${id}"] .device-body`)).click();
    await until(session, "return document.getElementById('headerHostname').textContent === 'host-120';", 'the row did not select host-120');
    const favorites = (await backEnd(ctx.dataHome, 'inventory_list_devices')).ok.filter((d) => d.favorite).map((d) => d.hostname);
    assert.deepEqual(favorites, ['host-120']);
  });

  test('clear deletes every device; a second clear finds nothing to clear', async () => {
    const { session } = ctx;
    await session.findElement(By.id('clearDevicesButton')).click();
    await untilLinesEndWith(session, ['$ Inventory cleared: 1234 devices deleted.']);
    // The line comes before the reload that empties the tree.
    await until(session, "return document.querySelector('#deviceTree .device-empty')?.textContent === 'No devices found';",
      'the tree was not emptied');
    assert.deepEqual(await tree(session), [0, null, 'No devices found']);
    await session.findElement(By.id('clearDevicesButton')).click();
    await untilLinesEndWith(session, ['$ Inventory cleared: 1234 devices deleted.', 'Inventory is already empty.']);
    assert.deepEqual((await backEnd(ctx.dataHome, 'inventory_list_devices')).ok, []);
  });
});
