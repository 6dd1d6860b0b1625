/* ==========================================================================
   Whiteboard history: undo and redo steps as snapshots of the document,
   the pictures' geometry and their corner radii; the stacking top
   ========================================================================== */

const HISTORY_MAX = 80;

// A picture is the same one by its placement and its save: a placement id
// can come back for another save after a removal.
const picIdentity = (b) => `${b.id}:${b.item ? b.item.id : ''}`;

Object.assign(Board, {
  redoHeld: null,
  // Per picture (picIdentity) this page placed on the open board: the
  // history's tick when it was known to be placed. A step taken back or
  // redone takes off only pictures placed after its snapshot, never one that
  // was there before and came back (from the Trash, say).
  made: new Map(),
  histTick: 0,

  noteMade(list, tick = this.histTick) {
    for (const b of list) if (!this.made.has(picIdentity(b))) this.made.set(picIdentity(b), tick);
  },

  forgetMade() {
    this.made = new Map();
    this.unread = [];
  },

  // True when picture b was placed by this page after snapshot s.
  madeSince(b, s) {
    const at = this.made.get(picIdentity(b));
    return at !== undefined && at >= s.tick;
  },

  snapshot() {
    return {
      tick: ++this.histTick,
      nodes: JSON.stringify(this.nodes),
      items: this.items.map((b) => ({ id: b.id, save: b.item ? b.item.id : null, x: num(b.x), y: num(b.y), w: num(b.w), z: num(b.z), r: num(b.r) })),
      radii: JSON.stringify(this.radii),
    };
  },

  // Called before each change that is one step. The redo steps it ends are
  // held until the step is known to change something: a press that turns out
  // to be a plain click (forget) gives them back. Two levels, as a note pulled
  // off the pad is a step inside which its move is another.
  remember() {
    const snap = this.snapshot();
    const outer = this.redoHeld;
    this.redoHeld = { snap, redo: this.redoStack, outer: outer && { snap: outer.snap, redo: outer.redo } };
    this.undoStack.push(snap);
    if (this.undoStack.length > HISTORY_MAX) this.undoStack.splice(0, this.undoStack.length - HISTORY_MAX);
    this.redoStack = [];
    this.syncHist();
  },

  // Takes back the step just remembered (a move or turn that did not move).
  forget() {
    const snap = this.undoStack.pop();
    const held = this.redoHeld;
    if (held && snap === held.snap) {
      this.redoStack = held.redo;
      this.redoHeld = held.outer;
    }
    this.syncHist();
  },

  undo() {
    if (!this.undoStack.length || this.readOnly) return;
    // Writing in progress ends first, into the element it was for.
    if (this.editEnd) this.editEnd();
    this.redoStack.push(this.snapshot());
    this.restore(this.undoStack.pop());
    this.syncHist();
  },

  redo() {
    if (!this.redoStack.length || this.readOnly) return;
    if (this.editEnd) this.editEnd();
    this.undoStack.push(this.snapshot());
    this.restore(this.redoStack.pop());
    this.syncHist();
  },

  syncHist() {
    if (!this.root) return;
    $('[data-act="undo"]', this.root).disabled = !this.undoStack.length;
    $('[data-act="redo"]', this.root).disabled = !this.redoStack.length;
  },

  restore(s) {
    // Writing is no step: what is written in an element still there stays.
    const written = new Map(this.nodes.map((n) => [n.id, n]));
    this.nodes = parseBoardDoc(s.nodes).nodes;
    for (const n of this.nodes) {
      const now = written.get(n.id);
      const f = n.t === 'line' ? 'label' : TEXT_TYPES.includes(n.t) ? 'text' : null;
      if (!f || !now || now.t !== n.t) continue;
      if (typeof now[f] === 'string') n[f] = now[f];
      else delete n[f];
    }
    if (s.radii !== JSON.stringify(this.radii)) {
      try {
        this.radii = JSON.parse(s.radii) || {};
      } catch (e) {
        this.radii = {};
      }
      this.saveRadii();
    }
    // Pictures this page placed after the step go; those that were there
    // before it and were hidden then (their save in the Trash) stay as they are now.
    const known = new Map(s.items.map((b) => [b.id, b]));
    const kept = (b) => known.has(b.id) && known.get(b.id).save === (b.item ? b.item.id : null);
    const made = this.items.filter((b) => !kept(b) && this.madeSince(b, s));
    const gone = made.map((b) => b.id);
    if (gone.length) {
      const [lib, id, at] = [this.workspace, this.id, this.placesOf(made.map(picKey))];
      this.items = this.items.filter((b) => !made.includes(b));
      api.call('remove_board_items', { ids: gone }).then(() => {
        this.picsGone(lib, id, at);
        return refreshMeta();
      }, () => {}).then(() => this.runHooks('libchecks'), () => {});
    }
    // Ends of the step held on pictures taken off since are free where those lay.
    this.freeGoneEnds();
    for (const b of this.items) {
      if (!kept(b)) continue;
      const o = known.get(b.id);
      if (o.x !== num(b.x) || o.y !== num(b.y) || o.w !== num(b.w) || o.z !== num(b.z) || o.r !== num(b.r)) {
        Object.assign(b, { x: o.x, y: o.y, w: o.w, z: o.z, r: o.r });
        this.queueSave(b);
      }
    }
    const exists = (k) => (isPicKey(k) ? !!this.item(k) : !!this.node(k));
    this.selected = new Set([...this.selected].filter(exists));
    this.renderAll();
    this.saveDoc();
  },

  topZ() {
    let z = 0;
    for (const b of this.items) z = Math.max(z, num(b.z));
    for (const n of this.nodes) z = Math.max(z, num(n.z));
    return z;
  },
});
