// The leak checker's rules for the window programs (lsan-suppressions.txt, with the options
// CTest gives every window test) against a real web view: they hide what the engine and the
// font library keep until exit, and still report a block of ours leaked in a callback that the
// engine dispatches, as the shell's command bridge and event pump are.
//
//   HALVION_ENGINE_CALLBACK_LEAK  the web view program of engine_callback_leak.cpp
//   LSAN_OPTIONS                  the window tests' leak checker options
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { describe, test } from 'node:test';

const program = process.env.HALVION_ENGINE_CALLBACK_LEAK;
const skip = !process.env.DISPLAY ? 'needs an X display (run inside scripts/with-test-env)'
  : !program ? 'HALVION_ENGINE_CALLBACK_LEAK must name the program'
  : !process.env.LSAN_OPTIONS?.includes('suppressions=') ? 'LSAN_OPTIONS must name the rules (CTest sets them)'
  : false;

function runProgram(mode) {
  return new Promise((resolve) => {
    execFile(program, [mode], { timeout: 60_000 }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, signal: error?.signal ?? null, stderr });
    });
  });
}

describe('the leak checker rules of the window tests', { skip }, () => {
  const cases = [
    {
      mode: 'clean',
      what: 'a web view that leaks nothing of its own ends with no report',
      check: ({ code, signal, stderr }) => {
        assert.equal(stderr.includes('LeakSanitizer'), false, stderr);
        assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
      },
    },
    {
      mode: 'plant',
      what: 'blocks of ours leaked in a script message handler and in a script reply are reported, and nothing else',
      check: ({ code, stderr }) => {
        assert.notEqual(code, 0, stderr);
        // 1111 + 2222 bytes: exactly the two planted blocks, none of the engine's.
        assert.match(stderr, /^SUMMARY: AddressSanitizer: 3333 byte\(s\) leaked in 2 allocation\(s\)\.$/m, stderr);
        assert.match(stderr, / in leak_in_script_message_handler\b/, stderr);
        assert.match(stderr, / in leak_in_script_reply\b/, stderr);
      },
    },
  ];
  for (const { mode, what, check } of cases) {
    test(what, async () => check(await runProgram(mode)));
  }
});
