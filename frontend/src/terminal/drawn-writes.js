// @ts-check
// Writes into an emulator with a promise that settles once the emulator has drawn them. The
// back end's events arrive in batches of hundreds of output chunks, and a promise per chunk
// costs the page as much as reading the batch: the writes made to one emulator in one turn of
// the page share one promise instead. The emulator calls write callbacks in the order of the
// writes, so an empty write after the turn's last one calls back when all of them are drawn.

/** @typedef {{ write(data: string, callback?: () => void): void }} Emulator */

export function createDrawnWrites() {
  /** @type {Map<Emulator, Promise<void>>} */
  const open = new Map();

  /**
   * Writes `data` into `emulator`; the promise settles once it and every other write of this
   * turn into that emulator are drawn. It never rejects: an emulator that cannot take the
   * closing write (disposed meanwhile) counts as done.
   * @param {Emulator} emulator
   * @param {string} data
   * @returns {Promise<void>}
   */
  function writeDrawn(emulator, data) {
    emulator.write(data);
    const pending = open.get(emulator);
    if (pending) return pending;
    const drawn = new Promise((resolve) => {
      queueMicrotask(() => {
        open.delete(emulator);
        try {
          emulator.write('', () => resolve(undefined));
        } catch {
          resolve(undefined);
        }
      });
    });
    open.set(emulator, /** @type {Promise<void>} */ (drawn));
    return /** @type {Promise<void>} */ (drawn);
  }

  return { writeDrawn };
}
