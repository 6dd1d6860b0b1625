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
    if (!$('#modal').hidden || !Menu.el.hidden || Viewer.isOpen) return;
    if (this.keydown(e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  // Capture: the board's keys come before the gallery's own listener.
  document.addEventListener('keydown', this.onDocKey, true);
});
Board.hooks.unmount.push(function unbindKeys() {
  document.removeEventListener('keydown', this.onDocKey, true);
});
