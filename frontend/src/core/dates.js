// @ts-check
// The one reader of time texts in the page. The database writes "YYYY-MM-DD HH:MM:SS" in UTC
// without a zone; the page and the back end's records write ISO 8601 texts. A browser's own
// parser takes the database form as local time (a text without a zone, with a blank or a "T"
// between date and time, is always the database's UTC), so neither `Date.parse` nor `new Date(text)`
// is used on time texts anywhere in the page.

const databaseForm = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?$/;
const isoForm =
  /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})$/i;

/**
 * @param {string} y @param {string} mo @param {string} d @param {string} h @param {string} mi
 * @param {string | undefined} s @param {string | undefined} fraction @param {number} offsetMinutes
 * @returns {number | null}
 */
function utcMilliseconds(y, mo, d, h, mi, s, fraction, offsetMinutes) {
  const parts = [y, mo, d, h, mi, s ?? '0'].map(Number);
  const [year, month, day, hour, minute, second] = parts;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return null;
  }
  const millis = fraction ? Number(fraction.slice(0, 3).padEnd(3, '0')) : 0;
  const time = Date.UTC(year, month - 1, day, hour, minute, second, millis);
  const check = new Date(time);
  // 31 February and the like roll over into the next month: refuse them.
  if (check.getUTCDate() !== day || check.getUTCMonth() !== month - 1) return null;
  return time - offsetMinutes * 60_000;
}

/**
 * Milliseconds since 1970 for a time text of the database's UTC form or an ISO 8601 text with
 * a zone, a Date, or a number of milliseconds; null for anything else (empty, unreadable).
 * @param {unknown} value
 * @returns {number | null}
 */
export function parseTimestamp(value) {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value.getTime();
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string') return null;
  const text = value.trim();
  let m = databaseForm.exec(text);
  if (m) return utcMilliseconds(m[1], m[2], m[3], m[4], m[5], m[6], m[7], 0);
  m = isoForm.exec(text);
  if (!m) return null;
  let offset = 0;
  if (m[8].toUpperCase() !== 'Z') {
    const digits = m[8].replace(':', '');
    const sign = digits[0] === '-' ? -1 : 1;
    const hours = Number(digits.slice(1, 3));
    const minutes = Number(digits.slice(3, 5));
    if (hours > 23 || minutes > 59) return null;
    offset = sign * (hours * 60 + minutes);
  }
  return utcMilliseconds(m[1], m[2], m[3], m[4], m[5], m[6], m[7], offset);
}

/** The page's own timestamps: ISO 8601 in UTC with milliseconds and "Z". */
export function nowIso() {
  return new Date().toISOString();
}
