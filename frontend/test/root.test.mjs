// The composition root: the whole page made and started in node (no elements, the browser-only
// packages inert), its calls to the back end recorded. A seam left open fails here.
import assert from 'node:assert/strict';
import { register } from 'node:module';
import { describe, test } from 'node:test';
import { installPageWindow } from './support/page-window.mjs';

register('./support/browser-modules.mjs', import.meta.url);
const page = installPageWindow();
const realSetInterval = globalThis.setInterval;
const realSetTimeout = globalThis.setTimeout;
// The page's own timers must not keep the test process alive.
globalThis.setInterval = (fn, ms) => realSetInterval(fn, ms).unref();
globalThis.setTimeout = (fn, ms) => realSetTimeout(fn, ms).unref();
const { createPage } = await import('../src/root.js');
const { createTabs } = await import('../src/terminal/tabs.js');
const { installCloud } = await import('../src/cloud/install.js');
const { createTerminalCapture } = await import('../src/capture/terminal-capture.js');
const { captureStandIns } = await import('./support/capture-stand-ins.mjs');

const workSession = (id, synced) => ({
  id, reference: `INC-${id}`, sessionType: 'Troubleshooting', status: 'Active', startedAt: '2026-03-01T08:00:00Z',
  syncEnabled: synced, backendWorkSessionId: synced ? `cloud-${id}` : null, cloudSyncStatus: synced ? 'synced' : 'local',
  linkedDevices: [],
});

/** A back end with two Work Sessions, one synced; every call is recorded. */
function backEnd() {
  const calls = [];
  const answers = {
    cloud_installation_status: { backendUrl: 'http://127.0.0.1:1', paired: true, state: 'paired' },
    cloud_installation_refresh: { backendUrl: 'http://127.0.0.1:1', paired: true, state: 'paired' },
    inventory_list_devices: [], inventory_list_credentials: [], session_history_list: [],
    work_session_list: [workSession('synced', true), workSession('local', false)],
    operational_timeline_list: [], operational_evidence_list: [], troubleshooting_context_get: null,
    cloud_work_session_event: {},
  };
  return {
    calls,
    async invoke(command, args) {
      calls.push([command, args]);
      if (command === 'session_history_save') return null;
      if (command === 'operational_timeline_record') return { id: `tl-${calls.length}`, ...args.event };
      if (!(command in answers)) throw `Command ${command} not found`;
      return answers[command];
    },
  };
}

const platform = (invoke) => ({
  invoke, listen: async () => () => {}, showModal() {}, hideModal() {}, confirm: () => true, prompt: () => null,
  setTimer: (callback, ms) => realSetTimeout(callback, ms).unref(), clearTimer: (handle) => clearTimeout(handle),
});

/**
 * The tab area and the elements of the tabs made into it, until `t` ends; every other lookup
 * still finds nothing. @param {import('node:test').TestContext} t
 */
function openTerminalArea(t) {
  const { getElementById, createElement } = document;
  const made = () => ({ dataset: {}, classList: { toggle() {} }, append() {}, addEventListener() {}, remove() {} });
  const area = made();
  document.getElementById = (id) => (id === 'terminal' ? area : null);
  document.createElement = /** @type {any} */ (made);
  t.after(() => Object.assign(document, { getElementById, createElement }));
}

describe('the composition root', () => {
  // First in this file: nothing has made a tab before it.
  test('start-up leaves the emulator unloaded; status lines given before any tab wait for it, then fill one tab "Local" in order', async (t) => {
    const made = createPage(platform(backEnd().invoke));
    await made.startApp();
    assert.ok(page.bodyClasses.has('app-ready'));
    assert.equal(globalThis.loadedBrowserPackages.includes('@xterm/xterm'), false);
    assert.throws(() => made.tabs.createLocalTab(),
      { message: 'The terminal emulator has not loaded yet: wait for it before making a tab.' });

    openTerminalArea(t);
    for (const line of ['first', 'second', 'third']) made.tabs.writeStatusLine(line);
    assert.equal(made.state.terminalTabs.length, 0);
    await made.tabs.whenEmulatorLoaded();
    assert.deepEqual(made.state.terminalTabs.map((tab) => [tab.id, tab.title]), [['terminal-tab-1', 'Local']]);
    assert.equal(made.state.terminalTabs[0].terminal.written, 'Halvion\r\n\r\n$ first\r\nsecond\r\nthird\r\n');
    made.tabs.writeStatusLine('fourth');
    assert.match(made.state.terminalTabs[0].terminal.written, /third\r\nfourth\r\n$/);
  });

  test('the page starts with every part, and a stored timeline event reaches the cloud only for a synced Work Session', async () => {
    const b = backEnd();
    const made = createPage(platform(b.invoke));
    await made.startApp();
    assert.ok(page.bodyClasses.has('app-ready'));
    assert.deepEqual(b.calls.slice(0, 3).map(([c]) => c), ['cloud_installation_status', 'cloud_installation_refresh', 'inventory_list_devices']);

    const { records } = made.workSessionRecords;
    for (const id of ['synced', 'local']) {
      await records.recordTimelineEvent({ workSessionId: id, eventType: 'note_added', summary: 'Note: checked the uplink' });
    }
    await new Promise((resolve) => realSetTimeout(resolve, 10));
    const sent = b.calls.filter(([c]) => c === 'cloud_work_session_event').map(([, a]) => [a.workSessionId, a.eventType]);
    assert.deepEqual(sent, [['synced', 'note.created']]);
  });

  test('a connect drops links to a Work Session no longer listed, and saves the recording it changed', async () => {
    const b = backEnd();
    const made = createPage(platform(b.invoke));
    await made.startApp();
    const gone = { id: 'sh-1', workSessionId: 'ws-gone', commands: [{ command: 'show clock', workSessionId: 'ws-gone' }] };
    made.state.terminalTabs.push(/** @type {any} */ ({ id: 'terminal-tab-1', title: 'r1', device: { id: 'r1', hostname: 'r1' },
      sshState: 'connected', sessionId: 's-1', workSessionId: 'ws-gone', workSessionTabId: 'wst-1',
      workSessionLinkSessionId: 'wst-1', sessionRecord: gone, activeCommandRecord: null }));
    made.state.activeTabId = 'terminal-tab-1';
    await made.connect.connectDevice({ reuseActiveTab: true });
    assert.equal(made.state.terminalTabs[0].workSessionId, null);
    await new Promise((resolve) => realSetTimeout(resolve, 700));
    const saved = b.calls.filter(([c]) => c === 'session_history_save').map(([, a]) => a.session);
    assert.equal(saved.length, 1);
    assert.deepEqual([saved[0].id, saved[0].workSessionId, saved[0].commands[0].workSessionId], ['sh-1', null, null]);
  });

  test('closing the window ends each connected tab\'s recording as a disconnect does, and waits until it is stored', async () => {
    const b = backEnd();
    const landed = [];
    const slow = async (command, args) => {
      // The back end answers late: the close must wait for the answers, not only the sending.
      if (command === 'session_history_save' || command === 'operational_timeline_record') {
        await new Promise((resolve) => realSetTimeout(resolve, 50));
        landed.push([command, command === 'session_history_save' ? args.session.status : args.event.eventType]);
      }
      return b.invoke(command, args);
    };
    const made = createPage(platform(slow));
    await made.startApp();
    const tab = (id, sshState, sessionRecord) => (/** @type {any} */ ({ id, title: id, device: { id: 'r1', hostname: 'r1' },
      sshState, sessionId: sshState === 'connected' ? `s-${id}` : null, workSessionId: 'local', sessionRecord,
      activeCommandRecord: null }));
    const live = { id: 'history-live', workSessionId: 'local', deviceId: 'r1', hostname: 'r1', startedAt: '2026-03-01T08:00:00.000Z',
      endedAt: null, status: 'active', rawTerminalStream: '', commands: [] };
    made.state.terminalTabs.push(tab('connected', 'connected', live), tab('closed', 'disconnected', null));

    await made.sessionHistory.endRecordingsAtClose();
    assert.deepEqual([live.status, typeof live.endedAt], ['ended', 'string']);
    assert.deepEqual(landed.sort(), [['operational_timeline_record', 'ssh_session_ended'], ['session_history_save', 'ended']]);
    assert.equal(made.state.terminalTabs[0].sessionRecord, null);
  });

  test('a missing dependency is reported when the page is made, naming the part and the dependency', () => {
    const state = { terminalTabs: [] };
    const cases = [
      [() => createPage({ ...platform(async () => null), prompt: undefined }), 'The page is missing its dependency prompt.'],
      [() => createTabs(/** @type {any} */ (state), /** @type {any} */ ({ invoke: async () => null, onTabCreated() {} })),
        'The terminal tabs is missing its dependencies renderSelectedDevice, renderSessionHistory, renderWorkSessionPanel, endSessionRecord, recordTimelineEvent.'],
      [() => installCloud(/** @type {any} */ (state), /** @type {any} */ ({ invoke: async () => null, writeStatusLine() {},
        sealWorkSessionHistory: async () => {}, loadContexts: async () => {}, showModal() {}, hideModal() {},
        setTimer() {}, clearTimer() {} })),
        'The cloud is missing its dependency renderWorkSessionPanel.'],
      [() => createTerminalCapture(captureStandIns({ now: () => 0 })),
        'The terminal capture is missing its dependencies setTimer, clearTimer.'],
    ];
    for (const [make, message] of cases) assert.throws(make, { message });
  });
});
