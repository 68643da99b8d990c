import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { listen } from '../src/bridge.js';

/** @type {(batchText: string) => Promise<void> | undefined} */
const deliver = /** @type {any} */ (globalThis).__halvionDeliverEvents;

describe('event delivery', () => {
  test('a batch counts as delivered once every listener that draws later has drawn', async () => {
    /** @type {Array<() => void>} */
    const drawing = [];
    const seen = [];
    const removeOutput = await listen('test-output', ({ payload }) => {
      seen.push(payload);
      return new Promise((resolve) => drawing.push(() => resolve(undefined)));
    });
    const removeStatus = await listen('test-status', ({ payload }) => { seen.push(payload); });
    // Listeners that return nothing are done at once: no promise to wait for.
    assert.equal(deliver(JSON.stringify([['test-status', 's']])), undefined);

    let settled = false;
    const delivered = deliver(JSON.stringify([['test-output', 1], ['test-status', 2], ['test-output', 3]]));
    assert.ok(delivered);
    delivered.then(() => { settled = true; });
    assert.deepEqual(seen, ['s', 1, 2, 3]);
    drawing[0]();
    await new Promise((resolve) => setTimeout(resolve, 10));
    assert.equal(settled, false, 'one output is still being drawn');
    drawing[1]();
    await delivered;
    removeOutput();
    removeStatus();
  });

  test('a listener that throws or whose drawing fails does not hold the batch', async () => {
    const remove = await listen('test-broken', ({ payload }) => {
      if (payload === 'throw') throw new Error('broken');
      return Promise.reject(new Error('drawing failed'));
    });
    const originalError = console.error;
    console.error = () => {};
    try {
      await deliver(JSON.stringify([['test-broken', 'throw'], ['test-broken', 'reject']]));
    } finally {
      console.error = originalError;
      remove();
    }
  });
});
