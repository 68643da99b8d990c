// @ts-check
// The local line editor of a tab without a remote session: one step per input event.

/**
 * @typedef {{ kind: 'none' } | { kind: 'empty' } | { kind: 'connect' } | { kind: 'echo', line: string }} LineAction
 * @typedef {{ buffer: string, echo: string, action: LineAction }} EditorStep
 */

/**
 * What one input event does to the local line: Enter ends the line (an empty one, the word
 * "connect", or anything else for the echo command), DEL drops the last character, anything
 * else is appended and echoed as it is.
 * @param {string} buffer the line so far
 * @param {string} data what the emulator delivered
 * @returns {EditorStep}
 */
export function localEditorStep(buffer, data) {
  if (data === '\r') {
    const line = buffer.trim();
    /** @type {LineAction} */
    const action = line === '' ? { kind: 'empty' } : line === 'connect' ? { kind: 'connect' } : { kind: 'echo', line };
    return { buffer: '', echo: '\r\n', action };
  }
  if (data === '\x7f') {
    if (buffer === '') return { buffer, echo: '', action: { kind: 'none' } };
    return { buffer: buffer.slice(0, -1), echo: '\b \b', action: { kind: 'none' } };
  }
  return { buffer: buffer + data, echo: data, action: { kind: 'none' } };
}
