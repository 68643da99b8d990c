// @ts-check
// The decisions of a connect request: which tab it runs in and how the device logs in.
import { transientCredentialId } from '../core/constants.js';
import { isSshDevice } from '../core/devices.js';

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {{ device: Device | null, sshState: string, workSessionId?: string | null }} PlanTab
 * @typedef {{ id: string }} WorkSession
 */

/**
 * How the device logs in: Telnet needs nothing; SSH uses its stored credential, or asks at
 * connect time for "ask-at-connect"; an SSH device without credential is refused.
 * @param {Device} device
 * @returns {{ kind: 'telnet' } | { kind: 'transient' } | { kind: 'credential', credentialId: string }
 *   | { kind: 'refused', line: string }}
 */
export function loginChoice(device) {
  if (!isSshDevice(device)) return { kind: 'telnet' };
  if (!device.credentialId) return { kind: 'refused', line: `${device.hostname} does not have an SSH credential yet.` };
  if (device.credentialId === transientCredentialId) return { kind: 'transient' };
  return { kind: 'credential', credentialId: device.credentialId };
}

/**
 * Chooses the tab of a connect request and the device it connects, activating or creating tabs
 * through `ops` on the way. Ends with `{ done: result }` when the request is settled without a
 * connect (an existing session brought forward, or refused with a line), else with the tab and
 * device to connect.
 * @template {PlanTab} T
 * @param {{ reuseActiveTab?: boolean, device?: Device | null }} request
 * @param {{ tabs(): T[], activeTab(): T | null, selectedDevice(): Device | null,
 *           storedDevice(device: Device): Device, activeWorkSession: WorkSession | null }} view
 *   storedDevice gives the inventory's record of the device as it is now (the device itself when
 *   the inventory no longer holds it).
 * @param {{ activate(tab: T): void, create(title: string, device: Device | null): T | null,
 *           write(tab: T, line: string): void,
 *           attachToWorkSession(tab: T, ws: WorkSession, device: Device): boolean }} ops
 *   attachToWorkSession links the tab to the device's link in the Work Session and answers
 *   whether there was one.
 * @returns {{ done: boolean } | { tab: T, device: Device }}
 */
export function chooseConnectTab(request, view, ops) {
  const reuse = request.reuseActiveTab === true;
  const ws = view.activeWorkSession;
  let tab = view.activeTab();
  let device = request.device ?? (reuse ? tab?.device ?? null : view.selectedDevice());
  const sameDevice = (/** @type {T | null} */ t) => Boolean(device && t?.device && t.device.id === device.id);

  if (ws && device) {
    const attached = view.tabs().find((t) => t.workSessionId === ws.id && sameDevice(t));
    if (attached && attached !== tab) {
      ops.activate(attached);
      tab = attached;
      if (attached.sshState !== 'disconnected') return { done: true };
    }
  }
  if (!reuse && device?.id && !sameDevice(tab)) {
    const existing = view.tabs().find((t) => sameDevice(t));
    if (existing) {
      ops.activate(existing);
      tab = existing;
    } else {
      tab = ops.create(device.hostname, device);
      if (!tab) return { done: false };
    }
  }
  if (ws && device && tab && sameDevice(tab) && ops.attachToWorkSession(tab, ws, device)) {
    ops.activate(tab);
    if (tab.sshState !== 'disconnected') return { done: true };
  }
  if (!reuse && tab && sameDevice(tab) && tab.sshState !== 'disconnected') return { done: true };
  if (view.tabs().length === 0 || !tab) {
    tab = ops.create(device?.hostname ?? 'Local', device);
    if (!tab) return { done: false };
  }
  if (tab.sshState !== 'disconnected') {
    if (reuse) {
      ops.write(tab, 'Terminal session is not ready for a new connection.');
      return { done: false };
    }
    tab = ops.create(device?.hostname ?? 'Local', device);
    if (!tab) return { done: false };
  }
  ops.activate(tab);
  const target = tab.device ?? device ?? view.selectedDevice();
  if (!target) {
    ops.write(tab, 'No device is available in the inventory.');
    return { done: false };
  }
  // A tab keeps the device as it was at its last connect; a credential assigned or a port
  // changed since then must count for the next one.
  return { tab, device: view.storedDevice(target) };
}
