// @ts-check
// What the Work Session views start but other page parts own: the timeline recorder and the
// records of a Work Session (contexts, timeline, evidence), the summary, export and import, the
// cloud's own sync and trace controls, and the inventory's device editor. Each part replaces
// its entries when it is installed; until then the defaults below stand in.
//
// The Work Session focused by the page is `getFocusedWorkSession(state)` (core/loaders.js);
// the Active one `getActiveWorkSession(state)` (records.js). Lifecycle events are recorded
// through `recordTimelineEvent({ workSessionId, eventType, summary, ...fields })`.
import { Modal } from 'bootstrap';

export const workSessionExtensions = {
  /** Records one timeline event; answers the stored event or nothing. */
  /** @type {null | ((event: Record<string, unknown>) => Promise<unknown>)} */
  recordTimelineEvent: null,
  /** Loads a Work Session's timeline, evidence and both contexts into memory, replacing what is there. */
  /** @type {null | ((workSessionId: string | null) => Promise<unknown>)} */
  loadWorkSessionRecords: null,
  /** Drops a deleted Work Session from the context caches. */
  /** @type {(workSessionId: string) => void} */
  dropContexts: () => {},
  /** Opens the summary dialog for a Work Session. */
  /** @type {(ws: any) => void} */
  openSummary: () => {
    const el = document.getElementById('workSessionSummaryModal');
    if (el) Modal.getOrCreateInstance(el).show();
  },
  /** @type {(ws: any) => void} */ openContext: () => {},
  /** @type {(ws: any) => void} */ addNote: () => {},
  /** @type {(ws: any) => void} */ addBookmark: () => {},
  /** @type {(ws: any) => void} */ exportWorkSession: () => {},
  /** @type {() => void} */ importWorkSession: () => {},
  /** The panel's and manager's sync button (with the workspace dialog). */
  /** @type {null | ((ws: any) => Promise<unknown>)} */ syncWithDialog: null,
  /** @type {(ws: any) => void} */ publishOperationalTrace: () => {},
  /** The Operational Trace section of the panel, or none. */
  /** @type {(ws: any) => HTMLElement | null} */ renderTraceSection: () => null,
  /** The cloud authorization prompt; without it the prompt's text is written as a status line. */
  /** @type {null | ((text: string) => void)} */ showAuthorizationPrompt: null,
  /** The inventory's device editor, prefilled; `onSaved` gets the saved device. */
  /** @type {(options: { title: string, subtitle: string, values: Record<string, unknown>, onSaved: (device: any) => unknown }) => void} */
  openDeviceEditor: () => {},
};
