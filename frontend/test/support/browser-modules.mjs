// Module hooks for node tests that load the whole page: the browser-only packages (Bootstrap's
// components, xterm.js) are replaced by inert classes, so the page's own modules load as they
// are, and style sheets load as nothing. Registered with `module.register` before the page is imported.
// Each stand-in adds its package's name to `globalThis.loadedBrowserPackages` when it is loaded,
// so that a test can tell what the page loaded and when; the emulator keeps what was written to it.
const stubs = {
  bootstrap: `
    class Component {
      static getOrCreateInstance() { return new this(); }
      static getInstance() { return null; }
      show() {} hide() {} dispose() {}
    }
    export class Modal extends Component {}
    export class Tooltip extends Component {}`,
  '@xterm/xterm': `
    export class Terminal {
      cols = 80; rows = 24; written = '';
      loadAddon() {} open() {} focus() {} dispose() {} attachCustomKeyEventHandler() {}
      parser = { registerCsiHandler() {}, registerDcsHandler() {}, registerOscHandler() {} };
      write(data) { this.written += data; }
      writeln(data) { this.written += data + '\\r\\n'; }
      onData() { return { dispose() {} }; }
    }`,
  '@xterm/addon-fit': 'export class FitAddon { fit() {} }',
};

export async function resolve(specifier, context, nextResolve) {
  // Style sheets are the bundler's; nothing of them runs.
  if (specifier.endsWith('.css')) return { url: 'data:text/javascript,', shortCircuit: true };
  if (Object.hasOwn(stubs, specifier)) {
    const source = `(globalThis.loadedBrowserPackages ??= []).push(${JSON.stringify(specifier)});${stubs[specifier]}`;
    return { url: `data:text/javascript,${encodeURIComponent(source)}`, shortCircuit: true };
  }
  return nextResolve(specifier, context);
}
