// End-to-end tests of the capture road against real command lines an engineer meets on a jump
// host, in the real window over SSH: zsh with a right-hand prompt, less as a pager, characters two
// cells wide. Each shell's own history file is the truth of the lines it took; the stored
// recordings are read back through the real back end.
//
//   HALVION_BINARY     the program (`halvion`)
//   HALVION_INVOKE     the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD  the test-sshd script
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile, access } from 'node:fs/promises';
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import {
  activeRecordingId, closeActiveTab, connectSsh, cursorLineMatches, disconnectTab, endedRecording, pasteText, typeKeys,
  typeLine, waitForTab, windowWithSshDevice,
} from './terminal-support.mjs';

const env = process.env;
const has = (program) => {
  try {
    execFileSync('sh', ['-c', `command -v ${program}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};
const skip = !env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!env.HALVION_BINARY || !env.HALVION_INVOKE || !env.HALVION_TEST_SSHD)
    ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_TEST_SSHD must be set'
    : !has('zsh') || !has('less') || !has('vtysh') ? 'needs zsh, less and FRR (scripts/install-deps)' : false;
const ZEBRA = '/usr/lib/frr/zebra';

// zsh's right-hand prompt stays on every input line it took; each line goes to its history file
// as it is taken.
const zshRc = "PROMPT='ops@zsh %% '; RPROMPT='[%?] 05h'; HISTFILE=~/.zsh-history; SAVEHIST=100; HISTSIZE=100\n"
  + 'setopt INC_APPEND_HISTORY; unsetopt BEEP\n';
// FRR's vtysh prompt, in configuration mode too.
const atVtysh = cursorLineMatches(/^R1(\([a-z-]+\))?# ?$/);

/**
 * FRR's zebra for vtysh to talk to, private to the test: its sockets, pid and log in `folder`
 * (FRR's daemons run as their own user, open to the SSH login). Resolves with the daemon once its vty socket is there.
 */
async function startZebra(folder) {
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, 'zebra.conf'), 'hostname R1\n');
  await writeFile(path.join(folder, 'vtysh.conf'), 'hostname R1\n');
  execFileSync('chown', ['-R', 'frr:frr', folder]);
  const zebra = spawn(ZEBRA, ['--vty_socket', folder, '-z', `${folder}/zserv.api`, '-i', `${folder}/zebra.pid`, '-f', `${folder}/zebra.conf`,
    '-u', 'frr', '-g', 'frr', '--log', `file:${folder}/zebra.log`, '-A', '127.0.0.1', '-P', '0'], { stdio: 'ignore' });
  for (let tries = 0; tries < 100; tries += 1) {
    try {
      await access(path.join(folder, 'zebra.vty'));
      // The SSH login is in no FRR group: the private socket is everyone's.
      execFileSync('chmod', ['-R', 'a+rwX', folder]);
      return zebra;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  zebra.kill();
  throw new Error('zebra did not start');
}

// A bash whose every line goes to its history file as it starts to run.
const bashRc = "PS1='dev$ '; HISTFILE=~/.bash-lines; trap 'history -a' DEBUG\n";
const atZsh = cursorLineMatches(/^ops@zsh % .*\[\d+\] 05h$|^ops@zsh % $/);
const atBash = cursorLineMatches(/^dev\$ ?$/);
const atLoginShell = cursorLineMatches(/^\$ ?$/);

/** A recording's commands and the start of their outputs, for the messages of failed checks. */
const described = (recording) => JSON.stringify(recording.commands.map((c) => [c.command, c.output.slice(0, 160)]));

/** A stored output as the device's text: line ends as LF, without the line feed of the command's own Enter. */
const printed = (output) => output.replace(/\r/g, '').replace(/^\n/, '');

/** A line the device's output shows, with the prompt back under it. */
const answered = (line, prompt) => (tab) => tab.lines.includes(line) && prompt(tab);

describe('real command lines in the real window over SSH', { skip }, () => {
  const { server, ctx } = windowWithSshDevice('ssh-clis', 'halvion-clis-sshd-', { '.zshrc': zshRc, '.clis-bashrc': bashRc });
  let connected = 0;
  const home = () => path.join(server.dir, 'home');
  afterEach(async () => {
    if (!server.skipped) await closeActiveTab(ctx.session);
  });

  /** Connects, runs `launch` at the login shell until `ready` shows; resolves with the recording's id. */
  async function startShell(session, launch, ready) {
    await connectSsh(session, server, { trustHostKey: connected === 0 });
    connected += 1;
    await typeLine(session, launch, ready, `the shell started by ${launch}`);
    return activeRecordingId(session);
  }

  /** The commands after `launch` and their outputs as printed. */
  function after(recording, launch) {
    const commands = recording.commands.map((c) => c.command);
    assert.notEqual(commands.indexOf(launch), -1, `${launch} in ${described(recording)}`);
    return recording.commands.slice(commands.indexOf(launch) + 1).map((c) => [c.command, printed(c.output)]);
  }

  test('zsh with a right-hand prompt: each command without it, lines it drew again after Left and Up', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const launch = 'exec zsh -i';
    const id = await startShell(session, launch, atZsh);
    await typeLine(session, 'echo one', answered('one', atZsh));
    await typeKeys(session, 'echo abc', Key.ARROW_LEFT, Key.ARROW_LEFT, 'X');
    await waitForTab(session, cursorLineMatches(/echo aXbc/), 'the insertion drawn');
    await typeLine(session, '', answered('aXbc', atZsh), 'the line with the insertion');
    await typeKeys(session, Key.ARROW_UP);
    await waitForTab(session, cursorLineMatches(/% echo aXbc/), 'the line recalled');
    await typeLine(session, '', (tab) => tab.lines.filter((l) => l === 'aXbc').length === 2 && atZsh(tab), 'the line recalled');
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const history = (await readFile(path.join(home(), '.zsh-history'), 'utf8')).trim().split('\n');
    assert.deepEqual(history, ['echo one', 'echo aXbc', 'echo aXbc', 'exit']);
    assert.deepEqual(after(recording, launch), [['echo one', 'one\n'], ['echo aXbc', 'aXbc\n'], ['echo aXbc', 'aXbc\n'], ['exit', '']],
      described(recording));
  });

  test('less as a pager: every page in the output, none of its prompts, the next line its own command', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const launch = 'exec bash --rcfile ~/.clis-bashrc -i';
    const id = await startShell(session, launch, atBash);
    const paged = 'seq 1 200 | LESS=-FX less';
    await typeLine(session, paged, cursorLineMatches(/^:$/), 'the first page');
    // A space for each page, until less shows the end.
    for (let pages = 1; ; pages += 1) {
      const seen = await waitForTab(session, cursorLineMatches(/^(?::|\(END\))$/), `page ${pages}`);
      if (seen.cursorLine === '(END)') break;
      await typeKeys(session, ' ');
      await waitForTab(session, (tab) => tab.lines.length > seen.lines.length, `page ${pages + 1}`);
    }
    await typeKeys(session, 'q');
    await waitForTab(session, atBash, 'the prompt after less');
    await typeLine(session, 'echo after-less', answered('after-less', atBash));
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const history = (await readFile(path.join(home(), '.bash-lines'), 'utf8')).trim().split('\n');
    assert.deepEqual(history.slice(-3), [paged, 'echo after-less', 'exit']);
    const numbers = Array.from({ length: 200 }, (_, n) => `${n + 1}\n`).join('');
    assert.deepEqual(after(recording, launch), [[paged, numbers], ['echo after-less', 'after-less\n'], ['exit', 'exit\n']],
      described(recording));
  });

  test('FRR vtysh: a configuration line wider than the screen is the command the device took', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const frr = path.join(server.dir, 'frr');
    const zebra = await startZebra(frr);
    t.after(() => zebra.kill());
    const launch = `exec vtysh --vty_socket ${frr} --config_dir ${frr} -H ~/.vtysh-history`;
    const id = await startShell(session, launch, atVtysh);
    const width = await inPage(session, 'return bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId).terminal.cols;');
    const description = `description ${'uplink to the core router in the west data hall, rack 12 '.repeat(Math.ceil((width * 1.5) / 56))}`.trim();
    await typeLine(session, 'configure terminal', atVtysh);
    await typeLine(session, 'interface lo', atVtysh);
    await typeLine(session, description, atVtysh, 'the long line');
    await typeLine(session, 'end', atVtysh);
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const history = (await readFile(path.join(home(), '.vtysh-history'), 'utf8')).trim().split('\n');
    assert.deepEqual(history, ['configure terminal', 'interface lo', description, 'end', 'exit']);
    assert.deepEqual(after(recording, launch).map(([command]) => command), history, described(recording));
  });

  test('characters two cells wide: Backspace and Left over them decide the line the shell ran', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const launch = 'exec env LANG=C.UTF-8 bash --rcfile ~/.clis-bashrc -i';
    const id = await startShell(session, launch, atBash);
    // Pasted: the X keyboard types no CJK; the shell takes the paste as typed text.
    await pasteText(session, 'echo 日本');
    await waitForTab(session, cursorLineMatches(/echo 日本$/), 'the pasted characters');
    await typeKeys(session, Key.BACK_SPACE);
    await waitForTab(session, cursorLineMatches(/echo 日$/), 'one character erased');
    await typeLine(session, '', answered('日', atBash), 'echo 日');
    await pasteText(session, 'echo 上海');
    await waitForTab(session, cursorLineMatches(/echo 上海$/), 'the pasted characters');
    await typeKeys(session, Key.ARROW_LEFT, 'x');
    await waitForTab(session, cursorLineMatches(/echo 上x海$/), 'the insertion');
    await typeLine(session, '', answered('上x海', atBash), 'echo 上x海');
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const history = (await readFile(path.join(home(), '.bash-lines'), 'utf8')).trim().split('\n');
    assert.deepEqual(history.slice(-3), ['echo 日', 'echo 上x海', 'exit']);
    assert.deepEqual(after(recording, launch), [['echo 日', '日\n'], ['echo 上x海', '上x海\n'], ['exit', 'exit\n']],
      described(recording));
  });
});
