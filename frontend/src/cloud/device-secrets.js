// @ts-check
// The secrets that network devices write in their configurations and take on their command
// lines without any of the redaction's marker words: SNMP community strings, key strings,
// pre-shared keys (IKE and wireless), SNMPv3 users' pass phrases, HSRP, VRRP and NHRP
// authentication strings, and the keys of TACACS+, RADIUS (and its dynamic authorization), IKE, OSPF and NTP, in the forms of
// Cisco IOS, NX-OS, Junos and Arista EOS. The back end applies the same rule
// (src/cloud/device_secret_markers.h); tests/fixtures/sensitive-text-cases.json holds the cases
// both are tested against. The short forms devices also take are abbreviated-device-commands.js's.
// Written as a scan, not patterns, so that it stays linear in the
// text and reads like its twin. Pure.

import { setsDeviceSecretAbbreviated } from './abbreviated-device-commands.js';

// Anywhere, inside longer words too ("pre-shared-key", "hello-authentication-key").
const KEY_WORDS = ['key-string', 'shared-key', 'authentication-key', 'message-digest-key', 'server-key'];
const DEVICE_WORDS = ['key', 'snmp', 'community', 'authentication', 'wpa-psk'];
// A line that names one of these takes the key as any value after "key".
const KEY_CONTEXTS = ['tacacs-server', 'radius-server', 'isakmp'];
// A line that names one of these (HSRP, VRRP, GLBP) takes its plain-text authentication string
// as the value after "authentication".
// NHRP's network-wide password ("ip nhrp authentication X") takes the same form.
const GROUP_CONTEXTS = ['standby', 'vrrp', 'glbp', 'nhrp'];

/** @param {string} c */
const isBlank = (c) => c === ' ' || c === '\t';
/** @param {string} c */
const isDigit = (c) => c >= '0' && c <= '9';
// The characters of a configuration word ("key" in "pubkey" or "key-chain" is none).
/** @param {string} c */
const isWordChar = (c) => (c >= 'a' && c <= 'z') || isDigit(c) || c === '_' || c === '-';

/** One line (folded, without its end): its rules never look past it. */
class Line {
  /** @param {string} text */
  constructor(text) { this.text = text; }

  /** @param {number} pos */
  afterBlanks(pos) {
    let at = pos;
    while (at < this.text.length && isBlank(this.text[at])) at += 1;
    return at;
  }

  /**
   * Where the value after the blanks at `pos` starts, or -1 when none follows (no blank,
   * nothing after the blanks, or a show command's filter).
   * @param {number} pos
   */
  valueAfter(pos) {
    const value = this.afterBlanks(pos);
    return value === pos || value === this.text.length || this.text[value] === '|' ? -1 : value;
  }

  /** @param {number} pos @param {string} [stops] */
  tokenEnd(pos, stops = '') {
    let at = pos;
    while (at < this.text.length && !isBlank(this.text[at]) && !stops.includes(this.text[at])) at += 1;
    return at;
  }

  /** "snmp community X", "snmp-server community X", "snmp-server host H ...", "snmp-server user U ..." @param {number} pos */
  snmpCommunityAt(pos) {
    let at = pos + 4;
    const server = this.text.startsWith('-server', at);
    if (server) at += 7;
    const word = this.afterBlanks(at);
    if (word === at) return false;
    if (this.text.startsWith('community', word)) return this.valueAfter(word + 9) >= 0;
    if (!server) return false;
    return (this.text.startsWith('host', word) || this.text.startsWith('user', word)) && this.valueAfter(word + 4) >= 0;
  }

  /** "community X {" or "community X;" starting the line (Junos' SNMP community). @param {number} pos */
  junosCommunityAt(pos) {
    const value = this.valueAfter(pos + 9);
    if (value < 0) return false;
    const end = this.tokenEnd(value, '|{;');
    if (end === value) return false;
    const after = this.text[this.afterBlanks(end)];
    return after === '{' || after === ';';
  }

  /**
   * "authentication text X" (or "authentication text, string ..." as shown) anywhere, and any
   * value but "md5" on a line of a first-hop group ("standby 1 authentication X").
   * @param {number} pos @param {boolean} inGroupContext
   */
  authenticationTextAt(pos, inGroupContext) {
    if (pos > 0 && isWordChar(this.text[pos - 1])) return false;
    const value = this.valueAfter(pos + 14);
    if (value < 0) return false;
    const end = this.tokenEnd(value, ',');
    const token = this.text.slice(value, end);
    if (token === 'text') return this.text[end] === ',' || this.valueAfter(end) >= 0;
    return inGroupContext && token !== 'md5';
  }

  /** The word "key" at `pos`, with what follows it. @param {number} pos @param {boolean} startsLine @param {boolean} inKeyContext */
  keyValueAt(pos, startsLine, inKeyContext) {
    if ((pos > 0 && isWordChar(this.text[pos - 1])) || !isBlank(this.text[pos + 3] ?? '')) return false;
    const value = this.valueAfter(pos + 3);
    if (value < 0) return false;
    if (this.text[value] === '"') return true;
    const end = this.tokenEnd(value);
    if (end - value === 1 && isDigit(this.text[value]) && this.valueAfter(end) >= 0) return true;
    if (inKeyContext) return true;
    if (!startsLine) return false;
    // A key chain names its keys by number ("key 1") and is itself named by "key chain".
    const token = this.text.slice(value, end);
    if (token === 'chain') return false;
    return !(/^[0-9]+$/.test(token) && this.afterBlanks(end) === this.text.length);
  }

  holdsSecret() {
    let startsLine = true;
    let inKeyContext = false;
    let inGroupContext = false;
    for (let pos = 0; pos < this.text.length; pos += 1) {
      const c = this.text[pos];
      if (isBlank(c)) continue;
      if (KEY_WORDS.some((word) => word[0] === c && this.text.startsWith(word, pos))) return true;
      if (c === 'k' && this.text.startsWith('key', pos) && this.keyValueAt(pos, startsLine, inKeyContext)) return true;
      if (c === 's' && this.text.startsWith('snmp', pos) && this.snmpCommunityAt(pos)) return true;
      // A wireless SSID's pre-shared key: "wpa-psk ascii 0 X" (a filter that names it holds none).
      if (c === 'w' && this.text.startsWith('wpa-psk', pos) && this.valueAfter(pos + 7) >= 0) return true;
      if (c === 'c' && startsLine && this.text.startsWith('community', pos) && this.junosCommunityAt(pos)) {
        return true;
      }
      if (c === 'a' && this.text.startsWith('authentication', pos) && this.authenticationTextAt(pos, inGroupContext)) {
        return true;
      }
      if (KEY_CONTEXTS.some((context) => context[0] === c && this.text.startsWith(context, pos))) inKeyContext = true;
      if (GROUP_CONTEXTS.some((context) => context[0] === c && this.text.startsWith(context, pos))) inGroupContext = true;
      startsLine = false;
    }
    return false;
  }
}

/**
 * Whether a text, its A-Z already folded, holds a device's secret: a key word anywhere; a
 * community after "snmp-server community", "snmp community" or "snmp-server host", or in a
 * line "community X {" or "community X;"; a user after "snmp-server user"; a group's
 * authentication string ("authentication text X", or "authentication X" on a "standby",
 * "vrrp", "glbp" or "nhrp" line); "wpa-psk" followed by a value; the word "key" followed by a quoted value, by an encryption type (one
 * digit) and a value, or by any value on a line that names "tacacs-server", "radius-server" or
 * "isakmp" before it, or that "key" starts (but "key chain" and "key <number>" alone).
 * @param {string} folded
 */
export function holdsDeviceSecret(folded) {
  // Every rule of the full forms needs one of these words.
  const keyed = DEVICE_WORDS.some((word) => folded.includes(word));
  return folded.split(/[\r\n]/).some((line) => (keyed && new Line(line).holdsSecret()) || setsDeviceSecretAbbreviated(line));
}
