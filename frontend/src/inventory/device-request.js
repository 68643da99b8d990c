// @ts-check
// The save request of a device, built from a record with overrides or read from the editor's
// fields, and the editor's port that follows the protocol.
import { defaultPorts, transientCredentialId } from '../core/constants.js';
import { devicePort, deviceProtocol } from '../core/devices.js';

/** @typedef {import('../core/devices.js').Device} Device */

/** @param {string} protocol */
export function defaultPortOf(protocol) {
  return protocol === 'telnet' ? defaultPorts.telnet : defaultPorts.ssh;
}

/**
 * Every key of the save request: the override when one is given (an empty text counts as
 * given), else the device's value, else the default.
 * @param {Partial<Device> | null | undefined} device @param {Record<string, unknown>} [overrides]
 */
export function buildDeviceSaveRequest(device, overrides = {}) {
  const d = device ?? {};
  /** @param {string} key @param {() => unknown} fallback */
  const pick = (key, fallback) => {
    if (Object.prototype.hasOwnProperty.call(overrides, key) && overrides[key] !== undefined) return overrides[key];
    const own = /** @type {Record<string, unknown>} */ (d)[key];
    return own !== undefined && own !== null ? own : fallback();
  };
  return {
    id: pick('id', () => null),
    hostname: pick('hostname', () => ''),
    managementIp: pick('managementIp', () => ''),
    connectionProtocol: pick('connectionProtocol', () => deviceProtocol(d)),
    connectionPort: pick('connectionPort', () => devicePort(d)),
    vendor: pick('vendor', () => ''),
    model: pick('model', () => ''),
    role: pick('role', () => ''),
    location: pick('location', () => ''),
    os: pick('os', () => ''),
    uptime: pick('uptime', () => ''),
    status: pick('status', () => 'online'),
    group: pick('group', () => 'Manual'),
    credentialId: pick('credentialId', () => null),
    tags: pick('tags', () => []),
  };
}

/**
 * The request of a quick open: the device of that hostname (letter case ignored) keeps what it
 * has and takes the typed hostname, address and, when one was typed with the address, port; a
 * new one asks for the login at connect.
 * @param {Device[]} devices @param {string} hostname @param {string} managementIp
 * @param {number | null} [port]
 */
export function quickOpenRequest(devices, hostname, managementIp, port = null) {
  const wanted = hostname.toLowerCase();
  const found = devices.find((d) => String(d.hostname ?? '').toLowerCase() === wanted) ?? null;
  return buildDeviceSaveRequest(found, {
    hostname, managementIp, credentialId: found?.credentialId || transientCredentialId,
    ...(port === null ? {} : { connectionPort: port }),
  });
}

/**
 * The port after the protocol select changed: an empty port, 0 or the default of the protocol
 * that was left becomes the new protocol's default; a port the engineer typed stays.
 * @param {string} port the field's text @param {string} protocol the new value
 */
export function portAfterProtocolChange(port, protocol) {
  const left = protocol === 'telnet' ? defaultPorts.ssh : defaultPorts.telnet;
  const text = port.trim();
  if (text === '' || Number(text) === 0 || Number(text) === left) return String(defaultPortOf(protocol));
  return port;
}

/**
 * @typedef {{ id: string, hostname: string, managementIp: string, connectionProtocol: string,
 *   connectionPort: string, vendor: string, model: string, role: string, location: string,
 *   os: string, uptime: string, group: string, status: string, credentialId: string,
 *   tags: string }} EditorFields
 */

/** The editor's fields (texts) for a device, or for a new one. @param {Device | null} device @returns {EditorFields} */
export function editorFieldsOf(device) {
  const text = (/** @type {unknown} */ v) => (v === undefined || v === null ? '' : String(v));
  return {
    id: text(device?.id),
    hostname: text(device?.hostname),
    managementIp: text(device?.managementIp),
    connectionProtocol: deviceProtocol(device),
    connectionPort: String(device ? devicePort(device) : defaultPorts.ssh),
    vendor: text(device?.vendor),
    model: text(device?.model),
    role: text(device?.role),
    location: text(device?.location),
    os: text(device?.os),
    uptime: text(device?.uptime),
    group: text(device?.group),
    status: text(device?.status) || 'online',
    credentialId: text(device?.credentialId),
    tags: Array.isArray(device?.tags) ? device.tags.join(', ') : '',
  };
}

/** The statuses the editor lists; the back end takes any text. */
export const listedDeviceStatuses = /** @type {const} */ (['online', 'offline']);

/**
 * The editor's status choices for a device: the listed ones, then the device's own status when
 * it is another (an imported "decommissioning"), so that a save leaves it as it is.
 * @param {string} status the editor's status field for the device
 * @returns {string[]}
 */
export function deviceStatusChoices(status) {
  const listed = /** @type {readonly string[]} */ (listedDeviceStatuses);
  return status && !listed.includes(status) ? [...listed, status] : [...listed];
}

/** The save request read from the editor's fields, each trimmed. @param {EditorFields} fields */
export function readDeviceEditorFields(fields) {
  const f = /** @type {Record<string, string>} */ (Object.fromEntries(
    Object.entries(fields).map(([k, v]) => [k, String(v ?? '').trim()])));
  const protocol = f.connectionProtocol || 'ssh';
  return {
    id: f.id || null,
    hostname: f.hostname,
    managementIp: f.managementIp,
    connectionProtocol: protocol,
    connectionPort: f.connectionPort === '' ? defaultPortOf(protocol) : Number(f.connectionPort),
    vendor: f.vendor,
    model: f.model,
    role: f.role,
    location: f.location,
    os: f.os,
    uptime: f.uptime,
    group: f.group,
    status: f.status || 'online',
    credentialId: f.credentialId || null,
    tags: f.tags.split(',').map((t) => t.trim()).filter((t) => t !== ''),
  };
}

/**
 * The editor's title and subtitle.
 * @param {Device | null} device @param {{ title?: string, subtitle?: string }} given
 */
export function editorHeading(device, given = {}) {
  return {
    title: given.title || (device ? 'Edit device' : 'New device'),
    subtitle: given.subtitle || (device ? `${device.hostname} - ${device.managementIp}` : 'Inventory'),
  };
}
