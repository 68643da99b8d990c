// The line-editor capture model: what it submits for keystrokes and echoed output.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VISUAL_LINE_KEPT_UNITS, createCommandCapture } from '../../src/capture/command-capture.js';

const UP = '\x1b[A';
const DOWN = '\x1b[B';

/**
 * Replays steps ['out', text] / ['in', text] and returns the submitted commands, the pagination
 * inputs and the model.
 * @param {Array<[string, string]>} steps
 */
function replay(steps, model = createCommandCapture()) {
  const submitted = [];
  const pagination = [];
  for (const [direction, text] of steps) {
    if (direction === 'out') {
      model.handleOutput(text);
    } else {
      const result = model.handleInput(text);
      submitted.push(...result.submittedCommands.map((s) => s.submittedCommand));
      pagination.push(...result.paginationInputs);
    }
  }
  return { submitted, pagination, model };
}

test('echoed versus typed on Enter', () => {
  const cases = [
    ['typed before any echo', [['out', 'R1# '], ['in', 'show ver\r']], ['show ver']],
    ['the echo lags behind', [['out', 'R1# '], ['in', 'show version'], ['out', 'show ver'], ['in', '\r']], ['show version']],
    ['the device rewrote the line', [['out', 'R1# '], ['in', 'sh ver'], ['out', 'show version'], ['in', '\r']], ['show version']],
    ['a prompt directly followed by the command', [['out', 'R1#'], ['in', 'show ver'], ['out', 'show ver'], ['in', '\r']], ['show ver']],
    ['white space collapsed', [['out', 'R1# '], ['in', '  show   ip  route \r']], ['show ip route']],
    ['Enter on a bare prompt', [['out', 'R1# '], ['in', '\r']], []],
    ['CR LF before the echo', [['out', 'R1# '], ['in', 'show ver\r\n']], ['show ver']],
    ['CR LF with the echo shown', [['out', 'R1# show ver'], ['in', 'show ver\r\n']], ['show ver', 'show ver']],
  ];
  for (const [name, steps, expected] of cases) {
    assert.deepEqual(replay(steps).submitted, expected, name);
  }
});

test('a submission carries the raw keystrokes and the model parser version', () => {
  const model = createCommandCapture();
  model.handleOutput('R1# ');
  const { submittedCommands } = model.handleInput('shw\x7f\x7fhow\x1b[D\x1b[Cx\r');
  assert.deepEqual(submittedCommands, [{
    rawInput: 'shw\x7f\x7fhow\x1b[D\x1b[Cx\r',
    submittedCommand: 'showx',
    normalizedCommand: 'showx',
    normalizationConfidence: 1,
    parserVersion: 'terminal-command-capture-v2',
  }]);
});

test('draft editing keys', () => {
  const cases = [
    // [keystrokes, draft, cursor]
    ['show ip  \x17', 'show ', 5],
    ['show\x17\x17', '', 0],
    ['show ver\x1b[3D\x7f', 'showver', 4],
    ['show ver\x1b[Hx', 'xshow ver', 1],
    ['show ver\x1b[1~\x1b[3~', 'how ver', 0],
    ['show ver\x1b[H\x1b[4~!', 'show ver!', 9],
    ['show\x1b[99D\x1b[2C-', 'sh-ow', 3],
    ['show\x1b[1;5D!', 'show!', 5],
    ['abc\x1bOD', 'abcD', 4],
    ['show\x01\x05\x0b', 'show', 4],
  ];
  for (const [keys, line, cursor] of cases) {
    const { model } = replay([['in', keys]]);
    assert.equal(model.line, line, JSON.stringify(keys));
    assert.equal(model.cursor, cursor, JSON.stringify(keys));
  }
});

test('Ctrl-C, Ctrl-Z and Ctrl-U', () => {
  let { model, submitted } = replay([['out', 'R1# '], ['in', 'show ver\x03'], ['in', '\r']]);
  assert.deepEqual(submitted, []);
  ({ model } = replay([['in', 'show\x03']]));
  assert.equal(model.rawInput, '');
  ({ model } = replay([['in', 'show\x1a']]));
  assert.equal(model.rawInput, '');
  ({ model } = replay([['in', 'show\x15']]));
  assert.equal(model.line, '');
  assert.equal(model.rawInput, 'show\x15');
  assert.equal(model.hasDraft(), false);
});

test('history recall', () => {
  const model = createCommandCapture();
  replay([['out', 'R1# '], ['in', 'show a\r'], ['in', 'show b\r'], ['in', 'show b\r']], model);
  assert.deepEqual(model.history, ['show a', 'show b', 'show b']);
  model.handleInput(UP);
  assert.equal(model.line, 'show b');
  model.handleInput('\x1b[2A');
  assert.equal(model.line, 'show a');
  model.handleInput('\x1b[5A');
  assert.equal(model.historyIndex, 0);
  model.handleInput('x');
  assert.equal(model.historyIndex, null);
  // A typed draft is lost by a recall; going down past the newest entry gives an empty line.
  model.handleInput('\x15typed' + UP + DOWN);
  assert.equal(model.line, '');
  assert.equal(model.cursor, 0);

  const limited = createCommandCapture();
  limited.handleOutput('R1# ');
  for (let n = 1; n <= 101; n += 1) limited.handleInput(`cmd ${n}\r`);
  assert.equal(limited.history.length, 100);
  assert.equal(limited.history[0], 'cmd 2');
  assert.equal(limited.history[99], 'cmd 101');
});

test('line sync after Tab and history keys', () => {
  // Completion: the draft learns the completed word, with its trailing space, from the echo.
  let { model, submitted } = replay([['out', 'R1# '], ['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow ']]);
  assert.equal(model.line, 'show ');
  assert.equal(model.cursor, 5);
  submitted = replay([['in', 'ip\r']], model).submitted;
  assert.deepEqual(submitted, ['show ip']);
  assert.equal(model.pendingLineSync, false);

  // The echo that is not the base in order leaves the draft alone.
  ({ model } = replay([['out', 'R1# '], ['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', '\r\x1b[Kconfigure']]));
  assert.equal(model.line, 'sh');

  // After a history key a prompt directly followed by the command is taken with the command.
  ({ submitted } = replay([['out', 'R1#'], ['in', 'show ver\r'], ['out', 'show ver\r\nR1#'], ['in', UP], ['out', 'show ver'], ['in', '\r']]));
  assert.deepEqual(submitted, ['show ver', 'R1#show ver']);

  // Up with an empty history keeps the draft and follows the line from there.
  ({ model } = replay([['out', 'R1# '], ['in', 'sh' + UP]]));
  assert.equal(model.line, 'sh');
  assert.equal(model.pendingLineSync, true);
  assert.equal(model.lineSyncBase, 'sh');
  ({ model } = replay([['out', 'R1# '], ['in', UP], ['out', 'whatever the device shows']]));
  assert.equal(model.line, 'whatever the device shows');

  // Judged against one base until the submission: an unrelated line later does not replace it.
  ({ model } = replay([['out', 'R1# '], ['in', 'sh\t'], ['out', 'ow '], ['out', '\r\x1b[KR1# x'], ['out', '\r\x1b[KR1# show clock']]));
  assert.equal(model.line, 'show clock');
  assert.equal(model.lineSyncBase, 'sh');
});

test('pager prompts', () => {
  let { model, submitted, pagination } = replay([
    ['out', 'R1# '], ['in', 'show run\r'], ['out', 'show run\r\nline 1\r\n --More-- '], ['in', ' '],
  ]);
  assert.deepEqual(submitted, ['show run']);
  assert.deepEqual(pagination, [' ']);
  assert.equal(model.isPaginationActive(), false);
  assert.equal(model.visualLine, '');
  assert.equal(model.line, '');

  // One unit per chunk answers the pager; the rest are keystrokes.
  ({ model, pagination } = replay([['out', '--More--'], ['in', 'qab']]));
  assert.deepEqual(pagination, ['q']);
  assert.equal(model.line, 'ab');

  // Ctrl-C is no pagination key: it clears the draft and the pager stays.
  ({ model, pagination } = replay([['in', 'ab'], ['out', '-- more --'], ['in', '\x03']]));
  assert.deepEqual(pagination, []);
  assert.equal(model.line, '');
  assert.equal(model.isPaginationActive(), true);

  // Recognised also at the line feed that follows it, and after a CR that overwrites a line.
  ({ model } = replay([['out', 'Press any key to continue (Q to quit)\r\n']]));
  assert.equal(model.isPaginationActive(), true);
  ({ model } = replay([['out', 'xxxxxxxxxxxxxxxx\r--More--']]));
  assert.equal(model.isPaginationActive(), true);
  assert.equal(model.visualLine, '--More--xxxxxxxx');

  // A submission does not end it.
  ({ model } = replay([['out', '--More--'], ['in', '\x03show\x1b[3~'], ['in', '\r']]));
  assert.equal(model.isPaginationActive(), false);

  // Whatever the pieces the prompt arrives in, or edits made before its last unit.
  const pieces = [
    [['line 1\r\nPress any key to continue (Q to quit', ')'], true],
    [['Press any', ' key to continue', ' (q to', ' quit) '], true],
    [['--', 'Mo', 're-', '-'], true],
    [['-- More ', '-', '-'], true],
    // A deleted unit joins a prompt; the next text after it shows it.
    [['--x More --', '\r\x1b[2C', '\x1b[3~', '\x1b[F', 'z'], true],
    [['--x More --', '\r\x1b[2C', '\x1b[3~'], false],
    [['--More-', 'x'], false],
  ];
  for (const [chunks, paged] of pieces) {
    ({ model } = replay(chunks.map((chunk) => ['out', chunk])));
    assert.equal(model.isPaginationActive(), paged, JSON.stringify(chunks));
  }
});

test('the visual line', () => {
  const cases = [
    // [output, visual line, visual cursor]
    ['R1# shox\b \bw', 'R1# show', 8],
    ['R1# show\x1b[5G\x1b[K', 'R1# ', 4],
    ['R1# show\x1b[5G\x1b[0K', 'R1# ', 4],
    ['R1# show\x1b[5G\x1b[2K', '', 0],
    ['R1# show\x1b[5G\x1b[1K', 'show', 0],
    ['abc\x1b[20Gd', 'abcd', 20],
    ['abc\x1b[G\x1b[3C\x1b[9C', 'abc', 3],
    ['abcdef\r\x1b[2C\x1b[3~', 'abdef', 2],
    ['abc\x1b[H!\x1b[F?', '!bc?', 4],
    ['abc\x1b[31m\x1b[1;1H\x07\td', 'abcd', 4],
    ['one\r\ntwo', 'two', 3],
    ['abc\b\b\b\b', '', 0],
  ];
  for (const [output, line, cursor] of cases) {
    const { model } = replay([['out', output]]);
    assert.equal(model.visualLine, line, JSON.stringify(output));
    assert.equal(model.visualCursor, cursor, JSON.stringify(output));
  }
  // A sequence cut by a chunk boundary is read on in the next chunk and applied whole.
  const split = [
    [[['out', 'R1# \x1b[3'], ['out', '1mshow']], 'R1# show', 8],
    [[['out', 'R1# show\x1b[5'], ['out', 'G\x1b'], ['out', '[K']], 'R1# ', 4],
    [[['out', '\x1b]0;R1: con'], ['out', 'fig\x07R1# '], ['out', 'show']], 'R1# show', 8],
    [[['out', '\x1bP$q'], ['out', 'm\x1b'], ['out', '\\R1# ']], 'R1# ', 4],
    [[['out', 'R1# \x1b('], ['out', 'Bshow']], 'R1# show', 8],
  ];
  for (const [steps, line, cursor] of split) {
    const { model } = replay(steps);
    assert.deepEqual([model.visualLine, model.visualCursor], [line, cursor], JSON.stringify(steps));
  }
});

test('strings and designations after the prompt stay out of the command line', () => {
  // The prompt, then what the device sends after it (a title, a clipboard or status query, a
  // charset switch) before the engineer types.
  const after = [
    '\x1b]0;admin@R1: ~\x07',
    '\x1b]2;R1\x1b\\',
    '\x1b]52;c;?\x07',
    '\x1bP$qm\x1b\\',
    '\x1b_status\x1b\\\x1b^note\x1b\\\x1bXsos\x1b\\',
    '\x1b(B\x1b)0\x1b#8\x1b[m',
  ];
  for (const sequence of after) {
    const { submitted } = replay([['out', `R1# ${sequence}`], ['in', 'show ver'], ['out', 'show ver'], ['in', 'sion\r']]);
    assert.deepEqual(submitted, ['show version'], JSON.stringify(sequence));
    const echoed = replay([['out', `R1# ${sequence}`], ['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow running-config'], ['in', '\r']]);
    assert.deepEqual(echoed.submitted, ['show running-config'], JSON.stringify(sequence));
  }
});

test('reset keeps the history only', () => {
  const { model } = replay([['out', 'R1# '], ['in', 'show a\r'], ['in', 'sh' + UP], ['out', '--More--']]);
  model.reset();
  assert.deepEqual(
    [model.line, model.cursor, model.rawInput, model.visualLine, model.visualCursor, model.pendingLineSync,
      model.lineSyncBase, model.paginationActive, model.history],
    ['', 0, '', '', 0, false, '', false, ['show a']],
  );
});

test('a pager prompt at the end of a very long line', () => {
  const { model } = replay([['out', 'x'.repeat(50000)], ['out', ' --More-- ']]);
  assert.equal(model.isPaginationActive(), true);
  const synced = replay([['out', 'R1# '], ['in', 'sh\t'], ['out', 'y'.repeat(20000) + ' R1# show clock']]).model;
  assert.equal(synced.line, 'show clock');
  // Of a line of megabytes only the end is kept, and what it shows is still seen.
  const chunks = Array.from({ length: 300 }, () => ['out', 'z'.repeat(4096)]);
  const huge = replay([...chunks, ['out', ' --More-- ']]).model;
  assert.equal(huge.isPaginationActive(), true);
  assert.ok(huge.visualLine.length <= 2 * VISUAL_LINE_KEPT_UNITS, `${huge.visualLine.length}`);
  assert.ok(huge.visualLine.endsWith('z --More-- '));
  const echoed = replay([['out', 'R1# '], ['in', 'sh\t'], ...chunks, ['out', ' R1# show clock'], ['out', '\b\bck']]).model;
  assert.equal(echoed.line, 'show clock');
});

test('a pager prompt reaching a long line in pieces', () => {
  // Output arriving in 4096-unit chunks without a break; the prompt is split over two chunks,
  // or comes in the chunk that makes the line drop its start.
  const line = Array.from({ length: 32 }, () => ['out', 'z'.repeat(4096)]);
  const cases = [
    [[['out', 'z'.repeat(4086) + ' --More-- ']], true],
    [[['out', 'z'.repeat(4090) + ' --Mo'], ['out', 're-- ']], true],
    [[['out', 'z'.repeat(4090) + ' -'], ['out', '- More --']], true],
    [[['out', 'z'.repeat(4000) + ' Press any key to'], ['out', ' continue (Q to quit)']], true],
    [[['out', 'z'.repeat(4000) + ' p'], ['out', 'ress any key to continue (q to quit)']], true],
    [[['out', 'z'.repeat(4000) + ' Press any key to'], ['out', ' go on']], false],
    [[['out', 'z'.repeat(4090) + ' -'], ['out', ' More --']], false],
  ];
  for (const [steps, paged] of cases) {
    for (const before of [line, line.slice(0, 2)]) {
      const { model } = replay([...before, ...steps]);
      assert.equal(model.isPaginationActive(), paged, `${before.length} chunks, ${JSON.stringify(steps.map(([, t]) => t.slice(-24)))}`);
    }
  }
});

test('device transcripts', () => {
  const transcripts = {
    'R1#': [
      ['out', '\r\nR1#'], ['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow '], ['in', 'ip int br'],
      ['out', 'ip int br'], ['in', '\r'],
      ['out', '\r\nInterface   IP-Address\r\nGi0/0   10.0.0.1\r\n --More-- '], ['in', ' '],
      ['out', '\r          \rGi0/1   10.0.1.1\r\nR1#'], ['in', 'conf t\r'],
      ['out', 'conf t\r\nEnter configuration commands, one per line.\r\nR1(config)#'],
      ['in', 'int gi0/1\r'], ['out', 'int gi0/1\r\nR1(config-if)#'], ['in', UP],
      ['out', 'int gi0/1'], ['in', '\x15'], ['out', '\b\b\b\b\b\b\b\b\b         \b\b\b\b\b\b\b\b\b'],
      ['in', 'end\r'], ['out', 'end\r\nR1#'],
    ],
    'user@host> ': [
      ['out', 'user@host> '], ['in', 'show route\r'], ['out', 'show route \r\ninet.0: 3 destinations\r\n\r\nuser@host> '],
      ['in', 'sh'], ['out', 'sh'], ['in', '\t'], ['out', 'ow '], ['in', 'int'], ['out', 'int'], ['in', '\t'],
      ['out', 'erfaces '], ['in', 'terse\r'], ['out', 'terse \r\nge-0/0/0 up up\r\n\r\nuser@host> '],
      ['in', 'configure\r'], ['out', 'configure \r\nEntering configuration mode\r\n\r\n[edit]\r\nuser@host# '],
      ['in', 'set system host-name r2\r'], ['out', 'set system host-name r2 \r\n\r\n[edit]\r\nuser@host# '],
    ],
    '<R1>': [
      ['out', '\r\n<R1>'], ['in', 'display version\r'], ['out', 'display version\r\nVRP (R) software\r\n<R1>'],
      ['in', 'system-view\r'], ['out', 'system-view\r\nEnter system view, return user view with return command.\r\n[R1]'],
      ['in', 'interface GigabitEthernet0/0/1\r'], ['out', 'interface GigabitEthernet0/0/1\r\n[R1-GigabitEthernet0/0/1]'],
      ['in', 'undo shutdown\r'], ['out', 'undo shutdown\r\n[R1-GigabitEthernet0/0/1]'],
    ],
    '[R1] ': [
      ['out', '[R1] '], ['in', 'display this\r'], ['out', 'display this\r\n#\r\nsysname R1\r\n#\r\nreturn\r\n[R1] '],
      ['in', 'dis'], ['out', 'dis'], ['in', '\t'], ['out', 'play '], ['in', 'cur\r'],
      ['out', 'cur\r\n  ---- More ----'], ['in', 'q'], ['out', '\r\n[R1] '],
    ],
  };
  const expected = {
    // With no space after the prompt, a completed line is taken whole, prompt included.
    'R1#': ['R1#show ip int br', 'conf t', 'int gi0/1', 'end'],
    'user@host> ': ['show route', 'show interfaces terse', 'configure', 'set system host-name r2'],
    '<R1>': ['display version', 'system-view', 'interface GigabitEthernet0/0/1', 'undo shutdown'],
    '[R1] ': ['display this', 'display cur'],
  };
  for (const [prompt, steps] of Object.entries(transcripts)) {
    assert.deepEqual(replay(steps).submitted, expected[prompt], prompt);
  }
});
