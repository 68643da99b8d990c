// @ts-check
// The host-key dialog of the selected device (`hostKeyModal`): whether its SSH host key is
// trusted, and removing that trust.
import { addressWithPort } from '../core/host-address.js';
import { getSelectedDevice } from '../core/state.js';
import { byId, element, setText } from '../ui/dom.js';

/**
 * @typedef {{ deviceId: string, hostname: string, host: string, port: number, trusted: boolean,
 *   fingerprint?: string | null, createdAt?: string | null, updatedAt?: string | null }} HostKeyStatus
 */

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{ invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *           writeStatusLine: (text: string) => void, confirm: (text: string) => boolean }} deps
 */
export function createHostKeyDialog(state, { invoke, writeStatusLine, confirm }) {
  /** @type {(() => void) | null} */
  let removeHandler = null;

  /** @param {HostKeyStatus | null} status */
  function setRemoveButton(status) {
    const button = byId('hostKeyRemoveButton');
    if (!button) return;
    if (removeHandler) button.removeEventListener('click', removeHandler);
    removeHandler = null;
    button.hidden = !status;
    if (status) {
      removeHandler = () => void removeTrustedHostKey(status);
      button.addEventListener('click', removeHandler);
    }
  }

  /** @param {string} text */
  function showEntry(text) {
    byId('hostKeyDetails')?.replaceChildren(element('div', { className: 'history-empty', text }));
  }

  async function renderHostKeyDialog() {
    const device = getSelectedDevice(state);
    setText('hostKeySubtitle', device ? `${device.hostname} - ${device.managementIp}` : 'No device selected');
    setText('hostKeyStatus', device ? 'Loading' : 'No device');
    byId('hostKeyDetails')?.replaceChildren();
    if (!device) {
      showEntry('No device selected');
      setRemoveButton(null);
      return;
    }
    try {
      renderHostKeyStatus(await invoke('ssh_get_device_host_key', { deviceId: device.id }));
    } catch (error) {
      setText('hostKeyStatus', 'Unavailable');
      showEntry(String(error));
      setRemoveButton(null);
    }
  }

  /** @param {HostKeyStatus} status */
  function renderHostKeyStatus(status) {
    const details = byId('hostKeyDetails');
    if (!details) return;
    setText('hostKeySubtitle', `${status.hostname} - ${addressWithPort(status.host, status.port)}`);
    setText('hostKeyStatus', status.trusted ? 'Trusted' : 'Not trusted');
    const list = element('div', { className: 'host-key-properties' });
    /** @param {string} label @param {string} value @param {boolean} code */
    const row = (label, value, code = false) => {
      const line = element('div', { className: 'host-key-property' });
      line.append(element('span', { className: 'detail-label', text: label }), element(code ? 'code' : 'strong', { text: value }));
      list.append(line);
    };
    row('Host', addressWithPort(status.host, status.port));
    if (status.fingerprint) {
      row('Fingerprint', status.fingerprint, true);
      row('Trusted', String(status.updatedAt || status.createdAt || '-'));
    }
    details.replaceChildren(list);
    setRemoveButton(status.trusted ? status : null);
  }

  /** @param {HostKeyStatus} status */
  async function removeTrustedHostKey(status) {
    if (!confirm(`Remove trusted SSH host key for ${status.hostname} (${addressWithPort(status.host, status.port)})?`)) return;
    try {
      await invoke('ssh_remove_device_host_key', { deviceId: status.deviceId });
      writeStatusLine(`Removed trusted host key: ${addressWithPort(status.host, status.port)}`);
    } catch (error) {
      writeStatusLine(`Host key removal failed: ${error}`);
    }
    await renderHostKeyDialog();
  }

  return { renderHostKeyDialog, renderHostKeyStatus };
}
