// Builds the page into one folder of files for the program to embed: index.html, the page
// script, its stylesheet and the files they load. Asset names carry a content hash, and the
// markup is written from index.html with those names filled in, so references and files
// always agree.
//
// The page starts at DOMContentLoaded, which waits for the stylesheet and the page script, so
// both are kept to what the first screen needs: the script imports the emulator's library
// (most of the code) dynamically, which makes it a file of its own, loaded while start-up runs;
// and of Bootstrap's and Bootstrap Icons' style sheets only the rules whose classes the markup
// or a script of the page names are kept.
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

  const result = await esbuild.build({
    absWorkingDir: here,
    entryPoints: { index: 'src/main.js' },
    bundle: true,
    splitting: true,
    format: 'esm',
    minify: true,
    target: 'safari16',
    outdir,
    entryNames: 'assets/[name]-[hash]',
    assetNames: 'assets/[name]-[hash]',
    chunkNames: 'assets/[name]-[hash]',
    loader: { '.png': 'file', '.woff': 'file', '.woff2': 'file' },
    metafile: true,
    logLevel: 'warning',
    plugins: [dropUnusedRules(here)],
  });

  const outputs = Object.entries(result.metafile.outputs);
  const [scriptFile, script] = outputs.find(([, o]) => o.entryPoint === 'src/main.js') ?? [];
  if (!scriptFile || !script.cssBundle) {
    throw new Error('the bundle produced no page script or no stylesheet');
  }
  const toUrl = (file) => `/${path.relative(outdir, path.resolve(here, file)).split(path.sep).join('/')}`;

  const names = {
    '%PAGE_SCRIPT%': toUrl(scriptFile),
    '%PAGE_STYLESHEET%': toUrl(script.cssBundle),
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
