// The page's folders import each other one way: no chain of imports leads from a folder back
// to itself. Only module imports count (static ones and `import()` in code); a JSDoc type
// reference carries no code and may point anywhere. Files at the top of src/ (main.js, the
// root, the bridge) are the start and stand outside the folders.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { pageScripts, pageSources } from './support/page-sources.mjs';

/** The relative module paths `text` imports. @param {string} text */
function importedPaths(text) {
  const code = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  const statements = /^(?:import|export)\b[^;]*?\bfrom\s*['"]([^'"]+)['"]|^import\s*['"]([^'"]+)['"]/gm;
  const dynamic = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g;
  return [...code.matchAll(statements), ...code.matchAll(dynamic)]
    .map((match) => match[1] ?? match[2])
    .filter((specifier) => specifier.startsWith('.'));
}

/**
 * Each folder's imports of another folder: Map from folder to Map from folder to the first
 * importing file's path.
 */
function folderImports() {
  /** @type {Map<string, Map<string, string>>} */
  const edges = new Map();
  for (const file of pageScripts()) {
    const [from, ...inside] = path.relative(pageSources, file).split(path.sep);
    if (inside.length === 0) continue;
    for (const specifier of importedPaths(readFileSync(file, 'utf8'))) {
      const [to, ...rest] = path.relative(pageSources, path.resolve(path.dirname(file), specifier)).split(path.sep);
      if (rest.length === 0 || to === from || to === '..') continue;
      if (!edges.has(from)) edges.set(from, new Map());
      const targets = /** @type {Map<string, string>} */ (edges.get(from));
      if (!targets.has(to)) targets.set(to, `${path.relative(pageSources, file)} -> ${specifier}`);
    }
  }
  return edges;
}

/**
 * A cycle of folders as the imports that close it, or null.
 * @param {Map<string, Map<string, string>>} edges
 */
function folderCycle(edges) {
  /** @type {Map<string, 'open' | 'done'>} */
  const marks = new Map();
  /** @type {string[]} */
  const trail = [];
  /** @param {string} folder @returns {string[] | null} */
  const visit = (folder) => {
    marks.set(folder, 'open');
    for (const [to, via] of edges.get(folder) ?? []) {
      trail.push(via);
      if (marks.get(to) === 'open') {
        const start = trail.findIndex((step) => step.split('/')[0] === to);
        return trail.slice(start);
      }
      if (!marks.has(to)) {
        const cycle = visit(to);
        if (cycle) return cycle;
      }
      trail.pop();
    }
    marks.set(folder, 'done');
    return null;
  };
  for (const folder of edges.keys()) {
    if (!marks.has(folder)) {
      const cycle = visit(folder);
      if (cycle) return cycle;
    }
  }
  return null;
}

describe('page folders', () => {
  test('the cycle finder names the imports that close a cycle, and passes a one-way graph', () => {
    /** @param {[string, string][]} pairs */
    const graph = (pairs) => {
      const edges = new Map();
      for (const [from, to] of pairs) {
        if (!edges.has(from)) edges.set(from, new Map());
        edges.get(from).set(to, `${from}/a.js -> ../${to}/b.js`);
      }
      return edges;
    };
    assert.equal(folderCycle(graph([['ui', 'core'], ['inventory', 'ui'], ['inventory', 'core']])), null);
    assert.deepEqual(folderCycle(graph([['core', 'ui'], ['ui', 'inventory'], ['inventory', 'ui']])),
      ['ui/a.js -> ../inventory/b.js', 'inventory/a.js -> ../ui/b.js']);
  });

  test('the scanner sees static, re-exporting and code imports, not type references', () => {
    const text = "import { a } from '../core/a.js';\nexport { b } from './b.js';\nimport '../ui/c.css';\n" +
      "/** @typedef {import('../cloud/d.js').D} D */\n// import { e } from '../e.js';\n" +
      "import {\n  f,\n} from '../f/f.js';\nconst g = () => import('../g/g.js');\n";
    assert.deepEqual(importedPaths(text), ['../core/a.js', './b.js', '../ui/c.css', '../f/f.js', '../g/g.js']);
  });

  test('import each other one way', () => {
    const edges = folderImports();
    assert.ok(edges.size > 3, `no folder imports found under ${pageSources}`);
    assert.equal(folderCycle(edges), null);
  });
});
