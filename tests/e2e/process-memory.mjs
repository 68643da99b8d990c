// The memory of a window's processes, read from /proc: PSS (from smaps_rollup) of the program
// on a data folder and of the web processes it started. PSS shares each page among the
// processes that map it; resident memory would count, whole, every page shared with the
// processes of other windows and tests on the machine.
import { readFile, readdir } from 'node:fs/promises';
import { setTimeout as sleep } from 'node:timers/promises';

export const MiB = 1024 * 1024;

/** Every process's parent, by pid (a process gone meanwhile is left out). */
async function parents() {
  const map = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const text = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    if (text) map.set(Number(entry), Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]));
  }
  return map;
}

/** `root` and all its descendants. */
export async function processTree(root) {
  const map = await parents();
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of map) if (!tree.has(pid) && tree.has(ppid)) { tree.add(pid); grew = true; }
  }
  return tree;
}

/** The pids of every window `program` runs on `dataHome`. */
export async function windowPids(program, dataHome) {
  const pids = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const cmdline = await readFile(`/proc/${entry}/cmdline`, 'utf8').catch(() => '');
    const environ = await readFile(`/proc/${entry}/environ`, 'utf8').catch(() => '');
    if (cmdline.split('\0')[0] === program && environ.split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) pids.push(Number(entry));
  }
  return pids;
}

/** PSS (bytes) of one process; 0 once it is gone. */
export async function pss(pid) {
  const text = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  const found = /^Pss:\s+(\d+) kB/m.exec(text);
  return found ? Number(found[1]) * 1024 : 0;
}

/**
 * PSS (MiB) of `root` and all its descendants, summed by process name; without `root` itself
 * when `withRoot` is false.
 */
export async function treePssByName(root, { withRoot = true } = {}) {
  const tree = await processTree(root);
  if (!withRoot) tree.delete(root);
  const byName = {};
  for (const pid of tree) {
    const name = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '?')).trim();
    byName[name] = +((byName[name] ?? 0) + (await pss(pid)) / MiB).toFixed(1);
  }
  return byName;
}

/** PSS (bytes) of `root` and all its descendants (`withRoot` as above). */
export async function treePss(root, options) {
  return Object.values(await treePssByName(root, options)).reduce((sum, mib) => sum + mib * MiB, 0);
}

/**
 * The least of readings a second apart, once `steady` in a row are no lower than it (less one
 * MiB), after `atLeast` readings and at most `most`: the web engine gives memory back late and
 * at once, so one reading swings by as much as what it has not given back yet.
 */
export async function settledReading(read, { steady = 8, atLeast = 1, most = 40 } = {}) {
  const readings = [await read()];
  let least = readings[0];
  for (let inRow = 0; (inRow < steady || readings.length < atLeast) && readings.length < most;) {
    await sleep(1000);
    const now = await read();
    readings.push(now);
    inRow = now < least - MiB ? 0 : inRow + 1;
    least = Math.min(least, now);
  }
  return { least, readings };
}
