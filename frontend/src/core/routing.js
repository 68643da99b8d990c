// @ts-check
// Which tab a terminal event of the back end belongs to.
//
// Events go by session id only. A tab gives up its session id when it becomes disconnected,
// so a late status or trailing output of a finished session no longer matches any tab; sent to
// the active tab instead, it would disconnect or pollute a different live session. An event
// for an id no tab holds is therefore never applied to another tab. While a tab is connecting,
// its session may already be talking (a login banner) before the connect command has answered
// with the id: such events are held, per session id and within bounds, and handed to the tab
// that receives the id; when no tab is connecting any more, whatever was held is dropped. A tab
// that holds the id but is still connecting (the page is finishing the connect) has its events
// held too, so that a session which ends at once ends the tab after the connect, not before it.

/**
 * @typedef {{ sessionId?: string | null, sshState: string }} RoutedTab
 * @typedef {{ name: string, payload: unknown, size: number }} HeldEvent
 * @typedef {{ kind: 'tab', tab: RoutedTab } | { kind: 'fallback', tab: RoutedTab }
 *   | { kind: 'held' } | { kind: 'dropped', reason: string }} Route
 */

export const heldEventLimits = Object.freeze({ events: 1000, bytes: 1024 * 1024, sessions: 16 });

/**
 * @param {{ events?: number, bytes?: number, sessions?: number }} [limits]
 */
export function createEventRouter(limits = {}) {
  const maxEvents = limits.events ?? heldEventLimits.events;
  const maxBytes = limits.bytes ?? heldEventLimits.bytes;
  const maxSessions = limits.sessions ?? heldEventLimits.sessions;
  /** @type {Map<string, { events: HeldEvent[], bytes: number }>} */
  const held = new Map();

  /**
   * @template {RoutedTab} T
   * @param {T[]} tabs @param {T | null} activeTab
   * @param {string | null} sessionId @param {string} name @param {unknown} payload
   * @param {number} size the event's text length, counted against the byte bound
   * @returns {Route}
   */
  function route(tabs, activeTab, sessionId, name, payload, size) {
    if (!sessionId) {
      return activeTab ? { kind: 'fallback', tab: activeTab } : { kind: 'dropped', reason: 'no tab' };
    }
    const owner = tabs.find((tab) => tab.sessionId === sessionId);
    let entry = held.get(sessionId);
    // Until the held events are handed over, later ones join them, so the tab sees them in order.
    if (owner && !entry && owner.sshState !== 'connecting') return { kind: 'tab', tab: owner };
    if (!entry && !tabs.some((tab) => tab.sshState === 'connecting')) {
      held.clear();
      return { kind: 'dropped', reason: 'unknown session' };
    }
    if (!entry) {
      if (held.size >= maxSessions) return { kind: 'dropped', reason: 'too many held sessions' };
      entry = { events: [], bytes: 0 };
      held.set(sessionId, entry);
    }
    // The start of a session (its banner and login prompt) is what the tab needs: keep the
    // first events and drop what comes past the bounds.
    if (entry.events.length >= maxEvents || entry.bytes + size > maxBytes) {
      return { kind: 'dropped', reason: 'hold full' };
    }
    entry.events.push({ name, payload, size });
    entry.bytes += size;
    return { kind: 'held' };
  }

  /**
   * Takes the events held for `sessionId`, in the order they arrived.
   * @param {string} sessionId @returns {HeldEvent[]}
   */
  function claim(sessionId) {
    const entry = held.get(sessionId);
    held.delete(sessionId);
    return entry ? entry.events : [];
  }

  /**
   * Drops what was held once no tab is connecting any more.
   * @param {RoutedTab[]} tabs
   */
  function settle(tabs) {
    if (!tabs.some((tab) => tab.sshState === 'connecting')) held.clear();
  }

  return { route, claim, settle, heldSessionIds: () => [...held.keys()] };
}
