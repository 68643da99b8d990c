// Benchmark of the page's command capture (not a test): the capture model and the per-command
// output walk on a long single-line output and on many short lines, each at two sizes, so the
// times show whether the cost grows linearly. The baseline is a bare loop reading every unit of
// the same text.
//
//   node --expose-gc frontend/bench/capture.bench.mjs
import { createCommandCapture } from '../src/capture/command-capture.js';
import { createTerminalCapture } from '../src/capture/terminal-capture.js';
import { createInputFallback } from '../src/capture/input-fallback.js';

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
    commandCapture: createCommandCapture(),
    remoteCommandFallback: createInputFallback(),
  };
  return tab;
}

const timers = { setTimer: () => 0, clearTimer: () => {} };

const workloads = {
  'model': (text, size) => () => {
    const model = createCommandCapture();
    for (const piece of chunks(text, size)) model.handleOutput(piece);
  },
  'model, draft following the echo': (text, size) => () => {
    const model = createCommandCapture();
    model.handleOutput('R1# ');
    model.handleInput('sh\t');
    for (const piece of chunks(text, size)) model.handleOutput(piece);
  },
  'output walk': (text, size) => () => {
    const capture = createTerminalCapture(timers);
    const tab = recordingTab();
    capture.captureTerminalOutput('R1# ', tab);
    capture.captureTerminalInput('show log\r', tab);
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
    if (workloadName.includes('draft') && !inputName.includes('single')) continue;
    for (const [chunking, size] of [['one chunk', text.length], ['4 KiB chunks', 4096]]) {
      const ms = time(make(text, size));
      rows.push({ input: inputName, workload: workloadName, chunking, ms: ms.toFixed(1), 'x baseline': (ms / bare).toFixed(1), 'baseline ms': bare.toFixed(2) });
    }
  }
}
console.table(rows);
