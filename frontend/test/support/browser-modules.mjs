// Module hooks for node tests that load the whole page: the browser-only packages (Bootstrap's
// components, xterm.js) are replaced by inert classes, so the page's own modules load as they
// are, and style sheets load as nothing. Registered with `module.register` before the page is imported.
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
      cols = 80; rows = 24;
      loadAddon() {} open() {} write() {} writeln() {} focus() {} dispose() {}
      onData() { return { dispose() {} }; }
    }`,
  '@xterm/addon-fit': 'export class FitAddon { fit() {} }',
};

export async function resolve(specifier, context, nextResolve) {
  // Style sheets are the bundler's; nothing of them runs.
  if (specifier.endsWith('.css')) return { url: 'data:text/javascript,', shortCircuit: true };
  if (Object.hasOwn(stubs, specifier)) {
    return { url: `data:text/javascript,${encodeURIComponent(stubs[specifier])}`, shortCircuit: true };
  }
  return nextResolve(specifier, context);
}
