import assert from 'node:assert/strict';
import { test } from 'node:test';
import xterm from '@xterm/xterm';
import { terminalOptions } from '../../src/terminal/emulator-options.js';
import { isEmulatorReply, watchEmulatorReplies } from '../../src/terminal/emulator-replies.js';

/** The page's emulator, watched as the window watches it: each data event with how it was told. */
function watchedEmulator() {
  const terminal = new xterm.Terminal({ ...terminalOptions, cols: 80, rows: 24, allowProposedApi: true });
  watchEmulatorReplies(terminal);
  /** @type {Array<[string, boolean]>} */
  const sent = [];
  terminal.onData((data) => sent.push([data, isEmulatorReply(terminal, data)]));
  const written = (/** @type {string} */ text) => new Promise((resolve) => terminal.write(text, resolve));
  return { terminal, sent, written };
}

test('every answer the emulator gives a device query is its own reply, never a typed key', async () => {
  // [the device's query, the start of the emulator's answer]
  const queries = [
    ['\x1b[c', '\x1b[?'],
    ['\x1b[>c', '\x1b[>'],
    ['\x1b[5n', '\x1b[0n'],
    // The cursor stands after "R1# ": the answer is what Ctrl-F3 sends.
    ['\x1b[6n', '\x1b[1;5R'],
    ['\x1b[?6n', '\x1b[?1;5R'],
    ['\x1b[?2004$p', '\x1b[?2004;'],
    ['\x1b[4$p', '\x1b[4;'],
    ['\x1bP$qm\x1b\\', '\x1bP'],
  ];
  for (const [query, answer] of queries) {
    const { terminal, sent, written } = watchedEmulator();
    await written(`R1# ${query}`);
    assert.equal(sent.length, 1, JSON.stringify(query));
    assert.ok(sent[0][0].startsWith(answer), `${JSON.stringify(query)} answered ${JSON.stringify(sent[0][0])}`);
    assert.equal(sent[0][1], true, JSON.stringify(query));
    terminal.dispose();
  }
});

test('keys after a query are the user\'s, also those shaped like an answer', async () => {
  const { terminal, sent, written } = watchedEmulator();
  await written('\x1b[>c');
  // A query whose answer the emulator leaves out (window reports are off) marks nothing later.
  await written('\x1b[14t');
  terminal.input('show ver\r');
  terminal.input('\x1b[1;5R');
  assert.deepEqual(sent, [['\x1b[>0;276;0c', true], ['show ver\r', false], ['\x1b[1;5R', false]]);
  // The focus reports a device asks for are the emulator's, whenever they come.
  assert.equal(isEmulatorReply(terminal, '\x1b[I'), true);
  assert.equal(isEmulatorReply(terminal, '\x1b[O'), true);
  terminal.dispose();
});
