import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadWorkSessions } from '../../src/core/loaders.js';
import { createPageState } from '../../src/core/state.js';
import { createActionLatch } from '../../src/worksessions/latch.js';
import { createLifecycle } from '../../src/worksessions/lifecycle.js';
import { normalizeWorkSession } from '../../src/worksessions/records.js';
import { createTabLinks } from '../../src/worksessions/tab-links.js';

/**
 * A page with a stubbed back end: `answers` maps a command to a function of its arguments
 * (throwing gives the command's error). Every call and every step the actions take is logged
 * in order.
 */
function page(answers, { paired = true, list = [] } = {}) {
  const state = createPageState();
  state.cloudStatus = { ...state.cloudStatus, paired };
  const log = [];
  const lines = [];
  let stored = list;
  const invoke = async (command, args = {}) => {
    log.push(`${command} ${JSON.stringify(args)}`);
    if (command === 'work_session_list') return stored;
    const answer = answers[command];
    if (!answer) throw `no command ${command}`;
    return answer(args, (next) => { stored = next; });
  };
  const step = (name) => (...values) => { log.push(name); return values[0]; };
  const deps = {
    state, invoke,
    writeStatusLine: (text) => { log.push(`message ${text}`); lines.push(text); },
    confirm: () => true,
    setTimeout: (fn) => fn(),
    renderPanel: step('render panel'), renderManager: step('render manager'), renderTabBar: () => {},
    refreshHeaderControls: () => {}, closeManager: step('close manager'), openSummary: (ws) => log.push(`summary ${ws.id}`),
    loadWorkSessions: () => loadWorkSessions({ state, invoke, log: console, normalize: normalizeWorkSession }),
    loadTimeline: async () => { log.push('load timeline'); },
    recordTimelineEvent: async (e) => { log.push(`event ${e.eventType} ${e.summary}`); },
    reloadFocusedWorkSessionRecords: async () => { log.push('reload records'); },
    loadWorkSessionRecords: async (id) => { log.push(`load records ${id}`); },
    sealWorkSessionHistory: async () => { log.push('seal'); if (answers.seal) answers.seal(); },
    scheduleSave: () => {}, dropContexts: () => {}, startSessionRecord: () => {}, endTabSessionRecord: () => {},
    showAuthorizationPrompt: (text) => log.push(`prompt ${text}`),
    isPaired: () => state.cloudStatus.paired,
    cloud: {
      loadAuthorizedWorkspaces: async () => ({ workspaces: [{ id: 'w1', name: 'NOC', type: 'team' }], defaultWorkspaceId: 'w1' }),
      syncWorkSession: async (ws, options) => {
        log.push(`sync ${ws.id} ${options.workspace?.id ?? ''}`);
        return answers.sync ? answers.sync(ws) : null;
      },
      updateCloudWorkSession: async (ws) => { log.push(`update ${ws.id}`); },
    },
    createDialog: { open: (setup) => log.push(`dialog open ${JSON.stringify(setup)}`), close: step('dialog close'), setBusy: (b) => log.push(`busy ${b}`) },
    whenEmulatorLoaded: async () => {}, createTerminalTab: () => null, activateTab: () => {}, findDeviceById: () => null, openDeviceEditor: () => {},
    newId: () => 'wst-new',
  };
  const links = createTabLinks(deps);
  const lifecycle = createLifecycle(deps, links);
  return { state, log, lines, lifecycle, links, deps };
}

const record = (fields) => ({ id: 'ws-1', reference: 'INC-1', status: 'Active', sessionType: 'Troubleshooting', ...fields });
const values = { workspaceId: 'w1', sessionType: ' Troubleshooting ', reference: ' INC-1 ', customer: '', circuitService: '', product: '', objective: '', engineer: ' Ana ' };

describe('status changes', () => {
  test('command, detach, load, focus, event with the name, cloud update, records, render, message with the reference', async () => {
    const p = page({ work_session_set_status: () => record({ reference: '', status: 'Paused' }) }, { list: [record({ reference: '', status: 'Paused' })] });
    p.state.terminalTabs = [{ id: 't1', device: { id: 'r1' }, workSessionId: 'ws-1', workSessionTabId: 'wst-1', workSessionLinkSessionId: 'wst-1', sshState: 'disconnected' }];
    await p.lifecycle.pauseWorkSession(normalizeWorkSession(record({})));
    assert.deepEqual(p.log, [
      'work_session_set_status {"workSessionId":"ws-1","status":"Paused"}',
      'work_session_list {}',
      'event work_session_paused Work Session paused: ws-1',
      'update ws-1',
      'reload records',
      'render panel', 'render manager',
      'message Work Session paused: ',
    ]);
    assert.equal(p.state.terminalTabs[0].workSessionId, null);
    assert.equal(p.state.focusedWorkSessionId, 'ws-1');
  });

  test('a failing command: one line, nothing else', async () => {
    const p = page({ work_session_set_status: () => { throw 'Only one Work Session can be Active.'; } });
    p.state.workSessions = [normalizeWorkSession(record({ status: 'Paused', syncEnabled: true, backendWorkSessionId: 'b1' }))];
    const before = JSON.stringify(p.state.workSessions);
    assert.equal(await p.lifecycle.resumeWorkSession(p.state.workSessions[0]), null);
    assert.deepEqual(p.lines, ['Work Session resumed failed: Only one Work Session can be Active.']);
    assert.equal(JSON.stringify(p.state.workSessions), before);
  });

  test('finish seals first; a failed seal blocks it; a failed change after the seal says the commands were closed', async () => {
    const blocked = page({ seal: () => { throw 'disk full'; }, work_session_set_status: () => record({ status: 'Completed' }) });
    await blocked.lifecycle.finishWorkSession(normalizeWorkSession(record({})));
    assert.deepEqual(blocked.log, ['seal', 'message Work Session completion blocked because local history could not be sealed: disk full']);

    const refused = page({ work_session_set_status: () => { throw 'database is locked'; } });
    await refused.lifecycle.finishWorkSession(normalizeWorkSession(record({})));
    assert.deepEqual(refused.lines, ['Work Session completed failed: database is locked Its running commands were already closed and its local history saved.']);

    const done = page({ work_session_set_status: () => record({ status: 'Completed' }) }, { list: [record({ status: 'Completed' })] });
    await done.lifecycle.finishWorkSession(normalizeWorkSession(record({})));
    assert.equal(done.log[0], 'seal');
    assert.equal(done.log.at(-1), 'summary ws-1');
  });

  test('resume needs a pairing; an unsynced one is synced first and a failed sync leaves it Paused', async () => {
    const unpaired = page({}, { paired: false });
    await unpaired.lifecycle.resumeWorkSession(normalizeWorkSession(record({ status: 'Paused' })));
    assert.deepEqual(unpaired.log, ['prompt Authorize this Terminal CLI before resuming a Work Session.']);
    const unsynced = page({});
    await unsynced.lifecycle.resumeWorkSession(normalizeWorkSession(record({ status: 'Paused', cloudWorkspaceId: 'w1' })));
    assert.deepEqual(unsynced.log, ['sync ws-1 ']);
  });

  test('archive moves the focus to the Active one; Cancel sends nothing', async () => {
    const list = [record({ id: 'p', status: 'Paused' }), record({ id: 'a', status: 'Active' }), record({ id: 'ws-1', status: 'Archived' })];
    const p = page({ work_session_set_status: () => record({ status: 'Archived' }) }, { list });
    p.state.focusedWorkSessionId = 'ws-1';
    await p.lifecycle.archiveWorkSession(normalizeWorkSession(record({ status: 'Completed' })));
    assert.equal(p.state.focusedWorkSessionId, 'a');
    const cancelled = page({});
    cancelled.deps.confirm = () => false;
    assert.equal(await cancelled.lifecycle.archiveWorkSession(normalizeWorkSession(record({ status: 'Paused' }))), null);
    assert.deepEqual(cancelled.log, []);
  });

  test('activation stops at the first failed pause', async () => {
    const p = page({ work_session_set_status: () => { throw 'locked'; } });
    p.state.workSessions = [record({ id: 'a', status: 'Active' }), record({ id: 'p', status: 'Paused' })].map(normalizeWorkSession);
    await p.lifecycle.activateWorkSession(p.state.workSessions[1]);
    assert.deepEqual(p.log, ['work_session_set_status {"workSessionId":"a","status":"Paused"}', 'message Work Session paused failed: locked']);
  });

  test('an archived one opens its summary and leaves the focused Work Session\'s lists in memory', async () => {
    const p = page({});
    p.state.workSessions = [record({ id: 'a', status: 'Active' }), record({ id: 'old', status: 'Archived' })].map(normalizeWorkSession);
    p.state.focusedWorkSessionId = 'a';
    const lists = { timeline: [{ id: 'tl-a' }], evidence: [{ id: 'ev-a' }] };
    p.state.timelineEvents = lists.timeline;
    p.state.evidenceRecords = lists.evidence;
    await p.lifecycle.activateWorkSession(p.state.workSessions[1]);
    assert.deepEqual(p.log, ['summary old']);
    assert.equal(p.state.timelineEvents, lists.timeline);
    assert.equal(p.state.evidenceRecords, lists.evidence);
    assert.equal(p.state.focusedWorkSessionId, 'a');
  });
});

describe('deleting an archived Work Session', () => {
  test('purges every page reference, lets the load choose the focus, and refuses other statuses', async () => {
    const p = page({ work_session_delete_archived: (args, store) => { store([record({ id: 'ws-2', status: 'Paused' })]); return {}; } });
    const saved = [];
    p.deps.scheduleSave = (r) => saved.push(r.id);
    const tabRecord = { id: 'h1', workSessionId: 'ws-1', commands: [{ id: 'c1', workSessionId: 'ws-1' }] };
    p.state.terminalTabs = [{ id: 't1', workSessionId: 'ws-1', workSessionTabId: 'wst-1', workSessionLinkSessionId: 'wst-1', sessionRecord: tabRecord }];
    p.state.sessionHistoryRecords = [{ id: 'h2', workSessionId: null, commands: [{ id: 'c2', workSessionId: 'ws-1' }] }];
    p.state.timelineEvents = [{ workSessionId: 'ws-1' }, { workSessionId: 'ws-2' }];
    p.state.focusedWorkSessionId = 'ws-1';
    const archived = normalizeWorkSession(record({ status: 'Archived' }));
    assert.equal(await p.lifecycle.deleteArchivedWorkSession(archived), true);
    assert.deepEqual([p.state.terminalTabs[0].workSessionId, p.state.terminalTabs[0].workSessionTabId], [null, null]);
    assert.deepEqual([tabRecord.workSessionId, tabRecord.commands[0].workSessionId, p.state.sessionHistoryRecords[0].commands[0].workSessionId], [null, null, null]);
    assert.deepEqual(saved, ['h1']);
    assert.deepEqual(p.state.timelineEvents, [{ workSessionId: 'ws-2' }]);
    assert.equal(p.state.focusedWorkSessionId, 'ws-2');
    assert.deepEqual(p.lines, ['Archived Work Session deleted: INC-1']);
    assert.equal(await p.lifecycle.deleteArchivedWorkSession(normalizeWorkSession(record({ status: 'Completed' }))), false);
  });
});

describe('creation', () => {
  test('a failed initial sync keeps it Paused, records why and closes the dialog', async () => {
    const p = page({
      work_session_create: (args, store) => { store([record({})]); return record({}); },
      work_session_set_status: (args, store) => { store([record({ status: 'Paused' })]); return record({ status: 'Paused' }); },
    });
    p.state.createDialogWorkspaces = [{ id: 'w1', name: 'NOC', type: 'team' }];
    await p.lifecycle.createWorkSession(values);
    assert.deepEqual(p.log, [
      'busy true',
      'work_session_create {"request":{"sessionType":"Troubleshooting","reference":"INC-1","customer":"","circuitService":"","product":"","objective":"","engineer":"Ana"}}',
      'sync ws-1 w1',
      'work_session_set_status {"workSessionId":"ws-1","status":"Paused"}',
      'work_session_list {}',
      'event work_session_paused Work Session paused because its initial Cloud sync did not complete.',
      'load timeline', 'render panel', 'render manager',
      'message Work Session was kept paused because its initial Cloud sync did not complete.',
      'dialog close', 'busy false',
    ]);
    assert.equal(p.state.focusedWorkSessionId, 'ws-1');
  });

  test('a pause that fails after the create still shows the new Work Session and closes the dialog', async () => {
    const p = page({
      work_session_create: (args, store) => { store([record({})]); return record({}); },
      work_session_set_status: () => { throw 'database is locked'; },
    });
    p.state.createDialogWorkspaces = [{ id: 'w1', name: 'NOC', type: '' }];
    await p.lifecycle.createWorkSession(values);
    assert.deepEqual(p.lines, ['Work Session INC-1 was created, but setting it up failed: database is locked']);
    assert.ok(p.log.includes('dialog close'));
    assert.equal(p.state.focusedWorkSessionId, 'ws-1');
    assert.deepEqual(p.state.workSessions.map((w) => w.id), ['ws-1']);
  });

  test('a failed create keeps the dialog open; missing fields send nothing', async () => {
    const p = page({ work_session_create: () => { throw 'Work Session reference is required.'; } });
    p.state.createDialogWorkspaces = [{ id: 'w1', name: 'NOC', type: '' }];
    assert.equal(await p.lifecycle.createWorkSession({ ...values, reference: '  ' }), null);
    assert.deepEqual(p.log, []);
    await p.lifecycle.createWorkSession(values);
    assert.deepEqual(p.lines, ['Work Session create failed: Work Session reference is required.']);
    assert.ok(!p.log.includes('dialog close'));
    assert.equal(p.log.at(-1), 'busy false');
  });

  test('a synced creation joins the connected active tab silently', async () => {
    const synced = record({ syncEnabled: true, backendWorkSessionId: 'b1' });
    const p = page({
      work_session_create: (args, store) => { store([record({})]); return record({}); },
      work_session_link_device: () => ({}),
      sync: () => normalizeWorkSession(synced),
    });
    p.state.createDialogWorkspaces = [{ id: 'w1', name: 'NOC', type: '' }];
    p.state.terminalTabs = [{ id: 't1', title: 'core1', device: { id: 'r1', hostname: 'core1', managementIp: '10.0.0.1' }, sshState: 'connected', sessionId: 'session-1', sessionRecord: { id: 'h1', workSessionId: null } }];
    p.state.activeTabId = 't1';
    await p.lifecycle.createWorkSession(values);
    assert.ok(p.log.includes('work_session_link_device {"workSessionId":"ws-1","deviceId":"r1","terminalSessionId":"wst-new"}'));
    assert.deepEqual(p.lines, ['Work Session created and synced: INC-1. core1 joined automatically.']);
  });

  test('start: unpaired prompts; an Active one is paused first after asking; defaults for the dialog', async () => {
    const unpaired = page({}, { paired: false });
    await unpaired.lifecycle.startWorkSessionCreation();
    assert.deepEqual(unpaired.log, ['prompt Authorize this Terminal CLI before starting a Work Session.']);
    const p = page({ work_session_set_status: () => record({ status: 'Paused' }) });
    p.state.workSessions = [normalizeWorkSession(record({}))];
    p.state.cloudStatus.user = { email: 'ana@example.net' };
    const asked = [];
    p.deps.confirm = (text) => { asked.push(text); return true; };
    await p.lifecycle.startWorkSessionCreation();
    assert.deepEqual(asked, ['Pause active Work Session INC-1 before creating another one?']);
    assert.equal(p.log.at(-1), 'dialog open {"workspaces":[{"id":"w1","name":"NOC","type":"team"}],"workspaceId":"w1","sessionType":"Troubleshooting","engineer":"ana@example.net"}');
  });
});

describe('tab links', () => {
  const device = { id: 'r1', hostname: 'core1', managementIp: '10.0.0.1' };
  test('join with an existing link sends no command; leave keeps the tab\'s terminal id', async () => {
    const p = page({ work_session_unlink_device: () => ({}) });
    const ws = normalizeWorkSession(record({ linkedDevices: [{ deviceId: 'r1', terminalSessionId: 'wst-old', linkedAt: '1' }] }));
    p.state.workSessions = [ws];
    const tab = { id: 't1', title: 'core1', device, sshState: 'disconnected', workSessionId: null, workSessionTabId: null, workSessionLinkSessionId: null };
    p.state.terminalTabs = [tab];
    assert.equal(await p.links.joinTabToWorkSession(tab, ws, device), true);
    assert.deepEqual(p.lines, ['core1 focused existing Work Session link INC-1']);
    assert.equal(p.log.filter((l) => l.startsWith('work_session_link')).length, 0);
    assert.equal(tab.workSessionTabId, 'wst-old');
    p.state.focusedWorkSessionId = 'ws-1';
    await p.links.leaveTab(tab, ws);
    assert.ok(p.log.includes('work_session_unlink_device {"workSessionId":"ws-1","deviceId":"r1","terminalSessionId":"wst-old"}'));
    assert.deepEqual([tab.workSessionId, tab.workSessionLinkSessionId, tab.workSessionTabId], [null, null, 'wst-old']);
    assert.equal(p.lines.at(-1), 'core1 left Work Session INC-1');
    assert.equal(tab.leftWorkSessionId, 'ws-1', 'what it records next is not filed under the one it left');
    await p.links.joinTabToWorkSession(tab, ws, device);
    assert.equal(tab.leftWorkSessionId, null);
  });

  test('join refuses a Work Session that is not Active', async () => {
    const p = page({});
    const tab = { id: 't1', title: 'core1', device };
    assert.equal(await p.links.joinTabToWorkSession(tab, normalizeWorkSession(record({ status: 'Paused' })), device), false);
    assert.deepEqual(p.lines, ['Work Session INC-1 is Paused; resume it before attaching new terminal activity.']);
  });

  test('a deferred rotation is applied at the next command start', () => {
    const p = page({});
    const steps = [];
    p.deps.endTabSessionRecord = (t, status) => steps.push(`end ${status}`);
    p.deps.startSessionRecord = () => steps.push('start');
    const tab = { id: 't1', device, sshState: 'connected', sessionId: 'session-1', sessionRecord: { workSessionId: null }, activeCommandRecord: {}, workSessionId: 'ws-1' };
    assert.equal(p.links.applyRecordingRotation(tab, 'ws-1'), 'defer');
    assert.deepEqual(steps, []);
    assert.equal(p.links.applyPendingRecordingBoundary(tab), false);
    tab.activeCommandRecord = null;
    assert.equal(p.links.applyPendingRecordingBoundary(tab), true);
    assert.deepEqual(steps, ['end continued', 'start']);
    assert.equal(tab.pendingWorkSessionRecordingBoundary, null);
  });
});

describe('opening a linked device', () => {
  const device = { id: 'r1', hostname: 'core1', managementIp: '10.0.0.1' };
  const t = (id, fields) => ({ id, title: id, device, sshState: 'disconnected', workSessionId: null, workSessionTabId: null, workSessionLinkSessionId: null, ...fields });
  test('the tab of the link, else the joined tab, else a tab of the device; the tab is attached and activated', async () => {
    const ws = normalizeWorkSession(record({ linkedDevices: [{ deviceId: 'r1', hostname: 'core1', terminalSessionId: 'wst-7' }] }));
    const cases = [
      ['the link\'s own tab', [t('a', { workSessionId: 'ws-1' }), t('b', { workSessionTabId: 'wst-7' })], 'b'],
      ['the joined tab', [t('a'), t('b', { workSessionId: 'ws-1' })], 'b'],
      ['the first tab of the device', [t('a'), t('b')], 'a'],
    ];
    for (const [name, tabs, expected] of cases) {
      const p = page({});
      p.state.terminalTabs = tabs;
      const activated = [];
      p.deps.activateTab = (tab) => activated.push(tab.id);
      await p.links.openLinkedDevice(ws, ws.linkedDevices[0]);
      assert.deepEqual(activated, [expected], name);
      const tab = tabs.find((x) => x.id === expected);
      assert.deepEqual([tab.workSessionId, tab.workSessionTabId], ['ws-1', 'wst-7'], name);
    }
  });

  test('a device missing from the inventory opens the editor prefilled; a known one gets a new tab with its greeting', async () => {
    const ws = normalizeWorkSession(record({ linkedDevices: [{ deviceId: 'r9', hostname: '', managementIp: '10.9.9.9', terminalSessionId: 'session-4' }] }));
    const p = page({ work_session_link_device: () => ({}) });
    const editors = [];
    p.deps.findDeviceById = () => null;
    p.deps.openDeviceEditor = (options) => editors.push(options);
    await p.links.openLinkedDevice(ws, ws.linkedDevices[0]);
    assert.deepEqual(p.lines, ['Linked device is not available in inventory: r9.']);
    assert.equal(editors[0].title, 'Add linked device');
    assert.equal(editors[0].subtitle, 'INC-1 - missing inventory');
    assert.deepEqual(editors[0].values, { id: 'r9', hostname: 'r9', managementIp: '10.9.9.9', vendor: '', model: '', role: '',
      location: '', os: '', uptime: '', status: 'online', group: 'Imported Work Session', credentialId: null, tags: 'work-session' });

    const written = [];
    p.deps.findDeviceById = () => ({ id: 'r9', hostname: 'edge9', managementIp: '10.9.9.9' });
    p.deps.createTerminalTab = (given) => {
      const tab = { id: 'new', title: given.title, device: given.device, workSessionId: given.workSessionId, workSessionTabId: given.workSessionTabId,
        workSessionLinkSessionId: given.workSessionTabId, sshState: 'disconnected', terminal: { write: (text) => written.push(text), focus() {} } };
      p.state.terminalTabs.push(tab);
      return tab;
    };
    await p.links.openLinkedDevice(ws, ws.linkedDevices[0]);
    assert.deepEqual(written, ['Halvion\r\n\r\nWork Session tab opened for edge9.\r\nConnect when ready to authenticate.\r\n\r\n$ ']);
    // The link was not made by a tab: the new tab makes its own "wst-" link, silently.
    assert.ok(p.log.includes('work_session_link_device {"workSessionId":"ws-1","deviceId":"r9","terminalSessionId":"wst-new"}'));
    assert.equal(p.lines.length, 1);
  });
});

describe('the action latch', () => {
  test('a double click sends one command and the controls are disabled while it runs', async () => {
    const p = page({ work_session_set_status: async () => { await new Promise((r) => setTimeout(r, 10)); return record({ status: 'Paused' }); } });
    const busy = [];
    const latch = createActionLatch((b) => busy.push(b));
    const ws = normalizeWorkSession(record({}));
    await Promise.all([latch.run(() => p.lifecycle.pauseWorkSession(ws)), latch.run(() => p.lifecycle.pauseWorkSession(ws))]);
    assert.equal(p.log.filter((l) => l.startsWith('work_session_set_status')).length, 1);
    assert.deepEqual(busy, [true, false]);
    await latch.run(() => p.lifecycle.pauseWorkSession(ws));
    assert.equal(p.log.filter((l) => l.startsWith('work_session_set_status')).length, 2);
  });
});
