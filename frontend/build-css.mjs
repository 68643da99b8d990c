// The esbuild plugin of build.mjs that keeps, of Bootstrap's and Bootstrap Icons' style sheets,
// only the rules the page can use: those whose classes, ids, elements and attributes are named
// in the markup, in a page script, or in the scripts of Bootstrap and Popper (which add their
// own classes and attributes as dialogs, menus and tooltips open). The page's own style sheet
// and the emulator's are kept whole.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { PurgeCSS } from 'purgecss';

/** The style sheets trimmed: the two libraries whose rules the page uses a small part of. */
const trimmedSheets = /[\\/]node_modules[\\/](bootstrap|bootstrap-icons)[\\/].*\.css$/;

/**
 * Class names that a library script puts together from parts, so no file names them whole.
 * Bootstrap's tooltips and popovers name their placement "bs-{component}-{placement}".
 */
const composedNames = [/^bs-tooltip-/, /^bs-popover-/];

/** @param {string} root the frontend folder */
export function dropUnusedRules(root) {
  const content = [
    path.join(root, 'index.html'),
    path.join(root, 'src/**/*.js'),
    path.join(root, 'node_modules/bootstrap/dist/js/bootstrap.esm.js'),
    path.join(root, 'node_modules/@popperjs/core/dist/esm/**/*.js'),
  ];
  return {
    name: 'drop-unused-rules',
    /** @param {import('esbuild').PluginBuild} build */
    setup(build) {
      build.onLoad({ filter: trimmedSheets }, async (args) => {
        const [result] = await new PurgeCSS().purge({
          content,
          css: [{ raw: await readFile(args.path, 'utf8') }],
          safelist: { standard: composedNames },
        });
        // The fonts the sheet names are found from its own folder, as before.
        return { contents: result.css, loader: 'css', resolveDir: path.dirname(args.path) };
      });
    },
  };
}
