/* ==========================================================================
   Whiteboard keys of the view and the history (undo, redo, zoom, fit),
   listened to while a board is mounted. The whiteboard's input section
   extends keydown with its own keys.
   ========================================================================== */

Object.assign(Board, {
  // Returns true when the key was handled.
  viewKey(e) {
    if (!isMod(e) || e.altKey) return false;
    const k = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (k === 'z' && !e.shiftKey) this.undo();
    else if ((k === 'z' && e.shiftKey) || k === 'y') this.redo();
    else if (k === '0' || e.code === 'Digit0') this.fit(true);
    else if (k === '=' || k === '+') this.zoomBy(1.25);
    else if (k === '-' || k === '−' || k === '_') this.zoomBy(1 / 1.25);
    else return false;
    return true;
  },

  keydown(e) {
    return this.viewKey(e);
  },
});

Board.hooks.mount.push(function bindKeys() {
  this.onDocKey = (e) => {
    if (e.defaultPrevented || isTyping(e) || !this.root) return;
    if (document.querySelector('.modal, .menu')) return;
    if (this.keydown(e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  document.addEventListener('keydown', this.onDocKey);
});
Board.hooks.unmount.push(function unbindKeys() {
  document.removeEventListener('keydown', this.onDocKey);
});
