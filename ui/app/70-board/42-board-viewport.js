/* ==========================================================================
   Whiteboard view: pan and zoom, the remembered view per board, fitting,
   the wheel, and panning by drag
   ========================================================================== */

// Below this zoom the elements' shadows are too small to see and are not drawn.
const FAR_ZOOM = 0.25;
// From this zoom up, the canvas is a layer of its own (class layered): a pan
// or a zoom then moves it without painting it. WebKit paints such a layer at
// the board's own scale, whatever the zoom, so below this one a board seen
// whole would be painted at many times the window's size: seconds a frame in
// software. There it is drawn with the page, at the size it shows, and nothing
// on it may become a layer either (no animated zoom, pop-in or 3D lean).
const LAYER_ZOOM = 0.5;

Object.assign(Board, {
  viewTimer: 0,
  // The pointer is dragging the view.
  panHeld: false,
  // Ends that drag as its release would; set while it is held.
  panEnd: null,

  // Shows the current view.
  apply(persist = true) {
    if (!this.canvas) return;
    this.canvas.style.transform = `translate(${this.pan.x}px, ${this.pan.y}px) scale(${this.zoom})`;
    this.drawGrid();
    this.root.style.setProperty('--z', String(this.zoom));
    this.root.classList.toggle('far', this.zoom < FAR_ZOOM);
    this.layered = this.zoom >= LAYER_ZOOM;
    this.root.classList.toggle('layered', this.layered);
    const label = Math.round(this.zoom * 100) + '%';
    if (this.zoomLabel.textContent !== label) this.zoomLabel.textContent = label;
    if (this.root.querySelector('.bl-handles')) this.drawLineHandles();
    if (this.root.querySelector('.bports')) this.showPorts(this.root.querySelector('.bports').dataset.k);
    this.runHooks('view');
    if (persist) this.persistView();
  },

  persistView() {
    clearTimeout(this.viewTimer);
    this.viewTimer = setTimeout(() => this.storeView(), 300);
  },

  storeView() {
    this.viewTimer = 0;
    if (this.id != null && this.root) this.writeSetting('board', JSON.stringify({ pan: this.pan, zoom: this.zoom }));
  },

  rect() {
    return this.root ? this.root.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
  },

  toCanvas(cx, cy) {
    const r = this.rect();
    return { x: (cx - r.left - this.pan.x) / this.zoom, y: (cy - r.top - this.pan.y) / this.zoom };
  },

  viewCenter() {
    const r = this.rect();
    return this.toCanvas(r.left + r.width / 2, r.top + r.height / 2);
  },

  zoomAt(cx, cy, z, animate = false) {
    const r = this.rect();
    const v = zoomAbout(this.pan, this.zoom, { x: cx - r.left, y: cy - r.top }, z);
    this.pan = v.pan;
    this.zoom = v.zoom;
    this.smooth(animate);
    this.apply();
  },

  zoomBy(f) {
    const r = this.rect();
    this.zoomAt(r.left + r.width / 2, r.top + r.height / 2, this.zoom * f, true);
  },

  // Animates the next change of view; only between two zooms where the canvas
  // is a layer, since an animated transform makes it one.
  smooth(on) {
    if (!this.canvas) return;
    clearTimeout(this.smoothTimer);
    if (!on || !this.layered || this.zoom < LAYER_ZOOM) {
      this.canvas.classList.remove('smooth');
      return;
    }
    this.canvas.classList.add('smooth');
    this.smoothTimer = setTimeout(() => this.canvas && this.canvas.classList.remove('smooth'), 520);
  },

  // Boxes of every picture and node, connectors by the box of their ends.
  contentBoxes() {
    const keys = this.items.map(picKey).concat(this.nodes.map((n) => n.id));
    return keys.map((k) => this.boxOf(k)).filter((b) => b && [b.x, b.y, b.w, b.h].every(Number.isFinite));
  },

  fit(animate = true) {
    if (!this.root) return;
    const r = this.rect();
    const v = fitView(this.contentBoxes(), r.width, r.height);
    this.pan = v.pan;
    this.zoom = v.zoom;
    this.smooth(animate);
    this.apply();
  },

  /* ---- wheel and drag panning ---- */

  bindViewport() {
    const root = this.root;
    this.onWheel = (e) => {
      if (e.target.closest('.bpop, .blib')) return;
      e.preventDefault();
      const unitPx = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? this.rect().height : 1;
      const dx = e.deltaX * unitPx;
      const dy = e.deltaY * unitPx;
      if (e.ctrlKey || e.metaKey) this.zoomAt(e.clientX, e.clientY, this.zoom * Math.exp(-0.01 * dy), false);
      else {
        this.smooth(false);
        this.pan = { x: this.pan.x - dx, y: this.pan.y - dy };
        this.apply();
      }
    };
    root.addEventListener('wheel', this.onWheel, { passive: false });
    this.onPanDown = (e) => {
      const hand = e.button === 0 && (this.tool === 'hand' || this.spaceHand);
      if (e.button !== 1 && !hand) return;
      if (e.target.closest('.bglass, .bhead, .bdrag, .bpop, .blib')) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      this.pressTakesFocus();
      this.startPan(e);
    };
    root.addEventListener('pointerdown', this.onPanDown, true);
  },

  unbindViewport() {
    // A pan held while the board goes never sees its release.
    this.panHeld = false;
    this.panEnd = null;
    if (!this.root) return;
    this.root.removeEventListener('wheel', this.onWheel);
    this.root.removeEventListener('pointerdown', this.onPanDown, true);
  },

  // Drags the view with the pointer until release.
  startPan(e) {
    const root = this.root;
    const start = { x: e.clientX, y: e.clientY, pan: { ...this.pan } };
    root.setPointerCapture(e.pointerId);
    root.classList.add('panning');
    this.panHeld = true;
    this.smooth(false);
    const move = (ev) => {
      // A release that went elsewhere ends the pan where it stands.
      if (!ev.buttons && ev.pointerType === 'mouse') {
        up();
        return;
      }
      this.pan = { x: start.pan.x + ev.clientX - start.x, y: start.pan.y + ev.clientY - start.y };
      this.apply(false);
    };
    const up = () => {
      root.removeEventListener('pointermove', move);
      root.removeEventListener('pointerup', up);
      root.removeEventListener('pointercancel', up);
      root.removeEventListener('lostpointercapture', up);
      root.classList.remove('panning');
      this.panHeld = false;
      this.panEnd = null;
      this.persistView();
    };
    this.panEnd = up;
    root.addEventListener('pointermove', move);
    root.addEventListener('pointerup', up);
    root.addEventListener('pointercancel', up);
    root.addEventListener('lostpointercapture', up);
  },
});
