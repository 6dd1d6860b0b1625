/* ==========================================================================
   LiveStack: the pile of picture cards that follows the pointer in a drag
   Each card is a damped spring hanging from the one above it; the pile knows
   nothing of what is dragged: its users give pictures, places and targets.
   ========================================================================== */

// By depth: fan angle (degrees), offset from the card above (px), stiffness.
const LS_DEPTH = [
  { fan: 0, ox: 0, oy: 0, k: 560 },
  { fan: -7, ox: -6, oy: 4, k: 250 },
  { fan: 6, ox: 7, oy: 2, k: 160 },
];
const LS_DEEP = { fan: 0, ox: 0, oy: 0, k: 160 };

// One semi-implicit step of a damped spring: [value, velocity].
function lsSpring(value, velocity, target, k, zeta, dt) {
  const c = 2 * Math.sqrt(k) * zeta;
  velocity += ((target - value) * k - velocity * c) * dt;
  return [value + velocity * dt, velocity];
}

class LiveStack {
  constructor({ srcs = [], count = 0, w = 120, h = 120, x = 0, y = 0, grab = null, from = null } = {}) {
    this.w = w;
    this.h = h;
    const g = grab || { x: 0, y: 0 };
    this.grab = { x: Number(g.x != null ? g.x : g.gx) || 0, y: Number(g.y != null ? g.y : g.gy) || 0 };
    this.cx = x;
    this.cy = y;
    this.hover = 0;
    this.hoverT = 0;
    this.rel = null;
    this.t0 = performance.now();
    this.last = this.t0;
    this.raf = 0;
    this.timer = 0;
    this.gone = false;

    const el = document.createElement('div');
    el.className = 'live-stack';
    this.el = el;
    const n = srcs.length;
    this.cards = srcs.map((src, i) => {
      const depth = n - 1 - i;
      const d = LS_DEPTH[depth] || LS_DEEP;
      const c = document.createElement('div');
      c.className = 'ls-card';
      c.style.width = w + 'px';
      c.style.height = h + 'px';
      c.style.transformOrigin = (w / 2 + this.grab.x) + 'px ' + (h / 2 + this.grab.y) + 'px';
      const pic = document.createElement('i');
      c.append(pic);
      const f = from && from[i];
      const s0 = f && f.s != null ? f.s : 0.7;
      const card = {
        el: c, pic, depth, fan: d.fan, ox: d.ox, oy: d.oy, k: d.k,
        x: f ? f.x - (1 - s0) * this.grab.x : x - this.grab.x,
        y: f ? f.y - (1 - s0) * this.grab.y : y - this.grab.y,
        vx: 0, vy: 0, s: s0, vs: 0, a: 0, va: 0, cw: 0, ch: 0, loaded: !!src,
      };
      this.setPicture(card, src);
      return card;
    });
    const top = this.cards[n - 1];
    if (top && count > 1) {
      const badge = document.createElement('span');
      badge.className = 'n';
      badge.textContent = count.toLocaleString();
      top.el.append(badge);
    }
    for (const c of this.cards) el.append(c.el);
    document.body.append(el);
    el.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 120 });
    this.frame = this.frame.bind(this);
    this.draw(0);
    this.raf = requestAnimationFrame(this.frame);
  }

  setPicture(card, src) {
    const url = safeSrc(src);
    card.pic.style.backgroundImage = url ? 'url("' + url.replace(/["\\\n]/g, '\\$&') + '")' : '';
    card.el.classList.toggle('blank', !url);
  }

  move(x, y) {
    if (this.rel) return;
    this.cx = x;
    this.cy = y;
  }

  setHover(on) {
    if (this.rel) return;
    this.hoverT = on ? 1 : 0;
  }

  // Card i, bottom first, gets its picture; with a ratio (height / width) it
  // takes the picture's shape at the same area.
  setImage(i, src, ratio) {
    const card = this.cards[i];
    if (!card) return;
    this.setPicture(card, src);
    card.loaded = true;
    if (ratio > 0) {
      const cw = Math.round(Math.sqrt((this.w * this.h) / ratio));
      const ch = Math.round(cw * ratio);
      card.cw = cw;
      card.ch = ch;
      card.el.style.width = cw + 'px';
      card.el.style.height = ch + 'px';
      card.el.style.transformOrigin = (cw / 2 + this.grab.x) + 'px ' + (ch / 2 + this.grab.y) + 'px';
    }
  }

  release({ x, y, s = 0.6, fade = true } = {}) {
    if (this.gone) return Promise.resolve();
    if (this.settled) return this.settled;
    this.hoverT = 1;
    this.rel = { s };
    if (x != null && y != null) {
      this.cx = x + s * this.grab.x;
      this.cy = y + s * this.grab.y;
    }
    for (const c of this.cards) c.k *= 1.6;
    const late = fade === 'late';
    const duration = late ? 420 : 320;
    this.settled = new Promise((resolve) => {
      const end = () => {
        this.destroy();
        resolve();
      };
      let anim = null;
      if (fade !== false) {
        anim = this.el.animate([{ opacity: 1 }, { opacity: 1, offset: late ? 0.72 : 0.3 }, { opacity: 0 }], { duration, fill: 'forwards' });
        anim.finished.then(end, end);
      }
      // Animations may stand still in a hidden window: the pile goes anyway.
      this.timer = setTimeout(end, duration + 120);
    });
    return this.settled;
  }

  destroy() {
    if (this.gone) return;
    this.gone = true;
    cancelAnimationFrame(this.raf);
    clearTimeout(this.timer);
    this.raf = 0;
    this.el.remove();
  }

  frame(now) {
    if (this.gone) return;
    const dt = Math.min(0.033, Math.max(0, (now - this.last) / 1000));
    this.last = now;
    this.step(dt, (now - this.t0) / 1000);
    this.draw((now - this.t0) / 1000);
    this.raf = requestAnimationFrame(this.frame);
  }

  step(dt, t) {
    this.hover += (this.hoverT - this.hover) * Math.min(1, dt * 12);
    const squeeze = 1 - this.hover * 0.65;
    let above = null;
    for (let i = this.cards.length - 1; i >= 0; i--) {
      const c = this.cards[i];
      const tx = above ? above.x + c.ox * squeeze : this.cx - this.grab.x;
      const ty = above ? above.y + c.oy * squeeze : this.cy - this.grab.y;
      [c.x, c.vx] = lsSpring(c.x, c.vx, tx, c.k, 0.6, dt);
      [c.y, c.vy] = lsSpring(c.y, c.vy, ty, c.k, 0.6, dt);
      const st = (this.rel ? this.rel.s : 1.05 - this.hover * 0.13) - c.depth * 0.03;
      [c.s, c.vs] = lsSpring(c.s, c.vs, st, 320, 0.55, dt);
      const speed = Math.hypot(c.vx, c.vy);
      c.still = this.rel ? 0 : Math.max(0, 1 - speed / 160);
      const lean = clamp(c.vx * 0.024, -16, 16);
      const idle = Math.sin(t * 1.7 + c.depth * 1.3) * 1.1 * c.still;
      [c.a, c.va] = lsSpring(c.a, c.va, c.fan * squeeze + lean + idle, 230, 0.42, dt);
      above = c;
    }
  }

  draw(t) {
    for (const c of this.cards) {
      const still = c.still == null ? 1 : c.still;
      const rx = clamp(-c.vy * 0.02, -16, 16) + Math.cos(t * 1.3 + c.depth) * 2 * still;
      const ry = clamp(c.vx * 0.02, -16, 16) + Math.sin(t * 1.1 + c.depth) * 2 * still;
      const w = c.cw || this.w;
      const h = c.ch || this.h;
      c.el.style.transform = `translate3d(${(c.x - w / 2).toFixed(2)}px, ${(c.y - h / 2).toFixed(2)}px, 0) perspective(700px) `
        + `rotateX(${rx.toFixed(2)}deg) rotateY(${ry.toFixed(2)}deg) rotate(${c.a.toFixed(2)}deg) scale(${c.s.toFixed(4)})`;
      c.el.style.setProperty('--g', (ry / 16).toFixed(3));
    }
  }
}
