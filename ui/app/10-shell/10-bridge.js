/* ==========================================================================
   Bridge and local storage: api, store, ColHistory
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

const api = window.__ZELVO__ ? nativeBridge(window.__ZELVO__) : window.JorvaMock;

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

const ColHistory = {
  key: 'recent-collections',
  ids() {
    try {
      const v = JSON.parse(store.get(this.key, 'null'));
      return Array.isArray(v) ? v : [];
    } catch (e) {
      return [];
    }
  },
  push(id) {
    if (id == null) return;
    const next = [id, ...this.ids().filter((x) => x !== id)].slice(0, 100);
    store.set(this.key, JSON.stringify(next));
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
