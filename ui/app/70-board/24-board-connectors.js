/* ==========================================================================
   Whiteboard connectors on the page: element boxes and turns, connector
   geometry over the live board, the connector layer, texts on connectors,
   end and bend handles, restyling, side dots and what an end would hold
   ========================================================================== */

const PORT_NEAR = 20;

Object.assign(Board, {
  boxOf(k) {
    if (isPicKey(k)) {
      const b = this.item(k);
      if (!b) return null;
      const it = b.item || {};
      return { x: num(b.x), y: num(b.y), w: num(b.w), h: (num(b.w) * num(it.height, 1)) / Math.max(1, num(it.width, 1)) };
    }
    const n = this.node(k);
    if (!n) return null;
    if (n.t === 'line') {
      const [a, c] = this.ends(n);
      if (!a) return null;
      return { x: Math.min(a.x, c.x), y: Math.min(a.y, c.y), w: Math.abs(c.x - a.x), h: Math.abs(c.y - a.y) };
    }
    if (n.t === 'text') {
      const el = this.els.get(k);
      return { x: num(n.x), y: num(n.y), w: el && el.offsetWidth ? el.offsetWidth : num(n.w), h: el && el.offsetHeight ? el.offsetHeight : 30 };
    }
    return { x: num(n.x), y: num(n.y), w: num(n.w), h: num(n.h) };
  },

  rotOf(k) {
    if (isPicKey(k)) {
      const b = this.item(k);
      return b ? num(b.r) : 0;
    }
    const n = this.node(k);
    return n && n.t !== 'line' ? num(n.rot) : 0;
  },

  setRot(k, deg) {
    const r = normRot(deg);
    if (isPicKey(k)) {
      const b = this.item(k);
      if (!b) return;
      b.r = r;
      this.placeItem(b);
      return;
    }
    const n = this.node(k);
    if (!n || n.t === 'line') return;
    if (r) n.rot = r;
    else delete n.rot;
    this.drawNode(n);
  },

  turn: (p, c, deg) => turn(p, c, deg),
  turnedBox: (b, deg) => turnedBox(b, deg),
  portOf: (b, side) => portOf(b, side),
  sideFacing: (b, q) => sideFacing(b, q),
  orthoRoute: (a, da, c, dc, bend) => orthoRoute(a, da, c, dc, bend),

  // What a connector end may hold: pictures and free elements, never a connector.
  holdable(k) {
    if (isPicKey(k)) return this.item(k) ? { box: this.boxOf(k), rot: this.rotOf(k) } : null;
    const n = this.node(k);
    if (!n || n.t === 'line') return null;
    return { box: this.boxOf(k), rot: this.rotOf(k) };
  },

  // The connector's geometry on the live board. A held end also remembers
  // where it was last drawn, so it keeps that point should its element go.
  lineGeom(n) {
    const g = connectorGeom(n, (k) => this.holdable(k));
    if (!geomFinite(g)) return null;
    for (const [e, p] of [[n.a, g.a], [n.b, g.c]]) {
      if (e && typeof e.k === 'string' && this.holdable(e.k)) {
        e.x = Math.round(p.x * 10) / 10;
        e.y = Math.round(p.y * 10) / 10;
      }
    }
    return g;
  },

  ends(n) {
    const g = this.lineGeom(n);
    return g ? [g.a, g.c] : [null, null];
  },

  lineSvg(n, opts) {
    const g = this.lineGeom(n);
    return g ? connectorSvg(n, g, opts) : null;
  },

  lines() {
    return this.nodes.filter((n) => n.t === 'line');
  },

  // Redraws every connector, then their texts and handles. Each connector's
  // group is rebuilt only when its markup changed, so a drag re-parses only
  // the connectors that follow what moves. moved (a set of element keys):
  // only the connectors among them or holding one of them are worked out
  // again; the others stay as they are drawn.
  drawLines(moved = null) {
    const layer = this.lineLayer;
    if (!layer) return;
    const groups = layer._groups || (layer._groups = new Map());
    const seen = new Set();
    let prev = null;
    for (const n of this.lines()) {
      if (moved && !moved.has(n.id) && !(n.a && moved.has(n.a.k)) && !(n.b && moved.has(n.b.k))) {
        const kept = groups.get(n.id);
        if (kept && kept.isConnected) {
          seen.add(n.id);
          const want = prev ? prev.nextSibling : layer.firstChild;
          if (want !== kept) layer.insertBefore(kept, want);
          prev = kept;
          continue;
        }
      }
      const s = this.lineSvg(n);
      if (!s) continue;
      seen.add(n.id);
      const color = safeHex(n.color, '');
      const html = `<path class="bl-hit" d="${s.hit}" fill="none" stroke="transparent" stroke-width="16"/>${s.body}`;
      const cls = 'bline' + (this.selected.has(n.id) ? ' selected' : '');
      let g = groups.get(n.id);
      if (!g) {
        g = document.createElementNS('http://www.w3.org/2000/svg', 'g');
        g.dataset.k = n.id;
        groups.set(n.id, g);
      }
      // A text's gap is cut into the drawn stroke: without a text, draw it afresh.
      if (g._labelled && typeof n.label !== 'string') {
        g._labelled = false;
        g._html = null;
      }
      if (g._html !== html) {
        g._html = html;
        g.innerHTML = html;
      }
      if (g.getAttribute('class') !== cls) g.setAttribute('class', cls);
      if ((g.style.color || '') !== color) g.style.color = color;
      // Document order is drawing order: a later connector lies over an earlier one.
      const want = prev ? prev.nextSibling : layer.firstChild;
      if (want !== g) layer.insertBefore(g, want);
      prev = g;
    }
    for (const [k, g] of groups) {
      if (!seen.has(k)) {
        g.remove();
        groups.delete(k);
      }
    }
    this.drawLabels();
    this.drawLineHandles();
  },

  lineGroup(k) {
    const groups = this.lineLayer && this.lineLayer._groups;
    return groups ? groups.get(k) || null : null;
  },

  // Texts on connectors, centred on the middle of the stroke, opening a gap in
  // it. Positions are written first and sizes read after, so the layout runs once.
  // A stroke is measured only when its path was drawn afresh: during a drag the
  // connectors that do not follow what moves keep their path and their text.
  drawLabels() {
    const layer = this.labelLayer;
    if (!layer) return;
    const rows = [];
    const byKey = new Map();
    for (const el of layer.children) byKey.set(el.dataset.k, el);
    for (const n of this.lines()) {
      if (typeof n.label !== 'string') continue;
      const g = this.lineGroup(n.id);
      if (!g || !g.isConnected) continue;
      let el = byKey.get(n.id);
      if (!el) {
        el = document.createElement('div');
        el.className = 'blabel';
        el.dataset.k = n.id;
        layer.appendChild(el);
        byKey.set(n.id, el);
      }
      if (!el.isContentEditable && el.textContent !== n.label) el.textContent = n.label;
      el.classList.toggle('selected', this.selected.has(n.id));
      const color = safeHex(n.color, '');
      if (el.style.color !== color) el.style.color = color;
      g._labelled = true;
      rows.push({ n, el, g, path: g.querySelector('.bl-stroke') });
    }
    // Every stroke is measured after the texts are written and before any
    // text moves: a change between two measures would lay the board out again.
    for (const row of rows) {
      const { n, el, path } = row;
      if (el._path !== path || !path) {
        el._path = path;
        let mid = null;
        let len = 0;
        let tan = { x: 1, y: 0 };
        if (path) {
          const m = pathMeasure(path.getAttribute('d'));
          len = m.len;
          mid = m.at(len / 2);
          const p0 = m.at(len / 2 - 1);
          const p1 = m.at(len / 2 + 1);
          if (p0 && p1) tan = unit(p1.x - p0.x, p1.y - p0.y);
        }
        if (!mid || !finitePt(mid)) mid = geomMid(this.lineGeom(n));
        el._stroke = { mid, len, tan };
        el._moved = true;
      }
      Object.assign(row, el._stroke);
    }
    for (const { el, mid } of rows) {
      if (!el._moved) continue;
      el._moved = false;
      el.style.left = mid.x + 'px';
      el.style.top = mid.y + 'px';
    }
    // A text's size changes only with its text: measured once per text, so
    // a drag does not force a layout here, and all before the strokes change.
    for (const { el } of rows) {
      const sizeKey = el.textContent + '|' + el.isContentEditable;
      if (el._sizeKey !== sizeKey) {
        el._sizeKey = sizeKey;
        el._size = [el.offsetWidth, el.offsetHeight];
      }
    }
    let defs = '';
    for (const { n, el, g, path, mid, len, tan } of rows) {
      const [w, h] = el._size;
      const sw = num(n.sw, 3) || 3;
      const gap = Math.abs(tan.x) * w + Math.abs(tan.y) * h + sw + 4;
      // Kept on the drawn group, not the node: nodes are what the board stores.
      g._labelSpot = len > 0 ? Math.max(0, (len - gap) / 2 - 10) : 0;
      if (!path) continue;
      let mask = null;
      let dashes = null;
      if (n.dash) {
        // Each connector keeps its own mask name, so a text added before it does not rename it.
        const id = g._maskId || (g._maskId = 'blm' + (this.maskSeq = (this.maskSeq || 0) + 1));
        const x = mid.x - w / 2 - sw;
        const y = mid.y - h / 2 - sw;
        defs += `<mask id="${id}" maskUnits="userSpaceOnUse" x="-100000" y="-100000" width="200000" height="200000">`
          + '<rect x="-100000" y="-100000" width="200000" height="200000" fill="#fff"/>'
          + `<rect x="${r1(x)}" y="${r1(y)}" width="${r1(w + 2 * sw)}" height="${r1(h + 2 * sw)}" rx="${r1(h / 2)}" fill="#000"/></mask>`;
        mask = `url(#${id})`;
      } else if (len > 0 && gap < len - 4) dashes = `${r1((len - gap) / 2)} ${r1(gap)} ${r1(len)}`;
      if (path.getAttribute('mask') !== mask) {
        if (mask) path.setAttribute('mask', mask);
        else path.removeAttribute('mask');
      }
      if (!n.dash && path.getAttribute('stroke-dasharray') !== dashes) {
        if (dashes) path.setAttribute('stroke-dasharray', dashes);
        else path.removeAttribute('stroke-dasharray');
      }
    }
    if (this.maskDefs && this.maskDefs._html !== defs) {
      this.maskDefs._html = defs;
      this.maskDefs.innerHTML = defs;
    }
    const keep = new Set(rows.map((r) => r.n.id));
    for (const el of [...layer.children]) if (!keep.has(el.dataset.k)) el.remove();
  },

  // End handles of the selected connectors and, for one, its bend handle.
  drawLineHandles() {
    const sel = this.readOnly ? [] : this.lines().filter((n) => this.selected.has(n.id));
    let layer = this.root && this.root.querySelector('.bl-handles');
    if (!sel.length) {
      if (layer) layer.remove();
      return;
    }
    if (!layer) {
      layer = document.createElement('div');
      layer.className = 'bl-handles';
      this.canvas.after(layer);
    }
    const scr = (p) => ({ x: Math.round(this.pan.x + p.x * this.zoom), y: Math.round(this.pan.y + p.y * this.zoom) });
    let html = '';
    for (const n of sel) {
      const g = this.lineGeom(n);
      if (!g) continue;
      for (const [end, p] of [['a', g.a], ['b', g.c]]) {
        const s = scr(p);
        html += `<div class="bl-end" data-k="${esc(n.id)}" data-end="${end}" style="left:${s.x}px;top:${s.y}px"></div>`;
      }
    }
    if (sel.length === 1) {
      const n = sel[0];
      const g = this.lineGeom(n);
      let p = null;
      if (g && typeof n.label === 'string') {
        const g = this.lineGroup(n.id);
        const path = g && g.querySelector('.bl-stroke');
        const q = path ? pathMeasure(path.getAttribute('d')).at(g._labelSpot || 0) : null;
        if (q && finitePt(q)) p = q;
      }
      if (g && !p) p = g.route === 'straight' ? (g.pts.length === 3 ? g.pts[1] : { x: (g.a.x + g.c.x) / 2, y: (g.a.y + g.c.y) / 2 }) : geomMid(g);
      if (p && finitePt(p)) {
        const s = scr(p);
        html += `<div class="bl-bend" data-k="${esc(n.id)}" style="left:${s.x}px;top:${s.y}px"></div>`;
      }
    }
    if (layer._html !== html) {
      layer._html = html;
      layer.innerHTML = html;
    }
  },

  // Writing on a connector: as in a note, no undo step.
  editLabel(n) {
    if (!n || n.t !== 'line' || this.readOnly) return;
    if (typeof n.label !== 'string') n.label = '';
    this.setSel ? this.setSel([n.id]) : (this.selected = new Set([n.id]));
    this.drawLines();
    const el = this.labelLayer.querySelector(`.blabel[data-k="${CSS.escape(n.id)}"]`);
    if (!el) return;
    el.contentEditable = 'plaintext-only';
    el.classList.add('editing');
    el.focus({ preventScroll: true });
    const range = document.createRange();
    range.selectNodeContents(el);
    const s = window.getSelection();
    s.removeAllRanges();
    s.addRange(range);
    const onKey = (e) => {
      e.stopPropagation();
      if (e.key === 'Escape' || (e.key === 'Enter' && isMod(e))) {
        e.preventDefault();
        el.blur();
      }
    };
    const onInput = () => {
      n.label = el.innerText;
      this.drawLines();
    };
    const end = () => {
      if (this.editEnd === end) this.editEnd = null;
      el.removeEventListener('keydown', onKey);
      el.removeEventListener('input', onInput);
      el.removeEventListener('blur', end);
      el.contentEditable = 'false';
      el.classList.remove('editing');
      const text = el.innerText.trim();
      if (text) n.label = text;
      else delete n.label;
      this.drawLines();
      this.saveDoc();
    };
    el.addEventListener('keydown', onKey);
    el.addEventListener('input', onInput);
    el.addEventListener('blur', end);
    this.editEnd = end;
  },

  // Restyles the selected connectors.
  setLine(patch) {
    const sel = this.lines().filter((n) => this.selected.has(n.id));
    if (!sel.length) return;
    this.remember();
    for (const n of sel) {
      const [cap0, cap1] = lineCapsOf(n);
      n.route = lineRouteOf(n);
      n.cap0 = cap0;
      n.cap1 = cap1;
      delete n.arrow;
      delete n.elbow;
      for (const [k, v] of Object.entries(patch)) {
        if (v === undefined || v === false) delete n[k];
        else n[k] = v;
      }
    }
    const look = {};
    for (const k of ['color', 'dash', 'sw', 'cap0', 'cap1']) if (k in patch) look[k] = patch[k];
    if (Object.keys(look).length) this.storeLineLook(look);
    this.drawLines();
    this.runHooks('render');
    this.saveDoc();
  },

  /* ---- side dots and attaching ---- */

  portScreen(k, side) {
    const box = this.boxOf(k);
    if (!box) return null;
    const c = boxCenter(box);
    const rot = this.rotOf(k);
    const p = turn(portOf(box, side), c, rot);
    const d = turn({ x: c.x + SIDES[side].x, y: c.y + SIDES[side].y }, c, rot);
    const u = unit(d.x - c.x, d.y - c.y);
    return { x: this.pan.x + p.x * this.zoom + 12 * u.x, y: this.pan.y + p.y * this.zoom + 12 * u.y };
  },

  showPorts(k, active) {
    const box = k ? this.boxOf(k) : null;
    for (const el of this.els.values()) if (el.dataset.k !== k) el.classList.remove('attach');
    if (!box || !this.root) {
      this.hidePorts();
      return;
    }
    let layer = this.root.querySelector('.bports');
    if (!layer) {
      layer = document.createElement('div');
      layer.className = 'bports';
      this.canvas.after(layer);
    }
    layer.dataset.k = k;
    layer.innerHTML = Object.keys(SIDES).map((s) => {
      const p = this.portScreen(k, s);
      return `<div class="bport${s === active ? ' active' : ''}" data-side="${s}" style="left:${r1(p.x)}px;top:${r1(p.y)}px"></div>`;
    }).join('');
    const el = this.els.get(k);
    if (el) el.classList.add('attach');
  },

  hidePorts() {
    const layer = this.root && this.root.querySelector('.bports');
    if (layer) layer.remove();
    for (const el of this.els.values()) el.classList.remove('attach');
  },

  // The side of k whose dot lies within 20 screen pixels of the point (relative
  // to the whiteboard), or null.
  portNear(k, sp) {
    let best = null;
    let bd = PORT_NEAR;
    for (const s of Object.keys(SIDES)) {
      const p = this.portScreen(k, s);
      if (!p) return null;
      const d = Math.hypot(p.x - sp.x, p.y - sp.y);
      if (d <= bd) {
        bd = d;
        best = s;
      }
    }
    return best;
  },

  // What a connector end would hold at a window point: {k}, {k, side},
  // {k, fx, fy} or null. skip: the element the other end holds.
  attachAt(cx, cy, skip = null, pin = false) {
    const r = this.root.getBoundingClientRect();
    const sp = { x: cx - r.left, y: cy - r.top };
    const shown = this.root.querySelector('.bports');
    if (shown && shown.dataset.k !== skip && this.boxOf(shown.dataset.k)) {
      const side = this.portNear(shown.dataset.k, sp);
      if (side) return { k: shown.dataset.k, side };
    }
    const k = this.hitElementAt(cx, cy);
    if (!k) {
      const p = this.toCanvas(cx, cy);
      const grow = 26 / this.zoom;
      const order = [...this.nodes.filter((n) => n.t !== 'line')].reverse().map((n) => n.id)
        .concat([...this.items].reverse().map(picKey));
      for (const key of order) {
        if (key === skip) continue;
        const box = this.boxOf(key);
        if (!box) continue;
        const tb = turnedBox(box, this.rotOf(key));
        if (p.x < tb.x - grow || p.x > tb.x + tb.w + grow || p.y < tb.y - grow || p.y > tb.y + tb.h + grow) continue;
        const side = this.portNear(key, sp);
        if (side) return { k: key, side };
      }
      return null;
    }
    if (k === skip) return null;
    const node = this.node(k);
    if (node && node.t === 'line') return null;
    const side = this.portNear(k, sp);
    if (side) return { k, side };
    if (pin) {
      const box = this.boxOf(k);
      const q = turn(this.toCanvas(cx, cy), boxCenter(box), -this.rotOf(k));
      return { k, fx: clamp((q.x - box.x) / Math.max(1, box.w), 0, 1), fy: clamp((q.y - box.y) / Math.max(1, box.h), 0, 1) };
    }
    return { k };
  },

  // The topmost picture or free element at a window point; connectors, their
  // texts, dots and handles do not count.
  hitElementAt(cx, cy) {
    for (const el of document.elementsFromPoint(cx, cy)) {
      if (!this.root.contains(el)) continue;
      if (el.closest('.bl-layer, .blabels, .bports, .bl-handles')) continue;
      const holder = el.closest('[data-k]');
      if (holder && this.els.get(holder.dataset.k) === holder) return holder.dataset.k;
    }
    return null;
  },
});
