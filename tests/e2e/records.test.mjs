// End-to-end tests of a Work Session's records in the real window, against the real back end on
// a temporary data folder: the context dialog, notes and bookmarks, evidence, the summary /
// hand-off dialog with Copy, and export followed by import of the exported file.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';
import { By, until } from 'selenium-webdriver';
import { inPage, invokeInPage } from './harness.mjs';
import { invokeBackEnd, openDialog, tabLinesScript, windowOnFreshData } from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const clipboardText = process.env.HALVION_CLIPBOARD_TEXT;
const run = promisify(execFile);
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool || !clipboardText) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_CLIPBOARD_TEXT must name the programs'
  : false;

/** One stored recording of the Work Session with one answered command. */
const recording = (workSessionId) => ({
  id: 'history-e2e-1', workSessionId, deviceId: 'r1', hostname: 'core-r1', managementIp: '10.0.0.1',
  vendor: 'Nokia', role: 'pe', location: 'Lab', startedAt: '2026-03-01T10:00:00.000Z', status: 'ended',
  endedAt: '2026-03-01T10:10:00.000Z',
  commands: [{ command: 'show log', timestamp: '2026-03-01T10:05:00.000Z', output: 'CRC errors 12\r\n',
    outputBytes: 15, outputTruncated: false, workSessionId }],
});

/** Times and record ids of the summary, which change from run to run, as fixed words. */
const steady = (text) => text.replace(/\d\d\/\d\d \d\d:\d\d/g, 'TIME').replace(/\[(tl|ev):[A-Za-z0-9]+\]/g, '[$1:ID]');

/** The last lines of the active tab, where status lines are written. */
const statusLines = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return tab ? lines(tab) : [];`);

async function waitForStatus(session, text) {
  let seen = [];
  await session.wait(async () => (seen = await statusLines(session)).some((l) => l.endsWith(text)), 5000)
    .catch(() => { throw new Error(`no status line ${JSON.stringify(text)}: ${JSON.stringify(seen.slice(-4))}`); });
}

/** Starts a page action that opens a prompt or confirm box, without waiting for it. */
const startAction = (session, body) => inPage(session, `setTimeout(() => { ${body} }, 0); return true;`);

async function answerBox(session, answer) {
  await session.wait(until.alertIsPresent(), 5000);
  const box = await session.switchTo().alert();
  const text = await box.getText();
  if (answer !== undefined) await box.sendKeys(answer);
  await box.accept();
  return text;
}

/** The desktop clipboard's text (the page may not read it itself). */
async function pasted() {
  const { stdout } = await run(clipboardText, [], { env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  return stdout;
}

describe('a Work Session\'s records in the page', { skip }, () => {
  const ids = { workSession: '' };
  const ctx = windowOnFreshData(async (dataHome) => {
    const [created] = await invokeBackEnd(dataHome, [{ cmd: 'work_session_create', args: { request: {
      sessionType: 'Troubleshooting', reference: 'TRB 0842 / Core', customer: 'ACME', circuitService: '',
      product: '', objective: 'restore core', engineer: '' } } }]);
    assert.ok(created.ok, JSON.stringify(created));
    ids.workSession = created.ok.id;
    const [saved] = await invokeBackEnd(dataHome, [{ cmd: 'session_history_save', args: { session: recording(ids.workSession) } }]);
    assert.ok('ok' in saved, JSON.stringify(saved));
    // Downloads of this window land in a folder of the data folder.
    await mkdir(path.join(dataHome, 'downloads'));
    await mkdir(path.join(dataHome, 'config'));
    await writeFile(path.join(dataHome, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${path.join(dataHome, 'downloads')}"\n`);
    process.env.XDG_CONFIG_HOME = path.join(dataHome, 'config');
  });

  test('a context saved from the dialog is stored and noted on the timeline', async () => {
    const { session } = ctx;
    await openDialog(session, 'workSessionContextModal', 'bridge.workSessionRecords.dialogs.openContextDialog()');
    const shown = await session.executeScript(`return {
      title: document.getElementById('workSessionContextTitle').textContent,
      problem: document.getElementById('troubleshootingContextProblem').value,
      provisioningHidden: document.getElementById('provisioningContextFields').hidden,
      saveDisabled: document.getElementById('workSessionContextSaveButton').disabled };`);
    assert.deepEqual(shown, { title: 'Troubleshooting Context', problem: 'restore core', provisioningHidden: true, saveDisabled: false });
    await session.findElement(By.id('troubleshootingContextTicket')).sendKeys('INC-7');
    const problem = session.findElement(By.id('troubleshootingContextProblem'));
    await problem.clear();
    await problem.sendKeys('packet loss');
    await session.findElement(By.id('troubleshootingContextNextStep')).sendKeys('swap optic');
    await session.findElement(By.css('#troubleshootingContextStatus option[value="Investigating"]')).click();
    await session.findElement(By.id('workSessionContextSaveButton')).click();
    await waitForStatus(session, 'Troubleshooting context updated: TRB 0842 / Core');
    const stored = await invokeInPage(session, 'troubleshooting_context_get', { workSessionId: ids.workSession });
    assert.deepEqual(
      [stored.ok?.ticket, stored.ok?.problem, stored.ok?.impact, stored.ok?.nextStep, stored.ok?.investigationStatus],
      ['INC-7', 'packet loss', '', 'swap optic', 'Investigating']);
    await session.executeScript('document.querySelector("#workSessionContextModal .btn-close").click();');
  });

  test('a note and a bookmark reach the stored timeline', async () => {
    const { session } = ctx;
    await startAction(session, "void bridge.workSessionRecords.records.addTimelineNote('note_added');");
    assert.equal(await answerBox(session, 'optic suspect'), 'Note text:');
    await waitForStatus(session, 'Note added to TRB 0842 / Core');
    await startAction(session, "void bridge.workSessionRecords.records.addTimelineNote('bookmark_added');");
    assert.equal(await answerBox(session, 'before swap'), 'Bookmark text:');
    await waitForStatus(session, 'Bookmark added to TRB 0842 / Core');
    const listed = await invokeInPage(session, 'operational_timeline_list', { workSessionId: ids.workSession });
    const summaries = listed.ok.map((e) => `${e.eventType} ${e.summary}`);
    assert.ok(summaries.includes('note_added Note: optic suspect'), JSON.stringify(summaries));
    assert.ok(summaries.includes('bookmark_added Bookmark: before swap'), JSON.stringify(summaries));
  });

  test('evidence of a recorded command, then the summary with it, copied', async () => {
    const { session } = ctx;
    await startAction(session, `
      const record = bridge.state.sessionHistoryRecords.find((r) => r.id === 'history-e2e-1');
      void bridge.workSessionRecords.records.captureCommandEvidence(record, record.commands[0]);`);
    assert.equal(await answerBox(session, 'CRC errors'), 'Evidence note (optional):');
    await waitForStatus(session, 'Evidence captured: core-r1');
    // The evidence_captured event is recorded without being waited for.
    await session.wait(() => inPage(session,
      "return bridge.state.timelineEvents.some((e) => e.eventType === 'evidence_captured');"), 5000);

    await openDialog(session, 'workSessionSummaryModal', 'bridge.workSessionRecords.dialogs.openWorkSessionSummary()');
    const text = await session.executeScript('return document.getElementById("workSessionSummaryText").value;');
    assert.equal(steady(text), [
      'Work Session: TRB 0842 / Core',
      'Type: Troubleshooting',
      'Status: Active',
      'Customer: ACME',
      'Circuit / service: -',
      'Product: -',
      'Objective: restore core',
      'Engineer: -',
      '',
      'Troubleshooting context:',
      '- Ticket: INC-7',
      '- Problem: packet loss',
      '- Impact: -',
      '- Status: Investigating',
      '- Next step: swap optic',
      '',
      'Devices:',
      '- core-r1 (10.0.0.1)',
      '',
      'Activity:',
      '- SSH sessions: 1',
      '- Commands: 1',
      '- Commands with output: 1',
      '- Output warnings: 0',
      '- Output errors: 0',
      '- Truncated outputs: 0',
      '',
      'Timeline highlights:',
      '- TIME - Troubleshooting context updated: Investigating [tl:ID]',
      '- TIME - Note: optic suspect [tl:ID]',
      '- TIME - Bookmark: before swap [tl:ID]',
      '- TIME - core-r1 evidence captured [tl:ID]',
      '',
      'Evidence:',
      '- TIME - core-r1 - show log - CRC errors [ev:ID]',
      '',
      'Commands:',
      '- TIME - core-r1 (10.0.0.1) - show log',
      '',
      'Handoff draft:',
      'Troubleshooting work for packet loss was captured in Halvion. 1 device(s) were involved, 1 command(s) were '
        + 'recorded, and 1 evidence item(s) were captured. Next step: swap optic. Review the timeline highlights, '
        + 'Evidence, notes and bookmarks above before sending.',
    ].join('\n'));
    assert.equal(await session.executeScript('return document.getElementById("workSessionSummarySubtitle").textContent;'),
      'Troubleshooting - TRB 0842 / Core');

    await session.findElement(By.id('workSessionSummaryCopyButton')).click();
    await waitForStatus(session, 'Work Session summary copied.');
    assert.equal(await pasted(), text);

    // A clipboard that refuses: the text area's own copy command carries the edited text.
    await session.executeScript(`
      navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
      document.getElementById('workSessionSummaryText').value = 'edited hand-off';
      window.__copyCommands = 0;
      const copy = document.execCommand.bind(document);
      document.execCommand = (name, ...rest) => { if (name === 'copy') window.__copyCommands += 1; return copy(name, ...rest); };`);
    await session.findElement(By.id('workSessionSummaryCopyButton')).click();
    await session.wait(() => session.executeScript('return window.__copyCommands === 1;'), 5000);
    assert.equal(await pasted(), 'edited hand-off');
    const copied = (await statusLines(session)).filter((l) => l.endsWith('Work Session summary copied.'));
    assert.equal(copied.length, 2);
    await session.executeScript('document.querySelector("#workSessionSummaryModal .btn-close").click();');
  });

  test('export saves the package and its import creates a second Work Session after the preview', async () => {
    const { session, dataHome } = ctx;
    await inPage(session, 'await bridge.workSessionRecords.dialogs.exportWorkSession();');
    await waitForStatus(session, 'Work Session exported: TRB 0842 / Core');
    const file = path.join(dataHome, 'downloads', 'trb-0842-core-export.json');
    let packageText = '';
    await session.wait(async () => (packageText = await readFile(file, 'utf8').catch(() => '')) !== '', 5000)
      .catch(async () => { throw new Error(`no export file; downloads hold ${JSON.stringify(await readdir(path.dirname(file)))}`); });
    const pkg = JSON.parse(packageText);
    assert.equal(pkg.schemaVersion, 1);
    assert.equal((await stat(file)).mode & 0o777, 0o600, 'the export holds the transcripts: the user\'s alone');

    await startAction(session, `void bridge.workSessionRecords.dialogs.importWorkSessionText(${JSON.stringify(packageText)});`);
    assert.equal(await answerBox(session), [
      'Import Work Session "TRB 0842 / Core"?', '', 'Type: Troubleshooting', 'Linked devices: 0',
      `Timeline events: ${pkg.timelineEvents.length}`, 'Evidence: 1', 'Session History: 1', 'Commands: 1', '',
      'A new Work Session will be created. Credentials are not imported.',
    ].join('\n'));
    let seen = [];
    await session.wait(async () => (seen = await statusLines(session)).some((l) => l.startsWith('Work Session imported: ')), 10_000)
      .catch(() => { throw new Error(`no import message: ${JSON.stringify(seen.slice(-3))}`); });
    assert.match(seen.find((l) => l.startsWith('Work Session imported: ')), /^Work Session imported: .+ \(1 histories, 1 commands, 1 evidence\)\.$/);
    const listed = await invokeInPage(session, 'work_session_list', {});
    assert.equal(listed.ok.length, 2);
    const focused = await inPage(session, 'return bridge.state.focusedWorkSessionId;');
    assert.notEqual(focused, ids.workSession);
    assert.ok(listed.ok.some((ws) => ws.id === focused));

    // The archived original's summary, viewed while the import is focused, shows its own lists
    // and leaves the focus where it was.
    for (const status of ['Completed', 'Archived']) {
      const answer = await invokeInPage(session, 'work_session_set_status', { workSessionId: ids.workSession, status });
      assert.ok('ok' in answer, JSON.stringify(answer));
    }
    await inPage(session, 'await bridge.workSessions.loadWorkSessions();');
    await openDialog(session, 'workSessionSummaryModal', `bridge.workSessionRecords.dialogs.openWorkSessionSummary(
      bridge.state.workSessions.find((ws) => ws.id === ${JSON.stringify(ids.workSession)}))`);
    const archived = steady(await session.executeScript('return document.getElementById("workSessionSummaryText").value;'));
    assert.match(archived, /^Status: Archived$/m);
    assert.match(archived, /^- TIME - Note: optic suspect \[tl:ID\]$/m);
    assert.match(archived, /^- TIME - core-r1 - show log - CRC errors \[ev:ID\]$/m);
    assert.equal(await inPage(session, 'return bridge.state.focusedWorkSessionId;'), focused);
    await session.executeScript('document.querySelector("#workSessionSummaryModal .btn-close").click();');

    // A package of another schema is refused in the page, before any command.
    await inPage(session, `await bridge.workSessionRecords.dialogs.importWorkSessionText('{"schemaVersion":"1"}');`);
    await waitForStatus(session, 'Work Session import failed: unsupported schema version.');
    assert.equal((await invokeInPage(session, 'work_session_list', {})).ok.length, 2);
  });

  test('a chosen file gone before it is read is named in the message, and nothing is imported', async () => {
    const { session, dataHome } = ctx;
    const file = path.join(dataHome, 'gone-export.json');
    await writeFile(file, '{"schemaVersion":1}');
    // A file input of the test's own, chosen through WebDriver as the user would in the chooser.
    await session.executeScript(`const input = document.createElement('input');
      input.type = 'file'; input.id = 'testImportFile'; document.body.append(input);`);
    await session.findElement(By.id('testImportFile')).sendKeys(file);
    await rm(file);
    await inPage(session, `const input = document.getElementById('testImportFile');
      await bridge.workSessionRecords.dialogs.importWorkSessionFile(input.files[0]);
      input.remove();`);
    const failed = /Work Session import failed: could not read gone-export\.json \(.+\)\.$/;
    let seen = [];
    await session.wait(async () => (seen = await statusLines(session)).some((l) => failed.test(l)), 5000)
      .catch(() => { throw new Error(`no read failure: ${JSON.stringify(seen.slice(-3))}`); });
    assert.equal((await invokeInPage(session, 'work_session_list', {})).ok.length, 2);
  });
});
