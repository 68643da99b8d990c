// A page state with the session history wired as the page wires it, over a hand-driven clock
// and a stand-in back end, for the history tests.
import { createHistorySaver } from '../../src/history/saving.js';
import { createSessionRecording } from '../../src/history/recording.js';
import { createHistoryManagement } from '../../src/history/manage.js';
import { fakeTimers } from './fake-timers.mjs';
import { fakeBackend } from './fake-backend.mjs';

export const R1 = { id: 'dev-1', hostname: 'R1', managementIp: '10.0.0.1', connectionProtocol: 'ssh', vendor: 'V', role: 'core', location: 'lab' };

export function historyPage({ available = true, confirmAnswer = true, streamLimit = undefined } = {}) {
  const timers = fakeTimers();
  const backend = fakeBackend();
  const events = [];
  const status = [];
  const state = { sessionHistoryAvailable: available, sessionHistoryRecords: [], terminalTabs: [] };
  let uuid = 0;
  const saver = createHistorySaver({
    state, invoke: backend.invoke, nowText: () => new Date(timers.now()).toISOString(),
    setTimer: timers.setTimer, clearTimer: timers.clearTimer, log: { error: () => {} },
  });
  const recording = createSessionRecording(state, {
    saver, now: timers.now, setTimer: timers.setTimer, clearTimer: timers.clearTimer,
    randomUUID: () => `uuid-${++uuid}`, streamLimit,
    recordTimelineEvent: (event) => events.push(event),
    recordActivityEvent: () => {}, applyPendingRecordingBoundary: () => false, refreshActiveWorkSessionTimers: () => {},
    renderSessionHistory: () => {}, isActiveTab: () => true,
  });
  const confirmations = [];
  const manage = createHistoryManagement({
    state, invoke: backend.invoke, saver, dropTabRecording: recording.dropTabRecording,
    confirm: (text) => { confirmations.push(text); return confirmAnswer; },
    writeStatusLine: (text) => status.push(text), renderSessionHistory: () => {}, renderWorkSessionPanel: () => {},
  });
  const connectedTab = (device = R1, sessionId = 'session-1') => {
    const tab = { sessionId, device, sshState: 'connected', workSessionId: null, sessionRecord: null, activeCommandRecord: null };
    state.terminalTabs.push(tab);
    return tab;
  };
  return {
    timers, backend, events, status, state, saver, recording, manage, confirmations, connectedTab,
    input: (tab, data) => recording.capture.input(tab, data),
    output: (tab, data) => recording.capture.output(tab, data),
    settle: () => new Promise((resolve) => setImmediate(resolve)),
  };
}
