import assert from 'node:assert/strict';
import { test } from 'node:test';
import { addressWithPort, readAddressWithPort } from '../../src/core/host-address.js';

test('an address with its port: IPv6 in brackets, everything else as it is', () => {
  const cases = [
    ['10.0.0.1', 22, '10.0.0.1:22'],
    ['core1.lab', 2222, 'core1.lab:2222'],
    ['2001:db8:100::3', 22, '[2001:db8:100::3]:22'],
    ['::1', 23, '[::1]:23'],
    ['fe80::1%eth0', 22, '[fe80::1%eth0]:22'],
    ['', 22, ':22'],
    [null, 22, ':22'],
  ];
  for (const [address, port, expected] of cases) assert.equal(addressWithPort(address, port), expected, String(address));
});

test('a typed address may carry a port; what cannot be read is refused with a text that says why', () => {
  const cases = [
    ['10.0.0.1', { ok: true, address: '10.0.0.1', port: null }],
    [' 127.0.0.1:30399 ', { ok: true, address: '127.0.0.1', port: 30399 }],
    ['core1.lab:22', { ok: true, address: 'core1.lab', port: 22 }],
    ['[2001:db8::3]:2200', { ok: true, address: '2001:db8::3', port: 2200 }],
    ['[2001:db8::3]', { ok: true, address: '2001:db8::3', port: null }],
    ['2001:db8:100::3:22', { ok: true, address: '2001:db8:100::3:22', port: null }],
    ['::1', { ok: true, address: '::1', port: null }],
    ['10.0.0.1:65535', { ok: true, address: '10.0.0.1', port: 65535 }],
    ['10.0.0.1:0', { ok: false, error: 'Port must be a number from 1 to 65535: 0' }],
    ['10.0.0.1:70000', { ok: false, error: 'Port must be a number from 1 to 65535: 70000' }],
    ['10.0.0.1:ssh', { ok: false, error: 'Port must be a number from 1 to 65535: ssh' }],
    ['10.0.0.1:', { ok: false, error: 'Port must be a number from 1 to 65535: ' }],
    ['[::1]:-1', { ok: false, error: 'Port must be a number from 1 to 65535: -1' }],
    [':22', { ok: false, error: 'The address is missing before the port: :22' }],
    ['[2001:db8::3', { ok: false, error: 'Write an IPv6 address with a port as [address]:port.' }],
    ['[2001:db8::3]22', { ok: false, error: 'Write an IPv6 address with a port as [address]:port.' }],
    ['[]:22', { ok: false, error: 'Write an IPv6 address with a port as [address]:port.' }],
  ];
  for (const [typed, expected] of cases) assert.deepEqual(readAddressWithPort(typed), expected, typed);
});
