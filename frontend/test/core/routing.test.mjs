import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createEventRouter } from '../../src/core/routing.js';

const tab = (sessionId, sshState) => ({ sessionId, sshState });

describe('event routing by session id', () => {
  test('an event reaches the tab holding its id, even when another tab is active', () => {
    const router = createEventRouter();
    const a = tab('session-1', 'connected');
    const b = tab('session-2', 'connected');
    assert.deepEqual(router.route([a, b], b, 'session-1', 'ssh-output', 'x', 1), { kind: 'tab', tab: a });
  });

  test('an unknown id never reaches the active tab; with no tab connecting it is dropped', () => {
    const router = createEventRouter();
    const active = tab('session-2', 'connected');
    const finished = tab(null, 'disconnected');
    const route = router.route([finished, active], active, 'session-1', 'ssh-status', { message: 'SSH EOF received' }, 16);
    assert.equal(route.kind, 'dropped');
    assert.deepEqual(router.heldSessionIds(), []);
  });

  test('while a tab connects, unknown ids are held in order and handed to the tab that gets the id', () => {
    const router = createEventRouter();
    const connecting = tab(null, 'connecting');
    const other = tab('session-2', 'connected');
    const tabs = [connecting, other];
    for (const [name, payload] of [['ssh-output', 'Login: '], ['ssh-status', 'SSH connected'], ['ssh-output', 'banner']]) {
      assert.deepEqual(router.route(tabs, other, 'session-3', name, payload, 6), { kind: 'held' });
    }
    assert.equal(router.route(tabs, other, 'session-7', 'ssh-output', 'stray', 5).kind, 'held');
    assert.deepEqual(router.claim('session-3').map((e) => [e.name, e.payload]),
      [['ssh-output', 'Login: '], ['ssh-status', 'SSH connected'], ['ssh-output', 'banner']]);
    assert.deepEqual(router.claim('session-3'), []);
    // The connect is over: what nobody claimed goes.
    connecting.sshState = 'connected';
    connecting.sessionId = 'session-3';
    router.settle(tabs);
    assert.deepEqual(router.heldSessionIds(), []);
  });

  test('events that come after the id is given but before the hand-over join the held ones', () => {
    const router = createEventRouter();
    const connecting = tab(null, 'connecting');
    router.route([connecting], connecting, 'session-4', 'ssh-output', 'banner ', 7);
    connecting.sessionId = 'session-4';
    assert.deepEqual(router.route([connecting], connecting, 'session-4', 'ssh-output', 'login: ', 7), { kind: 'held' });
    assert.deepEqual(router.claim('session-4').map((e) => e.payload), ['banner ', 'login: ']);
    connecting.sshState = 'connected';
    assert.deepEqual(router.route([connecting], connecting, 'session-4', 'ssh-output', 'x', 1), { kind: 'tab', tab: connecting });
  });

  test('a tab that holds the id but is still connecting has its events held, its end included', () => {
    // The device answered "% All lines are busy" and hung up while the page finished the connect.
    const router = createEventRouter();
    const finishing = tab('session-5', 'connecting');
    const other = tab('session-6', 'connected');
    assert.deepEqual(router.route([finishing, other], other, 'session-5', 'ssh-output', '% All lines are busy\r\n', 22), { kind: 'held' });
    assert.deepEqual(router.route([finishing, other], other, 'session-5', 'ssh-status', 'Telnet disconnected', 19), { kind: 'held' });
    assert.deepEqual(router.route([finishing, other], other, 'session-6', 'ssh-output', 'y', 1), { kind: 'tab', tab: other });
    finishing.sshState = 'connected';
    assert.deepEqual(router.claim('session-5').map((e) => e.name), ['ssh-output', 'ssh-status']);
    assert.deepEqual(router.route([finishing, other], other, 'session-5', 'ssh-output', 'z', 1), { kind: 'tab', tab: finishing });
  });

  test('held events stay within their bounds: the first ones are kept', () => {
    const router = createEventRouter({ events: 2, bytes: 10, sessions: 1 });
    const tabs = [tab(null, 'connecting')];
    const kinds = [
      router.route(tabs, null, 'session-1', 'ssh-output', 'a', 4).kind,
      router.route(tabs, null, 'session-1', 'ssh-output', 'b', 7).kind, // 11 bytes: over
      router.route(tabs, null, 'session-1', 'ssh-output', 'c', 6).kind,
      router.route(tabs, null, 'session-1', 'ssh-output', 'd', 0).kind, // third event: over
      router.route(tabs, null, 'session-2', 'ssh-output', 'e', 1).kind, // second session: over
    ];
    assert.deepEqual(kinds, ['held', 'dropped', 'held', 'dropped', 'dropped']);
    assert.deepEqual(router.claim('session-1').map((e) => e.payload), ['a', 'c']);
  });

  test('a payload without a session id falls back to the active tab, else goes nowhere', () => {
    const router = createEventRouter();
    const active = tab('session-1', 'connected');
    assert.deepEqual(router.route([active], active, null, 'ssh-output', 'x', 1), { kind: 'fallback', tab: active });
    assert.equal(router.route([], null, null, 'ssh-output', 'x', 1).kind, 'dropped');
  });
});
