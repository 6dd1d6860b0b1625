/* ==========================================================================
   Whiteboard library panel: the saves beside the board (all, unsorted or a
   collection, with search) in two columns drawn only where they are in
   view, ticks on those already placed, a click to place or find one, a drag
   to put one at a spot; placing saves on the board and bringing elements
   into view
   ========================================================================== */

const LIB_SEARCH_WAIT = 120;
const LIB_GAP = 0.06;
const LIB_COL_GAP = 8;
// Pixels of list drawn above and below the visible part of the grid.
const LIB_OVERDRAW = 400;
const LIB_DRAG_START = 6;
const LIB_CARD_AREA = 15000;
const ADD_GAP = 20;

// Two-column layout of saves: each goes to the shorter column (the left on a
// tie), which grows by max(1, height) / max(1, width) plus the gap, all in
// units of the column width. Typed arrays: a list may hold 100,000 saves.
function libColumns(list) {
  const n = list.length;
  const out = { col: new Uint8Array(n), y: new Float64Array(n), ratio: new Float64Array(n), height: 0, length: n };
  let h0 = 0;
  let h1 = 0;
  for (let i = 0; i < n; i++) {
    const it = list[i];
    const ratio = Math.max(1, num(it.height)) / Math.max(1, num(it.width));
    out.ratio[i] = ratio;
    if (h1 < h0) {
      out.col[i] = 1;
      out.y[i] = h1;
      h1 += ratio + LIB_GAP;
    } else {
      out.y[i] = h0;
      h0 += ratio + LIB_GAP;
    }
  }
  out.height = Math.max(h0, h1);
  return out;
}

// The card a dragged save becomes: about 15,000 square pixels in its shape.
function libCardSize(width, height, tileRatio) {
  const ratio = clamp(width > 0 && height > 0 ? height / width : tileRatio || 1, 0.5, 1.8);
  const w = Math.round(Math.sqrt(LIB_CARD_AREA / ratio));
  return { w, h: Math.round(w * ratio), ratio };
}

Object.assign(Board, {
  lib: null,
  libFilter: { view: 'all', label: 'All saves' },

  // The filter goes back to all saves: its collection is gone, or its id means
  // another collection (another workspace, an id given out again).
  resetLibFilter() {
    this.libFilter = { view: 'all', label: 'All saves' };
    if (!this.lib) return;
    $('.blib-filter span', this.lib.el).textContent = this.libFilter.label;
    settle(this.fillLib());
  },

  // Collection `id` is deleted, and with it those inside it.
  forgetCollection(id) {
    const f = this.libFilter;
    if (f.view === 'collection' && collectionIsIn(f.collectionId, id)) this.resetLibFilter();
  },

  toggleLib() {
    return this.lib ? this.closeLib() : this.openLib();
  },

  async openLib() {
    if (!this.root || this.lib) return;
    const el = document.createElement('div');
    el.className = 'blib bglass-panel';
    el.innerHTML = '<div class="blib-head"><b>Library</b>'
      + `<button type="button" class="blib-btn" data-lib="import" title="Import from your computer…">${icon('plus')}</button>`
      + `<button type="button" class="blib-btn" data-lib="close" title="Close">${icon('x')}</button></div>`
      + `<label class="blib-search">${icon('search')}<input type="text" placeholder="Search" spellcheck="false" autocomplete="off"></label>`
      + `<div class="blib-bar"><button type="button" class="blib-filter" data-lib="filter"><span></span>${icon('chevronDown')}</button><span class="blib-count"></span></div>`
      + '<div class="blib-grid"><div class="blib-space"></div></div>';
    this.root.appendChild(el);
    const lib = {
      el,
      grid: $('.blib-grid', el),
      space: $('.blib-space', el),
      input: $('.blib-search input', el),
      list: [],
      layout: libColumns([]),
      shown: new Map(),
      placed: new Set(),
      seq: 0,
      timer: 0,
    };
    this.lib = lib;
    $('.blib-filter span', el).textContent = this.libFilter.label;
    const photos = $('.tb-photos', this.root);
    if (photos) photos.classList.add('open');
    el.addEventListener('click', (e) => this.onLibClick(e));
    el.addEventListener('pointerdown', (e) => {
      e.stopPropagation();
      this.libDrag(e);
    });
    // The panel scrolls itself; the board's wheel handler leaves it alone.
    el.addEventListener('wheel', (e) => e.stopPropagation(), { passive: true });
    lib.grid.addEventListener('scroll', () => this.drawLibTiles(), { passive: true });
    lib.input.addEventListener('input', () => {
      clearTimeout(lib.timer);
      lib.timer = setTimeout(() => settle(this.fillLib()), LIB_SEARCH_WAIT);
    });
    lib.input.addEventListener('keydown', (e) => {
      // Keys typed here are the field's, never the board's.
      e.stopPropagation();
      if (e.key !== 'Escape') return;
      e.preventDefault();
      if (lib.input.value) {
        lib.input.value = '';
        clearTimeout(lib.timer);
        settle(this.fillLib());
      } else this.closeLib();
    });
    await this.fillLib();
  },

  closeLib() {
    const lib = this.lib;
    if (!lib) return;
    this.lib = null;
    clearTimeout(lib.timer);
    lib.seq++;
    leave(lib.el, 'out', 220);
    const photos = this.root && $('.tb-photos', this.root);
    if (photos) photos.classList.remove('open');
  },

  // The page's lists were read again: a save may have gone to the Trash, been
  // deleted or come back since the panel's list was read, so it is read again.
  refillLib() {
    if (this.lib) settle(this.fillLib(true));
  },

  // `again`: the same list read anew, where the panel keeps its place and,
  // when nothing in it changed, its tiles.
  async fillLib(again = false) {
    const lib = this.lib;
    if (!lib) return;
    const seq = ++lib.seq;
    const f = this.libFilter;
    const search = lib.input.value.trim();
    const query = { view: f.view, sort: 'newest' };
    if (f.view === 'collection') query.collectionId = f.collectionId;
    if (search) query.search = search;
    let list;
    try {
      list = await api.call('list_items', { query });
    } catch (e) {
      console.error(e);
      // A list read again that fails leaves the one shown.
      if (again) return;
      list = [];
    }
    if (this.lib !== lib || seq !== lib.seq) return;
    if (!Array.isArray(list)) list = [];
    const ids = (l) => l.map((it) => it.id).join('\n');
    if (again && search === lib.search && ids(list) === ids(lib.list)) return;
    const top = again && search === lib.search ? lib.grid.scrollTop : 0;
    lib.list = list;
    lib.search = search;
    $('.blib-count', lib.el).textContent = plural(lib.list.length, 'save');
    $('.blib-filter span', lib.el).textContent = f.label;
    lib.layout = libColumns(lib.list);
    for (const t of lib.shown.values()) t.remove();
    lib.shown.clear();
    const empty = $('.blib-empty', lib.el);
    if (empty) empty.remove();
    if (!lib.list.length) {
      const p = document.createElement('p');
      p.className = 'blib-empty';
      p.textContent = search ? 'No saves match.' : 'Nothing here yet.';
      lib.grid.appendChild(p);
    }
    lib.grid.scrollTop = top;
    lib.placed = new Set(this.items.map((b) => b.item && b.item.id));
    this.drawLibTiles();
  },

  // Keeps in the document only the tiles near the visible part of the grid.
  drawLibTiles() {
    const lib = this.lib;
    if (!lib) return;
    const width = lib.space.clientWidth || 272;
    const colW = (width - LIB_COL_GAP) / 2;
    const unit = colW;
    lib.space.style.height = Math.ceil(lib.layout.height * unit) + 'px';
    const top = lib.grid.scrollTop - LIB_OVERDRAW;
    const bottom = lib.grid.scrollTop + (lib.grid.clientHeight || 600) + LIB_OVERDRAW;
    const want = new Set();
    const L = lib.layout;
    // Positions grow down the list, so a binary search finds the first tile
    // that may be in view; the scan stops once both columns are past it.
    let lo = 0;
    let hi = L.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if ((L.y[mid] + L.ratio[mid] + 2) * unit < top) lo = mid + 1;
      else hi = mid;
    }
    let past = 0;
    for (let i = Math.max(0, lo - 4); i < L.length && past < 2; i++) {
      const y = L.y[i] * unit;
      if (y > bottom) {
        past++;
        continue;
      }
      if (y + L.ratio[i] * unit < top) continue;
      want.add(i);
      if (!lib.shown.has(i)) {
        const el = this.libTile(lib.list[i], i);
        el.style.left = (L.col[i] ? colW + LIB_COL_GAP : 0) + 'px';
        el.style.top = y + 'px';
        el.style.width = colW + 'px';
        el.style.height = L.ratio[i] * colW + 'px';
        lib.space.appendChild(el);
        lib.shown.set(i, el);
      }
    }
    for (const [i, el] of lib.shown) {
      if (!want.has(i)) {
        el.remove();
        lib.shown.delete(i);
      }
    }
  },

  libTile(it, i) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'blib-tile' + (this.lib.placed.has(it.id) ? ' on' : '');
    b.dataset.i = String(i);
    b.dataset.id = String(it.id);
    const img = document.createElement('img');
    img.alt = '';
    img.draggable = false;
    img.decoding = 'async';
    // Only tiles near the view exist, so each picture loads when it comes near.
    img.src = api.thumb(it);
    const tick = document.createElement('span');
    tick.className = 'blib-tick';
    tick.innerHTML = icon('check');
    b.append(img, tick);
    return b;
  },

  syncLibChecks() {
    const lib = this.lib;
    if (!lib) return;
    lib.placed = new Set(this.items.map((b) => b.item && b.item.id));
    for (const el of lib.shown.values()) {
      const it = lib.list[Number(el.dataset.i)];
      el.classList.toggle('on', !!it && lib.placed.has(it.id));
    }
  },

  placementOf(saveId) {
    return this.items.find((b) => b.item && b.item.id === saveId) || null;
  },

  onLibClick(e) {
    const lib = this.lib;
    if (!lib) return;
    if (lib.dragged) {
      lib.dragged = false;
      return;
    }
    const btn = e.target.closest('[data-lib], .blib-tile');
    if (!btn) return;
    const act = btn.dataset.lib;
    if (act === 'close') this.closeLib();
    else if (act === 'import') settle(importFromDialog().then(() => this.syncLibChecks()));
    else if (act === 'filter') this.libFilterMenu(btn);
    else if (btn.classList.contains('blib-tile')) {
      const it = lib.list[Number(btn.dataset.i)];
      if (!it) return;
      const b = this.placementOf(it.id);
      if (b) this.focusKeys([picKey(b)]);
      else settle(this.addImages([it.id]));
    }
  },

  libFilterMenu(btn) {
    const r = btn.getBoundingClientRect();
    const pick = (f) => () => {
      this.libFilter = f;
      settle(this.fillLib());
    };
    const cur = this.libFilter;
    const entries = [
      { label: 'All saves', icon: 'grid', checked: cur.view === 'all', action: pick({ view: 'all', label: 'All saves' }) },
      { label: 'Unsorted', icon: 'folderMinus', checked: cur.view === 'unsorted', action: pick({ view: 'unsorted', label: 'Unsorted' }) },
    ];
    if (S.collections.length) {
      entries.push({ heading: 'Collections' });
      const labels = groupLabels(S.collections);
      for (const c of S.collections) {
        const l = labels.get(c.id);
        entries.push({
          html: groupLabelHtml(l), icon: 'folder', checked: cur.view === 'collection' && cur.collectionId === c.id,
          action: pick({ view: 'collection', collectionId: c.id, label: groupLabelText(l) }),
        });
      }
    }
    Menu.open(r.left, r.bottom + 6, entries, { anchor: btn });
  },

  // Selects the elements and pans them into view beside the panel.
  focusKeys(keys) {
    if (!this.root) return;
    this.setSel(keys);
    const box = this.selBox();
    if (!box) return;
    const r = this.rect();
    const cx = box.x + box.w / 2;
    const cy = box.y + box.h / 2;
    this.pan = { x: r.width / 2 + 170 - cx * this.zoom, y: r.height / 2 - cy * this.zoom };
    this.smooth(true);
    this.apply();
  },

  /* ---- dragging a save out of the panel ---- */

  libDrag(e) {
    const lib = this.lib;
    const tile = e.button === 0 && e.target.closest('.blib-tile');
    if (!lib || !tile) return;
    const it = lib.list[Number(tile.dataset.i)];
    if (!it) return;
    const start = { x: e.clientX, y: e.clientY };
    let drag = null;
    const move = (ev) => {
      if (!drag) {
        if (Math.hypot(ev.clientX - start.x, ev.clientY - start.y) < LIB_DRAG_START) return;
        drag = this.startLibCard(tile, it, start);
      }
      drag.stack.move(ev.clientX, ev.clientY);
    };
    const up = (ev) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      if (!drag) return;
      tile.classList.remove('dragging');
      // The click that follows this release belongs to the drag.
      lib.dragged = true;
      setTimeout(() => { lib.dragged = false; }, 0);
      settle(this.dropLibCard(drag, it, ev));
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
  },

  startLibCard(tile, it, start) {
    const r = tile.getBoundingClientRect();
    const card = libCardSize(num(it.width), num(it.height), r.height / Math.max(1, r.width));
    const gx = clamp(((start.x - r.left) / Math.max(1, r.width)) * card.w, 14, card.w - 14);
    const gy = clamp(((start.y - r.top) / Math.max(1, r.height)) * card.h, 14, card.h - 14);
    // LiveStack measures the grab from the card's centre.
    const grab = { x: gx - card.w / 2, y: gy - card.h / 2 };
    const s = r.width / card.w;
    const stack = new LiveStack({
      srcs: [api.thumb(it)], count: 1, w: card.w, h: card.h, x: start.x, y: start.y, grab,
      from: [{ x: r.left + r.width / 2 - card.w / 2, y: r.top + r.height / 2 - card.h / 2, s }],
    });
    tile.classList.add('dragging');
    return { stack, card };
  },

  async dropLibCard(drag, it, ev) {
    const over = document.elementFromPoint(ev.clientX, ev.clientY);
    const outside = !this.root || !over || !this.root.contains(over)
      || !!over.closest('.blib, .bglass, .bglass-panel, .bpop, .bcpop, .bctx, .bhead, .bshare-pop');
    if (outside || ev.type === 'pointercancel') {
      await drag.stack.release({});
      return;
    }
    const p = this.toCanvas(ev.clientX, ev.clientY);
    const b = this.placementOf(it.id);
    const w = (b ? num(b.w) : 300) * this.zoom;
    const h = w * drag.card.ratio;
    settle(drag.stack.release({ x: ev.clientX - w / 2, y: ev.clientY - h / 2, s: w / drag.card.w }));
    if (b) {
      this.remember();
      const box = this.boxOf(picKey(b));
      b.x = p.x - box.w / 2;
      b.y = p.y - box.h / 2;
      b.z = this.topZ() + 1;
      this.placeItem(b);
      this.queueSave(b);
      this.setSel([picKey(b)]);
      this.drawLines();
      return;
    }
    await this.addImages([it.id], p);
  },

  /* ---- placing saves ---- */

  // Saves whose placing is on its way: a second click on one is not a second placing.
  placing: new Set(),

  // The placements of a board list read after placing that are new: made by
  // this page, not there before, and not already taken in by a placing that
  // ended meanwhile (one that came back from the Trash is not new). A reused
  // id is new: the settings of the picture that had it are dropped.
  newPlacements(fresh, before) {
    const have = new Set(this.items.map((b) => b.id));
    const added = (Array.isArray(fresh) ? fresh : []).filter((b) => this.made.has(picIdentity(b)) && !before.has(b.id) && !have.has(b.id));
    this.dropPicLocal(added.map(picKey));
    return added;
  },

  // Puts saves on board `id`; every placing of saves goes through here, and
  // fails as add_to_board does. On the board open then, the next read of its
  // pictures notes those the placing made as this page's own, at the tick of
  // the placing. A placing there is a step (`step` false: within one the
  // caller remembered), so it ends the redo steps, which would take its
  // pictures for made since and off the board.
  async placeOn(id, saveIds, step = true) {
    const [lib, open] = [this.workspace, this.id === id];
    const before = new Set(this.items.map((b) => b.id));
    if (open && step) this.remember();
    const [tick, snap] = [this.histTick, this.undoStack.at(-1)];
    try {
      await api.call('add_to_board', { id, itemIds: saveIds });
    } catch (e) {
      // Nothing placed: the step goes and the redo steps come back.
      if (open && step && this.undoStack.at(-1) === snap) this.forget();
      throw e;
    }
    if (open && this.id === id && this.workspace === lib) this.unread.push({ before, saveIds, tick });
  },

  // Placings answered that no read of the open board has followed yet.
  unread: [],

  // Reads the pictures of the open board `id`; the placings answered before
  // the read note what they made.
  async readPlaced(id) {
    const lib = this.workspace;
    const placings = this.unread.splice(0);
    const fresh = await api.call('board_items', { id }).catch((e) => {
      if (this.id === id && this.workspace === lib) this.unread.unshift(...placings);
      throw e;
    });
    if (this.id === id && this.workspace === lib && Array.isArray(fresh)) {
      for (const p of placings) this.noteMade(this.placedBy(fresh, p.before, p.saveIds), p.tick);
    }
    return fresh;
  },

  // The pictures of list `fresh`, read after saves `saveIds` were placed,
  // that the placing made. A picture of one of the saves that the page did
  // not show before may instead have come back with its save from the Trash;
  // a placement made now has an id above every one the store held, so of
  // each save's, the highest ones not noted yet are the new.
  placedBy(fresh, before, saveIds) {
    const want = new Map();
    for (const s of saveIds) want.set(s, (want.get(s) || 0) + 1);
    const unknown = fresh.filter((b) => b.item && want.has(b.item.id) && !before.has(b.id) && !this.made.has(picIdentity(b)));
    return unknown.sort((x, y) => num(y.id) - num(x.id)).filter((b) => {
      const n = want.get(b.item.id);
      want.set(b.item.id, n - 1);
      return n > 0;
    });
  },

  // Puts saves on board `id` and reads its pictures again. The list, or null
  // when that failed or the board open is no longer that one: left, or one
  // with the same id in the workspace switched to meanwhile, whose pictures
  // have the same ids as others of the board placed on.
  async placeSaves(id, saveIds, step = true) {
    const lib = this.workspace;
    let fresh;
    try {
      await guard(this.placeOn(id, saveIds, step), addFail('board', id));
      // The saves are on the board now: a list that cannot be read says so.
      fresh = await guard(this.readPlaced(id), 'Couldn’t show the added saves', { sub: 'They are on the whiteboard. Close it and open it again.' });
    } catch (e) {
      return null;
    }
    if (this.id !== id || this.workspace !== lib) return null;
    return Array.isArray(fresh) ? fresh : [];
  },

  async addImages(ids, at = null) {
    const id = this.id;
    const want = ids.filter((s) => !this.placing.has(s));
    if (id == null || !want.length) return;
    const before = new Set(this.items.map((b) => b.id));
    for (const s of want) this.placing.add(s);
    let fresh;
    try {
      fresh = await this.placeSaves(id, want);
    } finally {
      for (const s of want) this.placing.delete(s);
    }
    if (!fresh || !this.root) return;
    const list = fresh;
    const added = this.newPlacements(list, before);
    const c = at || this.viewCenter();
    const widths = added.map((b) => num(b.w) || 300);
    const total = widths.reduce((a, w) => a + w, 0) + ADD_GAP * Math.max(0, added.length - 1);
    let x = c.x - total / 2;
    let z = this.topZ();
    added.forEach((b, i) => {
      const it = b.item || {};
      const w = widths[i];
      const h = (w * num(it.height, 1)) / Math.max(1, num(it.width, 1));
      b.w = w;
      b.x = x;
      b.y = c.y - h / 2;
      b.z = ++z;
      x += w + ADD_GAP;
    });
    // Pictures already shown keep their page state: unsaved moves survive.
    const freshIds = new Set(list.map((b) => b.id));
    this.items = this.items.filter((b) => freshIds.has(b.id)).concat(added);
    this.renderAll();
    for (const b of added) this.queueSave(b);
    this.setSel(added.map(picKey));
    this.syncLibChecks();
    settle(refreshMeta());
  },
});

Board.hooks.libchecks.push(function libOnChecks() {
  this.syncLibChecks();
});
Board.hooks.unmount.push(function libOnUnmount() {
  if (this.lib) {
    clearTimeout(this.lib.timer);
    this.lib.el.remove();
    this.lib = null;
  }
});
