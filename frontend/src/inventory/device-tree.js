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
  for (const group of model.groups) {
    const block = element('div', { className: 'tree-group' });
    const heading = element('div', { className: 'tree-parent' });
    heading.append(element('i', { className: 'bi bi-chevron-down' }), document.createTextNode(group.name));
    const children = element('div', { className: 'tree-child' });
    children.append(...group.devices.map((device) => rowFor(device, state.selectedDeviceId, actions)));
    block.append(heading, children);
    blocks.push(block);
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
  tree.replaceChildren(...blocks);
}
