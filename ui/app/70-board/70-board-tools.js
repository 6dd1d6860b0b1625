/* ==========================================================================
   Whiteboard tools: the toolbar's popovers (note colours and the notes
   pad, lines and shapes, emoji stamps with search, categories and recent
   ones), what a press on the canvas makes with each tool, the preview
   under the pointer and a stamp's landing
   ========================================================================== */

const SHAPE_KINDS = [
  ['line', 'Line', 'shapeLine', 'L'],
  ['arrow', 'Arrow', 'arrowLine', 'A'],
  ['elbow', 'Elbow arrow', 'elbowArrow', 'X'],
  ['curve', 'Curved arrow', 'curveArrow', ''],
  null,
  ['rect', 'Rectangle', 'shapeRect', 'R'],
  ['ellipse', 'Oval', 'shapeEllipse', 'O'],
  ['diamond', 'Rhombus', 'shapeDiamond', ''],
  ['triangle', 'Triangle', 'shapeTriangle', ''],
];
const RECENT_MAX = 16;
const MIN_SHAPE = 8;
const CLICK_LINE = 6;

function readRecentEmoji() {
  try {
    const v = JSON.parse(store.get('board-recent-emoji', '[]'));
    return Array.isArray(v) ? v.filter((e) => typeof e === 'string').slice(0, RECENT_MAX) : [];
  } catch (e) {
    return [];
  }
}

// The recent list after picking e: e first, the earlier ones after it without it.
const pushRecent = (list, e) => [e, ...list.filter((x) => x !== e)].slice(0, RECENT_MAX);

const emojiName = (e) => {
  for (const [, , rows] of EMOJI) for (const r of rows) if (r[0] === e) return r[1];
  return '';
};

// Cells in blocks of eight rows of eight that the browser may skip while off
// screen; each states its exact height, so sections keep their true places.
function stampBlocks(rows, cell) {
  let html = '';
  for (let i = 0; i < rows.length; i += 64) {
    const part = rows.slice(i, i + 64);
    html += `<div class="bpop-cells" style="contain-intrinsic-size:auto ${Math.ceil(part.length / 8) * 42}px">` + part.map(cell).join('') + '</div>';
  }
  return html;
}

// The box a drag of the shape tool spans, from the pressed point to p.
function dragBox(start, p, square) {
  let w = p.x - start.x;
  let h = p.y - start.y;
  if (square) {
    const s = Math.max(Math.abs(w), Math.abs(h));
    w = s * (w < 0 ? -1 : 1);
    h = s * (h < 0 ? -1 : 1);
  }
  return { x: Math.min(start.x, start.x + w), y: Math.min(start.y, start.y + h), w: Math.abs(w), h: Math.abs(h) };
}

Object.assign(Board, {
  pickShape(k) {
    this.opts.shape = k;
    this.setTool('shape');
  },

  /* ---- toolbar popovers ---- */

  openPop(kind, btn) {
    if (kind === 'library') {
      this.closePop();
      settle(this.toggleLib());
      return;
    }
    // The other panels only make elements.
    if (this.readOnly) return;
    const same = this.pop && this.pop.kind === kind;
    this.closePop();
    if (same || !this.root) return;
    const el = document.createElement('div');
    el.className = 'bpop bpop-' + kind;
    if (kind === 'note') {
      el.innerHTML = '<div class="bpop-dots">' + NOTE_COLORS.map((c) => `<button type="button" class="bpop-dot${c === this.opts.color ? ' on' : ''}" data-color="${c}" title="${c}" style="--sw:${c}"></button>`).join('')
        + '</div><div class="cp-sep"></div>'
        + `<button type="button" class="bpop-row bpop-pad" data-pad="1">${NOTES_STACK_ART}<span><b>Sticky notes</b><small>A pad to pull notes off</small></span></button>`;
    } else if (kind === 'shape') {
      el.innerHTML = SHAPE_KINDS.map((r) => (r
        ? `<button type="button" class="bpop-row${this.opts.shape === r[0] ? ' on' : ''}" data-shape="${r[0]}">${icon(r[2])}<span>${esc(r[1])}</span><kbd>${esc(r[3])}</kbd></button>`
        : '<div class="cp-sep"></div>')).join('');
    } else if (kind === 'stamp') {
      el.innerHTML = `<label class="bpop-search">${icon('search')}<input type="text" placeholder="Search emoji…" spellcheck="false" autocomplete="off"></label>`
        + `<div class="bpop-tabs"><button type="button" data-tab="recent" title="Recently used">${icon('clock')}</button>`
        + EMOJI.map(([name, ic], i) => `<button type="button" data-tab="${i}" title="${esc(name)}">${esc(ic)}</button>`).join('')
        + '</div><div class="bpop-grid"></div>';
    } else return;
    this.root.appendChild(el);
    const pop = { kind, el, btn };
    this.pop = pop;
    overlayOpened();
    if (btn) btn.classList.add('open');
    el.addEventListener('pointerdown', (e) => e.stopPropagation());
    el.addEventListener('click', (e) => {
      this.onPopClick(e);
      if (this.pop !== pop) overlayPicked();
    });
    if (kind === 'stamp') this.stampGrid(el);
    // Above the toolbar, centred on the button, kept inside the whiteboard.
    const r = this.rect();
    const bar = this.root.querySelector('.btools').getBoundingClientRect();
    const b = btn ? btn.getBoundingClientRect() : bar;
    const W = this.root.clientWidth;
    el.style.left = Math.round(clamp(b.left + b.width / 2 - r.left - el.offsetWidth / 2, 12, Math.max(12, W - 12 - el.offsetWidth))) + 'px';
    el.style.top = Math.round(bar.top - r.top - 12 - el.offsetHeight) + 'px';
    pop.outside = (e) => {
      if (el.contains(e.target) || (e.target.closest && e.target.closest('.btools button'))) return;
      this.closePop();
    };
    document.addEventListener('pointerdown', pop.outside, true);
  },

  closePop() {
    const pop = this.pop;
    if (!pop) return;
    this.pop = null;
    document.removeEventListener('pointerdown', pop.outside, true);
    if (pop.stop) pop.stop();
    pop.el.remove();
    if (pop.btn) pop.btn.classList.remove('open');
  },

  onPopClick(e) {
    const t = e.target;
    const dot = t.closest('[data-color]');
    if (dot) {
      this.opts.color = dot.dataset.color;
      this.setTool('note');
      this.recolorSelected(dot.dataset.color);
      this.drawCtx();
      this.closePop();
      return;
    }
    const row = t.closest('[data-shape]');
    if (row) {
      this.pickShape(row.dataset.shape);
      this.closePop();
      return;
    }
    const em = t.closest('[data-e]');
    if (em) {
      const stamp = em.dataset.e;
      this.opts.stamp = stamp;
      if (!STAMPS[stamp]) store.set('board-recent-emoji', JSON.stringify(pushRecent(readRecentEmoji(), stamp)));
      this.setTool('stamp');
      this.closePop();
      return;
    }
    if (t.closest('[data-pad]')) {
      this.closePop();
      this.setTool('select');
      const pad = this.makeNode('stack', this.viewCenter(), { color: this.opts.color });
      this.renderAll();
      this.setSel([pad.id]);
      this.saveDoc();
    }
  },

  // Fills and drives the stamp panel's grid.
  stampGrid(el) {
    const grid = el.querySelector('.bpop-grid');
    const input = el.querySelector('.bpop-search input');
    const tabs = [...el.querySelectorAll('.bpop-tabs button')];
    // While a tab's own scroll runs ({target}), scrolling marks no tab. It
    // ends on reaching the section; when something else moved the grid, once
    // it has stood still for three frames (frames, not a time: a busy page
    // scrolls in long frames) or 1.5 s have passed, and then the tab of where
    // the grid stands is marked.
    let tabScroll = null;
    let capTimer = 0;
    const cell = ([e, name]) => `<button type="button" class="bpop-emoji${e === this.opts.stamp ? ' on' : ''}" data-e="${esc(e)}" title="${esc(name)}">${esc(e)}</button>`;
    const mark = (tab) => tabs.forEach((b) => b.classList.toggle('on', b.dataset.tab === tab));
    const markFromScroll = () => {
      const secs = [...grid.querySelectorAll('.bpop-sec')];
      if (!secs.length) return;
      let cur = secs[0];
      for (const s of secs) if (s.offsetTop <= grid.scrollTop + 8) cur = s;
      mark(cur.dataset.sec);
    };
    const endTabScroll = (remark) => {
      clearTimeout(capTimer);
      if (!tabScroll) return;
      tabScroll = null;
      if (remark) markFromScroll();
    };
    const watchTabScroll = (run) => {
      if (tabScroll !== run) return;
      const top = grid.scrollTop;
      if (Math.abs(top - run.target) < 1) {
        endTabScroll(false);
        return;
      }
      if (top !== run.last) run.moved = true;
      run.still = top === run.last ? run.still + 1 : 0;
      run.last = top;
      if (run.moved && run.still >= 3) endTabScroll(true);
      else requestAnimationFrame(() => watchTabScroll(run));
    };
    const draw = (markAfter = true) => {
      const q = input.value.trim().toLowerCase();
      const recent = readRecentEmoji();
      tabs[0].hidden = !recent.length;
      if (q) {
        const hits = emojiMatches(q);
        grid.innerHTML = hits.length ? stampBlocks(hits, cell) : '<p class="bpop-none">No emoji match.</p>';
      } else {
        grid.innerHTML = (recent.length ? '<section class="bpop-sec" data-sec="recent"><h3>Recently used</h3><div class="bpop-cells">'
          + recent.map((e) => cell([e, emojiName(e)])).join('') + '</div></section>' : '')
          + EMOJI.map(([name, , rows], i) => `<section class="bpop-sec" data-sec="${i}"><h3>${esc(name)}</h3>`
            + stampBlocks(rows, cell) + '</section>').join('');
      }
      grid.scrollTop = 0;
      if (markAfter) requestAnimationFrame(() => { if (!tabScroll) markFromScroll(); });
    };
    grid.addEventListener('scroll', () => {
      if (!tabScroll) markFromScroll();
    }, { passive: true });
    el.querySelector('.bpop-tabs').addEventListener('click', (e) => {
      const b = e.target.closest('[data-tab]');
      if (!b) return;
      endTabScroll(false);
      if (input.value.trim()) {
        input.value = '';
        draw(false);
      }
      mark(b.dataset.tab);
      const sec = grid.querySelector(`[data-sec="${b.dataset.tab}"]`);
      if (!sec) return;
      const target = Math.min(sec.offsetTop, grid.scrollHeight - grid.clientHeight);
      if (Math.abs(grid.scrollTop - target) < 1) return;
      const run = { target, last: grid.scrollTop, moved: false, still: 0 };
      tabScroll = run;
      grid.scrollTo({ top: sec.offsetTop, behavior: 'smooth' });
      capTimer = setTimeout(() => endTabScroll(true), 1500);
      requestAnimationFrame(() => watchTabScroll(run));
    });
    input.addEventListener('input', () => draw());
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key !== 'Escape') return;
      e.preventDefault();
      if (input.value.trim()) {
        input.value = '';
        draw();
      } else this.closePop();
    });
    draw();
  },

  /* ---- what a press on the canvas makes (the input dispatches) ---- */

  // A primary press on the canvas with the note, text, stamp or shape tool.
  // Answers the drag for the shape tool ({move(e), end(e)}) and the press of
  // the note and text tools, else null.
  toolPress(e) {
    const p = this.toCanvas(e.clientX, e.clientY);
    const t = this.tool;
    if (t === 'note' || t === 'text' || t === 'stamp') {
      const n = this.makeNode(t, p);
      this.renderAll();
      this.setSel([n.id]);
      this.saveDoc();
      if (t === 'stamp') {
        this.landStamp(n);
        return null;
      }
      this.setTool('select');
      // The writing starts when the press ends: the press itself still moves
      // the focus, which would end an edit started now.
      return {
        kind: 'place-text',
        move: () => {},
        end: () => this.editText(this.node(n.id)),
      };
    }
    if (t !== 'shape') return null;
    this.hideGhost();
    if (LINE_KINDS.includes(this.opts.shape)) return this.lineToolPress(e, p);
    const n = this.makeNode('shape', p, { shape: this.opts.shape, w: 0, h: 0 });
    return {
      kind: 'draw-shape',
      move: (ev) => {
        Object.assign(n, dragBox(p, this.toCanvas(ev.clientX, ev.clientY), ev.shiftKey));
        this.drawNode(n);
      },
      end: () => {
        if (n.w < MIN_SHAPE && n.h < MIN_SHAPE) Object.assign(n, { x: p.x, y: p.y, w: SHAPE_SIZE, h: SHAPE_SIZE });
        this.drawNode(n);
        this.setSel([n.id]);
        this.setTool('select');
        this.saveDoc();
      },
    };
  },

  lineToolPress(e, p) {
    const first = this.attachAt(e.clientX, e.clientY, null, isMod(e));
    const a = first ? { ...first } : { x: p.x, y: p.y };
    const n = this.makeNode('line', p, { a, b: { x: p.x, y: p.y } });
    this.drawLines();
    return {
      kind: 'draw-line',
      move: (ev) => {
        const q = this.toCanvas(ev.clientX, ev.clientY);
        const hold = this.attachAt(ev.clientX, ev.clientY, first ? first.k : null, isMod(ev));
        n.b = hold ? { ...hold } : { x: q.x, y: q.y };
        if (hold) this.showPorts(hold.k, hold.side);
        else this.hidePorts();
        this.drawLines();
      },
      end: () => {
        this.hidePorts();
        const [ea, eb] = this.ends(n);
        const held = n.b && typeof n.b.k === 'string';
        if (!held && (!ea || !eb || Math.hypot(eb.x - ea.x, eb.y - ea.y) < CLICK_LINE)) {
          this.nodes = this.nodes.filter((x) => x !== n);
          this.forget();
          this.drawLines();
          return;
        }
        this.setSel([n.id]);
        this.saveDoc();
      },
    };
  },

  /* ---- the preview under the pointer ---- */

  ghostEl() {
    let el = this.ghost;
    if (!el || !el.isConnected) {
      el = document.createElement('div');
      el.className = 'bghost';
      this.root.appendChild(el);
      this.ghost = el;
    }
    return el;
  },

  hideGhost() {
    if (this.ghost) this.ghost.remove();
    this.ghost = null;
  },

  // A pale figure at a board box; fig: rect, ellipse, diamond or triangle.
  paleBox(el, box, fig) {
    const z = this.zoom;
    el.className = 'bghost bghost-box';
    el.dataset.fig = fig;
    el.textContent = '';
    Object.assign(el.style, {
      left: this.pan.x + box.x * z + 'px', top: this.pan.y + box.y * z + 'px',
      width: box.w * z + 'px', height: box.h * z + 'px', fontSize: '',
    });
  },

  showGhost(e) {
    if (!this.root) return;
    if (e.target.closest && e.target.closest('.bglass, .bpop, .bcpop, .bctx, .btools, .blib, .bhead, button')) {
      if (!(e.target.closest('.bsel-quick'))) {
        this.hideGhost();
        return;
      }
    }
    const quick = e.target.closest && e.target.closest('.bsel-quick');
    const sole = this.selected.size === 1 ? this.node([...this.selected][0]) : null;
    if (quick && sole && (sole.t === 'shape' || sole.t === 'note')) {
      const spot = this.quickSpot(this.boxOf(sole.id), quick.dataset.side);
      this.paleBox(this.ghostEl(), spot, sole.t === 'note' ? 'rect' : sole.shape || 'rect');
      return;
    }
    const p = this.toCanvas(e.clientX, e.clientY);
    const z = this.zoom;
    if (this.tool === 'text') {
      const el = this.ghostEl();
      el.className = 'bghost bghost-text';
      el.textContent = 'Text';
      Object.assign(el.style, { left: this.pan.x + p.x * z + 'px', top: this.pan.y + (p.y - 16) * z + 'px', width: '', height: '', fontSize: 24 * z + 'px' });
    } else if (this.tool === 'stamp') {
      const s = STAMPS[this.opts.stamp] ? 52 : 72;
      const el = this.ghostEl();
      el.className = 'bghost bghost-stamp';
      el.innerHTML = stampMarkup(this.opts.stamp);
      el.style.setProperty('--sw-px', s + 'px');
      Object.assign(el.style, { left: this.pan.x + (p.x - s / 2) * z + 'px', top: this.pan.y + (p.y - s / 2) * z + 'px', width: s + 'px', height: s + 'px', transform: `scale(${z})`, transformOrigin: '0 0', fontSize: '' });
    } else if (this.tool === 'shape' && SHAPE_FIGS[this.opts.shape]) {
      this.paleBox(this.ghostEl(), { x: p.x, y: p.y, w: SHAPE_SIZE, h: SHAPE_SIZE }, this.opts.shape);
    } else this.hideGhost();
  },

  /* ---- a stamp lands ---- */

  // Not far out, where the canvas is no layer and the animations would make it one.
  landStamp(n) {
    const el = this.els.get(n.id);
    if (!el || !el.animate || !this.layered) return;
    const art = el.firstElementChild || el;
    art.animate([
      { transform: 'perspective(320px) rotateX(16deg) rotateY(-24deg) scale(1.22)' },
      { transform: 'perspective(320px) rotateX(-5deg) rotateY(9deg) scale(0.97)', offset: 0.45 },
      { transform: 'none' },
    ], { duration: 700, easing: 'cubic-bezier(.2,.9,.3,1.15)' });
    if (STAMPS[n.stamp]) return;
    const shine = document.createElement('div');
    shine.className = 'bstamp-shine';
    shine.textContent = n.stamp;
    el.appendChild(shine);
    // The mask is larger than the stamp: at 0% 0% its band of light lies past
    // the bottom-right corner, at 100% 100% past the top-left one.
    const at = (pos, opacity, offset) => ({ maskPosition: pos, webkitMaskPosition: pos, opacity, ...(offset ? { offset } : {}) });
    const a = shine.animate([at('0% 0%', 1), at('100% 100%', 1, 0.85), at('100% 100%', 0)], { duration: 1050, easing: 'ease-out' });
    a.finished.then(() => shine.remove(), () => shine.remove());
  },
});

Board.actions.pop = function openToolPop(kind, btn) {
  this.openPop(kind, btn);
};

Board.hooks.mount.push(function bindTools() {
  // A tool button without a popover closes the one that is open.
  this.root.addEventListener('click', (e) => {
    const b = e.target.closest('.btools button');
    if (b && !b.dataset.pop) this.closePop();
  });
  this.onGhostMove = (e) => {
    if (e.buttons) return;
    this.showGhost(e);
  };
  this.root.addEventListener('pointermove', this.onGhostMove);
  this.root.addEventListener('pointerleave', () => this.hideGhost());
});
Board.hooks.tool.push(function toolChanged() {
  this.hideGhost();
});
Board.hooks.unmount.push(function toolsOnUnmount() {
  this.closePop();
  this.hideGhost();
});
