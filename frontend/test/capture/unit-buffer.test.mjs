// The output line's unit buffer against a plain string doing the same edits: long appends wait
// as strings, short ones and edits go into the units, and reads see one line either way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { UnitBuffer } from '../../src/capture/unit-buffer.js';

/** The edits of UnitBuffer done on a string. */
const reference = {
  /** @param {string} line @param {number} position @param {string} text */
  write(line, position, text) {
    const at = Math.min(position, line.length);
    return line.slice(0, at) + text + line.slice(at + text.length);
  },
  removeAt: (line, index) => (index < 0 || index >= line.length ? line : line.slice(0, index) + line.slice(index + 1)),
  truncate: (line, position) => (position >= line.length ? line : line.slice(0, Math.max(0, position))),
  dropBefore: (line, position) => (position <= 0 ? line : line.slice(Math.min(position, line.length))),
};

/** A fixed sequence of pseudo-random numbers, so a failure can be replayed. */
function numbers(seed) {
  let state = seed;
  return (limit) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % limit;
  };
}

const letters = 'ab-pP xyz';

test('edits and reads agree with a string doing the same', () => {
  for (const seed of [1, 7, 42, 1234]) {
    const next = numbers(seed);
    const text = (length) => Array.from({ length }, () => letters[next(letters.length)]).join('');
    const buffer = new UnitBuffer();
    let line = '';
    for (let step = 0; step < 3000; step += 1) {
      const kind = next(10);
      let edit;
      if (kind < 4) edit = ['write', buffer.length, text(next(3) === 0 ? next(8) : 200 + next(600))];
      else if (kind < 6) edit = ['write', next(buffer.length + 2), text(1 + next(300))];
      else if (kind === 6) edit = ['removeAt', next(buffer.length + 1) - 1];
      else if (kind === 7) edit = ['truncate', buffer.length - next(40)];
      else if (kind === 8) edit = ['dropBefore', next(buffer.length + 1)];
      else edit = ['clear'];
      const [name, ...args] = edit;
      buffer[name](...args);
      line = name === 'clear' ? '' : reference[name](line, ...args);
      const label = `seed ${seed}, step ${step}: ${name}(${args.map((a) => (typeof a === 'string' ? a.length : a)).join(', ')})`;
      assert.equal(buffer.length, line.length, label);
      if (step % 7 === 0) assert.equal(buffer.toString(), line, label);
      const start = next(line.length + 1);
      const end = start + next(1500);
      assert.equal(buffer.slice(start, end), line.slice(start, end), label);
      // A narrow range as well: a unit just past either end must not count.
      for (const [from, to] of [[start - 10, end], [start, start + next(6)]]) {
        const found = /[-p]/.test(line.slice(Math.max(0, from), Math.max(0, to)));
        assert.equal(buffer.includesAny([0x2d, 0x70], from, to), found, `${label}, units ${from}..${to}`);
      }
    }
  }
});

test('a line that only grows drops its start in whole runs and in parts of one', () => {
  const buffer = new UnitBuffer();
  let line = '';
  for (let i = 0; i < 200; i += 1) {
    const run = `${i % 10}`.repeat(4096);
    buffer.write(buffer.length, run);
    line += run;
    if (buffer.length > 40000) {
      const dropped = buffer.length - 20000 - (i % 3);
      buffer.dropBefore(dropped);
      line = line.slice(dropped);
    }
  }
  assert.equal(buffer.toString(), line);
  buffer.write(3, 'EDIT');
  buffer.removeAt(0);
  assert.equal(buffer.toString(), reference.removeAt(reference.write(line, 3, 'EDIT'), 0));
});
