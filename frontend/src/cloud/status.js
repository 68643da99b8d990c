// @ts-check
// The cloud status as the page keeps it, and every text and flag drawn from it: the identity
// button, the status word, the Cloud Settings dialog's view and the poll pacing. Pure: no DOM,
// no commands.

/**
 * @typedef {{ backendUrl: string, paired: boolean, installation: any, user: any, state: string }} CloudStatus
 * @typedef {{ requestId?: string, verificationUrl?: string, intervalSeconds?: unknown,
 *   state?: string, browserOpened?: boolean }} AuthorizationRequest
 * @typedef {{ cloudStatus: CloudStatus, cloudAvailable: boolean,
 *   authorizationRequest: AuthorizationRequest | null, starting: boolean, polling: boolean }} CloudView
 */

/** @param {unknown} value */
const trimmed = (value) => (typeof value === 'string' ? value.trim() : '');
/** @param {unknown} value @returns {Record<string, any> | null} */
const objectOrNull = (value) => (value && typeof value === 'object' && !Array.isArray(value) ? /** @type {Record<string, any>} */ (value) : null);

/** @param {any} raw @returns {CloudStatus} */
export function normalizeCloudStatus(raw) {
  const s = objectOrNull(raw) ?? {};
  const paired = s.paired === true;
  const state = trimmed(s.state) || (paired ? 'paired' : 'disconnected');
  return {
    backendUrl: typeof s.backendUrl === 'string' ? s.backendUrl : '',
    paired,
    installation: objectOrNull(s.installation),
    user: objectOrNull(s.user),
    state,
  };
}

/** The status after a rejected authorization or a failed poll: nothing paired. */
/** @param {CloudStatus} current @param {string} state @returns {CloudStatus} */
export function unpairedStatus(current, state) {
  return { ...normalizeCloudStatus(current), paired: false, installation: null, user: null, state };
}

/** Whether a cloud error says this installation's authorization is no longer accepted. */
export function isRejectedAuthorization(/** @type {unknown} */ error) {
  const text = String(error ?? '').toLowerCase();
  return text.includes('authorization was rejected') || text.includes('pair this desktop');
}

/** @param {any} user */
function userNames(user) {
  return [trimmed(user?.displayName), trimmed(user?.email)].filter(Boolean).join(' - ');
}

/** The account the page names in its labels: e-mail first. @param {any} user */
function accountLabel(user) {
  return trimmed(user?.email) || trimmed(user?.displayName) || 'Authorized account';
}

/** The user's display name, else e-mail (the New Work Session dialog's engineer). @param {CloudStatus} status */
export function cloudUserLabel(status) {
  return trimmed(status?.user?.displayName) || trimmed(status?.user?.email);
}

/**
 * The identity button's label, dot class and tooltip.
 * @param {CloudStatus} status @returns {{ label: string, dotClass: string, tooltip: string }}
 */
export function cloudIdentityView(status) {
  const names = userNames(status.user);
  if (status.state === 'reauthorization_required') {
    return { label: 'Reauthorization required', dotClass: 'status-dot warning',
      tooltip: 'Portal authorization was revoked. Authorize this Terminal CLI again.' };
  }
  if (status.state === 'offline') {
    return { label: accountLabel(status.user), dotClass: 'status-dot warning',
      tooltip: `${names || 'Authorized account'} - Portal temporarily unavailable` };
  }
  if (status.paired) {
    return { label: accountLabel(status.user), dotClass: 'status-dot online',
      tooltip: names || 'Authorized Portal account' };
  }
  return { label: 'Not connected', dotClass: 'status-dot offline',
    tooltip: 'Authorize this Terminal CLI with a Portal account' };
}

/** @param {CloudView} view */
const isBusy = (view) => Boolean(view.authorizationRequest) || view.starting;

/** @param {CloudView} view */
export function cloudStatusText(view) {
  const status = view.cloudStatus;
  if (!view.cloudAvailable) return 'Cloud unavailable';
  if (isBusy(view)) return 'Waiting for authorization';
  if (status.paired && status.state === 'offline') return 'Offline';
  if (status.paired && status.installation?.revokedAt) return 'Reauthorization needed';
  if (status.paired) return 'Paired';
  if (status.state === 'reauthorization_required') return 'Reauthorization needed';
  return 'Disconnected';
}

/**
 * An address the page may show as a link and hand to the browser: absolute http: or https:
 * only (a cloud reply must not make the page run or open anything else); else "#".
 * @param {unknown} url
 */
export function safeVerificationUrl(url) {
  if (typeof url !== 'string' || !url.trim()) return '#';
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : '#';
  } catch {
    return '#';
  }
}

/**
 * The status line after an authorization started: "opened" only when the back end did open a
 * browser; otherwise the address the user must open by hand (only an http or https one).
 * @param {AuthorizationRequest | null | undefined} request
 */
export function authorizationStartedMessage(request) {
  if (request?.browserOpened === true) return 'Terminal CLI authorization opened in the Portal.';
  const url = safeVerificationUrl(request?.verificationUrl);
  return url === '#'
    ? 'Terminal CLI authorization started. The browser did not open automatically, and the Portal gave no address to open.'
    : `Terminal CLI authorization started. The browser did not open automatically: open ${url} in your browser.`;
}

/**
 * Every changing element of the Cloud Settings dialog. The URL field's value is given as the
 * status's; the caller leaves it alone while the field has the focus.
 * @param {CloudView} view
 */
export function cloudSettingsView(view) {
  const status = view.cloudStatus;
  const busy = isBusy(view);
  const waiting = Boolean(view.authorizationRequest);
  const installation = status.installation ?? {};
  return {
    subtitle: `${cloudStatusText(view)} - ${status.backendUrl}`,
    backendUrl: status.backendUrl,
    backendUrlDisabled: busy,
    saveDisabled: busy,
    labelFieldHidden: status.paired,
    labelDisabled: busy || status.paired,
    authorizeHidden: status.paired || waiting,
    authorizeDisabled: view.starting || !view.cloudAvailable,
    cancelHidden: !waiting,
    cancelDisabled: view.polling,
    pendingHidden: !waiting,
    pendingMessage: view.authorizationRequest?.browserOpened
      ? 'Complete authorization in your browser.'
      : 'The browser did not open automatically. Use the link below.',
    authorizationUrl: safeVerificationUrl(view.authorizationRequest?.verificationUrl),
    authorizationUrlHidden: !waiting,
    // When no browser could be opened, the address itself, to copy into one by hand.
    authorizationAddress: waiting && !view.authorizationRequest?.browserOpened
      && safeVerificationUrl(view.authorizationRequest?.verificationUrl) !== '#'
      ? safeVerificationUrl(view.authorizationRequest?.verificationUrl) : '',
    detailsHidden: !status.paired,
    installationName: trimmed(installation.installationLabel) || 'Authorized Terminal CLI',
    workspaceName: trimmed(installation.defaultWorkspaceName) || 'Workspace unavailable',
    disconnectHidden: !status.paired,
    disconnectDisabled: busy,
  };
}

/** Seconds to the next poll: the given interval when positive, else 3, and never below 2. */
export function pollDelaySeconds(/** @type {unknown} */ intervalSeconds) {
  const n = typeof intervalSeconds === 'number' && Number.isFinite(intervalSeconds) && intervalSeconds > 0
    ? intervalSeconds : 3;
  return Math.max(2, n);
}

/**
 * What a poll answer means: paired (apply it), else still waiting (poll again, apply nothing).
 * @param {any} result @returns {'paired' | 'waiting'}
 */
export function classifyPollResult(result) {
  return result?.paired === true ? 'paired' : 'waiting';
}

/** The message of a successful authorization. @param {CloudStatus} status */
export function authorizedMessage(status) {
  const workspace = trimmed(status.installation?.defaultWorkspaceName) || 'the selected Workspace';
  return `Terminal CLI authorized for ${workspace}.`;
}
