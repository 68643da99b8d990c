// Every command the page names is a row of the program's command table. The page names a
// command in `invoke('name', ...)` or, where one call serves several records, as
// `command: 'name'` in the record's table; a name the table lacks would fail only when the
// user reaches that control. The table comes from the program itself (halvion-invoke
// --commands), whose path CTest passes in HALVION_INVOKE.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pageScripts, pageSources } from '../../frontend/test/support/page-sources.mjs';

const named = [
  /\binvoke\(\s*['"`]([^'"`]*)['"`]/g,
  /\bcommand:\s*['"`]([^'"`]*)['"`]/g,
];

/** The command names in `text`, each with the line it stands on. */
function commandNamesIn(text) {
  const found = [];
  for (const pattern of named) {
    for (const match of text.matchAll(pattern)) {
      found.push({ name: match[1], line: text.slice(0, match.index).split('\n').length });
    }
  }
  return found;
}

test('the scanner finds both forms, also across a line break', () => {
  const text = "await invoke('ssh_write', { sessionId });\nio.invoke(\n  \"ssh_resize\");\n" +
    "const kinds = [{ command: 'operational_timeline_list' }];\ninvoke(kind.command);\n";
  assert.deepEqual(commandNamesIn(text), [
    { name: 'ssh_write', line: 1 },
    { name: 'ssh_resize', line: 2 },
    { name: 'operational_timeline_list', line: 4 },
  ]);
});

test('every command the page names is in the command table', () => {
  const binary = process.env.HALVION_INVOKE;
  assert.ok(binary, 'HALVION_INVOKE must name the halvion-invoke program');
  const table = new Set(execFileSync(binary, ['--commands'], { encoding: 'utf8' }).split('\n').filter(Boolean));
  assert.ok(table.has('ssh_write'), `the table read from ${binary} lacks ssh_write`);

  const unknown = [];
  let seen = 0;
  for (const file of pageScripts()) {
    for (const { name, line } of commandNamesIn(readFileSync(file, 'utf8'))) {
      seen += 1;
      if (!table.has(name)) unknown.push(`${path.relative(pageSources, file)}:${line} ${name}`);
    }
  }
  assert.ok(seen > 0, `no command names found under ${pageSources}`);
  assert.deepEqual(unknown, []);
});
