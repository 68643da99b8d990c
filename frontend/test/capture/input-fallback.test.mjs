// The input fallback: the lines it completes from keystrokes alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createInputFallback, fallbackSubmission, parseFallbackInput } from '../../src/capture/input-fallback.js';

test('lines completed by the fallback', () => {
  const cases = [
    [['show ver\r'], ['show ver']],
    [['  show   ver  \n'], ['show   ver']],
    [['sh\tve\r'], ['shve']],
    [['show', ' ver', '\r'], ['show ver']],
    [['a\rb\r\n\rc'], ['a', 'b']],
    [['show ver\x1b[A\x1b[B\r'], ['show ver']],
    [['show\x1b[2D\x1b[Cx\x1b[9C!\r'], ['shoxw!']],
    [['show\x7f\x08ip\r'], ['ship']],
    [['show ip  \x17route\r'], ['show route']],
    [['abc\x03\r', 'def\x1a\r', 'ghi\x15jkl\r'], ['jkl']],
    [['\x1b[3~x\x1b[Hy\r'], ['xy']],
  ];
  for (const [chunks, expected] of cases) {
    const state = createInputFallback();
    const lines = chunks.flatMap((chunk) => parseFallbackInput(state, chunk));
    assert.deepEqual(lines, expected, JSON.stringify(chunks));
  }
});

test('a fallback line as a submission', () => {
  assert.deepEqual(fallbackSubmission('show clock'), {
    rawInput: 'show clock\r',
    submittedCommand: 'show clock',
    normalizedCommand: 'show clock',
    normalizationConfidence: 0.65,
    parserVersion: 'terminal-command-capture-v2+input-fallback',
  });
});
