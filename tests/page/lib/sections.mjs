// Loads page sections into a Node context, in their page order and in strict
// mode, the way the joined app.js runs them. Only sections that touch no DOM
// while loading can be used here; the browser tests cover the rest.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { featureFiles, mockSource } from '../../../scripts/build-ui.mjs';
import { ROOT } from './paths.mjs';

export function memoryStorage(entries = {}) {
  const m = new Map(Object.entries(entries).map(([k, v]) => [k, String(v)]));
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { m.set(k, String(v)); },
    removeItem: (k) => { m.delete(k); },
    dump: () => Object.fromEntries(m),
  };
}

export const brokenStorage = {
  getItem() { throw new Error('storage disabled'); },
  setItem() { throw new Error('storage disabled'); },
  removeItem() { throw new Error('storage disabled'); },
};

// A stand-in document for sections that only look elements up while loading.
const inertDocument = {
  querySelector: () => ({ addEventListener() {}, hidden: true }),
  querySelectorAll: () => [],
  addEventListener() {},
};

// names: section names without their number ("bridge", "helpers", ...).
export function loadSections(names, { storage = memoryStorage(), window = {}, globals = {} } = {}) {
  const files = featureFiles(path.join(ROOT, 'ui', 'app'), 'js');
  const ctx = vm.createContext({
    console,
    setTimeout,
    clearTimeout,
    structuredClone,
    localStorage: storage,
    document: inertDocument,
    ...globals,
  });
  ctx.window = Object.assign(ctx, { addEventListener() {} }, window);
  for (const name of names) {
    const file = files.find((f) => path.basename(f).slice(3) === name + '.js');
    if (!file) throw new Error('no section ' + name);
    vm.runInContext("'use strict';\n" + fs.readFileSync(file, 'utf8'), ctx, { filename: file });
  }
  return {
    ctx,
    get: (expr) => vm.runInContext(expr, ctx),
  };
}

export function loadMock() {
  const ctx = vm.createContext({ console, setTimeout, clearTimeout, structuredClone, navigator: {} });
  vm.runInContext(mockSource(), ctx);
  return ctx.JorvaMock;
}
