import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  classifyStatusMessage, isSessionGoneWriteError, normalizeMessagePayload, normalizeOutputPayload,
} from '../../src/core/payloads.js';

describe('event payloads', () => {
  test('output payloads as records or plain values', () => {
    const cases = [
      [{ sessionId: 'session-1', data: 'abc' }, { sessionId: 'session-1', data: 'abc' }],
      [{ session_id: 'session-2', data: 'x' }, { sessionId: 'session-2', data: 'x' }],
      [{ sessionId: '', session_id: 'session-3', data: 'x' }, { sessionId: 'session-3', data: 'x' }],
      [{ sessionId: '', data: 'x' }, { sessionId: null, data: 'x' }],
      [{ sessionId: 'session-1', data: null }, { sessionId: 'session-1', data: '' }],
      [{ sessionId: 'session-1', data: 42 }, { sessionId: 'session-1', data: '42' }],
      [{ sessionId: 'session-1' }, { sessionId: null, data: '{"sessionId":"session-1"}' }],
      ['plain text', { sessionId: null, data: 'plain text' }],
      [null, { sessionId: null, data: '' }],
      [undefined, { sessionId: null, data: '' }],
      [7, { sessionId: null, data: '7' }],
    ];
    for (const [payload, expected] of cases) {
      assert.deepEqual(normalizeOutputPayload(payload), expected, JSON.stringify(payload));
    }
  });

  test('message payloads read the key "message"', () => {
    assert.deepEqual(normalizeMessagePayload({ sessionId: 'session-4', message: 'SSH connected' }),
      { sessionId: 'session-4', message: 'SSH connected' });
    assert.deepEqual(normalizeMessagePayload({ sessionId: 'session-4', data: 'x' }),
      { sessionId: null, message: '{"sessionId":"session-4","data":"x"}' });
    assert.deepEqual(normalizeMessagePayload('Telnet disconnected'), { sessionId: null, message: 'Telnet disconnected' });
  });
});

describe('status words', () => {
  test('disconnecting words first, then each disconnected word, else nothing', () => {
    const cases = [
      ['SSH disconnecting', 'disconnecting'],
      ['Telnet desconectando...', 'disconnecting'],
      ['disconnecting: channel ended', 'disconnecting'],
      ['SSH disconnected', 'disconnected'],
      ['Telnet disconnected', 'disconnected'],
      ['Sessão desconectada', 'other'],
      ['SSH desconectado', 'disconnected'],
      ['SSH channel ended', 'disconnected'],
      ['Sessão encerrado', 'disconnected'],
      ['SSH EOF received', 'disconnected'],
      ['SSH connected', 'other'],
      ['Conectando em 10.0.0.1', 'other'],
      ['', 'other'],
    ];
    for (const [message, expected] of cases) assert.equal(classifyStatusMessage(message), expected, message);
  });

  test('write errors that mean the session is gone', () => {
    const cases = [
      ['SSH session is not connected.', true],
      ['SSH session ENDED', true],
      ['No SSH session for session-4', true],
      ['SSH session id does not match an active session.', false],
      ['Broken pipe', false],
    ];
    for (const [error, expected] of cases) assert.equal(isSessionGoneWriteError(error), expected, error);
  });
});
