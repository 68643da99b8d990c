// End-to-end tests of what crosses the page's parts, in the real window: the real back end on a
// temporary data folder paired with the cloud back-end stand-in, a Telnet device on a real
// telnetd. Each action on a synced Work Session reaches the cloud once, with its event type; an
// unsynced one sends nothing; the history dialog names the Work Session; a published trace
// counts every recording of its Work Session.
//
//   HALVION_BINARY          the program (`halvion`)
//   HALVION_INVOKE          the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TELNETD         the telnetd peer script
//   HALVION_CLOUD_STAND_IN  the stand-in's `serve` script
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { inPage, waitUntil } from './harness.mjs';
import {
  closeDialog, invokeBackEnd, openDialog, startCloudStandIn, startTelnetPeer, stopTelnetPeer, tabLinesScript, waitForTabState, windowOnFreshData,
} from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const telnetd = process.env.HALVION_TELNETD;
const standInScript = process.env.HALVION_CLOUD_STAND_IN;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !process.env.HALVION_INVOKE || !telnetd || !standInScript)
    ? 'HALVION_BINARY, HALVION_INVOKE, HALVION_TELNETD and HALVION_CLOUD_STAND_IN must be set'
  : false;

const activeTab = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return tab ? { id: tab.id, state: tab.sshState, lines: await lines(tab), workSessionId: tab.workSessionId } : null;`);
const waitForTab = (session, predicate, what, ms) => waitForTabState(session, activeTab, predicate, what, ms);
const lastLineMatches = (pattern) => (tab) => pattern.test(tab?.lines.at(-1) ?? '');

async function keys(session, ...typed) {
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...typed).perform();
}

/** Waits until `check` answers a truthy value. */
const until = (check, what) => waitUntil(check, what, 15_000, 200);

const workSessionRequest = (reference) => ({
  cmd: 'work_session_create',
  args: { request: { sessionType: 'Troubleshooting', reference, customer: 'ACME', circuitService: '', product: '', objective: '', engineer: '' } },
});

/** A stored recording of the Work Session with one command; the first three outputs were cut. */
const recording = (workSessionId, i) => {
  const at = new Date(Date.UTC(2026, 2, 1, 8, i)).toISOString();
  const output = `uptime ${i}\n`;
  return {
    id: `history-trace-${i}`, workSessionId, deviceId: 'tn-seam', hostname: 'tn-seam', managementIp: '127.0.0.1',
    vendor: '', role: 'lab', location: 'loopback', startedAt: at, endedAt: at, status: 'ended',
    commands: [{ command: `show uptime ${i}`, workSessionId, timestamp: at, endedAt: at, output,
      outputBytes: output.length, outputTruncated: i < 3 }],
  };
};

describe('the page parts across their seams', { skip }, () => {
  const user = `hvs${process.pid}`;
  const loginPassword = `login-${process.pid}-${Date.now()}`;
  const peer = { dir: '', port: 0, skipped: '' };
  const cloud = { url: '', child: null };
  const ids = { synced: '', local: '', trace: '', cloudSynced: '' };
  const control = (name, body) => cloud.control(name, body);
  /** The event types the stand-in received, with the cloud Work Session each went to. */
  const sentEvents = async () => (await control('requests'))
    .filter((r) => r.method === 'POST' && /^\/api\/v1\/work-sessions\/[^/]+\/events$/.test(r.path))
    .map((r) => ({ workSession: r.path.split('/')[4], type: JSON.parse(r.body).event_type, command: JSON.parse(r.body).payload?.command ?? null }));

  const ctx = windowOnFreshData(async (dataHome) => {
    await startTelnetPeer(peer, 'halvion-seams-telnetd-', user, loginPassword);
    if (peer.skipped) return;
    Object.assign(cloud, await startCloudStandIn());
    const { code } = await control('pairing-codes', {});
    const one = async (cmd, args) => {
      const [answer] = await invokeBackEnd(dataHome, [{ cmd, args }]);
      assert.ok('ok' in answer, `${cmd}: ${JSON.stringify(answer)}`);
      return answer.ok;
    };
    await one('cloud_config_set', { request: { backendUrl: cloud.url } });
    await one('cloud_installation_pair', { request: { authorizationCode: code } });
    await one('inventory_save_device', { device: {
      id: 'tn-seam', hostname: 'tn-seam', managementIp: '127.0.0.1', connectionProtocol: 'telnet', connectionPort: peer.port,
      credentialId: 'ask-at-connect', vendor: '', model: '', role: 'lab', location: 'loopback', os: '', uptime: '',
      status: 'online', group: 'Lab', tags: [] } });
    const sync = (workSessionId) => one('cloud_work_session_sync', { workSessionId, workspaceId: 'ws-default', workspaceName: 'Default Workspace' });
    // INC-TRACE: synced and Paused, with more recordings than the history list answers.
    ids.trace = (await invokeBackEnd(dataHome, [workSessionRequest('INC-TRACE')]))[0].ok.id;
    await one('work_session_set_status', { workSessionId: ids.trace, status: 'Paused' });
    await sync(ids.trace);
    for (let i = 0; i < 25; i += 1) await one('session_history_save', { session: recording(ids.trace, i) });
    // INC-LOCAL: never synced, Paused.
    ids.local = (await invokeBackEnd(dataHome, [workSessionRequest('INC-LOCAL')]))[0].ok.id;
    await one('work_session_set_status', { workSessionId: ids.local, status: 'Paused' });
    // INC-SYNC: synced and Active, the one a connecting tab joins.
    ids.synced = (await invokeBackEnd(dataHome, [workSessionRequest('INC-SYNC')]))[0].ok.id;
    ids.cloudSynced = (await sync(ids.synced)).backendWorkSessionId;
    assert.ok(ids.cloudSynced, 'INC-SYNC has its cloud id');
  }, { firstStartPrompt: 'none' });
  after(async () => {
    cloud.child?.stdin.end();
    await stopTelnetPeer(peer);
  });

  /** The panel's control `key` on the Work Session `id`, once the previous control has finished. */
  const run = async (session, key, id) => {
    await until(() => inPage(session, 'return !bridge.workSessions.latch.busy;'), 'the previous control to finish');
    await inPage(session, `
      bridge.workSessions.run(args[0], bridge.state.workSessions.find((w) => w.id === args[1]));`, key, id);
  };
  const pageStatus = (session, id) => inPage(session, 'return bridge.state.workSessions.find((w) => w.id === args[0])?.status;', id);
  const said = (session, text) => waitForTab(session, (tab) => tab.lines.some((l) => l.endsWith(text)), text);
  const status = async (dataHome, id) => (await invokeBackEnd(dataHome, [{ cmd: 'work_session_get', args: { workSessionId: id } }]))[0].ok?.status;

  test('a note, bookmark, evidence, command, tab switch, pause and resume of a synced Work Session each reach the cloud once', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session, dataHome } = ctx;
    await control('reset', {});
    await inPage(session, `
      await bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === 'tn-seam'));`);
    // The device's first prompt may come before the connect's own lines, on the same line.
    await waitForTab(session, (tab) => tab?.lines.some((l) => /login: ?/i.test(l)) && tab.state === 'connected', 'the login prompt');
    const telnetTab = await activeTab(session);
    assert.equal(telnetTab.workSessionId, ids.synced, 'the connecting tab joined INC-SYNC');
    await keys(session, user, Key.ENTER);
    await waitForTab(session, lastLineMatches(/password: ?$/i), 'the password prompt');
    await keys(session, loginPassword, Key.ENTER);
    await waitForTab(session, lastLineMatches(/\$ ?$/), 'the shell prompt');
    await keys(session, 'echo seam-1', Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => /(^|\$ )seam-1$/.test(l)) && /\$ ?$/.test(tab.lines.at(-1) ?? ''), 'the command');

    await inPage(session, "window.prompt = () => 'uplink checked';");
    await run(session, 'note', ids.synced);
    await said(session, 'Note added to INC-SYNC');
    await run(session, 'bookmark', ids.synced);
    await said(session, 'Bookmark added to INC-SYNC');

    // The history dialog names the Work Session; its evidence button captures the command.
    await openDialog(session, 'historyModal', "bridge.Modal.getOrCreateInstance(document.getElementById('historyModal')).show()");
    const entries = await session.executeScript(`return [...document.querySelectorAll('#historySessionList .history-command-entry')]
      .map((e) => [e.querySelector('code')?.textContent, e.querySelector('.history-work-session')?.textContent ?? null]);`);
    assert.deepEqual(entries.find(([command]) => command === 'echo seam-1'), ['echo seam-1', 'INC-SYNC']);
    assert.ok(entries.filter(([command]) => command.startsWith('show uptime')).every(([, name]) => name === 'INC-TRACE'), JSON.stringify(entries));
    await inPage(session, "window.prompt = () => 'before the change';");
    await session.executeScript(`const entry = [...document.querySelectorAll('#historySessionList .history-command-entry')]
      .find((e) => e.querySelector('code')?.textContent === 'echo seam-1');
      entry.querySelector('.history-command-actions button').click();`);
    await said(session, 'Evidence captured: tn-seam');
    await closeDialog(session, 'historyModal');

    await inPage(session, 'await bridge.tabs.whenEmulatorLoaded(); bridge.tabs.createLocalTab(); bridge.tabs.activateTab(args[0]);', telnetTab.id);
    await run(session, 'pause', ids.synced);
    await until(async () => (await status(dataHome, ids.synced)) === 'Paused' && (await pageStatus(session, ids.synced)) === 'Paused', 'the pause');
    await run(session, 'resume', ids.synced);
    await until(async () => (await status(dataHome, ids.synced)) === 'Active', 'the resume');

    const expected = ['note.created', 'bookmark.created', 'evidence.captured', 'terminal.command', 'device.session.switched',
      'work_session.paused', 'work_session.resumed'];
    await until(async () => {
      const types = (await sentEvents()).map((e) => e.type);
      return expected.every((type) => types.includes(type));
    }, 'every event at the stand-in');
    // Forwards are not awaited: give a doubled one the time to arrive.
    await sleep(1500);
    const sent = await sentEvents();
    assert.ok(sent.every((e) => e.workSession === ids.cloudSynced), JSON.stringify(sent));
    // The command is counted by its text: the log-in name typed at the device's prompt is a
    // line of its own to the capture.
    const count = (type) => sent.filter((e) => e.type === type && (type !== 'terminal.command' || e.command === 'echo seam-1')).length;
    assert.deepEqual(expected.map((type) => [type, count(type)]), expected.map((type) => [type, 1]), JSON.stringify(sent.map((e) => [e.type, e.command])));
  });

  test('an unsynced Work Session stores its notes and sends nothing', async () => {
    const { session, dataHome } = ctx;
    await control('reset', {});
    await inPage(session, `await bridge.workSessions.lifecycle.focusWorkSession(bridge.state.workSessions.find((w) => w.id === args[0]));
      window.prompt = () => 'local only';`, ids.local);
    await run(session, 'note', ids.local);
    await said(session, 'Note added to INC-LOCAL');
    await run(session, 'bookmark', ids.local);
    await said(session, 'Bookmark added to INC-LOCAL');
    const [stored] = await invokeBackEnd(dataHome, [{ cmd: 'operational_timeline_list', args: { workSessionId: ids.local } }]);
    const types = stored.ok.map((e) => e.eventType);
    assert.deepEqual([types.filter((x) => x === 'note_added').length, types.filter((x) => x === 'bookmark_added').length], [1, 1]);
    await sleep(1500);
    assert.deepEqual(await sentEvents(), []);
  });

  test('a published trace counts the output of all 25 recordings of its Work Session', async () => {
    const { session } = ctx;
    await control('reset', {});
    await inPage(session, 'await bridge.cloud.sync.publishOperationalTrace(bridge.state.workSessions.find((w) => w.id === args[0]));', ids.trace);
    const traces = (await control('requests')).filter((r) => r.method === 'POST' && r.path === '/api/v1/operational-traces');
    assert.equal(traces.length, 1);
    const body = traces[0].body;
    for (const line of ['- SSH sessions: 25', '- Commands: 25', '- Commands with output: 25', '- Truncated outputs: 3']) {
      assert.ok(body.includes(line), `${line} in ${body.slice(0, 2000)}`);
    }
  });
});
