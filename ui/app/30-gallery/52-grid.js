/* ==========================================================================
   Gallery grid: Grid (mount, teardown, render, layout with its column glide,
   the window of tiles near the view, the collection shelf)
   Every save has a place in the layout; only the tiles near the view are in
   the document (all of them for a short list). `tiles` maps the ids of the
   tiles in the document to their elements; each tile knows its save's index
   in the list (`_i`). No map of every id is kept between renders: at 100,000
   saves it held 9 MB of the page's heap for a handful of lookups.
   ========================================================================== */

// A list this short keeps all its tiles: windowing it would save nothing.
const GRID_WHOLE_MAX = 400;
// Tiles are made within this many view heights above and below the view, and
// dropped once further than GRID_DROP away (the gap keeps them from being
// dropped and made again while scrolling back and forth).
const GRID_NEAR = 1;
const GRID_DROP = 2;
const TILE_ENTER_MS = 1100;

// Marks for the benches: when the page first put tiles in the document, and
// the frame after the one that drew them.
let firstTilesMarked = false;
function markFirstTiles(count) {
  if (firstTilesMarked || !count) return;
  firstTilesMarked = true;
  performance.mark('zelvo:first-tiles');
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark('zelvo:first-tiles-painted')));
}

// The masonry of every save, in flat arrays (a long list would otherwise hold
// as many small objects): the same places as `masonry`.
function gridPlaces(items, cols, width) {
  const gap = gapFor(cols);
  const colW = (width - gap * (cols - 1)) / cols;
  const heights = new Float64Array(cols);
  const n = items.length;
  const xs = new Float64Array(n);
  const ys = new Float64Array(n);
  const hs = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const h = Math.round(colW * tileRatio(items[i]));
    const col = pickColumn(heights);
    xs[i] = col * (colW + gap);
    ys[i] = heights[col];
    hs[i] = h;
    heights[col] += h + gap;
  }
  return { n, colW, radius: radiusFor(colW), xs, ys, hs, height: Math.max(0, Math.max(...heights) - gap) };
}

const placeAt = (lay, i) => (lay && i != null && i >= 0 && i < lay.n ? { x: lay.xs[i], y: lay.ys[i], w: lay.colW, h: lay.hs[i] } : null);

// Less than the distance between two shelf cards (182 px and a 12 px gap):
// the count of cards that can show before the shelf is measured.
const SHELF_MIN_PITCH = 150;

const Grid = {
  scroller: null,
  shelf: null,
  el: null,
  tiles: new Map(),
  ro: null,
  shelfRo: null,
  shelfHtml: null,
  shelfRaf: 0,
  shelfWaiting: 0,
  // The list last rendered (S.items), and the places of its saves by index
  // (gridPlaces).
  shown: null,
  lay: null,
  // Entrances of the last render: rank among its new saves, by index.
  enterRank: null,
  enterAll: false,
  enterAt: 0,
  holdUntil: 0,
  sweep: 0,
  rendering: false,
  // True from a change of view until its list is drawn: S.items is empty and
  // the grid shows no tiles and no empty state, only that it is loading.
  pending: false,

  mount() {
    if (this.el) return;
    const view = $('#view');
    view._groups = null;
    const sc = document.createElement('div');
    sc.className = 'scroller grid-scroller fade-in';
    sc.innerHTML = '<div class="shelf-wrap" hidden><div class="shelf"></div><i class="shelf-edge l"></i><i class="shelf-edge r"></i></div>'
      + '<div class="grid"></div>';
    view.replaceChildren(sc);
    this.scroller = sc;
    this.shelf = $('.shelf', sc);
    this.el = $('.grid', sc);
    this.tiles = new Map();
    this.shown = null;
    this.lay = null;
    this.enterRank = null;
    this.shelfHtml = null;

    let pending = 0;
    this.ro = new ResizeObserver(() => {
      if (pending) return;
      pending = requestAnimationFrame(() => {
        pending = 0;
        this.layout();
        moveInk();
      });
    });
    this.ro.observe(sc);

    sc.addEventListener('scroll', () => this.updateWindow(), { passive: true });
    this.el.addEventListener('click', onGridClick);
    this.el.addEventListener('contextmenu', onGridContext);
    this.el.addEventListener('pointerdown', (e) => TileDrag.down(e));
    this.shelf.addEventListener('click', onCardClick);
    this.shelf.addEventListener('contextmenu', onCardContext);
    this.shelf.addEventListener('scroll', () => this.shelfEdges(), { passive: true });
    this.shelfRo = new ResizeObserver(() => this.shelfEdges());
    this.shelfRo.observe(this.shelf);
    sc.addEventListener('pointerdown', (e) => {
      if (e.target === sc || e.target === this.el) clearSelection();
    });
  },

  teardown() {
    if (!this.el) return;
    this.ro.disconnect();
    this.shelfRo.disconnect();
    this.ro = null;
    this.shelfRo = null;
    this.scroller = null;
    this.shelf = null;
    this.el = null;
    this.tiles = new Map();
    this.shown = null;
    this.lay = null;
    this.enterRank = null;
  },

  // The view changed: the saves and tiles of the view left go at once (a
  // key or a click must never reach them under the new view), and the grid
  // waits, blank and marked busy, for the new view's list.
  dropList() {
    S.items = [];
    this.shown = null;
    this.lay = null;
    this.enterRank = null;
    this.pending = true;
    if (!this.el) return;
    this.tiles = new Map();
    this.el.replaceChildren();
    this.el.style.height = '0px';
    this.el.classList.remove('selecting');
    this.scroller.scrollTop = 0;
    this.scroller.setAttribute('aria-busy', 'true');
    this.renderShelf();
    this.renderEmpty();
  },

  // A list that could not be read: still nothing to act on, but no longer
  // loading.
  listFailed() {
    if (this.scroller) this.scroller.removeAttribute('aria-busy');
  },

  render(items, { fresh = false } = {}) {
    if (!this.el) {
      this.mount();
    } else if (fresh) {
      this.scroller.scrollTop = 0;
      restart(this.scroller, 'fade-in');
    }
    this.pending = false;
    this.scroller.removeAttribute('aria-busy');
    this.renderShelf();
    const before = this.shown;
    S.items = items;
    this.shown = items;

    // Where each save is in the new list, for this render only; a first
    // render with no tiles and nothing selected needs none (at 100,000 saves
    // making it was most of the render's time).
    const first = !before || !before.length;
    const index = new Map();
    if (!first || this.tiles.size || S.selected.size) {
      for (let i = 0; i < items.length; i++) index.set(items[i].id, i);
    }

    for (const [id, tile] of this.tiles) {
      const i = index.get(id);
      if (i !== undefined) {
        tile._i = i;
        updateTile(tile, items[i]);
        continue;
      }
      this.tiles.delete(id);
      tile.classList.add('leaving');
      setTimeout(() => tile.remove(), 260);
    }

    // Saves new in this render enter one after another, in list order, also
    // those whose tiles are made later, when scrolled to mid-entrance.
    // (A first render has nothing before it: every save is new, in order.)
    let rank = null;
    if (!first) {
      rank = new Int32Array(items.length);
      for (const it of before) {
        const i = index.get(it.id);
        if (i !== undefined) rank[i] = -1;
      }
      let n = 0;
      for (let i = 0; i < items.length; i++) if (rank[i] === 0) rank[i] = n++;
      if (!n) rank = null;
    }
    this.enterRank = rank;
    this.enterAll = first;
    this.enterAt = performance.now();
    if (S.selected.size) for (const id of [...S.selected]) if (!index.has(id)) S.selected.delete(id);

    this.rendering = true;
    try {
      this.layout();
    } finally {
      this.rendering = false;
    }
    if (!items.length && this.scroller.scrollTop > 0) {
      this.scroller.scrollTop = 0;
      Compact.update(0);
    }
    this.renderEmpty();
    updateSelectionUI();
    markFirstTiles(this.tiles.size);
  },

  // A new tile for the save at index i, placed but not yet in the document.
  spawn(i) {
    const it = S.items[i];
    const t = makeTile(it);
    t._i = i;
    t.classList.add('no-anim');
    const rank = this.enterAll ? i : this.enterRank ? this.enterRank[i] : -1;
    const age = this.rendering ? 0 : performance.now() - this.enterAt;
    if (rank >= 0 && age < TILE_ENTER_MS) {
      t.style.setProperty('--d', Math.round(enterDelay(rank) - age) + 'ms');
      t.classList.add('entering');
      setTimeout(() => t.classList.remove('entering'), TILE_ENTER_MS - age);
    }
    // Marks that other parts put on a save's tile, for a tile made again.
    if (Viewer.isOpen && Viewer.item && Viewer.item.id === it.id && Viewer.sourceOf) t.classList.add('hidden-for-viewer');
    const drag = TileDrag.s;
    if (drag && drag.active && (drag.id === it.id || (S.selected.has(drag.id) && S.selected.has(it.id)))) t.classList.add('dragging-src');
    this.place(t, placeAt(this.lay, i));
    this.tiles.set(it.id, t);
    return t;
  },

  // The part of the layout near the view, in the tile container's pixels,
  // or null when every tile belongs in the document.
  near(k) {
    if (S.items.length <= GRID_WHOLE_MAX) return null;
    const sc = this.scroller;
    const vh = sc.clientHeight || window.innerHeight;
    const top = sc.scrollTop - this.el.offsetTop;
    return { top: top - k * vh, bottom: top + vh + k * vh };
  },

  // Makes the tiles near the view and drops those far from it; `keep` keeps
  // every tile already made (during a glide).
  updateWindow({ keep = false } = {}) {
    const lay = this.lay;
    if (!this.el || !lay) return;
    const items = S.items;
    const range = this.near(GRID_NEAR);
    const made = [];
    if (!range) {
      for (let i = 0; i < items.length; i++) if (!this.tiles.has(items[i].id)) made.push(this.spawn(i));
    } else {
      const far = this.near(GRID_DROP);
      if (!keep && performance.now() >= this.holdUntil) {
        for (const [id, t] of this.tiles) {
          if (t._y + t._h >= far.top && t._y <= far.bottom) continue;
          if (t.classList.contains('hidden-for-viewer') || t.classList.contains('dragging-src')) continue;
          this.tiles.delete(id);
          t.remove();
        }
      }
      // Each save goes to a column at most 1 px above the lowest, so the tops
      // never fall by more than 1 px along the list: a binary search finds
      // the first that can reach the range.
      const { ys, hs } = lay;
      const reach = range.top - Math.round(lay.colW * RATIO_MAX) - 2;
      let lo = 0;
      let hi = lay.n;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (ys[mid] < reach) lo = mid + 1;
        else hi = mid;
      }
      for (let i = lo; i < lay.n; i++) {
        const y = ys[i];
        if (y > range.bottom + 1) break;
        if (y + hs[i] < range.top || y > range.bottom || this.tiles.has(items[i].id)) continue;
        made.push(this.spawn(i));
      }
    }
    if (!made.length) return;
    this.el.append(...made);
    if (!this.sweep) {
      const el = this.el;
      this.sweep = requestAnimationFrame(() => requestAnimationFrame(() => {
        this.sweep = 0;
        for (const t of el.querySelectorAll('.tile.no-anim')) t.classList.remove('no-anim');
      }));
    }
  },

  place(t, p) {
    if (!p || (t._x === p.x && t._y === p.y && t._w === p.w && t._h === p.h)) return;
    t.style.width = p.w + 'px';
    t.style.height = p.h + 'px';
    t.style.transform = `translate(${p.x}px, ${p.y}px)`;
    t._x = p.x;
    t._y = p.y;
    t._w = p.w;
    t._h = p.h;
  },

  layout({ flip = false } = {}) {
    if (!this.el) return;
    const width = this.el.clientWidth;
    if (!width) {
      // The old places no longer match the list; the next layout makes them.
      this.lay = null;
      return;
    }
    const before = flip ? this.flipStart() : null;
    const lay = gridPlaces(S.items, S.cols, width);
    this.lay = lay;
    this.el.style.setProperty('--tile-r', lay.radius + 'px');
    for (const t of this.tiles.values()) this.place(t, placeAt(lay, t._i));
    this.el.style.height = lay.height + 'px';
    if (before) this.flipPlay(before);
    else this.updateWindow();
  },

  // Where every tile is on screen now (mid-glide included), and the picture
  // to keep in place; then every running glide stops where it is. Saves
  // without a tile keep their place in the old layout.
  flipStart() {
    const sr = this.scroller.getBoundingClientRect();
    const boxes = new Map();
    const list = [];
    for (const [id, t] of this.tiles) {
      if (t.classList.contains('leaving')) continue;
      const r = t.getBoundingClientRect();
      boxes.set(id, r);
      list.push({ id, i: t._i, left: r.left, top: r.top, bottom: r.bottom });
    }
    const anchor = pickAnchor(list, sr);
    for (const t of this.tiles.values()) {
      for (const a of t.getAnimations()) a.cancel();
      t.style.transition = 'none';
    }
    const cr = this.el.getBoundingClientRect();
    return { boxes, anchor, sr, scrollTop: this.scroller.scrollTop, lay: this.lay, cr };
  },

  flipPlay({ boxes, anchor, sr, scrollTop, lay, cr: cr0 }) {
    const sc = this.scroller;
    let cr = this.el.getBoundingClientRect();
    if (anchor && scrollTop > 0) {
      const p = placeAt(this.lay, anchor.i);
      if (p) {
        sc.scrollTop += cr.top + p.y - anchor.top;
        cr = this.el.getBoundingClientRect();
      }
    }
    // Tiles that glide out of the view stay until the glide ends.
    this.holdUntil = performance.now() + GLIDE_MS;
    this.updateWindow({ keep: true });
    setTimeout(() => this.updateWindow(), GLIDE_MS + 20);
    const tiles = [...this.tiles.values()];
    for (const t of tiles) t.style.transition = 'none';
    const giveBack = () => requestAnimationFrame(() => { for (const t of tiles) t.style.transition = ''; });
    if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
      giveBack();
      return;
    }
    for (const [id, t] of this.tiles) {
      let old = boxes.get(id);
      if (!old) {
        const p = placeAt(lay, t._i);
        if (!p) continue;
        old = { left: cr0.left + p.x, top: cr0.top + p.y, bottom: cr0.top + p.y + p.h, width: p.w };
      }
      if (t._w == null) continue;
      const top = cr.top + t._y;
      const now = { top, bottom: top + t._h };
      if (farOutside(old, sr) && farOutside(now, sr)) continue;
      t.animate([
        { transform: `translate(${old.left - cr.left}px, ${old.top - cr.top}px) scale(${old.width / t._w})` },
        { transform: `translate(${t._x}px, ${t._y}px)` },
      ], { duration: GLIDE_MS, easing: GLIDE_EASE });
    }
    giveBack();
  },

  // The tile of a save, scrolled into the view first when it lies outside
  // it (centred below the header), or null when the save is not shown.
  reveal(id) {
    const tile = this.tiles.get(id);
    const i = tile ? tile._i : S.items.findIndex((x) => x.id === id);
    const p = placeAt(this.lay, i);
    if (!this.el || !p) return null;
    const sc = this.scroller;
    const head = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--head')) || 0;
    const top = sc.scrollTop - this.el.offsetTop;
    if (p.y + p.h <= top + head || p.y >= top + sc.clientHeight) {
      sc.scrollTop = this.el.offsetTop + p.y + p.h / 2 - (head + sc.clientHeight) / 2;
      this.updateWindow();
    }
    return this.tiles.get(id) || null;
  },

  // The grid's list as it is when asked, while it still lists what it lists
  // now (the same view, search, filter and sort), else null: for a viewer
  // opened over it, which follows its refreshes.
  lister() {
    const view = S.view;
    const query = JSON.stringify(currentQuery());
    return () => (S.view === view && !this.pending && JSON.stringify(currentQuery()) === query ? S.items : null);
  },

  // The viewer's fly-from and fly-back element for a save of the grid;
  // with `reveal`, scrolled into view first.
  sourceOf(it, reveal = false) {
    return reveal ? Grid.reveal(it.id) : Grid.tiles.get(it.id);
  },

  renderShelf() {
    setTimeout(() => { if (this.el) this.renderEmpty(); }, 0);
    const wrap = this.shelf.parentElement;
    const v = S.view;
    const plain = !S.search && !S.color;
    const tops = S.collections.filter((c) => c.parent == null);
    const subs = v.kind === 'collection' ? S.collections.filter((c) => c.parent === v.id) : [];
    const shown = plain && ((v.kind === 'all' && ((S.counts.all || 0) > 0 || tops.length > 0)) || subs.length > 0);
    wrap.hidden = !shown;
    if (!shown) return;
    const card = (c, i) => folderCard(c, i + 1);
    let html = '';
    if (v.kind === 'all') {
      html += newCard('Create collection', 'data-new="collection"');
      html += tops.map(card).join('');
    } else {
      html += subs.map(card).join('');
    }
    if (html !== this.shelfHtml) {
      const seen = new Set($$('[data-col], [data-new]', this.shelf).map(cardKey));
      this.shelf.innerHTML = html;
      // Cards enter 40 ms apart, so the 500th only after 20 s. Those beyond
      // the window's width wait out of sight without a running animation;
      // shelfWake starts each as it comes near, as far into its entrance as
      // it would be by then.
      const t0 = performance.now();
      const near = Math.ceil(window.innerWidth / SHELF_MIN_PITCH) + 2;
      this.shelfWaiting = 0;
      const kids = this.shelf.children;
      for (let k = 0; k < kids.length; k++) {
        const c = kids[k];
        if (seen.has(cardKey(c))) c.style.animation = 'none';
        else if (k > near) {
          c._due = t0 + (parseFloat(c.style.getPropertyValue('--d')) || 0);
          c.classList.add('shelf-wait');
          this.shelfWaiting++;
        }
      }
      this.shelfHtml = html;
    }
    // Measured with the frame's own layout rather than forcing one now.
    if (!this.shelfRaf) {
      this.shelfRaf = requestAnimationFrame(() => {
        this.shelfRaf = 0;
        this.shelfEdges();
      });
    }
  },

  shelfEdges() {
    const s = this.shelf;
    if (!s) return;
    const wrap = s.parentElement;
    wrap.classList.toggle('more-l', s.scrollLeft > 2);
    wrap.classList.toggle('more-r', s.scrollWidth - s.clientWidth - s.scrollLeft > 2);
    this.shelfWake();
  },

  // Starts the entrance of the waiting cards in and near the shelf's view.
  shelfWake() {
    const s = this.shelf;
    if (!this.shelfWaiting || !s || s.children.length < 2) return;
    const kids = s.children;
    const pitch = kids[1].offsetLeft - kids[0].offsetLeft || SHELF_MIN_PITCH;
    const from = Math.max(0, Math.floor(s.scrollLeft / pitch) - 2);
    const to = Math.min(kids.length - 1, Math.ceil((s.scrollLeft + s.clientWidth) / pitch) + 2);
    const now = performance.now();
    for (let k = from; k <= to; k++) {
      const c = kids[k];
      if (c._due === undefined) continue;
      c.style.setProperty('--d', `${Math.round(c._due - now)}ms`);
      c.classList.remove('shelf-wait');
      c._due = undefined;
      this.shelfWaiting--;
    }
  },
};
