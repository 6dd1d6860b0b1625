/* ==========================================================================
   Whiteboard keys of the view and the history (undo, redo, zoom, fit),
   called by the page's key router while a board is shown. The whiteboard's
   input section extends keydown with its own keys.
   ========================================================================== */

Object.assign(Board, {
  // Returns true when the key was handled.
  viewKey(e) {
    if (!isMod(e) || e.altKey) return false;
    // By the key's place, so a Cyrillic or Greek layout has them too.
    const key = latinKey(e);
    const k = key.length === 1 ? key.toLowerCase() : key;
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
