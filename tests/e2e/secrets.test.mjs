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
import { after, afterEach, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  invokeBackEnd, loopbackDevice, startCloudStandIn, startTelnetPeer, startTestSshd, stopTelnetPeer, stopTestSshd, windowOnFreshData,
} from './page-support.mjs';
import {
  DEVICE_WAIT_MS, activeTab, connectSsh, cursorLineMatches, disconnectTab, joinedStreams, lastLineMatches, newConnection, startConnect,
  storedHistory, typeKeys as keys, typeLine, waitForTab,
} from './terminal-support.mjs';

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
  // Typed at a password prompt in the output that reached the stream limit.
  atRollOverPrompt: 'Pl4ntedRo9',
  // Typed at prompts no rule knows, which the device does not echo.
  atUnknownPrompt: 'Pl4ntedUk2',
  atUnknownTelnetPrompt: 'Pl4ntedUt5',
  // Pasted with its command, the device's prompt showing two seconds later.
  pastedBeforeLatePrompt: 'Pl4ntedLp8',
  // A login pasted as a bracketed paste of `enable`, its password and their line ends.
  pastedLogin: 'Ta29BrPst4',
  // Typed at "Parola: ", which the device echoes in upper case.
  echoedInUpperCase: 'Qx74zp9kq6',
};
const secrets = Object.entries(planted).filter(([road]) => road !== 'markerLine');

// The device side: an interactive bash whose prompt is "dev$ " (the login shell's is "$ ") and
// whose commands ask for secrets with their echo off, `enable` after a second (a device that keeps
// what was typed meanwhile).
const deviceRc = `PS1='dev$ '
enable() { stty -echo; sleep 1; printf 'Password: '; read -r answer; stty echo; echo; echo 'enable: access denied'; }
unlock() { stty -echo; printf "Enter passphrase for key '%s/.ssh/keys/lab-jump-host-rotated-2026_ed25519': " "$HOME"; read -r answer; stty echo; echo; }
otp() { stty -echo; printf 'Verification code: '; read -r answer; stty echo; echo; }
pin() { stty -echo; printf 'Enter your PIN\n'; read -r answer; stty echo; echo 'pin: accepted'; }
fill() { head -c "$1" /dev/zero | tr '\\0' Z; echo; }
askafter() { stty -echo; printf '%s\\r\\nPassword: ' "$(head -c "$1" /dev/zero | tr '\\0' Z)"; read -r answer; stty echo; echo; echo 'ask: done'; }
`;

// A device whose command line reads the keys one at a time, so that a line pasted behind a
// command waits for it, unechoed, as on a router: its vault command asks for a word two seconds later.
const lineDevice = `import os, termios, time, tty
saved = termios.tcgetattr(0)
tty.setraw(0)
def out(text): os.write(1, text.encode())
def read_line(echo):
    line = ''
    while True:
        key = os.read(0, 1).decode(errors='replace')
        if key == '\\x1b':
            # A control sequence (a paste's marks among them) is no part of the line.
            if os.read(0, 1) == b'[':
                while not 0x40 <= os.read(0, 1)[0] <= 0x7e: pass
            continue
        if key in '\\r\\n':
            return line
        line += key
        if echo == 'upper': out(key.upper())
        elif echo: out(key)
try:
    while True:
        out('$ ')
        command = read_line(True).strip()
        out('\\r\\n')
        if command == 'exit': break
        if command == 'vault':
            time.sleep(2); out('Vault word '); read_line(False); out('\\r\\nvault: opened\\r\\n')
        elif command == 'enable':
            out('Password: '); read_line(False); out('\\r\\nenable: ok\\r\\n')
        elif command == 'parola':
            out('Parola: '); read_line('upper'); out('\\r\\nparola: ok\\r\\n')
        elif command.startswith('echo '): out(command[5:] + '\\r\\n')
finally:
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
`;

// The shells' prompts: the login shell's, the device's bash and the line device's.
const atPrompt = cursorLineMatches(/^(dev)?\$ ?$/);
const bash = 'exec bash --rcfile ~/.device-rc -i';

/**
 * After a Telnet log-in the device may keep its echo off a moment longer, and keys it does not
 * echo are not recorded: types "true" until the device echoes it. Where the log-in left the
 * terminal's echo off for good (the server's answer to the refused echo option can cross the
 * log-in's own restore of the terminal on a busy machine), `stty echo` turns it on again.
 */
async function untilEchoed(session) {
  const echoes = (tab) => tab.lines.filter((l) => l === '$ true').length;
  const before = echoes(await activeTab(session));
  for (let tries = 0; tries < 6; tries += 1) {
    if (tries === 3) await keys(session, 'stty echo', Key.ENTER);
    await keys(session, 'true', Key.ENTER);
    const echoed = await waitForTab(session, (tab) => echoes(tab) > before, 'the echo of true', 10_000).then(() => true, () => false);
    if (echoed) return;
  }
  throw new Error(`the device never echoed what was typed: ${JSON.stringify((await activeTab(session)).lines.slice(-8))}`);
}

/** The commands of the active tab's recording, and how many typed lines wait for the device. */
const recorded = (session) => inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
  return { commands: (tab.sessionRecord?.commands ?? []).map((c) => c.command),
    undecided: (tab.capture?.waiting.length ?? 0) + (tab.capture?.withheld.length ?? 0) };`);

/** Types a line and waits for a line `answered` and the prompt after it, and for the line's record. */
async function line(session, text, answered, ms = DEVICE_WAIT_MS) {
  await typeLine(session, text, (tab) => tab.lines.some((l) => answered.test(l)) && atPrompt(tab), text, ms);
  let seen;
  await session.wait(async () => (seen = await recorded(session)).commands.includes(text), DEVICE_WAIT_MS)
    .catch(() => { throw new Error(`${text} not recorded: ${JSON.stringify(seen)}`); });
}

/** Types a command, waits for its secret prompt, answers it and waits for the prompt after. */
async function answerPrompt(session, command, prompt, secret) {
  await keys(session, command, Key.ENTER);
  await waitForTab(session, lastLineMatches(prompt), `the prompt of ${command}`);
  await keys(session, secret, Key.ENTER);
  await waitForTab(session, atPrompt, `the shell after ${command}`);
}

/** Connects the Telnet device and waits for its log-in prompt. */
async function connectTelnet(session) {
  // The prompt may come while the tab joins the Work Session, before the connect's own lines, or
  // share its line with one of them.
  await newConnection(session, () => startConnect(session, 'tn-sec'), (lines) => lines.some((l) => /login: /i.test(l)), 'the login prompt');
}

/** Logs in at the Telnet device's prompts (the login prompt showing) and waits until its shell echoes. */
async function telnetLogIn(session, user, password, atPassword = async () => {}) {
  await keys(session, user, Key.ENTER);
  await waitForTab(session, lastLineMatches(/password: ?$/i), 'the password prompt');
  await atPassword();
  await keys(session, password, Key.ENTER);
  await waitForTab(session, atPrompt, 'the shell prompt');
  await untilEchoed(session);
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
    await writeFile(path.join(home, 'line-device.py'), lineDevice);
    const { uid, gid } = await stat(home);
    await chown(path.join(home, '.device-rc'), uid, gid);
    await chown(path.join(home, 'line-device.py'), uid, gid);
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
  // A test that failed half-way leaves its connection open: the next one connects afresh.
  afterEach(async () => {
    if ((await activeTab(ctx.session))?.state === 'connected') await disconnectTab(ctx.session);
  });
  after(async () => {
    cloud.child?.stdin.end();
    await stopTelnetPeer(peer);
    await stopTestSshd(server);
  });

  test('SSH: a marker line typed key by key, a paste with su, enable typed ahead, prompts for a password, a passphrase and a one-time code', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectSsh(session, server, { deviceId: 'ssh-sec' });
    await line(session, bash, /^dev\$ ?$/);

    await line(session, `echo username admin password ${planted.markerLine}`, new RegExp(`^username admin password ${planted.markerLine}$`));
    // A paste: the command and its password in one chunk, sent before su asks. su throws
    // type-ahead away when it asks, so its prompt is answered once more.
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.terminal.input(args[0], true);`, `su -c true root\r${planted.pastedWithSu}\r`);
    await waitForTab(session, lastLineMatches(/^Password: ?$/), 'the su password prompt');
    await keys(session, planted.typedAtSuPrompt, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => /Authentication failure/.test(l)) && atPrompt(tab), 'su giving up');
    // `enable`, and its secret typed once the shell has taken the line, before its prompt shows.
    await typeLine(session, 'enable', () => true, 'the shell taking enable');
    await keys(session, planted.typedAheadOfEnable, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => /access denied/.test(l)) && atPrompt(tab), 'enable refused');
    await answerPrompt(session, 'su -c true', /password: ?$/i, planted.typedAtSuPrompt);
    await answerPrompt(session, 'unlock', /^Enter passphrase for key '.*_ed25519': ?$/, planted.keyPassphrase);
    await answerPrompt(session, 'otp', /^Verification code: ?$/, planted.oneTimeCode);
    await line(session, 'echo ssh-done', /^ssh-done$/);
    await disconnectTab(session);
  });

  test('Telnet: the log-in password typed in a tab that joined the Active Work Session', async (t) => {
    if (peer.skipped) return t.skip(peer.skipped);
    const { session } = ctx;
    await connectTelnet(session);
    await telnetLogIn(session, telnetUser, planted.telnetLogin);
    await line(session, 'echo tn-done', /(^|\$ )tn-done$/);
    await disconnectTab(session);
  });

  /** Connects the SSH device again (its host key is trusted by now) and starts its shell of prompts. */
  async function connectSshAgain(session) {
    await connectSsh(session, server, { deviceId: 'ssh-sec', trustHostKey: false });
    await line(session, bash, /^dev\$ ?$/);
  }

  // A recording boundary right at a log-in prompt, where no command runs, so the recording goes
  // on in a new one at once: Leave at "login:" and Join at "Password:"; Pause at one and Resume at
  // one. Then, over SSH, a line typed ahead while a long output runs, and the stream limit's
  // roll-over with a password prompt in the output that reached it.
  test('Telnet and SSH: recording boundaries at log-in and password prompts, and keys typed ahead across the roll-over', async (t) => {
    if (server.skipped || peer.skipped) return t.skip(server.skipped || peer.skipped);
    const { session } = ctx;
    const workSession = () => inPage(session, 'return bridge.state.workSessions.find((w) => w.id === args[0]);', ids.workSession);
    const runOnWorkSession = (action) => inPage(session, `const ws = bridge.state.workSessions.find((w) => w.id === args[0]);
      bridge.workSessions.run(args[1], ws);`, ids.workSession, action);
    const recordId = () => inPage(session, 'return bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId).sessionRecord?.id ?? null;');
    /** Runs `boundary`, which must start a new recording. */
    async function across(boundary, what) {
      const before = await recordId();
      await boundary();
      await session.wait(async () => { const id = await recordId(); return id && id !== before; }, DEVICE_WAIT_MS, `the ${what}'s new recording`);
    }
    const name = 'SEC 42 / Edge';
    /**
     * Runs `action` on the Work Session and waits for the tab to show its status line, ending in
     * `said`, once more than before. The line comes after the action's last command, so typing
     * on before it shows would let it land on the device's next prompt.
     */
    async function runAndSee(action, said, what) {
      const seen = (tab) => tab.lines.filter((l) => l.endsWith(said)).length;
      const before = seen(await activeTab(session));
      await runOnWorkSession(action);
      await waitForTab(session, (tab) => seen(tab) > before, what);
    }
    /** Logs in to the Telnet device with `atLogin` and `atPassword` run at its two prompts; runs a command. */
    async function logInAndOut(atLogin, atPassword, after) {
      await connectTelnet(session);
      await atLogin();
      await telnetLogIn(session, telnetUser, planted.telnetLogin, atPassword);
      await line(session, `echo after-${after}`, /(^|\$ )after-[a-z]+$/);
      await disconnectTab(session);
    }
    const nothing = async () => {};

    await logInAndOut(() => across(() => runAndSee('leave', `left Work Session ${name}`, 'the leave'), 'leave'),
      () => across(() => runAndSee('join', `joined Work Session ${name}`, 'the join'), 'join'), 'join');
    await logInAndOut(nothing, () => across(async () => {
      await runAndSee('pause', `Work Session paused: ${name}`, 'the pause');
      await session.wait(async () => (await workSession())?.status === 'Paused', DEVICE_WAIT_MS, 'the pause');
    }, 'pause'), 'pause');
    await logInAndOut(nothing, () => across(async () => {
      await runAndSee('resume', `Work Session resumed: ${name}`, 'the resume');
      await session.wait(async () => (await workSession())?.status === 'Active', DEVICE_WAIT_MS, 'the resume');
    }, 'resume'), 'resume');

    // Outside the Work Session: its export and trace need not carry megabytes of filler.
    await connectSshAgain(session);
    await runAndSee('leave', `left Work Session ${name}`, 'the SSH leave');
    // A line typed ahead while a long output runs; then, a few kilobytes under the limit, the
    // prompt in the output that reaches it.
    const streamLength = () => inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      return tab.sessionRecord.rawTerminalStream.length;`);
    const limit = 8 * 1024 * 1024;
    await keys(session, 'fill 4000000', Key.ENTER);
    await waitForTab(session, cursorLineMatches(/^Z/), 'the long output under way');
    await keys(session, 'echo typed-ahead', Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.includes('typed-ahead') && atPrompt(tab), 'the typed-ahead line', 120_000);
    // Each piece of output the stream keeps carries its time and direction as well: the fewer
    // bytes the terminal gets at a time (a machine with time to spare reads small pieces), the
    // more that adds, so each fill leaves a quarter of the gap to it.
    for (let gap = limit - await streamLength(); gap > 3000; gap = limit - await streamLength()) {
      await line(session, `fill ${Math.floor(gap * 0.75) - 1000}`, /^Z+$/, 120_000);
    }
    // In one piece, so that the command and its echo add a line each and no more.
    const before = await recordId();
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.terminal.input(args[0], true);`, `askafter ${limit - await streamLength()}\r`);
    await waitForTab(session, lastLineMatches(/^Password: ?$/), 'the prompt at the limit');
    const rolled = await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      return { id: tab.sessionRecord?.id, prompted: tab.sessionRecord?.rawTerminalStream.includes('Password') };`);
    t.diagnostic(`the roll-over ${rolled.prompted ? 'came before' : 'came with'} the prompt`);
    assert.notEqual(rolled.id, before, 'the recording rolled over');
    await keys(session, planted.atRollOverPrompt, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.includes('ask: done') && atPrompt(tab), 'ask after the roll-over');
    await line(session, 'echo after-roll-over', /^after-roll-over$/);
    await disconnectTab(session);
  });

  // The device's echo decides: a PIN asked on a line of its own, and a paste whose prompt, in
  // words no rule knows, shows two seconds after the command. The engineer reads the PIN prompt
  // for two seconds before answering it: a pause that is part of the case, not a wait.
  test('SSH and Telnet: secrets at prompts no rule knows, which the device does not echo', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    /** The tab's lines after the last one that reads `text`. */
    const after = (tab, text) => tab.lines.slice(tab.lines.lastIndexOf(text) + 1);
    const pinTaken = (tab) => after(tab, 'Enter your PIN').includes('pin: accepted') && atPrompt(tab);
    await connectSshAgain(session);
    await keys(session, 'pin', Key.ENTER);
    await waitForTab(session, lastLineMatches(/^Enter your PIN$/), 'the PIN prompt');
    await sleep(2000);
    await keys(session, planted.atUnknownPrompt, Key.ENTER);
    await waitForTab(session, pinTaken, 'the PIN taken');
    await line(session, 'echo after-pin', /^after-pin$/);
    await line(session, 'exec python3 ~/line-device.py', /^\$ ?$/);
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.terminal.input(args[0], true);`, `vault\r${planted.pastedBeforeLatePrompt}\r`);
    await waitForTab(session, (tab) => tab.lines.includes('vault: opened') && atPrompt(tab), 'the vault opened');
    await line(session, 'echo after-vault', /^after-vault$/);
    await disconnectTab(session);

    if (peer.skipped) return t.skip(peer.skipped);
    await connectTelnet(session);
    await telnetLogIn(session, telnetUser, planted.telnetLogin);
    const definition = "pin() { stty -echo; printf 'Enter your PIN\\n'; read -r a; stty echo; echo 'pin: accepted'; }";
    await keys(session, definition, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.some((l) => l.includes('pin() {')) && atPrompt(tab), 'the function defined');
    await keys(session, 'pin', Key.ENTER);
    await waitForTab(session, lastLineMatches(/^Enter your PIN$/), 'the Telnet PIN prompt');
    await sleep(2000);
    await keys(session, planted.atUnknownTelnetPrompt, Key.ENTER);
    await waitForTab(session, pinTaken, 'the Telnet PIN taken');
    await line(session, 'echo after-telnet-pin', /(^|\$ )after-telnet-pin$/);
    await disconnectTab(session);
  });

  // A login pasted from a password manager: `enable`, its password and their line ends in one
  // bracketed paste, to a device that takes each line as typed; then an answer at a prompt in
  // another language that the device echoes in upper case.
  test('SSH: a pasted login, and an answer the device echoes in upper case', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    await connectSshAgain(session);
    await line(session, 'exec python3 ~/line-device.py', /^\$ ?$/);
    await inPage(session, `const tab = bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId);
      tab.terminal.input(args[0], true);`, `\x1b[200~enable\r${planted.pastedLogin}\r\x1b[201~`);
    await waitForTab(session, (tab) => tab.lines.includes('enable: ok') && atPrompt(tab), 'the pasted login taken');
    await line(session, 'echo after-login', /^after-login$/);
    await keys(session, 'parola', Key.ENTER);
    await waitForTab(session, lastLineMatches(/^Parola: ?$/), 'the Parola prompt');
    await keys(session, planted.echoedInUpperCase, Key.ENTER);
    await waitForTab(session, (tab) => tab.lines.includes('parola: ok') && atPrompt(tab), 'the answer taken');
    await line(session, 'echo after-parola', /^after-parola$/);
    await disconnectTab(session);
  });

  test('no planted secret in the database, the export or anything the cloud received; the export is private', async () => {
    const { session, dataHome } = ctx;
    // Every recording's last save has reached the store (a disconnect saves at once, but not in
    // the same moment).
    const inMemory = await inPage(session, 'return bridge.state.sessionHistoryRecords.map((r) => [r.id, r.commands.length]);');
    await session.wait(async () => {
      const stored = await storedHistory(dataHome);
      return inMemory.every(([id, commands]) => stored.find((r) => r.id === id)?.commands.length === commands);
    }, DEVICE_WAIT_MS, 'every recording stored');
    // The export, written by the window as a download.
    await inPage(session, 'await bridge.workSessionRecords.dialogs.exportWorkSession();');
    const downloads = path.join(dataHome, 'downloads');
    let exported = '';
    await session.wait(async () => (exported = (await readdir(downloads)).find((n) => n.endsWith('.json')) ?? ''), DEVICE_WAIT_MS);
    const exportPath = path.join(downloads, exported);
    let exportText = '';
    await session.wait(async () => { try { JSON.parse(exportText = await readFile(exportPath, 'utf8')); return true; } catch { return false; } },
      DEVICE_WAIT_MS);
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
    // Every stored byte, letter case aside: a device may echo a secret in another case.
    for (const [road, secret] of secrets) {
      for (const [place, text] of Object.entries(places)) {
        const at = text.toLowerCase().indexOf(secret.toLowerCase());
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
    for (const command of ['su -c true root', 'enable', 'su -c true', 'unlock', 'otp', 'echo ssh-done', 'echo tn-done',
      'echo after-join', 'echo after-pause', 'echo after-resume', 'echo typed-ahead', 'echo after-roll-over',
      'pin', 'echo after-pin', 'vault', 'echo after-vault', 'echo after-telnet-pin', 'echo after-login', 'parola',
      'echo after-parola']) {
      assert.ok(commands.includes(command), `${command} in ${JSON.stringify(commands)}`);
    }
  });

  // The road of the timeline's events: each command's event was forwarded as it ran, redacted.
  test('the timeline\'s events reached the cloud, and none carries a planted text', () => {
    const eventTypes = forwarded.map((e) => JSON.parse(e.body).event_type);
    for (const type of ['ssh.session.started', 'terminal.command', 'terminal.output']) {
      assert.ok(eventTypes.includes(type), `${type} in ${JSON.stringify(eventTypes)}`);
    }
    const bodies = forwarded.map((e) => e.body).join('\n').toLowerCase();
    for (const secret of [planted.markerLine, ...secrets.map(([, text]) => text)]) {
      assert.equal(bodies.includes(secret.toLowerCase()), false, secret);
    }
  });
});
