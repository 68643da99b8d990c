// @ts-check
// What the page derives from an inventory device record.
import { defaultPorts } from './constants.js';

/**
 * @typedef {{
 *   id: string, hostname: string, managementIp: string, connectionProtocol?: string,
 *   connectionPort?: number | string | null, credentialId?: string | null,
 *   vendor?: string, model?: string, role?: string, location?: string, os?: string,
 *   uptime?: string, status?: string, group?: string, tags?: string[],
 *   favorite?: boolean, recent?: boolean,
 *   health?: { bgpValue?: string, bgpStatus?: string, isisValue?: string, isisStatus?: string,
 *              cpu?: string, memory?: string }
 * }} Device
 */

/**
 * "telnet" when the device's connectionProtocol is "telnet", else "ssh" (also for none).
 * @param {Partial<Device> | null | undefined} device
 * @returns {'ssh' | 'telnet'}
 */
export function deviceProtocol(device) {
  return device?.connectionProtocol === 'telnet' ? 'telnet' : 'ssh';
}

/** @param {Partial<Device> | null | undefined} device */
export function deviceProtocolLabel(device) {
  return deviceProtocol(device).toUpperCase();
}

/**
 * The stored port as a number, or the protocol's default when it is empty, zero or not a
 * number.
 * @param {Partial<Device> | null | undefined} device
 */
export function devicePort(device) {
  const raw = device?.connectionPort;
  const port = raw === null || raw === undefined || raw === '' ? 0 : Number(raw);
  return Number.isFinite(port) && port !== 0 ? port : defaultPorts[deviceProtocol(device)];
}

/** @param {Partial<Device> | null | undefined} device */
export function isSshDevice(device) {
  return deviceProtocol(device) === 'ssh';
}

/** "{vendor} {model} - {role} - {location}" @param {Partial<Device>} device */
export function deviceSubtitle(device) {
  return `${device.vendor ?? ''} ${device.model ?? ''} - ${device.role ?? ''} - ${device.location ?? ''}`;
}

/**
 * @template {{ id: string }} T
 * @param {T[]} devices @param {string | null | undefined} id
 * @returns {T | null}
 */
export function findDeviceById(devices, id) {
  if (!id) return null;
  return devices.find((device) => device.id === id) ?? null;
}

/**
 * The selection after an inventory load: kept when that device is still listed, else the
 * first device's id, else none.
 * @param {{ id: string }[]} devices @param {string | null} selectedId
 */
export function keptSelection(devices, selectedId) {
  if (selectedId && devices.some((device) => device.id === selectedId)) return selectedId;
  return devices[0]?.id ?? null;
}

/** The BGP value as the header shows it: its first " / " becomes "/". @param {unknown} value */
export function bgpDisplayValue(value) {
  return String(value ?? '').replace(' / ', '/');
}
