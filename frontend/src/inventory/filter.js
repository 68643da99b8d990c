// @ts-check
// Which devices pass the device panel's quick filter and the search text.
import { devicesContaining, searchTextOf } from './search-text.js';

/** @typedef {import('../core/devices.js').Device} Device */

/** @param {Device} device @param {string} filter "all", "favorites" or "recent" */
export function deviceMatchesFilter(device, filter) {
  if (filter === 'favorites') return device.favorite === true;
  if (filter === 'recent') return device.recent === true;
  return true;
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
  const searched = searchText ? devicesContaining(devices, searchText.toLowerCase()) : devices;
  if (filter !== 'all') return searched.filter((d) => deviceMatchesFilter(d, filter));
  return searched === devices ? [...devices] : searched;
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
