/* ==========================================================================
   Whiteboard context menu: the secondary click on an element, with the
   entries that apply to it (open, edit text, colours, connector text and
   arrowhead, stacking, lock, duplicate, reset size, show in Files, delete)
   ========================================================================== */

const SHAPE_MENU_COLORS = ['#ffffff', ...NOTE_COLORS];

Object.assign(Board, {
  contextMenu(e) {
    if (!this.root || e.target.closest(BOARD_CHROME)) return;
    if (editingBox(e.target.closest('.btext, .blabel') || null)) return;
    const k = this.hitKey(e.target);
    if (!k) return;
    e.preventDefault();
    if (!this.selected.has(k)) this.setSel([k]);
    const entries = this.menuEntries(k);
    if (entries.length) Menu.open(e.clientX, e.clientY, entries);
  },

  menuEntries(k) {
    const pic = this.item(k);
    const n = pic ? null : this.node(k);
    const out = [];
    if (pic) out.push({ label: 'Open', icon: 'open', action: () => this.openPicture(k) });
    // A read-only board offers only what changes nothing on it.
    if (this.readOnly) {
      if (pic) out.push(this.revealEntry(pic));
      return out;
    }
    if (n && n.t !== 'line' && n.t !== 'stamp' && TEXT_TYPES.includes(n.t)) {
      out.push({ label: 'Edit text', icon: 'edit', action: () => this.editText(n, false) });
    }
    if (n && (n.t === 'note' || n.t === 'shape')) {
      const colors = n.t === 'note' ? NOTE_COLORS : SHAPE_MENU_COLORS;
      const cur = safeHex(n.color, NOTE_DEFAULT).toLowerCase();
      let chosen = null;
      out.push({ heading: 'Color' });
      out.push({
        cls: 'menu-dots',
        raw: colors.map((c) => `<span class="menu-dot${c === cur ? ' on' : ''}" data-color="${esc(c)}" style="--sw:${esc(c)}"></span>`).join(''),
        action: () => {
          if (chosen) this.recolorSelected(chosen);
          this.drawCtx();
        },
      });
      // Which dot was hit is known before the menu's own click closes it.
      this.menuPick = (c) => { chosen = c; };
    }
    if (n && n.t === 'line') {
      out.push({ label: 'Add text', icon: 'text', action: () => this.editLabel(n) });
      const has = lineCapsOf(n)[1] !== 'none';
      out.push({
        label: has ? 'Remove arrowhead' : 'Add arrowhead', icon: 'arrowLine',
        action: () => {
          this.setSel([k]);
          this.setLine({ cap1: has ? 'none' : 'line' });
        },
      });
    }
    const keys = [...this.selected];
    const allLocked = keys.length && keys.every((x) => this.isLocked(x));
    out.push({ label: 'Bring to front', icon: 'toFront', action: () => this.toFront() });
    out.push({ label: 'Send to back', icon: 'toBack', action: () => this.toBack() });
    out.push({ label: allLocked ? 'Unlock' : 'Lock', icon: allLocked ? 'unlock' : 'lock', action: () => this.toggleLock() });
    out.push({ label: 'Duplicate', icon: 'copy', action: () => settle(this.duplicateSelected()) });
    if (pic) {
      out.push({ label: 'Reset size', icon: 'fit', action: () => this.resetSize(k) });
      out.push(this.revealEntry(pic));
    }
    out.push('-');
    const del = this.selected.size > 1 ? `Delete ${this.selected.size} things` : pic ? 'Remove from whiteboard' : 'Delete';
    out.push({ label: del, icon: 'trash', danger: true, action: () => settle(this.removeSelected()) });
    return out;
  },

  revealEntry(pic) {
    return { label: 'Show in Files', icon: 'finder', action: () => settle(guard(api.call('reveal_item', { id: pic.item.id }), 'Couldn’t show this save')) };
  },

  resetSize(k) {
    const b = this.item(k);
    if (!b) return;
    this.remember();
    b.w = 300;
    this.placeItem(b);
    this.queueSave(b);
    this.drawLines();
    this.drawSel();
  },
});

// Colour dots inside the whiteboard's context menu.
Menu.el.addEventListener('click', (e) => {
  const dot = e.target.closest && e.target.closest('.menu-dot');
  if (dot && Board.menuPick) Board.menuPick(dot.dataset.color);
}, true);
