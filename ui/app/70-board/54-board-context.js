/* ==========================================================================
   Whiteboard context bar: the buttons that fit the selection (text and
   figure settings, picture border, export and copy, colours, connector
   look, stacking, lock, delete), its place above or below the selection,
   its clicks, and setShape for shapes, notes and texts
   ========================================================================== */

const CTX_GAP_QUICK = 42;
const CTX_GAP = 18;
const FS_MIN = 6;
const FS_MAX = 240;

const ctxBtn = (attrs, title, inner, pressed = false, cls = '') =>
  `<button type="button" class="bctx-b${pressed ? ' on' : ''}${cls ? ' ' + cls : ''}" ${attrs} title="${esc(title)}"${pressed ? ' aria-pressed="true"' : ''}>${inner}</button>`;
const popBtn = (kind, title, inner, cls = '') => ctxBtn(`data-pop="${kind}"`, title, inner + '<span class="bctx-caret"></span>', false, 'has-pop' + (cls ? ' ' + cls : ''));

// The picture of an end mark on its button: a vertical stroke with the mark on top.
function capGlyph(kind) {
  const top = kind === 'none' ? 3 : 5;
  const mark = capSvg({ x: 12, y: 3 }, { x: 0, y: -1 }, kind, 1.8, 'var(--bctx-bg)', 8.5);
  return `<svg class="bctx-glyph" viewBox="0 0 24 24" width="20" height="20" style="color:currentColor"><path d="M12 21V${top}" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" fill="none"/>${mark}</svg>`;
}

function styleGlyph(dash, sw) {
  const w = sw > 3 ? 3.4 : 1.8;
  return `<svg class="bctx-glyph" viewBox="0 0 26 14" width="26" height="14"><path d="M2 7H24" stroke="currentColor" stroke-width="${w}" stroke-linecap="round"${dash ? ' stroke-dasharray="3.5 3.5"' : ''} fill="none"/></svg>`;
}

const swatch = (color, cls = '') => `<span class="bctx-sw${cls ? ' ' + cls : ''}" style="--sw:${esc(color)}"></span>`;

Object.assign(Board, {
  // Groups of the bar for a selection of shapes, notes or texts (n: the first).
  shapeCtx(n) {
    const font = SHAPE_FONTS[n.font] || SHAPE_FONTS.sans;
    const fs = Math.round(num(n.fs, FS_DEFAULT[n.t]));
    const fontGroup = popBtn('font', 'Font', `<span class="bctx-font">${esc(font.label)}</span>`)
      + '<span class="bctx-size">'
      + ctxBtn('data-c="size-down"', 'Smaller', icon('minus'))
      + `<input type="number" class="bctx-fs" min="${FS_MIN}" max="${FS_MAX}" step="1" value="${fs}" aria-label="Font size">`
      + ctxBtn('data-c="size-up"', 'Larger', icon('plus')) + '</span>';
    const styles = ctxBtn('data-c="bold"', keyText('Bold  ⌘B'), icon('textBold'), !!n.bold)
      + ctxBtn('data-c="italic"', keyText('Italic  ⌘I'), icon('textItalic'), !!n.italic)
      + ctxBtn('data-c="underline"', keyText('Underline  ⌘U'), icon('textUnderline'), !!n.underline)
      + ctxBtn('data-c="strike"', keyText('Strikethrough  ⇧⌘X'), icon('textStrike'), !!n.strike);
    const align = ['left', 'center', 'right'].includes(n.align) ? n.align : n.t === 'shape' ? 'center' : 'left';
    const aligns = ['left', 'center', 'right'].map((a) => ctxBtn(`data-c="align" data-v="${a}"`, 'Align ' + a,
      icon('align' + a[0].toUpperCase() + a.slice(1)), align === a)).join('');
    const tc = n.t === 'text' ? safeHex(n.tcolor, 'var(--text)') : safeHex(n.tcolor, '#1d1d1b');
    const tcolor = popBtn('tcolor', 'Text color', `<span class="bctx-a" style="--tc:${esc(tc)}">A</span>`);
    const more = ctxBtn('data-c="more"', 'More', icon('more'));
    if (n.t === 'text') return [fontGroup, styles, aligns, tcolor, more];
    if (n.t === 'note') return [fontGroup, styles, aligns, tcolor, popBtn('fill', 'Note color', swatch(safeHex(n.color, NOTE_DEFAULT))), more];
    const m = shapeModes(n);
    const figIcon = { rect: 'shapeRect', ellipse: 'shapeEllipse', diamond: 'shapeDiamond', triangle: 'shapeTriangle' }[n.shape] || 'shapeRect';
    const fill = swatch(n.color === 'transparent' ? '#ffffff' : safeHex(n.color, '#ffffff'), m.fill === 'none' ? 'none' : m.fill === 'transparent' ? 'half' : '');
    const stroke = swatch(shapeStrokeOf(n), 'ring' + (m.stroke === 'none' ? ' none' : ''));
    const groups = [popBtn('shape', 'Shape', icon(figIcon)), popBtn('fill', 'Fill', fill) + popBtn('stroke', 'Stroke', stroke)];
    if (this.hasText(n)) groups.push(fontGroup, styles, aligns, tcolor);
    groups.push(more);
    return groups;
  },

  // A shape's text, stored or being typed.
  hasText(n) {
    if (typeof n.text === 'string' && n.text.length) return true;
    const el = this.els.get(n.id);
    const box = el && el.querySelector('.btext');
    return !!box && !!box.textContent.length;
  },

  lineCtx(n) {
    const color = safeHex(n.color, '');
    const [cap0, cap1] = lineCapsOf(n);
    const route = lineRouteOf(n);
    const routeIcon = { straight: 'routeStraight', elbow: 'routeElbow', curve: 'routeCurve' }[route];
    return [
      popBtn('lcolor', 'Color', swatch(color || 'var(--text)')) + popBtn('lstyle', 'Stroke', styleGlyph(!!n.dash, num(n.sw, 3))),
      ctxBtn('data-c="ltext"', 'Text', icon('text')),
      popBtn('cap0', 'Start point', capGlyph(cap0)) + popBtn('route', 'Line type', icon(routeIcon)) + popBtn('cap1', 'End point', capGlyph(cap1)),
    ];
  },

  exportGroup(pictures) {
    return ctxBtn('data-c="export"', 'Export ' + (pictures.length > 1 ? 'images' : 'image'), icon('upload'))
      + (pictures.length === 1 ? ctxBtn('data-c="copy"', 'Copy image', icon('copy')) : '');
  },

  // The selection sorted for the bar.
  ctxParts() {
    const keys = [...this.selected];
    const nodes = keys.map((k) => this.node(k)).filter(Boolean);
    const pictures = keys.filter((k) => isPicKey(k) && this.item(k));
    const lines = nodes.filter((n) => n.t === 'line');
    const coloured = nodes.filter((n) => n.t === 'note' || n.t === 'shape' || n.t === 'stack');
    const textKind = nodes.length === keys.length && nodes.length > 0
      && ['shape', 'note', 'text'].find((t) => nodes.every((n) => n.t === t)) || null;
    return { keys, nodes, pictures, lines, coloured, textKind };
  },

  // Only pictures on a read-only board: exporting and copying them.
  ctxShown() {
    if (!this.selected.size) return false;
    if (!this.readOnly) return true;
    const p = this.ctxParts();
    return p.pictures.length > 0 && p.pictures.length === p.keys.length;
  },

  ctxHtml() {
    const p = this.ctxParts();
    const groups = [];
    if (this.readOnly) {
      groups.push(this.exportGroup(p.pictures));
      return groups.map((g) => `<span class="bctx-g">${g}</span>`).join('');
    }
    if (p.textKind) groups.push(...this.shapeCtx(p.nodes[0]));
    else if (p.pictures.length === p.keys.length) {
      const framed = p.pictures.every((k) => this.frames.has(k));
      groups.push(ctxBtn('data-c="frame"', framed ? 'Remove border' : 'Border', icon('frame'), framed));
      groups.push(this.exportGroup(p.pictures));
    } else if (p.coloured.length === p.keys.length) {
      const first = safeHex(p.coloured[0].color, NOTE_DEFAULT).toLowerCase();
      groups.push('<span class="bctx-dots">' + NOTE_COLORS.map((c) => `<button type="button" class="bctx-dot${c === first ? ' on' : ''}" data-color="${c}" title="${c}" style="--sw:${c}"></button>`).join('') + '</span>');
    }
    const onlyLines = p.lines.length === p.keys.length;
    if (!p.textKind) {
      if (onlyLines) groups.push(...this.lineCtx(p.lines[0]));
      else groups.push(ctxBtn('data-c="front"', 'Bring to front', icon('toFront')) + ctxBtn('data-c="back"', 'Send to back', icon('toBack')));
    }
    if (!p.textKind && !onlyLines) {
      const locked = p.keys.every((k) => this.isLocked(k));
      groups.push(ctxBtn('data-c="lock"', locked ? 'Unlock' : 'Lock', icon(locked ? 'lock' : 'unlock'), locked)
        + ctxBtn('data-c="delete"', keyText('Delete  ⌫'), icon('trash'), false, 'danger'));
    }
    return groups.map((g) => `<span class="bctx-g">${g}</span>`).join('<span class="bctx-sep"></span>');
  },

  makeCtx() {
    const el = document.createElement('div');
    el.className = 'bctx';
    // Presses stay on the bar and keep the focus where it is, so text being
    // edited stays in edit; inputs take presses as usual.
    el.addEventListener('pointerdown', (e) => {
      e.stopPropagation();
      if (!e.target.closest('input')) e.preventDefault();
    });
    el.addEventListener('mousedown', (e) => { if (!e.target.closest('input')) e.preventDefault(); });
    el.addEventListener('click', (e) => this.onCtx(e));
    el.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.target.matches('.bctx-fs') && (e.key === 'Enter' || e.key === 'Escape')) {
        e.preventDefault();
        e.target.blur();
      }
    });
    el.addEventListener('change', (e) => {
      if (!e.target.matches('.bctx-fs')) return;
      const v = Math.round(Number(e.target.value));
      const fs = v ? clamp(v, FS_MIN, FS_MAX) : 16;
      e.target.value = String(fs);
      // To the elements the bar was drawn for, which the size was typed for.
      this.setShape({ fs }, true, (el._sel || []).map((k) => this.node(k)).filter((n) => n && TEXT_TYPES.includes(n.t)));
    });
    this.root.appendChild(el);
    this.ctxEl = el;
    return el;
  },

  drawCtx() {
    if (!this.root) return;
    let el = this.ctxEl && this.ctxEl.isConnected ? this.ctxEl : null;
    const sel = [...this.selected];
    if (el && el._sel && el._sel.join() !== sel.join()) {
      // The selection changed under the bar: a size being typed is left, as a
      // click elsewhere would, and goes to the elements it was typed for; a
      // popover drawn for them closes.
      if (el.contains(document.activeElement)) document.activeElement.blur();
      this.closeCpop();
      el._html = null;
    }
    if (!this.ctxShown()) {
      this.closeCpop();
      if (el && !el.classList.contains('out')) {
        el.classList.add('out');
        clearTimeout(this.ctxTimer);
        this.ctxTimer = setTimeout(() => {
          if (el.classList.contains('out')) {
            el.remove();
            if (this.ctxEl === el) this.ctxEl = null;
          }
        }, 180);
      }
      return;
    }
    if (!el) el = this.makeCtx();
    el.classList.remove('out');
    // While a drag runs the bar is hidden and its buttons cannot change: it
    // only keeps its place. Typing a size is never interrupted either.
    if ((el._html && this.root.classList.contains('busy')) || el.contains(document.activeElement)) {
      this.placeCtx();
      return;
    }
    const html = this.ctxHtml();
    if (el._html !== html) {
      el._html = html;
      el.innerHTML = html;
      el._size = null;
      // Leaving the size field applies it (its change); the window's close
      // leaves it too, and the size is then stored without the usual wait.
      const fs = el.querySelector('.bctx-fs');
      if (fs) commitOnLeave(fs, () => this.saveDocNow());
    }
    el._sel = sel;
    this.placeCtx();
  },

  // The upright box the bar stands by, in board units.
  ctxBox() {
    const box = this.selBox();
    if (box) return box.r ? turnedBox(box, box.r) : box;
    const pts = [];
    for (const n of this.lines()) {
      if (!this.selected.has(n.id)) continue;
      const g = this.lineGeom(n);
      if (!g) continue;
      if (g.bez) pts.push(g.bez[0], g.bez[3], geomMid(g));
      else pts.push(...g.pts);
    }
    if (!pts.length) return null;
    return unionBox(pts.map((p) => ({ x: p.x, y: p.y, w: 0, h: 0 })));
  },

  placeCtx() {
    const el = this.ctxEl;
    const box = this.ctxBox();
    if (!el || !box) return;
    const z = this.zoom;
    const { w: W, h: H } = this.rootSize();
    const cx = this.pan.x + (box.x + box.w / 2) * z;
    const top = this.pan.y + box.y * z;
    const bottom = this.pan.y + (box.y + box.h) * z;
    const quick = !!this.selEl && this.selEl.classList.contains('quick') && this.selEl.classList.contains('single');
    const g = quick ? CTX_GAP_QUICK : CTX_GAP;
    // The bar's size is measured once per content, not on every frame of a drag.
    if (!el._size || !el._size.w) el._size = { w: el.offsetWidth, h: el.offsetHeight };
    const bw = el._size.w;
    const bh = el._size.h;
    const y = top - bh - g > 70 ? top - bh - g : Math.min(bottom + g, H - bh - 100);
    const lib = this.root.querySelector('.blib');
    const minX = lib && !lib.hidden ? lib.getBoundingClientRect().right - this.rect().left + 12 : 12;
    const x = Math.max(minX, Math.min(cx - bw / 2, W - 12 - bw));
    el.style.left = Math.round(x) + 'px';
    el.style.top = Math.round(y) + 'px';
  },

  // The whiteboard's size, read again only when the window is resized.
  rootSize() {
    if (!this._rootSize) {
      this._rootSize = { w: this.root.clientWidth, h: this.root.clientHeight };
      const drop = () => { this._rootSize = null; window.removeEventListener('resize', drop); };
      window.addEventListener('resize', drop);
    }
    return this._rootSize;
  },

  onCtx(e) {
    const t = e.target;
    if (this.readOnly && !t.closest('[data-c="export"], [data-c="copy"]')) return;
    const dot = t.closest('.bctx-dot');
    if (dot) {
      this.recolorSelected(dot.dataset.color);
      this.drawCtx();
      return;
    }
    const btn = t.closest('button');
    if (!btn) return;
    if (btn.dataset.pop) {
      this.openCpop(btn.dataset.pop, btn);
      return;
    }
    const c = btn.dataset.c;
    const first = this.shapeTargets()[0];
    if (['bold', 'italic', 'underline', 'strike'].includes(c)) {
      if (first) this.setShape({ [c]: !first[c] });
    } else if (c === 'align') this.setShape({ align: btn.dataset.v });
    else if (c === 'size-up' || c === 'size-down') {
      if (first) this.setShape({ fs: clamp(Math.round(num(first.fs, FS_DEFAULT[first.t])) + (c === 'size-up' ? 1 : -1), FS_MIN, FS_MAX) });
    } else if (c === 'more') this.moreMenu(btn);
    else if (c === 'ltext') {
      const n = this.lines().find((l) => this.selected.has(l.id));
      if (n) this.editLabel(n);
    } else if (c === 'export') {
      settle(exportItems(this.savesOf([...this.selected].map((k) => this.item(k)))));
    } else if (c === 'copy') settle(this.copyPicture());
    else if (c === 'frame') this.toggleFrame();
    else if (c === 'front') this.toFront();
    else if (c === 'back') this.toBack();
    else if (c === 'lock') this.toggleLock();
    else if (c === 'delete') settle(this.removeSelected());
  },

  async copyPicture() {
    const b = [...this.selected].map((k) => this.item(k)).find(Boolean);
    if (!b || !b.item) return;
    await guard(api.call('copy_image', { id: b.item.id }), 'Couldn’t copy');
    toast('Save copied');
  },

  moreMenu(btn) {
    const locked = [...this.selected].every((k) => this.isLocked(k));
    Menu.open(0, 0, [
      { label: 'Bring to front', icon: 'toFront', action: () => this.toFront() },
      { label: 'Send to back', icon: 'toBack', action: () => this.toBack() },
      { label: 'Duplicate', icon: 'copy', action: () => settle(this.duplicateSelected()) },
      { label: locked ? 'Unlock' : 'Lock', icon: locked ? 'unlock' : 'lock', action: () => this.toggleLock() },
      '-',
      { label: 'Delete', icon: 'trash', danger: true, action: () => settle(this.removeSelected()) },
    ], { anchor: btn });
  },

  shapeTargets() {
    return [...this.selected].map((k) => this.node(k)).filter((n) => n && TEXT_TYPES.includes(n.t));
  },

  // A patch onto every selected shape, note and text (or those of list), as
  // one undo step unless remember is false.
  setShape(patch, remember = true, list = this.shapeTargets()) {
    if (!list.length) return;
    if (remember) this.remember();
    for (const n of list) {
      Object.assign(n, patch);
      this.drawNode(n);
    }
    this.drawLines();
    this.drawSel();
    this.saveDoc();
  },
});

Board.hooks.unmount.push(function ctxOnUnmount() {
  clearTimeout(this.ctxTimer);
  this.ctxEl = null;
  this._rootSize = null;
});
