// @ts-check
// Drawing the device tree and its rows; every record text goes in as text.
import { byId, element } from '../ui/dom.js';
import { deviceRowView, deviceTreeModel } from './tree-model.js';

/**
 * @typedef {import('../core/devices.js').Device} Device
 * @typedef {{ select(device: Device): void, connect(device: Device): void,
 *   toggleFavorite(device: Device): void, edit(device: Device): void, remove(device: Device): void,
 *   showMore(): void }} RowActions
 */

/** @param {string} className @param {string} title @param {string} label @param {string} icon */
function rowButton(className, title, label, icon) {
  const button = /** @type {HTMLButtonElement} */ (element('button', { className, title }));
  button.type = 'button';
  button.setAttribute('aria-label', label);
  button.append(element('i', { className: `bi ${icon}` }));
  return button;
}

/** A row button's click runs `run` and neither it nor a double click reaches the row. @param {HTMLElement} button @param {() => void} run */
function onButton(button, run) {
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    run();
  });
  button.addEventListener('dblclick', (event) => event.stopPropagation());
}

/** @param {Device} device @param {string | null} selectedId @param {RowActions} actions */
export function renderDeviceRow(device, selectedId, actions) {
  const view = deviceRowView(device, selectedId);
  const row = element('div', { className: 'device' });
  row.setAttribute('role', 'button');
  row.tabIndex = 0;
  row.dataset.deviceId = device.id;
  row.classList.toggle('active', view.active);
  if (view.notConnectable) {
    row.classList.add('not-connectable');
    row.title = view.title;
  }
  const star = rowButton('device-favorite', view.favoriteTitle, view.favoriteLabel, view.favoriteIcon);
  onButton(star, () => actions.toggleFavorite(device));
  const dot = element('span', { className: 'status-dot' });
  if (view.status) dot.classList.add(...view.status.split(/\s+/).filter(Boolean));
  const body = element('div', { className: 'device-body' });
  body.append(element('div', { className: 'device-name', text: device.hostname ?? '' }),
    element('div', { className: 'device-meta', text: view.meta }));
  const tools = element('div', { className: 'device-actions' });
  if (view.badge) tools.append(element('span', { className: 'device-badge', text: view.badge }));
  const edit = rowButton('device-edit', 'Edit device', `Edit ${device.hostname}`, 'bi-pencil');
  onButton(edit, () => actions.edit(device));
  const remove = rowButton('device-delete', 'Delete device', `Delete ${device.hostname}`, 'bi-trash');
  onButton(remove, () => actions.remove(device));
  tools.append(edit, remove);
  row.append(star, dot, body, tools);
  row.addEventListener('click', () => actions.select(device));
  row.addEventListener('dblclick', () => {
    actions.select(device);
    actions.connect(device);
  });
  row.addEventListener('keydown', (event) => {
    if (event.target !== row || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    actions.select(device);
    if (event.key === 'Enter') actions.connect(device);
  });
  return row;
}

/**
 * Rows already drawn, by device record: a redraw (a keystroke in the filter box) reuses a row
 * whose texts have not changed. A reload brings new records, hence new rows.
 * @type {WeakMap<Device, { signature: string, row: HTMLElement }>}
 */
const drawnRows = new WeakMap();

/** @param {Device} device @param {string | null} selectedId @param {RowActions} actions */
function rowFor(device, selectedId, actions) {
  const signature = JSON.stringify([device.hostname, deviceRowView(device, null)]);
  const drawn = drawnRows.get(device);
  if (drawn && drawn.signature === signature) {
    drawn.row.classList.toggle('active', device.id === selectedId);
    return drawn.row;
  }
  const row = renderDeviceRow(device, selectedId, actions);
  drawnRows.set(device, { signature, row });
  return row;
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
  /** @type {HTMLElement[]} */
  const blocks = [];
  if (model.empty) {
    blocks.push(element('div', { className: 'device-empty', text: model.empty }));
  }
  const groupBlocks = groupBlocksOf(tree);
  for (const group of model.groups) {
    let drawn = groupBlocks.get(group.name);
    if (!drawn) {
      const block = element('div', { className: 'tree-group' });
      const heading = element('div', { className: 'tree-parent' });
      heading.append(element('i', { className: 'bi bi-chevron-down' }), document.createTextNode(group.name));
      const children = element('div', { className: 'tree-child' });
      block.append(heading, children);
      drawn = { block, children };
      groupBlocks.set(group.name, drawn);
    }
    syncChildren(drawn.children, group.devices.map((device) => rowFor(device, state.selectedDeviceId, actions)));
    blocks.push(drawn.block);
  }
  if (model.summary) {
    const summary = element('div', { className: 'device-render-summary' });
    summary.append(element('span', { text: model.summary }));
    const more = /** @type {HTMLButtonElement} */ (element('button', { className: 'device-show-more', text: 'Show more' }));
    more.type = 'button';
    more.addEventListener('click', () => actions.showMore());
    summary.append(more);
    blocks.push(summary);
  }
  syncChildren(tree, blocks);
  for (const name of [...groupBlocks.keys()]) {
    if (!model.groups.some((group) => group.name === name)) groupBlocks.delete(name);
  }
}

/** The group blocks drawn in a tree, by group name. @type {WeakMap<HTMLElement, Map<string, { block: HTMLElement, children: HTMLElement }>>} */
const drawnGroups = new WeakMap();

/** @param {HTMLElement} tree */
function groupBlocksOf(tree) {
  let groups = drawnGroups.get(tree);
  if (!groups) {
    groups = new Map();
    drawnGroups.set(tree, groups);
  }
  return groups;
}

/**
 * Makes `parent`'s children exactly `wanted`, in order, moving only what changed: a node
 * that stays is never taken out, so the rows a keystroke keeps cost no new layout.
 * @param {HTMLElement} parent @param {HTMLElement[]} wanted
 */
function syncChildren(parent, wanted) {
  const staying = wanted.filter((node) => node.parentNode === parent).length;
  // Mostly new content goes in as one batch, which is cheaper than many single moves.
  if (staying * 2 < wanted.length) {
    parent.replaceChildren(...wanted);
    return;
  }
  const keep = new Set(wanted);
  for (const child of [...parent.children]) {
    if (!keep.has(/** @type {HTMLElement} */ (child))) child.remove();
  }
  let cursor = parent.firstElementChild;
  for (const node of wanted) {
    if (node === cursor) {
      cursor = cursor.nextElementSibling;
    } else {
      parent.insertBefore(node, cursor);
    }
  }
}
