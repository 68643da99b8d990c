import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { filteredDevices, visibleSelectedDevice } from '../../src/inventory/filter.js';

const r1 = { id: 'r1', hostname: 'R1', managementIp: '10.0.0.1', connectionProtocol: 'ssh', favorite: true, tags: ['core'] };
const sw = { id: 'sw', hostname: 'sw-access', managementIp: '10.9.0.2', connectionProtocol: 'telnet', connectionPort: 2323, recent: true, group: 'Access' };
const devices = [r1, sw];

describe('device filter and search', () => {
  test('search text over the joined fields, quick filters on the flags', () => {
    const cases = [
      ['all', '', ['r1', 'sw']],
      ['all', 'r1 10.0', ['r1']],
      ['all', 'SSH', ['r1']],
      ['all', '22', ['r1']],
      ['all', ' 23', ['sw']],
      ['all', '2323', ['sw']],
      ['all', 'access', ['sw']],
      ['all', 'core', ['r1']],
      ['favorites', '', ['r1']],
      ['recent', 'r1', []],
    ];
    for (const [filter, search, ids] of cases) {
      assert.deepEqual(filteredDevices(devices, filter, search).map((d) => d.id), ids, `${filter} "${search}"`);
    }
  });

  test('a record changed in place is searched by its new fields', () => {
    const device = { id: 'x', hostname: 'old-name', managementIp: '10.1.1.1', tags: ['edge'] };
    const ids = (/** @type {string} */ search) => filteredDevices([device], 'all', search).map((d) => d.id);
    assert.deepEqual(ids('old'), ['x']);
    device.hostname = 'new-name';
    device.connectionProtocol = 'telnet';
    assert.deepEqual([ids('old'), ids('new-name'), ids('telnet'), ids('ssh')], [[], ['x'], ['x'], []]);
    device.tags[0] = 'lab';
    assert.deepEqual([ids('edge'), ids('lab')], [[], ['x']]);
  });

  test('a search of a list never spans two devices and sees devices replaced in it', () => {
    const list = [
      { id: 'a', hostname: 'edge-a', managementIp: '10.0.0.1', group: 'West' },
      { id: 'b', hostname: 'west-b', managementIp: '10.0.0.2', location: 'Hall 1\nRack 4' },
      { id: 'c', hostname: 'core-c', managementIp: '10.0.0.3', group: 'West' },
    ];
    const ids = (/** @type {string} */ search) => filteredDevices(list, 'all', search).map((d) => d.id);
    const cases = [
      ['west', ['a', 'b', 'c']],
      ['west west', []],
      ['west\nwest', []],
      ['1\nrack', ['b']],
      ['rack 4 ', ['b']],
      ['hall', ['b']],
      ['edge-a', ['a']],
    ];
    for (const [search, expected] of cases) assert.deepEqual(ids(search), expected, JSON.stringify(search));
    list[1] = { id: 'd', hostname: 'spare', managementIp: '10.0.0.4', tags: ['lab'] };
    assert.deepEqual([ids('west'), ids('spare')], [['a', 'c'], ['d']]);
    list[2].group = 'East';
    list[1].tags[0] = 'pop';
    assert.deepEqual([ids('west'), ids('east'), ids('lab'), ids('pop')], [['a'], ['c'], [], ['d']]);
  });

  test('Enter takes the selected device when it passes, else the first that does', () => {
    assert.equal(visibleSelectedDevice(devices, sw, 'all', '10.'), sw);
    assert.equal(visibleSelectedDevice(devices, sw, 'all', 'R1'), r1);
    assert.equal(visibleSelectedDevice(devices, r1, 'recent', 'nothing'), null);
  });
});
