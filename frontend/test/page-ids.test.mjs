// The markup and the scripts meet at element ids: every id a script looks up must be in
// index.html exactly once, or the script silently skips the element.
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { credentialDialogControls, dialogControls } from '../src/core/control-handlers.js';
import { selectedDeviceView } from '../src/core/device-view.js';

const frontend = path.dirname(path.dirname(fileURLToPath(import.meta.url)));

async function scripts(folder) {
  const entries = await readdir(folder, { withFileTypes: true, recursive: true });
  return entries.filter((e) => e.isFile() && e.name.endsWith('.js')).map((e) => path.join(e.parentPath ?? e.path, e.name));
}

async function markupIds() {
  const markup = await readFile(path.join(frontend, 'index.html'), 'utf8');
  const counts = new Map();
  for (const [, id] of markup.matchAll(/\sid="([^"]+)"/g)) counts.set(id, (counts.get(id) ?? 0) + 1);
  return counts;
}

test('every id the scripts look up is in index.html once, and no id is there twice', async () => {
  const counts = await markupIds();
  const lookedUp = new Set();
  const call = /\b(?:byId|setText|getElementById|on|onModalShow|disable|setDisabled)\(\s*'([A-Za-z][\w-]*)'/g;
  for (const file of await scripts(path.join(frontend, 'src'))) {
    const text = await readFile(file, 'utf8');
    for (const [, id] of text.matchAll(call)) lookedUp.add(id);
    // Lists of ids mapped through byId: ['a', 'b'].map(byId)
    for (const [, list] of text.matchAll(/\[([^\]]*)\]\.map\(byId\)/g)) {
      for (const [, id] of list.matchAll(/'([^']+)'/g)) lookedUp.add(id);
    }
  }
  for (const [id] of [...dialogControls, ...credentialDialogControls]) lookedUp.add(id);
  for (const id of Object.keys(selectedDeviceView(null).texts)) lookedUp.add(id);
  for (const id of Object.keys(selectedDeviceView({ id: 'x', hostname: 'x', managementIp: 'y' }).texts)) lookedUp.add(id);
  assert.ok(lookedUp.size > 40, `found the lookups (${lookedUp.size})`);
  const missing = [...lookedUp].filter((id) => !counts.has(id)).sort();
  assert.deepEqual(missing, []);
  const twice = [...counts].filter(([, n]) => n > 1).map(([id]) => id);
  assert.deepEqual(twice, []);
});

test('the twelve dialogs are there', async () => {
  const counts = await markupIds();
  const dialogs = [
    'cloudSettingsModal', 'overviewModal', 'credentialSecretModal', 'hostKeyModal', 'transientCredentialModal',
    'historyModal', 'workSessionManagerModal', 'workSessionCreateModal', 'workSessionContextModal',
    'deviceEditorModal', 'workSessionWorkspaceModal', 'workSessionSummaryModal',
  ];
  assert.deepEqual(dialogs.filter((id) => counts.get(id) !== 1), []);
});
