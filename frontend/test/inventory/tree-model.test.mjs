import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { deviceRowView, deviceTreeModel } from '../../src/inventory/tree-model.js';

const many = Array.from({ length: 1234 }, (_, i) => ({
  id: `d${i}`, hostname: `host-${i}`, managementIp: `10.1.${Math.floor(i / 250)}.${i % 250}`,
  group: i % 2 ? 'Edge' : 'Core', credentialId: 'c1',
}));

describe('device tree model', () => {
  test('1,234 devices page by 500 and the search starts over at 500', () => {
    const cases = [
      [500, '', 500, 'Showing 500 of 1234 devices'],
      [1000, '', 1000, 'Showing 1000 of 1234 devices'],
      [1500, '', 1234, null],
    ];
    for (const [limit, searchText, shown, summary] of cases) {
      const model = deviceTreeModel(many, { filter: 'all', searchText, limit });
      assert.equal(model.shown, shown);
      assert.equal(model.summary, summary, `limit ${limit}`);
    }
    const searched = deviceTreeModel(many, { filter: 'all', searchText: 'host-1', limit: 500 });
    assert.equal(searched.total, 1 + 10 + 100 + 234);
    assert.equal(searched.summary, null);
  });

  test('groups in the order of their first device, devices in list order', () => {
    const devices = [
      { id: 'a', hostname: 'a', managementIp: '1', group: 'West' },
      { id: 'b', hostname: 'b', managementIp: '2', group: '<b>East</b>' },
      { id: 'c', hostname: 'c', managementIp: '3', group: 'West' },
    ];
    const model = deviceTreeModel(devices, { filter: 'all', searchText: '', limit: 500 });
    assert.deepEqual(model.groups.map((g) => [g.name, g.devices.map((d) => d.id)]),
      [['West', ['a', 'c']], ['<b>East</b>', ['b']]]);
    assert.deepEqual(deviceTreeModel(devices, { filter: 'all', searchText: '', limit: 1 }).groups.map((g) => g.name), ['West']);
  });

  test('empty texts name the filter', () => {
    const cases = [
      ['all', 'No devices found'],
      ['favorites', 'No favorites devices found'],
      ['recent', 'No recent devices found'],
    ];
    for (const [filter, text] of cases) {
      assert.equal(deviceTreeModel([{ id: 'x', hostname: 'x', managementIp: '1' }],
        { filter, searchText: filter === 'all' ? 'nothing-like-it' : '', limit: 500 }).empty, text);
    }
  });

  test('row: not connectable and badge by protocol and credential', () => {
    const cases = [
      [{ id: 's', hostname: 'r1', managementIp: '10.0.0.1', role: 'pe', credentialId: 'c1' }, false, 'SSH', '10.0.0.1:22 - pe'],
      [{ id: 'n', hostname: 'r2', managementIp: '10.0.0.2', role: 'p' }, true, null, '10.0.0.2:22 - p'],
      [{ id: 't', hostname: 'sw', managementIp: '10.0.0.3', connectionProtocol: 'telnet', role: 'sw' }, false, 'TELNET', '10.0.0.3:23 - sw'],
      [{ id: 'v6', hostname: 'r6', managementIp: '2001:db8:100::3', role: 'pe', credentialId: 'c1' }, false, 'SSH', '[2001:db8:100::3]:22 - pe'],
    ];
    for (const [device, notConnectable, badge, meta] of cases) {
      const view = deviceRowView(device, 's');
      assert.equal(view.notConnectable, notConnectable, device.id);
      assert.equal(view.title, notConnectable ? 'No SSH credential assigned' : '');
      assert.equal(view.badge, badge, device.id);
      assert.equal(view.meta, meta);
      assert.equal(view.active, device.id === 's');
    }
    const star = deviceRowView({ id: 'f', hostname: 'r9', managementIp: '1', favorite: true }, null);
    assert.deepEqual([star.favoriteTitle, star.favoriteLabel, star.favoriteIcon],
      ['Remove from favorites', 'Remove r9 from favorites', 'bi-star-fill']);
  });
});
