// @ts-check
// The controls of the dialogs and the device header that the page parts of their own drive:
// start-up wires each one to its entry here, and the part that owns it replaces the entry.
// Until then a control does nothing.

/** @typedef {(event: Event) => void | Promise<void>} ControlHandler */

export const controlHooks = {
  /** @type {ControlHandler} */ deleteUnusedCredential: () => {},
  /** @type {ControlHandler} */ closeCredentialMenu: () => {},
  /** @type {ControlHandler} */ clearSessionHistory: () => {},
  /** @type {ControlHandler} */ saveCloudBackendUrl: () => {},
  /** @type {ControlHandler} */ startCloudAuthorization: () => {},
  /** @type {ControlHandler} */ cancelCloudAuthorization: () => {},
  /** @type {ControlHandler} */ disconnectCloud: () => {},
  /** @type {ControlHandler} */ renderWorkSessionSummary: () => {},
  /** @type {ControlHandler} */ copyWorkSessionSummary: () => {},
  /** @type {ControlHandler} */ renderWorkSessionManager: () => {},
  /** @type {ControlHandler} */ searchWorkSessionManager: () => {},
  /** @type {ControlHandler} */ openWorkSessionCreate: () => {},
  /** @type {ControlHandler} */ importWorkSession: () => {},
  /** @type {ControlHandler} */ saveWorkSessionContext: () => {},
  /** @type {ControlHandler} */ createWorkSession: () => {},
  /** @type {ControlHandler} */ openCredentialSecretDialog: () => {},
  /** @type {ControlHandler} */ saveCredentialSecret: () => {},
  /** @type {ControlHandler} */ removeCredentialSecret: () => {},
  /** @type {ControlHandler} */ pickManagedCredential: () => {},
  /** @type {ControlHandler} */ saveCredentialLabel: () => {},
  /** @type {ControlHandler} */ deleteCredential: () => {},
};

/**
 * Element id, event and entry, in the order start-up wires them. Form submits have their
 * default action (a page reload) suppressed here.
 * @type {ReadonlyArray<readonly [string, string, keyof typeof controlHooks]>}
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

/** @type {ReadonlyArray<readonly [string, string, keyof typeof controlHooks]>} */
export const credentialDialogControls = [
  ['credentialSecretModal', 'show.bs.modal', 'openCredentialSecretDialog'],
  ['credentialSecretForm', 'submit', 'saveCredentialSecret'],
  ['credentialSecretRemoveButton', 'click', 'removeCredentialSecret'],
  ['credentialManageSelect', 'change', 'pickManagedCredential'],
  ['credentialLabelSaveButton', 'click', 'saveCredentialLabel'],
  ['credentialDeleteButton', 'click', 'deleteCredential'],
];
