// End-to-end tests of the capture road where only the real emulator shows what the device drew:
// the real window against a real sshd, whose shell runs bash, tmux and the scripted router
// command line (tests/peers/router-cli). Each typed line must be decided by what the device showed
// on its input line, and each command's output must be what the device printed for it. The
// router's own log of the lines it took (its log of truth) gives the expected commands and
// outputs; the stored recordings are read back through the real back end.
//
//   HALVION_BINARY     the program (`halvion`)
//   HALVION_INVOKE     the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_TEST_SSHD  the test-sshd script
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Key } from 'selenium-webdriver';
import {
  activeRecordingId, closeActiveTab, connectSsh, cursorLineMatches, disconnectTab, endedRecording, joinedStreams, pasteText, typeKeys,
  typeLine, waitForTab, windowWithSshDevice,
} from './terminal-support.mjs';

const env = process.env;
const skip = !env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!env.HALVION_BINARY || !env.HALVION_INVOKE || !env.HALVION_TEST_SSHD)
    ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_TEST_SSHD must be set'
    : false;

const routerCli = fileURLToPath(new URL('../peers/router-cli/router-cli', import.meta.url));
// Started from a script: typed at the shell, its options would show "password-prompt 'Parola:" on
// the input line, which reads as a password prompt while the line is typed.
const parolaRouter = `exec python3 ${routerCli} ios --pager bs --password-prompt 'Parola: ' --ping-seconds 0.2 --log ~/ios.log\n`;
// Bash's prompt differs from the login shell's ("$ "), so that a wait can tell which one shows.
const bashRc = "PS1='dev$ '\n";
const bash = 'exec bash --rcfile ~/.device-rc -i';
const atBash = cursorLineMatches(/^dev\$ ?$/);
const atLoginShell = cursorLineMatches(/^\$ ?$/);

/** A recording's commands and the start of their outputs, for the messages of failed checks. */
const described = (recording) => JSON.stringify(recording.commands.map((c) => [c.command, c.output.slice(0, 160)]));

/** A stored output as the device's text: line ends as LF, without the line feed of the command's own Enter. */
const printed = (output) => output.replace(/\r/g, '').replace(/^\n/, '');


/**
 * Answers each pager prompt with a space, one at a time, until `atPrompt` holds; resolves with the
 * number of pager prompts answered.
 */
async function pageThrough(session, atPrompt) {
  for (let pages = 0; ; pages += 1) {
    let seen;
    await waitForTab(session, (tab) => atPrompt(seen = tab) || tab.cursorLine.includes('--More--'), 'a pager prompt or the prompt');
    if (atPrompt(seen)) return pages;
    await typeKeys(session, ' ');
    await waitForTab(session, (tab) => !tab.cursorLine.includes('--More--'), 'the pager prompt erased');
  }
}

/** A line the device's output shows, with the prompt back under it. */
const answered = (line, prompt) => (tab) => tab.lines.includes(line) && prompt(tab);

describe('the capture road in the real window, against a shell and router command lines over SSH', { skip }, () => {
  const { server, ctx } = windowWithSshDevice('ssh-cap', 'halvion-capture-sshd-', { '.device-rc': bashRc, 'parola-router': parolaRouter });
  let connected = 0;
  const home = () => path.join(server.dir, 'home');
  // Each test connects in a tab of its own (one that failed half-way leaves its connection open).
  afterEach(async () => {
    if (!server.skipped) await closeActiveTab(ctx.session);
  });

  /** Connects (trusting the host key the first time), runs `launch` at the login shell until `ready` shows; resolves with the recording's id. */
  async function startDevice(session, launch, ready) {
    await connectSsh(session, server, { trustHostKey: connected === 0 });
    connected += 1;
    await typeLine(session, launch, ready, `the device started by ${launch}`);
    return activeRecordingId(session);
  }

  /** The router's log of truth: the lines it took, in order. */
  async function truth(name) {
    return (await readFile(path.join(home(), name), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
  }

  /**
   * The recording's commands after `launch` must be the router's lines that were no secret, each
   * with the output the router printed for it (not checked before a secret: the password prompt
   * the router prints there is no part of its log). A secret must be in nothing typed that is
   * stored (commands, their keys, the input side of the raw stream), and where the router did not
   * echo it, nowhere at all.
   */
  function assertLikeTruth(recording, launch, lines) {
    const commands = recording.commands.map((c) => c.command);
    const start = commands.indexOf(launch);
    assert.notEqual(start, -1, `${launch} in ${described(recording)}`);
    const taken = recording.commands.slice(start + 1);
    const expected = lines.filter((l) => !l.secret && l.line.trim());
    assert.deepEqual(taken.map((c) => c.command), expected.map((l) => l.line),
      `${described(recording)}\nthe router took ${JSON.stringify(lines.map((l) => l.line))}`);
    expected.forEach((line, index) => {
      const next = lines[lines.indexOf(line) + 1];
      if (next?.secret) return;
      assert.equal(printed(taken[index].output), line.output, `the output of ${line.line}`);
    });
    const [typedStream] = joinedStreams([recording]);
    const typed = [typedStream, ...recording.commands.flatMap((c) => [c.command, c.submittedCommand, c.normalizedCommand, c.rawInput])]
      .join('\n').toLowerCase();
    const everything = [JSON.stringify(recording), ...joinedStreams([recording])].join('\n').toLowerCase();
    for (const secret of lines.filter((l) => l.secret)) {
      const word = secret.line.toLowerCase();
      assert.equal(typed.includes(word), false, `the secret ${secret.line} is in what was typed: ${described(recording)}`);
      if (!secret.echoed) assert.equal(everything.includes(word), false, `the secret ${secret.line} is stored`);
    }
  }

  test('a line-oriented shell inside tmux, on the alternate screen, records its commands and their outputs', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const tmux = 'tmux -L halvion-capture -f /dev/null new-session bash --rcfile ~/.device-rc -i';
    const id = await startDevice(session, tmux, (tab) => tab.screen === 'alternate' && atBash(tab));
    await typeLine(session, 'echo in-tmux-1', answered('in-tmux-1', atBash));
    await typeLine(session, 'echo in-tmux-2', answered('in-tmux-2', atBash));
    await typeLine(session, 'exit', (tab) => tab.screen === 'normal' && atLoginShell(tab), 'tmux to end');
    await typeLine(session, 'echo after-tmux', answered('after-tmux', atLoginShell));
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const commands = recording.commands.map((c) => c.command);
    assert.deepEqual(commands.slice(commands.indexOf(tmux)), [tmux, 'echo in-tmux-1', 'echo in-tmux-2', 'exit', 'echo after-tmux'],
      described(recording));
    // tmux asked for the terminal's attributes as it started: the emulator's answer went to it,
    // and is in the stored stream as sent, in no command.
    assert.ok(joinedStreams([recording])[0].includes('\x1b[>0;276;0c'), 'the answer to tmux in the stored stream');
    assert.equal(recording.commands.some((c) => (c.rawInput ?? '').includes('\x1b[>')), false, 'the answer in no command');
    for (const word of ['in-tmux-1', 'in-tmux-2', 'after-tmux']) {
      assert.equal(printed(recording.commands.find((c) => c.command === `echo ${word}`).output), `${word}\n`, word);
    }
  });

  test('bash: a line typed ahead during a flood gets its own output, and a 3-line paste runs without prompts between', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const id = await startDevice(session, bash, atBash);
    // Typed at once: the line waits in the terminal while seq floods the screen.
    await typeKeys(session, 'seq 1 200000', Key.ENTER, 'echo after-seq', Key.ENTER);
    await waitForTab(session, answered('after-seq', atBash), 'the flood and the line typed ahead', 180_000);
    // Bash holds a pasted text (bracketed) until Enter, then runs its lines one after the other
    // and shows its next prompt only after the last.
    await pasteText(session, 'echo p1\necho p2\necho p3');
    await waitForTab(session, (tab) => tab.cursorLine.endsWith('echo p3'), 'the paste held');
    await typeLine(session, '', answered('p3', atBash), 'the pasted lines run');
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const commands = recording.commands.map((c) => c.command);
    assert.deepEqual(commands.slice(commands.indexOf('seq 1 200000')), ['seq 1 200000', 'echo after-seq', 'echo p1', 'echo p2', 'echo p3'],
      described(recording));
    const output = (command) => printed(recording.commands.find((c) => c.command === command).output);
    // The flood's output is cut at the stored limit; it starts with what seq printed first.
    assert.equal(output('seq 1 200000').slice(0, 12), '1\n2\n3\n4\n5\n6\n');
    assert.equal(output('echo after-seq'), 'after-seq\n');
    // All of the paste's output goes to its last line, as the device printed it.
    assert.deepEqual(['echo p1', 'echo p2', 'echo p3'].map(output), ['', '', 'p1\np2\np3\n']);
  });

  test('IOS-like: an unknown password prompt, a command holding the password\'s characters, paged output and a 3-line paste', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const atRouter = cursorLineMatches(/^R1#$/);
    const launch = 'sh parola-router';
    const id = await startDevice(session, launch, atRouter);
    await typeLine(session, 'enable', cursorLineMatches(/^Parola: ?$/));
    await typeLine(session, '51873', atRouter, 'the answer at "Parola: "');
    await typeLine(session, 'ping 5.18.7.3', answered('Success rate is 100 percent (5/5), round-trip min/avg/max = 1/1/2 ms', atRouter));
    // The pager: a space for each screen until the prompt comes back.
    await typeKeys(session, 'show running-config', Key.ENTER);
    assert.ok(await pageThrough(session, atRouter) > 0, 'the output was paged');
    // Pasted as one piece: the device takes it key by key and shows its prompt after each line.
    await pasteText(session, 'show clock\nshow version\nshow users\n');
    await waitForTab(session, answered('*  2 vty 0     ops        idle                 00:00:00 10.0.0.9', atRouter), 'the pasted lines');
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const lines = await truth('ios.log');
    assertLikeTruth(recording, launch, lines);
    assert.deepEqual(lines.filter((l) => l.secret).map((l) => l.line), ['51873']);
    const paged = recording.commands.find((c) => c.command === 'show running-config').output;
    assert.doesNotMatch(paged, /--More--|\x08/);
  });

  test('Junos-like, echoing in upper case: commands as the device shows them, a password withheld whole, paged output erased by CR', async (t) => {
    if (server.skipped) return t.skip(server.skipped);
    const { session } = ctx;
    const atRouter = cursorLineMatches(/^ops@r1> ?$/);
    const launch = `python3 ${routerCli} junos --upper --echo-password --pager cr --log ~/junos-upper.log`;
    const id = await startDevice(session, launch, atRouter);
    await typeLine(session, 'show version', answered('Router OS [21.4R1]', atRouter));
    await typeLine(session, 'enable', cursorLineMatches(/^Password: ?$/));
    // The device shows the password as it is typed.
    await typeLine(session, 'QX74ZP9kq', atRouter, 'the answer at "Password: "');
    await typeKeys(session, 'show configuration', Key.ENTER);
    assert.ok(await pageThrough(session, atRouter) > 0, 'the output was paged');
    await typeLine(session, 'exit', atLoginShell);
    await disconnectTab(session);

    const recording = await endedRecording(ctx.dataHome, id);
    const lines = await truth('junos-upper.log');
    assertLikeTruth(recording, launch, lines);
    assert.deepEqual(recording.commands.slice(-4).map((c) => c.command), ['SHOW VERSION', 'ENABLE', 'SHOW CONFIGURATION', 'EXIT']);
    assert.doesNotMatch(recording.commands.find((c) => c.command === 'SHOW CONFIGURATION').output, /--More--/);
  });
});
