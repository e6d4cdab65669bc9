// genanki-js ships ES module syntax in a .js file of a package without "type": "module"; these
// hooks have node read that package as modules, and give it a stand-in for the browser download
// it imports (file-saver, whose CommonJS build names no export) that is never called here.
export async function resolve(specifier, context, nextResolve) {
  if (specifier === 'file-saver' && context.parentURL?.includes('/genanki-js/'))
    return { url: 'data:text/javascript,export function saveAs() {}', shortCircuit: true };
  return nextResolve(specifier, context);
}

export async function load(url, context, nextLoad) {
  if (url.includes('/node_modules/genanki-js/dist/'))
    return nextLoad(url, { ...context, format: 'module' });
  return nextLoad(url, context);
}
