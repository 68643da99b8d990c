// End-to-end tests of the secrets an engineer types, kept out of everything the program stores
// and publishes: planted texts typed in the real window, in an Active Work Session synced to the
// cloud back-end stand-in, against the test sshd (a shell whose commands ask for secrets as
// devices do) and the telnetd peer. Each road is searched for in every place it could land: the
// database files, the exported Work Session file, and every body the stand-in received (the
// Operational Trace and the events), whole and as the keystrokes of the raw streams put together.
//
//   HALVION_BINARY          the program (`halvion`)
//   HALVION_INVOKE          the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD       the test-sshd script
//   HALVION_TELNETD         the telnetd peer script
//   HALVION_CLOUD_STAND_IN  the stand-in's `serve` script
import assert from 'node:assert/strict';
import { chown, mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startCloudStandIn, startTelnetPeer, startTestSshd, stopTelnetPeer, stopTestSshd, tabLinesScript,
  typeSshLogin, waitForTabState, windowOnFreshData,
} from './page-support.mjs';

const env = process.env;
const skip = !env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!env.HALVION_BINARY || !env.HALVION_INVOKE || !env.HALVION_TEST_SSHD || !env.HALVION_TELNETD || !env.HALVION_CLOUD_STAND_IN)
    ? 'HALVION_BINARY, HALVION_INVOKE, HALVION_TEST_SSHD, HALVION_TELNETD and HALVION_CLOUD_STAND_IN must be set'
    : false;

// What each road plants. The marker line is an ordinary command: the local records keep it, the
// published texts must not.
const planted = {
  markerLine: 'Pl4ntedMk9',
  pastedWithSu: 'Pl4ntedSu7',
  typedAheadOfEnable: 'Pl4ntedEn5',
  typedAtSuPrompt: 'Pl4ntedAt2',
  keyPassphrase: 'Pl4ntedKy3',
  oneTimeCode: 'Pl4ntedOt8',
  telnetLogin: `Pl4ntedTn${process.pid}`,
};
const secrets = Object.entries(planted).filter(([road]) => road !== 'markerLine');

// The device side: an interactive bash whose prompt is "$ " and whose commands ask for secrets
// with their echo off, `enable` after a second (a device that keeps what was typed meanwhile).
const deviceRc = `PS1='$ '
enable() { stty -echo; sleep 1; printf 'Password: '; read -r answer; stty echo; echo; echo 'enable: access denied'; }
unlock() { stty -echo; printf "Enter passphrase for key '%s/.ssh/keys/lab-jump-host-rotated-2026_ed25519': " "$HOME"; read -r answer; stty echo; echo; }
otp() { stty -echo; printf 'Verification code: '; read -r answer; stty echo; echo; }
`;

const activeTab = (session) => inPage(session, `${tabLinesScript}
  const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return tab ? { state: tab.sshState, lines: await lines(tab) } : null;`);
const waitForTab = (session, predicate, what, ms) => waitForTabState(session, activeTab, predicate, what, ms);
const lastLineMatches = (pattern) => (tab) => pattern.test(tab?.lines.at(-1) ?? '');
const atPrompt = lastLineMatches(/^\$ ?$/);

async function keys(session, ...typed) {
  await session.findElement(By.css('#terminal .terminal-pane.active')).click();
  await session.actions().sendKeys(...typed).perform();
}

// The button's own click: a notice of the Work Session panel may lie over it.
const disconnect = (session) => session.executeScript("document.getElementById('disconnectButton').click();");

/** Types a line and waits for the line `answered` and the prompt after it. */
async function line(session, text, answered, ms) {
  await keys(session, text, Key.ENTER);
  await waitForTab(session, (tab) => tab.lines.some((l) => answered.test(l)) && atPrompt(tab), text, ms);
}

/** Types a command, waits for its secret prompt, answers it and waits for the prompt after. */
async function answerPrompt(session, command, prompt, secret) {
  await keys(session, command, Key.ENTER);
  await waitForTab(session, lastLineMatches(prompt), `the prompt of ${command}`);
  await keys(session, secret, Key.ENTER);
  await waitForTab(session, atPrompt, `the shell after ${command}`, 20_000);
}

/** Every raw stream in a session history list, its two directions each put together. */
function joinedStreams(recordings) {
  return recordings.flatMap((recording) => {
    const chunks = String(recording.rawTerminalStream ?? recording.raw_terminal_stream ?? '').split('\n')
      .filter(Boolean).map((l) => { try { return JSON.parse(l); } catch { return { direction: 'line', data: l }; } });
    return ['input', 'output', 'line'].map((d) => chunks.filter((c) => c.direction === d).map((c) => c.data).join(''));
  });
}

/** The recordings a trace body carries, in its own members and in its snapshot. */
function traceRecordings(body) {
  const observed = JSON.parse(body).trace?.observed_data ?? JSON.parse(body).observed_data ?? {};
  return [...(observed.terminal_sessions ?? []), ...(observed.desktop_export_snapshot?.session_history ?? [])];
}

describe('secrets typed in a Work Session stay out of the records, the export and the cloud', { skip }, () => {
  const cloud = { url: '', child: null };
  const ids = { workSession: '' };
  const server = { dir: '', skipped: '', env: {} };
  const peer = { dir: '', port: 0, skipped: '' };
  const telnetUser = `hvs${process.pid}`;
  /** @type {{ body: string }[]} the events the stand-in received */
  const forwarded = [];
  const control = (name, body) => cloud.control(name, body);

  const ctx = windowOnFreshData(async (dataHome) => {
    Object.assign(cloud, await startCloudStandIn());
    const { code } = await control('pairing-codes', {});
    const answers = [
      ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_config_set', args: { request: { backendUrl: cloud.url } } }]),
      ...await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_pair', args: { request: { authorizationCode: code } } }]),
    ];
    assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
    const [created] = await invokeBackEnd(dataHome, [{ cmd: 'work_session_create', args: { request: {
      sessionType: 'Change', reference: 'SEC 42 / Edge', customer: 'ACME', circuitService: '', product: '',
      objective: 'rotate secrets', engineer: '' } } }]);
    assert.ok(created.ok, JSON.stringify(created));
    ids.workSession = created.ok.id;
    const [workspaces] = await invokeBackEnd(dataHome, [{ cmd: 'cloud_installation_workspaces' }]);
    const workspaceId = workspaces.ok?.defaultWorkspaceId || workspaces.ok?.workspaces?.[0]?.id;
    const [synced] = await invokeBackEnd(dataHome, [{ cmd: 'cloud_work_session_sync',
      args: { workSessionId: ids.workSession, workspaceId, workspaceName: 'Default' } }]);
    assert.ok(synced.ok, JSON.stringify(synced));

    await startTestSshd(server, 'halvion-secrets-sshd-');
    if (server.skipped) return;
    const home = path.join(server.dir, 'home');
    await writeFile(path.join(home, '.device-rc'), deviceRc);
    const { uid, gid } = await stat(home);
    await chown(path.join(home, '.device-rc'), uid, gid);
    await startTelnetPeer(peer, 'halvion-secrets-telnetd-', telnetUser, planted.telnetLogin);
    const saved = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('ssh-sec', 'ssh', Number(server.env.PORT)) } },
      ...(peer.port ? [{ cmd: 'inventory_save_device', args: { device: loopbackDevice('tn-sec', 'telnet', peer.port) } }] : []),
    ]);
    assert.ok(saved.every((a) => 'ok' in a), JSON.stringify(saved));
    await mkdir(path.join(dataHome, 'downloads'));
    await mkdir(path.join(dataHome, 'config'));
    await writeFile(path.join(dataHome, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${path.join(dataHome, 'downloads')}"\n`);
    process.env.XDG_CONFIG_HOME = path.join(dataHome, 'config');
  }, { firstStartPrompt: 'none' });
  after(async () => {
    cloud.child?.stdin.end();
    await stopTelnetPeer(peer);
    await stopTestSshd(server);
  });

  test('SSH: a marker line typed key by key, a paste with su, enable typed ahead, prompts for a password, a passphrase and a one-time code', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await inPage(session, `void bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === 'ssh-sec'));`);
    await typeSshLogin(session, server);
    await waitForTab(session, (tab) => tab.lines.includes('SSH conectado.'), 'the connect');
    await sleep(1000);
    await line(session, 'exec bash --rcfile ~/.device-rc -i', /^\$ ?$/);

    await line(session, `echo username admin password ${planted.markerLine}`, new RegExp(`^username admin password ${planted.markerLine}$`));
    // A paste: the command and its password in one chunk, sent before su asks. su throws
    // type-ahead away when it asks, so its prompt is answered once more.
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.terminal.input(args[0], true);`, `su -c true root\r${planted.pastedWithSu}\r`);
    await waitForTab(session, lastLineMatches(/^Password: ?$/), 'the su password prompt');
    await keys(session, planted.typedAtSuPrompt, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => /Authentication failure/.test(l)) && atPrompt(tab), 'su giving up', 20_000);
    // `enable`, and its secret typed before its prompt shows.
    await keys(session, 'enable', Key.ENTER);
    await sleep(300);
    await keys(session, planted.typedAheadOfEnable, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => /access denied/.test(l)) && atPrompt(tab), 'enable refused');
    await answerPrompt(session, 'su -c true', /password: ?$/i, planted.typedAtSuPrompt);
    await answerPrompt(session, 'unlock', /^Enter passphrase for key '.*_ed25519': ?$/, planted.keyPassphrase);
    await answerPrompt(session, 'otp', /^Verification code: ?$/, planted.oneTimeCode);
    await line(session, 'echo ssh-done', /^ssh-done$/);
    await disconnect(session);
    await waitForTab(session, (tab) => tab.state === 'disconnected', 'the disconnect');
  });

  test('Telnet: the log-in password typed in a tab that joined the Active Work Session', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await inPage(session, `await bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === 'tn-sec'));`);
    // The prompt may come while the tab joins the Work Session, before the connect's own lines.
    await waitForTab(session, (tab) => tab.lines.some((l) => /login: /i.test(l)), 'the login prompt');
    await keys(session, telnetUser, Key.ENTER);
    await waitForTab(session, lastLineMatches(/password: ?$/i), 'the password prompt');
    await keys(session, planted.telnetLogin, Key.ENTER);
    await waitForTab(session, atPrompt, 'the shell prompt');
    await sleep(1000);
    await line(session, 'echo tn-done', /(^|\$ )tn-done$/);
    await disconnect(session);
    await waitForTab(session, (tab) => tab.lines.includes('[TELNET] Telnet disconnected'), 'the disconnect');
  });

  test('no planted secret in the database, the export or anything the cloud received; the export is private', async () => {
    const { session, dataHome } = ctx;
    await sleep(1500);
    // The export, written by the window as a download.
    await inPage(session, 'await bridge.workSessionRecords.dialogs.exportWorkSession();');
    const downloads = path.join(dataHome, 'downloads');
    let exported = '';
    await session.wait(async () => (exported = (await readdir(downloads)).find((n) => n.endsWith('.json')) ?? ''), 5000);
    const exportPath = path.join(downloads, exported);
    let exportText = '';
    await session.wait(async () => { try { JSON.parse(exportText = await readFile(exportPath, 'utf8')); return true; } catch { return false; } }, 5000);
    assert.equal((await stat(exportPath)).mode & 0o777, 0o600, 'the export is the user\'s alone');
    // The Operational Trace, published from the page.
    await inPage(session, `const ws = bridge.state.workSessions.find((w) => w.id === args[0]);
      await bridge.cloud.sync.publishOperationalTrace(ws);`, ids.workSession);
    const received = await control('requests');
    const traces = received.filter((r) => r.method === 'POST' && r.path === '/api/v1/operational-traces');
    assert.equal(traces.length, 1, JSON.stringify(received.map((r) => `${r.method} ${r.path}`)));
    const events = received.filter((r) => r.method === 'POST' && /\/events$/.test(r.path));
    forwarded.push(...events);

    const folder = path.join(dataHome, 'com.ferrow.app');
    const files = (await readdir(folder, { withFileTypes: true })).filter((entry) => entry.isFile());
    const database = (await Promise.all(files.map((entry) => readFile(path.join(folder, entry.name), 'latin1')))).join('\n');
    const [stored] = await invokeBackEnd(dataHome, [{ cmd: 'session_history_list' }]);
    const places = {
      database,
      'database streams put together': joinedStreams(stored.ok).join('\n'),
      export: exportText,
      'export streams put together': joinedStreams(JSON.parse(exportText).sessionHistory).join('\n'),
      trace: traces[0].body,
      'trace streams put together': joinedStreams(traceRecordings(traces[0].body)).join('\n'),
      events: events.map((e) => e.body).join('\n'),
    };
    for (const [road, secret] of secrets) {
      for (const [place, text] of Object.entries(places)) {
        const at = text.indexOf(secret);
        assert.equal(at, -1, `${road} in the ${place}: ${JSON.stringify(text.slice(Math.max(0, at - 300), at + 100))}`);
      }
    }
    // The marker line is an ordinary command: kept locally, never published.
    assert.ok(database.includes(planted.markerLine) && exportText.includes(planted.markerLine), 'the marker line was recorded');
    for (const place of ['trace', 'trace streams put together', 'events']) {
      assert.equal(places[place].includes(planted.markerLine), false, `the marker line in the ${place}`);
    }
    // What was recorded around the secrets is still there.
    const commands = stored.ok.flatMap((r) => r.commands.map((c) => c.command));
    for (const command of ['su -c true root', 'enable', 'su -c true', 'unlock', 'otp', 'echo ssh-done', 'echo tn-done']) {
      assert.ok(commands.includes(command), `${command} in ${JSON.stringify(commands)}`);
    }
  });

  // The road of the timeline's events: each command's event was forwarded as it ran, redacted.
  test('the timeline\'s events reached the cloud, and none carries a planted text', () => {
    const eventTypes = forwarded.map((e) => JSON.parse(e.body).event_type);
    for (const type of ['ssh.session.started', 'terminal.command', 'terminal.output']) {
      assert.ok(eventTypes.includes(type), `${type} in ${JSON.stringify(eventTypes)}`);
    }
    const bodies = forwarded.map((e) => e.body).join('\n');
    for (const secret of [planted.markerLine, ...secrets.map(([, text]) => text)]) {
      assert.equal(bodies.includes(secret), false, secret);
    }
  });
});
