// @ts-check
// What the device tree shows for the page's filter, search text and row limit: the groups in
// the order of their first device, the paging summary and the empty text. Kept apart from the
// drawing so that paging and grouping can be checked without a page.
import { deviceProtocolLabel, devicePort, isSshDevice } from '../core/devices.js';
import { addressWithPort } from '../core/host-address.js';
import { filteredDevices } from './filter.js';

/** @typedef {import('../core/devices.js').Device} Device */

/**
 * @param {Device[]} devices @param {{ filter: string, searchText: string, limit: number }} view
 * @returns {{ groups: { name: string, devices: Device[] }[], summary: string | null,
 *             empty: string | null, shown: number, total: number }}
 */
export function deviceTreeModel(devices, { filter, searchText, limit }) {
  const passing = filteredDevices(devices, filter, searchText);
  const shown = passing.slice(0, Math.max(0, limit));
  /** @type {Map<string, Device[]>} */
  const groups = new Map();
  for (const device of shown) {
    const name = String(device.group ?? '');
    const members = groups.get(name);
    if (members) members.push(device);
    else groups.set(name, [device]);
  }
  return {
    groups: [...groups].map(([name, members]) => ({ name, devices: members })),
    summary: shown.length < passing.length ? `Showing ${shown.length} of ${passing.length} devices` : null,
    empty: passing.length > 0 ? null : filter === 'all' ? 'No devices found' : `No ${filter} devices found`,
    shown: shown.length,
    total: passing.length,
  };
}

/**
 * The texts, labels and classes of one device row.
 * @param {Device} device @param {string | null} selectedId
 */
export function deviceRowView(device, selectedId) {
  const ssh = isSshDevice(device);
  const notConnectable = ssh && !device.credentialId;
  const favorite = device.favorite === true;
  return {
    active: device.id === selectedId,
    notConnectable,
    title: notConnectable ? 'No SSH credential assigned' : '',
    favoriteTitle: favorite ? 'Remove from favorites' : 'Add to favorites',
    favoriteLabel: favorite ? `Remove ${device.hostname} from favorites` : `Add ${device.hostname} to favorites`,
    favoriteIcon: favorite ? 'bi-star-fill' : 'bi-star',
    status: String(device.status ?? ''),
    name: String(device.hostname ?? ''),
    meta: `${addressWithPort(device.managementIp, devicePort(device))} - ${device.role ?? ''}`,
    badge: notConnectable ? null : deviceProtocolLabel(device),
    editLabel: `Edit ${device.hostname}`,
    deleteLabel: `Delete ${device.hostname}`,
  };
}
