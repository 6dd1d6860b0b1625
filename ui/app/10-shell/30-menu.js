/* ==========================================================================
   Menu: the one popup menu
   ========================================================================== */

// Where a menu of size w × h goes in a window of W × H: the top-left corner,
// and the point it grows from, measured inside the menu.
function menuPlace(x, y, w, h, W, H, { anchorRect = null, align = 'left', above = false } = {}) {
  if (anchorRect) {
    x = align === 'right' ? anchorRect.right - w : anchorRect.left;
    y = anchorRect.bottom + 6;
    // Above the anchor only where it fits; otherwise as low as the window
    // lets it start (the menu scrolls when it is taller than the window).
    if (y + h > H - 8) y = anchorRect.top - h - 6 >= 8 ? anchorRect.top - h - 6 : Math.max(8, H - h - 8);
  }
  let left = x + w > W - 8 ? x - w : x;
  left = clamp(left, 8, W - w - 8);
  const up = above || y + h > H - 8;
  const top = up ? Math.max(8, y - h) : y;
  return {
    left,
    top,
    originX: clamp(x - left, 0, w),
    originY: up ? 0 : clamp(y - top, 0, h),
  };
}

// The tick of a row, put on or taken off (a row may learn it late).
function menuCheck(b, on) {
  const tick = $(':scope > .menu-check', b);
  if (on && !tick) {
    b.insertAdjacentHTML('beforeend', icon('check'));
    b.lastElementChild.classList.add('menu-check');
  } else if (!on && tick) {
    tick.remove();
  }
}

const Menu = {
  el: $('#menu'),
  onClose: null,
  owner: null,

  open(x, y, entries, { anchor = null, toggle = null, align = 'left', above = false, onClose = null, cls = '' } = {}) {
    const owner = toggle || anchor || null;
    if (!this.el.hidden && owner && this.owner === owner) {
      // A double click whose first click opened the menu asks again once
      // its answer is in: that is no second press of the button.
      if (!pressOpenedOverlay()) this.close();
      return;
    }
    this.close();
    const el = this.el;
    el.className = 'menu' + (cls ? ' ' + cls : '');
    el.textContent = '';
    for (const entry of entries) {
      if (!entry) continue;
      if (entry === '-') {
        const sep = document.createElement('div');
        sep.className = 'menu-sep';
        el.append(sep);
        continue;
      }
      if (entry.heading != null) {
        const h = document.createElement('div');
        h.className = 'menu-heading';
        h.textContent = entry.heading;
        el.append(h);
        continue;
      }
      const b = document.createElement('button');
      b.type = 'button';
      if (entry.raw != null) {
        // Callers build raw markup themselves and escape what they put in.
        b.className = entry.cls || '';
        b.innerHTML = entry.raw;
      } else {
        b.className = 'menu-item' + (entry.danger ? ' danger' : '') + (entry.cls ? ' ' + entry.cls : '');
        if (entry.icon !== false) b.insertAdjacentHTML('beforeend', icon(entry.icon || 'sparkle'));
        const label = document.createElement('span');
        label.className = 'menu-label';
        // `html`: a label's markup, escaped by whoever built it.
        if (entry.html != null) label.innerHTML = entry.html;
        else label.textContent = entry.label == null ? '' : String(entry.label);
        b.append(label);
        menuCheck(b, !!entry.checked);
      }
      if (entry.disabled) b.disabled = true;
      b.addEventListener('click', () => {
        this.close();
        overlayPicked();
        if (entry.action) entry.action();
      });
      el.append(b);
    }
    el.style.maxHeight = Math.max(0, window.innerHeight - 16) + 'px';
    el.hidden = false;
    el.scrollTop = 0;
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const pos = menuPlace(x, y, w, h, window.innerWidth, window.innerHeight, {
      anchorRect: anchor ? anchor.getBoundingClientRect() : null,
      align,
      above,
    });
    el.style.left = pos.left + 'px';
    el.style.top = pos.top + 'px';
    el.style.transformOrigin = pos.originX + 'px ' + pos.originY + 'px';
    restart(el, 'menu-open');
    overlayOpened();
    this.owner = owner;
    this.onClose = onClose;
  },

  close() {
    if (this.el.hidden) return;
    this.el.hidden = true;
    this.owner = null;
    const fn = this.onClose;
    this.onClose = null;
    if (fn) fn();
  },
};

document.addEventListener('pointerdown', (e) => {
  if (Menu.el.hidden) return;
  if (Menu.el.contains(e.target)) return;
  if (Menu.owner && Menu.owner.contains(e.target)) return;
  Menu.close();
}, true);
window.addEventListener('blur', () => Menu.close());
