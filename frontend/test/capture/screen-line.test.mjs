// The device's current line as a terminal draws it: the lines a line feed ends, with the
// device's own erasing applied, and the sequences that take the cursor off the line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ScreenLine } from '../../src/capture/screen-line.js';

/** @param {string[]} chunks @param {number} [cols] */
function draw(chunks, cols = 80) {
  /** @type {import('../../src/capture/screen-line.js').EndedLine[]} */
  const ended = [];
  /** @type {boolean[]} */
  const switches = [];
  const line = new ScreenLine((e) => ended.push(e), (alternate) => switches.push(alternate));
  line.setColumns(cols);
  for (const chunk of chunks) line.write(chunk);
  return { ended, switches, line };
}

test('the line a line feed ends shows what the device left on it', () => {
  const cases = [
    // [chunks, columns, ended texts, what the current line shows]
    [['R1#show ver\r\n', 'Version 1'], 80, ['R1#show ver'], 'Version 1'],
    [['R1#show verx\b \b\r\n'], 80, ['R1#show ver'], ''],
    [['--More--\b\b\b\b\b\b\b\b        \b\b\b\b\b\b\b\bline 2\r\n'], 80, ['line 2'], ''],
    [[' --More-- \r          \rline 2\r\n'], 80, ['line 2'], ''],
    [['R1#show vrr\u001b[2Der\r\n'], 80, ['R1#show ver'], ''],
    [['abcd\u001b[2D\u001b[P\r\n'], 80, ['abd'], ''],
    [['abd\u001b[1D\u001b[@c\r\n'], 80, ['abcd'], ''],
    [['abcdef\r\u001b[Kxy\r\n'], 80, ['xy'], ''],
    [['abcdef\u001b[3D\u001b[2X\r\n'], 80, ['abc  f'], ''],
    // An escape sequence cut between two chunks.
    [['abc\u001b[', '2D\u001b[Kx\r\n'], 80, ['ax'], ''],
    // Rows wrapped at the terminal's width are one line, a carriage return on a full row acts on it.
    [['R1#show ru', 'nning-config\r\n'], 10, ['R1#show running-config'], ''],
    [['abcdefghij\rX\r\n'], 10, ['Xbcdefghij'], ''],
    // The cursor up a row and down again by a line feed stays on the same line.
    [['0123456789abc\u001b[A\r\nZ\r\n'], 10, ['0123456789Zbc'], ''],
    // Blanks printed after the text are kept; blanks written over it erase it.
    [['a   \r\n'], 80, ['a   '], ''],
    [['\tx\r\n'], 80, ['\tx'], ''],
  ];
  for (const [chunks, cols, texts, shown] of cases) {
    const { ended, line } = draw(/** @type {string[]} */ (chunks), /** @type {number} */ (cols));
    const label = JSON.stringify(chunks);
    assert.deepEqual(ended.map((e) => e.text), texts, label);
    assert.ok(ended.every((e) => e.end === 'break'), label);
    assert.equal(line.shown(), shown, label);
  }
});

test('placing the cursor or switching screens ends the line where it stands', () => {
  const placed = draw(['ab\u001b[5;3Hcd\r\n']);
  assert.deepEqual(placed.ended.map((e) => [e.text, e.end, e.placed]), [['ab', 'moved', false], ['  cd', 'break', true]]);

  const full = draw(['R1# vi x\r\n', '\u001b[?1049h\u001b[Hfile\u001b[?1049l', 'R1# ']);
  assert.deepEqual(full.switches, [true, false]);
  assert.deepEqual(full.ended.map((e) => [e.text, e.alternate]), [['R1# vi x', false], ['', false], ['', true], ['file', true]]);
  assert.equal(full.line.shown(), 'R1# ');
  assert.equal(full.line.position().alternate, false);

  const cleared = draw(['abc\u001b[2J']);
  assert.deepEqual(cleared.ended.map((e) => [e.text, e.end]), [['abc', 'moved']]);
});

test('the position tells the text left of the cursor and the line it is on', () => {
  const { line } = draw(['R1#show\r\n', 'R1#sh ver\u001b[4D']);
  assert.deepEqual(line.position(), { id: 2, offset: 5, before: 'R1#sh', alternate: false, placed: false });
});
