// @ts-check
// The few Work Session texts the records code shows: its name, its type label and the devices
// it has links to.

/** @param {unknown} value */
const text = (value) => (value === null || value === undefined ? '' : String(value));

/** Reference, else id, else "Work Session". @param {any} workSession */
export function workSessionName(workSession) {
  return text(workSession?.reference) || text(workSession?.id) || 'Work Session';
}

/**
 * "Review" reads "Review / Validation", any other type as itself, an empty type as the
 * fallback.
 * @param {unknown} type @param {string} [fallback]
 */
export function workSessionTypeLabel(type, fallback = 'Work') {
  const value = text(type);
  if (!value) return fallback;
  return value === 'Review' ? 'Review / Validation' : value;
}

/**
 * The Work Session's linked devices, one link per device id in order of first appearance
 * (links without a device id are left out).
 * @param {any} workSession @returns {any[]}
 */
export function workSessionDeviceLinks(workSession) {
  const links = Array.isArray(workSession?.linkedDevices) ? workSession.linkedDevices : [];
  const seen = new Set();
  return links.filter((link) => {
    const id = text(link?.deviceId);
    if (!id || seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}
