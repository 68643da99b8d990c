// @ts-check
// The lower-cased text a device is searched by (its searched fields joined with single blanks)
// and the search of a whole device list, kept fast for a keystroke over thousands of devices.
import { devicePort, deviceProtocol } from '../core/devices.js';

/** @typedef {import('../core/devices.js').Device} Device */

/** The searched fields of a device, in the order they are joined. @param {Device} device */
function searchedFields(device) {
  return [
    device.hostname, device.managementIp, deviceProtocol(device), String(devicePort(device)),
    device.vendor, device.model, device.role, device.location, device.group,
    ...(Array.isArray(device.tags) ? device.tags : []),
  ];
}

/** The text a device is searched by. @param {Device} device @returns {string} */
export function searchTextOf(device) {
  return searchedFields(device).map((f) => String(f ?? '')).join(' ').toLowerCase();
}

/** How many record fields, besides the tags, a search text is made from. */
const fieldCount = 9;

/**
 * Copies the record fields a search text is made from into `into` from `at`. They are read
 * by name: a keystroke checks them on thousands of devices, and fixed property reads stay
 * fast where reads by a computed key do not.
 * @param {Device} device @param {unknown[]} into @param {number} at
 */
function copyFields(device, into, at) {
  into[at] = device.hostname;
  into[at + 1] = device.managementIp;
  into[at + 2] = device.connectionProtocol;
  into[at + 3] = device.connectionPort;
  into[at + 4] = device.vendor;
  into[at + 5] = device.model;
  into[at + 6] = device.role;
  into[at + 7] = device.location;
  into[at + 8] = device.group;
}

/** @param {Device} device @param {unknown[]} values @param {number} at */
function sameFields(device, values, at) {
  return device.hostname === values[at] && device.managementIp === values[at + 1]
    && device.connectionProtocol === values[at + 2] && device.connectionPort === values[at + 3]
    && device.vendor === values[at + 4] && device.model === values[at + 5] && device.role === values[at + 6]
    && device.location === values[at + 7] && device.group === values[at + 8];
}

/** A copy of the device's tags, null when it has none. @param {Device} device @returns {unknown[] | null} */
function copyTags(device) {
  return Array.isArray(device.tags) && device.tags.length > 0 ? [...device.tags] : null;
}

/** @param {Device} device @param {unknown[] | null} copy */
function sameTags(device, copy) {
  const { tags } = device;
  if (!Array.isArray(tags) || tags.length === 0) return copy === null;
  if (copy === null || copy.length !== tags.length) return false;
  for (let i = 0; i < tags.length; i += 1) {
    if (tags[i] !== copy[i]) return false;
  }
  return true;
}

/** Stands between two devices' texts in a list's joined text. */
const between = '\n';

/**
 * @typedef {{ members: Device[], values: unknown[], tags: (unknown[] | null)[], texts: string[],
 *   joined: string, starts: number[] }} JoinedList
 */

/**
 * One list's texts joined in list order, with the offset each device's text starts at: one
 * scan of the joined text finds the matches of a search far faster than a test per device,
 * and joining and lower-casing thousands of devices' fields on each keystroke would cost more
 * than the search. The list keeps the fields its texts were made from side by side, so
 * checking that no device changed since reads them in one sweep; a change makes it anew.
 * @type {WeakMap<Device[], JoinedList>}
 */
const joinedLists = new WeakMap();

/** @param {Device[]} devices @param {JoinedList | undefined} known */
function unchangedList(devices, known) {
  if (!known || known.members.length !== devices.length) return false;
  for (let i = 0; i < devices.length; i += 1) {
    const device = devices[i];
    if (device !== known.members[i] || !sameFields(device, known.values, i * fieldCount)
      || !sameTags(device, known.tags[i])) return false;
  }
  return true;
}

/** @param {Device[]} devices @returns {JoinedList} */
function joinedListOf(devices) {
  const known = joinedLists.get(devices);
  if (known && unchangedList(devices, known)) return known;
  const values = new Array(devices.length * fieldCount);
  const starts = new Array(devices.length);
  const texts = devices.map(searchTextOf);
  let offset = 0;
  texts.forEach((text, i) => {
    copyFields(devices[i], values, i * fieldCount);
    starts[i] = offset;
    offset += text.length + between.length;
  });
  const list = { members: [...devices], values, tags: devices.map(copyTags), texts, joined: texts.join(between), starts };
  joinedLists.set(devices, list);
  return list;
}
/** The index of the device whose text holds `offset`. @param {number[]} starts @param {number} offset */
function deviceAt(starts, offset) {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= offset) low = middle;
    else high = middle - 1;
  }
  return low;
}

/**
 * The devices, in list order, whose search text holds `wanted` (already lower-cased).
 * @param {Device[]} devices @param {string} wanted
 */
export function devicesContaining(devices, wanted) {
  // A field may hold a line break, and a search holding one could span two devices' texts.
  if (wanted.includes(between)) return devices.filter((d) => searchTextOf(d).includes(wanted));
  const { joined, starts, texts } = joinedListOf(devices);
  /** @type {Device[]} */
  const found = [];
  let at = joined.indexOf(wanted);
  while (at !== -1) {
    const index = deviceAt(starts, at);
    found.push(devices[index]);
    at = joined.indexOf(wanted, starts[index] + texts[index].length + between.length);
  }
  return found;
}
