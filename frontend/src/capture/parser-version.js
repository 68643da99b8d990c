// @ts-check
// The parser version every captured command carries.
export const captureParserVersion = 'terminal-command-capture-v2';
