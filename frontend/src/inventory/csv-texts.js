// @ts-check
// The status lines of the CSV export and import.

/**
 * Data records of a CSV text: its records less the header, a line break inside quotes being
 * part of its field; empty records (a final line break) are not counted.
 * @param {string} text
 */
export function csvDataRecordCount(text) {
  let records = 0;
  let quoted = false;
  let hasContent = false;
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (ch === '"') {
      quoted = !quoted;
      hasContent = true;
    } else if (!quoted && (ch === '\n' || ch === '\r')) {
      if (ch === '\r' && text[i + 1] === '\n') i += 1;
      if (hasContent) records += 1;
      hasContent = false;
    } else {
      hasContent = true;
    }
  }
  if (hasContent) records += 1;
  return Math.max(0, records - 1);
}

/** @param {string} csvText */
export function exportedLine(csvText) {
  return `Inventory exported: ${csvDataRecordCount(csvText)} devices.`;
}

/**
 * The summary line of an import, then each error indented by two blanks.
 * @param {{ inserted?: number, updated?: number, skipped?: number, errors?: unknown[] }} answer
 */
export function importSummaryLines(answer) {
  const a = answer ?? {};
  const errors = Array.isArray(a.errors) ? a.errors : [];
  return [
    `Inventory import: ${a.inserted ?? 0} inserted, ${a.updated ?? 0} updated, ${a.skipped ?? 0} skipped.`,
    ...errors.map((e) => `  ${e}`),
  ];
}
