// @ts-check
// Calls from the shared page code into page parts that draw or record things of their own
// (the device tree, the credential picker, the session history, the Work Session panel, the
// capture). Each part replaces its entries when it is loaded; until then they do nothing.

export const pageHooks = {
  /** @type {(device: any) => void} */
  renderCredentialPicker: () => {},
  /** @type {() => void} */
  renderDeviceTree: () => {},
  /** @type {() => void} */
  renderSessionHistory: () => {},
  /** @type {() => void} */
  renderWorkSessionPanel: () => {},
  /** @type {() => void} */
  renderCloudIdentity: () => {},
  /** Ends a tab's session record with a status; runs while the tab still has its session id. */
  /** @type {(tab: any, status: string) => void} */
  endSessionRecord: () => {},
  /** Feeds keystrokes sent to a tab's session into that tab's capture. */
  /** @type {(tab: any, data: string) => void} */
  captureInput: () => {},
  /** Starts the session history recording of a tab that has just connected. */
  /** @type {(sessionId: string, device: any, tab: any) => void} */
  startSessionRecord: () => {},
  /** Joins a tab that has just connected to the Active Work Session. */
  /** @type {(tab: any, workSession: any, device: any) => Promise<void> | void} */
  joinTabToWorkSession: () => {},
  /** Links a tab to the device's link in the Work Session; answers whether there was one. */
  /** @type {(tab: any, workSession: any, device: any) => boolean} */
  attachTabToWorkSession: () => false,
  /** The Active Work Session, if any. */
  /** @type {() => any} */
  getActiveWorkSession: () => null,
  /** Feeds output that was written to a tab into that tab's capture. */
  /** @type {(tab: any, data: string) => void} */
  captureOutput: () => {},
  /** Refreshes the terminal's Work Session badge and the running counters, every second. */
  /** @type {() => void} */
  refreshWorkSessionCounters: () => {},
  /** Asks the user to authorize this installation with the cloud. */
  /** @type {(message: string) => void} */
  showAuthorizationPrompt: () => {},
  /** Applies a tab's deferred Work Session recording boundary at the start of a command. */
  /** @type {(tab: any) => boolean} */
  applyPendingRecordingBoundary: () => false,
  /** Records one timeline event of a Work Session; a failure only logs. */
  /** @type {(event: Record<string, unknown>) => Promise<unknown> | unknown} */
  recordTimelineEvent: () => {},
  /** Connects the selected device (the connect flow). */
  /** @type {() => Promise<unknown>} */
  connectSelectedDevice: async () => {},
};
