// @ts-check
// A growable line of UTF-16 code units with the editing the terminal's output line needs
// (overwrite at a column, delete one unit, cut before or after a column). Output lines can run
// to megabytes without a line break; a plain string would be copied whole at every unit.

const FROM_CHAR_CODES_STEP = 8192;

export class UnitBuffer {
  constructor() {
    this.units = new Uint16Array(256);
    this.length = 0;
    /** @type {string | null} */
    this.text = '';
  }

  /** @param {number} size */
  reserve(size) {
    if (size <= this.units.length) return;
    let capacity = this.units.length * 2;
    while (capacity < size) capacity *= 2;
    const grown = new Uint16Array(capacity);
    grown.set(this.units.subarray(0, this.length));
    this.units = grown;
  }

  clear() {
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
    const at = Math.min(position, this.length);
    this.reserve(at + text.length);
    for (let i = 0; i < text.length; i += 1) this.units[at + i] = text.charCodeAt(i);
    // Appending keeps the text form, so a line that only grows is not rebuilt at every unit.
    this.text = at === this.length && this.text !== null ? this.text + text : null;
    this.length = Math.max(this.length, at + text.length);
  }

  /** Removes the unit at `index`; nothing outside the line. @param {number} index */
  removeAt(index) {
    if (index < 0 || index >= this.length) return;
    this.units.copyWithin(index, index + 1, this.length);
    this.length -= 1;
    this.text = null;
  }

  /** Keeps the units before `position`. @param {number} position */
  truncate(position) {
    if (position >= this.length) return;
    this.length = Math.max(0, position);
    this.text = null;
  }

  /** Drops the units before `position`; the rest moves to the start. @param {number} position */
  dropBefore(position) {
    if (position <= 0) return;
    const from = Math.min(position, this.length);
    this.units.copyWithin(0, from, this.length);
    this.length -= from;
    this.text = null;
  }

  /**
   * @param {number} start
   * @param {number} [end]
   */
  slice(start, end = this.length) {
    const from = Math.max(0, Math.min(start, this.length));
    const to = Math.max(from, Math.min(end, this.length));
    const parts = [];
    for (let i = from; i < to; i += FROM_CHAR_CODES_STEP) {
      const stop = Math.min(to, i + FROM_CHAR_CODES_STEP);
      parts.push(String.fromCharCode.apply(null, /** @type {any} */ (this.units.subarray(i, stop))));
    }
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
    for (let i = Math.max(0, start); i < to; i += 1) {
      if (wanted.includes(this.units[i])) return true;
    }
    return false;
  }

  toString() {
    if (this.text === null) this.text = this.slice(0, this.length);
    return this.text;
  }
}
