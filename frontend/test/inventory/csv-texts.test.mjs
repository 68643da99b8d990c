import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { exportedLine, importSummaryLines } from '../../src/inventory/csv-texts.js';

describe('CSV status lines', () => {
  test('export counts the data records of the file, quoted line breaks inside a field', () => {
    const cases = [
      ['hostname,managementIp\n', 0],
      ['hostname,managementIp\nr1,10.0.0.1\nr2,10.0.0.2\n', 2],
      ['hostname,location\r\nr1,"Rack 4\r\nRow 2"\r\nr2,"say ""hi""\nthere"', 2],
      ['', 0],
    ];
    for (const [text, n] of cases) assert.equal(exportedLine(text), `Inventory exported: ${n} devices.`, JSON.stringify(text));
  });

  test('import summary then each error indented by two blanks', () => {
    assert.deepEqual(importSummaryLines({ inserted: 3, updated: 1, skipped: 12, errors: ['Row 2: bad', 'Row 5: bad'] }), [
      'Inventory import: 3 inserted, 1 updated, 12 skipped.', '  Row 2: bad', '  Row 5: bad',
    ]);
  });
});
