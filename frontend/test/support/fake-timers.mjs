// A hand-driven clock and timers for the page's pure modules that take `now`, `setTimer` and
// `clearTimer`.
export function fakeTimers(start = Date.parse('2026-03-01T10:00:00.000Z')) {
  let now = start;
  let nextId = 1;
  const pending = new Map();
  return {
    now: () => now,
    setTimer(callback, ms) {
      const id = nextId++;
      pending.set(id, { at: now + ms, callback });
      return id;
    },
    clearTimer(id) {
      pending.delete(id);
    },
    pendingCount: () => pending.size,
    advance(ms) {
      const until = now + ms;
      for (;;) {
        const due = [...pending.entries()].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        pending.delete(due[0]);
        now = due[1].at;
        due[1].callback();
      }
      now = until;
    },
  };
}
