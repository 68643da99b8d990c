// The page's script files, for the tests that read the sources themselves.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const pageSources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src');

/** Every .js file under `folder`. @param {string} [folder] @returns {string[]} */
export function pageScripts(folder = pageSources) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return pageScripts(full);
    return entry.name.endsWith('.js') ? [full] : [];
  });
}
