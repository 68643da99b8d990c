// @ts-check
// A key's echo drawn in the frame in which it arrives. The emulator draws what it was written on
// the next animation frame, which gathers a flood's many writes into one drawing but makes every
// echo wait about half a frame more than the device took. The first output after a key (its
// echo, over a slow link as over loopback) is drawn at once instead: each keystroke buys one
// such drawing, so a flood still draws once a frame, typing or not.

/**
 * The emulator's renderer as xterm.js 6 keeps it: the pending rows of the next frame and the
 * drawing of them. Not part of its public interface: where it is missing (another version), every
 * write waits for the frame, as without this module.
 * @typedef {{ _rowStart?: number, _animationFrame?: number, _innerRefresh?: () => void }} FrameDebouncer
 */

/** @param {unknown} terminal @returns {FrameDebouncer | undefined} */
function frameDebouncer(terminal) {
  // @ts-ignore: the emulator's private parts, checked below
  const debouncer = terminal?._core?._renderService?._renderDebouncer;
  return debouncer && typeof debouncer._innerRefresh === 'function' ? debouncer : undefined;
}

/**
 * Draws the rows the emulator would draw on its next frame, now; false when it has none or this
 * emulator cannot be asked.
 * @param {unknown} terminal
 */
export function drawPendingRows(terminal) {
  const debouncer = frameDebouncer(terminal);
  if (!debouncer || debouncer._rowStart === undefined) return false;
  if (debouncer._animationFrame !== undefined) cancelAnimationFrame(debouncer._animationFrame);
  /** @type {() => void} */ (debouncer._innerRefresh).call(debouncer);
  return true;
}

/** @type {WeakMap<object, () => void>} */
const echoDrawers = new WeakMap();

/**
 * Watches the keys typed into `terminal` (its data events: keys and pastes), so that
 * `drawIfEcho` can tell an echo from other output. The watch ends with the emulator.
 * @param {{ onData(listener: () => void): unknown }} terminal
 */
export function watchTypedEcho(terminal) {
  let typed = false;
  terminal.onData(() => { typed = true; });
  echoDrawers.set(terminal, () => {
    if (!typed) return;
    // The emulator reads a write that follows a key at once (its other writes on the next turn
    // of the page), so the echo's rows are pending here.
    if (drawPendingRows(terminal)) typed = false;
  });
}

/**
 * Called after output was written into `terminal`: draws it now when it is the echo of a key.
 * @param {object} terminal
 */
export function drawIfEcho(terminal) {
  echoDrawers.get(terminal)?.();
}
