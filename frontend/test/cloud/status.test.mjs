import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  authorizedMessage, classifyPollResult, cloudIdentityView, cloudSettingsView, cloudStatusText, cloudUserLabel,
  isRejectedAuthorization, normalizeCloudStatus, pollDelaySeconds, safeVerificationUrl,
} from '../../src/cloud/status.js';

const paired = (extra = {}) => normalizeCloudStatus({ backendUrl: 'https://cloud.example', paired: true, ...extra });
const view = (extra = {}) => ({
  cloudStatus: normalizeCloudStatus({ backendUrl: 'https://cloud.example' }), cloudAvailable: true,
  authorizationRequest: null, starting: false, polling: false, ...extra,
});

describe('normalizeCloudStatus', () => {
  test('the state defaults by the pairing, and junk becomes the start status', () => {
    assert.deepEqual(normalizeCloudStatus(null),
      { backendUrl: '', paired: false, installation: null, user: null, state: 'disconnected' });
    assert.equal(normalizeCloudStatus({ paired: true }).state, 'paired');
    assert.equal(normalizeCloudStatus({ paired: 'yes' }).paired, false);
    assert.equal(normalizeCloudStatus({ paired: false, state: 'authorization_pending' }).state, 'authorization_pending');
    assert.equal(normalizeCloudStatus({ installation: 'x', user: [] }).installation, null);
  });
});

describe('the identity button', () => {
  const user = { displayName: ' Ana Silva ', email: ' ana@example.net ' };
  for (const [name, status, expected] of [
    ['online prefers the e-mail, tooltip name first', paired({ user }),
      { label: 'ana@example.net', dotClass: 'status-dot online', tooltip: 'Ana Silva - ana@example.net' }],
    ['online without a user', paired(),
      { label: 'Authorized account', dotClass: 'status-dot online', tooltip: 'Authorized Portal account' }],
    ['online with only a display name', paired({ user: { displayName: 'Ana' } }),
      { label: 'Ana', dotClass: 'status-dot online', tooltip: 'Ana' }],
    ['offline', paired({ user, state: 'offline' }),
      { label: 'ana@example.net', dotClass: 'status-dot warning', tooltip: 'Ana Silva - ana@example.net - Portal temporarily unavailable' }],
    ['offline without a user', paired({ state: 'offline' }),
      { label: 'Authorized account', dotClass: 'status-dot warning', tooltip: 'Authorized account - Portal temporarily unavailable' }],
    ['reauthorization', normalizeCloudStatus({ paired: false, state: 'reauthorization_required' }),
      { label: 'Reauthorization required', dotClass: 'status-dot warning', tooltip: 'Portal authorization was revoked. Authorize this Terminal CLI again.' }],
    ['not paired', normalizeCloudStatus({}),
      { label: 'Not connected', dotClass: 'status-dot offline', tooltip: 'Authorize this Terminal CLI with a Portal account' }],
  ]) {
    test(name, () => assert.deepEqual(cloudIdentityView(/** @type {any} */ (status)), expected));
  }

  test('cloudUserLabel: display name, else e-mail', () => {
    assert.equal(cloudUserLabel(paired({ user })), 'Ana Silva');
    assert.equal(cloudUserLabel(paired({ user: { email: 'a@b.c' } })), 'a@b.c');
    assert.equal(cloudUserLabel(paired()), '');
  });
});

test('cloudStatusText: first case that holds', () => {
  const cases = [
    [view({ cloudAvailable: false, starting: true }), 'Cloud unavailable'],
    [view({ starting: true, cloudStatus: paired() }), 'Waiting for authorization'],
    [view({ authorizationRequest: {} }), 'Waiting for authorization'],
    [view({ cloudStatus: paired({ state: 'offline', installation: { revokedAt: 'x' } }) }), 'Offline'],
    [view({ cloudStatus: paired({ installation: { revokedAt: '2026-01-01' } }) }), 'Reauthorization needed'],
    [view({ cloudStatus: paired() }), 'Paired'],
    [view({ cloudStatus: normalizeCloudStatus({ state: 'reauthorization_required' }) }), 'Reauthorization needed'],
    [view(), 'Disconnected'],
  ];
  for (const [v, expected] of cases) assert.equal(cloudStatusText(/** @type {any} */ (v)), expected);
});

describe('the Cloud Settings dialog', () => {
  test('disconnected, idle', () => {
    const v = cloudSettingsView(view());
    assert.equal(v.subtitle, 'Disconnected - https://cloud.example');
    assert.deepEqual([v.backendUrlDisabled, v.saveDisabled, v.labelFieldHidden, v.labelDisabled, v.authorizeHidden,
      v.authorizeDisabled, v.cancelHidden, v.pendingHidden, v.detailsHidden, v.disconnectHidden],
    [false, false, false, false, false, false, true, true, true, true]);
  });

  test('waiting, with a poll in flight and the browser not opened', () => {
    const v = cloudSettingsView(view({ polling: true,
      authorizationRequest: { verificationUrl: 'https://portal.example/device?c=1', browserOpened: false } }));
    assert.deepEqual([v.backendUrlDisabled, v.saveDisabled, v.labelDisabled, v.authorizeHidden, v.cancelHidden,
      v.cancelDisabled, v.pendingHidden, v.authorizationUrlHidden], [true, true, true, true, false, true, false, false]);
    assert.equal(v.pendingMessage, 'The browser did not open automatically. Use the link below.');
    assert.equal(v.authorizationUrl, 'https://portal.example/device?c=1');
    assert.equal(v.authorizationAddress, 'https://portal.example/device?c=1');
    const opened = cloudSettingsView(view({ authorizationRequest: { verificationUrl: 'https://portal.example/device?c=1', browserOpened: true } }));
    assert.deepEqual([opened.pendingMessage, opened.authorizationAddress], ['Complete authorization in your browser.', '']);
    assert.equal(cloudSettingsView(view({ authorizationRequest: { verificationUrl: 'javascript:alert(1)', browserOpened: false } })).authorizationAddress, '');
  });

  test('starting disables authorize; cloud unavailable too', () => {
    const v = cloudSettingsView(view({ starting: true }));
    assert.equal(v.authorizeDisabled, true);
    assert.equal(v.authorizeHidden, false);
    assert.equal(v.saveDisabled, true);
    assert.equal(cloudSettingsView(view({ cloudAvailable: false })).authorizeDisabled, true);
  });

  test('paired: details with their fallbacks, disconnect shown', () => {
    const v = cloudSettingsView(view({ cloudStatus: paired() }));
    assert.deepEqual([v.labelFieldHidden, v.labelDisabled, v.authorizeHidden, v.detailsHidden, v.disconnectHidden,
      v.disconnectDisabled], [true, true, true, false, false, false]);
    assert.equal(v.installationName, 'Authorized Terminal CLI');
    assert.equal(v.workspaceName, 'Workspace unavailable');
    const named = cloudSettingsView(view({ cloudStatus: paired({
      installation: { installationLabel: 'Lab CLI', defaultWorkspaceName: 'NOC' } }) }));
    assert.deepEqual([named.installationName, named.workspaceName], ['Lab CLI', 'NOC']);
  });
});

test('only absolute http(s) verification addresses become links', () => {
  for (const [url, expected] of [
    ['https://portal.example/a', 'https://portal.example/a'],
    ['http://127.0.0.1:8080/x', 'http://127.0.0.1:8080/x'],
    ['javascript:alert(1)', '#'],
    ['/device/authorize', '#'],
    ['file:///etc/passwd', '#'],
    ['', '#'],
    [undefined, '#'],
  ]) assert.equal(safeVerificationUrl(url), expected, String(url));
});

test('poll delay: max(2, the interval when positive, else 3)', () => {
  for (const [interval, expected] of [[undefined, 3], [0, 3], ['5', 3], [Number.NaN, 3], [-4, 3], [1, 2], [10, 10]]) {
    assert.equal(pollDelaySeconds(interval), expected, String(interval));
  }
});

test('poll results, the authorized message and the rejected-authorization texts', () => {
  assert.equal(classifyPollResult({ paired: true }), 'paired');
  assert.equal(classifyPollResult({ paired: false, state: 'authorization_pending' }), 'waiting');
  assert.equal(classifyPollResult(null), 'waiting');
  assert.equal(authorizedMessage(paired({ installation: { defaultWorkspaceName: 'NOC' } })), 'Terminal CLI authorized for NOC.');
  assert.equal(authorizedMessage(paired()), 'Terminal CLI authorized for the selected Workspace.');
  for (const text of ['Installation authorization was rejected. Pair this Desktop again in Cloud settings.',
    'Pair this Desktop before enabling Cloud sync.', 'Pair this Desktop before sending Cloud events.',
    new Error('Pair this Desktop before emitting Operational Traces.')]) {
    assert.equal(isRejectedAuthorization(text), true, String(text));
  }
  assert.equal(isRejectedAuthorization('Cloud backend request failed: connection refused'), false);
  assert.equal(isRejectedAuthorization('Select a Workspace before enabling Cloud sync.'), false);
});
