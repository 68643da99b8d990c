// End-to-end tests of input typed and pasted through the X server into the real window, as a
// user's keyboard and mouse give it (xdotool), with the X primary selection and the clipboard set
// by xclip: what a device receives from a middle-click paste between typed keys, and keys typed
// the moment the login dialog opens.
//
//   HALVION_BINARY   the program (`halvion`)
//   HALVION_INVOKE   the command-line driver of the same back end (`halvion-invoke`)
//   HALVION_CLIPBOARD_TEXT the program that prints the desktop clipboard's text
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { By, until } from 'selenium-webdriver';
import { inPage } from './harness.mjs';
import { invokeBackEnd, loopbackDevice, windowOnFreshData } from './page-support.mjs';

const run = promisify(execFile);
const program = process.env.HALVION_BINARY;
const invokeTool = process.env.HALVION_INVOKE;
const clipboardText = process.env.HALVION_CLIPBOARD_TEXT;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : (!program || !invokeTool || !clipboardText) ? 'HALVION_BINARY, HALVION_INVOKE and HALVION_CLIPBOARD_TEXT must name the programs'
  : false;

/** A device on loopback that speaks no Telnet options and keeps every byte it is sent. */
async function startRecordingDevice() {
  const device = { port: 0, received: Buffer.alloc(0), server: net.createServer() };
  device.server.on('connection', (socket) => {
    socket.on('data', (chunk) => { device.received = Buffer.concat([device.received, chunk]); });
    socket.on('error', () => {});
  });
  device.server.listen(0, '127.0.0.1');
  await once(device.server, 'listening');
  device.port = device.server.address().port;
  return device;
}

/** What a user typed, from the bytes a Telnet device got: option talk left out, CR NUL as CR. */
const typedText = (bytes) => bytes.toString('latin1')
  .replace(/\xff\xfa[\s\S]*?\xff\xf0/g, '').replace(/\xff[\xfb-\xfe][\s\S]/g, '').replace(/\r\0/g, '\r');

/** Makes `text` the content of the X selection `name` ("primary" or "clipboard"). */
async function setSelection(name, text) {
  const owner = spawn('xclip', ['-selection', name, '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  owner.stdin.end(text);
  await once(owner, 'exit');
}

/** The window's X id (the suites run one window at a time). */
async function windowId() {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Halvion$']);
  return stdout.trim().split('\n')[0];
}

/** Moves the pointer over the element `selector` (the web view fills the window) and runs the xdotool `action`. */
async function atElement(session, selector, ...action) {
  const box = await session.executeScript(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, selector);
  await run('xdotool', ['mousemove', '--window', await windowId(), String(box[0]), String(box[1]), ...action]);
}

describe('input through the X server', { skip }, () => {
  let device;
  before(async () => { device = await startRecordingDevice(); });
  after(() => device?.server.close());
  const ctx = windowOnFreshData(async (dataHome) => {
    const answers = await invokeBackEnd(dataHome, [
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('rec-tn', 'telnet', device.port) } },
      { cmd: 'inventory_save_device', args: { device: loopbackDevice('ask-ssh', 'ssh', 22) } },
    ]);
    for (const answer of answers) assert.ok('ok' in answer, JSON.stringify(answer));
  });

  test('a middle-click pastes the primary selection, not the clipboard, whole, between the keys typed before and after it', async () => {
    const { session } = ctx;
    await inPage(session, 'await bridge.connect.connectSelectedDevice(bridge.state.inventoryDevices.find((d) => d.id === "rec-tn"));');
    await session.wait(() => inPage(session, 'return bridge.state.terminalTabs.find((t) => t.id === bridge.state.activeTabId)?.sshState === "connected";'), 10_000);
    const start = device.received.length;
    await atElement(session, '#terminal .terminal-pane.active', 'click', '1');
    await run('xdotool', ['type', '--delay', '20', 'echo D:']);
    // The clipboard holds something else, as it does once anything was copied.
    await setSelection('clipboard', 'clipboard-text-67890');
    await setSelection('primary', 'copytest-12345');
    await atElement(session, '#terminal .terminal-pane.active', 'click', '2');
    await run('xdotool', ['type', '--delay', '20', ' tail']);
    await run('xdotool', ['key', 'Return']);
    let seen = '';
    await session.wait(async () => (seen = typedText(device.received.subarray(start))).includes('\r'), 10_000)
      .catch(() => { throw new Error(`the device got ${JSON.stringify(seen)}`); });
    assert.equal(seen, 'echo D:copytest-12345 tail\r');
    assert.equal((await run(clipboardText)).stdout, 'clipboard-text-67890', 'the clipboard held the other text all along');
  });

  test('keys typed the moment the login dialog opens all land in its user field', async () => {
    const { session } = ctx;
    await inPage(session, `bridge.state.selectedDeviceId = 'ask-ssh';`);
    await atElement(session, '#terminal .terminal-pane.active');
    await session.findElement(By.id('connectSelectedButton')).click();
    await run('xdotool', ['type', '--delay', '10', 'operator-0742']);
    const dialog = await session.findElement(By.id('transientCredentialModal'));
    await session.wait(until.elementIsVisible(dialog), 5000);
    try {
      // xdotool is done once the X server has the keys; the page may not have taken the last ones yet.
      const typed = () => session.findElement(By.id('transientCredentialUsername')).getAttribute('value');
      await session.wait(async () => (await typed()) === 'operator-0742', 5000).catch(() => {});
      assert.equal(await typed(), 'operator-0742');
    } finally {
      await session.findElement(By.css('#transientCredentialModal .btn-close')).click();
    }
  });
});
