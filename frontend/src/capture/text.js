// @ts-check
// Text helpers shared by the capture model, the input fallback and the log-in guard. Everything
// walks UTF-16 code units, as the terminal streams arrive in the page.

export const ESC = 27;
export const BS = 8;
export const TAB = 9;
export const LF = 10;
export const CR = 13;
export const CTRL_C = 3;
export const CTRL_U = 21;
export const CTRL_W = 23;
export const CTRL_Z = 26;
export const DEL = 127;

/** @param {number} unit */
export function isPrintableUnit(unit) {
  return unit >= 32 && unit !== DEL;
}

// The units `isPrintableUnit` accepts, as a pattern: the engine's own scan finds the end of a
// run several times faster than a loop over `charCodeAt`, and the output arrives in runs of
// thousands of units.
const PRINTABLE_RUN = /[^\u0000-\u001f\u007f]+/y;

/**
 * The index after the run of printable units starting at `index` (`index` itself when the unit
 * there is not printable).
 * @param {string} text
 * @param {number} index
 */
export function printableRunEnd(text, index) {
  PRINTABLE_RUN.lastIndex = index;
  return PRINTABLE_RUN.test(text) ? PRINTABLE_RUN.lastIndex : index;
}

/**
 * Reads the escape sequence of a keystroke chunk that starts at `index` (the unit there is ESC).
 * A control sequence (ESC "[") runs up to and including its final unit (64..126), or to the end
 * of the chunk; any other sequence is ESC and the one unit after it, which is all a key sends.
 * Nothing is carried over to the next chunk. The output stream has longer sequences and is read
 * by `OutputEscapeReader` (output-escapes.js).
 * @param {string} text
 * @param {number} index
 * @returns {{ sequence: string, nextIndex: number }}
 */
export function scanEscapeSequence(text, index) {
  if (index + 1 >= text.length) {
    return { sequence: text.slice(index, index + 1), nextIndex: index + 1 };
  }
  if (text.charCodeAt(index + 1) !== 0x5b) {
    return { sequence: text.slice(index, index + 2), nextIndex: index + 2 };
  }
  let end = index + 2;
  while (end < text.length) {
    const unit = text.charCodeAt(end);
    end += 1;
    if (unit >= 64 && unit <= 126) break;
  }
  return { sequence: text.slice(index, end), nextIndex: end };
}

/**
 * Every run of white space (line breaks included) becomes one space; both ends are trimmed.
 * @param {string} text
 */
export function collapseWhitespace(text) {
  return String(text ?? '').replace(/\s+/g, ' ').trim();
}

const NON_ASCII = /[^\u0000-\u007f]/;

/**
 * The number of bytes the text takes in UTF-8, as a UTF-8 encoder writes it: a surrogate pair is
 * one four-byte character, a lone surrogate becomes U+FFFD (three bytes).
 * @param {string} text
 */
export function utf8Length(text) {
  // Device output is mostly ASCII, one byte a unit: the engine's search tells that at once.
  if (!NON_ASCII.test(text)) return text.length;
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        bytes += 4;
        i += 1;
      } else {
        bytes += 3;
      }
    } else bytes += 3;
  }
  return bytes;
}
