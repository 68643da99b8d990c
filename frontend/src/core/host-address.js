// @ts-check
// An address and a port as one text, both ways: shown as "host:port", an IPv6 address in
// brackets ("[2001:db8::3]:22") so that its own colons do not run into the port's; and read back
// from what a user types into an address field.

/**
 * @param {unknown} address @param {number | string} port
 */
export function addressWithPort(address, port) {
  const text = String(address ?? '');
  return text.includes(':') && !text.startsWith('[') ? `[${text}]:${port}` : `${text}:${port}`;
}

/**
 * @typedef {{ ok: true, address: string, port: number | null } | { ok: false, error: string }} TypedAddress
 */

/** @param {string} address @param {string} text the port after the address's colon @returns {TypedAddress} */
function withPort(address, text) {
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) < 1 || Number(text) > 65535) {
    return { ok: false, error: `Port must be a number from 1 to 65535: ${text}` };
  }
  return { ok: true, address, port: Number(text) };
}

const bracketsText = 'Write an IPv6 address with a port as [address]:port.';

/**
 * Reads an address field that may carry a port: "host", "host:port", "[IPv6]" and
 * "[IPv6]:port". A bare text with two colons or more is an IPv6 address without a port (its
 * last group cannot be told from a port).
 * @param {string} typed
 * @returns {TypedAddress}
 */
export function readAddressWithPort(typed) {
  const text = typed.trim();
  if (text.startsWith('[')) {
    const close = text.indexOf(']');
    const address = close > 0 ? text.slice(1, close).trim() : '';
    const rest = close > 0 ? text.slice(close + 1) : '';
    if (!address || (rest !== '' && !rest.startsWith(':'))) return { ok: false, error: bracketsText };
    return rest === '' ? { ok: true, address, port: null } : withPort(address, rest.slice(1));
  }
  const colon = text.indexOf(':');
  if (colon < 0 || colon !== text.lastIndexOf(':')) return { ok: true, address: text, port: null };
  const address = text.slice(0, colon).trim();
  if (!address) return { ok: false, error: `The address is missing before the port: ${text}` };
  return withPort(address, text.slice(colon + 1).trim());
}
