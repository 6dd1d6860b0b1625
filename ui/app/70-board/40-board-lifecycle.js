/* ==========================================================================
   Whiteboard lifecycle: opening a board (pictures and document), tearing it
   down (pending saves written first), and bringing the canvas in line with
   the model
   ========================================================================== */

const settledCall = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }));

Object.assign(Board, {
  openSeq: 0,
  readOnly: false,
  // True while a board opened afresh is drawn: its elements do not pop in.
  drawStill: false,

  // A new element on the canvas plays the entrance once (unless the board is
  // being drawn afresh, or seen too far out for its canvas to be a layer: an
  // animation would make it one); the class goes when it ends, so nothing
  // replays it.
  enter(el) {
    if (this.drawStill || !this.layered) return;
    el.classList.add('entering');
    el.addEventListener('animationend', (e) => {
      if (e.target === el) el.classList.remove('entering');
    });
  },

  async open(id) {
    const switching = id !== this.loadedId;
    // The opening takes its number before it waits for the last board's saves
    // to land: a view change or a workspace switch meanwhile tears down, which
    // overtakes it, and it never draws over the view gone to.
    const left = switching ? this.teardown() : null;
    const seq = ++this.openSeq;
    const current = () => seq === this.openSeq && S.view.kind === 'board' && S.view.id === id;
    if (left) await left;
    if (!current()) return;
    this.id = id;
    const [items, doc] = await Promise.all([
      settledCall(this.readPlaced(id)),
      switching || !this.docLoaded ? settledCall(api.call('board_doc', { id })) : Promise.resolve(null),
    ]);
    if (!current() || this.id !== id) return;
    if (!items.ok) {
      console.error(items.e);
      showError(items.e, 'Couldn’t open this whiteboard', { sub: 'Close it and open it again.' });
      this.loadedId = null;
      return;
    }
    this.mount();
    const fresh = Array.isArray(items.v) ? items.v : [];
    // Where the pictures lay before this read, for those it finds gone.
    if (!switching) this.noteShownPics();
    this.items = switching ? fresh : this.keepShown(fresh);
    if (switching) {
      this.readLocal(id);
      this.loadedId = id;
      this.selected = new Set();
    }
    if (doc) this.loadDoc(id, doc);
    if (this.picsDeleted(this.reusedPics())) this.saveDoc();
    // A board opened afresh appears whole; elements new to an open board pop in.
    this.drawStill = switching;
    try {
      this.renderAll();
    } finally {
      this.drawStill = false;
    }
    if (switching) {
      const v = this.storedView(id);
      if (v) {
        this.pan = v.pan;
        this.zoom = clamp(v.zoom, ZOOM_MIN, ZOOM_MAX);
      } else this.fit(false);
    }
    this.apply(false);
    this.renderTitle();
    this.noteShownPics();
    // The library panel's ticks follow pictures hidden or back since.
    this.runHooks('libchecks');
    settle(this.checkHiddenPics());
  },

  // The pictures of the open board read again (after an import, a paste or
  // a removal): those already shown stay the same objects with the page's
  // geometry, which may not be stored yet and which a drag may be editing;
  // the rest of what the store says of them is taken. A placement id that
  // now shows another save is a new picture.
  keepShown(fresh) {
    const shown = new Map(this.items.map((b) => [b.id, b]));
    const save = (b) => (b.item ? b.item.id : null);
    return fresh.map((f) => {
      const b = shown.get(f.id);
      if (!b || save(b) !== save(f)) return f;
      return Object.assign(b, f, { x: b.x, y: b.y, w: b.w, z: b.z, r: b.r });
    });
  },

  // Takes the answer of board_doc. A failed read leaves the board read-only so
  // that nothing replaces the stored document; text that does not parse is
  // kept aside in local storage before the next save writes over it.
  loadDoc(id, doc) {
    if (!doc.ok) {
      console.error(doc.e);
      this.nodes = [];
      this.docLoaded = false;
      this.setReadOnly(true);
      return;
    }
    // Text whose save failed after the board was left is newer than the
    // stored one: the board shows it and saves it again.
    const kept = this.docFailed.get(id);
    const text = kept !== undefined ? kept : typeof doc.v === 'string' ? doc.v : 'null';
    const parsed = parseBoardDoc(text);
    if (!parsed.ok && text.trim() !== 'null') keepDocAside(id, text);
    this.nodes = parsed.nodes;
    this.docLoaded = true;
    // Connectors held on pictures this page took off the board are freed, and saved.
    this.docDirty = this.freeGoneEnds(true) || kept !== undefined;
    this.setReadOnly(false);
  },

  // While read-only, nothing that changes the document can be done: the
  // tools, the context bar, keys and drags that would change elements do
  // nothing. Pictures can still be placed: they are saved natively.
  setReadOnly(on) {
    this.readOnly = on;
    if (this.root) this.root.classList.toggle('readonly', on);
    if (on && this.root) {
      this.closePop();
      this.closeCpop();
      if (this.editEnd) this.editEnd();
      this.setTool(this.tool);
    }
    const card = this.root && $('.berror', this.root);
    if (!on) {
      if (card) card.remove();
      return;
    }
    if (!this.root || card) return;
    const el = document.createElement('div');
    el.className = 'berror bglass';
    el.setAttribute('role', 'alert');
    el.innerHTML = `<span class="berror-ico">${icon('info')}</span><div><b></b><p></p></div>`;
    $('b', el).textContent = 'Couldn’t read this whiteboard';
    $('p', el).textContent = 'Its notes, shapes and lines are kept as they are. Close it and open it again.';
    this.root.appendChild(el);
  },

  async teardown() {
    this.openSeq++;
    // A drag held while the board goes never sees its release: what it
    // moved is kept, as a release would keep it.
    this.endDrag();
    clearTimeout(this.viewTimer);
    if (this.viewTimer) this.storeView();
    this.viewTimer = 0;
    // A focused text box that is taken away does not lose the focus first.
    if (this.editEnd) this.editEnd();
    const pending = this.root || this.id != null ? [this.flush(), this.saveDocNow()] : [];
    pending.push(...this.inflight());
    if (this.root) {
      this.noteShownPics();
      this.unmount();
    }
    this.items = [];
    this.nodes = [];
    this.els = new Map();
    this.selected = new Set();
    this.undoStack = [];
    this.redoStack = [];
    this.forgetMade();
    this.id = null;
    this.loadedId = null;
    this.docDirty = false;
    this.docLoaded = false;
    this.readOnly = false;
    await Promise.allSettled(pending);
  },

  // Brings the canvas in line with items and nodes.
  renderAll() {
    if (!this.canvas) return;
    const keep = new Set(this.items.map(picKey));
    for (const n of this.nodes) if (n.t !== 'line') keep.add(n.id);
    for (const [k, el] of this.els) {
      if (!keep.has(k)) {
        el.remove();
        this.els.delete(k);
      }
    }
    for (const b of this.items) {
      const k = picKey(b);
      if (!this.els.has(k)) {
        const el = this.makeItemEl(b);
        this.enter(el);
        this.canvas.appendChild(el);
        this.els.set(k, el);
      }
      this.placeItem(b);
    }
    // Texts are fitted together once every element is drawn.
    const fit = [];
    this.fitLater = fit;
    try {
      for (const n of this.nodes) if (n.t !== 'line') this.drawNode(n);
    } finally {
      this.fitLater = null;
    }
    this.fitTexts(fit);
    // Keys whose element has left the board (a picture trashed in the
    // viewer, say) leave the selection: nothing can measure them.
    if ([...this.selected].some((k) => !this.item(k) && !this.node(k))) {
      this.selected = new Set([...this.selected].filter((k) => this.item(k) || this.node(k)));
    }
    this.drawLines();
    this.runHooks('render');
  },
});

function keepDocAside(id, text) {
  const key = `board-doc-backup:${id}`;
  const old = store.get(key, null);
  if (old === null || old === text) store.set(key, text);
  else store.set(`${key}:${Date.now()}`, text);
}
