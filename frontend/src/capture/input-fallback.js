// @ts-check
// A second, much simpler line editor fed with the same keystrokes as the capture model. It knows
// nothing of the output, history keys or pagers: it collects typed characters up to Enter. When
// the model lost a line (a recalled entry emptied again, a reset in the middle of a line), the
// fallback still holds what was typed.

import {
  BS, CR, CTRL_C, CTRL_U, CTRL_W, CTRL_Z, DEL, ESC, LF, isPrintableUnit, printableRunEnd, scanEscapeSequence,
} from './text.js';
import { captureParserVersion, wordStartBefore } from './command-capture.js';

export const fallbackParserVersion = `${captureParserVersion}+input-fallback`;
export const fallbackConfidence = 0.65;

const CURSOR_KEY = /^\u001B\[(\d*)([CD])$/;

/**
 * @typedef {{ buffer: string, cursor: number }} InputFallbackState
 */

/** @returns {InputFallbackState} */
export function createInputFallback() {
  return { buffer: '', cursor: 0 };
}

/**
 * Feeds one keystroke chunk to the fallback; returns the lines completed in it.
 * @param {InputFallbackState} state
 * @param {string} data
 * @returns {string[]}
 */
export function parseFallbackInput(state, data) {
  const text = String(data ?? '');
  /** @type {string[]} */
  const lines = [];
  let index = 0;
  while (index < text.length) {
    const unit = text.charCodeAt(index);
    if (unit === ESC) {
      const { sequence, nextIndex } = scanEscapeSequence(text, index);
      index = nextIndex;
      const key = CURSOR_KEY.exec(sequence);
      if (key) {
        const count = key[1] ? Number(key[1]) : 1;
        state.cursor = key[2] === 'D'
          ? Math.max(0, state.cursor - count)
          : Math.min(state.buffer.length, state.cursor + count);
      }
      continue;
    }
    if (isPrintableUnit(unit)) {
      const end = printableRunEnd(text, index);
      const run = text.slice(index, end);
      state.buffer = state.buffer.slice(0, state.cursor) + run + state.buffer.slice(state.cursor);
      state.cursor += run.length;
      index = end;
      continue;
    }
    index += 1;
    if (unit === CR || unit === LF) {
      const line = state.buffer.trim();
      state.buffer = '';
      state.cursor = 0;
      if (line) lines.push(line);
    } else if (unit === CTRL_C || unit === CTRL_Z || unit === CTRL_U) {
      state.buffer = '';
      state.cursor = 0;
    } else if (unit === CTRL_W) {
      const start = wordStartBefore(state.buffer, state.cursor);
      state.buffer = state.buffer.slice(0, start) + state.buffer.slice(state.cursor);
      state.cursor = start;
    } else if ((unit === DEL || unit === BS) && state.cursor > 0) {
      state.buffer = state.buffer.slice(0, state.cursor - 1) + state.buffer.slice(state.cursor);
      state.cursor -= 1;
    }
  }
  return lines;
}

/**
 * The submission record of a fallback line.
 * @param {string} line
 * @returns {import('./command-capture.js').CaptureSubmission}
 */
export function fallbackSubmission(line) {
  return {
    rawInput: `${line}\r`,
    submittedCommand: line,
    normalizedCommand: line,
    normalizationConfidence: fallbackConfidence,
    parserVersion: fallbackParserVersion,
  };
}
