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

/**
 * The record fields a searched text was made from, read by name: a keystroke checks them on
 * thousands of devices, and fixed property reads stay fast where reads by a computed key do not.
 * @param {Device} device
 */
function sourceOf(device) {
  const tags = Array.isArray(device.tags) ? device.tags : [];
  return {
    hostname: device.hostname, managementIp: device.managementIp, connectionProtocol: device.connectionProtocol,
    connectionPort: device.connectionPort, vendor: device.vendor, model: device.model, role: device.role,
    location: device.location, group: device.group, tags: [...tags],
  };
}

/** @param {Device} device @param {ReturnType<typeof sourceOf>} known */
function unchangedSince(device, known) {
  if (device.hostname !== known.hostname || device.managementIp !== known.managementIp
    || device.connectionProtocol !== known.connectionProtocol || device.connectionPort !== known.connectionPort
    || device.vendor !== known.vendor || device.model !== known.model || device.role !== known.role
    || device.location !== known.location || device.group !== known.group) return false;
  const tags = Array.isArray(device.tags) ? device.tags : [];
  if (tags.length !== known.tags.length) return false;
  for (let i = 0; i < tags.length; i += 1) {
    if (tags[i] !== known.tags[i]) return false;
  }
  return true;
}

/**
 * The lower-cased joined text of each device searched so far, with the field values it was
 * made from: a keystroke searches thousands of devices, and joining and lower-casing their
 * fields each time would cost more than the search. A record whose fields changed since gets
 * a new text.
 * @type {WeakMap<Device, { source: ReturnType<typeof sourceOf>, text: string }>}
 */
const searchTexts = new WeakMap();

/** @param {Device} device @returns {string} */
export function searchTextOf(device) {
  const known = searchTexts.get(device);
  if (known && unchangedSince(device, known.source)) return known.text;
  const text = searchedFields(device).map((f) => String(f ?? '')).join(' ').toLowerCase();
  searchTexts.set(device, { source: sourceOf(device), text });
  return text;
}

/** Stands between two devices' texts in a list's joined text. */
const between = '\n';

/**
 * One list's texts joined in list order, with the offset each device's text starts at: one
 * scan of the joined text finds the matches of a search far faster than a test per device.
 * @type {WeakMap<Device[], { texts: string[], joined: string, starts: number[] }>}
 */
const joinedLists = new WeakMap();

/** @param {Device[]} devices */
function joinedListOf(devices) {
  const known = joinedLists.get(devices);
  const texts = new Array(devices.length);
  let same = known !== undefined && known.texts.length === devices.length;
  for (let i = 0; i < devices.length; i += 1) {
    texts[i] = searchTextOf(devices[i]);
    if (same && texts[i] !== known?.texts[i]) same = false;
  }
  if (same && known) return known;
  const starts = [];
  let offset = 0;
  for (const text of texts) {
    starts.push(offset);
    offset += text.length + between.length;
  }
  const joined = { texts, joined: texts.join(between), starts };
  joinedLists.set(devices, joined);
  return joined;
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
