// @ts-check
// A growable line of UTF-16 code units with the editing the terminal's output line needs
// (overwrite at a column, delete one unit, cut before or after a column). Output lines can run
// to megabytes without a line break; a plain string would be copied whole at every unit.
//
// Long runs appended at the end are kept as the strings they came in until an edit needs the
// line's units: a line that only grows (a device streaming output without breaks) then drops
// its start without ever copying what it dropped, and what it keeps is copied at most once.

const FROM_CHAR_CODES_STEP = 8192;
// Appends at least this long wait as strings; shorter ones are copied at once (with what
// waits before them), which costs less than keeping them apart.
const HELD_RUN_UNITS = 256;
// Past this many waiting strings they are copied in, so no read walks a long list.
const HELD_RUNS_LIMIT = 64;

export class UnitBuffer {
  constructor() {
    this.units = new Uint16Array(256);
    // The line's first `stored` units are in `units`, the rest in `held`, in order.
    this.stored = 0;
    /** @type {string[]} */
    this.held = [];
    this.length = 0;
    /** @type {string | null} */
    this.text = '';
    // Counts the changes of the line, so a reader can tell it is the line it saw before.
    this.version = 0;
  }

  /** @param {number} size */
  reserve(size) {
    if (size <= this.units.length) return;
    let capacity = this.units.length * 2;
    while (capacity < size) capacity *= 2;
    const grown = new Uint16Array(capacity);
    grown.set(this.units.subarray(0, this.stored));
    this.units = grown;
  }

  /** Copies the waiting strings into `units`. */
  store() {
    if (this.held.length === 0) return;
    this.reserve(this.length);
    let at = this.stored;
    for (const run of this.held) {
      for (let i = 0; i < run.length; i += 1) this.units[at + i] = run.charCodeAt(i);
      at += run.length;
    }
    this.held = [];
    this.stored = this.length;
  }

  clear() {
    this.version += 1;
    this.stored = 0;
    this.held = [];
    this.length = 0;
    this.text = '';
  }

  /** @param {string} text */
  setText(text) {
    this.clear();
    this.write(0, text);
  }

  /**
   * Writes `text` over the units from `position` on; from a position at or past the end the
   * text is appended directly, without filling any gap.
   * @param {number} position
   * @param {string} text
   */
  write(position, text) {
    this.version += 1;
    const at = Math.min(position, this.length);
    const appending = at === this.length;
    // Appending keeps the text form, so a line that only grows is not rebuilt at every unit.
    this.text = appending && this.text !== null ? this.text + text : null;
    if (appending && text.length >= HELD_RUN_UNITS) {
      this.held.push(text);
      this.length += text.length;
      if (this.held.length > HELD_RUNS_LIMIT) this.store();
      return;
    }
    this.store();
    this.reserve(at + text.length);
    for (let i = 0; i < text.length; i += 1) this.units[at + i] = text.charCodeAt(i);
    this.length = Math.max(this.length, at + text.length);
    this.stored = this.length;
  }

  /** Removes the unit at `index`; nothing outside the line. @param {number} index */
  removeAt(index) {
    if (index < 0 || index >= this.length) return;
    this.version += 1;
    this.store();
    this.units.copyWithin(index, index + 1, this.length);
    this.length -= 1;
    this.stored = this.length;
    this.text = null;
  }

  /** Keeps the units before `position`. @param {number} position */
  truncate(position) {
    if (position >= this.length) return;
    this.version += 1;
    this.store();
    this.length = Math.max(0, position);
    this.stored = this.length;
    this.text = null;
  }

  /** Drops the units before `position`; the rest moves to the start. @param {number} position */
  dropBefore(position) {
    if (position <= 0) return;
    this.version += 1;
    const from = Math.min(position, this.length);
    if (from <= this.stored) {
      this.units.copyWithin(0, from, this.stored);
      this.stored -= from;
    } else {
      let skip = from - this.stored;
      this.stored = 0;
      while (this.held.length > 0 && skip >= this.held[0].length) skip -= /** @type {string} */ (this.held.shift()).length;
      if (skip > 0) this.held[0] = this.held[0].slice(skip);
    }
    this.length -= from;
    this.text = null;
  }

  /**
   * Calls `visit(run, from, to)` for the parts of units start..end that wait as strings, with the
   * part's bounds inside its string.
   * @param {number} start
   * @param {number} end
   * @param {(run: string, from: number, to: number) => boolean} visit stops the walk by returning true
   */
  visitHeld(start, end, visit) {
    let offset = this.stored;
    for (const run of this.held) {
      if (offset >= end) return false;
      const from = Math.max(start - offset, 0);
      const to = Math.min(end - offset, run.length);
      if (from < to && visit(run, from, to)) return true;
      offset += run.length;
    }
    return false;
  }

  /**
   * @param {number} start
   * @param {number} [end]
   */
  slice(start, end = this.length) {
    const from = Math.max(0, Math.min(start, this.length));
    const to = Math.max(from, Math.min(end, this.length));
    const parts = [];
    const storedTo = Math.min(to, this.stored);
    for (let i = from; i < storedTo; i += FROM_CHAR_CODES_STEP) {
      const stop = Math.min(storedTo, i + FROM_CHAR_CODES_STEP);
      parts.push(String.fromCharCode.apply(null, /** @type {any} */ (this.units.subarray(i, stop))));
    }
    this.visitHeld(from, to, (run, runFrom, runTo) => {
      parts.push(run.slice(runFrom, runTo));
      return false;
    });
    return parts.join('');
  }

  /**
   * Whether a unit from `start` up to `end` is one of `wanted`, read without building a string.
   * @param {readonly number[]} wanted
   * @param {number} start
   * @param {number} [end]
   */
  includesAny(wanted, start, end = this.length) {
    const to = Math.min(end, this.length);
    const storedTo = Math.min(to, this.stored);
    for (let i = Math.max(0, start); i < storedTo; i += 1) {
      if (wanted.includes(this.units[i])) return true;
    }
    if (this.held.length === 0) return false;
    const searched = wanted.map((unit) => String.fromCharCode(unit));
    return this.visitHeld(start, to, (run, from, runTo) => searched.some((unit) => {
      const found = run.indexOf(unit, from);
      return found >= 0 && found < runTo;
    }));
  }

  toString() {
    if (this.text === null) this.text = this.slice(0, this.length);
    return this.text;
  }
}
