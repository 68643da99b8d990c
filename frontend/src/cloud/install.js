// @ts-check
// Puts the cloud together for the page: the pairing and its dialog, the identity button, and
// what the Work Sessions call of it (workspace dialog, sync, update, event forwarding, trace
// publishing and the panel's trace section).
import { getFocusedWorkSession } from '../core/loaders.js';
import { requireDependencies } from '../core/dependencies.js';
import { aggregateOutputSummaries } from '../capture/output-summary.js';
import { buildWorkSessionSummary, workSessionCommands } from '../worksessions/summary.js';
import { loadWorkSessionSummaryInputs } from '../worksessions/summary-loading.js';
import { provisioningContextOf, troubleshootingContextOf } from '../worksessions/timeline-records.js';
import { createCloudAuthorization } from './authorization.js';
import { fieldText, openCloudSettings, renderCloudIdentity, renderCloudSettings } from './settings-dialog.js';
import { createCloudSync } from './sync.js';
import { renderTraceSection } from './trace-section.js';
import { traceHasPendingChanges, workSessionChangeTimes } from './trace.js';
import { createTraceSummary } from './trace-summary.js';
import { chooseWorkspaceInDialog } from './workspace-dialog.js';
import { syncCallers } from './workspaces.js';

/**
 * @typedef {import('../worksessions/records.js').WorkSession} WorkSession
 */

/**
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   renderWorkSessionPanel: () => void,
 *   sealWorkSessionHistory: (workSessionId: string) => Promise<unknown>,
 *   contexts: { troubleshooting: Map<string, unknown>, provisioning: Map<string, unknown> },
 *   loadContexts: (workSessionId: string) => Promise<unknown>,
 *   showModal: (id: string) => void,
 *   hideModal: (id: string) => void,
 *   setTimer: (callback: () => void, ms: number) => unknown,
 *   clearTimer: (handle: unknown) => void,
 * }} page
 */
export function installCloud(state, page) {
  requireDependencies('The cloud', page, ['invoke', 'writeStatusLine', 'renderWorkSessionPanel',
    'sealWorkSessionHistory', 'loadContexts', 'showModal', 'hideModal', 'setTimer', 'clearTimer']);
  const { invoke, writeStatusLine } = page;

  function renderAll() {
    renderCloudIdentity(state.cloudStatus);
    renderCloudSettings(authorization.view());
    page.renderWorkSessionPanel();
  }
  const authorization = createCloudAuthorization({
    state, invoke, writeStatusLine, render: renderAll, timers: { setTimeout: page.setTimer, clearTimeout: page.clearTimer },
  });

  /** @param {string} [message] */
  function showAuthorizationPrompt(message = 'Authorize this Terminal CLI before starting a Work Session.') {
    writeStatusLine(message);
    renderAll();
    openCloudSettings(page);
  }

  /** The summary inputs of a Work Session: the focused one's from memory, any other's loaded. @param {WorkSession} ws */
  async function traceSummaryInputs(ws) {
    await page.loadContexts(ws.id);
    const { inputs } = await loadWorkSessionSummaryInputs({ state, invoke, log: console, contexts: page.contexts }, ws);
    return inputs;
  }

  const buildSummary = createTraceSummary({ invoke, summaryInputs: traceSummaryInputs, buildWorkSessionSummary, aggregateOutputSummaries });
  const sync = createCloudSync({
    state, invoke, writeStatusLine, showAuthorizationPrompt,
    noteCloudAuthorizationFailure: authorization.noteCloudAuthorizationFailure,
    renderPanel: page.renderWorkSessionPanel,
    chooseWorkspace: (ws, list) => chooseWorkspaceInDialog(ws, list, page),
    // Saved now; running commands stay open.
    sealWorkSessionHistory: (ws) => page.sealWorkSessionHistory(ws.id),
    buildTraceSummary: buildSummary,
    getFocusedWorkSession: () => getFocusedWorkSession(state),
  });

  /**
   * What the Work Sessions' creation, resume, panel and manager call. The lifecycle's two
   * callers of the sync name no options: creation hands the chosen workspace, resume nothing.
   */
  const workSessionCloud = {
    loadAuthorizedWorkspaces: sync.loadAuthorizedWorkspaces,
    mergeWorkSessionRecord: sync.mergeWorkSessionRecord,
    updateCloudWorkSession: sync.updateCloudWorkSession,
    /** @param {WorkSession} ws @param {{ workspace?: import('./sync.js').Workspace | null }} [options] */
    syncWorkSession: (ws, options = {}) => sync.syncWorkSession(ws,
      options.workspace ? { ...syncCallers.creation, workspace: options.workspace } : { ...syncCallers.resume, ...options }),
    /** The panel's and manager's sync button, with the workspace dialog. @param {WorkSession} ws */
    syncWithDialog: (ws) => sync.syncWorkSession(ws, syncCallers.panel),
    /** @param {WorkSession} ws */
    publishOperationalTrace: (ws) => void sync.publishOperationalTrace(ws),
    /** The Operational Trace section of the panel. @param {WorkSession} ws */
    renderTraceSection: (ws) => {
      const commands = workSessionCommands(state, ws.id);
      const contexts = [troubleshootingContextOf(page.contexts.troubleshooting, ws.id),
        provisioningContextOf(page.contexts.provisioning, ws.id)];
      return renderTraceSection(ws, traceHasPendingChanges(ws, workSessionChangeTimes(state, ws, commands, contexts)));
    },
  };

  const controls = {
    saveCloudBackendUrl: () => authorization.saveCloudBackendUrl(fieldText('cloudBackendUrl')),
    startCloudAuthorization: () => authorization.startCloudAuthorization(fieldText('cloudInstallationLabel')),
    cancelCloudAuthorization: () => authorization.cancelCloudAuthorization(),
    disconnectCloud: () => authorization.disconnectCloudInstallation(),
  };

  return {
    authorization, sync, showAuthorizationPrompt, renderAll, workSessionCloud, controls,
    renderCloudIdentity: () => renderCloudIdentity(state.cloudStatus),
  };
}
