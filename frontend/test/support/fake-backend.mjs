// A stand-in for the page's `invoke` in pure-module tests: records every call and fails the
// calls it is told to fail, with the back end's error text.
export function fakeBackend() {
  const calls = [];
  const failures = [];
  return {
    calls,
    /** The next call of `command` fails with `text`. */
    failNext(command, text) {
      failures.push({ command, text });
    },
    async invoke(command, args) {
      calls.push({ command, args: args === undefined ? undefined : structuredClone(args) });
      const at = failures.findIndex((f) => f.command === command);
      if (at >= 0) {
        const [failure] = failures.splice(at, 1);
        throw failure.text;
      }
      return null;
    },
    names: () => calls.map((c) => c.command),
  };
}
