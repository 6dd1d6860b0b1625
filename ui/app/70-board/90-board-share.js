/* ==========================================================================
   Whiteboard share popover under the share button: publishing (shown as
   coming later), the board as one web page, or its saves into a folder
   ========================================================================== */

Object.assign(Board, {
  sharePop: null,

  share(btn) {
    if (this.sharePop) {
      this.closeShare();
      return;
    }
    if (!this.root) return;
    const g = this.summary();
    const el = document.createElement('div');
    el.className = 'bshare-pop';
    el.innerHTML = `<div class="bshare-head">Share “${esc(g ? g.name : 'Whiteboard')}”</div>`
      + `<div class="bshare-row dim">${icon('globe')}<span><b>Publish to web</b><small>Anyone with the link could view this whiteboard. Needs zelvo’s online sharing, which isn’t available yet.</small></span><em>Soon</em></div>`
      + '<div class="bshare-sep"></div><div class="bshare-label">Send a copy</div>'
      + `<button type="button" class="bshare-row" data-share="html">${icon('download')}<span><b>Export as web page</b><small>One .html file with everything inside. It opens in any browser.</small></span></button>`
      + `<button type="button" class="bshare-row" data-share="saves">${icon('image')}<span><b>Export the saves</b><small>Copy this whiteboard’s saves into a folder.</small></span></button>`;
    this.root.appendChild(el);
    overlayOpened();
    btn.classList.add('open');
    const r = this.rect();
    const b = btn.getBoundingClientRect();
    const W = this.root.clientWidth;
    const right = Math.min(b.right - r.left, W - 12);
    el.style.left = Math.round(Math.max(12, right - el.offsetWidth)) + 'px';
    el.style.top = Math.round(b.bottom - r.top + 10) + 'px';
    const outside = (e) => {
      if (el.contains(e.target) || btn.contains(e.target)) return;
      this.closeShare();
    };
    document.addEventListener('pointerdown', outside, true);
    el.addEventListener('click', (e) => {
      const row = e.target.closest('[data-share]');
      if (!row) return;
      this.closeShare();
      overlayPicked();
      if (row.dataset.share === 'html') settle(this.exportHtml(g ? g.name : 'Whiteboard'));
      else this.exportSaves();
    });
    this.sharePop = { el, btn, outside };
  },

  closeShare() {
    const s = this.sharePop;
    if (!s) return;
    this.sharePop = null;
    document.removeEventListener('pointerdown', s.outside, true);
    s.el.remove();
    s.btn.classList.remove('open');
  },

  // The saves of pictures, each once: a save may lie on the board many times.
  savesOf(placements) {
    return [...new Set(placements.filter((b) => b && b.item).map((b) => b.item.id))];
  },

  exportSaves() {
    const ids = this.savesOf(this.items);
    if (!ids.length) {
      toast('This whiteboard has no saves yet', { art: 'none' });
      return;
    }
    settle(exportItems(ids));
  },
});

Board.actions.share = function shareButton(btn) {
  this.share(btn);
};
Board.hooks.unmount.push(function shareOnUnmount() {
  this.closeShare();
});
