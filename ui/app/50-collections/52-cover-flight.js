/* ==========================================================================
   Cover flight: CoverFlight (start, go, land, drop)
   A fixed copy of a cover that flies from the cover flow into the grid. The
   frame moves and scales; the picture inside is scaled back so that it always
   just covers the frame. Only transforms and opacity are animated.
   ========================================================================== */

const CoverFlight = {
  start(card, from) {
    const el = document.createElement('div');
    el.className = 'cf-flight';
    const radius = parseFloat(getComputedStyle(card).borderTopLeftRadius);
    Object.assign(el.style, {
      left: from.left + 'px',
      top: from.top + 'px',
      width: from.width + 'px',
      height: from.height + 'px',
      borderRadius: (Number.isFinite(radius) ? radius : 26) + 'px',
      background: card.style.getPropertyValue('--g') || '#222',
    });
    const src = card.querySelector('.cf-img');
    const nw = (src && src.naturalWidth) || from.width || 1;
    const nh = (src && src.naturalHeight) || from.height || 1;
    const pic = document.createElement('img');
    pic.className = 'cf-flight-pic';
    pic.alt = '';
    pic.draggable = false;
    if (src) pic.src = src.src;
    Object.assign(pic.style, {
      width: nw + 'px',
      height: nh + 'px',
      marginLeft: -nw / 2 + 'px',
      marginTop: -nh / 2 + 'px',
      transform: `scale(${Math.max(from.width / nw, from.height / nh)})`,
    });
    if (!src) pic.hidden = true;
    const grad = document.createElement('i');
    grad.className = 'cf-flight-grad';
    grad.style.setProperty('--g', el.style.background);
    el.append(pic, grad);
    document.body.append(el);
    grad.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 320, easing: 'ease-out', fill: 'forwards' });

    // The names stay behind and fade where the card was.
    const text = card.querySelector('.cf-text');
    if (text) {
      const ghost = document.createElement('div');
      ghost.className = 'cf-flight-text';
      ghost.style.cssText = `left:${from.left}px;top:${from.top}px;width:${from.width}px;height:${from.height}px;`
        + `--s:${from.width}px;--tt:${card.style.getPropertyValue('--tt')};--ts:${card.style.getPropertyValue('--ts')}`;
      ghost.append(text.cloneNode(true));
      document.body.append(ghost);
      ghost.animate([{ opacity: 1 }, { opacity: 0 }], { duration: 200, fill: 'forwards' }).finished
        .then(() => ghost.remove(), () => ghost.remove());
    }
    return { el, pic, from: { x: from.left, y: from.top, w: from.width, h: from.height }, nw, nh };
  },

  go(f, to, duration, easing) {
    const now = f.el.getBoundingClientRect();
    const a = { x: now.left, y: now.top, w: now.width, h: now.height };
    const s = f.from;
    const frames = [];
    const pics = [];
    for (let i = 0; i <= 28; i++) {
      const p = easing(i / 28);
      const x = a.x + (to.x - a.x) * p;
      const y = a.y + (to.y - a.y) * p;
      const w = a.w + (to.w - a.w) * p;
      const h = a.h + (to.h - a.h) * p;
      const sx = w / s.w;
      const sy = h / s.h;
      const v = Math.max(w / f.nw, h / f.nh);
      frames.push({ transform: `translate(${(x - s.x).toFixed(2)}px, ${(y - s.y).toFixed(2)}px) scale(${sx.toFixed(5)}, ${sy.toFixed(5)})` });
      pics.push({ transform: `scale(${(v / sx).toFixed(5)}, ${(v / sy).toFixed(5)})` });
    }
    for (const anim of f.el.getAnimations()) anim.cancel();
    for (const anim of f.pic.getAnimations()) anim.cancel();
    const opts = { duration, easing: 'linear', fill: 'forwards' };
    f.pic.animate(pics, opts);
    return f.el.animate(frames, opts);
  },

  land(f, done) {
    done();
    this.fade(f, 160);
  },

  drop(f) {
    if (f.dropped) return;
    f.dropped = true;
    this.fade(f, 280);
  },

  fade(f, ms) {
    const el = f.el;
    const gone = () => el.remove();
    el.animate([{ opacity: 1 }, { opacity: 0 }], { duration: ms, fill: 'forwards' }).finished.then(gone, gone);
  },
};
