// Benchmark of the device panel in the real window (not a test): with 100 and then 10,000
// devices in the real back end, the time from asking for the inventory to the first page of
// rows laid out, and from a keystroke in the filter box to the tree laid out again (median of
// several), each against the same work on 100 devices in the same run. Rows out of view are
// painted just after the ones in view: the time until every row of the page shows its device
// is given too.
//
//   scripts/with-test-env node tests/e2e/inventory.bench.mjs <halvion> <halvion-invoke>
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const [program, invokeTool] = process.argv.slice(2);
if (!program || !invokeTool) {
  console.error('usage: node inventory.bench.mjs <halvion> <halvion-invoke>');
  process.exit(2);
}
process.env.HALVION_INVOKE = path.resolve(invokeTool);
// Read when the module loads, so loaded after the line above.
const { invokeBackEnd } = await import('./page-support.mjs');

/** CSV rows host-{from} .. host-{to - 1}, spread over 20 groups. */
function csv(from, to) {
  const rows = ['hostname,managementIp,group,role,vendor'];
  for (let i = from; i < to; i += 1) rows.push(`host-${i},10.${(i >> 16) & 255}.${(i >> 8) & 255}.${i & 255},Group ${i % 20},pe,Acme`);
  return rows.join('\n');
}

const measureScript = `
  const { inventory, state } = bridge;
  const laidOut = () => new Promise((r) => requestAnimationFrame(() => { void document.getElementById('deviceTree').offsetHeight; r(); }));
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const loads = [];
  for (let i = 0; i < 5; i += 1) {
    const t0 = performance.now();
    await inventory.panel.refreshInventory();
    void document.getElementById('deviceTree').offsetHeight;
    loads.push(performance.now() - t0);
    await laidOut();
  }
  const field = document.getElementById('deviceFilterInput');
  const byId = new Map(state.inventoryDevices.map((d) => [d.id, d]));
  const allPainted = () => [...document.querySelectorAll('#deviceTree .device')]
    .every((row) => row.querySelector('.device-name').textContent === byId.get(row.dataset.deviceId)?.hostname);
  const untilAllPainted = async () => {
    while (!allPainted()) await new Promise((r) => setTimeout(r, 1));
  };
  const type = async (texts) => {
    const times = [];
    const whole = [];
    for (const text of texts) {
      const t0 = performance.now();
      field.value = text;
      field.dispatchEvent(new Event('input'));
      void document.getElementById('deviceTree').offsetHeight;
      times.push(performance.now() - t0);
      await untilAllPainted();
      whole.push(performance.now() - t0);
      await laidOut();
    }
    return [median(times), median(whole)];
  };
  // Keystrokes that keep the shown page (every device still passes), then ones that change it.
  const [keyMs, keyAllMs] = await type(['h', 'ho', 'hos', 'host', 'host-', 'host', 'hos', 'ho', 'h', '']);
  const [changedKeyMs, changedKeyAllMs] = await type(['host-1', 'host-2', 'host-3', 'host-4', 'host-5', 'host-6', 'host-7', 'host-8', 'host-9', '']);
  return { devices: state.inventoryDevices.length, rows: document.querySelectorAll('#deviceTree .device').length,
    loadMs: median(loads), keyMs, changedKeyMs, keyAllMs, changedKeyAllMs };`;

const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-inventory-bench-'));
let driver = null;
let session = null;
try {
  await invokeBackEnd(dataHome, [{ cmd: 'inventory_import_devices_csv', args: { csvContent: csv(0, 100) } }]);
  driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
  session = await openWindow(driver, program);
  const small = await inPage(session, measureScript);
  await invokeBackEnd(dataHome, [{ cmd: 'inventory_import_devices_csv', args: { csvContent: csv(100, 10_000) } }]);
  const large = await inPage(session, measureScript);
  for (const [name, r] of [['100 devices', small], ['10,000 devices', large]]) {
    console.log(`${name}: ${r.devices} loaded, ${r.rows} rows drawn; load to first page ${r.loadMs.toFixed(1)} ms, `
      + `keystroke to tree ${r.keyMs.toFixed(1)} ms (page kept), ${r.changedKeyMs.toFixed(1)} ms (page changed); `
      + `to every row painted ${r.keyAllMs.toFixed(1)} ms (page kept), ${r.changedKeyAllMs.toFixed(1)} ms (page changed)`);
  }
  const ratio = (key) => (large[key] / Math.max(small[key], 1)).toFixed(1);
  console.log(`ratio 10,000 / 100: load ${ratio('loadMs')}x, keystroke ${ratio('keyMs')}x (page kept), ${ratio('changedKeyMs')}x (page changed); `
    + `every row ${ratio('keyAllMs')}x (page kept), ${ratio('changedKeyAllMs')}x (page changed)`);
} finally {
  await closeWindow(session);
  await driver?.stop();
  await rm(dataHome, { recursive: true, force: true });
}
