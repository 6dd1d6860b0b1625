/* ==========================================================================
   Tip: the page's one tooltip in place of the system's
   Components only set `title` or `data-tip`. A line split by two or more
   blanks shows a dimmed key part; a text with line breaks is a table of
   "label<TAB>value" rows.
   ========================================================================== */

const TIP_DELAY = 450;
const TIP_WARM = 600;
const TIP_GAP = 10;
const TIP_TAB_GAP = 6;
const TIP_EDGE = 6;
const TIP_SIDE = 8;

const Tip = {
  el: $('#tip'),
  target: null,
  timer: 0,
  // No tip has been hidden yet: the first one waits its delay even in the
  // page's first moments (performance.now() starts near 0).
  warm: -Infinity,

  // The element's tooltip text; a title is taken over the first time, so the
  // system's own tooltip never shows.
  textOf(el) {
    if (el.hasAttribute('title')) {
      const t = el.getAttribute('title');
      el.removeAttribute('title');
      el.setAttribute('data-tip', t);
      if (t && !el.getAttribute('aria-label') && !el.textContent.trim()) el.setAttribute('aria-label', t);
    }
    return el.getAttribute('data-tip') || '';
  },

  over(e) {
    const from = e.target && e.target.closest ? e.target : null;
    const el = from && from.closest('[title], [data-tip]');
    if (el === this.target) return;
    if (!el) {
      // Still inside the current target (a child without a tip of its own).
      if (this.target && from && this.target.contains(from)) return;
      this.hide();
      return;
    }
    this.hide();
    if (!this.textOf(el)) return;
    this.target = el;
    const wait = performance.now() - this.warm < TIP_WARM ? 0 : TIP_DELAY;
    this.timer = setTimeout(() => this.show(el), wait);
  },

  show(el) {
    this.timer = 0;
    if (!el.isConnected || el.classList.contains('open') || el !== this.target) return;
    const text = el.getAttribute('data-tip') || '';
    if (!text) return;
    const tip = this.el;
    tip.replaceChildren();
    tip.classList.toggle('table', text.includes('\n'));
    if (text.includes('\n')) {
      for (const line of text.split('\n')) {
        const [label, ...rest] = line.split('\t');
        const l = document.createElement('span');
        l.className = 'tip-l';
        l.textContent = label;
        const v = document.createElement('b');
        v.className = 'tip-v';
        v.textContent = rest.join('\t');
        tip.append(l, v);
      }
    } else {
      const m = /^(.*?\S)\s{2,}(\S.*)$/.exec(text);
      tip.append(m ? m[1] : text);
      if (m) {
        const k = document.createElement('span');
        k.className = 'tip-k';
        k.textContent = m[2];
        tip.append(k);
      }
    }
    this.place(el);
    tip.classList.add('on');
  },

  place(el) {
    const tip = this.el;
    const r = el.getBoundingClientRect();
    let top = r.top;
    let bottom = r.bottom;
    let gap = TIP_GAP;
    // A tab of the sub-bar: measured by its text, not its full height.
    if (el.classList.contains('tab')) {
      const range = document.createRange();
      range.selectNodeContents(el);
      const tr = range.getBoundingClientRect();
      if (tr.height) {
        top = tr.top;
        bottom = tr.bottom;
      }
      gap = TIP_TAB_GAP;
    }
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    let y = top - gap - h;
    const below = y < TIP_EDGE;
    if (below) y = bottom + gap;
    const x = clamp(r.left + r.width / 2 - w / 2, TIP_SIDE, window.innerWidth - w - TIP_SIDE);
    tip.classList.toggle('below', below);
    tip.style.left = Math.round(x) + 'px';
    tip.style.top = Math.round(y) + 'px';
  },

  hide() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (this.el.classList.contains('on')) {
      this.warm = performance.now();
      this.el.classList.remove('on');
    }
    this.target = null;
  },
};

document.addEventListener('pointerover', (e) => Tip.over(e));
// Leaving the window: pointerover never follows, so the tip goes here.
document.addEventListener('pointerout', (e) => { if (!e.relatedTarget) Tip.hide(); });
for (const t of ['pointerdown', 'wheel', 'keydown']) document.addEventListener(t, () => Tip.hide(), { capture: true, passive: true });
