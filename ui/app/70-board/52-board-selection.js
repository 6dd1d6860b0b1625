/* ==========================================================================
   Whiteboard selection: the selection set, the selection box with its
   handles (resize, turn zones, corner-radius and quick-create dots), and
   picture frames
   ========================================================================== */

const CORNERS = ['nw', 'ne', 'sw', 'se'];

Object.assign(Board, {
  isLine(k) {
    const n = this.node(k);
    return !!n && n.t === 'line';
  },

  // The selected keys whose element is still on the board: a key can outlive
  // its element until the next redraw (a picture trashed in the viewer).
  selKeys() {
    return [...this.selected].filter((k) => this.isLine(k) || this.boxOf(k));
  },

  // The box around the selected elements other than connectors: one element
  // alone in its own (turned) frame, several in the upright box around them.
  selBox() {
    // While a move drags the selection, its box is the one it had at the
    // start, carried along: nothing in it changes shape.
    const op = this.op;
    if (op && op.kind === 'move' && op.box0 && op.shift) {
      return { ...op.box0, x: op.box0.x + op.shift.dx, y: op.box0.y + op.shift.dy };
    }
    const present = this.selKeys();
    const keys = present.filter((k) => !this.isLine(k));
    if (!keys.length) return null;
    if (present.length === 1) {
      const b = this.boxOf(keys[0]);
      return { x: b.x, y: b.y, w: b.w, h: b.h, n: 1, r: this.rotOf(keys[0]) };
    }
    const u = unionBox(keys.map((k) => turnedBox(this.boxOf(k), this.rotOf(k))));
    return { ...u, n: keys.length, r: 0 };
  },

  // The one selected element, when it stands alone and is not locked.
  soleKey() {
    if (this.readOnly) return null;
    const keys = this.selKeys();
    if (keys.length !== 1) return null;
    const k = keys[0];
    return this.isLine(k) || this.isLocked(k) ? null : k;
  },

  drawSel() {
    if (!this.root) return;
    const box = this.selBox();
    let el = this.selEl;
    if (!box) {
      if (el) el.remove();
      this.selEl = null;
      this.drawCtx();
      return;
    }
    if (!el || !el.isConnected) {
      el = document.createElement('div');
      el.className = 'bsel';
      el.innerHTML = CORNERS.map((c) => `<div class="bsel-turn" data-corner="${c}"></div><div class="bsel-rs" data-corner="${c}"></div>`
        + `<div class="bsel-rad" data-corner="${c}" title="Corner radius"></div>`).join('')
        + Object.keys(SIDES).map((s) => `<div class="bsel-quick" data-side="${s}"></div>`).join('');
      this.canvas.after(el);
      this.selEl = el;
      el._rot = null;
    }
    const sole = this.soleKey();
    const n = sole ? this.node(sole) : null;
    const isRect = !!n && n.t === 'shape' && (n.shape || 'rect') === 'rect';
    el.classList.toggle('single', !!sole);
    const keys = this.selKeys();
    el.classList.toggle('turnable', !this.readOnly && keys.some((k) => !this.isLine(k) && !this.isLocked(k)));
    el.classList.toggle('roundable', !!sole && (isPicKey(sole) || isRect));
    el.classList.toggle('quick', !!n && (n.t === 'shape' || n.t === 'note'));
    const z = this.zoom;
    const left = Math.round(this.pan.x + box.x * z);
    const top = Math.round(this.pan.y + box.y * z);
    const st = el.style;
    st.left = left + 'px';
    st.top = top + 'px';
    st.width = Math.round(this.pan.x + (box.x + box.w) * z) - left + 'px';
    st.height = Math.round(this.pan.y + (box.y + box.h) * z) - top + 'px';
    st.transform = box.r ? `rotate(${box.r}deg)` : '';
    const rr = Math.round(box.r || 0);
    if (el._rot !== rr) {
      el._rot = rr;
      for (const t of el.querySelectorAll('.bsel-turn')) t.style.cursor = rotCursor(t.dataset.corner, rr);
    }
    let r = '4px';
    let radius = 0;
    if (box.n > 1 || keys.length > 1) r = '8px';
    else {
      const k = keys[0];
      const one = this.node(k);
      if (isPicKey(k) || (one && one.t === 'shape' && (one.shape || 'rect') === 'rect')) {
        radius = this.radiusOf(k);
        r = r1(radius * z) + 'px';
      } else if (one && one.t === 'stamp') r = STAMPS[one.stamp] ? '50%' : '10px';
      else if (one && one.t === 'shape' && one.shape === 'ellipse') r = '50%';
    }
    st.setProperty('--r', r);
    st.setProperty('--ri', r1(0.3 * radius * z) + 'px');
    this.drawCtx();
  },

  // Marks on the elements, connectors, the box and the bar follow the selection.
  markSel() {
    for (const [k, el] of this.els) el.classList.toggle('selected', this.selected.has(k));
    this.drawLines();
    this.drawSel();
  },

  setSel(keys) {
    this.selected = new Set(keys);
    this.markSel();
  },

  toggleSel(k, additive) {
    if (!additive) {
      this.setSel([k]);
      return;
    }
    const next = new Set(this.selected);
    if (next.has(k)) next.delete(k);
    else next.add(k);
    this.setSel(next);
  },

  /* ---- frames (not part of the undo history) ---- */

  toggleFrame() {
    const pics = [...this.selected].filter((k) => isPicKey(k) && this.item(k));
    if (!pics.length) return;
    const all = pics.every((k) => this.frames.has(k));
    for (const k of pics) {
      if (all) this.frames.delete(k);
      else this.frames.add(k);
      this.placeItem(this.item(k));
    }
    this.saveFrames();
    this.drawCtx();
  },
});

Board.hooks.render.push(function selOnRender() {
  this.drawSel();
});
Board.hooks.view.push(function selOnView() {
  if (this.selected.size) this.drawSel();
});
Board.hooks.unmount.push(function selOnUnmount() {
  this.selEl = null;
});
