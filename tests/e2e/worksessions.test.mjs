// End-to-end tests of the Work Sessions in the real window: the real back end on a temporary
// data folder, paired with the cloud back-end stand-in.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_CLOUD_STAND_IN  tools/cloud-stand-in/serve
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { inPage, waitUntil } from './harness.mjs';
import { closeDialog, invokeBackEnd, openDialog, startCloudStandIn, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const standInTool = process.env.HALVION_CLOUD_STAND_IN;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool || !standInTool) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_CLOUD_STAND_IN must be set'
  : false;

let standIn;
if (!skip) {
  before(async () => { standIn = await startCloudStandIn(); });
  after(() => standIn?.stop());
}

/** Pairs the data folder with the stand-in and stores two Paused Work Sessions. */
async function pairedWithTwoWorkSessions(dataHome) {
  const { code } = await standIn.control('pairing-codes', {});
  const create = (sessionType, reference, customer, objective) => ({
    cmd: 'work_session_create',
    args: { request: { sessionType, reference, customer, circuitService: '', product: '', objective, engineer: '' } },
  });
  // One call each: the driver runs asynchronous commands side by side.
  const answers = [
    ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_config_set', args: { request: { backendUrl: standIn.url } } }]),
    ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_pair', args: { request: { authorizationCode: code } } }]),
  ];
  assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
  const first = await invokeBackEnd(dataHome, [create('Audit', 'Audit Q1', 'ACME', 'check BGP peers')]);
  await invokeBackEnd(dataHome, [{ cmd: 'work_session_set_status', args: { workSessionId: first[0].ok.id, status: 'Paused' } }]);
  const second = await invokeBackEnd(dataHome, [create('Change', 'Core upgrade', 'Globex', '')]);
  await invokeBackEnd(dataHome, [{ cmd: 'work_session_set_status', args: { workSessionId: second[0].ok.id, status: 'Paused' } }]);
}

const listed = async (dataHome) => (await invokeBackEnd(dataHome, [{ cmd: 'work_session_list' }]))[0].ok;

/** Waits until `check` answers a truthy value. */
const until = (check, what) => waitUntil(check, what, 10_000, 100);

const panelText = (session) => session.executeScript("return document.getElementById('workSessionPanel').innerText;");
const lastLines = (session) => inPage(session, `
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  if (!tab) return [];
  await new Promise((resolve) => tab.terminal.write('', resolve));
  const buffer = tab.terminal.buffer.active, out = [];
  for (let i = 0; i < buffer.length; i += 1) out.push(buffer.getLine(i).translateToString(true));
  return out.filter(Boolean);`);
const clickPanel = (session, action) => session.executeScript(
  `document.querySelector('#workSessionPanel [data-action="${action}"]').click();`);

describe('Work Sessions in the window', { skip }, () => {
  const ctx = windowOnFreshData((dataHome) => pairedWithTwoWorkSessions(dataHome), { firstStartPrompt: 'none' });

  test('with no Active one the badge is hidden; the manager filters and searches', async () => {
    const { session } = ctx;
    await until(async () => (await panelText(session)).includes('2 sessions'), 'the panel');
    assert.equal(await session.executeScript("return document.getElementById('terminalWorkSessionBadge').hidden;"), true);
    await openDialog(session, 'workSessionManagerModal', 'bridge.workSessions.openWorkSessionManager()');
    const rows = () => session.executeScript(
      "return [...document.querySelectorAll('#workSessionManagerList tr')].map((r) => r.querySelector('.reference div')?.textContent ?? r.textContent);");
    assert.deepEqual((await rows()).sort(), ['Audit Q1', 'Core upgrade']);
    await session.executeScript("document.querySelector('#workSessionManagerFilters [data-filter=\"Change\"]').click();");
    assert.deepEqual(await rows(), ['Core upgrade']);
    await session.executeScript("document.querySelector('#workSessionManagerFilters [data-filter=\"All\"]').click();");
    const search = await session.findElement(By.id('workSessionManagerSearch'));
    await search.sendKeys('bgp');
    assert.deepEqual(await rows(), ['Audit Q1']);
    await search.clear();
    await search.sendKeys('Audit');
    assert.deepEqual(await rows(), ['Audit Q1']);
    await search.clear();
    await search.sendKeys('change');
    assert.deepEqual(await rows(), ['No Work Sessions match the current filter']);
    const filters = await session.executeScript("return [...document.querySelectorAll('#workSessionManagerFilters button')].map((b) => b.textContent);");
    assert.equal(filters.at(-1), 'Review / Validation');
    await search.clear();
    await closeDialog(session, 'workSessionManagerModal');
  });

  test('creating from the dialog: defaults, the workspace option, and a failed initial sync keeps it Paused', async () => {
    const { session, dataHome } = ctx;
    await inPage(session, 'window.confirm = () => true; bridge.workSessions.run("new", null);');
    await until(() => session.executeScript("return document.activeElement?.id === 'workSessionCreateReference';"), 'the dialog and its focus');
    const form = await session.executeScript(`return {
      type: document.getElementById('workSessionCreateType').value,
      workspace: [...document.getElementById('workSessionCreateWorkspace').options].map((o) => o.textContent),
      button: document.getElementById('workSessionCreateSubmitButton').textContent,
      focused: document.activeElement.id };`);
    assert.equal(form.type, 'Troubleshooting');
    assert.equal(form.button, 'Create');
    assert.equal(form.focused, 'workSessionCreateReference');
    assert.equal(form.workspace.length, 1);
    assert.match(form.workspace[0], / - /);
    await standIn.control('script', { method: 'POST', path: '/api/v1/work-sessions', status: 503, body: '{"error":"maintenance"}' });
    await session.findElement(By.id('workSessionCreateReference')).sendKeys('  INC-42 <b>x</b>  ');
    await session.findElement(By.id('workSessionCreateCustomer')).sendKeys('Initech');
    await session.findElement(By.id('workSessionCreateSubmitButton')).click();
    await until(async () => (await listed(dataHome)).some((w) => w.reference === 'INC-42 <b>x</b>'), 'the new Work Session');
    await until(async () => !(await session.executeScript("return document.getElementById('workSessionCreateModal').classList.contains('show');")), 'the dialog to close');
    const record = (await listed(dataHome)).find((w) => w.reference === 'INC-42 <b>x</b>');
    assert.equal(record.status, 'Paused');
    assert.equal(record.customer, 'Initech');
    assert.equal(record.sessionType, 'Troubleshooting');
    const lines = await lastLines(session);
    assert.equal(lines.at(-1), 'Work Session was kept paused because its initial Cloud sync did not complete.');
    assert.ok(lines.some((l) => l.includes('Cloud Work Session sync failed: ')), lines.join('\n'));
    const title = await session.executeScript("return document.querySelector('.work-session-title').textContent;");
    assert.equal(title, 'INC-42 <b>x</b>');
    assert.equal(await session.executeScript("return document.querySelector('#workSessionPanel b');"), null);
  });

  test('finish opens the summary, archive, then delete archived, each read back', async () => {
    const { session, dataHome } = ctx;
    const id = (await listed(dataHome)).find((w) => w.reference === 'INC-42 <b>x</b>').id;
    await inPage(session, 'window.confirm = () => true;');
    await clickPanel(session, 'finish');
    await until(async () => (await listed(dataHome)).find((w) => w.id === id)?.status === 'Completed', 'Completed');
    await until(() => session.executeScript("return document.getElementById('workSessionSummaryModal').classList.contains('show');"), 'the summary');
    await closeDialog(session, 'workSessionSummaryModal');
    await inPage(session, `const ws = bridge.state.workSessions.find((w) => w.id === args[0]);
      bridge.workSessions.run('archive', ws);`, id);
    await until(async () => (await listed(dataHome)).find((w) => w.id === id)?.status === 'Archived', 'Archived');
    await until(async () => (await lastLines(session)).at(-1) === 'Work Session archived: INC-42 <b>x</b>', 'the archive line');
    await inPage(session, `const ws = bridge.state.workSessions.find((w) => w.id === args[0]);
      bridge.workSessions.run('delete', ws);`, id);
    await until(async () => !(await listed(dataHome)).some((w) => w.id === id), 'the delete');
    // The line comes after the action's last command, not with the change it waits for above.
    await until(async () => (await lastLines(session)).at(-1) === 'Archived Work Session deleted: INC-42 <b>x</b>', 'the delete line');
  });

  test('pause and resume: a resume without a workspace asks for one; Escape or a failed sync keeps it Paused; the badge shows an Active one', async () => {
    const { session, dataHome } = ctx;
    const target = (await listed(dataHome)).find((w) => w.reference === 'Core upgrade');
    const dialogGone = () => session.executeScript(`return getComputedStyle(document.getElementById('workSessionWorkspaceModal')).display === 'none'
      && !document.querySelector('.modal-backdrop');`);
    // The resume waits for the dialog's answer: it is started, not awaited.
    const resumeUntilDialog = () => openDialog(session, 'workSessionWorkspaceModal', `(async () => {
      const ws = bridge.state.workSessions.find((w) => w.id === ${JSON.stringify(target.id)});
      await bridge.workSessions.lifecycle.focusWorkSession(ws);
      void bridge.workSessions.run('resume', ws);
    })()`);

    const before = await lastLines(session);
    await resumeUntilDialog();
    const dialog = await session.executeScript(`return {
      subtitle: document.getElementById('workSessionWorkspaceSubtitle').textContent,
      options: document.getElementById('workSessionWorkspaceSelect').options.length,
      confirm: document.getElementById('workSessionWorkspaceConfirmButton').textContent };`);
    assert.deepEqual(dialog, { subtitle: 'Core upgrade', options: 1, confirm: 'Enable sync' });
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await until(dialogGone, 'the dialog to close');
    // No workspace, no sync and no resume: nothing written, still Paused with its Resume button.
    await sleep(300);
    assert.deepEqual(await lastLines(session), before);
    assert.equal((await listed(dataHome)).find((w) => w.id === target.id).status, 'Paused');
    assert.equal(await session.executeScript(
      "return !!document.querySelector('#workSessionPanel [data-action=\"resume\"]');"), true);

    await standIn.control('script', { method: 'POST', path: '/api/v1/work-sessions', status: 503, body: '{"error":"maintenance"}' });
    await resumeUntilDialog();
    await session.findElement(By.id('workSessionWorkspaceConfirmButton')).click();
    await until(async () => (await lastLines(session)).at(-1)?.startsWith('Cloud Work Session sync failed: '), 'the sync failure');
    await until(dialogGone, 'the dialog to close');
    assert.equal((await listed(dataHome)).find((w) => w.id === target.id).status, 'Paused');
    // Made Active by the back end (as a synced resume would), the badge and the Pause button follow.
    await invokeBackEnd(dataHome, [{ cmd: 'work_session_set_status', args: { workSessionId: target.id, status: 'Active' } }]);
    await inPage(session, 'await bridge.workSessions.loadWorkSessions(); bridge.workSessions.renderWorkSessionPanel();');
    const badge = await session.executeScript("const b = document.getElementById('terminalWorkSessionBadge'); return { hidden: b.hidden, text: b.innerText };");
    assert.equal(badge.hidden, false);
    assert.match(badge.text, /Change[\s\S]*Core upgrade - Globex[\s\S]*00:00:\d\d \| 0 dev \| 0 cmd/);
    await clickPanel(session, 'pause');
    await until(async () => (await listed(dataHome)).find((w) => w.id === target.id).status === 'Paused', 'Paused');
    await until(() => session.executeScript("return document.getElementById('terminalWorkSessionBadge').hidden;"), 'the badge to hide');
    await until(async () => (await lastLines(session)).at(-1) === 'Work Session paused: Core upgrade', 'the pause line');
  });

  test('a creation whose initial sync succeeds is Active, synced, and shown by the badge', async () => {
    const { session, dataHome } = ctx;
    await inPage(session, 'window.confirm = () => true; bridge.workSessions.run("new", null);');
    await until(() => session.executeScript("return document.activeElement?.id === 'workSessionCreateReference';"), 'the dialog and its focus');
    await session.findElement(By.id('workSessionCreateReference')).sendKeys('CHG-7');
    await session.executeScript("document.getElementById('workSessionCreateSubmitButton').click();");
    await until(async () => (await lastLines(session)).at(-1) === 'Work Session created and synced: CHG-7', 'the created line');
    const record = (await listed(dataHome)).find((w) => w.reference === 'CHG-7');
    assert.equal(record.status, 'Active');
    assert.equal(record.syncEnabled, true);
    assert.ok(record.backendWorkSessionId);
    const badge = await session.executeScript("const b = document.getElementById('terminalWorkSessionBadge'); return { hidden: b.hidden, text: b.innerText };");
    assert.equal(badge.hidden, false);
    assert.match(badge.text, /Troubleshooting[\s\S]*CHG-7/);
    const subtitle = await session.executeScript("return document.querySelector('.work-session-subtitle').textContent;");
    assert.match(subtitle, /^Troubleshooting - Cloud \w+ - Workspace /);

    // A synced one resumes without a new sync; a double click on Pause sends one command.
    await session.executeScript(`const b = document.querySelector('#workSessionPanel [data-action="pause"]'); b.click(); b.click();`);
    await until(async () => (await listed(dataHome)).find((w) => w.id === record.id).status === 'Paused', 'Paused');
    await until(async () => (await lastLines(session)).at(-1) === 'Work Session paused: CHG-7', 'the pause line');
    await clickPanel(session, 'resume');
    await until(async () => (await listed(dataHome)).find((w) => w.id === record.id).status === 'Active', 'Active again');
    await until(async () => (await lastLines(session)).at(-1) === 'Work Session resumed: CHG-7', 'the resume line');
    const lines = await lastLines(session);
    assert.equal(lines.filter((l) => l.endsWith('Work Session paused: CHG-7')).length, 1, lines.join('\n'));
  });
});
