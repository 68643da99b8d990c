// The command after a prompt, held against the prompt patterns as a regular-expression engine
// reads them, and the pager prompt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  commandAfterLoosePrompt, commandAfterPrompt, commandStart, endsLikePrompt, endsLikeShellPrompt,
  isCliBanner, isContinuationPrompt, isPagerPrompt, isPagerPromptShown, preparePromptLine,
} from '../../src/capture/prompt-shapes.js';

const PROMPT = /.*(?:<[^>\r\n]+>|\[[^\]\r\n]+\]|[^#>$\s]+[#>$])\s+(.*)$/;
const LOOSE = /.*[#>$]\s+(.*)$/;

test('the one-pass match gives group 1 of the patterns', () => {
  const lines = [
    'R1# show ver', 'R1#show ver', 'user@host> show route', '<R1> display ip', '[R1] display ip',
    '[~R1-GigabitEthernet0/0/1] undo shutdown', '<HUAWEI R1> dis cur', 'R1(config-if)# ip address 10.0.0.1',
    'a > b # c', '# ', '#', '> x', '$ ls -l', 'R1# show ip  ', '<> x', '[] x', 'x<y ab> z', '[a # b] c',
    'host$ echo a#b c', 'no prompt here', '   ', '', 'R1>', 'R1> ', 'a#b#c d', '<a>b c',
  ];
  // A fixed pseudo-random walk over the units the patterns care about covers the corners.
  let seed = 7;
  const alphabet = 'aR1#>$<>[] ]\t';
  for (let n = 0; n < 3000; n += 1) {
    let line = '';
    const length = n % 14;
    for (let i = 0; i < length; i += 1) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      line += alphabet[seed % alphabet.length];
    }
    lines.push(line);
  }
  for (const line of lines) {
    const prepared = preparePromptLine(line);
    assert.equal(commandAfterPrompt(prepared), PROMPT.exec(prepared)?.[1] ?? null, JSON.stringify(line));
    assert.equal(commandAfterLoosePrompt(prepared), LOOSE.exec(prepared)?.[1] ?? null, JSON.stringify(line));
  }
});

test('where a command starts on a drawn line, and the lines that are no output', () => {
  const starts = [
    // [line, the prompt the device showed last, start]
    ['R1#show ver', 'R1#', 3],
    ['R1(config)#hostname R2', 'R1(config)#', 11],
    ['ops@r1> show route', '', 8],
    ['(reverse-i-search)`ver\': show ver', 'R1#', 25],
    ['Interface  Status', 'R1#', -1],
    ['x'.repeat(5000), '', -1],
  ];
  for (const [line, prompt, start] of starts) {
    assert.equal(commandStart(/** @type {string} */ (line), /** @type {string} */ (prompt)), start, String(line).slice(0, 40));
  }
  assert.deepEqual(['[edit]', '[edit interfaces ge-0/0/0]', '[edited]', 'edit'].map(isCliBanner), [true, true, false, false]);
  assert.deepEqual(['> ', '...', '>>', 'a >'].map(isContinuationPrompt), [true, true, false, false]);
  assert.deepEqual(['Password: ', 'R1#', '[y/n]', 'x', '  '].map(endsLikePrompt), [true, true, true, false, false]);
  assert.deepEqual(['R1#', 'ops@r1> ', '$ ', 'Password:'].map(endsLikeShellPrompt), [true, true, true, false]);
});

test('pager prompts in any spacing and letter case', () => {
  for (const text of ['--More--', ' -- More -- ', 'x --more--', 'Press any key to continue (Q to quit)',
    'press  any key to continue(q to quit)', '--More--(50%)', '(END)', 'lines 1-40', 'lines 1-23/200 11%',
    'lines 178-200/200 (END)']) {
    assert.equal(isPagerPrompt(text), true, text);
    assert.equal(isPagerPromptShown(text), true, text);
  }
  for (const text of ['More', '-More-', 'Press any key to continue', '', 'a:', ': x', 'the (END) of it', 'lines 1 to 40']) {
    assert.equal(isPagerPrompt(text), false, text);
    assert.equal(isPagerPromptShown(text), false, text);
  }
  // less's plain prompt is one only where the cursor waits at it: a line ending as ":" is output.
  assert.equal(isPagerPrompt(':'), false);
  assert.equal(isPagerPromptShown(':'), true);
});
