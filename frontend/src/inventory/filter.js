// @ts-check
// Which devices pass the device panel's quick filter and the search text.
import { devicePort, deviceProtocol } from '../core/devices.js';

/** @typedef {import('../core/devices.js').Device} Device */

/** @param {Device} device @param {string} filter "all", "favorites" or "recent" */
export function deviceMatchesFilter(device, filter) {
  if (filter === 'favorites') return device.favorite === true;
  if (filter === 'recent') return device.recent === true;
  return true;
}

/** The searched fields of a device, in the order they are joined. @param {Device} device */
function searchedFields(device) {
  return [
    device.hostname, device.managementIp, deviceProtocol(device), String(devicePort(device)),
    device.vendor, device.model, device.role, device.location, device.group,
    ...(Array.isArray(device.tags) ? device.tags : []),
  ];
}

/** The record fields the searched text is made from. */
const sourceKeys = /** @type {const} */ (['hostname', 'managementIp', 'connectionProtocol', 'connectionPort',
  'vendor', 'model', 'role', 'location', 'group']);

/**
 * The lower-cased joined text of each device searched so far, with the field values it was
 * made from: a keystroke searches thousands of devices, and joining and lower-casing their
 * fields each time would cost more than the search. A record whose fields changed since gets
 * a new text.
 * @type {WeakMap<Device, { source: unknown[], tags: unknown[], text: string }>}
 */
const searchTexts = new WeakMap();

/** @param {Device} device @param {{ source: unknown[], tags: unknown[] }} known @param {unknown[]} tags */
function unchangedSince(device, known, tags) {
  if (known.tags.length !== tags.length) return false;
  for (let i = 0; i < sourceKeys.length; i += 1) {
    if (device[sourceKeys[i]] !== known.source[i]) return false;
  }
  for (let i = 0; i < tags.length; i += 1) {
    if (tags[i] !== known.tags[i]) return false;
  }
  return true;
}

/** @param {Device} device */
function searchTextOf(device) {
  const known = searchTexts.get(device);
  const tags = Array.isArray(device.tags) ? device.tags : [];
  if (known && unchangedSince(device, known, tags)) return known.text;
  const text = searchedFields(device).map((f) => String(f ?? '')).join(' ').toLowerCase();
  searchTexts.set(device, { source: sourceKeys.map((key) => device[key]), tags: [...tags], text });
  return text;
}

/**
 * The lower-cased search text occurs in the device's fields joined with single blanks (so it
 * may match across two neighbouring fields); an empty search passes every device.
 * @param {Device} device @param {string} searchText
 */
export function deviceMatchesSearch(device, searchText) {
  if (!searchText) return true;
  return searchTextOf(device).includes(searchText.toLowerCase());
}

/**
 * @param {Device[]} devices @param {string} filter @param {string} searchText
 */
export function filteredDevices(devices, filter, searchText) {
  const wanted = searchText ? searchText.toLowerCase() : '';
  return devices.filter((d) => deviceMatchesFilter(d, filter) && (!wanted || searchTextOf(d).includes(wanted)));
}

/**
 * The device Enter in a search field takes: the selected one when it passes, else the first
 * that passes, else none.
 * @param {Device[]} devices @param {Device | null} selected @param {string} filter
 * @param {string} searchText
 */
export function visibleSelectedDevice(devices, selected, filter, searchText) {
  const passing = filteredDevices(devices, filter, searchText);
  if (selected && passing.includes(selected)) return selected;
  return passing[0] ?? null;
}
