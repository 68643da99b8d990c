// The log-in guard: which prompts arm it and which keystrokes it withholds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  expectSecretEcho, filterSensitiveInput, isLoginPrompt, maskSecretEcho, isPasswordPrompt, isShellPrompt, isUserNamePrompt, stripAnsi, watchForSecretPrompt,
} from '../../src/capture/secret-guard.js';
import { sensitiveTextCases } from '../support/sensitive-text-cases.mjs';

function tab(protocol = 'telnet') {
  return {
    device: protocol ? { connectionProtocol: protocol } : null,
    promptTail: '',
    sensitiveInputLinesRemaining: 0,
    telnetRedactNextPastedLine: false,
  };
}

test('prompt patterns', () => {
  const cases = [
    // [text, log-in prompt, user-name prompt, shell prompt]
    ['login: ', true, true, false],
    ['Username:', true, true, false],
    ['User Name>', true, true, false],
    ['Usuário:', true, true, false],
    ['usuario :  ', true, true, false],
    ['Password:', true, false, false],
    ['Senha:', true, false, false],
    ['Password for admin:', true, false, false],
    ['[sudo] password for ops: ', true, false, false],
    ['Enter passphrase for key:', true, false, false],
    ['Passcode:', true, false, false],
    ['Last login: Mon', false, false, false],
    ['myusername:', false, false, false],
    ['router#', false, false, true],
    ['host% ', false, false, true],
    ['user@host> ', false, false, true],
    ['$', false, false, true],
  ];
  for (const [text, login, userName, shell] of cases) {
    assert.deepEqual([isLoginPrompt(text), isUserNamePrompt(text), isShellPrompt(text)], [login, userName, shell], text);
    // The same as output at the end of a Telnet tab's line, whole or in pieces: a log-in
    // prompt arms the guard, a shell prompt disarms it, other lines leave it as it was.
    for (const pieces of [['\r\n' + text], ['x'.repeat(600), '\n', ...text]]) {
      const target = tab();
      target.sensitiveInputLinesRemaining = 1;
      const shown = pieces.map((piece) => watchForSecretPrompt(target, piece)).at(-1);
      assert.deepEqual([shown, target.sensitiveInputLinesRemaining], [login, login || !shell ? 1 : 0], JSON.stringify(pieces));
    }
  }
});

test('password prompts as the back end tells them, in the shared table, in linear time', () => {
  for (const { line, prompt } of sensitiveTextCases.passwordPrompts) {
    assert.equal(isPasswordPrompt(line), prompt, line);
    // A password prompt arms the guard on Telnet too.
    if (prompt) assert.equal(isLoginPrompt(line), true, line);
  }
  // Lines of 400,000 units: a rule that backtracks over the line takes minutes on them, a linear
  // one milliseconds, so a bound of seconds tells the two apart on a busy machine too.
  const long = `Enter passphrase for key '${'/x'.repeat(200_000)}': `;
  const started = process.hrtime.bigint();
  assert.equal(isPasswordPrompt(long), true);
  assert.equal(isPasswordPrompt('password'.repeat(50_000)), false);
  assert.ok(process.hrtime.bigint() - started < 2_000_000_000n, 'linear in the line');
});

test('stripAnsi removes control sequences and two-unit escapes', () => {
  // ESC "=" lies outside the two-unit range and stays.
  assert.equal(stripAnsi('\x1b[1;31mlogin:\x1b[0m \x1b[?25h\x1bM\x1b=x'), 'login: \x1b=x');
});

/**
 * Runs output and input steps on a tab and collects what the filter lets through.
 * @param {ReturnType<typeof tab>} target
 * @param {Array<[string, string]>} steps
 */
function guard(target, steps) {
  const recorded = [];
  for (const [direction, text] of steps) {
    if (direction === 'out') {
      watchForSecretPrompt(target, text);
    } else {
      recorded.push(filterSensitiveInput(target, text));
    }
  }
  return recorded.filter(Boolean);
}

test('withheld input lines', () => {
  const cases = [
    ['typed one unit at a time, user then password',
      [['out', 'login: '], ...[...'admin\r'].map((k) => ['in', k]), ['out', 'admin\r\nPassword: '],
        ...[...'s3cret\r'].map((k) => ['in', k]), ['out', '\r\nR1>'], ['in', 'show ver\r']],
      ['show ver\r']],
    ['user and password pasted in one chunk', [['out', 'Username: '], ['in', 'admin\rs3cret\rshow ver\r']], ['show ver\r']],
    ['user and a half-typed password pasted', [['out', 'Username: '], ['in', 'admin\rs3c'], ['in', 'ret\rshow\r']], ['show\r']],
    ['two lines at a password prompt', [['out', 'Password: '], ['in', 's3cret\rshow ver\r']], ['show ver\r']],
    ['a prompt split over two chunks', [['out', 'Pass'], ['out', 'word: '], ['in', 's3cret\r'], ['in', 'x\r']], ['x\r']],
    ['CR LF ends the line at the CR', [['out', 'Password: '], ['in', 's3cret\r\n']], ['\n']],
    ['the prompt stays armed while the echo extends the line',
      [['out', 'login: '], ['in', 'ad'], ['out', 'ad'], ['in', 'min\r'], ['in', 'x\r']], ['x\r']],
    ['a shell prompt disarms', [['out', 'login: '], ['out', '\r\nrouter#'], ['in', 'show ver\r']], ['show ver\r']],
    ['a colour sequence around the prompt', [['out', '\x1b[1mPassword:\x1b[0m '], ['in', 's3cret\r']], []],
    ['a banner and the prompt in one chunk', [['out', 'Welcome\r\n\x1b[1mlogin:\x1b[0m '], ['in', 'admin\r']], []],
    ['Last login is no prompt', [['out', 'Last login: Mon'], ['in', 'show\r']], ['show\r']],
  ];
  for (const [name, steps, expected] of cases) {
    assert.deepEqual(guard(tab('telnet'), steps), expected, name);
  }
});

test('SSH tabs withhold passwords but not user names', () => {
  const cases = [
    ['enable password', [['out', 'R1>'], ['in', 'enable\r'], ['out', 'enable\r\nPassword: '], ['in', 's3cret\r'],
      ['out', '\r\nR1#'], ['in', 'show run\r']], ['enable\r', 'show run\r']],
    ['sudo password', [['out', '[sudo] password for ops: '], ['in', 's3cret\rls\r']], ['ls\r']],
    ['a user-name prompt', [['out', 'Username: '], ['in', 'admin\rs3cret\r']], ['admin\rs3cret\r']],
  ];
  for (const [name, steps, expected] of cases) {
    assert.deepEqual(guard(tab('ssh'), steps), expected, name);
    assert.deepEqual(guard(tab(null), steps), expected, `${name}, tab without a device`);
  }
});

test('the echo of withheld keys is masked on each line the keys made, up to the last one\'s end', () => {
  const cases = [
    // [withheld keys, the output in chunks, the output kept]
    ['admin\rs3cret\r', ['admin\r\ns3cret\r\nPassword: '], '*****\r\n******\r\nPassword: '],
    ['admin\rs3cret\r', ['adm', 'in\r\ns3', 'cret\r', '\nPassword: '], '*****\r\n******\r\nPassword: '],
    ['s3cret\r', ['S3CRET\r\nR1#'], '******\r\nR1#'],
    ['s3cret\r', ['s3cret\r\ns3cret\r\n'], '******\r\ns3cret\r\n'],
    ['admin\r\ns3cret\r\n', ['admin\r\n\x1b[1ms3cret\x1b[0m\r\n$ s3'], '*****\r\n\x1b[1m******\x1b[0m\r\n$ s3'],
    // A program that read the keys in a box of its own and echoed "*" ends: the screen
    // switches back, and what is typed next is no echo of them.
    ['gp19\r', ['****\x1b[?1049l\r', '$ gpg -d\r\n'], '****\x1b[?1049l\r$ gpg -d\r\n'],
    ['gp19\r', ['\x1b[?10', '49l$ gpg -d'], '\x1b[?1049l$ gpg -d'],
    // A sequence cut between two chunks is read whole.
    ['m1x\r', ['\x1b[3', '1mM1X\x1b[0m\r\n'], '\x1b[31m***\x1b[0m\r\n'],
  ];
  for (const [keys, chunks, kept] of cases) {
    const target = tab('telnet');
    expectSecretEcho(target, keys, true);
    assert.equal(chunks.map((chunk) => maskSecretEcho(target, chunk)).join(''), kept, JSON.stringify([keys, chunks]));
  }
});

test('the filter withholds a line in pieces and the buffer stays bounded', () => {
  const target = tab('telnet');
  watchForSecretPrompt(target, 'Password: ');
  assert.equal(filterSensitiveInput(target, 's3c'), '');
  assert.equal(target.sensitiveInputLinesRemaining, 1);

  watchForSecretPrompt(target, 'z'.repeat(2000));
  assert.equal(target.promptTail.length, 500);
  watchForSecretPrompt(target, 'line\r');
  assert.equal(target.promptTail, '');
});
