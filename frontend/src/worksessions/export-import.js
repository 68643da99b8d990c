// @ts-check
// The export file's name and the page's checks and texts of an import, without the DOM.
import { workSessionTypeLabel } from './records.js';

/** @param {unknown} value */
const text = (value) => (value === null || value === undefined ? '' : String(value));
/** @param {unknown} value */
const count = (value) => (Array.isArray(value) ? value.length : 0);

/**
 * "{slug of the reference, else the id}-export.json": lower case, runs of other characters than
 * a-z and 0-9 as one hyphen, no hyphen at either end, at most 80 characters.
 * @param {any} workSession
 */
export function exportFileName(workSession) {
  const base = (text(workSession?.reference) || text(workSession?.id) || 'work-session').toLowerCase();
  const slug = base.replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 80);
  return `${slug || 'work-session'}-export.json`;
}

/**
 * The package read from an import file, or the message refusing it.
 * @param {string} fileText
 * @returns {{ ok: true, pkg: any } | { ok: false, message: string }}
 */
export function checkImportText(fileText) {
  let pkg;
  try {
    pkg = JSON.parse(fileText);
  } catch (error) {
    return { ok: false, message: `Work Session import failed: invalid JSON (${/** @type {Error} */ (error).message})` };
  }
  if (!pkg || typeof pkg !== 'object' || pkg.schemaVersion !== 1) {
    return { ok: false, message: 'Work Session import failed: unsupported schema version.' };
  }
  return { ok: true, pkg };
}

/**
 * The message when the chosen file cannot be read (removed or changed since it was chosen,
 * refused by the system).
 * @param {string} fileName @param {unknown} error
 */
export function unreadableImportFileMessage(fileName, error) {
  // The browser's DOMException is an Error too.
  const reason = error instanceof Error ? error.message : String(error);
  return `Work Session import failed: could not read ${fileName || 'the chosen file'} (${reason || 'no reason given'}).`;
}

/** What the confirmation box shows before an import. @param {any} pkg */
export function importPreviewText(pkg) {
  const ws = pkg?.workSession ?? {};
  const histories = Array.isArray(pkg?.sessionHistory) ? pkg.sessionHistory : [];
  const commands = histories.reduce(
    (/** @type {number} */ sum, /** @type {{ commands?: unknown } | null} */ record) => sum + count(record?.commands), 0);
  return [
    `Import Work Session "${text(ws.reference) || 'No reference'}"?`,
    '',
    `Type: ${workSessionTypeLabel(ws.sessionType, '-')}`,
    `Linked devices: ${count(ws.linkedDevices)}`,
    `Timeline events: ${count(pkg?.timelineEvents)}`,
    `Evidence: ${count(pkg?.evidence)}`,
    `Session History: ${histories.length}`,
    `Commands: ${commands}`,
    '',
    'A new Work Session will be created. Credentials are not imported.',
  ].join('\n');
}

/** The message after an import. @param {any} result */
export function importedMessage(result) {
  const ws = result?.workSession ?? {};
  const c = result?.counts ?? {};
  const n = (/** @type {unknown} */ v) => (typeof v === 'number' ? v : 0);
  return `Work Session imported: ${text(ws.reference) || text(ws.id) || 'new session'} `
    + `(${n(c.sessionHistory)} histories, ${n(c.commands)} commands, ${n(c.evidence)} evidence).`;
}
