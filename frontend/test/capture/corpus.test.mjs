// Recorded sessions (bash, zsh, fish, busybox ash, mksh, FRR's vtysh, birdc, an IOS-like and a
// Junos-like command line; corpus/record made them, with each program's own history file or log
// of the lines it took as the truth) through the capture road with the
// page's own terminal emulator: every typed line the device took is a command with the text the
// device shows, or withheld where the device never showed it; every command's output is what the
// device printed for it. Each session is replayed with its output as recorded and cut into pieces.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { replay, loadSession, score, mistakes, sessionNames } from './corpus-harness.mjs';
import { sessions } from './corpus-sessions.mjs';

// Output as recorded, and cut into pieces of one and of seven units (keys go as they were typed).
const pieceSizes = [0, 1, 7];

test('the corpus names every recorded session', () => {
  assert.deepEqual(sessions.map(([name]) => name).sort(), sessionNames());
});

for (const [name, holds] of sessions) {
  for (const size of pieceSizes) {
    test(`${name} (${holds}), output ${size ? `in pieces of ${size}` : 'as recorded'}: every line and output as the device had it`, async () => {
      const session = loadSession(name);
      const record = await replay(session, size);
      assert.deepEqual(mistakes(score(session.cases, record)), []);
    });
  }
}

test('the line the device ends after the Enter decides the typed line', async () => {
  const cases = [
    // [steps, commands]: typed before any echo came; the echo lagging behind the keys; the
    // line drawn again without what was typed before; a device that echoes nothing (the
    // screen shows only the prompt): without an echo a command cannot be told from a secret.
    [[['out', 'R1#'], ['in', 'show ver\r'], ['out', 'show ver\r\n']], ['show ver']],
    [[['out', 'R1#'], ['in', 'show version'], ['out', 'show ver'], ['in', '\r'], ['out', 'sion\r\n']], ['show version']],
    [[['out', 'R1#'], ['in', 'sh'], ['out', 'sh\r\n\r\nR2#'], ['in', 'ow clock\r'], ['out', 'ow clock\r\n']], []],
    [[['out', 'ops@r1> '], ['in', 'show clock'], ['in', '\r'], ['out', '\r\nops@r1> ']], []],
  ];
  for (const [steps, commands] of cases) {
    const { commands: recorded } = await replay({ steps, protocol: 'ssh' }, 0);
    assert.deepEqual(recorded.map((c) => c.command), commands, JSON.stringify(steps));
  }
});

test('less as a pager: its prompts are no output, a line of output that reads like one is', async () => {
  const page = ['out', 'line 1\r\nline 2\r\n:\u001b[K'];
  const cases = [
    // [steps, outputs]: a page, Space, the last page, q; "echo :" prints a line of ":" alone.
    [[['out', '$ '], ['in', 'less -FX f\r'], ['out', 'less -FX f\r\n'], page, ['in', ' '],
      ['out', '\r\u001b[Kline 3\r\n\u001b[7m(END)\u001b[27m\u001b[K'], ['in', 'q'], ['out', '\r\u001b[K$ '],
      ['in', 'echo x\r'], ['out', 'echo x\r\nx\r\n$ ']],
    [['less -FX f', '\nline 1\nline 2\nline 3\n'], ['echo x', '\nx\n']]],
    [[['out', '$ '], ['in', 'echo :\r'], ['out', 'echo :\r\n:\r\n$ ']], [['echo :', '\n:\n']]],
  ];
  for (const [steps, outputs] of cases) {
    const { commands } = await replay({ steps, protocol: 'ssh' }, 0);
    assert.deepEqual(commands.map((c) => [c.command, c.output]), outputs, JSON.stringify(steps));
  }
});

test('keys a full-screen program took and did not echo hold back no command after it', async () => {
  const top = [['out', '$ '], ['in', 'top\r'],
    ['out', 'top\r\n\x1b[?1049h\x1b[H\x1b[2Jtop - 10:00:00 up 1 day\r\n  PID USER  COMMAND\r\n    1 root  init'], ['in', 'q'],
    ['out', '\x1b[?1049l$ ']];
  const cases = [
    [[...top, ['in', 'echo x\r'], ['out', 'echo x\r\nx\r\n$ ']], ['top', 'echo x']],
    [[...top, ['in', 'echo x'], ['out', 'echo x'], ['in', '\r'], ['out', '\r\nx\r\n$ ']], ['top', 'echo x']],
  ];
  for (const [steps, commands] of cases) {
    const { commands: recorded } = await replay({ steps, protocol: 'ssh' }, 0);
    assert.deepEqual(recorded.map((c) => c.command), commands, JSON.stringify(steps.slice(5)));
  }
});

test('a line typed at a shell prompt that holds a prompt word asks for nothing; the device\'s prompt still does', async () => {
  const typed = (/** @type {string} */ line) => [...line].flatMap((key) => [['in', key, 90], ['out', key, 2]]);
  const cases = [
    // [steps, commands]: typed at a pace and echoed key by key; typed in one burst, its echo
    // coming in pieces; a prompt the device draws on the row after the line (its answer
    // withheld, echoed as it is).
    [[['out', 'ops@r1:~$ '], ...typed('grep password: f'), ['in', '\r', 90], ['out', '\r\nops@r1:~$ ']], ['grep password: f']],
    [[['out', 'ops@r1:~$ '], ['in', "read -p 'Passwort: ' v\r"], ['out', "read -p 'Pass"], ['out', "wort: "], ['out', "' v\r\n"],
      ['out', 'Passwort: '], ['in', 'Kq9x\r'], ['out', '\r\nops@r1:~$ ']], ["read -p 'Passwort: ' v"]],
    [[['out', 'R1>'], ...typed('enable'), ['in', '\r', 90], ['out', '\r\nPassword: '], ...typed('Kq9x'), ['in', '\r', 90],
      ['out', '\r\nR1#']], ['enable']],
  ];
  for (const [steps, commands] of cases) {
    const { commands: recorded } = await replay({ steps: /** @type {any} */ (steps), protocol: 'ssh' }, 0);
    assert.deepEqual(recorded.map((c) => c.command), commands, JSON.stringify(steps.slice(0, 3)));
  }
});

test('the scoring costs a wrong line one case, and finds a withheld line anywhere in the record', () => {
  const cases = [
    { line: 'show clock', command: 'show clock', output: '\nnow\n' },
    { line: '51873', command: null, why: 'a password', output: null },
    { line: 'show users', command: 'show users', output: '\nops\n' },
    { line: 'exit', command: 'exit', output: '\n' },
  ];
  const recorded = (/** @type {Array<[string, string, string?]>} */ commands, input = '') => ({
    commands: commands.map(([command, output, rawInput]) => ({ command, output, rawInput: rawInput ?? `${command}\r` })), input,
  });
  const table = [
    // [what the record holds, the cases decided right, outputs exact, the extra commands]
    [recorded([['show clock', '\nnow\n'], ['show users', '\nops\n'], ['exit', '\n']]), [true, true, true, true], [true, true, true], []],
    [recorded([['show clock', '\nnow\n'], ['show u', '\nops\n'], ['exit', '\n']]), [true, true, false, true], [true, false, true], ['show u']],
    [recorded([['show clock', '\nnow\nR1#'], ['51873', '\n'], ['show users', '\nops\n'], ['exit', '\n']]), [true, false, true, true], [false, true, true], ['51873']],
    [recorded([['show clock', '\nnow\n'], ['show users', '\nops\n', 'x51873\rshow users\r'], ['exit', '\n']]), [true, false, true, true], [true, true, true], []],
    [recorded([['show clock', '\nnow\n'], ['show users', '\nops\n'], ['exit', '\n']], 'show clock\r51873\r'), [true, false, true, true], [true, true, true], []],
  ];
  for (const [record, decided, exact, extra] of table) {
    const scored = score(cases, record);
    assert.deepEqual(scored.results.map((r) => r.decided), decided, JSON.stringify(record));
    assert.deepEqual(scored.results.flatMap((r) => (r.outputExact === null ? [] : [r.outputExact])), exact, JSON.stringify(record));
    assert.deepEqual(scored.extra, extra, JSON.stringify(record));
  }
});
