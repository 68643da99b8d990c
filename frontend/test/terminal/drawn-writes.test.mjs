import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createDrawnWrites } from '../../src/terminal/drawn-writes.js';

/**
 * An emulator that draws its queued writes in order when told to, calling each write's
 * callback after that write; `drawsAtOnce` draws the first write inside the call, as the
 * emulator does for the first output after a keystroke.
 */
function fakeEmulator({ drawsAtOnce = false } = {}) {
  /** @type {Array<{ data: string, callback?: () => void }>} */
  const queue = [];
  const drawn = [];
  const emulator = {
    drawn,
    disposed: false,
    /** @param {string} data @param {() => void} [callback] */
    write(data, callback) {
      if (emulator.disposed) throw new Error('disposed');
      queue.push({ data, callback });
      if (drawsAtOnce) {
        drawsAtOnce = false;
        emulator.draw(1);
      }
    },
    /** @param {number} [count] */
    draw(count = queue.length) {
      for (const { data, callback } of queue.splice(0, count)) {
        drawn.push(data);
        callback?.();
      }
    },
  };
  return emulator;
}

const turn = () => new Promise((resolve) => setTimeout(resolve, 0));

test('writes of one turn share one promise that settles when the last of them is drawn', async () => {
  for (const drawsAtOnce of [false, true]) {
    const { writeDrawn } = createDrawnWrites();
    const one = fakeEmulator({ drawsAtOnce });
    const other = fakeEmulator();
    const first = writeDrawn(one, 'a');
    assert.equal(writeDrawn(one, 'b'), first);
    const elsewhere = writeDrawn(other, 'x');
    assert.notEqual(elsewhere, first);
    assert.equal(writeDrawn(one, 'c'), first);
    let settled = false;
    first.then(() => { settled = true; });
    await turn();
    one.draw(drawsAtOnce ? 1 : 2);
    await turn();
    assert.equal(settled, false, `drawn so far: ${one.drawn}`);
    one.draw();
    await first;
    assert.deepEqual(one.drawn, ['a', 'b', 'c', '']);
    // The next turn's writes wait for their own drawing.
    const later = writeDrawn(one, 'd');
    assert.notEqual(later, first);
    await turn();
    one.draw();
    await later;
    other.draw();
    await elsewhere;
  }
});

test('an emulator disposed before the closing write counts as drawn', async () => {
  const { writeDrawn } = createDrawnWrites();
  const emulator = fakeEmulator();
  const drawn = writeDrawn(emulator, 'a');
  emulator.disposed = true;
  await drawn;
  assert.throws(() => writeDrawn(emulator, 'b'), /disposed/);
});
