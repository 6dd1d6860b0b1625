/* ==========================================================================
   Whiteboard turning and alignment guides: the turn snap, upright boxes of
   turned elements, catching a moving box on the others' edges and centres
   (pure, tested in Node); the turning drag, its cursor and angle label, and
   the guide lines on the page
   ========================================================================== */

const TURN_STEP = 15;
const SNAP_PX = 6;

// The turn d to apply with Shift: for one element its resulting turn r0 + d
// lands on a step, for several d itself does.
function turnSnap(d, r0, single, step = TURN_STEP) {
  const to = (v) => Math.round(v / step) * step;
  return single ? to(r0 + d) - r0 : to(d);
}

// The upright box about a box's centre once turned by deg.
function aabbBox(b, deg) {
  const t = (num(deg) * Math.PI) / 180;
  const c = Math.abs(Math.cos(t));
  const s = Math.abs(Math.sin(t));
  const w = b.w * c + b.h * s;
  const h = b.w * s + b.h * c;
  return { x: b.x + b.w / 2 - w / 2, y: b.y + b.h / 2 - h / 2, w, h };
}

function unionBox(boxes) {
  if (!boxes.length) return null;
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.w));
  const y1 = Math.max(...boxes.map((b) => b.y + b.h));
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

const axisStops = (b, ax) => (ax === 'x' ? [b.x, b.x + b.w / 2, b.x + b.w] : [b.y, b.y + b.h / 2, b.y + b.h]);

// The correction on one axis that makes the moved box catch on another box,
// 0 when none lies within t: the smallest, the first found on a tie.
function snapAxis(moved, others, ax, t) {
  let best = null;
  const mine = axisStops(moved, ax);
  for (const o of others) {
    for (const v of axisStops(o, ax)) {
      for (const m of mine) {
        const d = v - m;
        if (Math.abs(d) <= t && (best === null || Math.abs(d) < Math.abs(best))) best = d;
      }
    }
  }
  return best;
}

// Guide lines of the box where it now stands: along each snapped axis, one
// per start, centre or end shared (within 0.5) with other boxes, spanning the
// box and those boxes. A line: {ax: 'x' (vertical, at x = v) or 'y', v, from, to}.
function guideLines(box, others, axes) {
  const out = [];
  for (const ax of axes) {
    const other = ax === 'x' ? 'y' : 'x';
    for (const v of axisStops(box, ax)) {
      const hits = others.filter((o) => axisStops(o, ax).some((s) => Math.abs(s - v) <= 0.5));
      if (!hits.length) continue;
      const span = [box, ...hits].flatMap((b) => [axisStops(b, other)[0], axisStops(b, other)[2]]);
      out.push({ ax, v, from: Math.min(...span), to: Math.max(...span) });
    }
  }
  return out;
}

// A raw move (dx, dy) of the box, caught within t of the others.
// → {dx, dy, lines}.
function snapDelta(box, others, dx, dy, t) {
  if (!box || !others.length) return { dx, dy, lines: [] };
  const moved = { x: box.x + dx, y: box.y + dy, w: box.w, h: box.h };
  const sx = snapAxis(moved, others, 'x', t);
  const sy = snapAxis(moved, others, 'y', t);
  const out = { dx: dx + (sx || 0), dy: dy + (sy || 0) };
  const at = { x: box.x + out.dx, y: box.y + out.dy, w: box.w, h: box.h };
  out.lines = guideLines(at, others, [sx !== null && 'x', sy !== null && 'y'].filter(Boolean));
  return out;
}

/* ---- the turning cursor ---- */

const ROT_CURSORS = new Map();
// The curved double arrow drawn for the nw corner; other corners mirror it.
const ROT_ARROW = 'M5 17 C5 10 10 5 17 5';
const ROT_MIRROR = { nw: '', ne: 'scale(-1 1) translate(-24 0)', sw: 'scale(1 -1) translate(0 -24)', se: 'scale(-1 -1) translate(-24 -24)' };

function rotCursor(corner, deg) {
  const a = ((Math.round(num(deg)) % 360) + 360) % 360;
  const key = corner + a;
  let css = ROT_CURSORS.get(key);
  if (css) return css;
  const heads = '<path d="M2 14 L5 18 L8.6 14.4" /><path d="M14.4 1.8 L18 5 L14 8.4" />';
  const art = (stroke, w) => `<g fill="none" stroke="${stroke}" stroke-width="${w}" stroke-linecap="round" stroke-linejoin="round"><path d="${ROT_ARROW}"/>${heads}</g>`;
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="-4 -4 32 32">'
    + '<defs><filter id="s" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur in="SourceAlpha" stdDeviation="0.9"/>'
    + '<feOffset dy="1"/><feComponentTransfer><feFuncA type="linear" slope="0.65"/></feComponentTransfer><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter></defs>'
    + `<g filter="url(#s)" transform="rotate(${a} 12 12)"><g transform="${ROT_MIRROR[corner] || ''}">${art('#fff', 4.2)}${art('#000', 1.6)}</g></g></svg>`;
  css = `url("data:image/svg+xml,${encodeURIComponent(svg)}") 16 16, grab`;
  ROT_CURSORS.set(key, css);
  return css;
}

Object.assign(Board, {
  aabbOf(k) {
    const b = this.boxOf(k);
    return b ? aabbBox(b, this.rotOf(k)) : null;
  },

  /* ---- the angle label ---- */

  showAngle(e, deg) {
    if (!this.root) return;
    let el = this.angleEl;
    if (!el || !el.isConnected) {
      el = document.createElement('div');
      el.className = 'bangle';
      this.root.appendChild(el);
      this.angleEl = el;
    }
    const r = this.rect();
    el.textContent = Math.round(deg) + '°';
    el.style.left = Math.round(e.clientX - r.left + 16) + 'px';
    el.style.top = Math.round(e.clientY - r.top + 18) + 'px';
  },

  hideAngle() {
    if (this.angleEl) this.angleEl.remove();
    this.angleEl = null;
  },

  /* ---- turning the selection from a turn zone ---- */

  // A press on a turn zone of the given corner. Answers the drag, or null
  // when nothing can turn. The drag's move(e) and end() are called by input.
  startTurn(e, corner) {
    const present = this.selKeys();
    const keys = present.filter((k) => !this.isLocked(k));
    const box = this.selBox();
    if (!keys.length || !box) return null;
    const G = { x: box.x + box.w / 2, y: box.y + box.h / 2 };
    const angleTo = (ev) => {
      const p = this.toCanvas(ev.clientX, ev.clientY);
      return (Math.atan2(p.y - G.y, p.x - G.x) * 180) / Math.PI;
    };
    const a0 = angleTo(e);
    this.remember();
    this.root.classList.add('busy', 'rotating');
    const parts = keys.map((k) => {
      const n = this.node(k);
      if (n && n.t === 'line') {
        const free = (end) => (end && typeof end.k !== 'string' ? { x: num(end.x), y: num(end.y) } : null);
        return { k, line: n, a: free(n.a), b: free(n.b) };
      }
      const b = this.boxOf(k);
      return { k, c: boxCenter(b), w: b.w, h: b.h, r0: this.rotOf(k) };
    });
    const single = present.length === 1 && parts.length === 1 && !parts[0].line;
    const r0 = box.r || 0;
    let moved = false;
    const op = {
      kind: 'rotate',
      move: (ev) => {
        let d = angleTo(ev) - a0;
        d = ((d + 540) % 360) - 180;
        if (ev.shiftKey) d = turnSnap(d, single ? parts[0].r0 : 0, single);
        if (Math.abs(d) > 0 || moved) moved = true;
        for (const p of parts) {
          if (p.line) {
            if (p.a) Object.assign(p.line.a, turn(p.a, G, d));
            if (p.b) Object.assign(p.line.b, turn(p.b, G, d));
            continue;
          }
          const c = turn(p.c, G, d);
          const n = this.node(p.k);
          const it = this.item(p.k);
          const target = n || it;
          target.x = c.x - p.w / 2;
          target.y = c.y - p.h / 2;
          this.setRot(p.k, p.r0 + d);
        }
        this.drawLines();
        this.drawSel();
        this.showAngle(ev, single ? normRot(parts[0].r0 + d) : d);
        this.root.style.cursor = rotCursor(corner, r0 + d);
      },
      end: () => {
        this.hideAngle();
        this.root.classList.remove('busy', 'rotating');
        this.root.style.cursor = '';
        if (!moved) {
          this.forget();
          this.drawSel();
          return;
        }
        let nodeTurned = false;
        for (const p of parts) {
          const it = this.item(p.k);
          if (it) this.queueSave(it);
          else nodeTurned = true;
        }
        if (nodeTurned) this.saveDoc();
        this.drawSel();
      },
    };
    return op;
  },

  /* ---- alignment guides while moving ---- */

  // At the first real movement of a move drag: op.list holds the moving
  // elements ({k} entries; connectors are skipped).
  snapPrep(op) {
    const moving = new Set(op.list.map((m) => m.k));
    const boxes = [];
    for (const k of moving) {
      const n = this.node(k);
      if (n && n.t === 'line') continue;
      const b = this.aabbOf(k);
      if (b) boxes.push(b);
    }
    op.snapBox = unionBox(boxes);
    const others = [];
    for (const b of this.items) {
      const k = picKey(b);
      if (!moving.has(k)) others.push(this.aabbOf(k));
    }
    for (const n of this.nodes) if (n.t !== 'line' && !moving.has(n.id)) others.push(this.aabbOf(n.id));
    op.snapOthers = others.filter((b) => b && [b.x, b.y, b.w, b.h].every(Number.isFinite));
  },

  // The movement to use for a raw (dx, dy) in board units; free: ⌘ held.
  snapMove(op, dx, dy, free) {
    if (free || !op.snapBox || !op.snapOthers || !op.snapOthers.length) {
      this.drawGuides(null);
      return { dx, dy };
    }
    const s = snapDelta(op.snapBox, op.snapOthers, dx, dy, SNAP_PX / this.zoom);
    this.drawGuides(s.lines);
    return { dx: s.dx, dy: s.dy };
  },

  drawGuides(lines) {
    let layer = this.root && this.root.querySelector('.bguides');
    if (!lines || !lines.length) {
      if (layer) layer.remove();
      return;
    }
    if (!layer) {
      layer = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      layer.setAttribute('class', 'bguides');
      this.root.appendChild(layer);
    }
    const sx = (x) => Math.round(this.pan.x + x * this.zoom) + 0.5;
    const sy = (y) => Math.round(this.pan.y + y * this.zoom) + 0.5;
    const cross = (x, y) => `M${x - 2.5} ${y - 2.5}L${x + 2.5} ${y + 2.5}M${x + 2.5} ${y - 2.5}L${x - 2.5} ${y + 2.5}`;
    const html = lines.map((l) => {
      const [x1, y1, x2, y2] = l.ax === 'x' ? [sx(l.v), sy(l.from), sx(l.v), sy(l.to)] : [sx(l.from), sy(l.v), sx(l.to), sy(l.v)];
      return `<path d="M${x1} ${y1}L${x2} ${y2}${cross(x1, y1)}${cross(x2, y2)}"/>`;
    }).join('');
    // A drag that holds on the same guides does not draw them again.
    if (layer._html !== html) {
      layer._html = html;
      layer.innerHTML = html;
    }
  },
});
