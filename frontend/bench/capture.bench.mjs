// Benchmark of the page's command capture (not a test): the line the device draws and the
// per-command output walk on a long single-line output and on many short lines, each at two
// sizes, so the times show whether the cost grows linearly. The baseline is a bare loop reading
// every unit of the same text.
//
//   node --expose-gc frontend/bench/capture.bench.mjs
import { createTerminalCapture } from '../src/capture/terminal-capture.js';
import { ScreenLine } from '../src/capture/screen-line.js';

function baseline(text) {
  let sum = 0;
  for (let i = 0; i < text.length; i += 1) sum = (sum + text.charCodeAt(i)) | 0;
  return sum;
}

function time(run) {
  run();
  const rounds = 7;
  const samples = [];
  for (let i = 0; i < rounds; i += 1) {
    globalThis.gc?.();
    const started = process.hrtime.bigint();
    run();
    samples.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(rounds / 2)];
}

function chunks(text, size) {
  const out = [];
  for (let i = 0; i < text.length; i += size) out.push(text.slice(i, i + size));
  return out;
}

function recordingTab() {
  const tab = {
    sessionId: 'session-1',
    device: { connectionProtocol: 'ssh' },
    sessionRecord: { id: 'history-1', hostname: 'R1', managementIp: '10.0.0.1', deviceId: 'd', commands: [] },
    activeCommandRecord: null,
  };
  return tab;
}

// The page's side of the capture, doing nothing: the bench times the capture alone.
const road = {
  now: () => 0, setTimer: () => 0, clearTimer: () => {}, ensureSessionRecord: (tab) => Boolean(tab.sessionRecord),
  appendStreamLine: () => {}, scheduleSessionHistorySave: () => {}, renderSessionHistory: () => {},
  recordTimelineEvent: () => {}, recordActivityEvent: () => {}, applyPendingRecordingBoundary: () => {},
  refreshActiveWorkSessionTimers: () => {}, isActiveTab: () => true, tabCaptureChanged: () => {},
};

const workloads = {
  'screen line': (text, size) => () => {
    const screen = new ScreenLine(() => {}, () => {});
    for (const piece of chunks(text, size)) screen.write(piece);
  },
  'output walk': (text, size) => () => {
    const capture = createTerminalCapture(road);
    const tab = recordingTab();
    capture.captureTerminalOutput('R1# ', tab);
    capture.captureTerminalInput('show log\r', tab);
    capture.captureTerminalOutput('show log\r\n', tab);
    for (const piece of chunks(text, size)) capture.captureTerminalOutput(piece, tab);
  },
};

const line = 'Gi0/0/1  10.0.0.1  YES manual up  up  warning none\r\n';
const inputs = {
  '1 MB single line': 'x'.repeat(1 << 20),
  '2 MB single line': 'x'.repeat(2 << 20),
  '100,000 lines': line.repeat(100000),
  '200,000 lines': line.repeat(200000),
};

const rows = [];
for (const [inputName, text] of Object.entries(inputs)) {
  const bare = time(() => baseline(text));
  for (const [workloadName, make] of Object.entries(workloads)) {
    for (const [chunking, size] of [['one chunk', text.length], ['4 KiB chunks', 4096]]) {
      const ms = time(make(text, size));
      rows.push({ input: inputName, workload: workloadName, chunking, ms: ms.toFixed(1), 'x baseline': (ms / bare).toFixed(1), 'baseline ms': bare.toFixed(2) });
    }
  }
}
console.table(rows);
