// @ts-check
// Bootstrap's script (dialogs, menus, tooltips, with Popper) draws nothing of the first screen:
// it loads as a file of its own after the page's first script, while start-up runs, and
// start-up waits for it before the page is shown, so no dialog or tooltip is asked for before.

/** @type {typeof import('bootstrap') | null} */
let components = null;
/** @type {Promise<void> | null} */
let loading = null;

/** Loads Bootstrap's components once; the same promise for every caller. */
export function loadBootstrapComponents() {
  loading ??= import('bootstrap').then((loaded) => {
    components = loaded;
  });
  return loading;
}

/** Bootstrap's components, once loaded. */
export function bootstrapComponents() {
  if (!components) throw new Error('Bootstrap has not loaded yet.');
  return components;
}
