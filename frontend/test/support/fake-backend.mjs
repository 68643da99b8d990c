// A stand-in for the page's `invoke` in pure-module tests: records every call and fails the
// calls it is told to fail, with the back end's error text. It keeps the recordings saved to it
// as the store does (a save replaces one whole, or with `storedStreamBytes` appends its raw
// stream and raw outputs to the stored ones, and with `commandsFrom` keeps the stored commands
// below that number), lists the 20 newest, newest start first, and
// gives any one by id.
export function fakeBackend() {
  const calls = [];
  const failures = [];
  const stored = new Map();
  const answers = {
    session_history_save: ({ session, storedStreamBytes, commandsFrom }) => {
      const before = stored.get(session.id);
      if (storedStreamBytes === undefined && commandsFrom === undefined) {
        stored.set(session.id, structuredClone(session));
        return;
      }
      if (!before || Buffer.byteLength(before.rawTerminalStream) !== storedStreamBytes) {
        throw 'Session history save does not continue the stored recording.';
      }
      const from = commandsFrom ?? 0;
      stored.set(session.id, {
        ...structuredClone(session),
        rawTerminalStream: before.rawTerminalStream + session.rawTerminalStream,
        commands: [...before.commands.slice(0, from), ...session.commands.map((c, i) => ({
          ...structuredClone(c), rawTerminalOutput: (before.commands[from + i]?.rawTerminalOutput ?? '') + c.rawTerminalOutput,
        }))],
      });
    },
    session_history_list: () => [...stored.values()].sort((a, b) => (a.startedAt < b.startedAt ? 1 : -1))
      .slice(0, 20).map((r) => structuredClone(r)),
    session_history_get: ({ sessionHistoryId }) => {
      if (!stored.has(sessionHistoryId)) throw 'Session History not found.';
      return structuredClone(stored.get(sessionHistoryId));
    },
    session_history_delete: ({ sessionHistoryId }) => { stored.delete(sessionHistoryId); },
    session_history_clear: () => { stored.clear(); },
  };
  return {
    calls,
    stored,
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
      return answers[command]?.(args) ?? null;
    },
    names: () => calls.map((c) => c.command),
  };
}
