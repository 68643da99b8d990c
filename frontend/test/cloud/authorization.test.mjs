import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createCloudAuthorization } from '../../src/cloud/authorization.js';
import { createPageState } from '../../src/core/state.js';

/**
 * A controller over a scripted invoke and hand-driven timers: `answers` maps a command to a
 * list of answers (an Error is thrown), taken in turn.
 */
function fixture(answers) {
  const state = createPageState();
  const calls = [];
  const messages = [];
  const warnings = [];
  const timers = [];
  // The bridge rejects with the command's error text, a string.
  const invoke = async (command, args) => {
    calls.push(args === undefined ? [command] : [command, args]);
    const next = answers[command]?.shift();
    if (next instanceof Error) throw next.message;
    return typeof next === 'function' ? next() : next;
  };
  const auth = createCloudAuthorization({
    state, invoke, writeStatusLine: (t) => messages.push(t), render: () => {},
    log: { warn: (...a) => warnings.push(a.join(' ')) },
    timers: {
      setTimeout: (fn, ms) => { const t = { fn, ms, cleared: false }; timers.push(t); return t; },
      clearTimeout: (t) => { t.cleared = true; },
    },
  });
  const live = () => timers.filter((t) => !t.cleared && !t.fired);
  const fire = async () => {
    const [t] = live();
    assert.ok(t, 'a poll timer is set');
    t.fired = true;
    t.fn();
    await new Promise((r) => setImmediate(r));
  };
  return { state, auth, calls, messages, warnings, timers, live, fire };
}

const pairedStatus = { backendUrl: 'https://c.example', paired: true, state: 'paired',
  installation: { defaultWorkspaceName: 'NOC' }, user: { email: 'ana@example.net' } };

describe('authorization poll loop', () => {
  test('start -> pending -> pending -> paired, one timer at a time, delays from the interval', async () => {
    const f = fixture({
      cloud_installation_authorization_start: [{ requestId: 'r1', verificationUrl: 'https://p.example/a', intervalSeconds: 1, browserOpened: true }],
      cloud_installation_authorization_poll: [{ paired: false, state: 'authorization_pending' },
        { paired: false, state: 'authorization_pending' }, pairedStatus],
    });
    await f.auth.startCloudAuthorization('  Lab CLI  ');
    assert.deepEqual(f.calls[0], ['cloud_installation_authorization_start', { request: { installationLabel: 'Lab CLI' } }]);
    assert.deepEqual(f.messages, ['Terminal CLI authorization opened in the Portal.']);
    assert.equal(f.auth.view().starting, false);
    assert.deepEqual(f.live().map((t) => t.ms), [2000]);
    // A poll started by hand while the timer waits does not add a second timer.
    await f.fire();
    assert.equal(f.state.cloudStatus.paired, false, 'a pending answer is not applied');
    assert.equal(f.live().length, 1);
    await f.auth.pollCloudAuthorization();
    assert.equal(f.live().length, 1);
    await f.fire();
    assert.equal(f.live().length, 0);
    assert.equal(f.state.cloudStatus.paired, true);
    assert.equal(f.auth.view().authorizationRequest, null);
    assert.equal(f.messages.at(-1), 'Terminal CLI authorized for NOC.');
    assert.equal(f.calls.filter(([c]) => c === 'cloud_installation_authorization_poll').length, 3);
  });

  test('the status line says a browser was opened only when one was, else which address to open by hand', async () => {
    const cases = [
      [{ verificationUrl: 'https://p.example/a', browserOpened: true }, 'Terminal CLI authorization opened in the Portal.'],
      [{ verificationUrl: 'https://p.example/a?c=1', browserOpened: false },
        'Terminal CLI authorization started. The browser did not open automatically: open https://p.example/a?c=1 in your browser.'],
      [{ verificationUrl: 'https://p.example/a' },
        'Terminal CLI authorization started. The browser did not open automatically: open https://p.example/a in your browser.'],
      [{ verificationUrl: 'javascript:alert(1)', browserOpened: false },
        'Terminal CLI authorization started. The browser did not open automatically, and the Portal gave no address to open.'],
    ];
    for (const [answer, expected] of cases) {
      const f = fixture({ cloud_installation_authorization_start: [{ requestId: 'r1', intervalSeconds: 1, ...answer }] });
      await f.auth.startCloudAuthorization('Lab');
      assert.deepEqual(f.messages, [expected], JSON.stringify(answer));
      assert.equal(f.live().length, 1, 'the poll goes on either way');
    }
  });

  test('a blank label or a start in flight starts nothing; a failed start leaves nothing waiting', async () => {
    const f = fixture({ cloud_installation_authorization_start: [new Error('Cloud backend is unreachable.')] });
    await f.auth.startCloudAuthorization('   ');
    assert.equal(f.calls.length, 0);
    await f.auth.startCloudAuthorization('Lab');
    assert.deepEqual(f.messages, ['Terminal CLI authorization failed: Cloud backend is unreachable.']);
    assert.equal(f.auth.view().authorizationRequest, null);
    assert.equal(f.live().length, 0);
  });

  test('a failed poll stops the loop and leaves the status disconnected', async () => {
    const f = fixture({
      cloud_installation_authorization_start: [{ requestId: 'r1', intervalSeconds: 10 }],
      cloud_installation_authorization_poll: [new Error('Authorization request was denied.')],
    });
    f.state.cloudStatus = { ...pairedStatus, state: 'offline' };
    await f.auth.startCloudAuthorization('Lab');
    assert.equal(f.live()[0].ms, 10000);
    await f.fire();
    assert.equal(f.messages.at(-1), 'Terminal CLI authorization stopped: Authorization request was denied.');
    assert.deepEqual(f.state.cloudStatus, { backendUrl: 'https://c.example', paired: false, installation: null,
      user: null, state: 'disconnected' });
    assert.equal(f.live().length, 0);
  });

  test('cancel: success applies the status; failure still clears the waiting authorization', async () => {
    const f = fixture({
      cloud_installation_authorization_start: [{ requestId: 'r1' }, { requestId: 'r2' }],
      cloud_installation_authorization_cancel: [{ backendUrl: 'https://c.example', paired: false }, new Error('busy')],
    });
    await f.auth.cancelCloudAuthorization();
    assert.equal(f.calls.length, 0, 'nothing to cancel');
    await f.auth.startCloudAuthorization('Lab');
    await f.auth.cancelCloudAuthorization();
    assert.equal(f.messages.at(-1), 'Terminal CLI authorization cancelled.');
    assert.equal(f.live().length, 0);
    await f.auth.startCloudAuthorization('Lab');
    await f.auth.cancelCloudAuthorization();
    assert.equal(f.messages.at(-1), 'Authorization cancellation failed: busy');
    assert.equal(f.auth.view().authorizationRequest, null);
    assert.equal(f.live().length, 0);
  });

  test('a poll answer that arrives after a disconnect is dropped', async () => {
    let release;
    const late = new Promise((r) => { release = r; });
    const f = fixture({
      cloud_installation_authorization_start: [{ requestId: 'r1' }],
      cloud_installation_authorization_poll: [() => late],
      cloud_installation_disconnect: [{ backendUrl: 'https://c.example', paired: false }],
    });
    await f.auth.startCloudAuthorization('Lab');
    await f.fire();
    assert.equal(f.auth.view().polling, true);
    await f.auth.disconnectCloudInstallation();
    release(pairedStatus);
    await new Promise((r) => setImmediate(r));
    assert.equal(f.state.cloudStatus.paired, false);
    assert.equal(f.messages.at(-1), 'Terminal CLI authorization disconnected.');
    assert.equal(f.live().length, 0);
  });
});

describe('start-up status, URL and disconnect', () => {
  test('refresh failure: offline for a transport error, reauthorization for a rejected one', async () => {
    const offline = fixture({ cloud_installation_status: [pairedStatus],
      cloud_installation_refresh: [new Error('Cloud backend request failed: timeout')] });
    await offline.auth.refreshCloudStatus();
    assert.deepEqual([offline.state.cloudStatus.paired, offline.state.cloudStatus.state], [true, 'offline']);
    assert.match(offline.warnings[0], /^Portal account refresh failed:/);
    const rejected = fixture({ cloud_installation_status: [pairedStatus], cloud_installation_refresh: [
      new Error('Installation authorization was rejected. Pair this Desktop again in Cloud settings.')] });
    await rejected.auth.refreshCloudStatus();
    assert.deepEqual([rejected.state.cloudStatus.paired, rejected.state.cloudStatus.state], [false, 'reauthorization_required']);
    const down = fixture({ cloud_installation_status: [new Error('no store')] });
    await down.auth.refreshCloudStatus();
    await down.auth.refreshCloudStatus();
    assert.equal(down.state.cloudAvailable, false);
    assert.equal(down.calls.length, 1, 'unavailable for good');
    assert.match(down.warnings[0], /^Cloud sync is unavailable:/);
  });

  test('the URL goes as typed and the message names the returned one', async () => {
    const f = fixture({ cloud_config_set: [{ backendUrl: 'https://c.example', paired: false },
      new Error('Backend URL must start with http:// or https://.')] });
    await f.auth.saveCloudBackendUrl(' https://c.example/ ');
    assert.deepEqual(f.calls[0], ['cloud_config_set', { request: { backendUrl: ' https://c.example/ ' } }]);
    assert.equal(f.messages[0], 'Cloud Backend URL saved: https://c.example');
    await f.auth.saveCloudBackendUrl('ftp://x');
    assert.equal(f.messages[1], 'Cloud Backend URL save failed: Backend URL must start with http:// or https://.');
    assert.equal(f.state.cloudStatus.backendUrl, 'https://c.example');
  });

  test('disconnect failure keeps the status', async () => {
    const f = fixture({ cloud_installation_disconnect: [new Error('locked')] });
    f.state.cloudStatus = pairedStatus;
    await f.auth.disconnectCloudInstallation();
    assert.equal(f.messages[0], 'Cloud disconnect failed: locked');
    assert.equal(f.state.cloudStatus.paired, true);
  });
});

test('with the real timer functions: each delay counts from the end of the previous poll', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const state = createPageState();
  const polls = [];
  let answerPoll;
  const auth = createCloudAuthorization({
    state, writeStatusLine: () => {}, render: () => {},
    timers: { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (timer) => clearTimeout(timer) },
    invoke: async (command) => {
      if (command === 'cloud_installation_authorization_start') return { requestId: 'r1', intervalSeconds: 0 };
      polls.push(command);
      return new Promise((r) => { answerPoll = r; });
    },
  });
  const settle = () => new Promise((r) => setImmediate(r));
  await auth.startCloudAuthorization('Lab');
  t.mock.timers.tick(2999);
  assert.equal(polls.length, 0);
  t.mock.timers.tick(1);
  assert.equal(polls.length, 1);
  // The poll takes 5 s to answer; no other poll starts meanwhile.
  t.mock.timers.tick(5000);
  assert.equal(polls.length, 1);
  answerPoll({ paired: false });
  await settle();
  t.mock.timers.tick(2999);
  assert.equal(polls.length, 1);
  t.mock.timers.tick(1);
  assert.equal(polls.length, 2);
  answerPoll({ paired: true, installation: {} });
  await settle();
  t.mock.timers.tick(60_000);
  assert.equal(polls.length, 2);
  assert.equal(state.cloudStatus.paired, true);
});
