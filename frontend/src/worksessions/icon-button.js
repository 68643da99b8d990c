// @ts-check
// The icon buttons of the Work Session views, drawn from the view models of views.js.
import { element } from '../ui/dom.js';

/**
 * @param {import('./views.js').ActionButton} model @param {(event: Event) => void} onClick
 * @param {{ add(target: HTMLElement, text: string): void }} tooltips
 */
export function actionButton(model, onClick, tooltips) {
  const button = /** @type {HTMLButtonElement} */ (element('button', { className: ['work-session-action', ...model.classes].join(' ') }));
  button.type = 'button';
  button.dataset.action = model.key;
  button.disabled = model.disabled;
  button.append(element('i', { className: `bi ${model.icon}` }));
  if (model.label) button.append(element('span', { text: model.label }));
  tooltips.add(button, model.tooltip);
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    onClick(event);
  });
  return button;
}
