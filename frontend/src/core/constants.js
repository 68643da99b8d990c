// @ts-check
// Fixed numbers and names the whole page shares.

/** Characters of output kept per captured command. */
export const commandOutputLimit = 120000;
/**
 * Characters of raw stream at which a recording ends as "continued" and its connection goes
 * on in a new one (8 MiB): what the page holds of a session, and what the store rewrites when
 * a save appends to a recording, stay bounded however long the session runs.
 */
export const recordingStreamLimit = 8 * 1024 * 1024;
/** Quiet time before a changed session history record is saved. */
export const historySaveDelayMs = 600;
/** Quiet time after which a command's output counts as settled. */
export const outputSettleMs = 1200;
/** Device rows the tree shows at first, and how many "Show more" adds. */
export const deviceRowPageSize = 500;
export const deviceRowPageStep = 500;
/** The credential that asks for the login at every connect. */
export const transientCredentialId = 'ask-at-connect';
/** Credentials the page never offers to delete. */
export const builtinCredentialIds = Object.freeze(['lab-nokia', 'ask-at-connect']);
/** Port of a device without one, by protocol. */
export const defaultPorts = Object.freeze({ ssh: 22, telnet: 23 });
/** The page's only local-storage key: whether the Work Session sidebar is collapsed. */
export const sidebarStorageKey = 'halvion.contextPanelCollapsed';
/** The local line editor's prompt. */
export const localPrompt = '$ ';

/** How many entries the Session History dialog reads and draws at a time. */
export const historyPageSize = 50;
/** How long the Session History search waits after the last key before it reads. */
export const historySearchDelayMs = 200;
