// A zone three hours behind UTC all year, so local times differ from the stored UTC ones.
process.env.TZ = 'America/Sao_Paulo';
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { parseTimestamp } from '../../src/core/dates.js';
import { formatDateTime, formatElapsedClock, formatShortDateTime } from '../../src/core/format.js';

describe('time texts', () => {
  test('the database form is UTC, like ISO texts with a zone', () => {
    const cases = [
      ['2026-03-05 14:07:09', '05/03/2026 11:07:09', '05/03 11:07'],
      ['2026-03-05T14:07:09.123Z', '05/03/2026 11:07:09', '05/03 11:07'],
      ['2026-03-05T14:07:09+02:00', '05/03/2026 09:07:09', '05/03 09:07'],
      ['2026-01-01 01:30:00', '31/12/2025 22:30:00', '31/12 22:30'],
      ['', '-', '-'],
      [null, '-', '-'],
      ['2026-02-31 10:00:00', '-', '-'],
      ['yesterday', '-', '-'],
      // Without a zone the text is the database's, with or without the "T": UTC as well.
      ['2026-03-05T14:07:09', '05/03/2026 11:07:09', '05/03 11:07'],
    ];
    for (const [text, full, short] of cases) {
      assert.equal(formatDateTime(text), full, String(text));
      assert.equal(formatShortDateTime(text), short, String(text));
    }
  });

  test('parseTimestamp reads both forms to the same instant', () => {
    assert.equal(parseTimestamp('2026-03-05 14:07:09'), Date.UTC(2026, 2, 5, 14, 7, 9));
    assert.equal(parseTimestamp('2026-03-05T14:07:09.5Z'), Date.UTC(2026, 2, 5, 14, 7, 9, 500));
    assert.equal(parseTimestamp('2026-03-05T14:07:09-03:00'), Date.UTC(2026, 2, 5, 17, 7, 9));
  });

  test('elapsed clock: MM:SS, whole seconds, never negative, minutes past 99', () => {
    const now = Date.UTC(2026, 2, 5, 14, 10, 0);
    const cases = [
      [{ startedAt: '2026-03-05 14:07:09', endedAt: '2026-03-05T14:07:19.900Z' }, '00:10'],
      [{ startedAt: '2026-03-05T14:07:09.000Z' }, '02:51'],
      [{ startedAt: '2026-03-05 14:07:09', endedAt: null }, '02:51'],
      [{ startedAt: '2026-03-05 14:20:00' }, '00:00'],
      [{ startedAt: '2026-03-05 12:05:00', endedAt: '2026-03-05 14:10:03' }, '125:03'],
      [{ startedAt: 'garbage' }, '00:00'],
    ];
    for (const [record, expected] of cases) {
      assert.equal(formatElapsedClock(record, now), expected, JSON.stringify(record));
    }
  });
});
