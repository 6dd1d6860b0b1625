/* ==========================================================================
   Bridge and local storage: api, SwitchGate, store, workspaceStore, ColHistory
   ========================================================================== */

// Header values a browser accepts and the native side reads: printable ASCII.
// Anything else is left out rather than failing the whole call.
const HEADER_SAFE = /^[\x20-\x7e\t]*$/;

function pictureUrl(...parts) {
  return 'jorva://localhost/' + parts.map((p) => encodeURIComponent(String(p))).join('/');
}

function nativeBridge(shell) {
  return {
    call(cmd, args) {
      return shell.invoke(cmd, args === undefined ? {} : args);
    },
    raw(cmd, bytes, headers) {
      const clean = {};
      for (const [k, v] of Object.entries(headers || {})) {
        if (v != null && HEADER_SAFE.test(String(v))) clean[k] = String(v);
      }
      return shell.invokeRaw(cmd, bytes, clean);
    },
    on(event, handler) {
      return shell.listen(event, handler);
    },
    thumb: (it) => pictureUrl('thumb', it.id + '.' + it.thumbExt),
    orig: (it) => pictureUrl('orig', it.id + '.' + it.ext),
    cover: (file) => pictureUrl('thumb', file),
    libCover: (libId, file) => pictureUrl('lib', libId, 'thumb', file),
  };
}

// A call the page made while a switch of workspace was under way, dropped
// unsent once the switch landed; or (`answered`) one whose answer came for
// a workspace left since it was asked.
class WorkspaceLeft extends Error {
  constructor(cmd, answered = false) {
    super(`the workspace was switched before ${cmd} ${answered ? 'answered' : 'was sent'}`);
    this.name = 'WorkspaceLeft';
  }
}

// Commands that touch no workspace's saves, collections or whiteboards.
const OF_NO_WORKSPACE = new Set(['switch_library', 'list_libraries', 'create_library', 'rename_library',
  'delete_library', 'library_stats', 'reveal_library', 'unopened_library', 'open_url', 'copy_text',
  'clipboard_link', 'link_preview', 'set_app_icon', 'sound_load', 'sound_play']);

// While a switch of workspace is under way, what the page asks was asked of
// the workspace on screen, whose ids may mean other rows in the one being
// opened (and the native side may run it after the switch). Such calls wait:
// when the switch lands they fail with WorkspaceLeft, unsent; when it fails
// they go out as asked, in order.
const SwitchGate = {
  held: null,
  close() {
    if (!this.held) this.held = [];
  },
  open(switched) {
    const held = this.held || [];
    this.held = null;
    for (const go of held) go(switched);
  },
  pass(cmd, send) {
    if (!this.held || OF_NO_WORKSPACE.has(cmd)) return send();
    return new Promise((resolve, reject) => {
      this.held.push((switched) => (switched ? reject(new WorkspaceLeft(cmd)) : send().then(resolve, reject)));
    });
  },
};

// Every call of the page goes through here, so the gate above sees them all.
const api = (() => {
  const bridge = window.__ZELVO__ ? nativeBridge(window.__ZELVO__) : window.JorvaMock;
  return {
    bridge,
    call: (cmd, args) => SwitchGate.pass(cmd, () => bridge.call(cmd, args)),
    raw: (cmd, bytes, headers) => SwitchGate.pass(cmd, () => bridge.raw(cmd, bytes, headers)),
    on: (event, handler) => bridge.on(event, handler),
    thumb: (it) => bridge.thumb(it),
    orig: (it) => bridge.orig(it),
    cover: (file) => bridge.cover(file),
    libCover: (libId, file) => bridge.libCover(libId, file),
  };
})();

const store = {
  get(key, fallback) {
    try {
      const v = localStorage.getItem(key);
      return v === null ? fallback : v;
    } catch (e) {
      return fallback;
    }
  },
  set(key, value) {
    try {
      localStorage.setItem(key, String(value));
    } catch (e) { /* storage unavailable: the value is dropped */ }
  },
  del(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) { /* storage unavailable */ }
  },
};

// The workspace open now; null while the list of workspaces is unknown.
function currentLibraryId() {
  const cur = (S.libraries || []).find((l) => l.current);
  return cur ? cur.id : null;
}

// The workspace whose values were stored before each workspace had its own.
const FIRST_LIBRARY = 'default';

// A value kept on this machine for each workspace, under "<key>:<workspace>":
// collection and board ids start again in every workspace, and saves differ.
// What was stored under "<key>" alone is the first workspace's, and moves
// to its own key when first read. While the workspace is unknown nothing is
// read or stored. `lib` names another workspace than the one open.
function workspaceStore(key) {
  return {
    get(fallback, lib = currentLibraryId()) {
      if (lib === null) return fallback;
      const own = `${key}:${lib}`;
      let v = store.get(own, null);
      if (v === null && lib === FIRST_LIBRARY) {
        v = store.get(key, null);
        if (v !== null) {
          store.set(own, v);
          store.del(key);
        }
      }
      return v === null ? fallback : v;
    },
    set(value, lib = currentLibraryId()) {
      if (lib !== null) store.set(`${key}:${lib}`, value);
    },
  };
}

const ColHistory = {
  kept: workspaceStore('recent-collections'),
  ids(lib = currentLibraryId()) {
    try {
      const v = JSON.parse(this.kept.get('null', lib));
      return Array.isArray(v) ? v : [];
    } catch (e) {
      return [];
    }
  },
  push(id, lib = currentLibraryId()) {
    if (id == null) return;
    const next = [id, ...this.ids(lib).filter((x) => x !== id)].slice(0, 100);
    this.kept.set(JSON.stringify(next), lib);
  },
  // Adds saves to collection `id`, which then leads the workspace's history:
  // that of the workspace asked in, whichever is open when the answer comes.
  addTo(id, itemIds) {
    const lib = currentLibraryId();
    return api.call('add_to_collection', { id, itemIds }).then(() => this.push(id, lib));
  },
  sort(list) {
    const ids = this.ids();
    const rank = new Map(ids.map((id, i) => [id, i]));
    return list
      .map((c, i) => ({ c, r: rank.has(c.id) ? rank.get(c.id) : ids.length + i }))
      .sort((a, b) => a.r - b.r)
      .map((x) => x.c);
  },
};
