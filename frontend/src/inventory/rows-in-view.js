// @ts-check
// Paints the rows of a long list that the user can see at once and the others a few at a time
// right after. A keystroke in the filter box can give every row of a 500-row page another
// device; writing and restyling all of them took two frames, while the twenty or so rows in
// view take a fraction of one. Rows have one fixed height (see the stylesheet), so a row
// painted late moves nothing. A row scrolled into view is painted before the next frame.

/** Rows painted per task once the rows in view are done. */
const rowsPerTask = 60;

/** How far past the edges of the view, in pixels, a row still counts as in view. */
const margin = 40;

/**
 * @template Row
 * @typedef {{ paintAll(rows: Row[]): void, paintScrolledIntoView(): void, paintNow(row: Row): void,
 *   forget(row: Row): void }} RowsInView
 */

/**
 * @template Row
 * @param {(row: Row) => void} paint writes a row's content
 * @param {(row: Row) => Element} elementOf the row's element
 * @param {() => Element | null} scrollerOf the box the rows scroll in, if any
 * @returns {RowsInView<Row>}
 */
export function createRowsInView(paint, elementOf, scrollerOf) {
  /** Rows not painted yet, in the order they were given. @type {Set<Row>} */
  const pending = new Set();
  let scheduled = false;

  const viewBounds = () => {
    const box = scrollerOf()?.getBoundingClientRect();
    const top = Math.max(0, box?.top ?? 0);
    const bottom = Math.min(window.innerHeight, box?.bottom ?? window.innerHeight);
    return { top: top - margin, bottom: bottom + margin };
  };

  /** @param {Row} row @param {{ top: number, bottom: number }} view */
  const inView = (row, view) => {
    const box = elementOf(row).getBoundingClientRect();
    return box.bottom >= view.top && box.top <= view.bottom;
  };

  const paintLater = () => {
    let count = 0;
    for (const row of pending) {
      if (count === rowsPerTask) break;
      pending.delete(row);
      paint(row);
      count += 1;
    }
    if (pending.size > 0) setTimeout(paintLater, 0);
    else scheduled = false;
  };

  const schedule = () => {
    if (scheduled || pending.size === 0) return;
    scheduled = true;
    // After the frame that shows the rows in view, not before it.
    requestAnimationFrame(() => setTimeout(paintLater, 0));
  };

  return {
    /**
     * Paints the rows of `rows` (top to bottom) that are in view now and queues the rest;
     * rows queued by an earlier call and not given again are left alone.
     * @param {Row[]} rows
     */
    paintAll(rows) {
      if (rows.length === 0) return;
      const view = viewBounds();
      // Rows stand in order, so the first one in view is found by halving.
      let low = 0;
      let high = rows.length;
      while (low < high) {
        const middle = (low + high) >> 1;
        if (elementOf(rows[middle]).getBoundingClientRect().bottom < view.top) low = middle + 1;
        else high = middle;
      }
      let end = low;
      while (end < rows.length && elementOf(rows[end]).getBoundingClientRect().top <= view.bottom) end += 1;
      for (let i = 0; i < rows.length; i += 1) {
        if (i >= low && i < end) {
          pending.delete(rows[i]);
          paint(rows[i]);
        } else {
          pending.add(rows[i]);
        }
      }
      schedule();
    },

    /** Paints the queued rows that have come into view (after a scroll). */
    paintScrolledIntoView() {
      if (pending.size === 0) return;
      const view = viewBounds();
      for (const row of [...pending]) {
        if (!inView(row, view)) continue;
        pending.delete(row);
        paint(row);
      }
    },

    /** Paints `row` now if it waits. @param {Row} row */
    paintNow(row) {
      if (pending.delete(row)) paint(row);
    },

    /** Drops a row that left the list. @param {Row} row */
    forget(row) {
      pending.delete(row);
    },
  };
}
