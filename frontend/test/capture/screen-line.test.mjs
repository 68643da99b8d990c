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
  line.keepsLines = () => true;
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

test('cells are counted as the emulator counts them', () => {
  const cases = [
    // [chunks, columns, ended texts, what the current line shows, the cursor's offset in it]
    // Wide characters: a backspace goes back one cell, two go back over one of them.
    [['$ echo 日本\b\b\u001b[K\r\n'], 80, ['$ echo 日'], '', 0],
    [['$ echo 上海\b\bx海\b\b'], 80, [], '$ echo 上x海', 9],
    // A wide character that does not fit in a row's last cell goes to the next row; a blank a
    // shell writes there for it is no text either.
    [['ab日本'], 3, [], 'ab日本', 4],
    [['a日 本c\r\n'], 4, ['a日本c'], '', 0],
    // Written over half of a wide character, the other half is blank.
    [['日本\u001b[3Dx\r\n'], 80, [' x本'], '', 0],
    // Combining marks join the character before; characters outside the plane take one cell.
    [['e\u0301u\u0308\u001b[Dx\r\n'], 80, ['e\u0301x'], '', 0],
    [['😀x\b\by'], 80, [], 'yx', 1],
    // Tabs the device sent over cells past the text stay tabs; written into, blanks.
    [['a\tb\tc\r\n'], 80, ['a\tb\tc'], '', 0],
    [['a\tb\r\u001b[3Cx\r\n'], 80, ['a  x    b'], '', 0],
    // Text drawn right of a gap, the cursor taken back left across it: a right-hand prompt,
    // until the line reaches it and the device erases it.
    [['% \u001b[K\u001b[8C[0] 05h\u001b[15Decho one\r\n'], 20, ['% echo one'], '', 0],
    [['% \u001b[8C[0]\u001b[11Decho one long\u001b[K\r\n'], 20, ['% echo one long'], '', 0],
    [['% \u001b[8C[0]\u001b[11Dab\u001b[D\u001b[P'], 20, [], '% a', 3],
    [['a   b'], 80, [], 'a   b', 5],
    // The cursor goes up onto the line it ended (a listing below it) and down again.
    [['% cat fx-\r\r\nfx-one  fx-two\u001b[A\r\u001b[2Ccat fx-one\r\r\n\u001b[Jfirst\r\n'], 80,
      ['% cat fx-', 'fx-one  fx-two', '% cat fx-one', 'first'], '', 0],
  ];
  for (const [chunks, cols, texts, shown, offset] of cases) {
    const { ended, line } = draw(/** @type {string[]} */ (chunks), /** @type {number} */ (cols));
    const label = JSON.stringify(chunks);
    assert.deepEqual(ended.map((e) => e.text), texts, label);
    assert.equal(line.shown(), shown, label);
    assert.equal(line.position().offset, offset, label);
  }
});

test('a width change keeps each row of the cursor line up to the new width, as the emulator does', () => {
  const cases = [
    // [before, columns then, after, what the line shows, the text left of the cursor]
    [['$ ' + 'a'.repeat(100)], 40, [], '$ ' + 'a'.repeat(38) + 'a'.repeat(22), '$ ' + 'a'.repeat(38) + 'a'.repeat(22)],
    [['$ ' + 'a'.repeat(100)], 120, ['Z'], '$ ' + 'a'.repeat(78) + 'a'.repeat(22) + 'Z', '$ ' + 'a'.repeat(100) + 'Z'],
    [['$ echo abc'], 6, ['\r\u001b[K$ echo abc'], '$ echo abc', '$ echo abc'],
    [['$ ab'], 40, ['c'], '$ abc', '$ abc'],
  ];
  for (const [before, cols, after, shown, left] of cases) {
    const { line } = draw(/** @type {string[]} */ (before), 80);
    line.setColumns(/** @type {number} */ (cols));
    for (const chunk of /** @type {string[]} */ (after)) line.write(chunk);
    assert.equal(line.shown(), shown, JSON.stringify([before, cols, after]));
    assert.equal(line.position().before, left, JSON.stringify([before, cols, after]));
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
