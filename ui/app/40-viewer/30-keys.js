/* ==========================================================================
   Viewer keys: onKey, called by the page's key router while the viewer is open
   ========================================================================== */

Object.assign(Viewer, {
  // The viewer's keys; true when the key was taken. While the viewer is open
  // every key stops here.
  onKey(e) {
    const mod = isMod(e);
    const k = e.key;
    if (k === 'Escape') {
      if (!Menu.el.hidden) Menu.close();
      else if (this.picker) this.stopPicker();
      else this.close();
      return true;
    }
    if (mod && (k === '=' || k === '+')) this.zoomBy(1.6);
    else if (mod && (k === '-' || k === '_')) this.zoomBy(1 / 1.6);
    else if (mod && k === '0') this.resetZoom(true);
    else if (mod && k === 'Backspace') {
      const it = this.item;
      if (!it || it.deletedAt) return false;
      settle(this.removeCurrent(() => trashItems([it.id])));
    } else if (mod || e.altKey) return false;
    else if (k === 'ArrowLeft') this.go(-1);
    else if (k === 'ArrowRight') this.go(1);
    else if (k === 'i' || k === 'I' || k === 'f' || k === 'F') this.togglePanel();
    else if (k === ' ') this.close();
    else return false;
    return true;
  },
});
