/* ==========================================================================
   Whiteboard pictures whose saves were deleted forever. The board keeps on
   this machine which save each picture it showed was of, and where it lay.
   A read of the board that finds one gone for good (the store no longer
   knows its save, or its placement id now shows another save) drops its
   lock, frame and corners and frees the connector ends it held where it
   lay: whichever way the save went (the Trash, Empty Trash, the automatic
   emptying, the deck), and whenever.
   ========================================================================== */

Object.assign(Board, {
  // Per picture key the open board has shown: { s: its save, x, y: its centre }.
  shownPics: {},

  readShownPics(id) {
    const rec = parseJson(this.readSetting('board-pics', id), {}, isPlainObject);
    this.shownPics = {};
    for (const [k, v] of Object.entries(rec)) {
      if (isPicKey(k) && isPlainObject(v) && typeof v.s === 'string' && Number.isFinite(v.x) && Number.isFinite(v.y)) this.shownPics[k] = v;
    }
  },

  // Notes the pictures shown now: their saves and where they lie.
  noteShownPics() {
    let changed = false;
    for (const b of this.items) {
      const k = picKey(b);
      const box = this.boxOf(k);
      if (!b.item || !box) continue;
      const c = boxCenter(box);
      const o = this.shownPics[k];
      if (o && o.s === b.item.id && o.x === c.x && o.y === c.y) continue;
      this.shownPics[k] = { s: b.item.id, x: c.x, y: c.y };
      changed = true;
    }
    if (changed) this.writeSetting('board-pics', JSON.stringify(this.shownPics));
  },

  forgetShownPics(keys) {
    let changed = false;
    for (const k of keys) {
      if (!Object.prototype.hasOwnProperty.call(this.shownPics, k)) continue;
      delete this.shownPics[k];
      changed = true;
    }
    if (changed) this.writeSetting('board-pics', JSON.stringify(this.shownPics));
  },

  // Pictures of `keys` are gone for good: their settings go and the ends
  // they held are freed where they lay. True when an end was freed.
  picsDeleted(keys) {
    if (!keys.length) return false;
    const at = new Map();
    for (const k of keys) if (this.shownPics[k]) at.set(k, { x: this.shownPics[k].x, y: this.shownPics[k].y });
    this.forgetShownPics(keys);
    this.dropPicLocal(keys);
    return this.docLoaded && !this.readOnly && this.freeEnds(new Set(keys), at);
  },

  // Just after a read: a placement id that now shows another save than the
  // one noted is another picture; the one noted is gone.
  reusedPics() {
    return this.items.filter((b) => {
      const o = this.shownPics[picKey(b)];
      return o && b.item && o.s !== b.item.id;
    }).map(picKey);
  },

  // Keys of pictures not on the board that something still holds: a lock, a
  // frame, corners or a connector end.
  heldHidden() {
    const on = new Set(this.items.map(picKey));
    const held = new Set([...this.locks, ...this.frames, ...Object.keys(this.radii)]);
    for (const n of this.lines()) for (const e of [n.a, n.b]) if (e && typeof e.k === 'string') held.add(e.k);
    return [...held].filter((k) => isPicKey(k) && !on.has(k));
  },

  // After a read: pictures noted that the board no longer shows are asked
  // after; those whose save the store no longer has were deleted forever.
  // Hidden ones (their save in the Trash) keep everything.
  async checkHiddenPics() {
    const [id, lib] = [this.id, this.workspace];
    const on = new Set(this.items.map(picKey));
    const held = new Set(this.heldHidden());
    // A noted picture that holds nothing needs no asking; it is noted again if it comes back.
    this.forgetShownPics(Object.keys(this.shownPics).filter((k) => !on.has(k) && !held.has(k)));
    const ask = [...held].filter((k) => this.shownPics[k]);
    if (!ask.length) return;
    const saves = ask.map((k) => this.shownPics[k].s);
    const answers = await Promise.all(saves.map((s) => api.call('get_item', { id: s }).catch(() => undefined)));
    if (this.id !== id || this.workspace !== lib || !this.root) return;
    const gone = ask.filter((k, i) => answers[i] === null && !this.item(k) && this.shownPics[k] && this.shownPics[k].s === saves[i]);
    if (!gone.length) return;
    const freed = this.picsDeleted(gone);
    this.renderAll();
    if (freed) this.saveDoc();
  },
});
