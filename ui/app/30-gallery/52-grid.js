/* ==========================================================================
   Gallery grid: Grid (mount, teardown, render, layout with its column glide,
   the collection shelf)
   ========================================================================== */

const BAND_SIZE = 200;

const Grid = {
  scroller: null,
  shelf: null,
  el: null,
  tiles: new Map(),
  ro: null,
  shelfRo: null,
  shelfHtml: null,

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
  },

  render(items, { fresh = false } = {}) {
    if (!this.el) {
      this.mount();
    } else if (fresh) {
      this.scroller.scrollTop = 0;
      restart(this.scroller, 'fade-in');
    }
    this.renderShelf();
    S.items = items;

    const ids = new Set(items.map((it) => it.id));
    for (const [id, tile] of this.tiles) {
      if (ids.has(id)) continue;
      this.tiles.delete(id);
      tile.classList.add('leaving');
      setTimeout(() => {
        const band = tile.parentElement;
        tile.remove();
        if (band && band.classList.contains('grid-band') && !band.firstChild) band.remove();
      }, 260);
    }

    let n = 0;
    const added = [];
    for (const it of items) {
      const tile = this.tiles.get(it.id);
      if (tile) {
        updateTile(tile, it);
        continue;
      }
      const t = makeTile(it);
      t.style.setProperty('--d', enterDelay(n++) + 'ms');
      t.classList.add('entering', 'no-anim');
      added.push(t);
      this.tiles.set(it.id, t);
      setTimeout(() => t.classList.remove('entering'), 1100);
    }
    if (S.selected.size) for (const id of [...S.selected]) if (!ids.has(id)) S.selected.delete(id);

    // Placed before they join the page, so measuring the container does not
    // lay out thousands of new tiles first.
    this.layout();
    this.appendTiles(added);
    if (!items.length && this.scroller.scrollTop > 0) {
      this.scroller.scrollTop = 0;
      Compact.update(0);
    }
    const el = this.el;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      for (const t of el.querySelectorAll('.tile.no-anim')) t.classList.remove('no-anim');
    }));
    this.renderEmpty();
    updateSelectionUI();
  },

  // Tiles go into bands of at most BAND_SIZE, each a zero-height layer at
  // the container's origin: a tile that changes then re-lays out its own
  // band only, not every tile of a large library.
  appendTiles(list) {
    let band = this.el.lastElementChild;
    let room = band ? BAND_SIZE - band.childElementCount : 0;
    for (let i = 0; i < list.length;) {
      if (room <= 0) {
        band = document.createElement('div');
        band.className = 'grid-band';
        this.el.append(band);
        room = BAND_SIZE;
      }
      const part = list.slice(i, i + room);
      band.append(...part);
      i += part.length;
      room -= part.length;
    }
  },

  layout({ flip = false } = {}) {
    if (!this.el) return;
    const width = this.el.clientWidth;
    if (!width) return;
    const before = flip ? this.flipStart() : null;
    const shown = [];
    const tiles = [];
    for (const it of S.items) {
      const t = this.tiles.get(it.id);
      if (!t) continue;
      shown.push(it);
      tiles.push(t);
    }
    const m = masonry(shown, S.cols, width);
    this.el.style.setProperty('--tile-r', m.radius + 'px');
    for (let i = 0; i < tiles.length; i++) {
      const t = tiles[i];
      const p = m.places[i];
      if (t._x === p.x && t._y === p.y && t._w === p.w && t._h === p.h) continue;
      t.style.width = p.w + 'px';
      t.style.height = p.h + 'px';
      t.style.transform = `translate(${p.x}px, ${p.y}px)`;
      t._x = p.x;
      t._y = p.y;
      t._w = p.w;
      t._h = p.h;
    }
    this.el.style.height = m.height + 'px';
    if (before) this.flipPlay(before);
  },

  // Where every tile is on screen now (mid-glide included), and the picture
  // to keep in place; then every running glide stops where it is.
  flipStart() {
    const sr = this.scroller.getBoundingClientRect();
    const boxes = new Map();
    const list = [];
    for (const [id, t] of this.tiles) {
      if (t.classList.contains('leaving')) continue;
      const r = t.getBoundingClientRect();
      boxes.set(id, r);
      list.push({ id, left: r.left, top: r.top, bottom: r.bottom });
    }
    const anchor = pickAnchor(list, sr);
    for (const t of this.tiles.values()) {
      for (const a of t.getAnimations()) a.cancel();
      t.style.transition = 'none';
    }
    return { boxes, anchor, sr, scrollTop: this.scroller.scrollTop };
  },

  flipPlay({ boxes, anchor, sr, scrollTop }) {
    const sc = this.scroller;
    let cr = this.el.getBoundingClientRect();
    if (anchor && scrollTop > 0) {
      const t = this.tiles.get(anchor.id);
      if (t) {
        sc.scrollTop += cr.top + t._y - anchor.top;
        cr = this.el.getBoundingClientRect();
      }
    }
    const tiles = [...this.tiles.values()];
    const giveBack = () => requestAnimationFrame(() => { for (const t of tiles) t.style.transition = ''; });
    if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
      giveBack();
      return;
    }
    for (const [id, t] of this.tiles) {
      const old = boxes.get(id);
      if (!old || t._w == null) continue;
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
      for (const c of this.shelf.children) if (seen.has(cardKey(c))) c.style.animation = 'none';
      this.shelfHtml = html;
    }
    this.shelfEdges();
  },

  shelfEdges() {
    const s = this.shelf;
    if (!s) return;
    const wrap = s.parentElement;
    wrap.classList.toggle('more-l', s.scrollLeft > 2);
    wrap.classList.toggle('more-r', s.scrollWidth - s.clientWidth - s.scrollLeft > 2);
  },
};
