// @ts-check
// The options every tab's emulator is made with; apart from the emulator module so the capture
// tests can make the same emulator outside the page.
export const terminalOptions = Object.freeze({
  cursorBlink: true,
  convertEol: true,
  fontSize: 12,
  // The first three are the desktop's usual terminal fonts; Linux has the two after them, and
  // its plain `monospace` can be a thin face where "l" and "1" look alike.
  fontFamily: '"Cascadia Mono", "Consolas", "Courier New", "DejaVu Sans Mono", "Liberation Mono", monospace',
  scrollback: 10000,
});
