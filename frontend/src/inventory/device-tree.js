// @ts-check
// Drawing the device tree and its rows; every record text goes in as text.
//
// A redraw (a keystroke in the filter box, a reload) repaints the blocks and rows already in
// the tree in place: the n-th group block shows the n-th group and its n-th row that group's
// n-th device. Only texts, classes and attributes that differ are written, and nothing is
// moved, so the browser neither restyles nor re-lays out rows it already has. Rows move only
// where group sizes shift (from a shrinking group to a growing one) and are made or removed
// only where the page as a whole grows or shrinks. Every row takes its device (and its
// `data-device-id`) at once; the rows in view are painted at once and the others right after
// (rows-in-view.js). The row and its buttons act through listeners on the tree, which look up
// the device a row stands for at the time of the event.
import { byId, element } from '../ui/dom.js';
import { createRowsInView } from './rows-in-view.js';
import { deviceRowView, deviceTreeModel } from './tree-model.js';

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {{ select(device: Device): void, connect(device: Device): void,
 *   toggleFavorite(device: Device): void, edit(device: Device): void, remove(device: Device): void,
 *   showMore(): void }} RowActions
 * @typedef {ReturnType<typeof deviceRowView>} RowView
 * @typedef {{ row: HTMLElement, star: HTMLElement, starIcon: HTMLElement, dot: HTMLElement,
 *   name: HTMLElement, meta: HTMLElement, badge: HTMLElement, tools: HTMLElement, edit: HTMLElement,
 *   remove: HTMLElement, device: Device | null, view: RowView | null,
 *   target: Device | null, targetSelectedId: string | null }} DrawnRow
 *   (`device` and `view` are what the row shows, `target` the device it stands for)
 * @typedef {{ block: HTMLElement, heading: Text, children: HTMLElement, rows: DrawnRow[] }} DrawnGroup
 * @typedef {{ actions: RowActions, groups: DrawnGroup[], rowOf: WeakMap<Element, DrawnRow>,
 *   empty: HTMLElement, summary: HTMLElement, summaryText: HTMLElement,
 *   painter: import('./rows-in-view.js').RowsInView<DrawnRow> }} DrawnTree
 */

/** @param {string} className @param {string} icon */
function rowButton(className, icon) {
  const button = /** @type {HTMLButtonElement} */ (element('button', { className }));
  button.type = 'button';
  const glyph = element('i', { className: `bi ${icon}` });
  button.append(glyph);
  return { button, glyph };
}

/** An empty row; `paintRow` gives it its device. @returns {DrawnRow} */
function createRow() {
  const row = element('div', { className: 'device' });
  row.setAttribute('role', 'button');
  row.tabIndex = 0;
  const { button: star, glyph: starIcon } = rowButton('device-favorite', 'bi-star');
  const dot = element('span', { className: 'status-dot' });
  const body = element('div', { className: 'device-body' });
  const name = element('div', { className: 'device-name' });
  const meta = element('div', { className: 'device-meta' });
  body.append(name, meta);
  const tools = element('div', { className: 'device-actions' });
  const badge = element('span', { className: 'device-badge' });
  const edit = rowButton('device-edit', 'bi-pencil').button;
  edit.title = 'Edit device';
  const remove = rowButton('device-delete', 'bi-trash').button;
  remove.title = 'Delete device';
  tools.append(edit, remove);
  row.append(star, dot, body, tools);
  return { row, star, starIcon, dot, name, meta, badge, tools, edit, remove, device: null, view: null,
    target: null, targetSelectedId: null };
}

/** @param {HTMLElement} node @param {string} text */
function writeText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

/**
 * Makes `drawn` show `device`, writing only what differs from the view it shows now (only
 * this function writes a row's content, so that view is what the row shows).
 * @param {DrawnRow} drawn @param {Device} device @param {string | null} selectedId
 */
function paintRow(drawn, device, selectedId) {
  const view = deviceRowView(device, selectedId);
  const old = drawn.view;
  const changed = (/** @type {keyof RowView} */ key) => !old || old[key] !== view[key];
  const { row } = drawn;
  drawn.device = device;
  drawn.view = view;
  if (changed('active')) row.classList.toggle('active', view.active);
  if (changed('notConnectable')) row.classList.toggle('not-connectable', view.notConnectable);
  if (changed('title')) {
    if (view.title) row.title = view.title;
    else row.removeAttribute('title');
  }
  if (changed('favoriteTitle')) drawn.star.title = view.favoriteTitle;
  if (changed('favoriteLabel')) drawn.star.setAttribute('aria-label', view.favoriteLabel);
  if (changed('favoriteIcon')) drawn.starIcon.className = `bi ${view.favoriteIcon}`;
  if (changed('status')) drawn.dot.className = ['status-dot', ...view.status.split(/\s+/).filter(Boolean)].join(' ');
  // The panel may be too narrow for a name or its address: the whole text shows on hover.
  if (changed('name')) {
    drawn.name.textContent = view.name;
    drawn.name.title = view.name;
  }
  if (changed('meta')) {
    drawn.meta.textContent = view.meta;
    drawn.meta.title = view.meta;
  }
  if (changed('badge')) {
    drawn.badge.textContent = view.badge ?? '';
    if (view.badge && !drawn.badge.parentNode) drawn.tools.prepend(drawn.badge);
    if (!view.badge) drawn.badge.remove();
  }
  if (changed('editLabel')) drawn.edit.setAttribute('aria-label', view.editLabel);
  if (changed('deleteLabel')) drawn.remove.setAttribute('aria-label', view.deleteLabel);
}

/** @param {DrawnRow} drawn */
function paintTarget(drawn) {
  if (drawn.target) paintRow(drawn, drawn.target, drawn.targetSelectedId);
}

/**
 * Gives `drawn` the device it stands for; its content follows when the row is painted.
 * @param {DrawnRow} drawn @param {Device} device @param {string | null} selectedId
 */
function aimRow(drawn, device, selectedId) {
  if (drawn.target?.id !== device.id) drawn.row.setAttribute('data-device-id', device.id);
  drawn.target = device;
  drawn.targetSelectedId = selectedId;
}

/** @param {HTMLElement} tree @param {RowActions} actions @returns {DrawnTree} */
function drawnTreeOf(tree, actions) {
  let drawn = drawnTrees.get(tree);
  if (!drawn) {
    const summary = element('div', { className: 'device-render-summary' });
    const summaryText = element('span');
    const more = /** @type {HTMLButtonElement} */ (element('button', { className: 'device-show-more', text: 'Show more' }));
    more.type = 'button';
    summary.append(summaryText, more);
    const painter = createRowsInView(paintTarget, (/** @type {DrawnRow} */ row) => row.row,
      () => tree);
    drawn = { actions, groups: [], rowOf: new WeakMap(), empty: element('div', { className: 'device-empty' }),
      summary, summaryText, painter };
    const current = drawn;
    more.addEventListener('click', () => current.actions.showMore());
    listenForRows(tree, current);
    // Scroll events do not bubble; caught on the way down, any scrolling box around the tree counts.
    document.addEventListener('scroll', () => painter.paintScrolledIntoView(), { capture: true, passive: true });
    drawnTrees.set(tree, drawn);
  }
  drawn.actions = actions;
  return drawn;
}

/** The tree's drawing, by tree element. @type {WeakMap<HTMLElement, DrawnTree>} */
const drawnTrees = new WeakMap();

/**
 * A click on a row button runs its action, and neither it nor a double click on the button
 * goes further (not to the row, not to the page). A click on the row selects its device, a
 * double click also connects, Enter on the focused row connects and Space selects.
 * @param {HTMLElement} tree @param {DrawnTree} drawn
 */
function listenForRows(tree, drawn) {
  /** @param {Event} event */
  const hit = (event) => {
    const target = /** @type {Element} */ (event.target);
    const row = target.closest?.('.device');
    const shown = row && tree.contains(row) ? drawn.rowOf.get(row) : undefined;
    if (!shown?.target) return null;
    drawn.painter.paintNow(shown);
    const button = target.closest('button');
    return { shown, device: shown.target, button: button && shown.row.contains(button) ? button : null };
  };
  tree.addEventListener('click', (event) => {
    const found = hit(event);
    if (!found) return;
    const { shown, device, button } = found;
    if (!button) {
      drawn.actions.select(device);
      return;
    }
    event.stopPropagation();
    if (button === shown.star) drawn.actions.toggleFavorite(device);
    else if (button === shown.edit) drawn.actions.edit(device);
    else if (button === shown.remove) drawn.actions.remove(device);
  });
  tree.addEventListener('dblclick', (event) => {
    const found = hit(event);
    if (!found) return;
    if (found.button) {
      event.stopPropagation();
      return;
    }
    drawn.actions.select(found.device);
    drawn.actions.connect(found.device);
  });
  tree.addEventListener('keydown', (event) => {
    const found = hit(event);
    if (!found || event.target !== found.shown.row || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    drawn.actions.select(found.device);
    if (event.key === 'Enter') drawn.actions.connect(found.device);
  });
}

/** @returns {DrawnGroup} */
function createGroup() {
  const block = element('div', { className: 'tree-group' });
  const title = element('div', { className: 'tree-parent' });
  const heading = document.createTextNode('');
  title.append(element('i', { className: 'bi bi-chevron-down' }), heading);
  const children = element('div', { className: 'tree-child' });
  block.append(title, children);
  return { block, heading, children, rows: [] };
}

/**
 * Makes `group`'s rows stand for `devices`: rows in place take their new device, missing ones
 * are taken from `spare` (rows other groups no longer need) or made, in one batch. A row
 * holding the keyboard focus is replaced rather than given another device, so the focus never
 * jumps to a device the user did not pick. Surplus rows must have gone to `spare` before.
 * @param {DrawnTree} tree @param {DrawnGroup} group @param {Device[]} devices
 * @param {string | null} selectedId @param {DrawnRow[]} spare
 */
function aimGroupRows(tree, group, devices, selectedId, spare) {
  const { rows } = group;
  const focused = document.activeElement;
  for (let i = 0; i < rows.length; i += 1) {
    let drawn = rows[i];
    if (drawn.target !== devices[i] && focused && drawn.row.contains(focused)) {
      const fresh = createRow();
      drawn.row.replaceWith(fresh.row);
      tree.painter.forget(drawn);
      tree.rowOf.set(fresh.row, fresh);
      rows[i] = fresh;
      drawn = fresh;
    }
    aimRow(drawn, devices[i], selectedId);
  }
  if (rows.length < devices.length) {
    const batch = document.createDocumentFragment();
    for (let i = rows.length; i < devices.length; i += 1) {
      const drawn = spare.pop() ?? createRow();
      aimRow(drawn, devices[i], selectedId);
      tree.rowOf.set(drawn.row, drawn);
      rows.push(drawn);
      batch.append(drawn.row);
    }
    group.children.append(batch);
  }
}

/**
 * @param {import('../core/state.js').PageState} state @param {RowActions} actions
 */
export function renderDeviceTree(state, actions) {
  const tree = byId('deviceTree');
  if (!tree) return;
  for (const button of document.querySelectorAll('[data-device-filter]')) {
    button.classList.toggle('active', /** @type {HTMLElement} */ (button).dataset.deviceFilter === state.deviceFilter);
  }
  const model = deviceTreeModel(state.inventoryDevices,
    { filter: state.deviceFilter, searchText: state.deviceSearchText, limit: state.deviceRowLimit });
  const drawn = drawnTreeOf(tree, actions);
  // Rows a group no longer needs serve groups that grow: moving a row is cheaper than making one.
  /** @type {DrawnRow[]} */
  const spare = [];
  for (const surplus of drawn.groups.splice(model.groups.length)) {
    surplus.block.remove();
    spare.push(...surplus.rows);
  }
  while (drawn.groups.length < model.groups.length) drawn.groups.push(createGroup());
  model.groups.forEach((group, i) => {
    for (const surplus of drawn.groups[i].rows.splice(group.devices.length)) {
      surplus.row.remove();
      spare.push(surplus);
    }
  });
  model.groups.forEach((group, i) => {
    const block = drawn.groups[i];
    if (block.heading.data !== group.name) block.heading.data = group.name;
    aimGroupRows(drawn, block, group.devices, state.selectedDeviceId, spare);
  });
  for (const unused of spare) drawn.painter.forget(unused);
  if (model.summary) writeText(drawn.summaryText, model.summary);
  if (model.empty) writeText(drawn.empty, model.empty);
  /** @type {HTMLElement[]} */
  const wanted = [];
  if (model.empty) wanted.push(drawn.empty);
  wanted.push(...drawn.groups.map((group) => group.block));
  if (model.summary) wanted.push(drawn.summary);
  placeChildren(tree, wanted);
  drawn.painter.paintAll(drawn.groups.flatMap((group) => group.rows));
}

/**
 * Moves the tree's active row to the device `selectedId` without drawing the tree again: the
 * rows whose mark changes are repainted, rows not painted yet take the id for their first paint.
 * @param {string | null} selectedId
 */
export function markSelectedRow(selectedId) {
  const tree = byId('deviceTree');
  const drawn = tree ? drawnTrees.get(tree) : undefined;
  if (!drawn) return;
  for (const group of drawn.groups) {
    for (const row of group.rows) {
      if (row.targetSelectedId === selectedId) continue;
      const changes = (row.target?.id === row.targetSelectedId) !== (row.target?.id === selectedId);
      row.targetSelectedId = selectedId;
      if (changes && row.view) paintTarget(row);
    }
  }
}

/**
 * Makes `parent`'s children exactly `wanted`, in order, leaving in place every node that is
 * already where it belongs (a moved node is restyled from scratch).
 * @param {HTMLElement} parent @param {HTMLElement[]} wanted
 */
function placeChildren(parent, wanted) {
  const keep = new Set(wanted);
  for (const child of [...parent.children]) {
    if (!keep.has(/** @type {HTMLElement} */ (child))) child.remove();
  }
  let cursor = parent.firstElementChild;
  for (const node of wanted) {
    if (node === cursor) cursor = cursor.nextElementSibling;
    else parent.insertBefore(node, cursor);
  }
}
