// The two Bootstrap components the page uses, as it uses them: Bootstrap's package ships no
// types, and its DefinitelyTyped package would add a dependency for these few lines.
declare module 'bootstrap' {
  /** A component bound to one element; one instance per element. */
  class BootstrapComponent {
    static getOrCreateInstance<T extends BootstrapComponent>(this: new (...args: never[]) => T, element: Element,
      options?: { trigger?: string, container?: string | Element }): T;
    static getInstance<T extends BootstrapComponent>(this: new (...args: never[]) => T, element: Element): T | null;
    show(): void;
    hide(): void;
    dispose(): void;
  }
  export class Modal extends BootstrapComponent {}
  export class Tooltip extends BootstrapComponent {}
}
