// @ts-check
// The untrusted-host-key road of an SSH connect: the back end refuses a key it does not trust
// with "UNTRUSTED_HOST_KEY|{host}|{port}|{fingerprint}"; the user is asked once, and an
// accepted key is trusted and the same connect tried once more.

/** @typedef {{ host: string, port: number, fingerprint: string }} UntrustedHostKey */

export const hostKeyRefusedMessage = 'SSH host key was not trusted.';

/**
 * @param {unknown} error
 * @returns {UntrustedHostKey | null}
 */
export function parseUntrustedHostKeyError(error) {
  const text = String(error);
  if (!text.startsWith('UNTRUSTED_HOST_KEY|')) return null;
  const [, host, port, fingerprint] = text.split('|');
  if (!host || !port || !fingerprint) return null;
  const number = Number(port);
  if (!Number.isInteger(number) || number < 1 || number > 65535) return null;
  return { host, port: number, fingerprint };
}

/**
 * Runs `attempt`; an untrusted-host-key failure becomes the question "Trust SSH host key for
 * {hostname} ({host})?" with the fingerprint; on yes the key is trusted and `attempt` runs once
 * more, its answer or failure as it is.
 * @template T
 * @param {{ hostname: string }} device
 * @param {() => Promise<T>} attempt
 * @param {{ confirm(text: string): boolean,
 *           invoke(command: string, args: Record<string, unknown>): Promise<unknown> }} io
 * @returns {Promise<T>}
 */
export async function connectWithHostKeyTrust(device, attempt, io) {
  try {
    return await attempt();
  } catch (error) {
    const key = parseUntrustedHostKeyError(error);
    if (!key) throw error;
    if (!io.confirm(`Trust SSH host key for ${device.hostname} (${key.host})?\n\n${key.fingerprint}`)) {
      throw new Error(hostKeyRefusedMessage);
    }
    await io.invoke('ssh_trust_host_key', { host: key.host, port: key.port, fingerprint: key.fingerprint });
    return attempt();
  }
}
