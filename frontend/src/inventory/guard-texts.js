// @ts-check
// The lines that refuse an inventory change while a remote session is open, each whole.

export const guardTexts = Object.freeze({
  delete: 'Disconnect remote sessions before deleting inventory devices.',
  edit: 'Disconnect remote sessions before editing inventory devices.',
  import: 'Disconnect remote sessions before importing inventory changes.',
  clear: 'Disconnect remote sessions before clearing inventory devices.',
});

/** @param {string} hostname */
export function credentialGuardText(hostname) {
  return `Disconnect ${hostname} before changing its credential assignment.`;
}
