// @ts-check
// Texts of times and durations shown in the page. Every time text goes through parseTimestamp.
import { parseTimestamp } from './dates.js';

/** @param {number} n */
const two = (n) => String(n).padStart(2, '0');

/**
 * Minutes and seconds, "MM:SS", from record.startedAt to record.endedAt, or to `now` when it
 * has none; whole seconds, never below zero; minutes padded to two digits, not limited to 99.
 * @param {{ startedAt?: unknown, endedAt?: unknown } | null | undefined} record
 * @param {number} [now] milliseconds since 1970
 */
export function formatElapsedClock(record, now = Date.now()) {
  const start = parseTimestamp(record?.startedAt);
  const end = record?.endedAt == null || record.endedAt === '' ? now : parseTimestamp(record.endedAt);
  const seconds = start === null || end === null ? 0 : Math.max(0, Math.floor((end - start) / 1000));
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

/** @param {unknown} time @returns {Date | null} */
function localDate(time) {
  if (time === null || time === undefined || time === '') return null;
  const ms = parseTimestamp(time);
  return ms === null ? null : new Date(ms);
}

/**
 * "dd/MM HH:mm" in local time; "-" for an empty or unreadable value.
 * @param {unknown} time
 */
export function formatShortDateTime(time) {
  const d = localDate(time);
  if (!d) return '-';
  return `${two(d.getDate())}/${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/**
 * "dd/MM/yyyy HH:mm:ss" in local time; "-" for an empty or unreadable value.
 * @param {unknown} time
 */
export function formatDateTime(time) {
  const d = localDate(time);
  if (!d) return '-';
  return `${two(d.getDate())}/${two(d.getMonth() + 1)}/${d.getFullYear()} ` +
    `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}
