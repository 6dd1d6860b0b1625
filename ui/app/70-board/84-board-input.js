/* ==========================================================================
   Whiteboard pointer input: one drag at a time (move, resize, corner
   radius, quick create, connector ends and bends, marquee, a note pulled
   off the pad; turns and tool drags come from their own sections), the
   lean of dragged pictures, hovering and double-clicks
   ========================================================================== */

const MOVE_START = 0.5;
const QUICK_DRAG = 5;
const RESIZE_MIN = { picture: 60, stack: 120, note: 60, text: 16 };
const TILT_SCALE = 1.04;

// What a board press belongs to when it is not the board's.
const BOARD_CHROME = '.bglass, .bglass-panel, .blib, .bpop, .bcpop, .bctx, .bhead, .bdrag, .bshare-pop';

// The new box of a resized element: the corner opposite the dragged one
// stays where it is on the board, turned with the element.
// s: {x, y, w, h, rot, corner, keep (ratio to keep or 0), min: [w, h]}.
function resizeBox(s, dx, dy) {
  const th = (num(s.rot) * Math.PI) / 180;
  const cos = Math.cos(th);
  const sin = Math.sin(th);
  const lx = dx * cos + dy * sin;
  const ly = -dx * sin + dy * cos;
  const east = s.corner.includes('e');
  const south = s.corner.includes('s');
  let w = east ? s.w + lx : s.w - lx;
  let h = south ? s.h + ly : s.h - ly;
  if (s.keep) {
    const byH = h / s.keep;
    w = Math.abs(byH - s.w) > Math.abs(w - s.w) ? byH : w;
    w = Math.max(s.min[0], w);
    h = w * s.keep;
  } else {
    w = Math.max(s.min[0], w);
    h = Math.max(s.min[1], h);
  }
  // The opposite corner, relative to the centre, before and after.
  const ox = east ? -1 : 1;
  const oy = south ? -1 : 1;
  const c0 = { x: s.x + s.w / 2, y: s.y + s.h / 2 };
  const rotv = (x, y) => ({ x: x * cos - y * sin, y: x * sin + y * cos });
  const o0 = rotv((ox * s.w) / 2, (oy * s.h) / 2);
  const O = { x: c0.x + o0.x, y: c0.y + o0.y };
  const o1 = rotv((ox * w) / 2, (oy * h) / 2);
  const c = { x: O.x - o1.x, y: O.y - o1.y };
  return { x: c.x - w / 2, y: c.y - h / 2, w, h };
}

// The radius change of a corner dot dragged by (dx, dy): half the movement
// along the corner's diagonal, towards the centre.
function radiusStep(corner, dx, dy) {
  if (corner === 'nw') return (dx + dy) / 2;
  if (corner === 'ne') return (-dx + dy) / 2;
  if (corner === 'sw') return (dx - dy) / 2;
  return (-dx - dy) / 2;
}

Object.assign(Board, {
  op: null,
  spaceHand: false,

  bind() {
    const root = this.root;
    this.onDown = (e) => this.pointerDown(e);
    this.onMove = (e) => this.pointerMove(e);
    this.onUp = (e) => this.pointerUp(e);
    this.onDbl = (e) => this.doubleClick(e);
    this.onMenu = (e) => this.contextMenu(e);
    root.addEventListener('pointerdown', this.onDown);
    root.addEventListener('pointermove', this.onMove);
    root.addEventListener('pointerup', this.onUp);
    root.addEventListener('pointercancel', this.onUp);
    this.onLostCapture = () => this.endDrag();
    root.addEventListener('lostpointercapture', this.onLostCapture);
    root.addEventListener('dblclick', this.onDbl);
    root.addEventListener('contextmenu', this.onMenu);
    root.addEventListener('pointerleave', () => this.padHover(null));
  },

  // The key of the element that a page element belongs to, or null.
  hitKey(t) {
    const holder = t && t.closest && t.closest('[data-k]');
    if (!holder || !this.root.contains(holder)) return null;
    if (holder.closest('.bl-handles, .bports')) return null;
    const k = holder.dataset.k;
    return this.item(k) || this.node(k) ? k : null;
  },

  hitKeyAt(x, y) {
    return this.hitElementAt(x, y);
  },

  pointerDown(e) {
    const t = e.target;
    if (this.op || !this.root) return;
    if (t.closest(BOARD_CHROME)) return;
    if (editingBox(t.closest('.btext, .blabel') || null)) return;
    if (e.button !== 0) return;
    const editing = this.editingEl();
    if (editing) editing.blur();
    this.closePop();
    const p = this.toCanvas(e.clientX, e.clientY);
    let op = null;
    if (this.readOnly) {
      // Nothing moves or changes: a press selects, or starts a marquee.
      const k = this.hitKey(t) || (t.closest('.bsel') && [...this.selected][0]) || null;
      if (!k) op = this.marqueeOp(e, p);
      else if (!this.selected.has(k) || e.shiftKey) this.toggleSel(k, e.shiftKey);
    } else if (['note', 'text', 'stamp', 'shape'].includes(this.tool)) {
      op = this.toolPress(e);
    } else {
      const quick = t.closest('.bsel-quick');
      const end = t.closest('.bl-end');
      const bend = t.closest('.bl-bend');
      const turnZone = t.closest('.bsel-turn');
      const rad = t.closest('.bsel-rad');
      const rs = t.closest('.bsel-rs');
      const pad = !e.shiftKey && t.closest('.bpad-pad');
      const sole = this.soleKey();
      if (quick && this.selected.size === 1) op = this.quickOp(e, [...this.selected][0], quick.dataset.side);
      else if (end) op = this.lineEndOp(e, end.dataset.k, end.dataset.end);
      else if (bend) op = this.lineBendOp(e, bend.dataset.k);
      else if (turnZone) op = this.startTurn(e, turnZone.dataset.corner);
      else if (rad && sole) op = this.radiusOp(e, sole, rad.dataset.corner);
      else if (pad && this.hitKey(pad)) op = this.padOp(e, this.hitKey(pad), pad);
      else if (rs && sole) op = this.resizeOp(e, sole, rs.dataset.corner);
      else {
        let k = this.hitKey(t);
        if (!k && t.closest('.bsel') && this.selected.size) k = [...this.selected][0];
        op = k ? this.moveOp(e, k) : this.marqueeOp(e, p);
      }
    }
    if (!op) return;
    e.preventDefault();
    this.pressTakesFocus();
    op.start = op.start || { x: e.clientX, y: e.clientY };
    this.op = op;
    try {
      this.root.setPointerCapture(e.pointerId);
    } catch (err) { /* a synthetic press has no pointer to capture */ }
  },

  // A press the board takes (its default prevented) still moves the focus
  // off what held it, as any press on the canvas does: a button clicked
  // before would otherwise keep it, and Enter or Space press it again.
  pressTakesFocus() {
    const f = document.activeElement;
    if (f && f !== document.body && f.blur) f.blur();
  },

  pointerMove(e) {
    const op = this.op;
    if (!op) {
      if (!e.buttons) this.hover(e);
      return;
    }
    // The release went elsewhere (the window manager took the pointer): the
    // drag ends where it was last seen, as if released there.
    if (!e.buttons && e.pointerType === 'mouse') {
      this.endDrag();
      return;
    }
    op.last = e;
    op.move(e);
  },

  pointerUp(e) {
    const op = this.op;
    if (!op) return;
    this.op = null;
    this.root.classList.remove('panning', 'busy', 'moving');
    this.drawGuides(null);
    for (const el of this.els.values()) el.classList.remove('attach');
    this.drawSel();
    op.end(e);
  },

  // Ends the drag held (a pan included) as its release would, where the
  // pointer was last seen: when the release will never come, or the board
  // is taken away under it.
  endDrag() {
    if (this.panEnd) this.panEnd();
    const op = this.op;
    if (!op) return;
    const at = op.last || op.start;
    this.pointerUp(op.last || { clientX: at.x, clientY: at.y });
  },

  /* ---- moving ---- */

  moveOp(e, k, { pulled = false } = {}) {
    const additive = e.shiftKey;
    const wasSole = this.selected.size === 1 && this.selected.has(k) && !additive;
    if (!this.selected.has(k) || additive) this.toggleSel(k, additive);
    this.remember();
    let z = this.topZ();
    const list = [];
    for (const key of this.selected) {
      if (this.isLocked(key)) continue;
      const b = this.item(key);
      const n = b ? null : this.node(key);
      if (b) {
        list.push({ k: key, x: num(b.x), y: num(b.y), z: num(b.z) });
        b.z = ++z;
        this.placeItem(b);
      } else if (n && n.t === 'line') {
        list.push({ k: key, a: deepCopy(n.a || {}), b: deepCopy(n.b || {}) });
      } else if (n) {
        list.push({ k: key, x: num(n.x), y: num(n.y), z: num(n.z) });
        n.z = ++z;
        this.drawNode(n);
      }
    }
    this.root.classList.add('busy');
    const start = { x: e.clientX, y: e.clientY };
    // Connectors are redrawn only where they follow what moves.
    const touched = new Set(list.map((m) => m.k));
    const op = {
      kind: 'move', list, start, moved: false, alt: false,
      move: (ev) => {
        const dx = (ev.clientX - start.x) / this.zoom;
        const dy = (ev.clientY - start.y) / this.zoom;
        if (!op.moved) {
          if (Math.abs(dx) + Math.abs(dy) <= MOVE_START) return;
          op.moved = true;
          if (ev.altKey && !pulled) {
            op.alt = true;
            this.altCopy(op);
          }
          this.startTilt(op);
          this.liftMoved(op);
          this.root.classList.add('moving');
          this.snapPrep(op);
          // Only the whole selection moves (locked elements stay): then its box moves with it.
          op.box0 = list.length === this.selected.size && !op.alt ? this.selBox() : null;
        }
        this.tiltMove(op, ev);
        const s = this.snapMove(op, dx, dy, isMod(ev));
        op.shift = s;
        for (const m of list) {
          const b = this.item(m.k);
          if (b) {
            b.x = m.x + s.dx;
            b.y = m.y + s.dy;
            this.shiftEl(m.k);
            continue;
          }
          const n = this.node(m.k);
          if (!n) continue;
          if (n.t === 'line') {
            for (const end of ['a', 'b']) {
              if (m[end] && typeof m[end].k !== 'string') n[end] = { ...m[end], x: num(m[end].x) + s.dx, y: num(m[end].y) + s.dy };
            }
          } else {
            n.x = m.x + s.dx;
            n.y = m.y + s.dy;
            this.shiftEl(m.k);
          }
        }
        // The selection box and the bar are hidden while a move runs
        // (classes moving and busy): the release draws them where they end.
        this.drawLines(touched);
      },
      end: (ev) => {
        this.settleMoved(op);
        this.endTilt(op);
        if (op.alt && op.moved) this.altCopyEnd(op);
        if (op.onEnd) {
          op.onEnd(op);
          return;
        }
        if (!op.moved) this.forget();
        let nodes = false;
        for (const m of list) {
          const b = this.item(m.k);
          if (b) this.queueSave(b);
          else if (this.node(m.k)) nodes = true;
        }
        if (nodes) this.saveDoc();
        if (!op.moved && wasSole) {
          const n = this.node(k);
          if (n && TEXT_TYPES.includes(n.t)) this.editText(n, false, { x: ev.clientX, y: ev.clientY });
        }
      },
    };
    return op;
  },

  // While a move drags them, the moving elements each get a layer of their
  // own (class dragged), so a frame moves them instead of painting them.
  liftMoved(op) {
    op.lifted = [];
    for (const m of op.list) {
      const el = this.els.get(m.k);
      if (!el || this.isLine(m.k)) continue;
      el.classList.add('dragged');
      op.lifted.push(m.k);
    }
  },

  // At the end of a move: each moved element laid out where it now stands.
  settleMoved(op) {
    for (const k of op.lifted || []) {
      const el = this.els.get(k);
      if (!el) continue;
      el.classList.remove('dragged');
      const b = this.item(k);
      if (b) this.placeItem(b);
      else {
        const n = this.node(k);
        if (n) this.drawNode(n);
      }
    }
    op.lifted = null;
  },

  /* ---- the lean of dragged pictures ---- */

  startTilt(op) {
    const els = op.list.filter((m) => isPicKey(m.k)).map((m) => this.els.get(m.k)).filter(Boolean);
    if (!els.length) return;
    // The pictures' own images, found once: each frame writes their lean only when it changed.
    const imgs = els.map((el) => el.querySelector('img')).filter(Boolean);
    const t = { els, vx: 0, vy: 0, sx: 0, sy: 0, s: 1, last: null, raf: 0, tf: '' };
    op.tilt = t;
    for (const el of els) el.classList.add('lifted');
    for (const img of imgs) img.style.transition = 'none';
    const frame = () => {
      t.sx += (t.vx - t.sx) * 0.2;
      t.sy += (t.vy - t.sy) * 0.2;
      t.vx *= 0.86;
      t.vy *= 0.86;
      t.s += (TILT_SCALE - t.s) * 0.2;
      const lean = clamp(0.012 * t.sx, -9, 9);
      const rx = clamp(-0.014 * t.sy, -14, 14);
      const ry = clamp(0.014 * t.sx, -14, 14);
      // Far out, where the canvas is no layer, the lean stays flat: a 3D turn would make one.
      const turn = this.layered ? `perspective(900px) rotateX(${rx.toFixed(2)}deg) rotateY(${ry.toFixed(2)}deg) ` : '';
      const tf = `${turn}rotate(${lean.toFixed(2)}deg) scale(${t.s.toFixed(3)})`;
      if (tf !== t.tf) {
        t.tf = tf;
        for (const img of imgs) img.style.transform = tf;
      }
      t.raf = requestAnimationFrame(frame);
    };
    t.raf = requestAnimationFrame(frame);
  },

  tiltMove(op, ev) {
    const t = op.tilt;
    if (!t) return;
    const now = ev.timeStamp || performance.now();
    if (t.last) {
      const dt = Math.max(8, now - t.last.t) / 1000;
      t.vx = (ev.clientX - t.last.x) / dt;
      t.vy = (ev.clientY - t.last.y) / dt;
    }
    t.last = { x: ev.clientX, y: ev.clientY, t: now };
  },

  endTilt(op) {
    const t = op.tilt;
    if (!t) return;
    op.tilt = null;
    cancelAnimationFrame(t.raf);
    for (const el of t.els) {
      el.classList.remove('lifted');
      const img = el.querySelector('img');
      if (!img) continue;
      img.style.transition = this.layered ? 'transform 0.55s cubic-bezier(.3,1.4,.5,1)' : 'none';
      img.style.transform = '';
    }
  },

  /* ---- resizing and corner radius ---- */

  resizeOp(e, k, corner) {
    const b0 = this.boxOf(k);
    if (!b0) return null;
    const pic = this.item(k);
    const n = pic ? null : this.node(k);
    const t = pic ? 'picture' : n.t;
    const keepAlways = pic || ['stack', 'note', 'stamp', 'text'].includes(t);
    const ratio = t === 'stack' ? PAD_H / PAD_W : b0.h / Math.max(1, b0.w);
    const min = RESIZE_MIN[t] || 28;
    const r0 = this.radiusOf(k);
    const rounded = pic ? true : t === 'shape' && num(n.radius) > 0;
    const fs0 = t === 'text' ? num(n.fs, 24) : 0;
    this.remember();
    this.root.classList.add('busy');
    const start = { x: e.clientX, y: e.clientY };
    const base = { ...b0, rot: this.rotOf(k), corner };
    return {
      kind: 'resize',
      move: (ev) => {
        const dx = (ev.clientX - start.x) / this.zoom;
        const dy = (ev.clientY - start.y) / this.zoom;
        const keep = keepAlways || ev.shiftKey ? ratio : 0;
        const box = resizeBox({ ...base, keep, min: keep ? [min, 0] : [40, 30] }, dx, dy);
        if (rounded) {
          const f = Math.min(box.w / Math.max(1, b0.w), box.h / Math.max(1, b0.h));
          const r = r1(clamp(r0 * f, 0, Math.min(box.w, box.h) / 2));
          if (pic) this.radii[k] = r;
          else n.radius = r;
        }
        if (pic) {
          Object.assign(pic, { x: box.x, y: box.y, w: box.w });
          this.placeItem(pic);
        } else if (t === 'text') {
          Object.assign(n, { x: box.x, y: box.y, fs: r1(clamp((fs0 * box.w) / Math.max(1, b0.w), 8, 240)) });
          this.drawNode(n);
        } else {
          Object.assign(n, { x: box.x, y: box.y, w: box.w, h: box.h });
          this.drawNode(n);
        }
        this.drawLines();
        this.drawSel();
      },
      end: () => {
        if (pic) {
          this.queueSave(pic);
          if (rounded) this.saveRadii();
        } else this.saveDoc();
        this.drawLines();
      },
    };
  },

  radiusOp(e, k, corner) {
    const pic = this.item(k);
    const n = pic ? null : this.node(k);
    if (!pic && !(n && n.t === 'shape' && (n.shape || 'rect') === 'rect')) return null;
    const box = this.boxOf(k);
    const r0 = this.radiusOf(k);
    this.remember();
    this.root.classList.add('busy');
    const start = { x: e.clientX, y: e.clientY };
    return {
      kind: 'radius',
      move: (ev) => {
        const ch = radiusStep(corner, (ev.clientX - start.x) / this.zoom, (ev.clientY - start.y) / this.zoom);
        const r = Math.round(clamp(r0 + ch, 0, Math.min(box.w, box.h) / 2));
        if (pic) {
          this.radii[k] = r;
          this.placeItem(pic);
        } else {
          n.radius = r;
          this.drawNode(n);
        }
        this.drawSel();
      },
      end: () => {
        if (pic) this.saveRadii();
        else if (num(n.radius) !== r0) this.saveDoc();
      },
    };
  },

  /* ---- quick create, connector ends and bends ---- */

  quickOp(e, k, side) {
    const start = { x: e.clientX, y: e.clientY };
    let line = null;
    return {
      kind: 'quick',
      move: (ev) => {
        if (!line) {
          if (Math.hypot(ev.clientX - start.x, ev.clientY - start.y) <= QUICK_DRAG) return;
          this.hideGhost();
          const p = this.toCanvas(ev.clientX, ev.clientY);
          line = this.create('line', p, { a: { k, side }, b: { x: p.x, y: p.y }, route: 'elbow' });
        }
        this.dragLineEnd(line, 'b', ev, k);
      },
      end: () => {
        if (!line) {
          this.quickAdd(k, side);
          return;
        }
        this.hidePorts();
        this.setSel([line.id]);
        this.saveDoc();
      },
    };
  },

  // Moves one connector end to what lies under the pointer, or to the point.
  dragLineEnd(n, end, ev, skip) {
    const hold = this.attachAt(ev.clientX, ev.clientY, skip, isMod(ev));
    const q = this.toCanvas(ev.clientX, ev.clientY);
    n[end] = hold ? { ...hold } : { x: q.x, y: q.y };
    if (hold) this.showPorts(hold.k, hold.side);
    else this.hidePorts();
    this.drawLines();
  },

  lineEndOp(e, k, end) {
    const n = this.node(k);
    if (!n || n.t !== 'line') return null;
    this.remember();
    const other = end === 'a' ? n.b : n.a;
    const skip = other && typeof other.k === 'string' ? other.k : null;
    return {
      kind: 'line-end',
      move: (ev) => this.dragLineEnd(n, end, ev, skip),
      end: () => {
        this.hidePorts();
        this.drawLines();
        this.saveDoc();
      },
    };
  },

  lineBendOp(e, k) {
    const n = this.node(k);
    if (!n || n.t !== 'line') return null;
    this.remember();
    const b0 = n.bend ? { x: num(n.bend.x), y: num(n.bend.y) } : { x: 0, y: 0 };
    const start = { x: e.clientX, y: e.clientY };
    return {
      kind: 'line-bend',
      move: (ev) => {
        n.bend = { x: b0.x + (ev.clientX - start.x) / this.zoom, y: b0.y + (ev.clientY - start.y) / this.zoom };
        this.drawLines();
        this.placeCtx();
      },
      end: () => {
        this.drawCtx();
        this.saveDoc();
      },
    };
  },

  /* ---- marquee ---- */

  marqueeOp(e, p0) {
    const base = e.shiftKey ? [...this.selected] : [];
    this.setSel(base);
    const r = this.rect();
    const el = document.createElement('div');
    el.className = 'bmarquee';
    const start = { x: e.clientX, y: e.clientY };
    return {
      kind: 'marquee',
      move: (ev) => {
        if (!el.isConnected) this.root.appendChild(el);
        const x1 = Math.min(start.x, ev.clientX) - r.left;
        const y1 = Math.min(start.y, ev.clientY) - r.top;
        Object.assign(el.style, {
          left: x1 + 'px', top: y1 + 'px',
          width: Math.abs(ev.clientX - start.x) + 'px', height: Math.abs(ev.clientY - start.y) + 'px',
        });
        const p1 = this.toCanvas(ev.clientX, ev.clientY);
        const m = { x: Math.min(p0.x, p1.x), y: Math.min(p0.y, p1.y), x2: Math.max(p0.x, p1.x), y2: Math.max(p0.y, p1.y) };
        const hits = new Set(base);
        const keys = this.items.map(picKey).concat(this.nodes.map((n) => n.id));
        for (const k of keys) {
          const b = this.isLine(k) ? this.boxOf(k) : this.aabbOf(k);
          if (b && b.x < m.x2 && b.x + b.w > m.x && b.y < m.y2 && b.y + b.h > m.y) hits.add(k);
        }
        this.setSel(hits);
      },
      end: () => el.remove(),
    };
  },

  /* ---- a note pulled off the pad ---- */

  padOp(e, padKey, padEl) {
    const pad = this.node(padKey);
    if (!pad) return null;
    const r = padEl.getBoundingClientRect();
    const tl = this.toCanvas(r.left, r.top);
    const side = Math.round(r.width / this.zoom);
    const note = this.create('note', tl, { x: tl.x, y: tl.y, w: side, h: side, color: pad.color || this.opts.color });
    const depth = this.undoStack.length;
    this.setSel([note.id]);
    const op = this.moveOp(e, note.id, { pulled: true });
    // The move took a second step: the note's creation is the one kept.
    if (this.undoStack.length > depth) this.forget();
    op.onEnd = (o) => {
      if (!o.moved) {
        this.nodes = this.nodes.filter((x) => x !== note);
        this.forget();
        this.renderAll();
        this.setSel([padKey]);
        return;
      }
      this.saveDoc();
      this.editText(note, true);
    };
    return op;
  },

  /* ---- hovering ---- */

  hover(e) {
    if (this.tool === 'shape' && LINE_KINDS.includes(this.opts.shape)) {
      const hold = e.target.closest && !e.target.closest(BOARD_CHROME) ? this.attachAt(e.clientX, e.clientY) : null;
      if (hold) this.showPorts(hold.k, hold.side);
      else this.hidePorts();
    }
    const pad = e.target.closest && e.target.closest('.bn-stack');
    this.padHover(pad ? pad.dataset.k : null);
  },

  // A pad under the pointer lifts its top sheet's corner; leaving lets it settle.
  padHover(k) {
    if (this.hoverPad === k) return;
    const prev = this.hoverPad;
    this.hoverPad = k;
    if (prev) this.curlPad(prev, 0);
    if (k) this.curlPad(k, 1);
  },

  // Eases a pad's curl from where it stands to `to` (0 at rest, 1 lifted)
  // over 460 ms × max(0.35, the distance to go), ease-out without overshoot,
  // redrawing the sheet and the curl every frame.
  curlPad(k, to) {
    const el = this.els.get(k);
    const art = el && el.querySelector('.bpad-art');
    const sheet = art && art.querySelector('.pad-sheet');
    const curl = art && art.querySelector('.pad-curl');
    if (!sheet || !curl) return;
    const from = art._curl ? art._curl.t : 0;
    const run = { t: from, to, start: performance.now(), dur: 460 * Math.max(0.35, Math.abs(to - from)) };
    art._curl = run;
    const step = () => {
      if (art._curl !== run) return;
      const p = clamp((performance.now() - run.start) / run.dur, 0, 1);
      run.t = from + (to - from) * (1 - (1 - p) ** 3);
      const d = padPaths(run.t);
      sheet.setAttribute('d', d.sheet);
      curl.setAttribute('d', d.curl);
      if (p < 1) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  },

  /* ---- double-click ---- */

  doubleClick(e) {
    let t = e.target;
    // The press before it captured the pointer on the board, so an engine may
    // aim the double-click at the board itself: take what lies under it.
    if (t === this.root) t = document.elementFromPoint(e.clientX, e.clientY) || t;
    if (!this.root || t.closest(BOARD_CHROME)) return;
    if (editingBox(t.closest('.btext, .blabel') || null)) return;
    if (this.readOnly) {
      const k = this.hitKey(t);
      if (k && isPicKey(k)) this.openPicture(k);
      return;
    }
    const bend = t.closest('.bl-bend');
    if (bend) {
      const n = this.node(bend.dataset.k);
      if (!n) return;
      this.remember();
      delete n.bend;
      this.drawLines();
      this.placeCtx();
      this.saveDoc();
      return;
    }
    const k = this.hitKey(t);
    const n = k ? this.node(k) : null;
    if (n && n.t === 'line') {
      this.editLabel(n);
      return;
    }
    if (k && isPicKey(k)) {
      this.openPicture(k);
      return;
    }
    if (n && n.t !== 'stamp') {
      if (TEXT_TYPES.includes(n.t)) this.editText(n, false);
      return;
    }
    if (!k && this.tool === 'select') {
      const p = this.toCanvas(e.clientX, e.clientY);
      const text = this.create('text', p);
      this.setSel([text.id]);
      this.saveDoc();
      this.editText(text);
    }
  },

  // The viewer on the board's pictures, in board order, flying from and back
  // to the picture on the board; after a removal it takes them again while
  // this board is open.
  openPicture(k) {
    const pictures = () => this.items.filter((b) => b.item).map((b) => b.item);
    const list = pictures();
    const b = this.item(k);
    const i = b ? list.indexOf(b.item) : -1;
    if (i < 0) return;
    const id = this.id;
    Viewer.open(list, i, (it) => {
      const pl = this.items.find((x) => x.item && x.item.id === it.id);
      return pl ? this.els.get(picKey(pl)) || null : null;
    }, () => (this.root && this.id === id ? pictures() : null));
  },
});

Board.hooks.mount.push(function inputOnMount() {
  this.bind();
  // Space released in another window never reaches this one: leaving the
  // window ends the hand, or every later press would pan.
  this.onLeaveWindow = () => {
    this.spaceHand = false;
    if (this.root) this.root.classList.remove('space-hand');
  };
  window.addEventListener('blur', this.onLeaveWindow);
  document.addEventListener('visibilitychange', this.onLeaveWindow);
});
Board.hooks.unmount.push(function inputOnUnmount() {
  if (this.op && this.op.tilt) this.endTilt(this.op);
  this.op = null;
  this.hoverPad = null;
  this.spaceHand = false;
  window.removeEventListener('blur', this.onLeaveWindow);
  document.removeEventListener('visibilitychange', this.onLeaveWindow);
});
