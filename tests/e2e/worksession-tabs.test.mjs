// End-to-end tests of terminal tabs in a Work Session in the real window: a Telnet device on a
// real telnetd on loopback, the real back end on a temporary data folder. A tab that connects
// while a Work Session is Active joins it; Leave and Join move the link and the recording.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TELNETD  the telnetd peer script
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, startTelnetPeer, stopTelnetPeer, tabLinesScript, waitForTabState, windowOnFreshData,
} from './page-support.mjs';

const program = process.env.HALVION_BINARY;
const telnetd = process.env.HALVION_TELNETD;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !process.env.HALVION_INVOKE || !telnetd) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_TELNETD must be set'
  : false;

const activeTab = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return tab ? { state: tab.sshState, lines: await lines(tab), workSessionId: tab.workSessionId,
    workSessionTabId: tab.workSessionTabId, recordWorkSessionId: tab.sessionRecord?.workSessionId ?? null,
    recordId: tab.sessionRecord?.id ?? null } : null;`);

const waitForTab = (session, predicate, what, ms) => waitForTabState(session, activeTab, predicate, what, ms);

const listed = async (dataHome) => (await invokeBackEnd(dataHome, [{ cmd: 'work_session_list' }]))[0].ok;

describe('a Telnet tab in an Active Work Session', { skip }, () => {
  const user = `hvw${process.pid}`;
  const loginPassword = `login-${process.pid}-${Date.now()}`;
  const peer = { dir: '', port: 0, skipped: '' };
  let workSessionId = '';

  const ctx = windowOnFreshData(async (dataHome) => {
    await startTelnetPeer(peer, 'halvion-ws-telnetd-', user, loginPassword);
    if (peer.skipped) return;
    const answers = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: {
        id: 'tn-ws', hostname: 'tn-ws', managementIp: '127.0.0.1', connectionProtocol: 'telnet', connectionPort: peer.port,
        credentialId: 'ask-at-connect', vendor: '', model: '', role: 'lab', location: 'loopback', os: '', uptime: '',
        status: 'online', group: 'Lab', tags: [] } } },
      { cmd: 'work_session_create', args: { request: { sessionType: 'Troubleshooting', reference: 'INC-9', customer: '',
        circuitService: '', product: '', objective: '', engineer: '' } } },
    ]);
    assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
    workSessionId = answers.find((a) => a.id === 2).ok.id;
  });
  after(() => stopTelnetPeer(peer));

  test('connecting joins the tab; Leave unlinks it and starts a recording outside; Join links it again', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session, dataHome } = ctx;
    await inPage(session, `
      await bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === 'tn-ws'));`);
    await waitForTab(session, (tab) => tab?.state === 'connected' && tab.workSessionId === workSessionId, 'the joined, connected tab');
    const joined = await activeTab(session);
    assert.match(joined.workSessionTabId, /^wst-[0-9a-f-]{36}$/);
    assert.equal(joined.recordWorkSessionId, workSessionId);
    let ws = (await listed(dataHome)).find((w) => w.id === workSessionId);
    assert.deepEqual(ws.linkedDevices.map((l) => [l.deviceId, l.terminalSessionId]), [['tn-ws', joined.workSessionTabId]]);
    const panel = await session.executeScript("return [...document.querySelectorAll('#workSessionPanel .work-session-link')].map((b) => b.innerText.replace(/\\s+/g, ' ').trim());");
    assert.deepEqual(panel, ['tn-ws Telnet']);

    await session.executeScript(`document.querySelector('#workSessionPanel [data-action="leave"]').click();`);
    await waitForTab(session, (tab) => tab.workSessionId === null && tab.lines.some((l) => l.endsWith('left Work Session INC-9')), 'the leave');
    const left = await activeTab(session);
    assert.equal(left.workSessionTabId, joined.workSessionTabId);
    assert.equal(left.recordWorkSessionId, null);
    assert.notEqual(left.recordId, joined.recordId);
    ws = (await listed(dataHome)).find((w) => w.id === workSessionId);
    assert.deepEqual(ws.linkedDevices, []);

    await session.executeScript(`document.querySelector('#workSessionPanel [data-action="join"]').click();`);
    await waitForTab(session, (tab) => tab.workSessionId === workSessionId && tab.lines.some((l) => l.endsWith('joined Work Session INC-9')), 'the join');
    ws = (await listed(dataHome)).find((w) => w.id === workSessionId);
    assert.deepEqual(ws.linkedDevices.map((l) => l.terminalSessionId), [joined.workSessionTabId]);
    const history = (await invokeBackEnd(dataHome, [{ cmd: 'session_history_list' }]))[0].ok;
    assert.ok(history.some((r) => r.id === joined.recordId && r.status === 'continued' && r.workSessionId === workSessionId), JSON.stringify(history.map((r) => [r.status, r.workSessionId])));
  });
});
