// @ts-check
// Questions about the open tabs, answered from the page state alone.
import { deviceProtocolLabel, isSshDevice } from '../core/devices.js';
import { transientCredentialId } from '../core/constants.js';
import { isDeletableCredential } from '../core/credentials.js';
import { getActiveTab, getSelectedDevice } from '../core/state.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 */

/** The tab of `splitTabId`, unless it is missing or is the active tab. @param {PageState} state */
export function getSplitTab(state) {
  const active = getActiveTab(state);
  const split = state.terminalTabs.find((tab) => tab.id === state.splitTabId) ?? null;
  return split && split !== active ? split : null;
}

/** The active tab and the split tab, those that exist. @param {PageState} state */
export function getVisibleTabs(state) {
  return [getActiveTab(state), getSplitTab(state)].filter((tab) => tab !== null);
}

/** Some tab is not "disconnected". @param {PageState} state */
export function hasOpenTerminalSession(state) {
  return state.terminalTabs.some((tab) => tab.sshState !== 'disconnected');
}

/** @param {PageState} state @param {string | null | undefined} deviceId */
export function isDeviceConnected(state, deviceId) {
  if (!deviceId) return false;
  return state.terminalTabs.some((tab) => tab.device?.id === deviceId && tab.sshState !== 'disconnected');
}

/** @param {PageState} state */
export function isSelectedDeviceConnected(state) {
  return isDeviceConnected(state, getSelectedDevice(state)?.id);
}

/** @param {TerminalTab} tab */
export function tabDisplayName(tab) {
  return tab.device?.hostname || tab.title || 'local tab';
}

/**
 * A tab title in two parts for a bar that may cut it: the head gives way first, the tail (its
 * last characters) always shows, so that devices named alike ("sao-acc-sw01", "sao-acc-sw02")
 * stay apart in tabs too narrow for the whole name.
 * @param {string} title
 */
export function tabTitleParts(title) {
  const chars = [...title];
  const kept = Math.min(6, Math.floor(chars.length / 2));
  return { head: chars.slice(0, chars.length - kept).join(''), tail: chars.slice(chars.length - kept).join('') };
}

/** @param {TerminalTab} tab */
export function tabTerminalLinkId(tab) {
  return tab.workSessionLinkSessionId || tab.workSessionTabId || tab.sessionId || null;
}

/**
 * Whether activating `next` after `previous` switches the Work Session's focus to another
 * device, Work Session or terminal link.
 * @param {TerminalTab | null} previous @param {TerminalTab | null} next
 */
export function isWorkSessionFocusSwitch(previous, next) {
  if (!previous || !next || previous === next || !next.workSessionId || !next.device) return false;
  return previous.device?.id !== next.device.id || previous.workSessionId !== next.workSessionId
    || tabTerminalLinkId(previous) !== tabTerminalLinkId(next);
}

/** @param {TerminalTab | null} tab */
export function tabProtocolLabel(tab) {
  return tab?.device ? deviceProtocolLabel(tab.device) : 'TERMINAL';
}

/**
 * What the device header and tab-bar controls show.
 * @param {PageState} state
 */
export function headerControls(state) {
  const active = getActiveTab(state);
  const device = getSelectedDevice(state);
  const telnet = device !== null && !isSshDevice(device);
  const connected = isSelectedDeviceConnected(state);
  const busy = active?.sshState === 'connecting' || active?.sshState === 'disconnecting';
  const openSession = hasOpenTerminalSession(state);
  const deletable = state.inventoryCredentials
    .filter(isDeletableCredential)
    .map((c) => ({ id: String(c.id), label: String(c.label || c.id) }));
  const split = getSplitTab(state) !== null;
  return {
    connectDisabled: busy || device === null || (!telnet && !device.credentialId),
    disconnectDisabled: active?.sshState !== 'connected',
    credentialSelectDisabled: device === null || telnet || connected,
    credentialSecretDisabled: device === null || telnet || connected || !device.credentialId
      || device.credentialId === transientCredentialId,
    deletableCredentials: deletable,
    deleteUnusedDisabled: deletable.length === 0 || openSession,
    deleteUnusedTitle: openSession ? 'Disconnect remote sessions before deleting credentials'
      : deletable.length === 0 ? 'No unused credentials to delete' : 'Delete unused credential',
    splitDisabled: state.terminalTabs.length < 2,
    splitActive: split,
    splitTitle: split ? 'Close split view' : 'Split terminal view',
  };
}
