// The table of sensitive texts and password prompts that the back end's tests read too.
import { readFileSync } from 'node:fs';

/** @type {{ markers: { text: string, sensitive: boolean }[], passwordPrompts: { line: string, prompt: boolean }[] }} */
export const sensitiveTextCases = JSON.parse(
  readFileSync(new URL('../../../tests/fixtures/sensitive-text-cases.json', import.meta.url), 'utf8'));
