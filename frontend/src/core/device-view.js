// @ts-check
// The texts of the device header, the status bar and the overview dialog for the selected
// device, by element id. The DOM side only copies them into the elements.
import { bgpDisplayValue, devicePort, deviceProtocolLabel, deviceSubtitle, isSshDevice } from './devices.js';
import { addressWithPort } from './host-address.js';

/** @typedef {import('./devices.js').Device} Device */

/** Ids that show "-" when no device is selected. */
const dashedWithoutDevice = [
  'overviewManagementIp', 'connectionProtocolLabel', 'statusbarProtocol', 'overviewConnection',
  'overviewVendor', 'overviewModel', 'overviewRole', 'overviewLocation', 'overviewOs',
  'overviewUptime', 'overviewBgpValue', 'overviewBgpStatus', 'overviewIsisValue',
  'overviewCpuValue', 'overviewMemoryValue',
];

/**
 * @param {Device | null} device
 * @returns {{
 *   texts: Record<string, string>,
 *   hostKey: { disabled: boolean, title: string } | null,
 *   status: { online: boolean, label: string } | null
 * }}
 */
export function selectedDeviceView(device) {
  if (!device) {
    /** @type {Record<string, string>} */
    const texts = {
      headerHostname: 'No device',
      headerSubtitle: 'Inventory is empty',
      statusbarHostname: 'No device',
      statusbarVendor: '-',
      statusbarBgp: '-',
      statusbarIsis: 'ISIS -',
      overviewTitle: 'No device',
      overviewSubtitle: 'Inventory is empty',
    };
    for (const id of dashedWithoutDevice) texts[id] = '-';
    return { texts, hostKey: null, status: null };
  }
  const health = device.health ?? {};
  const text = (/** @type {unknown} */ value) => String(value ?? '');
  const protocol = deviceProtocolLabel(device);
  const ssh = isSshDevice(device);
  const online = device.status === 'online';
  return {
    texts: {
      headerHostname: text(device.hostname),
      headerSubtitle: deviceSubtitle(device),
      overviewTitle: text(device.hostname),
      overviewSubtitle: deviceSubtitle(device),
      statusbarHostname: text(device.hostname),
      statusbarVendor: text(device.vendor),
      statusbarBgp: bgpDisplayValue(health.bgpValue),
      overviewBgpValue: bgpDisplayValue(health.bgpValue),
      statusbarIsis: `ISIS ${text(health.isisStatus)}`,
      overviewManagementIp: text(device.managementIp),
      connectionProtocolLabel: protocol,
      statusbarProtocol: protocol,
      overviewConnection: `${protocol} ${addressWithPort(text(device.managementIp), devicePort(device))}`,
      overviewVendor: text(device.vendor),
      overviewModel: text(device.model),
      overviewRole: text(device.role),
      overviewLocation: text(device.location),
      overviewOs: text(device.os),
      overviewUptime: text(device.uptime),
      overviewBgpStatus: text(health.bgpStatus),
      overviewIsisValue: text(health.isisValue),
      overviewCpuValue: text(health.cpu),
      overviewMemoryValue: text(health.memory),
    },
    hostKey: {
      disabled: !ssh,
      title: ssh ? 'Selected device host key' : 'Telnet does not use SSH host keys',
    },
    status: { online, label: online ? 'Online' : 'Offline' },
  };
}
