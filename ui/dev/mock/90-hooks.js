/* ==========================================================================
   JorvaMock: the bridge the page calls, and the hooks tests use
   ========================================================================== */

// Test hooks: a test may replace a command's answer and send events that the
// native side would send. Nothing in the page uses them.
const overrides = new Map();
const listeners = new Map();
// Commands whose answers a test holds back until it lets them go: the waiting
// calls, in the order they were made.
const held = new Map();
// Every answer is a fresh copy, as the native side's are. Plain objects and
// arrays (what the commands answer) are copied by hand: structuredClone takes
// about forty times as long on a list of many saves. Anything else, and what
// structuredClone refuses, goes through it as before; so does everything
// where structuredClone makes its copies in another realm (Node's vm).
const CLONE_HERE = Object.getPrototypeOf(structuredClone({})) === Object.prototype;
function clone(v) {
  if (!CLONE_HERE) return structuredClone(v);
  if (typeof v !== 'object' || v === null) return typeof v === 'function' || typeof v === 'symbol' ? structuredClone(v) : v;
  if (Array.isArray(v)) {
    const out = new Array(v.length);
    for (let i = 0; i < v.length; i++) out[i] = clone(v[i]);
    return out;
  }
  if (Object.getPrototypeOf(v) !== Object.prototype) return structuredClone(v);
  const out = { ...v };
  for (const k in out) {
    const x = out[k];
    if (typeof x === 'object' || typeof x === 'function' || typeof x === 'symbol') out[k] = clone(x);
  }
  return out;
}
const copy = (v) => (v === undefined || v === null ? null : clone(v));
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

const JorvaMock = {
  async call(cmd, args = {}) {
    await wait(20);
    if (held.has(cmd)) await new Promise((go) => held.get(cmd).push(go));
    const fn = overrides.get(cmd) || COMMANDS[cmd];
    if (!fn) throw new Error('mock: unknown command ' + cmd);
    return copy(await fn(args || {}));
  },
  // Headers go through the browser's own check, so a value a real request
  // could not carry fails here as it would in the window.
  async raw(cmd, bytes, headers = {}) {
    if (typeof Headers === 'function') new Headers(headers);
    await wait(20);
    const fn = overrides.get(cmd);
    const col = headers['x-collection'];
    return copy(fn ? await fn({ bytes, headers }) : await intoCollection(col == null ? null : Number(col), importThree()));
  },
  on(event, handler) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return Promise.resolve(() => listeners.get(event).delete(handler));
  },
  thumb: (it) => pictures.get(it.id) || '',
  orig: (it) => pictures.get(it.id) || '',
  cover: (file) => pictures.get(String(file).replace(/\.[^.]*$/, '')) || '',
  libCover: (libId, file) => pictures.get(String(file).replace(/\.[^.]*$/, '')) || '',

  override(cmd, fn) {
    if (fn) overrides.set(cmd, fn);
    else overrides.delete(cmd);
  },
  // hold(cmd) keeps the command's answers back; release(cmd) lets them go
  // (and answers at once from then on). A held call still runs when let go,
  // so its answer is what the command says then.
  hold(cmd) {
    if (!held.has(cmd)) held.set(cmd, []);
  },
  release(cmd) {
    const waiting = held.get(cmd) || [];
    held.delete(cmd);
    for (const go of waiting) go();
  },
  waiting: (cmd) => (held.get(cmd) || []).length,
  // What the next paste_clipboard finds: a text, { image: true }, or null.
  setClipboard(v) {
    mockClipboard = v;
  },
  // holdLinks() keeps every link download going until releaseLinks().
  holdLinks() {
    if (!heldLinks) heldLinks = [];
  },
  releaseLinks() {
    const waiting = heldLinks || [];
    heldLinks = null;
    for (const go of waiting) go();
  },
  linksWaiting: () => (heldLinks || []).length,
  emit(event, payload) {
    for (const h of listeners.get(event) || []) h({ event, payload });
  },
  commands: () => Object.keys(COMMANDS),
};

globalThis.JorvaMock = JorvaMock;
if (typeof globalThis.__mockReady === 'function') globalThis.__mockReady(JorvaMock);
