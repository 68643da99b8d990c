// @ts-check
// Reading the payloads of the back end's terminal events, and the words of its status texts.

/** @param {unknown} value */
function asText(value) {
  if (value === null || value === undefined) return '';
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/** @param {Record<string, unknown>} p @returns {string | null} */
function sessionIdOf(p) {
  for (const key of ['sessionId', 'session_id']) {
    const value = p[key];
    if (value !== null && value !== undefined && value !== '') return String(value);
  }
  return null;
}

/**
 * @param {unknown} p @param {string} key
 * @returns {{ sessionId: string | null, text: string }}
 */
function normalize(p, key) {
  if (p !== null && typeof p === 'object' && !Array.isArray(p) && key in p) {
    const record = /** @type {Record<string, unknown>} */ (p);
    return { sessionId: sessionIdOf(record), text: asText(record[key]) };
  }
  return { sessionId: null, text: asText(p) };
}

/**
 * An "ssh-output" payload, a record {sessionId, data} or a plain value.
 * @param {unknown} payload
 * @returns {{ sessionId: string | null, data: string }}
 */
export function normalizeOutputPayload(payload) {
  const { sessionId, text } = normalize(payload, 'data');
  return { sessionId, data: text };
}

/**
 * An "ssh-status" or "ssh-error" payload, a record {sessionId, message} or a plain value.
 * @param {unknown} payload
 * @returns {{ sessionId: string | null, message: string }}
 */
export function normalizeMessagePayload(payload) {
  const { sessionId, text } = normalize(payload, 'message');
  return { sessionId, message: text };
}

const disconnectingWords = ['disconnecting', 'desconectando'];
const disconnectedWords = ['disconnected', 'desconectado', 'ended', 'encerrado', 'eof'];

/**
 * What a status message does to its tab. The disconnecting words are looked for first, so a
 * message holding words of both sets counts as disconnecting.
 * @param {string} message
 * @returns {'disconnecting' | 'disconnected' | 'other'}
 */
export function classifyStatusMessage(message) {
  const lower = String(message).toLowerCase();
  if (disconnectingWords.some((word) => lower.includes(word))) return 'disconnecting';
  if (isDisconnectedMessage(lower)) return 'disconnected';
  return 'other';
}

/** @param {string} message */
export function isDisconnectedMessage(message) {
  const lower = String(message).toLowerCase();
  return disconnectedWords.some((word) => lower.includes(word));
}

/**
 * Whether a failed `ssh_write` means the session is gone.
 * @param {unknown} error
 */
export function isSessionGoneWriteError(error) {
  const lower = String(error).toLowerCase();
  return ['not connected', 'ended', 'no ssh session'].some((word) => lower.includes(word));
}
