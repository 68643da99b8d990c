// @ts-check
// The page's only way to the back end: `invoke` runs a named command, `listen` receives the
// events the back end pushes (`ssh-output`, `ssh-status`, `ssh-error`).
//
// The window's shell answers `invoke` through the WebKit script message handler "ipc": the
// message is `{cmd, args}` with the arguments as JSON text, the reply is the command's answer as
// JSON text, and a failed command rejects with an Error whose message is the command's error
// text. Events arrive in batches: the shell calls the delivery function below with one JSON text
// holding `[[eventName, payload], ...]` in the order the back end emitted them.

import { errorText } from './core/error-text.js';

/**
 * @typedef {{ event: string, payload: unknown }} BackendEvent
 * @typedef {(event: BackendEvent) => void | PromiseLike<unknown>} EventHandler
 */

// A listener whose promise never settles (an emulator disposed with writes pending) must not
// stop every later event: past this the batch counts as drawn.
export const deliverySettleLimitMs = 10000;

/** @returns {{ postMessage(message: unknown): Promise<unknown> } | undefined} */
function ipcHandler() {
  // @ts-ignore: provided by the web view, absent in a plain browser
  return globalThis.webkit?.messageHandlers?.ipc;
}

/**
 * Runs the back-end command `command` with the record `args` (camelCase keys).
 * Resolves with the command's JSON answer; rejects with the command's error text (a string).
 * @param {string} command
 * @param {Record<string, unknown>} [args]
 * @returns {Promise<any>}
 */
export async function invoke(command, args = {}) {
  const ipc = ipcHandler();
  if (!ipc) {
    throw 'The back end is not reachable from this page.';
  }
  let answer;
  try {
    answer = await ipc.postMessage({ cmd: String(command), args: JSON.stringify(args ?? {}) });
  } catch (error) {
    throw errorText(error);
  }
  return JSON.parse(String(answer));
}

// The listeners of each event, as an array replaced (never changed) when one comes or goes: a
// batch of hundreds of events hands each to the listeners present when it arrived without a copy
// of the list per event.
/** @type {Map<string, ReadonlyArray<{ handler: EventHandler }>>} */
const listeners = new Map();

/**
 * Calls `handler` with `{event, payload}` for every event named `event` from now on.
 * Resolves with a function that removes this listener again (calling it twice is harmless).
 * @param {string} event
 * @param {EventHandler} handler
 * @returns {Promise<() => void>}
 */
export async function listen(event, handler) {
  if (typeof handler !== 'function') {
    throw 'An event listener needs a handler function.';
  }
  // Its own entry, so the same handler listening twice is removed once per removal.
  const entry = { handler };
  listeners.set(event, [...(listeners.get(event) ?? []), entry]);
  return () => {
    const rest = (listeners.get(event) ?? []).filter((other) => other !== entry);
    if (rest.length) listeners.set(event, rest);
    else listeners.delete(event);
  };
}

/**
 * Hands a batch to the listeners; a promise when some listener draws later, settling (never
 * rejecting) once all have or after deliverySettleLimitMs.
 * @param {string} batchText
 * @returns {Promise<void> | undefined}
 */
function deliverEvents(batchText) {
  /** @type {Array<[string, unknown]>} */
  const batch = JSON.parse(batchText);
  // Listeners may hand back one promise for many events: each is waited for once.
  /** @type {Set<PromiseLike<unknown>>} */
  const drawing = new Set();
  for (const [event, payload] of batch) {
    // A handler may add or remove listeners; this event goes to those present when it arrived.
    const present = listeners.get(event);
    if (!present) continue;
    for (const { handler } of present) {
      try {
        const pending = handler({ event, payload });
        if (pending && typeof pending.then === 'function') drawing.add(pending);
      } catch (error) {
        console.error(`Listener of ${event} failed:`, error);
      }
    }
  }
  if (drawing.size === 0) return undefined;
  return new Promise((resolve) => {
    const guard = setTimeout(resolve, deliverySettleLimitMs);
    // A failed drawing is the listener's to report; the batch is done with either way.
    Promise.allSettled(drawing).then(() => {
      clearTimeout(guard);
      resolve();
    });
  });
}

Object.defineProperty(globalThis, '__halvionDeliverEvents', {
  value: deliverEvents,
  writable: false,
  configurable: false,
  enumerable: false,
});
