// @ts-check
// What the emulator sends to the device on its own: its answers to the device's queries (device
// attributes, status and cursor position reports, modes, status strings, colours, window sizes)
// and its focus reports. The device asked for them, so they go to it, but nobody typed them: a
// typed line that held one would start where the query stood, not where the user typed, and
// would never match its echo.
//
// The emulator answers a query while it parses the output that holds it, in the same run of
// script, and no key event can come in between; a query's handler marks the terminal as
// answering until that run has ended.

/** The queries the emulator answers, as its parser names them. */
const answeredQueries = {
  csi: [
    { final: 'c' }, { prefix: '>', final: 'c' },
    { final: 'n' }, { prefix: '?', final: 'n' },
    { intermediates: '$', final: 'p' }, { prefix: '?', intermediates: '$', final: 'p' },
    { final: 't' },
  ],
  dcs: [{ intermediates: '$', final: 'q' }],
  osc: [4, 10, 11, 12],
};

/** Focus gained and lost, sent when the device asked for focus reports: no key sends them. */
const FOCUS_REPORT = /^\u001b\[[IO]$/;

/** @type {WeakSet<object>} terminals answering a query in the current run of script */
const answering = new WeakSet();

/**
 * @typedef {{ parser: {
 *   registerCsiHandler(id: object, callback: () => boolean): unknown,
 *   registerDcsHandler(id: object, callback: () => boolean): unknown,
 *   registerOscHandler(ident: number, callback: () => boolean): unknown,
 * } }} ParsingTerminal
 */

/**
 * Watches the terminal's parser for the queries it answers. Each handler only marks and lets
 * the emulator's own handler answer.
 * @param {ParsingTerminal} terminal
 */
export function watchEmulatorReplies(terminal) {
  const mark = () => {
    if (!answering.has(terminal)) {
      answering.add(terminal);
      queueMicrotask(() => answering.delete(terminal));
    }
    return false;
  };
  for (const id of answeredQueries.csi) terminal.parser.registerCsiHandler(id, mark);
  for (const id of answeredQueries.dcs) terminal.parser.registerDcsHandler(id, mark);
  for (const ident of answeredQueries.osc) terminal.parser.registerOscHandler(ident, mark);
}

/**
 * Whether data the terminal sends now is its own reply rather than the user's keys.
 * @param {object | null | undefined} terminal
 * @param {string} data
 */
export function isEmulatorReply(terminal, data) {
  return Boolean(terminal && answering.has(terminal)) || FOCUS_REPORT.test(data);
}
