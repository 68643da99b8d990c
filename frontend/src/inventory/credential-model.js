// @ts-check
// The credential picker's label and menu, and the secret dialog's choice of credential and its
// texts, from the page state alone.
import { transientCredentialId } from '../core/constants.js';
import { isDeletableCredential } from '../core/credentials.js';
import { isSshDevice } from '../core/devices.js';

/**
 * @typedef {{ id: string, label?: string, usedCount?: number, canDelete?: boolean }} Credential
 * @typedef {import('../core/devices.js').Device} Device
 */

/** The secret status of a stored login (the back end's wording for the store). */
export const storedSecretStatus = 'Stored in Windows Credential Manager';

/** The label, or the id when the label is empty. @param {Credential} credential */
export function credentialText(credential) {
  return String(credential.label || credential.id);
}

/**
 * The picker's label, value, menu items and whether the button is disabled.
 * @param {Device | null} device @param {Credential[]} credentials @param {boolean} connected
 */
export function credentialPickerModel(device, credentials, connected) {
  const c = device?.credentialId ? String(device.credentialId) : '';
  const ssh = device !== null && isSshDevice(device);
  const known = credentials.find((credential) => credential.id === c) ?? null;
  const label = !ssh ? 'Manual Telnet login' : known ? credentialText(known) : c || 'No SSH credential';
  const items = [
    { id: '', text: 'No SSH credential', title: 'No SSH credential' },
    ...credentials.map((credential) => ({ id: String(credential.id), text: credentialText(credential), title: String(credential.id) })),
  ];
  if (c && !known) items.push({ id: c, text: c, title: c });
  return {
    label,
    value: c,
    items: items.map((item) => ({ ...item, active: item.id === c })),
    disabled: device === null || !ssh || connected,
  };
}

/**
 * The selected device's credential: its record, or {id, label: id} when the list lacks it,
 * or none.
 * @param {Device | null} device @param {Credential[]} credentials @returns {Credential | null}
 */
export function selectedDeviceCredential(device, credentials) {
  const id = device?.credentialId;
  if (!id) return null;
  return credentials.find((c) => c.id === id) ?? { id, label: id };
}

/**
 * The credential the dialog shows: the current one while it is listed, else the selected
 * device's credential, else the first credential, else none. A device credential that is
 * not listed leaves the dialog on none, so a login typed there cannot land elsewhere.
 * @param {string | null} currentId @param {Device | null} device @param {Credential[]} credentials
 * @returns {string | null}
 */
export function dialogCredentialId(currentId, device, credentials) {
  if (currentId && credentials.some((c) => c.id === currentId)) return currentId;
  const fromDevice = selectedDeviceCredential(device, credentials);
  if (fromDevice) return fromDevice.id;
  return credentials[0]?.id ?? null;
}

/** @param {Credential | null} credential */
export function credentialUsageText(credential) {
  if (!credential) return '-';
  const n = Number(credential.usedCount ?? 0) || 0;
  return n === 1 ? 'Assigned to 1 device' : `Assigned to ${n} devices`;
}

/**
 * The dialog's static view of a credential (before its secret status is known).
 * @param {Credential | null} credential
 */
export function secretDialogView(credential) {
  if (!credential) {
    return {
      subtitle: 'No credential selected', label: '', labelDisabled: true, usage: '-',
      status: 'Unavailable', target: '-', showDelete: false, loginDisabled: true,
    };
  }
  return {
    subtitle: String(credential.id),
    label: credentialText(credential),
    labelDisabled: false,
    usage: credentialUsageText(credential),
    status: 'Loading',
    target: '-',
    showDelete: isDeletableCredential(credential),
    loginDisabled: credential.id === transientCredentialId,
  };
}

/**
 * The status, target and remove button after `credential_secret_status` answered.
 * @param {{ ok: true, answer: any } | { ok: false, error: unknown }} outcome
 */
export function secretStatusView(outcome) {
  if (!outcome.ok) return { status: 'Unavailable', target: String(outcome.error), showRemove: false };
  const available = outcome.answer?.available === true;
  return {
    status: available ? storedSecretStatus : 'Not stored',
    target: outcome.answer?.target ? String(outcome.answer.target) : '-',
    showRemove: available,
  };
}
