// Benchmark of the Work Session views in the real web view (not a test): one render of the
// side panel with the manager list (what every panel render does) for 1,000 Work Sessions,
// against the same for 10 in the same page. The records are put into the page's state; the
// views draw from there alone.
//
//   scripts/with-test-env node tests/e2e/worksessions.bench.mjs <halvion>
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const [program] = process.argv.slice(2);
if (!program) {
  console.error('usage: node worksessions.bench.mjs <halvion>');
  process.exit(2);
}

async function measure(session, count, rounds) {
  return inPage(session, `
    const [count, rounds] = args;
    const types = ['Troubleshooting', 'Provisioning', 'Change', 'Audit', 'Review'];
    const statuses = ['Paused', 'Completed', 'Archived'];
    bridge.state.workSessions = Array.from({ length: count }, (_, i) => ({
      id: 'ws-' + i, sessionType: types[i % 5], reference: 'REF-' + i, customer: 'Customer ' + (i % 37),
      circuitService: 'CKT-' + i, product: '', objective: 'objective ' + i, engineer: '', status: i === 0 ? 'Active' : statuses[i % 3],
      startedAt: '2026-03-10 10:00:00', pausedAt: '2026-03-10 11:00:00', endedAt: null, archivedAt: null,
      activeDurationSeconds: 0, createdAt: '', updatedAt: '', syncEnabled: i % 2 === 0, backendWorkSessionId: null,
      cloudSyncStatus: 'local', lastSyncedAt: null, cloudWorkspaceId: null, cloudWorkspaceName: i % 4 ? 'NOC' : null,
      lastCloudTraceRecordId: null, lastCloudTraceId: null, lastCloudTraceRevision: null, lastCloudTraceSha256: null,
      lastCloudTraceEmittedAt: null,
      linkedDevices: [{ deviceId: 'd' + (i % 9), hostname: 'host' + (i % 9), managementIp: '', terminalSessionId: 'wst-' + i, linkedAt: '' }],
    }));
    bridge.state.focusedWorkSessionId = 'ws-0';
    bridge.workSessions.renderWorkSessionPanel();
    const start = performance.now();
    for (let r = 0; r < rounds; r += 1) bridge.workSessions.renderWorkSessionPanel();
    // Layout of what was drawn is part of the cost.
    document.getElementById('workSessionManagerList').getBoundingClientRect();
    return (performance.now() - start) / rounds;
  `, count, rounds);
}

const dataHome = await mkdtemp(path.join(os.tmpdir(), 'halvion-ws-bench-'));
const driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
let session;
try {
  session = await openWindow(driver, program);
  const small = await measure(session, 10, 50);
  const large = await measure(session, 1000, 10);
  console.log(`render of panel and manager, 10 Work Sessions: ${small.toFixed(2)} ms`);
  console.log(`render of panel and manager, 1000 Work Sessions: ${large.toFixed(2)} ms (${(large / small).toFixed(1)} x the 10)`);
} finally {
  await closeWindow(session);
  await driver.stop();
  await rm(dataHome, { recursive: true, force: true });
}
