/* ==========================================================================
   TileDrag: tiles dragged onto a shelf folder (or its create card) are added
   to that collection; tileDragSize gives the pile's card size
   The grid calls TileDrag.down on a press and skips clicks while
   TileDrag.suppressClick is set.
   ========================================================================== */

const TD_START = 6;
const TD_AREA = 13600;
const TD_GRAB_MARGIN = 14;
const TD_EDGE = 80;
const TD_HEAD = 154;
const TD_HEAD_COMPACT = 70;
const TD_SPEED = 22;
const TD_BOUNCE_MS = 420;
const TD_SUPPRESS_MS = 60;

// The pile's card: the grabbed picture's proportion at a constant area.
function tileDragSize(item) {
  const ratio = item && item.width > 0 && item.height > 0 ? clamp(item.height / item.width, 0.6, 1.5) : 0.75;
  const w = Math.round(Math.sqrt(TD_AREA / ratio));
  return { w, h: Math.round(w * ratio) };
}

// The shelf card (a folder or the create card) under a point, if any.
function tileDropTargetAt(x, y) {
  const under = document.elementFromPoint(x, y);
  return under ? under.closest('.shelf [data-col], .shelf [data-new]') : null;
}

// Pixels per frame to scroll for a pointer at y in a scroller of box r.
function tileDragSpeed(y, r, compact) {
  const top = r.top + (compact ? TD_HEAD_COMPACT : TD_HEAD);
  if (y < top + TD_EDGE) return -Math.ceil(((top + TD_EDGE - y) / TD_EDGE) * TD_SPEED);
  if (y > r.bottom - TD_EDGE) return Math.ceil(((y - (r.bottom - TD_EDGE)) / TD_EDGE) * TD_SPEED);
  return 0;
}

const TileDrag = {
  s: null,
  suppressClick: false,

  down(e) {
    if (e.button !== 0 || S.view.kind === 'trash') return;
    if (e.target.closest('[data-act="check"]')) return;
    const tile = e.target.closest('.tile');
    if (!tile || !tile.dataset.id) return;
    this.s = { id: tile.dataset.id, x: e.clientX, y: e.clientY, active: false, target: null, vy: 0 };
    window.addEventListener('pointermove', this.onMove);
    window.addEventListener('pointerup', this.onUp);
    window.addEventListener('pointercancel', this.onCancel);
  },

  onMove: (e) => {
    const t = TileDrag;
    const s = t.s;
    if (!s) return;
    if (!s.active) {
      if (Math.hypot(e.clientX - s.x, e.clientY - s.y) < TD_START) return;
      t.begin();
    }
    s.stack.move(e.clientX, e.clientY);
    t.setTarget(tileDropTargetAt(e.clientX, e.clientY));
    const sc = Grid.scroller;
    s.vy = sc ? tileDragSpeed(e.clientY, sc.getBoundingClientRect(), document.body.classList.contains('compact')) : 0;
  },

  onUp: (e) => TileDrag.finish(e, true),
  onCancel: (e) => TileDrag.finish(e, false),

  begin() {
    const s = this.s;
    s.active = true;
    s.ids = S.selected.has(s.id) ? [...S.selected] : [s.id];
    const others = s.ids.filter((id) => id !== s.id).slice(0, 2);
    const shown = [...others.reverse(), s.id];
    const item = itemById(s.id);
    const { w, h } = tileDragSize(item);
    const tile = Grid.tiles.get(s.id);
    const tr = tile && tile.getBoundingClientRect();
    let grab = { x: 0, y: 0 };
    if (tr && tr.width && tr.height) {
      const gx = ((s.x - (tr.left + tr.width / 2)) * w) / tr.width;
      const gy = ((s.y - (tr.top + tr.height / 2)) * h) / tr.height;
      grab = { x: clamp(gx, -w / 2 + TD_GRAB_MARGIN, w / 2 - TD_GRAB_MARGIN), y: clamp(gy, -h / 2 + TD_GRAB_MARGIN, h / 2 - TD_GRAB_MARGIN) };
    }
    const from = shown.map((id) => {
      const el = Grid.tiles.get(id);
      const r = el && el.getBoundingClientRect();
      if (!r || !r.width || r.bottom < 0 || r.top > window.innerHeight) return null;
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, s: r.width / w };
    });
    const srcs = shown.map((id) => {
      const it = itemById(id);
      return it ? api.thumb(it) : '';
    });
    s.stack = new LiveStack({ srcs, count: s.ids.length, w, h, x: s.x, y: s.y, grab, from });
    for (const id of s.ids) {
      const el = Grid.tiles.get(id);
      if (el) el.classList.add('dragging-src');
    }
    document.body.classList.add('dragging-tiles');
    Menu.close();
    const loop = () => {
      const cur = this.s;
      if (cur !== s || !s.active) return;
      if (s.vy && Grid.scroller) Grid.scroller.scrollTop += s.vy;
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
  },

  setTarget(el) {
    const s = this.s;
    if (!s || s.target === el) return;
    if (s.target) s.target.classList.remove('drop-target');
    s.target = el;
    if (el) el.classList.add('drop-target');
    s.stack.setHover(!!el);
  },

  finish(e, drop) {
    const s = this.s;
    window.removeEventListener('pointermove', this.onMove);
    window.removeEventListener('pointerup', this.onUp);
    window.removeEventListener('pointercancel', this.onCancel);
    this.s = null;
    if (!s || !s.active) return;
    this.suppressClick = true;
    setTimeout(() => { this.suppressClick = false; }, TD_SUPPRESS_MS);
    document.body.classList.remove('dragging-tiles');
    if (s.target) s.target.classList.remove('drop-target');
    const unfade = () => {
      for (const id of s.ids) {
        const el = Grid.tiles.get(id);
        if (el) el.classList.remove('dragging-src');
      }
    };
    let target = drop ? s.target : null;
    // The shelf may have been drawn again during the drag (a count or a list
    // arriving): the card under the release is then a new element.
    if (target && !target.isConnected) target = tileDropTargetAt(e.clientX, e.clientY);
    if (!target || !target.isConnected) {
      const tile = Grid.tiles.get(s.id);
      const r = tile && tile.isConnected ? tile.getBoundingClientRect() : null;
      const home = r && r.width
        ? s.stack.release({ x: r.left + r.width / 2, y: r.top + r.height / 2, s: r.width / s.stack.w, fade: 'late' })
        : s.stack.release({});
      home.then(unfade, unfade);
      return;
    }
    const r = target.getBoundingClientRect();
    settle(s.stack.release({ x: r.left + r.width / 2, y: r.top + r.height * 0.42, s: 0.3 }));
    unfade();
    settle(this.dropInto(target, s.ids));
  },

  async dropInto(target, ids) {
    // The collection's id names another one once another workspace is open.
    const here = workspaceMark();
    let id;
    let name;
    if (target.dataset.new != null) {
      name = await askText({
        title: 'Create collection',
        message: `${plural(ids.length, 'save')} will be added to it.`,
        placeholder: 'Name',
        confirm: 'Create',
        max: NAME_MAX,
      });
      if (!name) return;
      id = await guard(api.call('create_collection', { name }), 'Couldn’t create the collection', { sub: SAVE_FAIL });
    } else {
      const c = cardGroup(target);
      if (!c) {
        settle(refreshAll());
        return;
      }
      id = c.id;
      name = c.name;
      restart(target, 'dropped');
    }
    if (!here()) return;
    await guard(ColHistory.addTo(id, ids), addFail('collection', id));
    if (!here()) return;
    // In a collection now, as a relist would say: the list keeps agreeing
    // with the counts, so the deck can still take it.
    const filed = new Set(ids);
    for (const it of S.items) if (filed.has(it.id)) it.sorted = true;
    Sound.play('add');
    clearSelection();
    toast(`Added ${plural(ids.length, 'save')} to “${name || 'collection'}”`, {
      art: 'folder',
      action: { label: 'Open collection', fn: () => settle(setView({ kind: 'collection', id, name: name || '' })) },
    });
    await new Promise((r) => setTimeout(r, TD_BOUNCE_MS));
    await refreshMeta();
    if (Grid.el) Grid.renderShelf();
    if (S.view.kind === 'unsorted') await loadView();
  },
};
