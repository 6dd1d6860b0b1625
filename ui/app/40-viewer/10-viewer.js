/* ==========================================================================
   Viewer: one save at a time over the whole window; it flies out of the tile
   that was clicked and back into it, steps through its list, and leaves a
   slot for the details panel (.viewer-panel, drawn by renderPanel).
   Also hexRgb and tintOf, the viewer's tint.
   ========================================================================== */

function hexRgb(hex) {
  const n = parseInt(String(hex == null ? '' : hex).replace('#', '').slice(0, 6), 16);
  if (!Number.isFinite(n)) return [0, 0, 0];
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

// The first palette colour with 55 % of its colourfulness: a small vivid
// patch must never flood the screen.
function tintOf(palette) {
  if (!palette || !palette.length) return '#6b6662';
  const rgb = hexRgb(palette[0]);
  const grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
  return '#' + rgb.map((c) => clamp(Math.round(grey + (c - grey) * 0.55), 0, 255).toString(16).padStart(2, '0')).join('');
}

const V_EASE = 'cubic-bezier(.2,.85,.25,1)';
const V_PANEL = 312;

// Animations whose end is all that matters; failures (a cancel) count as ends.
const ended = (anims) => Promise.all(anims.map((a) => a.finished.catch(() => {})));

const Viewer = {
  el: $('#viewer'),
  img: $('#viewer .viewer-img'),
  backdrop: $('#viewer .viewer-backdrop'),
  panel: $('#viewer .viewer-panel'),
  hint: $('#viewer .viewer-hint'),
  list: [],
  index: 0,
  sourceOf: null,
  // The place the list came from, read again after a removal (the grid's or
  // the board's saves), or null: the viewer then keeps its own list.
  relist: null,
  // Whether the picture flew out of its element: it then flies back, the
  // element brought into view first when the source can do that.
  flew: false,
  // Whether the picture is flying in or out (see setGlass).
  flying: false,
  isOpen: false,
  busy: false,
  showPanel: store.get('panel', '1') === '1',
  zoom: { s: 1, x: 0, y: 0 },
  rect: null,
  picker: null,
  tint: null,
  // bookkeeping: open counter, picture loads, running close animations,
  // timers and the listeners added while open
  seq: 0,
  loadSeq: 0,
  closing: null,
  timers: new Set(),
  // Saves whose removal (trash, restore, delete) is on its way.
  removing: new Set(),

  get item() {
    return this.list[this.index];
  },

  // The save on screen, or null when closed. For the details panel and others.
  current() {
    return this.isOpen ? this.item || null : null;
  },

  // Drawn by the details panel; nothing until it is on the page.
  renderPanel() {},
  commitPanelEdits() {},
  // Set when an edit in the panel may have changed what the gallery lists.
  viewStale: false,
  // The colour picker belongs to the details panel; this stops it if running.
  stopPicker() {
    this.picker = null;
  },

  // The panel slides in from transparent, so its contents can follow the
  // picture's first frame instead of holding it up; what it showed before
  // goes at once.
  panelAfterFrame() {
    this.commitPanelEdits();
    this.panelCommits = [];
    this.panelItem = null;
    this.panel.textContent = '';
    const seq = this.seq;
    requestAnimationFrame(() => {
      if (this.seq !== seq || !this.isOpen) return;
      this.later(() => {
        if (this.seq === seq && this.isOpen && this.panelItem !== this.item) this.renderPanel();
      }, 0);
    });
  },

  later(fn, ms) {
    const t = setTimeout(() => {
      this.timers.delete(t);
      fn();
    }, ms);
    this.timers.add(t);
    return t;
  },
  cancel(t) {
    if (!t) return;
    clearTimeout(t);
    this.timers.delete(t);
  },

  // The bars blur what is behind them only while the picture may be there
  // (zoomed, panned or flying; the class glass): a fitted picture never
  // reaches them. A zoom easing back to fit keeps it until the picture is in.
  setGlass(on, after = 0) {
    this.cancel(this.glassTimer);
    this.glassTimer = 0;
    if (on || !after) {
      this.el.classList.toggle('glass', on);
      return;
    }
    this.glassTimer = this.later(() => {
      this.glassTimer = 0;
      this.el.classList.remove('glass');
    }, after);
  },

  // A flight's end: the bars stop blurring unless the picture is zoomed.
  landed(seq) {
    if (this.seq !== seq || !this.isOpen) return;
    this.flying = false;
    if (!this.img.style.transform) this.setGlass(false);
  },

  panelSpace() {
    return this.showPanel ? V_PANEL : 0;
  },

  fitRect(it = this.item) {
    const aw = Math.max(1, window.innerWidth - this.panelSpace() - 144);
    const ah = Math.max(1, window.innerHeight - 66 - 58);
    const iw = Math.max(1, Number(it && it.width) || 1);
    const ih = Math.max(1, Number(it && it.height) || 1);
    const scale = Math.min(aw / iw, ah / ih, 2);
    const w = Math.max(1, iw * scale);
    const h = Math.max(1, ih * scale);
    return { x: 72 + (aw - w) / 2, y: 66 + (ah - h) / 2, w, h };
  },

  place(r) {
    this.rect = r;
    const s = this.img.style;
    s.left = r.x + 'px';
    s.top = r.y + 'px';
    s.width = r.w + 'px';
    s.height = r.h + 'px';
  },

  // The backdrop takes the save's tint. Each tint is a layer of its own that
  // fades in over the one before (opacity only, which the compositor does
  // without painting the window again); the layers it covers go once it is
  // fully in. The panel follows --v-c with its own transition.
  setTint(hex, fade) {
    this.el.style.setProperty('--v-c', hex);
    const top = this.backdrop.lastElementChild;
    if (top && top.dataset.tint === hex) return;
    const layer = document.createElement('i');
    layer.className = 'vb-tint';
    layer.dataset.tint = hex;
    layer.style.setProperty('--t', hex);
    if (!fade) {
      this.backdrop.replaceChildren(layer);
      return;
    }
    this.backdrop.append(layer);
    layer.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 700, easing: 'ease' }).finished.then(() => {
      while (layer.isConnected && layer.previousElementSibling) layer.previousElementSibling.remove();
    }, () => {});
  },

  loadImage(fade = false) {
    const it = this.item;
    if (!it) return;
    if (!it.deletedAt) {
      api.call('mark_viewed', { id: it.id }).catch(() => {});
      Recent.push(it.id);
    }
    this.img.src = api.thumb(it);
    this.setTint(tintOf(it.palette), fade);
    // The original replaces the thumbnail once decoded, if the save is still
    // the one shown; a failed original leaves the thumbnail.
    const token = ++this.loadSeq;
    const full = new Image();
    full.decoding = 'async';
    full.src = api.orig(it);
    full.decode().then(() => {
      if (token === this.loadSeq && this.isOpen) this.img.src = full.src;
    }, () => {});
  },

  // The element the save flies from and back to, with its box on screen, or
  // null when it is missing, off screen or too small. With `reveal` the
  // source may scroll it into view first.
  source(it = this.item, reveal = false) {
    const el = this.sourceOf && it ? this.sourceOf(it, reveal) : null;
    if (!el || !el.isConnected) return null;
    const r = el.getBoundingClientRect();
    if (r.bottom <= 0 || r.top >= window.innerHeight || r.width < 2) return null;
    return { el, r };
  },

  flipFrom(r) {
    const b = this.rect;
    return `translate(${r.left - b.x}px, ${r.top - b.y}px) scale(${r.width / b.w}, ${r.height / b.h})`;
  },

  // The tile's corners, scaled up so they look as curved all the way.
  flipRadius(r, el) {
    const px = parseFloat(tileRadius(el)) || 0;
    const b = this.rect;
    return `${(px * b.w / r.width).toFixed(2)}px / ${(px * b.h / r.height).toFixed(2)}px`;
  },

  open(list, index, sourceOf, relist = null) {
    if (!list || !list.length || !(index >= 0) || index >= list.length) return;
    Menu.close();
    // Opened over itself (from the palette): the picker read the save before.
    this.stopPicker();
    this.stopCloseAnims();
    this.seq++;
    this.list = list;
    this.index = index;
    this.sourceOf = typeof sourceOf === 'function' ? sourceOf : null;
    this.relist = typeof relist === 'function' ? relist : null;
    // Read before anything below is written, so finding the tile's box does
    // not lay out the viewer a second time.
    const src = this.source();
    this.isOpen = true;
    overlayOpened();
    this.busy = false;
    this.flying = false;
    this.zoom = { s: 1, x: 0, y: 0 };
    this.el.hidden = false;
    this.el.inert = false;
    this.el.classList.toggle('panel-on', this.showPanel);
    this.img.style.transition = 'none';
    this.place(this.fitRect());
    this.applyZoom();
    this.loadImage();
    this.renderHint();
    this.panelAfterFrame();
    this.attach();

    $('.viewer-backdrop', this.el).animate([{ opacity: 0 }, { opacity: 1 }], { duration: 320, easing: 'ease-out' });
    if (this.showPanel) {
      this.panel.animate([{ transform: 'translateX(40px)', opacity: 0 }, { transform: 'none', opacity: 1 }],
        { duration: 420, easing: 'cubic-bezier(.2,.85,.25,1)' });
    }
    for (const part of [$('.viewer-top', this.el), this.hint]) part.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 300 });

    this.flew = !!src;
    if (src) {
      src.el.classList.add('hidden-for-viewer');
      this.flying = true;
      this.setGlass(true);
      const seq = this.seq;
      this.img.animate([
        { transform: this.flipFrom(src.r), borderRadius: this.flipRadius(src.r, src.el) },
        { transform: 'none', borderRadius: '6px' },
      ], { duration: 440, easing: 'cubic-bezier(.2,.9,.25,1)' }).finished.catch(() => {}).then(() => this.landed(seq));
    } else {
      this.img.animate([{ opacity: 0, transform: 'scale(0.94)' }, { opacity: 1, transform: 'none' }], { duration: 300, easing: V_EASE });
    }
  },

  close(instant = false) {
    if (!this.isOpen) return;
    // Edits in the panel belong to the save they were typed for.
    this.commitPanelEdits();
    this.stopPicker();
    this.isOpen = false;
    this.busy = false;
    // The gallery shows what the panel's edits left in it from now on (edits
    // still on their way read it again as they land). An instant close comes
    // with a new view or workspace, which is read anyway.
    if (this.viewStale) {
      this.viewStale = false;
      if (!instant && Grid.el) settle(loadView());
    }
    this.detach();
    Menu.close();
    // Leaving, as leave() makes any overlay: the flight back and the fade take
    // no press, so a click on what they uncover lands there. Not the second
    // click of a double click that closed it (on the backdrop, a tag): that
    // would open the tile under it again.
    this.el.inert = true;
    overlayPicked();
    const src = instant ? null : this.source(this.item, this.flew);
    if (instant) {
      this.finishClose();
      return;
    }
    // The flight starts from where the picture is now, not under the opening's.
    for (const a of this.img.getAnimations()) a.cancel();
    const seq = this.seq;
    const hold = { fill: 'forwards' };
    const anims = [
      $('.viewer-backdrop', this.el).animate([{ opacity: 1 }, { opacity: 0 }], { duration: 300, easing: 'ease-in', ...hold }),
      this.panel.animate([{ transform: 'none', opacity: this.showPanel ? 1 : 0 }, { transform: 'translateX(40px)', opacity: 0 }],
        { duration: 220, easing: 'ease-in', ...hold }),
      $('.viewer-top', this.el).animate([{ opacity: 1 }, { opacity: 0 }], { duration: 160, ...hold }),
      this.hint.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 160, ...hold }),
    ];
    const now = this.img.style.transform || 'none';
    if (src) {
      for (const el of $$('.hidden-for-viewer')) if (el !== src.el) el.classList.remove('hidden-for-viewer');
      src.el.classList.add('hidden-for-viewer');
      this.flying = true;
      this.setGlass(true);
      anims.push(this.img.animate([
        { transform: now, borderRadius: '6px' },
        { transform: this.flipFrom(src.r), borderRadius: this.flipRadius(src.r, src.el) },
      ], { duration: 380, easing: 'cubic-bezier(.3,.8,.25,1)', ...hold }));
    } else {
      anims.push(this.img.animate([
        { transform: now, opacity: 1 },
        { transform: (now === 'none' ? '' : now + ' ') + 'scale(0.94)', opacity: 0 },
      ], { duration: 220, easing: 'ease-in', ...hold }));
    }
    this.closing = anims;
    ended(anims).then(() => {
      if (this.closing !== anims) return;
      this.stopCloseAnims();
      if (this.seq === seq && !this.isOpen) this.finishClose();
    });
  },

  stopCloseAnims() {
    const anims = this.closing;
    this.closing = null;
    if (anims) for (const a of anims) a.cancel();
  },

  finishClose() {
    this.stopCloseAnims();
    for (const a of this.img.getAnimations()) a.cancel();
    this.loadSeq++;
    this.flying = false;
    this.setGlass(false);
    this.el.hidden = true;
    this.img.removeAttribute('src');
    this.img.style.transform = '';
    this.img.classList.remove('zoomed', 'dragging');
    for (const el of $$('.hidden-for-viewer')) el.classList.remove('hidden-for-viewer');
    // The list stepped through may be a whole library's listing, replaced by
    // the gallery's next answer: only the save shown last is kept.
    const it = this.item;
    this.list = it ? [it] : [];
    this.index = 0;
  },

  async go(delta) {
    const next = this.index + delta;
    if (!this.isOpen || this.busy || next < 0 || next >= this.list.length) return;
    this.busy = true;
    this.stopPicker();
    const dir = Math.sign(delta);
    const now = this.img.style.transform || '';
    const seq = this.seq;
    // The list may be replaced while the picture leaves (a removal's answer):
    // the step still ends on the save it was going to.
    const want = this.list[next];
    const out = this.img.animate([
      { transform: now || 'none', opacity: 1 },
      { transform: `translateX(${-dir * 36}px) ${now} scale(0.98)`, opacity: 0 },
    ], { duration: 110, easing: 'ease-in', fill: 'forwards' });
    await out.finished.catch(() => {});
    if (!this.isOpen || this.seq !== seq) {
      out.cancel();
      this.busy = false;
      return;
    }
    const old = this.source();
    if (old) old.el.classList.remove('hidden-for-viewer');
    const at = this.list.findIndex((x) => x.id === want.id);
    this.index = at >= 0 ? at : clamp(next, 0, this.list.length - 1);
    this.showCurrent();
    out.cancel();
    this.img.animate([
      { transform: `translateX(${dir * 36}px) scale(0.98)`, opacity: 0 },
      { transform: 'none', opacity: 1 },
    ], { duration: 260, easing: V_EASE });
    this.busy = false;
  },

  // Lays out, loads and describes the save at the current index. The picker
  // and a menu of the save before end with it.
  showCurrent() {
    this.stopPicker();
    Menu.close();
    this.zoom = { s: 1, x: 0, y: 0 };
    this.img.style.transition = 'none';
    this.place(this.fitRect());
    this.applyZoom();
    this.loadImage(true);
    this.renderHint();
    this.renderPanel();
  },

  togglePanel() {
    this.showPanel = !this.showPanel;
    store.set('panel', this.showPanel ? '1' : '0');
    this.el.classList.toggle('panel-on', this.showPanel);
    const btn = $('[data-va="panel"]', this.el);
    btn.title = this.showPanel ? 'Hide details  F' : 'Show details  F';
    if (!this.isOpen) return;
    // Steps taken while it was hidden left it showing an earlier save.
    if (this.showPanel && this.panelItem !== this.item) this.renderPanel();
    this.zoom = { s: 1, x: 0, y: 0 };
    this.applyZoom();
    this.img.style.transition = 'left 0.5s cubic-bezier(0.32, 0.72, 0, 1), top 0.5s cubic-bezier(0.32, 0.72, 0, 1), '
      + 'width 0.5s cubic-bezier(0.32, 0.72, 0, 1), height 0.5s cubic-bezier(0.32, 0.72, 0, 1)';
    this.place(this.fitRect());
    this.cancel(this.panelTimer);
    this.panelTimer = this.later(() => {
      this.img.style.transition = 'none';
    }, 480);
  },

  relayout() {
    if (!this.isOpen) return;
    this.img.style.transition = 'none';
    this.place(this.fitRect());
    if (this.zoom.s > 1.001) this.clampPan();
    else this.zoom = { s: 1, x: 0, y: 0 };
    this.applyZoom();
  },

  renderChrome() {
    this.renderHint();
  },

  renderHint() {
    const it = this.item;
    if (!this.rect || !it) return;
    const dot = '<i class="vh-dot"></i>';
    let html;
    if (this.picker) {
      html = 'Click to copy a color' + dot + '<kbd>esc</kbd> to cancel';
    } else if (this.zoom.s > 1.001) {
      const pct = Math.round((this.rect.w * this.zoom.s * (window.devicePixelRatio || 1)) / Math.max(1, it.width) * 100);
      html = `<b>${pct}%</b>` + dot + 'Drag or scroll to move' + dot + 'Double-click to fit';
    } else {
      const n = this.list.length;
      html = '';
      if (n > 1) {
        html += `<button type="button" class="vh-arrow" data-va="prev" title="Previous  ←"${this.index === 0 ? ' disabled' : ''}>${icon('chevronLeft')}</button>`
          + `<span class="vh-pos">${this.index + 1} / ${n}</span>`
          + `<button type="button" class="vh-arrow" data-va="next" title="Next  →"${this.index === n - 1 ? ' disabled' : ''}>${icon('chevronRight')}</button>`
          + dot;
      }
      html += 'Pinch to zoom';
    }
    if (this.hint._html !== html) {
      this.hint.innerHTML = html;
      this.hint._html = html;
    }
  },

  // Runs an action that takes the current save out of the list (trash,
  // restore, delete) and shows what takes its place. Steps made while the
  // action ran are kept: the save shown then stays when it is still listed.
  async removeCurrent(action) {
    const seq = this.seq;
    // A second press while the first is on its way would act on it twice.
    const id = this.item && this.item.id;
    if (this.removing.has(id)) return;
    this.removing.add(id);
    try {
      await action();
    } catch (e) {
      return;
    } finally {
      this.removing.delete(id);
    }
    if (!this.isOpen || this.seq !== seq) return;
    const it = this.item;
    // The list it was opened with, never another place's: the grid's or the
    // board's saves as they are now, or its own list less the save removed
    // (the palette's results, or a grid that lists something else by now).
    const fresh = this.relist ? this.relist() : null;
    const list = fresh || this.list.filter((x) => x.id !== id);
    if (!list.length) {
      this.close();
      return;
    }
    const at = it ? list.findIndex((x) => x.id === it.id) : -1;
    this.list = list;
    if (at >= 0) {
      this.index = at;
      this.renderHint();
      return;
    }
    this.index = clamp(this.index, 0, list.length - 1);
    this.showCurrent();
    this.img.animate([{ opacity: 0, transform: 'scale(0.96)' }, { opacity: 1, transform: 'none' }], { duration: 260, easing: V_EASE });
  },
};
