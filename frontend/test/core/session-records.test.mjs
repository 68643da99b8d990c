import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { mergeOpenSessionRecords, pruneMissingWorkSessionIds } from '../../src/core/session-records.js';
import { createPageState, newTerminalTabRecord } from '../../src/core/state.js';

const records = (n, prefix = 'h') => Array.from({ length: n }, (_, i) => ({ id: `${prefix}${i}` }));

describe('mergeOpenSessionRecords', () => {
  test('open recordings first in tab order, each once, then the rest, cut to 20', () => {
    const open1 = { id: 'h5' };
    const open2 = { id: 'new' };
    const tabs = [{ sessionRecord: open2 }, { sessionRecord: null }, { sessionRecord: { name: 'no id' } },
      { sessionRecord: open1 }, { sessionRecord: open2 }];
    const merged = mergeOpenSessionRecords(tabs, records(25));
    assert.equal(merged.length, 20);
    assert.deepEqual(merged.slice(0, 4).map((r) => r.id), ['new', 'h5', 'h0', 'h1']);
    assert.equal(merged[1], open1, 'the tab\'s own record object, not the listed copy');
    assert.equal(merged.filter((r) => r.id === 'h5').length, 1);
  });

  test('more open recordings than 20 are all kept; none open leaves the list as it is', () => {
    const tabs = records(22, 'o').map((r) => ({ sessionRecord: r }));
    assert.equal(mergeOpenSessionRecords(tabs, records(5)).length, 22);
    const list = records(30);
    assert.equal(mergeOpenSessionRecords([], list), list);
  });
});

describe('pruneMissingWorkSessionIds', () => {
  test('clears ids of Work Sessions that are gone from tabs, recordings, and commands', () => {
    const state = createPageState();
    state.workSessions = [{ id: 'ws-kept' }];
    const gone = newTerminalTabRecord(state, { workSessionId: 'ws-gone', workSessionTabId: 'wst-1' });
    gone.sessionRecord = { id: 'r1', workSessionId: 'ws-gone', commands: [{ workSessionId: 'ws-gone' }, { workSessionId: 'ws-kept' }] };
    const kept = newTerminalTabRecord(state, { workSessionId: 'ws-kept', workSessionTabId: 'wst-2' });
    kept.sessionRecord = { id: 'r2', workSessionId: 'ws-kept', commands: [] };
    state.terminalTabs = [gone, kept];
    const listed = { id: 'r3', workSessionId: 'ws-gone', commands: [{ workSessionId: 'ws-gone' }] };
    const untouched = { id: 'r4', workSessionId: 'ws-kept', commands: [] };
    state.sessionHistoryRecords = [listed, untouched];
    const saved = [];

    assert.equal(pruneMissingWorkSessionIds(state, (r) => saved.push(r.id)), true);
    assert.deepEqual([gone.workSessionId, gone.workSessionTabId, gone.workSessionLinkSessionId], [null, null, null]);
    assert.deepEqual([kept.workSessionId, kept.workSessionLinkSessionId], ['ws-kept', 'wst-2']);
    assert.deepEqual(gone.sessionRecord.commands.map((c) => c.workSessionId), [null, 'ws-kept']);
    assert.equal(gone.sessionRecord.workSessionId, null);
    assert.deepEqual(saved, ['r1'], 'only the tab recording is saved');
    assert.notEqual(state.sessionHistoryRecords[0], listed, 'the listed copy is replaced');
    assert.equal(listed.workSessionId, 'ws-gone');
    assert.deepEqual(state.sessionHistoryRecords[0].commands, [{ workSessionId: null }]);
    assert.equal(state.sessionHistoryRecords[1], untouched);
  });

  test('nothing missing: nothing changes and nothing is saved', () => {
    const state = createPageState();
    state.workSessions = [{ id: 'ws-1' }];
    const tab = newTerminalTabRecord(state, { workSessionId: 'ws-1' });
    tab.sessionRecord = { id: 'r1', workSessionId: 'ws-1', commands: [] };
    state.terminalTabs = [tab];
    assert.equal(pruneMissingWorkSessionIds(state, () => assert.fail('no save')), false);
  });
});
