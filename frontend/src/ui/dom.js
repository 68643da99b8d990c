// @ts-check
// Small element helpers. Every lookup tolerates a missing element: the caller skips it.

/** @param {string} id @returns {HTMLElement | null} */
export function byId(id) {
  return document.getElementById(id);
}

/** Sets the element's text (never markup); nothing when it is missing. @param {string} id @param {unknown} text */
export function setText(id, text) {
  const element = byId(id);
  if (element) element.textContent = String(text ?? '');
}

/** @param {string} id @param {boolean} disabled */
export function setDisabled(id, disabled) {
  const element = /** @type {HTMLButtonElement | null} */ (byId(id));
  if (element) element.disabled = disabled;
}

/**
 * @param {string} tag @param {{ className?: string, text?: string, title?: string }} [props]
 * @returns {HTMLElement}
 */
export function element(tag, props = {}) {
  const node = document.createElement(tag);
  if (props.className) node.className = props.className;
  if (props.text !== undefined) node.textContent = props.text;
  if (props.title !== undefined) node.title = props.title;
  return node;
}

/**
 * Makes `select`'s options exactly `entries`, each a value and its text (set as text).
 * @param {HTMLSelectElement} select @param {Array<[string, string]>} entries
 */
export function replaceOptions(select, entries) {
  select.replaceChildren(...entries.map(([value, text]) => {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    return option;
  }));
}
