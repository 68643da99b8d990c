// Builds the page into one folder of files for the program to embed: index.html, the page
// script, its stylesheet and the files they load. Asset names carry a content hash, and the
// markup is written from index.html with those names filled in, so references and files
// always agree.
//
// The page starts at DOMContentLoaded, which waits for the page script, so the script is kept
// to what the first screen needs: the emulator's library (most of the code) and Bootstrap's
// components are files of their own, which the page imports when it needs them. The
// stylesheet is preloaded and applied by the start-up (index.html), and of Bootstrap's and
// Bootstrap Icons' style sheets only the rules whose classes the markup or a script of the
// page names are kept.
//
//   node build.mjs --outdir <folder> --version <the program's version>
//
// The version comes from the program's build (CMake's project version), the one place it is
// written; the markup carries it.
import { createHash } from 'node:crypto';
import { copyFile, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { dropUnusedRules } from './build-css.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArguments(argv) {
  const valueOf = (flag) => {
    const at = argv.indexOf(flag);
    return at < 0 ? undefined : argv[at + 1];
  };
  const outdir = valueOf('--outdir');
  const version = valueOf('--version');
  if (!outdir || !version || !/^\d+\.\d+\.\d+$/.test(version)) {
    throw new Error('usage: node build.mjs --outdir <folder> --version <major.minor.patch>');
  }
  return { outdir: path.resolve(outdir), version };
}

// Eight characters from the content, in the alphabet esbuild uses for its own hashes.
function contentTag(bytes) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  const digest = createHash('sha256').update(bytes).digest();
  let tag = '';
  for (let i = 0; i < 8; i += 1) tag += alphabet[digest[i] % 32];
  return tag;
}

// Files the markup names directly (not through the bundler) are copied with a tag of their own.
async function copyTagged(source, outdir) {
  const bytes = await readFile(source);
  const ext = path.extname(source);
  const name = `assets/${path.basename(source, ext)}-${contentTag(bytes)}${ext}`;
  await copyFile(source, path.join(outdir, name));
  return `/${name}`;
}

/** The libraries the page loads with import() once it has started: file name, package. */
const lateLibraries = { bootstrap: 'bootstrap', xterm: '@xterm/xterm', 'addon-fit': '@xterm/addon-fit' };

async function loadEsbuild() {
  try {
    return await import('esbuild');
  } catch {
    throw new Error('esbuild is not installed in frontend/node_modules: run scripts/install-deps');
  }
}

async function main() {
  const esbuild = await loadEsbuild();
  const { outdir, version } = parseArguments(process.argv.slice(2));
  await rm(outdir, { recursive: true, force: true });
  await mkdir(path.join(outdir, 'assets'), { recursive: true });

  const common = {
    absWorkingDir: here,
    bundle: true,
    format: /** @type {const} */ ('esm'),
    minify: true,
    target: 'safari16',
    outdir,
    entryNames: 'assets/[name]-[hash]',
    assetNames: 'assets/[name]-[hash]',
    metafile: true,
    logLevel: /** @type {const} */ ('warning'),
  };
  const toUrl = (file) => `/${path.relative(outdir, path.resolve(here, file)).split(path.sep).join('/')}`;

  // Each library the page imports later is a bundle of its own, and the page script names it
  // by its file. Split from one build, the page script would import a chunk of helpers shared
  // with them: one more fetch, after the script's, before the page could start.
  const libraryUrls = new Map();
  for (const [name, specifier] of Object.entries(lateLibraries)) {
    const library = await esbuild.build({ ...common, entryPoints: { [name]: specifier } });
    const [file] = Object.keys(library.metafile.outputs).filter((f) => f.endsWith('.js'));
    libraryUrls.set(specifier, toUrl(file));
  }
  const lateLibraryFiles = {
    name: 'late-library-files',
    /** @param {import('esbuild').PluginBuild} build */
    setup(build) {
      build.onResolve({ filter: /./ }, (args) => {
        if (args.kind !== 'dynamic-import' || !libraryUrls.has(args.path)) return undefined;
        return { path: libraryUrls.get(args.path), external: true };
      });
    },
  };

  const result = await esbuild.build({
    ...common,
    entryPoints: { index: 'src/main.js' },
    loader: { '.png': 'file', '.woff': 'file', '.woff2': 'file' },
    plugins: [dropUnusedRules(here), lateLibraryFiles],
  });

  const outputs = Object.entries(result.metafile.outputs);
  const [scriptFile, script] = outputs.find(([, o]) => o.entryPoint === 'src/main.js') ?? [];
  if (!scriptFile || !script.cssBundle) {
    throw new Error('the bundle produced no page script or no stylesheet');
  }
  if (script.imports.some((i) => i.kind === 'import-statement')) {
    throw new Error('the page script imports a chunk: it would be fetched only once the script is parsed');
  }

  const names = {
    '%PAGE_SCRIPT%': toUrl(scriptFile),
    '%PAGE_STYLESHEET%': toUrl(script.cssBundle),
    '%BOOTSTRAP_SCRIPT%': libraryUrls.get('bootstrap'),
    '%LOGO%': await copyTagged(path.join(here, 'src/assets/halvion-logo.png'), outdir),
    '%APP_VERSION%': version,
  };
  let markup = await readFile(path.join(here, 'index.html'), 'utf8');
  for (const [placeholder, value] of Object.entries(names)) {
    if (!markup.includes(placeholder)) throw new Error(`index.html does not use ${placeholder}`);
    markup = markup.replaceAll(placeholder, value);
  }
  await writeFile(path.join(outdir, 'index.html'), markup);
}

main().catch((error) => {
  console.error(`front-end build failed: ${error.message ?? error}`);
  process.exit(1);
});
