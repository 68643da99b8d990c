// @ts-check
// Which tab becomes the split tab when the split view is toggled.

/**
 * The first rule that applies: no active tab or fewer than two tabs, no split; a given tab that
 * is not active and already split, no split; a given tab that is not active becomes the split
 * tab; an existing split closes; otherwise the first tab that is not active.
 * @template {{ id: string }} T
 * @param {T[]} tabs in tab order @param {T | null} active @param {T | null} split
 * @param {T | undefined} given
 * @returns {string | null} the new split tab's id, or none
 */
export function nextSplitTabId(tabs, active, split, given) {
  if (!active || tabs.length < 2) return null;
  if (given && given !== active) return given === split ? null : given.id;
  if (split) return null;
  return tabs.find((tab) => tab !== active)?.id ?? null;
}
