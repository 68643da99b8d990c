import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  checkImportText, exportFileName, importedMessage, importPreviewText, unreadableImportFileMessage,
} from '../../src/worksessions/export-import.js';

describe('exportFileName', () => {
  const hundred = 'a'.repeat(79) + '-' + 'b'.repeat(20);
  for (const [name, ws, expected] of [
    ['the example reference', { reference: 'TRB 0842 / Core', id: 'x' }, 'trb-0842-core-export.json'],
    ['symbols only', { reference: '#@!  //', id: '' }, 'work-session-export.json'],
    ['no reference uses the id', { id: 'WS_12 ab' }, 'ws-12-ab-export.json'],
    ['nothing', {}, 'work-session-export.json'],
    ['100 letters cut to 80', { reference: 'x'.repeat(100) }, `${'x'.repeat(80)}-export.json`],
    ['a hyphen ending the cut stays', { reference: hundred }, `${'a'.repeat(79)}--export.json`],
    ['accents are not letters a-z', { reference: '  Ação Núcleo ' }, 'a-o-n-cleo-export.json'],
  ]) {
    test(name, () => assert.equal(exportFileName(ws), expected));
  }
});

describe('import checks', () => {
  test('refusals before any command', () => {
    const notJson = checkImportText('{"schemaVersion":');
    assert.equal(notJson.ok, false);
    assert.match(notJson.ok ? '' : notJson.message, /^Work Session import failed: invalid JSON \(.+\)$/);
    for (const text of ['{"schemaVersion":"1"}', '{"schemaVersion":2}', '{"workSession":{}}', 'null', '[1]']) {
      assert.deepEqual(checkImportText(text), { ok: false, message: 'Work Session import failed: unsupported schema version.' }, text);
    }
    assert.equal(checkImportText('{"schemaVersion":1}').ok, true);
  });

  test('the preview counts what the package holds', () => {
    const pkg = {
      schemaVersion: 1,
      workSession: { reference: 'TRB-1', sessionType: 'Review', linkedDevices: [{}, {}] },
      timelineEvents: [{}, {}, {}],
      evidence: [{}],
      sessionHistory: [{ commands: [{}, {}] }, {}, { commands: [{}] }],
    };
    assert.equal(importPreviewText(pkg), [
      'Import Work Session "TRB-1"?', '', 'Type: Review / Validation', 'Linked devices: 2', 'Timeline events: 3',
      'Evidence: 1', 'Session History: 3', 'Commands: 3', '', 'A new Work Session will be created. Credentials are not imported.',
    ].join('\n'));
    assert.equal(importPreviewText({ schemaVersion: 1 }), [
      'Import Work Session "No reference"?', '', 'Type: -', 'Linked devices: 0', 'Timeline events: 0',
      'Evidence: 0', 'Session History: 0', 'Commands: 0', '', 'A new Work Session will be created. Credentials are not imported.',
    ].join('\n'));
  });

  test('a file that cannot be read is named with the reason', () => {
    assert.equal(unreadableImportFileMessage('trb-0842-core-export.json', new DOMException('The file could not be found.', 'NotFoundError')),
      'Work Session import failed: could not read trb-0842-core-export.json (The file could not be found.).');
    assert.equal(unreadableImportFileMessage('', 'refused'), 'Work Session import failed: could not read the chosen file (refused).');
  });

  test('the message after an import', () => {
    assert.equal(importedMessage({ workSession: { id: 'ws-9', reference: 'TRB-1' }, counts: { sessionHistory: 2, commands: 5, evidence: 1 } }),
      'Work Session imported: TRB-1 (2 histories, 5 commands, 1 evidence).');
    assert.equal(importedMessage({ workSession: { id: 'ws-9' } }), 'Work Session imported: ws-9 (0 histories, 0 commands, 0 evidence).');
  });
});
