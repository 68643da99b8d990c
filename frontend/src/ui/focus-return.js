// @ts-check
// Where the keyboard goes when a dialog closes or a side-panel action is done: back to the
// engineer's live session (the active tab's terminal while it is connected), else to the control
// that opened the dialog. Left where it was, the focus would stay on the button that opened the
// dialog, and the Enter that ends the next command typed would open it again.
//
// The focus moves as the dialog starts to close, so that keys typed while it fades out reach the
// terminal, and once more when it has gone, since Bootstrap then gives the focus back to the
// button that opened a dialog through its data attributes.

/**
 * @param {{ connectedTerminal: () => { focus(): void } | null, panel: HTMLElement | null }} deps
 */
export function wireFocusReturn({ connectedTerminal, panel }) {
  /** The element that had the focus when each dialog opened. @type {WeakMap<Element, HTMLElement>} */
  const openers = new WeakMap();

  const anotherDialogOpen = () => document.querySelector('.modal.show') !== null;

  /** @param {Element} dialog */
  function giveBack(dialog) {
    if (anotherDialogOpen()) return;
    const terminal = connectedTerminal();
    if (terminal) {
      terminal.focus();
      return;
    }
    const opener = openers.get(dialog);
    if (opener?.isConnected && !(/** @type {HTMLButtonElement} */ (opener).disabled)) opener.focus();
  }

  document.addEventListener('show.bs.modal', (event) => {
    const dialog = /** @type {Element} */ (event.target);
    const opener = /** @type {any} */ (event).relatedTarget ?? document.activeElement;
    if (opener instanceof HTMLElement && opener !== document.body && !dialog.contains(opener)) openers.set(dialog, opener);
    else openers.delete(dialog);
  });
  document.addEventListener('hide.bs.modal', (event) => {
    const dialog = /** @type {Element} */ (event.target);
    // Once the hide has begun (until then the dialog keeps the focus inside itself) and the key
    // that closed it is through: the web view sends an Escape's keypress after its keydown, and
    // a terminal focused in between would pass it on to the device.
    setTimeout(() => {
      if (!dialog.classList.contains('show')) giveBack(dialog);
    }, 0);
  });
  document.addEventListener('hidden.bs.modal', (event) => {
    const dialog = /** @type {Element} */ (event.target);
    const focused = document.activeElement;
    // Only where the focus was put back for us: a click made meanwhile keeps what it chose.
    if (!focused || focused === document.body || focused === openers.get(dialog)) giveBack(dialog);
  });

  // A panel action redraws the panel, which drops the focus on the page; the session takes it
  // back unless the action opened a dialog, which holds it.
  panel?.addEventListener('click', (event) => {
    const button = /** @type {Element} */ (event.target).closest?.('button');
    if (!button || !panel.contains(button)) return;
    setTimeout(() => {
      if (anotherDialogOpen() || document.body.classList.contains('modal-open')) return;
      connectedTerminal()?.focus();
    }, 0);
  }, true);
}
