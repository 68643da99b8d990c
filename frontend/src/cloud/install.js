// @ts-check
// Wires the cloud into the page: the pairing and its dialog, the identity button, and the full
// cloud entry of the Work Sessions (workspace dialog, sync, update, event forwarding, trace
// publishing and the panel's trace section).
import { controlHooks } from '../core/control-hooks.js';
import { getFocusedWorkSession } from '../core/loaders.js';
import { pageHooks } from '../core/hooks.js';
import { aggregateOutputSummaries } from '../capture/output-summary.js';
import { workSessionExtensions as ext } from '../worksessions/extension-points.js';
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
 * @param {import('../core/state.js').PageState} state
 * @param {{
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   workSessions: { cloud: Record<string, unknown> },
 *   sealWorkSessionHistory: (workSessionId: string) => Promise<unknown>,
 *   contexts: { troubleshooting: Map<string, any>, provisioning: Map<string, any> },
 *   loadContexts: (workSessionId: string) => Promise<unknown>,
 * }} page
 */
export function installCloud(state, page) {
  const { invoke, writeStatusLine } = page;

  function renderAll() {
    renderCloudIdentity(state.cloudStatus);
    renderCloudSettings(authorization.view());
    pageHooks.renderWorkSessionPanel();
  }
  const authorization = createCloudAuthorization({ state, invoke, writeStatusLine, render: renderAll });

  /** @param {string} [message] */
  function showAuthorizationPrompt(message = 'Authorize this Terminal CLI before starting a Work Session.') {
    writeStatusLine(message);
    renderAll();
    openCloudSettings();
  }

  /** The summary inputs of a Work Session: the focused one's from memory, any other's loaded. @param {any} ws */
  async function traceSummaryInputs(ws) {
    await page.loadContexts(ws.id);
    const { inputs } = await loadWorkSessionSummaryInputs({ state, invoke, log: console, contexts: page.contexts }, ws);
    return inputs;
  }

  const buildSummary = createTraceSummary({ invoke, summaryInputs: traceSummaryInputs, buildWorkSessionSummary, aggregateOutputSummaries });
  const sync = createCloudSync({
    state, invoke, writeStatusLine, showAuthorizationPrompt,
    noteCloudAuthorizationFailure: authorization.noteCloudAuthorizationFailure,
    renderPanel: () => pageHooks.renderWorkSessionPanel(),
    chooseWorkspace: chooseWorkspaceInDialog,
    // Saved now; running commands stay open.
    sealWorkSessionHistory: (ws) => page.sealWorkSessionHistory(ws.id),
    buildTraceSummary: buildSummary,
    getFocusedWorkSession: () => getFocusedWorkSession(state),
  });

  // The Work Sessions' cloud entry becomes the full one. Its two callers name no options:
  // creation hands the chosen workspace, resume nothing.
  Object.assign(page.workSessions.cloud, {
    loadAuthorizedWorkspaces: sync.loadAuthorizedWorkspaces,
    mergeWorkSessionRecord: sync.mergeWorkSessionRecord,
    updateCloudWorkSession: sync.updateCloudWorkSession,
    syncWorkSession: (/** @type {any} */ ws, /** @type {any} */ options = {}) => sync.syncWorkSession(ws,
      options.workspace ? { ...syncCallers.creation, workspace: options.workspace } : { ...syncCallers.resume, ...options }),
  });
  ext.syncWithDialog = (ws) => sync.syncWorkSession(ws, syncCallers.panel);
  ext.publishOperationalTrace = (ws) => void sync.publishOperationalTrace(ws);
  ext.renderTraceSection = (ws) => {
    const commands = workSessionCommands(state, ws.id);
    const contexts = [troubleshootingContextOf(page.contexts.troubleshooting, ws.id),
      provisioningContextOf(page.contexts.provisioning, ws.id)];
    return renderTraceSection(ws, traceHasPendingChanges(ws, workSessionChangeTimes(state, ws, commands, contexts)));
  };

  pageHooks.renderCloudIdentity = () => renderCloudIdentity(state.cloudStatus);
  pageHooks.showAuthorizationPrompt = showAuthorizationPrompt;
  ext.showAuthorizationPrompt = showAuthorizationPrompt;
  controlHooks.saveCloudBackendUrl = () => authorization.saveCloudBackendUrl(fieldText('cloudBackendUrl'));
  controlHooks.startCloudAuthorization = () => authorization.startCloudAuthorization(fieldText('cloudInstallationLabel'));
  controlHooks.cancelCloudAuthorization = () => authorization.cancelCloudAuthorization();
  controlHooks.disconnectCloud = () => authorization.disconnectCloudInstallation();

  return { authorization, sync, showAuthorizationPrompt, renderAll };
}
