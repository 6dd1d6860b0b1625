/* ==========================================================================
   Whiteboard selection operations: deleting, duplicating (⌘D with a
   repeatable step), the copy a ⌥-drag leaves behind, stacking, locking,
   recolouring and quick create. Each change of the document is one undo
   step; locks and picture removal are outside the history.
   ========================================================================== */

const DUP_OFFSET = 24;
const QUICK_GAP = 100;
const QUICK_CLEAR = 20;
const OPPOSITE = { n: 's', s: 'n', e: 'w', w: 'e' };

const deepCopy = (v) => JSON.parse(JSON.stringify(v));
// A connector end held on an element not among `keys` (a Set or a Map).
const holdsOther = (e, keys) => !!e && typeof e.k === 'string' && !keys.has(e.k);

Object.assign(Board, {
  dupBusy: false,
  lastDup: null,

  // A free element of type t at board point p (a pad at the view's centre).
  makeNode(t, p, extra = {}) {
    return this.create(t, p, extra);
  },

  async removeSelected() {
    if (!this.selected.size) return;
    // Locked elements stay, selected: a picture taken off is not given back
    // by undo, so its lock is all that guards it from a sweeping Delete.
    const kept = [...this.selected].filter((k) => this.isLocked(k));
    if (kept.length) toast(`${plural(kept.length, 'locked item was', 'locked items were')} kept`, { sub: kept.length === 1 ? 'Unlock it to delete it.' : 'Unlock them to delete them.' });
    const gone = new Set([...this.selected].filter((k) => !this.isLocked(k)));
    if (!gone.size) return;
    this.remember();
    const id = this.id;
    const placements = [...gone].filter(isPicKey).map((k) => this.item(k)).filter(Boolean);
    const nodes = new Set([...gone].filter((k) => this.node(k)));
    this.freeEnds(nodes);
    this.nodes = this.nodes.filter((n) => !gone.has(n.id));
    this.selected = new Set(kept);
    this.renderAll();
    this.saveDoc();
    if (!placements.length) return;
    const lib = this.workspace;
    const keys = placements.map(picKey);
    const at = this.placesOf(keys);
    try {
      await guard(api.call('remove_board_items', { ids: placements.map((b) => b.id) }), 'Couldn’t remove from the whiteboard');
    } catch (e) {
      return;
    }
    // The pictures are gone only now: their connectors keep a free end where
    // they were, on this board or, should it be closed or opened again
    // meanwhile, when it is next read.
    this.picsGone(lib, id, at);
    if (this.id === id && this.workspace === lib) this.dropPicLocal(keys);
    toast(`Removed ${plural(placements.length, 'save')} from whiteboard`);
    await refreshAll();
    this.runHooks('libchecks');
  },

  // Connector ends held by the elements of `keys` become free ends at their
  // places in `at` (key → point: where an element no longer there lay, even
  // should its key now show another), else at their centres, else where the
  // end was last drawn; true when there was one.
  freeEnds(keys, at = new Map()) {
    let freed = false;
    for (const n of this.lines()) {
      for (const end of [n.a, n.b]) {
        if (!end || typeof end.k !== 'string' || !keys.has(end.k)) continue;
        const box = at.has(end.k) ? null : this.boxOf(end.k);
        const c = at.get(end.k) || (box ? boxCenter(box) : { x: num(end.x), y: num(end.y) });
        for (const f of Object.keys(end)) delete end[f];
        end.x = c.x;
        end.y = c.y;
        freed = true;
      }
    }
    return freed;
  },

  // Per "<workspace>:<board>": pictures this page took off that board, each
  // key → the centre of where it lay. Connector ends still held on one of
  // them (a board left or read again before the removal answered, a step
  // undone or redone) are freed there, before a picture given the same id
  // could be taken for it.
  gonePics: new Map(),

  // The centres of the pictures of `keys` that are on the board.
  placesOf(keys) {
    const at = new Map();
    for (const k of keys) {
      const box = this.boxOf(k);
      if (box) at.set(k, boxCenter(box));
    }
    return at;
  },

  // The removal of the pictures of `at` from board `id` of workspace `lib`
  // went through.
  picsGone(lib, id, at) {
    const key = this.localKey('gone', id, lib);
    if (key) {
      const gone = this.gonePics.get(key) || new Map();
      for (const [k, p] of at) gone.set(k, p);
      this.gonePics.set(key, gone);
    }
    if (this.id === id && this.workspace === lib && this.docLoaded && this.freeEnds(new Set(at.keys()), at)) {
      this.drawLines();
      this.saveDoc();
    }
  },

  // Frees the ends held on pictures this page took off the open board that
  // are not on it; with `done`, the board is read afresh and the record of
  // them ends (its history starts again). True when an end was freed.
  freeGoneEnds(done = false) {
    const key = this.localKey('gone');
    const gone = key && this.gonePics.get(key);
    if (!gone) return false;
    if (done) this.gonePics.delete(key);
    const on = new Set(this.items.map(picKey));
    return this.freeEnds(new Set([...gone.keys()].filter((k) => !on.has(k))), gone);
  },

  // The top-left corner of the selection box; with only connectors, the
  // first selected one's first drawn end (copies are selected in the same
  // order, so ⌘D measures its step between matching connectors).
  selOrigin() {
    const box = this.selBox();
    if (box) return { x: box.x, y: box.y };
    const n = [...this.selected].map((k) => this.node(k)).find((l) => l && l.t === 'line');
    if (!n) return null;
    const [a] = this.ends(n);
    return a ? { x: a.x, y: a.y } : null;
  },

  // Copies of pictures: entries {b, x, y, z?} → Map old key → new key; a
  // part of the step its caller remembered.
  async cloneImages(list) {
    const map = new Map();
    if (!list.length || this.id == null) return map;
    const id = this.id;
    const before = new Set(this.items.map((b) => b.id));
    const fresh = await this.placeSaves(id, list.map((e) => e.b.item.id), false);
    if (!fresh) return null;
    const added = this.newPlacements(fresh, before);
    for (const e of list) {
      const i = added.findIndex((b) => b.item && b.item.id === e.b.item.id);
      if (i < 0) continue;
      const nb = added.splice(i, 1)[0];
      Object.assign(nb, { x: e.x, y: e.y, w: num(e.b.w), z: e.z !== undefined ? e.z : this.topZ() + 1, r: num(e.b.r) });
      this.items.push(nb);
      const from = picKey(e.b);
      const to = picKey(nb);
      map.set(from, to);
      if (Object.prototype.hasOwnProperty.call(this.radii, from)) this.radii[to] = this.radii[from];
      if (this.frames.has(from)) this.frames.add(to);
      this.queueSave(nb);
    }
    this.saveRadii();
    this.saveFrames();
    this.renderAll();
    this.runHooks('libchecks');
    settle(refreshMeta());
    return map;
  },

  // A copy of connector n with ends a and b: an end held on a copied element
  // holds its copy, a free end moves by off. With `free`, an end held on an
  // element not copied lets go where it is drawn and moves by off too.
  cloneLine(n, a, b, map, off = { x: 0, y: 0 }, free = false) {
    const c = deepCopy(n);
    c.id = nid();
    const drawn = free ? this.ends(n) : [];
    const end = (e, i) => {
      const o = deepCopy(e || {});
      if (typeof o.k === 'string' && !map.has(o.k) && drawn[i]) {
        for (const f of Object.keys(o)) delete o[f];
        o.x = drawn[i].x + off.x;
        o.y = drawn[i].y + off.y;
      } else if (typeof o.k === 'string') {
        if (map.has(o.k)) o.k = map.get(o.k);
      } else {
        o.x = num(o.x) + off.x;
        o.y = num(o.y) + off.y;
      }
      return o;
    };
    c.a = end(a, 0);
    c.b = end(b, 1);
    return c;
  },

  async duplicateSelected() {
    if (!this.selected.size || this.dupBusy) return;
    this.dupBusy = true;
    try {
      const keys = [...this.selected];
      const origin = this.selOrigin();
      let off = { x: DUP_OFFSET, y: DUP_OFFSET };
      const last = this.lastDup;
      if (last && last.keys.length === keys.length && keys.every((k) => last.keys.includes(k)) && origin) {
        const moved = { x: origin.x - last.origin.x, y: origin.y - last.origin.y };
        off = Math.abs(moved.x) + Math.abs(moved.y) > 1 ? moved : last.off;
      }
      this.remember();
      const pics = keys.filter(isPicKey).map((k) => this.item(k)).filter(Boolean);
      const map = await this.cloneImages(pics.map((b) => ({ b, x: num(b.x) + off.x, y: num(b.y) + off.y })));
      if (map === null) return;
      let z = this.topZ();
      for (const k of keys) {
        const n = this.node(k);
        if (!n || n.t === 'line') continue;
        const c = deepCopy(n);
        c.id = nid();
        c.x = num(n.x) + off.x;
        c.y = num(n.y) + off.y;
        c.z = ++z;
        this.nodes.push(c);
        map.set(k, c.id);
      }
      for (const k of keys) {
        const n = this.node(k);
        if (!n || n.t !== 'line') continue;
        // Held at both ends on elements that are not copied, a copy would
        // lie on it unseen: it is laid off by the step, free, as a free one's.
        const c = this.cloneLine(n, n.a, n.b, map, off, holdsOther(n.a, map) && holdsOther(n.b, map));
        c.z = ++z;
        this.nodes.push(c);
        map.set(k, c.id);
      }
      const copies = keys.map((k) => map.get(k)).filter(Boolean);
      this.renderAll();
      this.setSel(copies);
      this.lastDup = { keys: copies, origin: origin || { x: 0, y: 0 }, off };
      this.saveDoc();
    } finally {
      this.dupBusy = false;
    }
  },

  // At the first movement of a ⌥-drag. op.list: the moving elements, each
  // {k, x, y, z} (start position, stacking before the drag raised it) or, for
  // a connector, {k, a, b} (copies of its ends at the start).
  altCopy(op) {
    op.altOrigin = this.selOrigin();
    const map = new Map();
    const fresh = new Set();
    let changed = false;
    for (const m of op.list) {
      const n = this.node(m.k);
      if (!n || n.t === 'line') continue;
      const c = deepCopy(n);
      c.id = nid();
      c.x = m.x;
      c.y = m.y;
      c.z = m.z;
      this.nodes.push(c);
      this.drawNode(c);
      map.set(m.k, c.id);
      fresh.add(c.id);
    }
    const moving = new Set(op.list.map((m) => m.k));
    const newLines = [];
    for (const m of op.list) {
      const n = this.node(m.k);
      // Held at both ends on elements that stay, it stays too: a copy left
      // behind would lie on it unseen.
      if (!n || n.t !== 'line' || (holdsOther(m.a, moving) && holdsOther(m.b, moving))) continue;
      const c = this.cloneLine(n, m.a, m.b, map);
      this.nodes.push(c);
      newLines.push({ c, a: m.a, b: m.b });
      fresh.add(c.id);
    }
    const handOver = (mp) => {
      for (const n of this.lines()) {
        if (moving.has(n.id) || fresh.has(n.id)) continue;
        for (const end of [n.a, n.b]) {
          if (end && typeof end.k === 'string' && mp.has(end.k)) {
            end.k = mp.get(end.k);
            changed = true;
          }
        }
      }
    };
    handOver(map);
    this.drawLines();
    const pics = op.list.filter((m) => isPicKey(m.k) && this.item(m.k))
      .map((m) => ({ b: this.item(m.k), x: m.x, y: m.y, z: m.z }));
    if (pics.length) {
      op.altPending = this.cloneImages(pics).then((pm) => {
        if (!pm) return;
        for (const { c, a, b } of newLines) {
          if (a && typeof a.k === 'string' && pm.has(a.k)) c.a.k = pm.get(a.k);
          if (b && typeof b.k === 'string' && pm.has(b.k)) c.b.k = pm.get(b.k);
        }
        handOver(pm);
        this.drawLines();
        this.saveDoc();
      });
    }
    if (fresh.size || changed) this.saveDoc();
  },

  // After a ⌥-drag that moved: ⌘D repeats its step.
  altCopyEnd(op) {
    const o = this.selOrigin();
    if (!op.altOrigin || !o) return;
    this.lastDup = { keys: [...this.selected], origin: op.altOrigin, off: { x: o.x - op.altOrigin.x, y: o.y - op.altOrigin.y } };
  },

  restack(keys, z0, step) {
    let z = z0;
    let nodes = false;
    for (const k of keys) {
      const b = this.item(k);
      if (b) {
        b.z = z;
        this.placeItem(b);
        this.queueSave(b);
      } else {
        const n = this.node(k);
        if (n) {
          n.z = z;
          nodes = true;
          if (n.t !== 'line') this.drawNode(n);
        }
      }
      z += step;
    }
    if (nodes || keys.length) this.saveDoc();
  },

  toFront() {
    if (!this.selected.size) return;
    this.remember();
    this.restack([...this.selected], this.topZ() + 1, 1);
  },

  toBack() {
    if (!this.selected.size) return;
    this.remember();
    let low = 0;
    for (const b of this.items) low = Math.min(low, num(b.z));
    for (const n of this.nodes) low = Math.min(low, num(n.z));
    this.restack([...this.selected].reverse(), low - 1, -1);
  },

  toggleLock() {
    const keys = [...this.selected];
    if (!keys.length) return;
    const lock = !keys.every((k) => this.isLocked(k));
    for (const k of keys) {
      if (lock) this.locks.add(k);
      else this.locks.delete(k);
    }
    this.saveLocks();
    this.drawSel();
    if (lock) toast('Locked', { sub: 'It won’t move by accident.' });
    else toast('Unlocked');
  },

  recolorSelected(c) {
    const list = [...this.selected].map((k) => this.node(k)).filter((n) => n && (n.t === 'note' || n.t === 'shape' || n.t === 'stack'));
    if (!list.length) return;
    this.remember();
    for (const n of list) {
      n.color = c;
      this.drawNode(n);
    }
    this.saveDoc();
  },

  /* ---- quick create ---- */

  quickSpot(s, side) {
    const d = SIDES[side];
    const base = { x: s.x + d.x * (s.w + QUICK_GAP), y: s.y + d.y * (s.h + QUICK_GAP), w: s.w, h: s.h };
    const others = [];
    for (const b of this.items) others.push(this.boxOf(picKey(b)));
    for (const n of this.nodes) if (n.t !== 'line') others.push(this.boxOf(n.id));
    return quickPlace(base, side, others.filter(Boolean));
  },

  quickAdd(k, side) {
    const n = this.node(k);
    if (!n || n.t === 'line') return;
    this.remember();
    const spot = this.quickSpot(this.boxOf(k), side);
    const c = deepCopy(n);
    c.id = nid();
    c.text = '';
    c.x = spot.x;
    c.y = spot.y;
    c.z = this.topZ() + 1;
    this.nodes.push(c);
    this.drawNode(c);
    const look = this.lineDefaults();
    const line = { id: nid(), t: 'line', z: c.z + 1, a: { k, side }, b: { k: c.id, side: OPPOSITE[side] }, route: 'elbow' };
    line.cap1 = look.cap1 && look.cap1 !== 'none' ? look.cap1 : 'line';
    for (const f of ['color', 'dash', 'sw', 'cap0']) if (look[f] !== undefined) line[f] = look[f];
    this.nodes.push(line);
    this.hideGhost();
    this.drawLines();
    this.setSel([c.id]);
    this.saveDoc();
  },
});

// Where a quick copy goes: beyond the side, slid along it in steps of h + 40
// (sides e, w) or w + 40 (n, s) to +1, −1, +2, … +4 steps while it comes
// within 20 of another box; the seventh try is kept anyway.
function quickPlace(base, side, others) {
  const along = side === 'e' || side === 'w' ? { x: 0, y: base.h + 40 } : { x: base.w + 40, y: 0 };
  const clear = (b) => others.every((o) => b.x + b.w + QUICK_CLEAR <= o.x || o.x + o.w + QUICK_CLEAR <= b.x || b.y + b.h + QUICK_CLEAR <= o.y || o.y + o.h + QUICK_CLEAR <= b.y);
  if (clear(base)) return base;
  let spot = base;
  for (const k of [1, -1, 2, -2, 3, -3, 4]) {
    spot = { x: base.x + k * along.x, y: base.y + k * along.y, w: base.w, h: base.h };
    if (clear(spot)) return spot;
  }
  return spot;
}
