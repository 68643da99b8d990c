// End-to-end tests of the cloud in the real window, against the real back end on a temporary
// data folder and the cloud back-end stand-in on a loopback port: the back-end URL, the browser
// authorization with cancel and approval, a Work Session synced through the workspace dialog,
// two trace publications and a revoked token.
//
//   HALVION_BINARY       the program (`halvion`)
//   HALVION_INVOKE       the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_CLOUD_STAND_IN  the stand-in's `serve` script
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { inPage, invokeInPage } from './harness.mjs';
import { invokeBackEnd, startCloudStandIn, tabLinesScript, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const standInScript = process.env.HALVION_CLOUD_STAND_IN;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool || !standInScript) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_CLOUD_STAND_IN must be set'
  : false;

const statusLines = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return tab ? lines(tab) : [];`);

async function waitForStatus(session, match) {
  const hit = (l) => (typeof match === 'string' ? l.endsWith(match) : match.test(l));
  let seen = [];
  await session.wait(async () => (seen = await statusLines(session)).some(hit), 10_000)
    .catch(() => { throw new Error(`no status line ${match}: ${JSON.stringify(seen.slice(-4))}`); });
  return seen.filter(hit).at(-1);
}

const read = (session, script) => session.executeScript(script);

/** Waits for `condition`; a timeout names what was awaited and the last status lines. */
async function waitUntil(session, condition, what) {
  await session.wait(condition, 10_000).catch(async () => {
    throw new Error(`no ${what}: ${JSON.stringify((await statusLines(session)).slice(-4))}`);
  });
}
const visible = (session, id) => read(session, `const el = document.getElementById('${id}'); return Boolean(el) && !el.hidden && el.offsetParent !== null;`);

describe('the cloud in the page', { skip }, () => {
  const cloud = { url: '', child: null, opened: '' };
  const ids = { workSession: '' };
  const control = (name, body) => cloud.control(name, body);
  const ctx = windowOnFreshData(async (dataHome) => {
    const config = path.join(dataHome, 'stand-in.json');
    await writeFile(config, JSON.stringify({ interval_seconds: 1, workspaces: [
      { id: 'ws-default', name: 'Default Workspace', type: 'team', access_role: 'owner' },
      { id: 'ws-lab', name: 'Lab', type: '', access_role: 'owner' }] }));
    Object.assign(cloud, await startCloudStandIn(['--config', config]));
    // A stand-in default browser, registered the desktop way, that records what it is given.
    cloud.opened = path.join(dataHome, 'opened.txt');
    const browser = path.join(dataHome, 'record-url');
    await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${cloud.opened}'\n`);
    await chmod(browser, 0o755);
    await mkdir(path.join(dataHome, 'applications'), { recursive: true });
    await mkdir(path.join(dataHome, 'config'), { recursive: true });
    await writeFile(path.join(dataHome, 'applications/halvion-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
    await writeFile(path.join(dataHome, 'config/mimeapps.list'), '[Default Applications]\n'
      + 'x-scheme-handler/http=halvion-test-browser.desktop\nx-scheme-handler/https=halvion-test-browser.desktop\n');
    process.env.XDG_CONFIG_HOME = path.join(dataHome, 'config');
    const [created] = await invokeBackEnd(dataHome, [{ cmd: 'work_session_create', args: { request: {
      sessionType: 'Change', reference: 'CHG 7 / Edge', customer: 'ACME', circuitService: '', product: '',
      objective: 'swap optic', engineer: '' } } }]);
    assert.ok(created.ok, JSON.stringify(created));
    ids.workSession = created.ok.id;
  }, { firstStartPrompt: 'none' });
  after(() => cloud.child?.stdin.end());

  const openedUrls = async () => (await readFile(cloud.opened, 'utf8').catch(() => '')).split('\n').filter(Boolean);

  /** Types into a field and submits its form, as Enter would. */
  async function submit(session, fieldId, text) {
    await read(session, `const f = document.getElementById('${fieldId}'); f.value = ${JSON.stringify(text)}; f.form.requestSubmit();`);
  }

  test('the first start asks for an authorization; the back-end URL is refused, then stored as the back end writes it', async () => {
    const { session } = ctx;
    await session.wait(() => read(session, "return document.getElementById('cloudSettingsModal').classList.contains('show')"), 5000);
    await waitForStatus(session, 'Authorize this Terminal CLI before starting your first Work Session.');
    await submit(session, 'cloudBackendUrl', 'ftp://127.0.0.1/');
    await waitForStatus(session, 'Cloud Backend URL save failed: Backend URL must start with http:// or https://.');
    await submit(session, 'cloudBackendUrl', ` ${cloud.url}/ `);
    await waitForStatus(session, `Cloud Backend URL saved: ${cloud.url}`);
    const stored = await invokeInPage(session, 'cloud_config_get');
    assert.equal(stored.ok?.backendUrl, cloud.url);
    assert.equal(await read(session, "return document.getElementById('cloudSettingsSubtitle').textContent"), `Disconnected - ${cloud.url}`);
  });

  test('authorize, cancel, authorize again and approve: paired with the account', async () => {
    const { session } = ctx;
    await submit(session, 'cloudInstallationLabel', 'Edge bench CLI');
    await waitForStatus(session, 'Terminal CLI authorization opened in the Portal.');
    assert.equal(await visible(session, 'cloudAuthorizationPending'), true);
    assert.equal(await visible(session, 'cloudAuthorizeButton'), false);
    await session.findElement(By.id('cloudAuthorizationCancelButton')).click();
    await waitForStatus(session, 'Terminal CLI authorization cancelled.');
    assert.equal(await visible(session, 'cloudAuthorizationPending'), false);

    await session.findElement(By.id('cloudAuthorizeButton')).click();
    // The first start's line is there already: wait for the second start itself.
    let request = null;
    await waitUntil(session, async () => (request = await inPage(session,
      'return bridge.cloud.authorization.view().authorizationRequest;')), 'the second authorization');
    assert.equal((await statusLines(session)).filter((l) => l.endsWith('Terminal CLI authorization opened in the Portal.')).length, 2);
    const link = await read(session, "return document.getElementById('cloudAuthorizationUrl').href");
    assert.equal(link, request.verificationUrl);
    assert.ok(link.startsWith(`${cloud.url}/approve?`), link);
    // The back end opened the approval page in the browser; the link goes there as well.
    await session.findElement(By.id('cloudAuthorizationUrl')).click();
    await session.wait(async () => (await openedUrls()).filter((u) => u === link).length >= 2, 5000)
      .catch(async () => { throw new Error(`opened: ${JSON.stringify(await openedUrls())}`); });
    const settled = await control('settle', { request_id: request.requestId, decision: 'approve', workspace_id: 'ws-default' });
    assert.ok(settled.ok, JSON.stringify(settled));
    await waitForStatus(session, 'Terminal CLI authorized for Default Workspace.');
    assert.deepEqual(await read(session, `return {
      label: document.getElementById('cloudIdentityLabel').textContent,
      dot: document.getElementById('cloudIdentityStatus').className,
      tip: document.getElementById('cloudIdentityButton').title,
      subtitle: document.getElementById('cloudSettingsSubtitle').textContent,
      name: document.getElementById('cloudInstallationName').textContent };`),
    { label: 'engineer@example.net', dot: 'status-dot online', tip: 'Test Engineer - engineer@example.net',
      subtitle: `Paired - ${cloud.url}`, name: 'Edge bench CLI' });
    await session.executeScript("document.querySelector('#cloudSettingsModal .btn-close').click();");
    await session.wait(() => read(session, "return !document.getElementById('cloudSettingsModal').classList.contains('show')"), 5000);
  });

  test('Enable sync from the panel through the workspace dialog, with the resume event', async () => {
    const { session } = ctx;
    await control('reset', {});
    // Shown means the opening transition has ended (a key pressed during it is ignored).
    const dialogShown = () => read(session, 'return window.workspaceDialogShown === true');
    const expectDialog = () => read(session, `window.workspaceDialogShown = false;
      const el = document.getElementById('workSessionWorkspaceModal');
      el.addEventListener('shown.bs.modal', () => { window.workspaceDialogShown = true; }, { once: true });
      el.addEventListener('hidden.bs.modal', () => { window.workspaceDialogShown = false; }, { once: true });`);
    await expectDialog();
    // Escape ends the first opening with no workspace: nothing is synced.
    await inPage(session, `const ws = bridge.state.workSessions.find((w) => w.id === args[0]);
      setTimeout(() => { window.escapedSync = bridge.cloud.sync.syncWorkSession(ws).then((r) => ({ synced: r })); }, 0);
      return true;`, ids.workSession);
    await waitUntil(session, dialogShown, 'workspace dialog (first)');
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(session, async () => !(await dialogShown()), 'closed workspace dialog');
    assert.deepEqual(await inPage(session, 'return window.escapedSync;'), { synced: null });
    await expectDialog();
    await session.findElement(By.css('#workSessionPanel [data-action="sync"]')).click();
    await waitUntil(session, dialogShown, 'workspace dialog (second)');
    assert.deepEqual(await read(session, `return {
      options: [...document.querySelectorAll('#workSessionWorkspaceSelect option')].map((o) => o.textContent),
      selected: document.getElementById('workSessionWorkspaceSelect').value,
      confirm: document.getElementById('workSessionWorkspaceConfirmButton').textContent };`),
    { options: ['Default Workspace - team', 'Lab'], selected: 'ws-default', confirm: 'Enable sync' });
    await session.findElement(By.css('#workSessionWorkspaceSelect option[value="ws-lab"]')).click();
    await session.findElement(By.id('workSessionWorkspaceConfirmButton')).click();
    await waitForStatus(session, 'Cloud sync verified for Work Session CHG 7 / Edge.');
    const stored = await invokeInPage(session, 'work_session_get', { workSessionId: ids.workSession });
    assert.deepEqual([stored.ok?.syncEnabled, stored.ok?.cloudWorkspaceId], [true, 'ws-lab']);
    const log = await control('requests');
    assert.equal(log.filter((r) => r.method === 'POST' && r.path === '/api/v1/work-sessions').length, 1);
    const events = log.filter((r) => r.method === 'POST' && /\/events$/.test(r.path)).map((r) => JSON.parse(r.body));
    assert.ok(events.some((e) => JSON.stringify(e).includes('work_session.resumed')), JSON.stringify(events));
  });

  test('Publish Trace twice: the second names the first trace, and the section shows it', async () => {
    const { session } = ctx;
    await control('reset', {});
    await session.findElement(By.css('#workSessionPanel [data-action="publish"]')).click();
    const first = await waitForStatus(session, /Operational Trace published as revision \d+ for CHG 7 \/ Edge: \S+\.$/);
    const traceId = (await invokeInPage(session, 'work_session_get', { workSessionId: ids.workSession })).ok?.lastCloudTraceId;
    assert.ok(traceId, 'the trace id is stored');
    await session.findElement(By.css('#workSessionPanel [data-action="publish"]')).click();
    await session.wait(async () => (await statusLines(session)).filter((l) => /Operational Trace published/.test(l)).length >= 2, 10_000);
    const traces = (await control('requests')).filter((r) => r.method === 'POST' && r.path === '/api/v1/operational-traces');
    assert.equal(traces.length, 2, first);
    assert.ok(traces[1].body.includes(traceId), 'the second publication names the first trace');
    const rows = await read(session, `return [...document.querySelectorAll('#workSessionPanel .work-session-trace dt')].map((d) => d.textContent);`);
    for (const label of ['Workspace', 'Trace', 'SHA-256', 'Revision', 'Emitted', 'Changes', 'Backend WS']) {
      assert.ok(rows.includes(label), JSON.stringify(rows));
    }
  });

  test('a revoked token turns the identity into Reauthorization required', async () => {
    const { session } = ctx;
    const status = await invokeInPage(session, 'cloud_installation_status');
    const installationId = status.ok?.installation?.id ?? status.ok?.installation?.installationId;
    const revoked = await control('revoke', { installation_id: installationId });
    assert.ok(revoked.ok, JSON.stringify({ revoked, installation: status.ok?.installation }));
    await session.findElement(By.css('#workSessionPanel [data-action="sync"]')).click();
    await waitForStatus(session, /^.*Could not load authorized Workspaces: .*authorization was rejected.*$/);
    assert.equal(await read(session, "return document.getElementById('cloudIdentityLabel').textContent"), 'Reauthorization required');
  });
});

describe('an authorization when no browser can be started', { skip }, () => {
  const cloud = { url: '', child: null };
  const ctx = windowOnFreshData(async (dataHome) => {
    Object.assign(cloud, await startCloudStandIn());
    // The desktop's default browser is registered, but its program is missing: the launch fails.
    await mkdir(path.join(dataHome, 'applications'), { recursive: true });
    await mkdir(path.join(dataHome, 'config-no-browser'), { recursive: true });
    await writeFile(path.join(dataHome, 'applications/halvion-missing-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Missing browser\nExec=${path.join(dataHome, 'no-such-browser')} %u\n`
      + 'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n');
    await writeFile(path.join(dataHome, 'config-no-browser/mimeapps.list'), '[Default Applications]\n'
      + 'x-scheme-handler/http=halvion-missing-browser.desktop\nx-scheme-handler/https=halvion-missing-browser.desktop\n');
    const [saved] = await invokeBackEnd(dataHome, [{ cmd: 'cloud_config_set', args: { request: { backendUrl: cloud.url } } }]);
    assert.ok(saved.ok, JSON.stringify(saved));
  }, { env: (dataHome) => ({ XDG_CONFIG_HOME: path.join(dataHome, 'config-no-browser') }) });
  after(() => cloud.child?.stdin.end());

  test('the dialog says the browser did not open and shows the address, selectable, to open by hand', async () => {
    const { session } = ctx;
    await inPage(session, `const dialog = document.getElementById('cloudSettingsModal');
      const shown = new Promise((resolve) => dialog.addEventListener('shown.bs.modal', resolve, { once: true }));
      bridge.Modal.getOrCreateInstance(dialog).show();
      await shown;
      const label = document.getElementById('cloudInstallationLabel');
      label.value = 'No browser CLI';
      label.form.requestSubmit();`);
    let request = null;
    await waitUntil(session, async () => (request = await inPage(session,
      'return bridge.cloud.authorization.view().authorizationRequest;')), 'the authorization');
    assert.equal(request.browserOpened, false);
    await waitForStatus(session,
      `Terminal CLI authorization started. The browser did not open automatically: open ${request.verificationUrl} in your browser.`);
    const shown = await read(session, `const address = document.getElementById('cloudAuthorizationAddress');
      return { message: document.getElementById('cloudAuthorizationMessage').textContent, address: address.textContent,
        visible: !address.hidden && address.offsetParent !== null, select: getComputedStyle(address).webkitUserSelect || getComputedStyle(address).userSelect };`);
    assert.deepEqual(shown, { message: 'The browser did not open automatically. Use the link below.', address: request.verificationUrl,
      visible: true, select: 'all' });
    assert.ok(request.verificationUrl.startsWith(`${cloud.url}/approve?`), request.verificationUrl);
    await session.findElement(By.id('cloudAuthorizationCancelButton')).click();
    await waitForStatus(session, 'Terminal CLI authorization cancelled.');
  });
});
