// @ts-check
// The controls of the dialogs and the device header that page parts of their own drive: which
// element and event go to which handler. The composition root checks that the parts it made
// handle every one, and start-up wires them.

/**
 * What this module calls of a control's event; the event itself is the window's, handed over by
 * the `on` of the caller, so the tables and their wiring need no DOM.
 * @typedef {{ preventDefault(): void }} ControlEvent
 */
/** @typedef {ReadonlyArray<readonly [string, string, string]>} ControlTable */

/**
 * Element id, event and handler, in the order start-up wires them. Form submits have their
 * default action (a page reload) suppressed here.
 * @type {ControlTable}
 */
export const dialogControls = [
  ['historyClearButton', 'click', 'clearSessionHistory'],
  ['cloudBackendForm', 'submit', 'saveCloudBackendUrl'],
  ['cloudAuthorizationForm', 'submit', 'startCloudAuthorization'],
  ['cloudAuthorizationCancelButton', 'click', 'cancelCloudAuthorization'],
  ['cloudDisconnectButton', 'click', 'disconnectCloud'],
  ['workSessionSummaryModal', 'show.bs.modal', 'renderWorkSessionSummary'],
  ['workSessionSummaryCopyButton', 'click', 'copyWorkSessionSummary'],
  ['workSessionManagerModal', 'show.bs.modal', 'renderWorkSessionManager'],
  ['workSessionManagerSearch', 'input', 'searchWorkSessionManager'],
  ['workSessionManagerNewButton', 'click', 'openWorkSessionCreate'],
  ['workSessionManagerImportButton', 'click', 'importWorkSession'],
  ['workSessionContextForm', 'submit', 'saveWorkSessionContext'],
  ['workSessionCreateForm', 'submit', 'createWorkSession'],
];

/** @type {ControlTable} */
export const credentialDialogControls = [
  ['credentialSecretModal', 'show.bs.modal', 'openCredentialSecretDialog'],
  ['credentialSecretForm', 'submit', 'saveCredentialSecret'],
  ['credentialSecretRemoveButton', 'click', 'removeCredentialSecret'],
  ['credentialManageSelect', 'change', 'pickManagedCredential'],
  ['credentialLabelSaveButton', 'click', 'saveCredentialLabel'],
  ['credentialDeleteButton', 'click', 'deleteCredential'],
];

/**
 * Wires each control of `table` to its handler. Form submits have their default action (a
 * page reload) suppressed.
 * @template {ControlEvent} E the event `on` hands to a handler
 * @param {ControlTable} table
 * @param {Record<string, (event: E) => unknown>} handlers
 * @param {(id: string, type: string, handler: (event: E) => void) => void} on
 */
export function wireControls(table, handlers, on) {
  for (const [id, type, key] of table) {
    on(id, type, (event) => {
      if (type === 'submit') event.preventDefault();
      void handlers[key](event);
    });
  }
}

/** The handler names of the tables. @param {ControlTable[]} tables */
export const controlNames = (...tables) => tables.flat().map(([, , key]) => key);
