/* ==========================================================================
   Cover flow: Coverflow (the Collections tab), coverCard, collectionMeta
   The top-level collections as a row of square covers in 3-D, moved on a
   spring by keys, wheel, drag or click; only transforms and opacity change
   while it moves.
   ========================================================================== */

function collectionMeta(c) {
  const imgs = plural(Number(c.count) || 0, 'save');
  if (c.subs > 0) return icon('folder') + esc(`${plural(c.subs, 'subcollection')}, ${imgs}`);
  return esc(imgs);
}

// The picture and its blurred copy; left out of covers far from the front.
function coverPics(c) {
  const src = esc(safeSrc(api.cover(c.cover)));
  return `<img class="cf-img" src="${src}" alt="" draggable="false" decoding="async"><img class="cf-blur" src="${src}" alt="" draggable="false" decoding="async">`;
}

// far: drawn out of rendering and without its pictures (layout() brings both
// in when the cover comes near the front).
function coverCard(c, i, far = false) {
  const t = coverTones(c.coverPalette);
  return `<button type="button" class="cf-card${c.cover ? ' has-cover' : ''}${far ? ' cf-far' : ''}" data-i="${i}" data-col="${esc(c.id)}"`
    + ` style="--g:${t.deep};--tt:${t.title};--ts:${t.sub}">`
    + (c.cover ? (far ? '' : coverPics(c)) : `<span class="cf-blank">${icon('folder')}</span>`)
    + '<span class="cf-grad"></span><span class="cf-shade"></span>'
    + `<span class="cf-text"><span class="cf-name">${esc(c.name)}</span><span class="cf-meta">${collectionMeta(c)}</span></span>`
    + '</button>';
}

const CF_K = 120;
// Covers this far from the front are invisible and leave rendering (no layer,
// no picture to draw); their pictures are fetched a little further out, so a
// cover coming in has its picture ready.
const CF_SHOWN = 4.5;
const CF_PICS = 6.5;
const CF_DAMP = 2 * Math.sqrt(CF_K) * 0.86;

const Coverflow = {
  // The id of the collection at the front, kept for the next visit.
  keptAt: workspaceStore('cf-at'),
  el: null,
  list: [],
  cards: [],
  pos: 0,
  target: 0,
  vel: 0,
  raf: 0,
  last: 0,
  sig: '',
  ambAt: undefined,
  opening: false,
  dragged: false,
  acc: 0,
  accT: 0,
  W: 360,
  amb: [],
  ambOn: -1,
  flight: null,

  render() {
    const view = $('#view');
    const list = S.collections.filter((c) => c.parent == null);
    const sig = JSON.stringify(list);
    if (this.el && this.el.parentNode === view && sig === this.sig) return;
    // Drawn again in place, the front stays; drawn anew (perhaps in another
    // workspace, whose ids are its own), the front is the one kept for it.
    const prev = this.el && this.el.parentNode === view ? this.list[Math.round(this.target)] : null;
    const keep = prev ? String(prev.id) : this.keptAt.get(null);
    this.stop();
    // An opening that had not reached its grid is over: this page replaces it.
    this.endFlight();
    this.list = list;
    this.sig = sig;

    const page = document.createElement('div');
    page.className = 'cf-page';
    let html = '<canvas class="cf-amb" width="48" height="48"></canvas><canvas class="cf-amb" width="48" height="48"></canvas>';
    if (list.length) {
      html += '<div class="cf-stage"><div class="cf-track">' + list.map((c, i) => coverCard(c, i, true)).join('') + '</div></div>';
    } else {
      html += '<div class="empty cf-empty">' + emptyFolder() + '<h2>Let’s get organized</h2>'
        + '<p>Gather saves that belong together. One save can live in several collections.</p>'
        + `<button type="button" class="btn-primary empty-btn cf-create">${icon('plus')}<span>Create collection</span></button></div>`;
    }
    html += `<div class="cf-foot"${list.length ? '' : ' hidden'}>`
      + `<div class="cf-title">All collections <span class="cf-count">(${list.length.toLocaleString()})</span></div>`
      + '<div class="cf-row">'
      + (list.length > 1 ? '<span class="cf-hint">Use <kbd class="kcap">←</kbd><kbd class="kcap">→</kbd> to browse, click a cover to open.</span>' : '')
      + '<button type="button" class="cf-new cf-create">Create collection</button></div></div>';
    page.innerHTML = html;
    view.replaceChildren(page);
    view._groups = null;
    this.el = page;
    this.cards = $$('.cf-card', page);
    this.amb = $$('.cf-amb', page);
    this.ambOn = -1;
    this.ambAt = undefined;

    const at = keep == null ? -1 : list.findIndex((c) => String(c.id) === keep);
    this.pos = this.target = Math.max(0, at);
    this.vel = 0;

    for (const b of $$('.cf-create', page)) b.addEventListener('click', () => settle(createGroup('collection')));
    const stage = $('.cf-stage', page);
    if (stage) {
      stage.addEventListener('click', (e) => this.click(e));
      stage.addEventListener('contextmenu', onCardContext);
      stage.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
      stage.addEventListener('pointerdown', (e) => this.down(e));
    }
    // The front cover is shown first, so that it can be measured.
    this.layout();
    this.measure();
    this.layout();
  },

  // Draws the covers again after the collections changed under them (a
  // cover, a subcollection), when the cover flow is what is shown.
  refresh() {
    if (S.view.kind === 'collections' && this.el && this.el.isConnected) this.render();
  },

  measure() {
    const c = this.cards[clamp(Math.round(this.pos), 0, Math.max(0, this.cards.length - 1))];
    this.W = (c && c.offsetWidth) || 360;
  },

  // The pictures of card i put in or taken out.
  pics(card, i, on) {
    card._pics = on;
    const c = this.list[i];
    if (!c || !c.cover) return;
    if (on) card.insertAdjacentHTML('afterbegin', coverPics(c));
    else for (const img of card.querySelectorAll('.cf-img, .cf-blur')) img.remove();
  },

  stop() {
    if (this.raf) cancelAnimationFrame(this.raf);
    this.raf = 0;
  },

  click(e) {
    if (this.dragged) {
      this.dragged = false;
      return;
    }
    const card = e.target.closest('.cf-card');
    if (!card) return;
    const i = Number(card.dataset.i);
    if (i === Math.round(this.target)) settle(this.open(i));
    else this.go(i);
  },

  go(i) {
    if (!this.list.length) return;
    this.target = clamp(Math.round(i), 0, this.list.length - 1);
    this.keptAt.set(String(this.list[this.target].id));
    this.run();
  },

  run() {
    if (this.raf) return;
    this.last = performance.now();
    this.raf = requestAnimationFrame((t) => this.step(t));
  },

  step(now) {
    this.raf = 0;
    if (!this.el || !this.el.isConnected) return;
    const dt = Math.min(0.033, Math.max(0, (now - this.last) / 1000));
    this.last = now;
    this.vel += ((this.target - this.pos) * CF_K - this.vel * CF_DAMP) * dt;
    this.pos += this.vel * dt;
    const settled = Math.abs(this.target - this.pos) < 0.001 && Math.abs(this.vel) < 0.01;
    if (settled) {
      this.pos = this.target;
      this.vel = 0;
    }
    this.layout();
    if (!settled) this.raf = requestAnimationFrame((t) => this.step(t));
  },

  layout() {
    if (!this.el) return;
    // The wash follows the cover nearest the row, also in a fast spin;
    // ambient() does nothing until that cover changes.
    this.ambient(clamp(Math.round(this.pos), 0, Math.max(0, this.list.length - 1)));
    const W = this.W;
    for (let i = 0; i < this.cards.length; i++) {
      const card = this.cards[i];
      const d = i - this.pos;
      const a = Math.abs(d);
      const pics = a < CF_PICS;
      if (Boolean(card._pics) !== pics) this.pics(card, i, pics);
      // Far covers are invisible and stay so; skip rewriting them every frame.
      if (a >= CF_SHOWN) {
        if (!card._far) card.classList.add('cf-far');
        card._far = true;
        continue;
      }
      if (card._far !== false) card.classList.remove('cf-far');
      card._far = false;
      const near = Math.min(a, 1);
      const sg = Math.sign(d);
      const x = a <= 1 ? d * 0.6 * W : sg * (0.6 * W + (a - 1) * 0.14 * W);
      const z = -200 * near - 70 * Math.max(0, a - 1);
      const r = -sg * near * 58;
      card._x = x;
      card._z = z;
      card._r = r;
      const st = card.style;
      st.transform = `translateX(${x.toFixed(1)}px) translateZ(${z.toFixed(1)}px) rotateY(${r.toFixed(2)}deg)`;
      st.zIndex = String(1000 - Math.round(10 * a));
      const op = clamp(4 - a, 0, 1);
      st.opacity = String(op);
      st.visibility = op > 0 ? '' : 'hidden';
      st.setProperty('--off', near.toFixed(3));
      st.setProperty('--shade', Math.min(0.15 + 0.12 * a, 0.6).toFixed(3));
      st.pointerEvents = a > 3.5 ? 'none' : '';
    }
  },

  key(e) {
    if (!this.el || !this.list.length) return false;
    const at = Math.round(this.target);
    if (e.key === 'ArrowLeft') this.go(at - 1);
    else if (e.key === 'ArrowRight') this.go(at + 1);
    else if (e.key === 'Enter') settle(this.open(at));
    else return false;
    return true;
  },

  wheel(e) {
    e.preventDefault();
    const k = e.deltaMode === 1 ? 16 : 1;
    const d = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
    this.acc += d * k;
    clearTimeout(this.accT);
    this.accT = setTimeout(() => { this.acc = 0; }, 160);
    if (Math.abs(this.acc) > 70) {
      this.go(Math.round(this.target) + Math.sign(this.acc));
      this.acc = 0;
    }
  },

  down(e) {
    if (e.button !== 0 || !this.list.length) return;
    const x0 = e.clientX;
    const start = this.pos;
    const stage = e.currentTarget;
    let dragging = false;
    const move = (ev) => {
      const dx = ev.clientX - x0;
      if (!dragging) {
        if (Math.abs(dx) <= 5) return;
        dragging = true;
        this.dragged = true;
        this.stop();
        this.vel = 0;
        try { stage.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone */ }
      }
      this.pos = this.target = clamp(start - dx / (0.62 * this.W), -0.4, this.list.length - 0.6);
      this.layout();
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      if (!dragging) return;
      this.go(Math.round(this.pos));
      // The click that ends a drag is not a click; clear the mark if none comes.
      setTimeout(() => { this.dragged = false; }, 0);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
  },

  // The wash behind the covers: the cover picture shrunk to a few colours and
  // stretched by the page. Drawn only; its pixels are never read back.
  ambient(i) {
    const c = this.list[i];
    const id = c ? c.id : null;
    if (id === this.ambAt || currentTheme() === 'dark' || this.amb.length < 2) return;
    this.ambAt = id;
    const next = this.amb[this.ambOn === 0 ? 1 : 0];
    const fadeOut = () => { for (const cv of this.amb) cv.classList.remove('on'); };
    next.getContext('2d').clearRect(0, 0, 48, 48);
    if (!c || !c.cover) {
      fadeOut();
      return;
    }
    const img = new Image();
    img.decoding = 'async';
    img.onload = () => {
      if (this.ambAt !== id || !next.isConnected) return;
      drawAmbient(img, next);
      next.classList.add('on');
      for (const cv of this.amb) if (cv !== next) cv.classList.remove('on');
      this.ambOn = this.amb.indexOf(next);
    };
    img.onerror = () => { if (this.ambAt === id) fadeOut(); };
    img.src = safeSrc(api.cover(c.cover));
  },

  async open(i) {
    const c = this.list[i];
    if (!c || this.opening) return;
    const card = this.cards[i];
    const view = { kind: 'collection', id: c.id, name: c.name };
    if (!card || matchMedia('(prefers-reduced-motion: reduce)').matches) {
      await setView(view);
      return;
    }
    this.opening = true;
    try {
      await this.fly(i, c, card, view);
    } finally {
      // A newer opening may have started once this one was given up.
      if (!this.flight) this.opening = false;
    }
  },

  // Drops the flight of an opening that will not land, and marks the page it
  // left (covers and footer faded out) to be drawn anew by the next render.
  endFlight(f = this.flight) {
    if (!f || f !== this.flight) return;
    this.flight = null;
    this.opening = false;
    CoverFlight.drop(f);
    this.sig = '';
    if (f.page) {
      for (const el of f.page.querySelectorAll('.cf-card, .cf-foot')) {
        for (const a of el.getAnimations()) a.cancel();
      }
    }
    if (f.card) f.card.style.visibility = '';
  },

  async fly(i, c, card, view) {
    const f = CoverFlight.start(card, card.getBoundingClientRect());
    Object.assign(f, { page: this.el, card });
    this.flight = f;
    // The page is left faded: any render from now on draws it anew.
    this.sig = '';
    card.style.visibility = 'hidden';
    const vr = $('#view').getBoundingClientRect();
    const cols = S.cols;
    const gap = cols >= 7 ? 10 : cols >= 5 ? 14 : 18;
    const colW = (vr.width - 48 - gap * (cols - 1)) / cols;
    const ratio = f.nw && f.nh ? clamp(f.nh / f.nw, RATIO_MIN, RATIO_MAX) : 1;
    CoverFlight.go(f, { x: vr.left + 24, y: vr.top + 120, w: colW, h: colW * ratio }, 1000, cubicBezier(0.3, 0.6, 0.3, 1));

    this.cards.forEach((other, j) => {
      if (j === i || other._far) return;
      const dir = Math.sign(j - i);
      const end = `translateX(${(other._x + dir * 260).toFixed(1)}px) translateZ(${(other._z - 260).toFixed(1)}px) rotateY(${other._r.toFixed(2)}deg)`;
      other.animate([{ transform: other.style.transform, opacity: other.style.opacity }, { transform: end, opacity: 0 }],
        { duration: 420, easing: 'cubic-bezier(.4, 0, .2, 1)', fill: 'forwards' });
    });
    const foot = $('.cf-foot', this.el);
    if (foot) foot.animate([{ opacity: 1, transform: 'none' }, { opacity: 0, transform: 'translateY(16px)' }], { duration: 260, fill: 'forwards' });

    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    try {
      await setView(view);
    } finally {
      // The grid of this collection is not shown (its list failed, or the
      // user went elsewhere meanwhile): no flight stays on any view.
      if (S.view.kind !== 'collection' || S.view.id !== c.id || !Grid.el) this.endFlight(f);
    }
    if (this.flight !== f) return;
    this.flight = null;
    const coverIt = c.cover ? S.items.find((it) => it.id + '.' + it.thumbExt === c.cover) : null;
    const first = coverIt || S.items[0];
    const tile = first ? Grid.tiles.get(first.id) : null;
    const fr = f.el.getBoundingClientRect();
    const cx = fr.left + fr.width / 2;
    const cy = fr.top + fr.height / 2;
    const H = window.innerHeight;
    for (const t of Grid.tiles.values()) {
      t.classList.remove('entering');
      if (t === tile) continue;
      const r = t.getBoundingClientRect();
      if (r.bottom < 0 || r.top > H) continue;
      const dx = cx - (r.left + r.width / 2);
      const dy = cy - (r.top + r.height / 2);
      const dist = Math.hypot(dx, dy);
      const inner = t.firstElementChild || t;
      inner.animate([
        { transform: `translate(${(dx * 0.55).toFixed(1)}px, ${(dy * 0.55).toFixed(1)}px) scale(0.55) rotate(${clamp(dx / 40, -8, 8).toFixed(2)}deg)`, opacity: 0 },
        { opacity: 1, offset: 0.35 },
        { transform: 'none', opacity: 1 },
      ], { duration: 640, delay: 90 + 0.22 * Math.min(dist, 1400), easing: 'cubic-bezier(.2, .9, .25, 1.06)', fill: 'backwards' });
    }
    if (!tile) {
      CoverFlight.drop(f);
      return;
    }
    const tr = tile.getBoundingClientRect();
    if (tr.bottom < 0 || tr.top > H) {
      CoverFlight.drop(f);
      return;
    }
    tile.style.visibility = 'hidden';
    const anim = CoverFlight.go(f, { x: tr.left, y: tr.top, w: tr.width, h: tr.height }, 540, cubicBezier(0.25, 0.7, 0.3, 1));
    await new Promise((resolve) => {
      let done = false;
      const once = () => {
        if (done) return;
        done = true;
        CoverFlight.land(f, () => { tile.style.visibility = ''; });
        resolve();
      };
      anim.finished.then(once, once);
      setTimeout(once, 1000);
    });
  },
};

// Scratch canvases of the wash, made once.
const AMB = { big: null, small: null, copy: null };

function drawAmbient(img, canvas) {
  if (!AMB.big) {
    AMB.big = Object.assign(document.createElement('canvas'), { width: 96, height: 96 });
    AMB.small = Object.assign(document.createElement('canvas'), { width: 10, height: 10 });
    AMB.copy = Object.assign(document.createElement('canvas'), { width: 48, height: 48 });
  }
  const w = img.naturalWidth || 1;
  const h = img.naturalHeight || 1;
  const s = Math.min(w, h);
  const big = AMB.big.getContext('2d');
  big.clearRect(0, 0, 96, 96);
  big.drawImage(img, (w - s) / 2, (h - s) / 2, s, s, 0, 0, 96, 96);
  const small = AMB.small.getContext('2d');
  small.clearRect(0, 0, 10, 10);
  small.drawImage(AMB.big, 0, 0, 10, 10);
  const g = canvas.getContext('2d');
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = 'high';
  g.globalAlpha = 1;
  g.clearRect(0, 0, 48, 48);
  g.drawImage(AMB.small, 0, 0, 48, 48);
  const copy = AMB.copy.getContext('2d');
  for (const off of [4, 3, 2]) {
    copy.clearRect(0, 0, 48, 48);
    copy.drawImage(canvas, 0, 0);
    g.globalAlpha = 0.25;
    g.drawImage(AMB.copy, -off, 0);
    g.drawImage(AMB.copy, off, 0);
    g.drawImage(AMB.copy, 0, -off);
    g.drawImage(AMB.copy, 0, off);
    g.globalAlpha = 1;
  }
}

window.addEventListener('resize', () => {
  if (!Coverflow.el || !Coverflow.el.isConnected) return;
  Coverflow.measure();
  Coverflow.layout();
});
