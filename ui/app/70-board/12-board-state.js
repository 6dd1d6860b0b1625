/* ==========================================================================
   Board: the whiteboard's state, and its per-machine settings in local
   storage (view, locks, corner radii, frames, the connector look)
   ========================================================================== */

const Board = {
  id: null,
  // The board whose content (document and local settings) is loaded; null
  // after a teardown or an opening whose picture list failed.
  loadedId: null,
  root: null,
  canvas: null,
  items: [],
  nodes: [],
  els: new Map(),
  pan: { x: 80, y: 60 },
  zoom: 1,
  // The canvas is a layer of its own at this zoom (see LAYER_ZOOM).
  layered: false,
  selected: new Set(),
  saveQueue: new Map(),
  tool: 'select',
  opts: { color: NOTE_DEFAULT, shape: 'rect', stamp: '👍' },
  undoStack: [],
  redoStack: [],
  locks: new Set(),
  radii: {},
  frames: new Set(),
  docDirty: false,
  saveErr: false,
  // false while the stored document could not be read: nothing may replace it.
  docLoaded: false,
  // Parts of the whiteboard that later sections add (selection box, context
  // bar, tools, input) hook in here; each is called when present.
  hooks: { mount: [], unmount: [], render: [], view: [], tool: [], keyup: [], libchecks: [] },

  key: (b) => picKey(b),
  // Look-ups by key go through maps rebuilt whenever a lookup finds them out
  // of date: connectors ask for their ends many times per redraw.
  item(k) {
    if (!isPicKey(k)) return null;
    return this.lookup('items', k, (b) => picKey(b));
  },
  node(k) {
    return this.lookup('nodes', k, (n) => n.id);
  },
  // The map holds each key's position; a position that no longer holds the key
  // (the list was changed) rebuilds it. The lists are replaced or pushed to,
  // never changed in place: a miss rebuilds only when the list is another one
  // or has grown, so asking for keys that are not there (a picture's key of
  // the nodes, many times a frame) stays cheap.
  lookup(list, k, keyOf) {
    const arr = this[list];
    const idx = this.index[list];
    if (idx.arr === arr) {
      const i = idx.map.get(k);
      if (i !== undefined && arr[i] && keyOf(arr[i]) === k) return arr[i];
      if (i === undefined && idx.len === arr.length) return null;
    }
    idx.arr = arr;
    idx.len = arr.length;
    idx.map = new Map(arr.map((x, i) => [keyOf(x), i]));
    const i = idx.map.get(k);
    return i === undefined ? null : arr[i];
  },
  index: { items: { map: new Map(), arr: null, len: 0 }, nodes: { map: new Map(), arr: null, len: 0 } },
  runHooks(kind, ...args) {
    for (const fn of this.hooks[kind] || []) {
      try {
        fn.apply(this, args);
      } catch (e) {
        console.error(e);
      }
    }
  },
};

function parseJson(text, fallback, test) {
  try {
    const v = JSON.parse(text === null ? 'null' : text);
    return test(v) ? v : fallback;
  } catch (e) {
    return fallback;
  }
}

const readJson = (key, fallback, test) => parseJson(store.get(key, null), fallback, test);

// The settings a board keeps on this machine, each under "<kind>:<workspace>:<board>".
const BOARD_LOCAL = ['board', 'board-locks', 'board-radius', 'board-frames', 'board-pics'];
// Those of the first workspace were once stored under "<kind>:<board>" alone.
const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

Object.assign(Board, {
  // The workspace of the open board's settings. Board and picture ids start
  // again in every workspace, and a deleted board's or picture's id is given
  // out again: settings are kept per workspace and dropped with what they
  // belong to. null (the workspaces unknown): nothing is read or stored.
  workspace: null,

  localKey(kind, id = this.id, lib = this.workspace) {
    return id == null || lib == null ? null : `${kind}:${lib}:${id}`;
  },
  readSetting(kind, id) {
    const key = this.localKey(kind, id);
    if (!key) return null;
    let v = store.get(key, null);
    if (v === null && this.workspace === FIRST_LIBRARY) {
      const old = `${kind}:${id}`;
      v = store.get(old, null);
      if (v !== null) {
        store.set(key, v);
        store.del(old);
      }
    }
    return v;
  },
  writeSetting(kind, value) {
    const key = this.localKey(kind);
    if (key) store.set(key, value);
  },
  // A deleted board's settings, of workspace `lib`, and its document kept for
  // "Try again" while that workspace is open.
  forgetLocal(id, lib = currentLibraryId()) {
    if (lib === currentLibraryId()) this.docFailed.delete(id);
    for (const kind of BOARD_LOCAL) {
      const key = this.localKey(kind, id, lib);
      if (key) store.del(key);
      if (lib === FIRST_LIBRARY) store.del(`${kind}:${id}`);
    }
    if (this.id === id && this.workspace === lib) {
      clearTimeout(this.viewTimer);
      this.viewTimer = 0;
    }
  },

  readLocal(id) {
    this.workspace = currentLibraryId();
    this.locks = new Set(parseJson(this.readSetting('board-locks', id), [], Array.isArray).filter((k) => typeof k === 'string'));
    const radii = parseJson(this.readSetting('board-radius', id), {}, isPlainObject);
    this.radii = {};
    for (const [k, v] of Object.entries(radii)) if (Number.isFinite(v)) this.radii[k] = v;
    this.frames = new Set(parseJson(this.readSetting('board-frames', id), [], Array.isArray).filter((k) => typeof k === 'string'));
    this.readShownPics(id);
  },
  storedView(id) {
    const v = parseJson(this.readSetting('board', id), null, (x) => isPlainObject(x) && isPlainObject(x.pan)
      && Number.isFinite(x.pan.x) && Number.isFinite(x.pan.y) && Number.isFinite(x.zoom) && x.zoom > 0);
    return v ? { pan: { x: v.pan.x, y: v.pan.y }, zoom: v.zoom } : null;
  },
  saveLocks() {
    this.writeSetting('board-locks', JSON.stringify([...this.locks]));
  },
  saveRadii() {
    this.writeSetting('board-radius', JSON.stringify(this.radii));
  },
  saveFrames() {
    this.writeSetting('board-frames', JSON.stringify([...this.frames]));
  },
  // Pictures that left the board, or whose placement id is new to it, keep
  // no lock, corner radius or frame, and are not the copies ⌘D steps from.
  dropPicLocal(keys) {
    if (this.lastDup && this.lastDup.keys.some((k) => keys.includes(k))) this.lastDup = null;
    let locks = false;
    let radii = false;
    let frames = false;
    for (const k of keys) {
      locks = this.locks.delete(k) || locks;
      frames = this.frames.delete(k) || frames;
      if (Object.prototype.hasOwnProperty.call(this.radii, k)) {
        delete this.radii[k];
        radii = true;
      }
    }
    if (locks) this.saveLocks();
    if (radii) this.saveRadii();
    if (frames) this.saveFrames();
    this.forgetShownPics(keys);
  },
  isLocked(k) {
    return this.locks.has(k);
  },
  radiusOf(k) {
    if (isPicKey(k)) return Object.prototype.hasOwnProperty.call(this.radii, k) ? this.radii[k] : 12;
    const n = this.node(k);
    return n ? num(n.radius) : 0;
  },

  // The connector look, read once in the page's life.
  lineLook: null,
  lineDefaults() {
    if (!this.lineLook) this.lineLook = readJson('board-line-style', {}, isPlainObject);
    return this.lineLook;
  },
  storeLineLook(patch) {
    const look = this.lineDefaults();
    for (const k of ['color', 'dash', 'sw', 'cap0', 'cap1']) {
      if (!(k in patch)) continue;
      if (patch[k] === undefined || patch[k] === false) delete look[k];
      else look[k] = patch[k];
    }
    store.set('board-line-style', JSON.stringify(look));
  },
  lineRoute: (n) => lineRouteOf(n),
  lineCaps: (n) => lineCapsOf(n),
});
