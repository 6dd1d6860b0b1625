/* ==========================================================================
   Whiteboard keys: what the page's key router hands the board (tools,
   undo, duplicate, select all, delete, Escape, typing into a selected note
   or shape, the library panel) and the space-bar hand. Ctrl stands for ⌘.
   ========================================================================== */

const TOOL_KEYS = { v: 'select', h: 'hand', s: 'note', t: 'text', e: 'stamp' };
const SHAPE_KEYS = { l: 'line', a: 'arrow', x: 'elbow', r: 'rect', o: 'ellipse' };

Object.assign(Board, {
  // True while the pointer holds a drag of the board (a pan included).
  held() {
    return !!(this.root && (this.op || this.panHeld));
  },

  // Keys that would change the board while a drag holds some of it (undo,
  // redo, duplicate, paste, delete, text editing) are taken and dropped: the
  // drag goes on with the elements it grabbed, and would draw or store one
  // that the document no longer has. True when the key is dropped.
  heldKey(e) {
    if (!this.held() || isTyping(e)) return false;
    if (isMod(e)) return ['z', 'y', 'd', 'v'].includes(latinKey(e).toLowerCase());
    return e.key === 'Backspace' || e.key === 'Delete' || e.key === 'Enter' || (e.key.length === 1 && e.key !== ' ');
  },

  // Returns true when the key was handled.
  keydown(e) {
    if (!this.root || isTyping(e) || this.editingEl()) return false;
    const mod = isMod(e);
    if (e.key === ' ' && !mod) {
      if (!this.spaceHand) {
        this.spaceHand = true;
        this.root.classList.add('space-hand');
      }
      return true;
    }
    // A read-only board takes no key that changes elements.
    const edit = !this.readOnly;
    if (mod && !e.altKey) {
      const k = latinKey(e).toLowerCase();
      if (k === 'd' && !e.shiftKey) {
        if (!edit) return true;
        settle(once('board-duplicate', () => this.duplicateSelected(), e));
        return true;
      }
      if (k === 'a' && !e.shiftKey) {
        this.setSel(this.items.map(picKey).concat(this.nodes.map((n) => n.id)));
        return true;
      }
      return this.viewKey(e);
    }
    if (e.key === 'Backspace' || e.key === 'Delete') {
      if (!this.selected.size) return false;
      if (!edit) return true;
      settle(this.removeSelected());
      return true;
    }
    if (e.key === 'Escape') {
      if (this.pop) this.closePop();
      else if (this.tool !== 'select') this.setTool('select');
      else if (this.selected.size) this.setSel([]);
      else if (this.lib) this.closeLib();
      else return false;
      return true;
    }
    const one = this.selected.size === 1 ? [...this.selected][0] : null;
    const n = one ? this.node(one) : null;
    if (e.key === 'Enter') {
      if (!edit || !n || !TEXT_TYPES.includes(n.t)) return false;
      this.editText(n, false);
      return true;
    }
    if (mod || e.altKey) return false;
    if (edit && e.key.length === 1 && e.key !== ' ' && n && (n.t === 'note' || n.t === 'shape')) {
      this.editText(n, false);
      document.execCommand('insertText', false, e.key);
      return true;
    }
    const k = e.key.length === 1 ? e.key.toLowerCase() : '';
    if (TOOL_KEYS[k]) {
      this.closePop();
      this.setTool(TOOL_KEYS[k]);
    } else if (SHAPE_KEYS[k]) {
      this.closePop();
      this.pickShape(SHAPE_KEYS[k]);
    } else if (k === 'i') settle(this.toggleLib());
    else return false;
    return true;
  },
});

Board.hooks.keyup.push(function spaceUp(e) {
  if (e.key === ' ' && this.spaceHand) {
    this.spaceHand = false;
    if (this.root) this.root.classList.remove('space-hand');
  }
});
