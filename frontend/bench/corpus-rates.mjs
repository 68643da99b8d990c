// The capture corpus's rates (a report, not a test): for each recorded session and over all of
// them, how many typed lines the capture decided as the device did (the command text it showed,
// or withheld) and how many recorded outputs are exactly what the device printed, with the output
// replayed as recorded and in pieces of one and of seven units. The cases where the capture
// went wrong are listed after the table.
//
//   node frontend/bench/corpus-rates.mjs [--cases]
import { replay, loadSession, score, mistakes } from '../test/capture/corpus-harness.mjs';
import { sessions } from '../test/capture/corpus-sessions.mjs';

const pieceSizes = [0, 1, 7];
const listCases = process.argv.includes('--cases');

/** @param {number} part @param {number} whole */
const rate = (part, whole) => (whole ? `${part}/${whole} (${Math.round((100 * part) / whole)}%)` : '-');

const rows = [];
const wrong = [];
const totals = pieceSizes.map(() => ({ lines: 0, right: 0, outputs: 0, exact: 0, extra: 0 }));
for (const name of sessions.map(([sessionName]) => sessionName)) {
  const session = loadSession(name);
  const row = [name];
  for (const [position, size] of pieceSizes.entries()) {
    const { results, extra } = score(session.cases, await replay(session, size));
    const checked = results.filter((result) => result.outputExact !== null);
    const counts = {
      lines: results.length, right: results.filter((result) => result.decided).length,
      outputs: checked.length, exact: checked.filter((result) => result.outputExact).length, extra: extra.length,
    };
    for (const key of /** @type {Array<keyof typeof counts>} */ (Object.keys(counts))) totals[position][key] += counts[key];
    row.push(rate(counts.right, counts.lines), rate(counts.exact, counts.outputs), String(counts.extra));
    if (size === 0) wrong.push(...mistakes({ results, extra }).map((text) => `${name}: ${text}`));
  }
  rows.push(row);
}
rows.push(['overall', ...totals.flatMap((t) => [rate(t.right, t.lines), rate(t.exact, t.outputs), String(t.extra)])]);

const header = ['session', ...pieceSizes.flatMap((size) => {
  const label = size ? `pieces of ${size}` : 'as recorded';
  return [`lines right, ${label}`, `outputs exact, ${label}`, 'extra'];
})];
const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
const line = (/** @type {string[]} */ cells) => `| ${cells.map((cell, column) => cell.padEnd(widths[column])).join(' | ')} |`;
console.log(line(header));
console.log(`|${widths.map((width) => '-'.repeat(width + 2)).join('|')}|`);
for (const row of rows) console.log(line(row));
if (listCases) {
  console.log('\nWrong with the output as recorded:');
  for (const entry of wrong) console.log(`- ${entry}`);
}
