// @ts-check
// The summary text a published trace carries. Its figures are the Work Session's whole ones:
// the page keeps only the newest session records, so the counts come from the back end's
// work_session_summary and the output figures from every recording of the Work Session, as its
// export package carries them (the session history list answers only the newest of all).
import { recordCommands } from '../core/session-records.js';
import { traceSummaryFigures } from './trace.js';

/**
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */

/**
 * @typedef {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   summaryInputs: (ws: WorkSession) => Promise<{ figures: any }> | { figures: any },
 *   buildWorkSessionSummary: (ws: WorkSession, inputs: any) => string,
 *   aggregateOutputSummaries: (commands: any[]) => { withOutput: number, truncated: number },
 * }} TraceSummaryDeps
 */

/**
 * Commands of the Work Session in its session records: every command of its own records, and
 * the commands marked with its id in the records of others.
 * @param {any[]} records @param {string} workSessionId
 */
export function workSessionHistoryCommands(records, workSessionId) {
  return records.flatMap((record) => {
    const commands = recordCommands(record);
    return record?.workSessionId === workSessionId ? commands : commands.filter((c) => c?.workSessionId === workSessionId);
  });
}

/** @param {TraceSummaryDeps} deps */
export function createTraceSummary(deps) {
  /** @param {WorkSession} ws @returns {Promise<string>} */
  return async function buildTraceSummary(ws) {
    const [backendSummary, exported] = await Promise.all([
      deps.invoke('work_session_summary', { workSessionId: ws.id }),
      deps.invoke('work_session_export', { workSessionId: ws.id }),
    ]);
    const history = JSON.parse(String(exported)).sessionHistory;
    const commands = workSessionHistoryCommands(Array.isArray(history) ? history : [], ws.id);
    const inputs = await deps.summaryInputs(ws);
    const figures = traceSummaryFigures(backendSummary, deps.aggregateOutputSummaries(commands));
    return deps.buildWorkSessionSummary(ws, { ...inputs, figures });
  };
}
