// @ts-check
// One page-wide latch for the Work Session actions: while one runs, another click starts
// nothing, and the controls are told to show themselves disabled.

/** @param {(busy: boolean) => void} [onChange] */
export function createActionLatch(onChange = () => {}) {
  let busy = false;
  return {
    get busy() { return busy; },
    /**
     * Runs `action` unless another one is running; answers undefined when it did not run.
     * @template T @param {() => Promise<T> | T} action @returns {Promise<T | undefined>}
     */
    async run(action) {
      if (busy) return undefined;
      busy = true;
      onChange(true);
      try {
        return await action();
      } finally {
        busy = false;
        onChange(false);
      }
    },
  };
}
