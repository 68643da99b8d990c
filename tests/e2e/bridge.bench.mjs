// Benchmark of the bridge in the real web view (not a test): the invoke round trip, the trip of
// a command in and an event out (what a typed key and its echo cross), and the rate at which
// terminal-output-sized events reach a listener.
//
//   scripts/with-test-env node tests/e2e/bridge.bench.mjs <halvion-shell-host> [<halvion>]
//
// Round trips are timed on the back end's side: in a loop of sequential calls, the time between
// two arrivals is one whole round trip as the page sees it (the page's clock only ticks in
// milliseconds). With the real program, whose dispatcher has no such hook, the page's mean is
// given.
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';

const [host, program] = process.argv.slice(2);
if (!host) {
  console.error('usage: node bridge.bench.mjs <halvion-shell-host> [<halvion>]');
  process.exit(2);
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];

async function roundTrips(session, calls) {
  return inPage(session, `
    const [calls] = args;
    for (let i = 0; i < 50; i++) await bridge.invoke('bench_echo', { message: 'warm' });
    await bridge.invoke('bench_intervals', {});
    const started = performance.now();
    for (let i = 0; i < calls + 1; i++) await bridge.invoke('bench_echo', { message: 'show version' });
    const elapsed = performance.now() - started;
    return { intervals: await bridge.invoke('bench_intervals', {}), pageMeanMs: elapsed / (calls + 1) };
  `, calls);
}

// The page calls bench_emit again from the listener of the event the last call emitted: each
// interval between arrivals is one crossing in (a command) and one out (an event).
async function eventTrips(session, calls) {
  return inPage(session, `
    const [calls] = args;
    let left = calls + 50;
    let finish;
    const done = new Promise((resolve) => { finish = resolve; });
    const stop = await bridge.listen('ssh-output', ({ payload }) => {
      if (payload.sessionId !== 'bench') return;
      left -= 1;
      if (left === calls) void bridge.invoke('bench_intervals', {}).then(() => bridge.invoke('bench_emit', { message: 'a' }));
      else if (left > 0) void bridge.invoke('bench_emit', { message: 'a' });
      else finish();
    });
    await bridge.invoke('bench_emit', { message: 'a' });
    await done;
    stop();
    return bridge.invoke('bench_intervals', {});
  `, calls);
}

async function pageMean(session, command, calls) {
  return inPage(session, `
    const [command, calls] = args;
    for (let i = 0; i < 50; i++) await bridge.invoke(command, { message: 'warm' });
    const started = performance.now();
    for (let i = 0; i < calls; i++) await bridge.invoke(command, { message: 'show version' });
    return (performance.now() - started) / calls;
  `, command, calls);
}

async function eventRate(session, count, bytes) {
  return inPage(session, `
    const [count, bytes] = args;
    let received = 0;
    let events = 0;
    let finish;
    const done = new Promise((resolve) => { finish = resolve; });
    const stop = await bridge.listen('ssh-output', ({ payload }) => {
      received += payload.data.length;
      events += 1;
      if (events === count) finish();
    });
    const started = performance.now();
    await bridge.invoke('emit_events', { event: 'ssh-output', count, bytes, sessionId: 'session-1' });
    await done;
    const seconds = (performance.now() - started) / 1000;
    stop();
    return { events, megabytes: received / 1e6, seconds, mbPerSecond: received / 1e6 / seconds, eventsPerSecond: events / seconds };
  `, count, bytes);
}

const driver = await startDriver();
let session;
try {
  session = await openWindow(driver, host);
  const { intervals, pageMeanMs } = await roundTrips(session, 1000);
  const sorted = intervals.slice().sort((a, b) => a - b);
  console.log(`invoke round trip, ${sorted.length} sequential calls (shell host):`);
  console.log(`  median ${(percentile(sorted, 0.5) / 1000).toFixed(3)} ms, p99 ${(percentile(sorted, 0.99) / 1000).toFixed(3)} ms, ` +
    `max ${(sorted[sorted.length - 1] / 1000).toFixed(3)} ms; page's mean ${pageMeanMs.toFixed(3)} ms`);
  const trips = (await eventTrips(session, 1000)).sort((a, b) => a - b);
  console.log(`command in, event out, ${trips.length} in turn (shell host):`);
  console.log(`  median ${(percentile(trips, 0.5) / 1000).toFixed(3)} ms, p99 ${(percentile(trips, 0.99) / 1000).toFixed(3)} ms; ` +
    `the event's crossing costs ${((percentile(trips, 0.5) - percentile(sorted, 0.5)) / 1000).toFixed(3)} ms more than the reply's`);
  for (const bytes of [4096, 16384]) {
    const count = Math.round(80e6 / bytes);
    const rate = await eventRate(session, count, bytes);
    console.log(`events of ${bytes} bytes: ${rate.events} in ${rate.seconds.toFixed(2)} s, ` +
      `${rate.mbPerSecond.toFixed(1)} MB/s, ${Math.round(rate.eventsPerSecond)} events/s`);
  }
  await closeWindow(session);
  session = undefined;
  if (program) {
    session = await openWindow(driver, program);
    const mean = await pageMean(session, 'echo_from_backend', 1000);
    console.log(`invoke round trip through the dispatcher (halvion, echo_from_backend): page's mean ${mean.toFixed(3)} ms`);
  }
} finally {
  await closeWindow(session);
  await driver.stop();
}
