// A typed line's keys replayed into a draft, and the line decided by what the device drew on
// its input line: drawn back it is a command with the device's text, not drawn back it is
// withheld, with nothing typed the screen alone tells.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decideLine } from '../../src/capture/line-decision.js';
import { lineEndOf, replayDraft, splitKeys } from '../../src/capture/typed-line.js';

const LEFT = '\u001b[D';
const UP = '\u001b[A';

test('the draft applies the edits a line editor is known to make', () => {
  const cases = [
    // [keys, text, handedOver, unknownEdit]
    ['show ver', 'show ver', false, false],
    [`shw${LEFT}o`, 'show', false, false],
    ['show verx\u007f', 'show ver', false, false],
    ['abc\u0015def', 'def', false, false],
    ['show ip\u0017int', 'show int', false, false],
    ['show ip-route\u001b\u007f', 'show ip-', false, false],
    [`ow\u0001sh\u0005 ver`, 'show ver', false, false],
    [`show ver${LEFT}${LEFT}${LEFT}\u000b`, 'show ', false, false],
    [`abc${UP}`, '', true, false],
    [`abc${UP}x`, 'x', true, false],
    ['sh\t', 'sh', true, false],
    ['a\u0018b', 'ab', false, true],
  ];
  for (const [keys, text, handedOver, unknownEdit] of cases) {
    const draft = replayDraft(splitKeys(/** @type {string} */ (keys)));
    assert.deepEqual([draft.text, draft.handedOver, draft.unknownEdit], [text, handedOver, unknownEdit], JSON.stringify(keys));
  }
  assert.deepEqual(['\r', '\n', '\u0003', '\u001a'].map((key) => lineEndOf(key, false)), ['enter', 'enter', 'cancel', 'cancel']);
  assert.deepEqual([lineEndOf('\u0004', true), lineEndOf('\u0004', false), lineEndOf('a', true)], ['cancel', null, null]);
});

test('the input line the device drew decides the typed line', () => {
  const atPrompt = { atShellPrompt: true, helpAnswered: false };
  const cases = [
    // [keys, shown from the line's first key, context, decision]
    ['show ver', 'show ver', atPrompt, { kind: 'command', text: 'show ver' }],
    // The device's text wins: its completion, its letter case, its spacing.
    ['sh ver', 'show version', atPrompt, { kind: 'command', text: 'show version' }],
    ['SHOW   CLOCK', 'show clock', atPrompt, { kind: 'command', text: 'show clock' }],
    // Submitted before the echo drew the whole line: the input line shows it all the same.
    ['show ver', 'show ver', { atShellPrompt: false, helpAnswered: false }, { kind: 'command', text: 'show ver' }],
    // A line the device did not draw back is a secret, in any language of prompt.
    ['hunter2', '', atPrompt, { kind: 'withheld' }],
    ['hunter2', '*******', atPrompt, { kind: 'withheld' }],
    ['geheim', 'ge', { atShellPrompt: false, helpAnswered: false }, { kind: 'withheld' }],
    // Nothing typed (a recalled line, Enter alone): at a prompt the screen tells the command.
    [UP, 'show clock', atPrompt, { kind: 'command', text: 'show clock' }],
    [UP, 'show clock', { atShellPrompt: false, helpAnswered: false }, { kind: 'none' }],
    ['', '', atPrompt, { kind: 'none' }],
    // A help key the device answered and drew the line again without.
    ['show ?', 'show ', { atShellPrompt: true, helpAnswered: true }, { kind: 'command', text: 'show' }],
    ['show ?', 'show ', atPrompt, { kind: 'withheld' }],
    // A long line the device scrolls sideways shows a window of it.
    ['show running-config interface GigabitEthernet0/0/1', '$ing-config interface GigabitEthernet0/0/1',
      atPrompt, { kind: 'command', text: 'show running-config interface GigabitEthernet0/0/1' }],
    // An edit the draft cannot follow: the shown line counts when it is made of typed characters.
    ['shox\u0018w', 'show', atPrompt, { kind: 'command', text: 'show' }],
    ['abc\u0018', 'xyz', atPrompt, { kind: 'withheld' }],
  ];
  for (const [keys, shown, context, decision] of cases) {
    const draft = replayDraft(splitKeys(/** @type {string} */ (keys)));
    assert.deepEqual(decideLine(draft, /** @type {string} */ (shown), /** @type {any} */ (context)), decision, JSON.stringify([keys, shown]));
  }
});
