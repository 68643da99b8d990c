// The few browser globals the page touches while it is made and started, without elements:
// every lookup by id finds nothing, so each part's drawing skips, and the page's decisions and
// its calls to the back end run as they do in the window.
export function installPageWindow() {
  const classes = new Set();
  const noElement = () => null;
  globalThis.document = /** @type {any} */ ({
    readyState: 'complete',
    getElementById: noElement,
    querySelector: noElement,
    querySelectorAll: () => [],
    addEventListener() {},
    createElement: () => { throw new Error('the test page has no elements to draw into'); },
    body: { classList: { add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c) } },
  });
  const timers = [];
  globalThis.window = /** @type {any} */ ({
    addEventListener() {},
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    clearTimeout() {},
    localStorage: { getItem: () => null, setItem() {} },
  });
  globalThis.requestAnimationFrame = () => 0;
  return { bodyClasses: classes, timers };
}
