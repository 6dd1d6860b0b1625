/* ==========================================================================
   Whiteboard saving: picture placements batched into update_board_items,
   the document debounced into save_board_doc with at most one save per
   board in flight, one notice per run of failures, and the flush that runs
   when the page goes away
   ========================================================================== */

Object.assign(Board, {
  flushTimer: 0,
  docTimer: 0,
  // Per board id: {busy: the running save loop, next: the newest text not sent}.
  docSlots: new Map(),
  // Per board id: the document text whose save failed, kept until a save of
  // that board lands, so "Try again" can send it after the board was left.
  docFailed: new Map(),
  // Per placement id in the queue or sent and not yet stored: its board, so
  // what is lost can be named.
  queuedOn: new Map(),
  flushing: new Set(),
  // From the moment a workspace switch is asked until it is answered: the ids
  // may already mean the other workspace's boards and pictures, so nothing is
  // sent; what is pending stays, for the workspace it belongs to.
  leaving: false,

  queueSave(b) {
    this.saveQueue.set(b.id, { id: b.id, x: num(b.x), y: num(b.y), w: num(b.w), z: Math.round(num(b.z)), r: num(b.r) });
    if (this.id != null) this.queuedOn.set(b.id, this.id);
    clearTimeout(this.flushTimer);
    this.flushTimer = setTimeout(() => this.flush(), 250);
  },

  flush() {
    clearTimeout(this.flushTimer);
    if (!this.saveQueue.size || this.leaving) return Promise.resolve();
    const updates = [...this.saveQueue.values()];
    this.saveQueue.clear();
    const p = api.call('update_board_items', { updates }).then(() => {
      for (const u of updates) if (!this.saveQueue.has(u.id)) this.queuedOn.delete(u.id);
      this.saveErr = false;
    }, (e) => {
      // Back in the queue for "Try again", unless the picture moved again meanwhile.
      for (const u of updates) if (!this.saveQueue.has(u.id)) this.saveQueue.set(u.id, u);
      this.saveFailed(e);
    });
    this.flushing.add(p);
    p.finally(() => this.flushing.delete(p));
    return p;
  },

  saveDoc() {
    if (!this.docLoaded || this.id == null) return;
    this.docDirty = true;
    clearTimeout(this.docTimer);
    this.docTimer = setTimeout(() => this.saveDocNow(), 400);
  },

  // Sends the document now when it has changes; resolves once every save of
  // this board that is under way has landed.
  saveDocNow() {
    clearTimeout(this.docTimer);
    const id = this.id;
    if (id == null) return Promise.resolve();
    if (!this.docDirty || !this.docLoaded) {
      const slot = this.docSlots.get(id);
      return slot && slot.busy ? slot.busy : Promise.resolve();
    }
    this.docDirty = false;
    return this.sendDoc(id, JSON.stringify(this.nodes));
  },

  sendDoc(id, text) {
    if (this.leaving) {
      this.docFailed.set(id, text);
      return Promise.resolve();
    }
    let slot = this.docSlots.get(id);
    if (!slot) {
      slot = { busy: null, next: null };
      this.docSlots.set(id, slot);
    }
    slot.next = text;
    if (!slot.busy) {
      slot.busy = this.pumpDoc(id, slot).finally(() => {
        slot.busy = null;
      });
    }
    return slot.busy;
  },

  // One save_board_doc at a time for a board; edits made meanwhile go in the
  // next one, so an older document never lands after a newer one.
  async pumpDoc(id, slot) {
    while (slot.next !== null) {
      const text = slot.next;
      slot.next = null;
      if (this.leaving) {
        this.docFailed.set(id, text);
        break;
      }
      try {
        await api.call('save_board_doc', { id, doc: text });
        this.docFailed.delete(id);
        this.saveErr = false;
      } catch (e) {
        if (slot.next === null) {
          this.docFailed.set(id, text);
          if (this.id === id && this.docLoaded) this.docDirty = true;
        }
        this.saveFailed(e);
      }
    }
  },

  // Saves of any board still travelling (placements and documents).
  inflight() {
    const out = [...this.flushing];
    for (const slot of this.docSlots.values()) if (slot.busy) out.push(slot.busy);
    return out;
  },

  // Writes whatever is pending now and resolves when it has landed. Text
  // still being written, and a drag held, are committed first: a close by the
  // window manager's key takes no focus from the page, so the edit would
  // never end, nor the drag see its release.
  flushAll() {
    this.endDrag();
    if (this.editEnd) this.editEnd();
    const pending = [this.endTitle(), ...this.resendSaves(), ...this.inflight()];
    if (this.viewTimer) {
      clearTimeout(this.viewTimer);
      this.storeView();
    }
    return Promise.allSettled(pending).then(() => undefined);
  },

  saveFailed(e) {
    console.error(e);
    if (this.saveErr) return;
    this.saveErr = true;
    toast('Couldn’t save your changes', {
      error: true,
      timeout: 12000,
      sub: 'Your latest changes may not be saved. Check that your computer has free space, then try again.',
      action: {
        label: 'Try again',
        fn: () => {
          this.saveErr = false;
          this.resendSaves();
        },
      },
    });
  },

  // Sends again what failed, and what is pending: the pictures' queue, and
  // each board's document to the board it belongs to. The open board sends its
  // newest text, or nothing while its stored document could not be read; a
  // board whose newer text is on its way waits for that. Answers the saves.
  resendSaves() {
    const out = [this.flush()];
    for (const [id, text] of this.docFailed) {
      const slot = this.docSlots.get(id);
      if (id === this.id) {
        if (this.docLoaded) this.docDirty = true;
      } else if (!slot || !slot.busy) out.push(this.sendDoc(id, text));
    }
    out.push(this.saveDocNow());
    return out;
  },

  // Another workspace is about to open: the board closes, and what failed is
  // sent once more while the ids still mean the boards and pictures it was for.
  // Then nothing more leaves until the switch is answered; saves already on
  // their way land first. The failure card goes with the workspace's others.
  async leaveWorkspace() {
    this.resendSaves();
    await this.teardown();
    this.leaving = true;
    this.saveErr = false;
    await Promise.allSettled(this.inflight());
  },

  // The switch failed and the workspace is still open: what is pending is
  // sent to it again.
  stayInWorkspace() {
    this.leaving = false;
    this.resendSaves();
  },

  // Another workspace is open: ids of boards, pictures and collections mean
  // other ones there. Saves that still failed can no longer be made: a card
  // that stays names their boards.
  leftWorkspace() {
    const boards = new Set([...this.docFailed.keys(), ...[...this.saveQueue.keys()].map((k) => this.queuedOn.get(k))]);
    boards.delete(undefined);
    this.leaving = false;
    this.saveQueue.clear();
    this.queuedOn.clear();
    this.docFailed.clear();
    this.saveErr = false;
    this.lastDup = null;
    this.resetLibFilter();
    if (!boards.size) return;
    const names = [...boards].map((id) => {
      const b = S.boards.find((x) => x.id === id);
      return b ? `“${b.name}”` : 'a whiteboard';
    });
    const list = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}` : names[0];
    toast(`Couldn’t save changes to ${list}`, {
      error: true,
      timeout: 0,
      sub: 'They were lost when the workspace was switched. Check that your computer has free space.',
    });
  },
});

// The window is closing or the page going away: pending saves leave now. The
// shell awaits __zelvoBeforeClose before it lets the window close.
window.addEventListener('pagehide', () => {
  Board.flushAll();
});
// Other parts of the page may chain their own flush in front of this one.
{
  const before = window.__zelvoBeforeClose;
  window.__zelvoBeforeClose = () => Promise.allSettled([Board.flushAll(), typeof before === 'function' ? before() : null]);
}
