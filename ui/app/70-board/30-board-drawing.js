/* ==========================================================================
   Whiteboard drawing: pictures and free elements on the canvas (notes,
   text, shapes, stamps, the notes pad), their look (BOARD_NODE_CSS, also
   written into exported pages), text fitting and the dot grid
   ========================================================================== */

const BOARD_NODE_CSS = `
.bnode { position: absolute; box-sizing: border-box; transform-origin: 50% 50%; }
.bnode .btext { outline: none; white-space: pre-wrap; overflow-wrap: break-word; }
.bn-note { background: var(--c, #fff1a8); border-radius: var(--nr, 4px); box-shadow: 0 1px 2px rgba(0,0,0,.08), 0 8px 18px rgba(0,0,0,.1); }
.bn-note .btext { position: absolute; inset: 0; padding: var(--np, 20px); line-height: 1.35; overflow: hidden; word-break: break-word;
  font-family: var(--ff); font-size: var(--fs, 18px); font-weight: var(--fw, 400); font-style: var(--fst, normal);
  text-decoration: var(--td, none); text-align: var(--ta, left); color: var(--tc, #1d1d1b); }
.bn-note .btext:empty::before { content: "Write something…"; color: rgba(29,29,27,0.38); }
.bn-text { white-space: pre; }
.bn-text .btext { display: block; white-space: pre; line-height: 1.25; padding: 2px 4px; min-width: 8px; min-height: 1.25em;
  font-family: var(--ff); font-size: var(--fs, 24px); font-weight: var(--fw, 400); font-style: var(--fst, normal);
  text-decoration: var(--td, none); text-align: var(--ta, left); color: var(--tc, currentColor); }
.bn-text .btext:empty::before { content: "Write something"; opacity: 0.45; }
.bn-shape .bshape { position: absolute; inset: 0; overflow: visible; }
.bn-shape .btext { position: absolute; inset: 0; display: flex; flex-direction: column; justify-content: center; align-items: stretch;
  padding: 10px 14px; line-height: 1.3; overflow: hidden; word-break: break-word; font-family: var(--ff); font-size: var(--fs, 16px);
  font-weight: var(--fw, 400); font-style: var(--fst, normal); text-decoration: var(--td, none); text-align: var(--ta, center); color: var(--tc, #1d1d1b); }
.bn-shape[data-shape="ellipse"] .btext { inset: 14.6%; padding: 4px; }
.bn-shape[data-shape="diamond"] .btext { inset: 25%; padding: 2px; }
.bn-shape[data-shape="triangle"] .btext { inset: 48% 24% 7% 24%; padding: 2px; }
.bn-shape .btext:empty::before { content: "Add text"; opacity: 0; }
.board[data-tool="select"] .bn-shape:hover .btext:empty::before, .bn-shape.editing .btext:empty::before { opacity: 0.4; }
.bn-stamp .bstamp { width: 100%; height: 100%; display: block; }
.bn-stamp .bemoji { display: flex; align-items: center; justify-content: center; width: 100%; height: 100%; line-height: 1;
  font-size: calc(var(--sw-px, 72px) * 0.82); filter: drop-shadow(0 3px 5px rgba(0,0,0,.18));
  text-shadow: ${Array.from({ length: 16 }, (_, i) => {
    const a = (i / 16) * 2 * Math.PI;
    return `${(Math.cos(a) * 0.046).toFixed(3)}em ${(Math.sin(a) * 0.046).toFixed(3)}em 0 #fff`;
  }).join(', ')}; }
.bn-stack .bpad { position: absolute; inset: 0; background: #fff; border-radius: 8% / 7%;
  box-shadow: 0 0 0 1px rgba(0,0,0,.06), 0 2px 6px rgba(0,0,0,.08), 0 12px 30px rgba(0,0,0,.1); }
.bn-stack .bpad-panel { position: absolute; inset: 2.27% 2.6%; background: #eaeaea; border-radius: 6.5% / 5.6%; box-shadow: inset 0 0 0 1px rgba(0,0,0,.05); }
.bn-stack .bpad-title { position: absolute; left: 0; right: 0; top: 86.5%; transform: translateY(-50%); text-align: center; text-transform: uppercase;
  letter-spacing: 0.06em; font-size: var(--pt, 9.4px); font-weight: 500; color: #111; font-family: "Geist", system-ui, sans-serif; }
.bn-stack .bpad-pad { position: absolute; left: 13.1%; top: 18.7%; width: 72.4%; height: 59.1%; cursor: grab; }
.bn-stack .bpad-art { width: 100%; height: 100%; display: block; overflow: visible; }
`;

if (typeof document !== 'undefined' && document.head) {
  const style = document.createElement('style');
  style.id = 'board-node-css';
  style.textContent = BOARD_NODE_CSS;
  document.head.appendChild(style);
}

const boardNoteScale = (n) => Math.max(0.05, (num(n.w) || 200) / 200);

// The text variables of a node (Part-style CSS custom properties).
function nodeTextVars(n) {
  const v = {};
  const font = SHAPE_FONTS[n.font] || SHAPE_FONTS.sans;
  v['--ff'] = font.stack;
  v['--fw'] = n.bold ? '600' : '400';
  v['--fst'] = n.italic ? 'italic' : 'normal';
  v['--td'] = [n.underline && 'underline', n.strike && 'line-through'].filter(Boolean).join(' ') || 'none';
  const align = ['left', 'center', 'right'].includes(n.align) ? n.align : n.t === 'shape' ? 'center' : 'left';
  v['--ta'] = align;
  const tc = textColorOf(n);
  v['--tc'] = tc || '';
  if (n.t === 'note' || n.t === 'shape') {
    const k = n.t === 'note' ? boardNoteScale(n) : 1;
    v['--sc'] = shapeStrokeOf(n);
    v['--sw'] = String(num(n.sw, 2));
    v['--fs'] = (Math.round(num(n.fs, FS_DEFAULT[n.t]) * k * 100) / 100) + 'px';
    v['--jc'] = align === 'left' ? 'flex-start' : align === 'right' ? 'flex-end' : 'center';
    if (n.t === 'note') {
      v['--np'] = 20 * k + 'px';
      v['--nr'] = 4 * k + 'px';
    }
  } else if (n.t === 'text') v['--fs'] = num(n.fs, 24) + 'px';
  return v;
}

Object.assign(Board, {
  // Lays out one picture.
  placeItem(b) {
    const k = picKey(b);
    let el = this.els.get(k);
    if (!el) return;
    const it = b.item || {};
    const h = (num(b.w) * num(it.height, 1)) / Math.max(1, num(it.width, 1));
    const r = num(b.r);
    const framed = this.frames.has(k);
    const rad = this.radiusOf(k);
    const selected = this.selected.has(k);
    // Only what changed reaches the element: a drag lays out many pictures a frame.
    const sig = [b.x, b.y, b.w, h, b.z, r, rad, framed, selected].join('|');
    if (el._sig === sig) return;
    el._sig = sig;
    const st = el.style;
    st.left = num(b.x) + 'px';
    st.top = num(b.y) + 'px';
    el._at = { x: num(b.x), y: num(b.y) };
    el._tf = null;
    st.width = num(b.w) + 'px';
    st.height = h + 'px';
    st.zIndex = String(Math.trunc(num(b.z)));
    st.transform = r ? `rotate(${r}deg)` : '';
    st.setProperty('--rad', rad + 'px');
    el.classList.toggle('framed', framed);
    if (framed) st.setProperty('--fb', r1(clamp(num(b.w) * 0.026, 4, 16)) + 'px');
    el.classList.toggle('selected', selected);
  },

  makeItemEl(b) {
    const el = document.createElement('div');
    el.className = 'bitem';
    el.dataset.k = picKey(b);
    const img = document.createElement('img');
    img.draggable = false;
    img.alt = '';
    img.decoding = 'async';
    img.src = api.thumb(b.item || {});
    el.appendChild(img);
    return el;
  },

  // Creates or updates the element of one free element (not connectors).
  drawNode(n) {
    if (n.t === 'line' || !NODE_TYPES.includes(n.t)) return null;
    if (n.t === 'stack') {
      const want = Math.round(((num(n.w, PAD_W) * PAD_H) / PAD_W) * 100) / 100;
      if (Math.abs(num(n.h) - want) > 0.5) n.h = want;
    }
    let el = this.els.get(n.id);
    if (el && el.dataset.t !== n.t) {
      el.remove();
      el = null;
    }
    if (!el) {
      el = document.createElement('div');
      el.className = 'bnode bn-' + n.t;
      this.enter(el);
      el.dataset.k = n.id;
      el.dataset.t = n.t;
      this.canvas.appendChild(el);
      this.els.set(n.id, el);
    }
    const editing = !!el.querySelector('.btext[contenteditable="plaintext-only"], .btext[contenteditable="true"]');
    const sig = n.t === 'stamp' ? 'stamp:' + n.stamp : n.t === 'stack' ? 'stack:' + n.color : n.t;
    if (el._sig !== sig && !editing) {
      el._sig = sig;
      el._fig = null;
      el._fit = null;
      if (n.t === 'stamp') el.innerHTML = stampMarkup(n.stamp);
      else if (n.t === 'stack') {
        el.innerHTML = '<div class="bpad"><div class="bpad-panel"></div><div class="bpad-pad" title="Drag a note off the pad"></div>'
          + '<div class="bpad-title">Sticky notes</div></div>';
        el.querySelector('.bpad-pad').innerHTML = padMarkup(n.color, 0);
      } else el.innerHTML = n.t === 'shape' ? '<div class="bfig"></div><div class="btext"></div>' : '<div class="btext"></div>';
    }
    if (n.t === 'shape') {
      const fig = shapeFigure(n);
      if (el._fig !== fig) {
        el._fig = fig;
        el.querySelector('.bfig').innerHTML = fig;
      }
    }
    const box = el.querySelector('.btext');
    if (box && !editing) {
      const text = typeof n.text === 'string' ? n.text : '';
      if (box.textContent !== text) box.textContent = text;
    }
    const props = {
      left: num(n.x) + 'px',
      top: num(n.y) + 'px',
      'z-index': String(Math.trunc(num(n.z))),
      transform: num(n.rot) ? `rotate(${num(n.rot)}deg)` : '',
      '--c': safeHex(n.color, NOTE_DEFAULT),
    };
    if (n.t !== 'text') {
      props.width = num(n.w) + 'px';
      props.height = num(n.h) + 'px';
    }
    if (n.t === 'stamp') props['--sw-px'] = num(n.w, 72) + 'px';
    if (n.t === 'stack') props['--pt'] = r1(num(n.w, PAD_W) * 0.039) + 'px';
    if (TEXT_TYPES.includes(n.t)) Object.assign(props, nodeTextVars(n));
    const styleSig = JSON.stringify(props);
    if (el._style !== styleSig) {
      el._style = styleSig;
      el._at = { x: num(n.x), y: num(n.y) };
      el._tf = null;
      for (const [k, v] of Object.entries(props)) {
        if (v === '') el.style.removeProperty(k);
        else el.style.setProperty(k, v);
      }
    }
    el.classList.toggle('selected', this.selected.has(n.id));
    if (n.t === 'shape') el.dataset.shape = n.shape in SHAPE_FIGS || n.shape === 'blockarrow' ? n.shape : 'rect';
    if (n.t === 'note' || n.t === 'shape') {
      if (this.fitLater) this.fitLater.push(n);
      else this.fitText(n, el);
    }
    return el;
  },

  // Carries a picture or free element to where its model now stands by a
  // translation from where it was last laid out. A drag moves elements this
  // way: nothing to lay out, and an element on its own layer is not painted
  // again. The next placeItem or drawNode lays it out in full.
  shiftEl(k) {
    const el = this.els.get(k);
    if (!el || !el._at) return;
    const b = this.item(k);
    const t = b || this.node(k);
    if (!t) return;
    const r = b ? num(b.r) : num(t.rot);
    const tf = `translate(${num(t.x) - el._at.x}px, ${num(t.y) - el._at.y}px)` + (r ? ` rotate(${r}deg)` : '');
    if (el._tf === tf) return;
    el._tf = tf;
    el.style.transform = tf;
    // What the caches remember is no longer what is written.
    if (b) el._sig = null;
    else el._style = null;
  },

  // Shrinks a note's or shape's text until it fits its box.
  fitText(n, el = this.els.get(n.id), force = false) {
    this.fitTexts([n], force, el);
  },

  // fitText for many elements at once: each step writes every box's size
  // before it reads any, so a board opening lays out ten times, not ten times
  // per element.
  fitTexts(list, force = false, only = null) {
    const runs = [];
    for (const n of list) {
      const el = only || this.els.get(n.id);
      if (!el || (n.t !== 'note' && n.t !== 'shape')) continue;
      const box = el.querySelector('.btext');
      if (!box) continue;
      const k = n.t === 'note' ? boardNoteScale(n) : 1;
      const base = num(n.fs, FS_DEFAULT[n.t]) * k;
      const text = box.textContent;
      const print = [n.w, n.h, n.shape, base, n.font, !!n.bold, !!n.italic, text.length, text.slice(-8)].join('|');
      if (!force && el._fit === print) continue;
      el._fit = print;
      box.style.fontSize = '';
      if (text) runs.push({ box, lo: 6, hi: base });
    }
    const fits = (box) => box.scrollHeight <= box.clientHeight + 1 && box.scrollWidth <= box.clientWidth + 1;
    let open = runs.filter((r) => !fits(r.box));
    for (let i = 0; i < 9 && open.length; i++) {
      for (const r of open) {
        r.mid = (r.lo + r.hi) / 2;
        r.box.style.fontSize = r.mid + 'px';
      }
      for (const r of open) {
        if (fits(r.box)) r.lo = r.mid;
        else r.hi = r.mid;
      }
    }
    open = runs.filter((r) => r.mid !== undefined);
    for (const r of open) r.box.style.fontSize = Math.floor(r.lo * 10) / 10 + 'px';
  },

  // The dot grid under the canvas, lined up with the board origin.
  drawGrid() {
    if (!this.root) return;
    const g = gridSpec(this.zoom);
    const st = this.root.style;
    st.setProperty('--gs', g.step + 'px');
    st.setProperty('--gr', g.radius + 'px');
    st.setProperty('--ga', String(g.alpha));
    // Each tile draws its dot in the middle: shift by half a step so dots sit on the origin.
    st.backgroundPosition = `${(this.pan.x - g.step / 2) % g.step}px ${(this.pan.y - g.step / 2) % g.step}px`;
  },
});
