/* ==========================================================================
   Viewer zoom and pan, and its pointer, wheel, pinch and click input
   Zoom changes only the picture's transform; its box stays laid out.
   ========================================================================== */

Object.assign(Viewer, {
  applyZoom(smooth = false) {
    const z = this.zoom;
    const s = this.img.style;
    s.transition = smooth ? 'transform 0.35s cubic-bezier(.2,.85,.25,1)' : 'none';
    s.transform = Math.abs(z.s - 1) < 0.001 && z.x === 0 && z.y === 0 ? '' : `translate(${z.x}px, ${z.y}px) scale(${z.s})`;
    if (s.transform) this.setGlass(true);
    else if (!this.flying) this.setGlass(false, smooth ? 360 : 0);
    this.img.classList.toggle('zoomed', z.s > 1.001);
    this.renderHint();
  },

  resetZoom(smooth = false) {
    this.zoom = { s: 1, x: 0, y: 0 };
    this.applyZoom(smooth);
  },

  // Four times the picture's own pixels, never less than four times the fit.
  maxZoom() {
    const it = this.item;
    if (!it || !this.rect) return 4;
    return Math.max(4, (it.width / this.rect.w) * 4 / (window.devicePixelRatio || 1));
  },

  // A zoomed picture keeps covering the stage; one smaller than the stage
  // along an axis is centred on it.
  clampPan() {
    const r = this.rect;
    const z = this.zoom;
    const W = window.innerWidth - this.panelSpace();
    const H = window.innerHeight;
    const sw = r.w * z.s;
    const sh = r.h * z.s;
    const left = sw <= W ? (W - sw) / 2 : clamp(r.x + z.x, W - sw, 0);
    const top = sh <= H - 16 ? 16 + (H - 16 - sh) / 2 : clamp(r.y + z.y, H - sh, 16);
    z.x = left - r.x;
    z.y = top - r.y;
  },

  // Zooms to `scale` keeping the point under (cx, cy) still; a pinch
  // (`rubber`) may dip below fit and springs back afterwards.
  zoomAt(cx, cy, scale, smooth = false, rubber = false) {
    if (!this.rect) return;
    const z = this.zoom;
    const s1 = clamp(scale, rubber ? 0.6 : 1, this.maxZoom());
    const px = cx - this.rect.x;
    const py = cy - this.rect.y;
    z.x = px - (px - z.x) * s1 / z.s;
    z.y = py - (py - z.y) * s1 / z.s;
    z.s = s1;
    if (s1 <= 1) {
      if (!rubber) {
        z.x = 0;
        z.y = 0;
      }
    } else {
      this.clampPan();
    }
    this.applyZoom(smooth);
  },

  zoomBy(factor) {
    this.zoomAt((window.innerWidth - this.panelSpace()) / 2, window.innerHeight / 2, this.zoom.s * factor, true);
  },

  onDblClick(e) {
    if (!this.isOpen || this.picker || e.target !== this.img) return;
    if (this.zoom.s > 1.001) {
      this.resetZoom(true);
      return;
    }
    const own = this.item.width / this.rect.w / (window.devicePixelRatio || 1);
    this.zoomAt(e.clientX, e.clientY, Math.max(2, own), true);
  },

  onWheel(e) {
    // Over the details panel the wheel scrolls it and its fields, as on any
    // page; only the picture's area zooms, pans and pages.
    if (!this.isOpen || this.panel.contains(e.target)) return;
    e.preventDefault();
    // Lines and pages are turned into pixels, the unit a trackpad sends.
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? window.innerHeight : 1;
    const dx = e.deltaX * unit;
    const dy = e.deltaY * unit;
    if (e.ctrlKey || e.metaKey) {
      this.zoomAt(e.clientX, e.clientY, this.zoom.s * Math.exp(-dy * 0.01), false, true);
      this.cancel(this.wheelTimer);
      this.wheelTimer = this.later(() => {
        this.wheelTimer = 0;
        if (this.isOpen && this.zoom.s < 1) this.resetZoom(true);
      }, 160);
      return;
    }
    if (this.zoom.s > 1.001) {
      this.zoom.x -= dx;
      this.zoom.y -= dy;
      this.clampPan();
      this.applyZoom();
      return;
    }
    if (Math.abs(dx) > Math.abs(dy)) {
      if (this.swipeLocked) return;
      this.swipeSum = (this.swipeSum || 0) + dx;
      if (Math.abs(this.swipeSum) > 90) {
        const d = this.swipeSum > 0 ? 1 : -1;
        this.swipeSum = 0;
        this.swipeLocked = true;
        this.later(() => { this.swipeLocked = false; }, 550);
        this.go(d);
      }
    }
  },

  // A pinch as gesture events: from a system web view that has them, or
  // sent by the window shell, which keeps the page itself from magnifying.
  onGesture(e) {
    e.preventDefault();
    if (!this.isOpen) return;
    const x = e.clientX == null ? window.innerWidth / 2 : e.clientX;
    const y = e.clientY == null ? window.innerHeight / 2 : e.clientY;
    if (e.type === 'gesturestart') {
      this.pinchFrom = this.picker ? null : this.zoom.s;
    } else if (e.type === 'gesturechange') {
      if (this.pinchFrom != null) this.zoomAt(x, y, this.pinchFrom * (Number(e.scale) || 1), false, true);
    } else {
      if (this.pinchFrom != null && this.zoom.s < 1) this.resetZoom(true);
      this.pinchFrom = null;
    }
  },

  onPointerDown(e) {
    if (!this.isOpen || e.button !== 0 || e.target !== this.img || this.picker || this.zoom.s <= 1.001) return;
    e.preventDefault();
    this.img.setPointerCapture(e.pointerId);
    this.img.classList.add('dragging');
    this.drag = { id: e.pointerId, x: e.clientX, y: e.clientY, zx: this.zoom.x, zy: this.zoom.y };
  },

  onPointerMove(e) {
    if (this.picker) {
      this.pickerMove(e);
      return;
    }
    const d = this.drag;
    if (!d || d.id !== e.pointerId) return;
    this.zoom.x = d.zx + e.clientX - d.x;
    this.zoom.y = d.zy + e.clientY - d.y;
    this.clampPan();
    this.applyZoom();
  },

  onPointerUp(e) {
    const d = this.drag;
    if (!d || d.id !== e.pointerId) return;
    this.drag = null;
    this.img.classList.remove('dragging');
    if (this.img.hasPointerCapture(e.pointerId)) this.img.releasePointerCapture(e.pointerId);
  },

  onClick(e) {
    if (!this.isOpen) return;
    if (this.picker) {
      this.pickerClick(e);
      return;
    }
    const b = e.target.closest('[data-va]');
    if (b) {
      const va = b.dataset.va;
      if (va === 'close') this.close();
      else if (va === 'prev') this.go(-1);
      else if (va === 'next') this.go(1);
      else if (va === 'panel') this.togglePanel();
      return;
    }
    if (e.target.classList.contains('viewer-stage') || e.target.classList.contains('viewer-backdrop')) this.close();
  },

  // Listeners on the page outside the viewer exist only while it is open.
  attach() {
    if (this.attached) return;
    const h = this.handlers;
    for (const t of ['gesturestart', 'gesturechange', 'gestureend']) document.addEventListener(t, h.gesture, { passive: false });
    window.addEventListener('resize', h.resize);
    this.attached = true;
  },

  detach() {
    if (!this.attached) return;
    const h = this.handlers;
    for (const t of ['gesturestart', 'gesturechange', 'gestureend']) document.removeEventListener(t, h.gesture, { passive: false });
    window.removeEventListener('resize', h.resize);
    this.attached = false;
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    this.wheelTimer = 0;
    this.panelTimer = 0;
    this.swipeLocked = false;
    this.swipeSum = 0;
    this.pinchFrom = null;
    this.drag = null;
  },
});

Viewer.handlers = {
  gesture: (e) => Viewer.onGesture(e),
  resize: () => Viewer.relayout(),
};

// The viewer's own element is always there; its listeners are bound once.
Viewer.el.addEventListener('click', (e) => Viewer.onClick(e));
Viewer.el.addEventListener('dblclick', (e) => Viewer.onDblClick(e));
Viewer.el.addEventListener('wheel', (e) => Viewer.onWheel(e), { passive: false });
Viewer.el.addEventListener('pointerdown', (e) => Viewer.onPointerDown(e));
Viewer.el.addEventListener('pointermove', (e) => Viewer.onPointerMove(e));
Viewer.el.addEventListener('pointerup', (e) => Viewer.onPointerUp(e));
Viewer.el.addEventListener('pointercancel', (e) => Viewer.onPointerUp(e));
