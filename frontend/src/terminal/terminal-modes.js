// @ts-check
// A tab's emulator outlives its connections, and the modes a device turns on stay on in the
// emulator until something turns them off: after a shell that used bracketed paste, a paste to
// the next device of the tab arrived wrapped in the paste marks, and a device that never asked
// for them took the marks as typed keys. Before a new connection's output reaches the tab, its
// emulator goes back to the modes of a new tab. The screen's text and the scrollback stay: they
// are the earlier session's record that the user kept the tab for, so this is no full reset
// (which would clear them), only the modes.
import { terminalOptions } from './emulator-options.js';

const ESC = '\u001b';

const modeReset = [
  // Back to the normal screen, with the cursor where the full-screen program found it. The save
  // just before it makes the restore a no-op on the normal screen, where the leaving alone would
  // move the cursor to a position saved long ago and write the next lines over the old ones.
  `${ESC}7${ESC}[?1049l`,
  // Soft reset: cursor and keypad keys, bracketed paste, focus reports, insert, origin and
  // wraparound modes, the scroll region, a hidden cursor, the text attributes and the
  // character sets.
  `${ESC}[!p`,
  // What the soft reset keeps: mouse reports and their encoding, and synchronized output (turned
  // off by its own reset so that the emulator draws again at once).
  `${ESC}[?1000l${ESC}[?1006l${ESC}[?2026l`,
  // Two modes that the emulator keeps as options of the tab: back to the tab's own.
  terminalOptions.cursorBlink ? `${ESC}[?12h` : `${ESC}[?12l`,
  terminalOptions.convertEol ? `${ESC}[20h` : `${ESC}[20l`,
].join('');

/**
 * Turns the emulator's modes back to a new tab's, in order with what was written into it before.
 * @param {{ write(data: string): void }} terminal
 */
export function resetTerminalModes(terminal) {
  terminal.write(modeReset);
}
