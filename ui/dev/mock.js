/* ==========================================================================
   JorvaMock: the native commands in memory, for the page in a plain browser
   A generated library with drawn pictures; nothing is stored, and a reload
   starts a new library. Never loaded inside the application window.
   ========================================================================== */
'use strict';

(function () {
  const TITLES = ['Poster', 'Interface', 'Type study', 'Packaging', 'Moodboard', 'Ceramics', 'Landing page',
    'Brutalist', 'Sunset', 'Editorial', 'Pattern', 'Logo sketch'];
  const EXTS = ['jpg', 'png', 'jpg', 'gif'];
  const WIDTHS = [1200, 1600, 2000, 1080];
  const RATIOS = [0.56, 0.75, 1, 1.25, 1.5, 0.66];
  const TAGS = ['ui', 'print', 'color', 'type'];

  const pick = (list) => list[Math.floor(Math.random() * list.length)];

  function hslHex(h, s, l) {
    const k = (n) => (n + h / 30) % 12;
    const a = s * Math.min(l, 1 - l);
    const f = (n) => l - a * Math.max(-1, Math.min(k(n) - 3, Math.min(9 - k(n), 1)));
    return '#' + [f(0), f(8), f(4)].map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
  }

  function hexRgb(hex) {
    const n = parseInt(String(hex).replace('#', ''), 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }

  const pictures = new Map();

  function draw(item) {
    if (typeof document === 'undefined') return '';
    const c = document.createElement('canvas');
    c.width = Math.round(item.width / 4);
    c.height = Math.round(item.height / 4);
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, c.width, c.height);
    grad.addColorStop(0, item.palette[0]);
    grad.addColorStop(1, item.palette[1]);
    g.fillStyle = grad;
    g.fillRect(0, 0, c.width, c.height);
    for (let i = 0; i < 5; i++) {
      const r = 10 + Math.random() * (c.width / 3 - 10);
      g.fillStyle = item.palette[2 + (i % 2)] + 'cc';
      g.beginPath();
      g.arc(Math.random() * c.width, Math.random() * c.height, r, 0, Math.PI * 2);
      g.fill();
    }
    return c.toDataURL('image/jpeg', 0.85);
  }

  let counter = 0;
  function makeItem() {
    counter += 1;
    const h = Math.random() * 360;
    const width = pick(WIDTHS);
    const item = {
      id: 'mock-' + counter,
      title: pick(TITLES) + ' ' + counter,
      ext: pick(EXTS),
      thumbExt: 'jpg',
      width,
      height: Math.round(width * pick(RATIOS)),
      sizeBytes: Math.round(200000 + Math.random() * 3800000),
      palette: [hslHex(h, 0.6, 0.55), hslHex((h + 40) % 360, 0.55, 0.35),
        hslHex((h + 180) % 360, 0.5, 0.7), hslHex((h + 90) % 360, 0.4, 0.85)],
      note: '',
      sourceUrl: '',
      favorite: Math.random() < 0.15,
      createdAt: Date.now() - counter * 3600000,
      deletedAt: null,
      tags: Math.random() < 0.4 ? [pick(TAGS)] : [],
      reviewedAt: null,
    };
    pictures.set(item.id, draw(item));
    return item;
  }

  // The library: saves, groups and the counter shared by every integer id.
  const db = {
    items: [],
    views: new Map(),
    tagUsed: new Map(),
    collections: [],
    boards: [],
    placements: [],
    docs: new Map(),
    libraries: [
      { id: 'default', name: 'Library', current: true },
      { id: 'photos', name: 'Photo gallery', current: false },
    ],
    nextId: 10,
    addSeq: 0,
  };
  const newId = () => ++db.nextId;

  for (let i = 0; i < 36; i++) db.items.push(makeItem());
  db.collections.push(
    { id: 1, name: 'Concepts', parent: null, coverItem: null,
      members: db.items.slice(0, 6).map((it) => ({ id: it.id, seq: ++db.addSeq })) },
    { id: 2, name: 'Web', parent: null, coverItem: null, members: [] },
  );
  db.boards.push({ id: 1, name: 'Spring campaign', stickers: [] });
  db.items.slice(0, 5).forEach((it, i) => {
    db.placements.push({ id: newId(), boardId: 1, itemId: it.id, x: 340 * i, y: 120 * (i % 2), w: 300, z: i, r: 0 });
  });

  const live = (it) => it.deletedAt === null;
  const byId = (id) => db.items.find((it) => it.id === id);
  const liveItems = () => db.items.filter(live);
  const inCollection = (it) => db.collections.some((c) => c.members.some((m) => m.id === it.id));
  const withMeta = (it) => ({ ...it, sorted: inCollection(it), reviewedAt: it.reviewedAt == null ? null : it.reviewedAt });
  const coverName = (it) => it.id + '.jpg';
  const newestMembers = (c) => c.members.slice().sort((a, b) => b.seq - a.seq).map((m) => byId(m.id)).filter((it) => it && live(it));

  function colorNear(it, color) {
    const [r, g, b] = hexRgb(color);
    return it.palette.some((p) => {
      const [r2, g2, b2] = hexRgb(p);
      return Math.hypot(r - r2, g - g2, b - b2) / 2 <= 60;
    });
  }

  function matches(it, terms) {
    const hay = (it.title + it.note + it.tags.join(' ')).toLowerCase();
    return terms.every((t) => (t.startsWith('#')
      ? it.tags.some((tag) => tag.toLowerCase().startsWith(t.slice(1)))
      : hay.includes(t)));
  }

  const SORTERS = {
    oldest: (a, b) => a.createdAt - b.createdAt,
    title: (a, b) => a.title.localeCompare(b.title),
    title_desc: (a, b) => b.title.localeCompare(a.title),
    viewed: (a, b) => (db.views.get(b.id) || 0) - (db.views.get(a.id) || 0),
    size: (a, b) => b.width * b.height - a.width * a.height,
  };

  function listItems(q = {}) {
    let list = q.view === 'trash' ? db.items.filter((it) => !live(it)) : liveItems();
    if (q.view === 'favorites') list = list.filter((it) => it.favorite);
    if (q.view === 'untagged') list = list.filter((it) => !it.tags.length);
    if (q.view === 'unsorted') list = list.filter((it) => !inCollection(it));
    if (q.view === 'collection') {
      const c = db.collections.find((x) => x.id === q.collectionId);
      list = list.filter((it) => c && c.members.some((m) => m.id === it.id));
    }
    if (q.view === 'tag') list = list.filter((it) => it.tags.includes(q.tag));
    const terms = String(q.search || '').toLowerCase().split(/\s+/).filter(Boolean);
    if (terms.length) list = list.filter((it) => matches(it, terms));
    if (q.color) list = list.filter((it) => colorNear(it, q.color));
    if (q.sort === 'random') {
      list = list.slice();
      for (let i = list.length - 1; i > 0; i--) {
        const j = Math.floor(Math.random() * (i + 1));
        [list[i], list[j]] = [list[j], list[i]];
      }
    } else {
      list = list.slice().sort(SORTERS[q.sort] || ((a, b) => b.createdAt - a.createdAt));
    }
    return list.map(withMeta);
  }

  function tagList() {
    const names = [...new Set(db.items.flatMap((it) => it.tags))].sort();
    return names.map((name, i) => {
      const tagged = liveItems().filter((it) => it.tags.includes(name));
      return {
        id: i + 1,
        name,
        count: tagged.length,
        usedAt: db.tagUsed.has(name) ? db.tagUsed.get(name) : null,
        covers: tagged.slice(0, 4).map(coverName),
        palettes: tagged.slice(0, 4).map((it) => it.palette),
      };
    });
  }

  function importThree() {
    const added = [makeItem(), makeItem(), makeItem()].map((it) => {
      it.createdAt = Date.now();
      db.items.push(it);
      return it;
    });
    return { added: added.map(withMeta), duplicates: [], failed: [] };
  }

  function placeOnBoard(id, itemIds) {
    const mine = db.placements.filter((p) => p.boardId === id);
    const right = mine.length ? Math.max(...mine.map((p) => p.x + p.w)) + 120 : 0;
    itemIds.forEach((itemId, i) => {
      db.placements.push({ id: newId(), boardId: id, itemId, x: right + 336 * (i % 4), y: 360 * Math.floor(i / 4), w: 300, z: 100 + i, r: 0 });
    });
  }

  const each = (ids, fn) => (ids || []).forEach((id) => { const it = byId(id); if (it) fn(it); });
  const tagById = (id) => tagList().find((t) => t.id === id);

  const COMMANDS = {
    counts: () => {
      const l = liveItems();
      return {
        all: l.length,
        favorites: l.filter((it) => it.favorite).length,
        untagged: l.filter((it) => !it.tags.length).length,
        unsorted: l.filter((it) => !inCollection(it)).length,
        trash: db.items.length - l.length,
      };
    },
    list_items: ({ query }) => listItems(query),
    get_item: ({ id }) => (byId(id) ? withMeta(byId(id)) : null),
    update_item: ({ id, patch }) => {
      const it = byId(id);
      if (!it) return null;
      for (const [k, v] of Object.entries(patch || {})) if (v !== null) it[k] = v;
      return withMeta(it);
    },
    set_favorite: ({ ids, value }) => each(ids, (it) => { it.favorite = value; }),
    trash_items: ({ ids }) => { const now = Date.now(); each(ids, (it) => { it.deletedAt = now; }); },
    restore_items: ({ ids }) => each(ids, (it) => { it.deletedAt = null; }),
    delete_forever: ({ ids }) => {
      db.items = db.items.filter((it) => !ids.includes(it.id));
      return ids.length;
    },
    empty_trash: () => {
      const before = db.items.length;
      db.items = db.items.filter(live);
      return before - db.items.length;
    },
    list_tags: () => tagList(),
    add_tag: ({ itemIds, name }) => {
      each(itemIds, (it) => { if (!it.tags.includes(name)) it.tags.push(name); });
      db.tagUsed.set(name, Date.now());
    },
    remove_tag: ({ itemId, name }) => each([itemId], (it) => { it.tags = it.tags.filter((t) => t !== name); }),
    rename_tag: ({ id, name }) => {
      const t = tagById(id);
      if (t) db.items.forEach((it) => { it.tags = it.tags.map((x) => (x === t.name ? name : x)); });
    },
    delete_tag: ({ id }) => {
      const t = tagById(id);
      if (t) db.items.forEach((it) => { it.tags = it.tags.filter((x) => x !== t.name); });
    },
    list_collections: () => db.collections.map((c) => {
      const members = newestMembers(c);
      const chosen = c.coverItem ? members.find((it) => it.id === c.coverItem) : null;
      const cover = chosen || members[0] || null;
      return {
        id: c.id,
        name: c.name,
        count: members.length,
        covers: members.slice(0, 3).map(coverName),
        palettes: members.slice(0, 4).map((it) => it.palette),
        parent: c.parent == null ? null : c.parent,
        subs: db.collections.filter((x) => x.parent === c.id).length,
        cover: cover ? coverName(cover) : null,
        coverItem: c.coverItem || null,
        coverPalette: cover ? cover.palette : [],
        stickers: [],
        layout: [],
      };
    }),
    create_collection: ({ name, parent }) => {
      const id = newId();
      db.collections.push({ id, name, parent: parent == null ? null : parent, coverItem: null, members: [] });
      return id;
    },
    set_collection_cover: ({ id, itemId }) => {
      const c = db.collections.find((x) => x.id === id);
      if (c) c.coverItem = itemId || null;
    },
    rename_collection: ({ id, name }) => { const c = db.collections.find((x) => x.id === id); if (c) c.name = name; },
    delete_collection: ({ id }) => { db.collections = db.collections.filter((x) => x.id !== id); },
    add_to_collection: ({ id, itemIds }) => {
      const c = db.collections.find((x) => x.id === id);
      if (c) for (const itemId of itemIds) if (!c.members.some((m) => m.id === itemId)) c.members.push({ id: itemId, seq: ++db.addSeq });
    },
    remove_from_collection: ({ id, itemIds }) => {
      const c = db.collections.find((x) => x.id === id);
      if (c) c.members = c.members.filter((m) => !itemIds.includes(m.id));
    },
    item_collections: ({ id }) => db.collections.filter((c) => c.members.some((m) => m.id === id)).map((c) => c.id),
    list_boards: () => db.boards.map((b) => {
      const placed = db.placements.filter((p) => p.boardId === b.id && byId(p.itemId) && live(byId(p.itemId)))
        .sort((a, c) => a.z - c.z);
      return {
        id: b.id,
        name: b.name,
        count: placed.length,
        covers: placed.slice().reverse().slice(0, 3).map((p) => coverName(byId(p.itemId))),
        palettes: [],
        parent: null,
        subs: 0,
        cover: null,
        coverItem: null,
        coverPalette: [],
        stickers: b.stickers.slice(),
        layout: placed.slice(0, 40).map((p) => {
          const it = byId(p.itemId);
          return { cover: it.id + '.' + it.thumbExt, x: p.x, y: p.y, w: p.w, h: it.width ? p.w * it.height / it.width : 1 };
        }),
      };
    }),
    board_doc: ({ id }) => (db.docs.has(id) ? db.docs.get(id) : '[]'),
    save_board_doc: ({ id, doc }) => { db.docs.set(id, doc); },
    save_text_file: ({ name, contents }) => {
      console.log('mock: save_text_file', name, String(contents).length);
      return true;
    },
    set_board_stickers: ({ id, stickers }) => { const b = db.boards.find((x) => x.id === id); if (b) b.stickers = (stickers || []).slice(0, 2); },
    create_board: ({ name }) => { const id = newId(); db.boards.push({ id, name, stickers: [] }); return id; },
    rename_board: ({ id, name }) => { const b = db.boards.find((x) => x.id === id); if (b) b.name = name; },
    delete_board: ({ id }) => {
      db.boards = db.boards.filter((x) => x.id !== id);
      db.placements = db.placements.filter((p) => p.boardId !== id);
    },
    board_items: ({ id }) => db.placements
      .filter((p) => p.boardId === id && byId(p.itemId) && live(byId(p.itemId)))
      .sort((a, b) => a.z - b.z)
      .map((p) => ({ id: p.id, x: p.x, y: p.y, w: p.w, z: p.z, r: p.r || 0, item: withMeta(byId(p.itemId)) })),
    add_to_board: ({ id, itemIds }) => placeOnBoard(id, itemIds),
    update_board_items: ({ updates }) => {
      for (const u of updates || []) {
        const p = db.placements.find((x) => x.id === u.id);
        if (p) for (const [k, v] of Object.entries(u)) if (k !== 'id' && v != null) p[k] = v;
      }
    },
    remove_board_items: ({ ids }) => { db.placements = db.placements.filter((p) => !ids.includes(p.id)); },
    pick_and_import: importThree,
    import_paths: importThree,
    import_url: importThree,
    paste_clipboard: importThree,
    reveal_library: () => {},
    reveal_item: () => {},
    open_item: () => {},
    open_url: () => {},
    copy_image: () => {},
    set_app_icon: () => {},
    library_stats: () => ({ images: 7300000, thumbs: 510000, total: 7900000, path: '~/Library/Application Support/app.fyx.desktop/Library' }),
    mark_reviewed: ({ ids, at }) => { const t = at == null ? Date.now() : at; each(ids, (it) => { it.reviewedAt = t; }); },
    clear_reviewed: ({ id }) => each([id], (it) => { it.reviewedAt = null; }),
    mark_viewed: ({ id }) => { db.views.set(id, (db.views.get(id) || 0) + 1); },
    list_libraries: () => db.libraries.map((l) => ({
      id: l.id,
      name: l.name,
      count: l.current ? liveItems().length : 9,
      covers: l.current ? liveItems().slice(0, 3).map(coverName) : [],
      current: l.current,
    })),
    create_library: ({ name }) => {
      const id = 'lib' + newId();
      db.libraries.push({ id, name, current: false });
      return id;
    },
    switch_library: ({ id }) => { db.libraries.forEach((l) => { l.current = l.id === id; }); },
    rename_library: ({ id, name }) => { const l = db.libraries.find((x) => x.id === id); if (l) l.name = name; },
    delete_library: ({ id }) => { db.libraries = db.libraries.filter((l) => l.id !== id); },
    export_items: ({ ids }) => (ids || []).length,
    copy_text: ({ text }) => {
      try {
        const p = navigator.clipboard && navigator.clipboard.writeText(text);
        if (p && p.catch) p.catch(() => {});
      } catch (e) { /* no clipboard here */ }
    },
  };

  // Test hooks: a test may replace a command's answer and send events that the
  // native side would send. Nothing in the page uses them.
  const overrides = new Map();
  const listeners = new Map();
  const copy = (v) => (v === undefined || v === null ? null : structuredClone(v));
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));

  const JorvaMock = {
    async call(cmd, args = {}) {
      await wait(20);
      const fn = overrides.get(cmd) || COMMANDS[cmd];
      if (!fn) throw new Error('mock: unknown command ' + cmd);
      return copy(await fn(args || {}));
    },
    raw() {
      return Promise.resolve(importThree());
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
    emit(event, payload) {
      for (const h of listeners.get(event) || []) h({ event, payload });
    },
    commands: () => Object.keys(COMMANDS),
  };

  globalThis.JorvaMock = JorvaMock;
  if (typeof globalThis.__mockReady === 'function') globalThis.__mockReady(JorvaMock);
})();
