// Output summaries: counted lines, the error and warning words, the description and the totals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  aggregateOutputSummaries, buildOutputSummary, describeOutputSummary, getOutputSummary,
} from '../../src/capture/output-summary.js';
import { refreshLiveOutputSummary } from '../../src/capture/live-output-summary.js';
import { utf8Length } from '../../src/capture/text.js';

test('summary of an output', () => {
  const cases = [
    // [output, lines, hasOutput, hasError, hasWarning]
    ['', 0, false, false, false],
    ['a\n\nb\n   ', 2, true, false, false],
    ['a\r\nb\r\n', 2, true, false, false],
    ['  \n\t\n', 0, false, false, false],
    ['No errors found', 1, true, true, false],
    ['Request timed out.', 1, true, true, false],
    ['% Invalid input detected', 1, true, true, false],
    ['Permission DENIED', 1, true, true, false],
    ['interface shutdown', 1, true, false, false],
    ['Link down', 1, true, false, true],
    ['link_down', 1, true, false, false],
    ['WARNING: fan', 1, true, false, true],
    ['alarms', 1, true, false, false],
    ['state: degraded.', 1, true, false, true],
    ['CRITICAL', 1, true, false, true],
    // A ping's header names the time it waits; a timeout that happened is an error.
    ['Sending 5, 100-byte ICMP Echos to 10.0.0.2, timeout is 2 seconds:\n!!!!!', 2, true, false, false],
    ['Type escape sequence to abort.\nTracing the route to 10.0.0.9\ntimeout is 3 seconds\n', 3, true, false, false],
    ['timeout is 1 second', 1, true, false, false],
    ['timeout is long', 1, true, true, false],
    ['timeout is 2 seconds\nSession timeout', 2, true, true, false],
    ['timeout', 1, true, true, false],
  ];
  for (const [output, outputLines, hasOutput, hasError, hasWarning] of cases) {
    assert.deepEqual(buildOutputSummary({ output, outputTruncated: false }), {
      outputLines, outputBytes: utf8Length(output), hasOutput, hasError, hasWarning, truncated: false,
    }, JSON.stringify(output));
  }
  assert.equal(buildOutputSummary({ output: 'a', outputBytes: 200000, outputTruncated: true }).outputBytes, 200000);
  assert.equal(buildOutputSummary({ output: 'a', outputBytes: 200000, outputTruncated: true }).truncated, true);
});

test('UTF-8 lengths', () => {
  assert.equal(utf8Length('aé€😀'), 1 + 2 + 3 + 4);
  assert.equal(utf8Length('\ud83d'), 3);
  assert.equal(utf8Length('\ude00x'), 4);
});

test('description and totals', () => {
  const commands = [
    { output: 'one line', outputBytes: 8, outputTruncated: false },
    { output: 'error\nLink down\n', outputBytes: 16, outputTruncated: true },
    { output: '', outputBytes: 0, outputTruncated: false },
  ];
  assert.deepEqual(commands.map(describeOutputSummary), [
    '1 line, 8 bytes', '2 lines, 16 bytes, error, warning, truncated', '0 lines, 0 bytes',
  ]);
  assert.deepEqual(aggregateOutputSummaries(commands), { commands: 3, withOutput: 2, warnings: 1, errors: 1, truncated: 1 });
  // A stored summary is used as it stands.
  const stored = { output: 'error', outputSummary: { outputLines: 9, outputBytes: 1, hasOutput: true, hasError: false, hasWarning: false, truncated: false } };
  assert.equal(getOutputSummary(stored).outputLines, 9);
});

test('the live summary equals the summary of the whole output, however the output is cut', () => {
  const outputs = [
    'show int\nGi0/1 is down, line protocol is down\n\nwarning: x\n',
    'the link is down',
    'downtown\nerr\nor\ntimed\tout\ntimed out',
    'x'.repeat(40) + 'down' + 'stairs',
    'Critical\u00a0\n\u3000\nok',
    'İnvalid \u212Aey warning_x warning',
    'Sending 5, 100-byte ICMP Echos to 10.0.0.2, timeout is 2 seconds:\n!!!!!\n',
    'timeout is 2 seconds\ntimeout is 12 sec',
    'x'.repeat(30) + 'timeout is 3 seconds' + 'x'.repeat(30) + 'timeout',
  ];
  for (const output of outputs) {
    for (const step of [1, 2, 3, 5, 7, 100]) {
      const command = { output: '', outputBytes: 0, outputTruncated: false, outputSummary: null };
      for (let i = 0; i < output.length; i += step) {
        const piece = output.slice(i, i + step);
        command.output += piece;
        command.outputBytes += utf8Length(piece);
        const live = refreshLiveOutputSummary(command, piece);
        assert.deepEqual(live, buildOutputSummary(command), `${JSON.stringify(output)} by ${step} at ${i}`);
      }
    }
  }
});
