// @ts-check
// The start-up check of a page part's dependencies: every part is made once at the composition
// root (root.js) with the functions it calls passed in, and a part that is handed too few fails
// there, with the part's and the dependency's names, instead of doing nothing later.

/**
 * Throws unless each named entry of `deps` is a function.
 * @param {string} part the part's name, as the error names it
 * @param {Record<string, unknown> | null | undefined} deps
 * @param {readonly string[]} names
 */
export function requireDependencies(part, deps, names) {
  const missing = names.filter((name) => typeof deps?.[name] !== 'function');
  if (missing.length > 0) {
    throw new Error(`${part} is missing ${missing.length === 1 ? 'its dependency' : 'its dependencies'} ${missing.join(', ')}.`);
  }
}
