/* ==========================================================================
   Whiteboard element creation and writing: create (a free element at a
   board point, one undo step) and editText (writing in a note, text or
   shape, its keys kept from the board; no undo step)
   ========================================================================== */

const editingBox = (el) => !!el && (el.contentEditable === 'plaintext-only' || el.contentEditable === 'true');

Object.assign(Board, {
  // Ends the writing in progress (an element's text or a connector's) as
  // losing the focus would; set while one is open.
  editEnd: null,

  // A free element of type t at board point p, appended and drawn; the
  // caller selects it and saves.
  create(t, p, extra = {}) {
    this.remember();
    const n = Object.assign(newNodeFields(t, p, {
      opts: this.opts, look: this.lineDefaults(), kind: this.opts.shape, z: this.topZ() + 1,
    }), extra);
    this.nodes.push(n);
    if (n.t !== 'line') this.drawNode(n);
    return n;
  },

  // The text box being written in on the board, if any.
  editingEl() {
    const a = document.activeElement;
    return a && this.root && this.root.contains(a) && editingBox(a) ? a : null;
  },

  editText(n, selectAll = true, at = null) {
    if (!n || !TEXT_TYPES.includes(n.t) || this.readOnly) return;
    const el = this.els.get(n.id);
    const box = el && el.querySelector('.btext');
    if (!box) return;
    if (editingBox(box)) {
      box.focus({ preventScroll: true });
      return;
    }
    this.setSel([n.id]);
    const before = typeof n.text === 'string' ? n.text : '';
    box.contentEditable = 'plaintext-only';
    el.classList.add('editing');
    box.focus({ preventScroll: true });
    if (n.t === 'text') requestAnimationFrame(() => this.drawSel());
    const s = window.getSelection();
    const range = document.createRange();
    range.selectNodeContents(box);
    if (!selectAll) range.collapse(false);
    if (at && box.textContent && document.caretRangeFromPoint) {
      const r = document.caretRangeFromPoint(at.x, at.y);
      if (r && box.contains(r.startContainer)) {
        range.setStart(r.startContainer, r.startOffset);
        range.collapse(true);
      }
    }
    s.removeAllRanges();
    s.addRange(range);
    let wasEmpty = !box.textContent;
    // Whether the text differed from the one before at any time: a step taken
    // meanwhile may have sent it, so the end sends it again even when the
    // text came back to what it was.
    let changed = false;
    const onInput = () => {
      // The text follows the typing, so a step taken meanwhile (Ctrl+B, the
      // context bar) holds what is written so far.
      n.text = box.innerText.replace(/\n$/, '');
      if (n.text !== before) changed = true;
      if (n.t === 'note') this.fitText(n, el, true);
      else if (n.t === 'text') {
        el.classList.add('typed');
        if (box.innerText === '\n') box.textContent = '';
        this.drawSel();
        this.drawLines();
      } else if (n.t === 'shape') {
        this.fitText(n, el, true);
        const empty = !box.textContent;
        if (empty !== wasEmpty) {
          wasEmpty = empty;
          this.drawCtx();
        }
      }
    };
    const onKey = (e) => {
      // Keys written here are the text's, never the board's.
      e.stopPropagation();
      const mod = isMod(e);
      const k = mod ? latinKey(e).toLowerCase() : e.key;
      if (mod && !e.altKey && ((!e.shiftKey && 'biu'.includes(k) && k.length === 1) || (e.shiftKey && k === 'x'))) {
        e.preventDefault();
        const f = { b: 'bold', i: 'italic', u: 'underline', x: 'strike' }[k];
        this.setShape({ [f]: !n[f] });
        return;
      }
      if (e.key === 'Escape' || (e.key === 'Enter' && (mod || (n.t === 'text' && !e.shiftKey)))) {
        e.preventDefault();
        box.blur();
      }
    };
    const end = () => {
      if (this.editEnd === end) this.editEnd = null;
      box.removeEventListener('input', onInput);
      box.removeEventListener('keydown', onKey);
      box.removeEventListener('blur', end);
      box.contentEditable = 'false';
      el.classList.remove('editing');
      const text = box.innerText.replace(/\n$/, '');
      if (!this.node(n.id)) return;
      if (n.t === 'text' && !text.trim()) {
        box.textContent = '';
        el.classList.remove('typed');
        n.text = '';
        if (before || changed) this.saveDoc();
        this.drawSel();
        this.drawLines();
        return;
      }
      n.text = text;
      if (text !== before || changed) this.saveDoc();
      this.drawLines();
      if (n.t === 'shape' && this.selected.has(n.id)) this.drawCtx();
    };
    box.addEventListener('input', onInput);
    box.addEventListener('keydown', onKey);
    box.addEventListener('blur', end);
    this.editEnd = end;
  },
});
