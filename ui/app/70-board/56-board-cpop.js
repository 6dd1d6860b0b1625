/* ==========================================================================
   Whiteboard context popover: the panel a context bar button opens
   (connector colour, weight, end marks and route; font, text colour, note
   colour, shape fill and outline, figure and corner radius)
   ========================================================================== */

const FILL_MODES = [['solid', 'Solid', 'fillSolid'], ['transparent', 'Transparent', 'fillHalf'], ['none', 'None', 'fillNone']];
const STROKE_MODES = [['solid', 'Solid', 'strokeSolid'], ['dashed', 'Dashed', 'strokeDashed'], ['none', 'None', 'strokeNone']];
const ROUTE_ROWS = [['straight', 'Straight', 'routeStraight'], ['elbow', 'Elbow', 'routeElbow'], ['curve', 'Curved', 'routeCurve']];
const FIG_ICONS = { rect: 'shapeRect', ellipse: 'shapeEllipse', diamond: 'shapeDiamond', triangle: 'shapeTriangle' };

const cpDot = (color, title, on, attrs = '') =>
  `<button type="button" class="cp-dot${on ? ' on' : ''}" data-v="${esc(color)}" ${attrs} title="${esc(title)}" style="--sw:${esc(color || 'var(--text)')}"></button>`;
const cpRow = (attrs, label, glyph, on = false) =>
  `<button type="button" class="cp-row${on ? ' on' : ''}" ${attrs}>${glyph}<span>${esc(label)}</span></button>`;

Object.assign(Board, {
  cpopHtml(kind, n) {
    if (kind === 'lcolor') {
      const cur = safeHex(n.color, '');
      return '<div class="cp-dots">' + LINE_COLORS.map((c) => cpDot(c, c || 'Default', c === cur, 'data-a="lcolor"')).join('') + '</div>';
    }
    if (kind === 'lstyle') {
      const sw = num(n.sw, 3);
      return cpRow('data-a="dash" data-v="0"', 'Solid', styleGlyph(false, 3), !n.dash)
        + cpRow('data-a="dash" data-v="1"', 'Dashed', styleGlyph(true, 3), !!n.dash)
        + '<div class="cp-sep"></div>'
        + cpRow('data-a="sw" data-v="3"', 'Thin', styleGlyph(false, 3), sw <= 3)
        + cpRow('data-a="sw" data-v="6"', 'Thick', styleGlyph(false, 6), sw > 3);
    }
    if (kind === 'cap0' || kind === 'cap1') {
      const cur = lineCapsOf(n)[kind === 'cap0' ? 0 : 1];
      return Object.entries(LINE_CAPS).map(([k, label]) => cpRow(`data-a="${kind}" data-v="${k}"`, label, capGlyph(k), k === cur)).join('');
    }
    if (kind === 'route') {
      const cur = lineRouteOf(n);
      return ROUTE_ROWS.map(([k, label, ic]) => cpRow(`data-a="route" data-v="${k}"`, label, icon(ic), k === cur)).join('');
    }
    if (kind === 'font') {
      return Object.entries(SHAPE_FONTS).map(([k, f]) => `<button type="button" class="cp-row${(n.font || 'sans') === k ? ' on' : ''}" data-a="font" data-v="${k}">`
        + `<span style="font-family:${esc(f.stack)}">${esc(f.label)}</span></button>`).join('');
    }
    if (kind === 'tcolor') {
      const list = n.t === 'note' ? ['#1d1d1b', '#6e6e6e', '#ffffff'] : TEXT_COLORS;
      const cur = n.t === 'text' ? safeHex(n.tcolor, null) : safeHex(n.tcolor, '#1d1d1b');
      return '<div class="cp-dots">' + list.map((c) => cpDot(c, c, cur && c === cur.toLowerCase(), 'data-a="tcolor"')).join('') + '</div>';
    }
    if (kind === 'fill' && n.t === 'note') {
      const cur = safeHex(n.color, NOTE_DEFAULT).toLowerCase();
      return '<div class="cp-dots">' + NOTE_COLORS.map((c) => cpDot(c, c, c === cur, 'data-a="color"')).join('') + '</div>';
    }
    if (kind === 'fill' || kind === 'stroke') {
      const m = shapeModes(n);
      const mode = kind === 'fill' ? m.fill : m.stroke;
      // The colour as drawn: a shape that stores none is filled white and outlined in ink.
      const cur = kind === 'fill' ? safeHex(n.color, '#ffffff') : shapeStrokeOf(n);
      const curHex = cur.toLowerCase();
      const inPalette = SHAPE_PALETTE.includes(curHex);
      const modes = (kind === 'fill' ? FILL_MODES : STROKE_MODES).map(([k, label, ic]) =>
        `<button type="button" class="cp-mode${k === mode ? ' on' : ''}" data-a="${kind}Mode" data-v="${k}" title="${esc(label)}">${icon(ic)}<span>${esc(label)}</span></button>`).join('');
      const rows = [SHAPE_PALETTE.slice(0, 11), SHAPE_PALETTE.slice(11)].map((row) => '<div class="cp-dots">'
        + row.map((c) => cpDot(c, c, mode !== 'none' && c === curHex, `data-a="${kind}"`)).join('') + '</div>').join('');
      // A colour outside the palette marks the rainbow, which then shows it in its middle.
      const own = mode !== 'none' && !inPalette;
      const custom = `<label class="cp-dot cp-rainbow${own ? ' on' : ''}" title="Custom colour"${own ? ` style="--sw:${esc(curHex)}"` : ''}>`
        + `<input type="color" data-a="${kind}" value="${esc(curHex)}"></label>`;
      return `<div class="cp-modes">${modes}</div><div class="cp-hair"></div>${rows.replace(/<\/div>$/, custom + '</div>')}`;
    }
    if (kind === 'shape' || kind === 'radius') {
      const radius = `<label class="cp-slider"><span>Corner radius</span><input type="range" min="0" max="80" step="1" data-a="radius" value="${Math.round(num(n.radius))}"><output>${Math.round(num(n.radius))}</output></label>`;
      if (kind === 'radius') return radius;
      const figs = '<div class="cp-figs">' + Object.entries(SHAPE_FIGS).map(([k, label]) =>
        `<button type="button" class="cp-fig${(n.shape || 'rect') === k ? ' on' : ''}" data-a="shape" data-v="${k}" title="${esc(label)}">${icon(FIG_ICONS[k])}</button>`).join('') + '</div>';
      return figs + ((n.shape || 'rect') !== 'ellipse' ? '<div class="cp-sep"></div>' + radius : '');
    }
    return '';
  },

  // The element a popover speaks of: the first shape, note or text, else the
  // first connector.
  cpopTarget() {
    return this.shapeTargets()[0] || this.lines().find((n) => this.selected.has(n.id)) || null;
  },

  openCpop(kind, btn) {
    if (this.readOnly) return;
    const same = this.cpop && this.cpop.kind === kind;
    this.closeCpop();
    if (same) return;
    const n = this.cpopTarget();
    if (!n || !this.root) return;
    const el = document.createElement('div');
    el.className = 'bcpop bglass-pop';
    el.dataset.kind = kind;
    el.innerHTML = this.cpopHtml(kind, n);
    this.root.appendChild(el);
    const pop = { kind, el, btn, stepTaken: false };
    this.cpop = pop;
    overlayOpened();
    btn.classList.add('open');
    el.addEventListener('pointerdown', (e) => {
      e.stopPropagation();
      if (!e.target.closest('input')) e.preventDefault();
    });
    el.addEventListener('mousedown', (e) => { if (!e.target.closest('input')) e.preventDefault(); });
    el.addEventListener('click', (e) => {
      this.onCpopClick(e, pop);
      if (this.cpop !== pop) overlayPicked();
    });
    // WebKitGTK's colour dialog may send only change, Chromium sends input
    // on every move: both apply.
    const onColour = (e) => {
      if (e.target.type !== 'color') return;
      this.cpopColour(pop, e.target.dataset.a, e.target.value.toLowerCase());
    };
    el.addEventListener('input', (e) => {
      if (e.target.type === 'range') {
        const v = Math.round(Number(e.target.value));
        const out = e.target.parentElement.querySelector('output');
        if (out) out.textContent = String(v);
        this.setShape({ radius: v }, !pop.stepTaken);
        pop.stepTaken = true;
        return;
      }
      onColour(e);
    });
    el.addEventListener('change', onColour);
    this.placeCpop(pop);
    pop.outside = (e) => {
      if (el.contains(e.target)) return;
      const b = e.target.closest && e.target.closest('.bctx [data-pop]');
      if (b) return;
      this.closeCpop();
    };
    document.addEventListener('pointerdown', pop.outside, true);
  },

  placeCpop(pop) {
    const { el, btn } = pop;
    const r = this.rect();
    const b = btn.getBoundingClientRect();
    const bar = this.ctxEl ? this.ctxEl.getBoundingClientRect() : b;
    const W = this.root.clientWidth;
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const x = clamp(b.left + b.width / 2 - r.left - w / 2, 12, Math.max(12, W - 12 - w));
    const box = this.ctxBox();
    const selTop = box ? r.top + this.pan.y + box.y * this.zoom : Infinity;
    const barAbove = bar.bottom <= selTop + 4;
    const aboveY = bar.top - r.top - 8 - h;
    const y = barAbove && aboveY >= 12 ? aboveY : bar.bottom - r.top + 8;
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(y) + 'px';
  },

  closeCpop() {
    const pop = this.cpop;
    if (!pop) return;
    this.cpop = null;
    document.removeEventListener('pointerdown', pop.outside, true);
    pop.el.remove();
    if (pop.btn) pop.btn.classList.remove('open');
  },

  // Reopens the popover of the same kind on its (redrawn) button.
  reopenCpop(kind) {
    this.closeCpop();
    this.drawCtx();
    const btn = this.ctxEl && this.ctxEl.querySelector(`[data-pop="${kind}"]`);
    if (btn) this.openCpop(kind, btn);
  },

  // A colour from the palette or the system picker, for a shape's fill or outline.
  cpopColour(pop, which, c) {
    const n = this.cpopTarget();
    if (!n) return;
    const m = shapeModes(n);
    const patch = which === 'fill' ? { color: c } : { stroke: c };
    if (which === 'fill' && m.fill === 'none') patch.fillMode = 'solid';
    if (which === 'stroke' && m.stroke === 'none') {
      patch.strokeMode = 'solid';
      patch.sw = num(n.sw) || 3;
    }
    this.setShape(patch, !pop.stepTaken);
    pop.stepTaken = true;
    const rb = pop.el.querySelector('.cp-rainbow');
    if (rb) rb.classList.add('on');
    for (const d of pop.el.querySelectorAll('.cp-dot[data-v]')) d.classList.toggle('on', d.dataset.v === c);
    this.drawCtx();
  },

  onCpopClick(e, pop) {
    const b = e.target.closest('[data-a]');
    if (!b || b.tagName === 'INPUT') return;
    const a = b.dataset.a;
    const v = b.dataset.v;
    const n = this.cpopTarget();
    if (!n) return;
    if (a === 'lcolor') this.setLine({ color: v || undefined });
    else if (a === 'dash') this.setLine({ dash: v === '1' ? true : undefined });
    else if (a === 'sw') this.setLine({ sw: v === '6' ? 6 : undefined });
    else if (a === 'cap0' || a === 'cap1') this.setLine({ [a]: v });
    else if (a === 'route') {
      this.setLine({ route: v, bend: undefined });
    } else if (a === 'font') this.setShape({ font: v });
    else if (a === 'tcolor') this.setShape({ tcolor: v });
    else if (a === 'color') this.setShape({ color: v });
    else if (a === 'fillMode') {
      const patch = { fillMode: v };
      if (n.color === 'transparent') patch.color = '#ffffff';
      this.setShape(patch);
      this.reopenCpop('fill');
      return;
    } else if (a === 'strokeMode') {
      const patch = { strokeMode: v };
      if (v !== 'none' && !num(n.sw)) patch.sw = 3;
      this.setShape(patch);
      this.reopenCpop('stroke');
      return;
    } else if (a === 'fill' || a === 'stroke') {
      const patch = a === 'fill' ? { color: v } : { stroke: v };
      const m = shapeModes(n);
      if (a === 'fill' && m.fill === 'none') patch.fillMode = 'solid';
      if (a === 'stroke' && m.stroke === 'none') {
        patch.strokeMode = 'solid';
        patch.sw = num(n.sw) || 3;
      }
      this.setShape(patch);
    } else if (a === 'shape') {
      this.setShape({ shape: v });
      this.reopenCpop('shape');
      return;
    } else return;
    this.closeCpop();
    this.drawCtx();
  },
});

Board.hooks.unmount.push(function cpopOnUnmount() {
  this.closeCpop();
});
