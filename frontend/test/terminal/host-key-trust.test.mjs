import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { connectWithHostKeyTrust, parseUntrustedHostKeyError } from '../../src/terminal/host-key-trust.js';

const fingerprint = 'SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU';

describe('untrusted host key texts', () => {
  test('read host, numeric port and fingerprint; anything else is no question', () => {
    const cases = [
      [`UNTRUSTED_HOST_KEY|10.0.0.1|22|${fingerprint}`, { host: '10.0.0.1', port: 22, fingerprint }],
      [`UNTRUSTED_HOST_KEY|r1.lab|2222|${fingerprint}|extra|fields`, { host: 'r1.lab', port: 2222, fingerprint }],
      [`UNTRUSTED_HOST_KEY|10.0.0.1||${fingerprint}`, null],
      ['UNTRUSTED_HOST_KEY|10.0.0.1|22|', null],
      [`UNTRUSTED_HOST_KEY||22|${fingerprint}`, null],
      [`UNTRUSTED_HOST_KEY|10.0.0.1|ssh|${fingerprint}`, null],
      [`Error: UNTRUSTED_HOST_KEY|10.0.0.1|22|${fingerprint}`, null],
      [`untrusted_host_key|10.0.0.1|22|${fingerprint}`, null],
      ['SSH authentication failed.', null],
    ];
    for (const [text, expected] of cases) assert.deepEqual(parseUntrustedHostKeyError(text), expected, text);
  });
});

describe('connecting with host-key trust', () => {
  function io(answer) {
    const asked = [];
    const sent = [];
    return {
      asked, sent,
      confirm: (text) => { asked.push(text); return answer; },
      invoke: async (command, args) => { sent.push([command, args]); },
    };
  }
  const device = { hostname: 'r1' };
  const untrusted = `UNTRUSTED_HOST_KEY|10.0.0.1|22|${fingerprint}`;

  test('accepted: trusted with a numeric port, then the same attempt once more', async () => {
    const answers = [Promise.reject(untrusted), Promise.resolve({ sessionId: 'session-1' })];
    let attempts = 0;
    const x = io(true);
    const answer = await connectWithHostKeyTrust(device, () => answers[attempts++], x);
    assert.deepEqual(answer, { sessionId: 'session-1' });
    assert.equal(attempts, 2);
    assert.deepEqual(x.asked, [`Trust SSH host key for r1 (10.0.0.1)?\n\n${fingerprint}`]);
    assert.deepEqual(x.sent, [['ssh_trust_host_key', { host: '10.0.0.1', port: 22, fingerprint }]]);
  });

  test('a second untrusted answer is not asked about again', async () => {
    const x = io(true);
    await assert.rejects(connectWithHostKeyTrust(device, async () => { throw untrusted; }, x), (e) => e === untrusted);
    assert.equal(x.asked.length, 1);
  });

  test('refused: the refusal text, and no command', async () => {
    const x = io(false);
    await assert.rejects(connectWithHostKeyTrust(device, async () => { throw untrusted; }, x),
      (e) => String(e) === 'Error: SSH host key was not trusted.');
    assert.deepEqual(x.sent, []);
  });

  test('other failures pass through without a question', async () => {
    const x = io(true);
    await assert.rejects(connectWithHostKeyTrust(device, async () => { throw 'SSH authentication failed.'; }, x),
      (e) => e === 'SSH authentication failed.');
    assert.deepEqual(x.asked, []);
  });
});
