// @ts-check
// Pairing this installation with a Portal account: the start-up status, the back-end URL, the
// browser authorization with its poll loop, cancel and disconnect. The back end does the HTTP
// work and keeps the token; this paces the polls and keeps the page's view of the pairing.
import {
  authorizationStartedMessage, authorizedMessage, classifyPollResult, isRejectedAuthorization, normalizeCloudStatus,
  pollDelaySeconds, unpairedStatus,
} from './status.js';
import { requireDependencies } from '../core/dependencies.js';

/**
 * @typedef {import('./status.js').AuthorizationRequest} AuthorizationRequest
 * @typedef {{
 *   state: import('../core/state.js').PageState,
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   writeStatusLine: (text: string) => void,
 *   render: () => void,
 *   log?: { warn: (...args: unknown[]) => void },
 *   timers: { setTimeout: (fn: () => void, ms: number) => unknown, clearTimeout: (timer: unknown) => void },
 * }} CloudAuthorizationDeps
 */

/** @param {CloudAuthorizationDeps} deps */
export function createCloudAuthorization(deps) {
  requireDependencies('The cloud authorization', deps, ['invoke', 'writeStatusLine', 'render']);
  requireDependencies('The cloud authorization\'s timers', deps.timers, ['setTimeout', 'clearTimeout']);
  const { state, invoke, writeStatusLine, timers } = deps;
  const log = deps.log ?? console;
  /** @type {AuthorizationRequest | null} */
  let authorizationRequest = null;
  /** @type {unknown} */
  let pollTimer = null;
  let polling = false;
  let starting = false;

  /** Stores a status and draws everything that shows it. @param {any} status */
  function applyCloudStatus(status) {
    state.cloudStatus = normalizeCloudStatus(status);
    deps.render();
  }

  /** A rejected authorization seen in any cloud error ends the pairing in the page. @param {unknown} error */
  function noteCloudAuthorizationFailure(error) {
    if (isRejectedAuthorization(error)) applyCloudStatus(unpairedStatus(state.cloudStatus, 'reauthorization_required'));
  }

  function view() {
    return { cloudStatus: state.cloudStatus, cloudAvailable: state.cloudAvailable, authorizationRequest, starting, polling };
  }

  /** The installation's status as this machine keeps it: nothing goes to the back end. */
  async function loadCloudStatus() {
    if (!state.cloudAvailable) return;
    try {
      applyCloudStatus(await invoke('cloud_installation_status'));
    } catch (error) {
      state.cloudAvailable = false;
      deps.render();
      log.warn('Cloud sync is unavailable:', error);
    }
  }

  /** A paired installation's account as the back end has it now: a request over the network. */
  async function refreshPairedInstallation() {
    if (!state.cloudAvailable || !state.cloudStatus.paired) return;
    try {
      applyCloudStatus(await invoke('cloud_installation_refresh'));
    } catch (error) {
      noteCloudAuthorizationFailure(error);
      if (state.cloudStatus.paired) applyCloudStatus({ ...state.cloudStatus, state: 'offline' });
      log.warn('Portal account refresh failed:', error);
    }
  }

  /** The start-up status: fetched here and by the dialog's actions, never polled otherwise. */
  async function refreshCloudStatus() {
    await loadCloudStatus();
    await refreshPairedInstallation();
  }

  /** @param {string} typedUrl the field's text as typed (the back end trims it) */
  async function saveCloudBackendUrl(typedUrl) {
    try {
      applyCloudStatus(await invoke('cloud_config_set', { request: { backendUrl: typedUrl } }));
      writeStatusLine(`Cloud Backend URL saved: ${state.cloudStatus.backendUrl}`);
    } catch (error) {
      writeStatusLine(`Cloud Backend URL save failed: ${error}`);
    }
  }

  function clearCloudAuthorization() {
    if (pollTimer !== null) timers.clearTimeout(pollTimer);
    pollTimer = null;
    authorizationRequest = null;
    polling = false;
  }

  function scheduleCloudAuthorizationPoll() {
    if (!authorizationRequest || pollTimer !== null) return;
    pollTimer = timers.setTimeout(() => {
      pollTimer = null;
      void pollCloudAuthorization();
    }, pollDelaySeconds(authorizationRequest.intervalSeconds) * 1000);
  }

  async function pollCloudAuthorization() {
    if (!authorizationRequest || polling) return;
    const request = authorizationRequest;
    polling = true;
    deps.render();
    try {
      const result = await invoke('cloud_installation_authorization_poll');
      // Cancelled or disconnected while the poll was out: its answer is stale.
      if (authorizationRequest !== request) return;
      if (classifyPollResult(result) === 'paired') {
        clearCloudAuthorization();
        applyCloudStatus(result);
        writeStatusLine(authorizedMessage(state.cloudStatus));
      } else {
        polling = false;
        scheduleCloudAuthorizationPoll();
      }
    } catch (error) {
      if (authorizationRequest !== request) return;
      clearCloudAuthorization();
      applyCloudStatus(unpairedStatus(state.cloudStatus, 'disconnected'));
      writeStatusLine(`Terminal CLI authorization stopped: ${error}`);
    } finally {
      deps.render();
    }
  }

  /** @param {string} typedLabel */
  async function startCloudAuthorization(typedLabel) {
    const installationLabel = String(typedLabel ?? '').trim();
    if (!installationLabel || starting) return;
    starting = true;
    deps.render();
    try {
      const result = await invoke('cloud_installation_authorization_start', { request: { installationLabel } });
      clearCloudAuthorization();
      authorizationRequest = result && typeof result === 'object' ? result : {};
      writeStatusLine(authorizationStartedMessage(authorizationRequest));
      scheduleCloudAuthorizationPoll();
    } catch (error) {
      clearCloudAuthorization();
      writeStatusLine(`Terminal CLI authorization failed: ${error}`);
    } finally {
      starting = false;
      deps.render();
    }
  }

  async function cancelCloudAuthorization() {
    if (!authorizationRequest) return;
    try {
      const status = await invoke('cloud_installation_authorization_cancel');
      clearCloudAuthorization();
      applyCloudStatus(status);
      writeStatusLine('Terminal CLI authorization cancelled.');
    } catch (error) {
      clearCloudAuthorization();
      deps.render();
      writeStatusLine(`Authorization cancellation failed: ${error}`);
    }
  }

  async function disconnectCloudInstallation() {
    clearCloudAuthorization();
    deps.render();
    try {
      applyCloudStatus(await invoke('cloud_installation_disconnect'));
      writeStatusLine('Terminal CLI authorization disconnected.');
    } catch (error) {
      writeStatusLine(`Cloud disconnect failed: ${error}`);
    }
  }

  return {
    view, applyCloudStatus, noteCloudAuthorizationFailure, loadCloudStatus, refreshPairedInstallation,
    refreshCloudStatus, saveCloudBackendUrl,
    startCloudAuthorization, pollCloudAuthorization, cancelCloudAuthorization, disconnectCloudInstallation,
    clearCloudAuthorization,
  };
}
