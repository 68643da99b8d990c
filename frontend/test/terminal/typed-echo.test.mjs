import assert from 'node:assert/strict';
import { test } from 'node:test';
import { drawIfEcho, watchTypedEcho } from '../../src/terminal/typed-echo.js';

// The page's frame clock; the fake renderer below keeps its own frames.
globalThis.cancelAnimationFrame ??= () => {};

/**
 * An emulator shaped as xterm.js 6 keeps its renderer: `write` marks rows pending for the next
 * frame, `frame` draws them as the animation frame would, `type` is a key.
 */
function fakeEmulator() {
  const drawnAtOnce = [];
  let frames = 0;
  const debouncer = {
    _rowStart: undefined,
    _animationFrame: undefined,
    _innerRefresh() {
      drawnAtOnce.push(this._rowStart);
      this._rowStart = undefined;
      this._animationFrame = undefined;
    },
  };
  let onData = () => {};
  const terminal = {
    _core: { _renderService: { _renderDebouncer: debouncer } },
    onData(listener) { onData = listener; },
    write(row) {
      debouncer._rowStart = row;
      frames += 1;
      debouncer._animationFrame = frames;
    },
    type() { onData(); },
    frame() { debouncer._rowStart = undefined; debouncer._animationFrame = undefined; },
  };
  watchTypedEcho(terminal);
  return { terminal, drawnAtOnce };
}

test('a key buys one drawing at once, for the first output after it; the rest waits for the frame', () => {
  const cases = [
    { what: 'the echo of a key', steps: ['type', 'write:3'], drawn: [3] },
    { what: 'output with no key before it', steps: ['write:3'], drawn: [] },
    { what: 'a flood after one key', steps: ['type', 'write:3', 'write:4', 'write:5'], drawn: [3] },
    { what: 'each key its own echo', steps: ['type', 'write:3', 'frame', 'type', 'write:4'], drawn: [3, 4] },
  ];
  for (const { what, steps, drawn } of cases) {
    const { terminal, drawnAtOnce } = fakeEmulator();
    for (const step of steps) {
      const [name, value] = step.split(':');
      if (name === 'type') terminal.type();
      if (name === 'frame') terminal.frame();
      if (name === 'write') {
        terminal.write(Number(value));
        drawIfEcho(terminal);
      }
    }
    assert.deepEqual(drawnAtOnce, drawn, what);
  }
});

test('an emulator whose renderer is not the one known, or that is not watched, is left to its frame', () => {
  let data = () => {};
  const other = { onData(listener) { data = listener; }, write() {} };
  watchTypedEcho(other);
  data();
  assert.doesNotThrow(() => drawIfEcho(other));
  assert.doesNotThrow(() => drawIfEcho({}));
});
