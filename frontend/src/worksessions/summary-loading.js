// @ts-check
// The inputs of a Work Session's summary, wherever its lists are: the focused Work Session's
// are in memory; any other one's are loaded into a view of the state first, so its summary
// never prints another Work Session's lists filtered down to nothing.
import { getFocusedWorkSession, loadEvidence, loadTimeline } from '../core/loaders.js';
import { summaryInputs } from './summary.js';
import { normalizeEvidence, normalizeTimelineEvent } from './timeline-records.js';

/**
 * @typedef {import('../core/state.js').PageState} PageState
 * @typedef {import('./records.js').WorkSession} WorkSession
 */

/**
 * @param {{ state: PageState, invoke: import('../core/loaders.js').Invoke, log: import('../core/loaders.js').Log, contexts: any }} deps
 * @param {WorkSession} ws
 * @returns {Promise<{ inputs: any, view: any | null }>} the inputs, and the loaded view (null
 *   for the focused Work Session), whose availability flags a caller may keep
 */
export async function loadWorkSessionSummaryInputs({ state, invoke, log, contexts }, ws) {
  if (ws.id === getFocusedWorkSession(state)?.id) {
    return { inputs: summaryInputs(state, ws, contexts), view: null };
  }
  const view = { ...state, timelineEvents: /** @type {unknown[]} */ ([]), evidenceRecords: /** @type {unknown[]} */ ([]) };
  const context = { state: view, invoke, log };
  await Promise.all([loadTimeline(context, ws.id), loadEvidence(context, ws.id)]);
  view.timelineEvents = view.timelineEvents.map((e) => normalizeTimelineEvent(e));
  view.evidenceRecords = view.evidenceRecords.map((e) => normalizeEvidence(e));
  return { inputs: summaryInputs(view, ws, contexts), view };
}
