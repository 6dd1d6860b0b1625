/* ==========================================================================
   Rediscover deck: Rediscover (open, the card stack, dragging, keys,
   decisions and their flight, Undo, leaving)
   The collection picker and the end screens are in the next two files.
   ========================================================================== */

const RD_ACTS = [
  { act: 'file', label: 'Filed', icon: 'folderPlus' },
  { act: 'trash', label: 'Trashed', icon: 'trash' },
  { act: 'keep', label: 'Kept', icon: 'check' },
];
const RD_TARGETS = [
  { dir: 'up', label: 'Collection', icon: 'folderPlus', key: '↑' },
  { dir: 'left', label: 'Trash', icon: 'trash', key: '←' },
  { dir: 'right', label: 'Keep', icon: 'check', key: '→' },
];
const RD_POSES = [
  { x: 0, y: 0, a: 0, s: 1 },
  { x: -10, y: 8, a: -3.5, s: 0.96 },
  { x: 12, y: 6, a: 4, s: 0.93 },
];
const RD_EASE_IN = 'cubic-bezier(.34,1.3,.5,1)';

// The card's size for a save: as large as fits, in the picture's shape.
// The height limit never drops under 120 px, so a short window keeps a card.
function rdCardSize(it, W = window.innerWidth, H = window.innerHeight) {
  const maxW = Math.min(400, W * 0.36);
  const maxH = Math.max(120, Math.min(400, H - 300));
  const r = it.width && it.height ? it.height / it.width : 1;
  let w = maxW;
  let h = maxW * r;
  if (h > maxH) {
    h = maxH;
    w = maxH / r;
  }
  return { w: Math.round(w), h: Math.round(h) };
}

// Which way a drag points and how far towards deciding (p = 1 decides).
function rdIntent(dx, dy, vx = 0, vy = 0) {
  if (Math.abs(dx) > 0.8 * Math.abs(dy)) {
    if (Math.abs(dx) <= 8) return { dir: null, p: 0 };
    const v = Math.sign(vx) === Math.sign(dx) && vx !== 0 && Math.abs(dx) > 30 ? Math.abs(vx) / 0.7 : 0;
    return { dir: dx > 0 ? 'right' : 'left', p: Math.min(1, Math.max(Math.abs(dx) / 130, v)) };
  }
  if (dy < -8) {
    const v = vy < 0 && dy < -30 ? -vy / 0.7 : 0;
    return { dir: 'up', p: Math.min(1, Math.max(-dy / 110, v)) };
  }
  return { dir: null, p: 0 };
}

// The card's lean for a drag: grabbed above its middle it leans into the
// motion, below it the other way.
function rdTilt(dx, gy) {
  const pivot = gy <= 0 ? 0.55 + 0.45 * -gy : -(0.55 + 0.45 * gy);
  return clamp((dx / 9) * pivot, -24, 24);
}

// The gallery's list when it already is the deck's answer: the All view,
// newest first, no search and no colour, agreeing with the latest counts on
// the live and the unsorted saves (a save filed without the list being read
// again shows there). A large library is then not listed a second time.
function rdHeldSaves() {
  // Loaded before a decision of the deck: that decision is not in it.
  if (Rediscover.decidedOver && Rediscover.decidedOver.deref() === S.items) return null;
  if (!Grid.el || S.view.kind !== 'all' || S.sort !== 'newest' || S.search || S.color) return null;
  const items = S.items;
  if (!Array.isArray(items) || items.length !== S.counts.all) return null;
  let unsorted = 0;
  for (const it of items) if (!it.sorted) unsorted++;
  return unsorted === S.counts.unsorted ? items : null;
}

const poseText = (p, extraScale = 1) =>
  `translate(${p.x}px, ${p.y}px) rotate(${p.a}deg) scale(${p.s * extraScale})`;

const Rediscover = {
  el: null,
  items: [],
  i: 0,
  log: [],
  busy: false,
  drag: null,
  picker: null,
  screen: null, // 'summary', 'empty' or 'caught-up' while one shows
  cards: new Map(),
  listeners: null,
  // The gallery's list when the deck last changed a save, weakly: a list the
  // gallery has replaced is not kept alive for this.
  decidedOver: null,

  get isOpen() {
    return !!this.el;
  },

  // Pressed again while the saves still load (a double click on "Go
  // through all", the button and then the shortcut), it joins that load:
  // a second deck would come over the first and drop what was decided in it.
  open(everything = false) {
    return once('rediscover', () => this.load(everything));
  },

  async load(everything) {
    const here = workspaceMark();
    let all = rdHeldSaves();
    if (!all) {
      try {
        all = await guard(api.call('list_items', { query: { view: 'all', sort: 'newest' } }), 'Couldn’t load your saves');
      } catch (err) {
        return;
      }
    }
    // Saves read before or during a workspace switch are the workspace left's:
    // the deck's decisions would land on the other one's saves with their ids.
    if (!here()) return;
    Menu.close();
    if (!all.length) {
      this.remove();
      this.mount();
      this.showEmpty();
      return;
    }
    let items;
    let next = null;
    if (everything) {
      items = shuffled(all);
    } else {
      const q = rdQueue(all);
      items = q.queue.map((e) => e.it);
      next = q.next;
    }
    this.remove();
    this.mount();
    if (!items.length) {
      this.showCaughtUp(next, all.length);
      return;
    }
    this.items = items;
    this.i = 0;
    this.log = [];
    this.buildDeck();
  },

  // The overlay with its close button and counter, and the listeners.
  mount() {
    const el = document.createElement('div');
    el.className = 'rd';
    el.innerHTML = '<div class="rd-count"></div>'
      + `<button type="button" class="rd-x" title="Close" aria-label="Close">${icon('x')}</button>`;
    document.body.append(el);
    // The deck takes the focus: a field under it that kept it (the viewer's
    // link or note, a name being edited) would take what is typed meanwhile.
    // Leaving the field ends its edit as a click elsewhere would.
    el.tabIndex = -1;
    el.focus({ preventScroll: true });
    this.el = el;
    this.busy = false;
    this.drag = null;
    this.screen = null;
    this.cards = new Map();
    $('.rd-x', el).addEventListener('click', () => this.exit());
    el.addEventListener('pointerdown', (e) => this.onPress(e));
    const onKey = (e) => this.onKey(e);
    const onResize = () => this.drawStack();
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', onResize);
    this.listeners = { onKey, onResize };
  },

  // Takes the overlay away at once (no fade), listeners, saves and decisions
  // all.
  remove() {
    if (!this.el) return;
    this.unlisten();
    this.closePicker();
    this.el.remove();
    this.el = null;
    this.drag = null;
    this.items = [];
    this.log = [];
  },

  unlisten() {
    if (!this.listeners) return;
    window.removeEventListener('keydown', this.listeners.onKey, true);
    window.removeEventListener('resize', this.listeners.onResize);
    this.listeners = null;
  },

  close() {
    const el = this.el;
    if (!el) return;
    this.unlisten();
    this.closePicker();
    this.el = null;
    this.drag = null;
    // The queue may hold a whole library's listing, which the gallery's next
    // answer replaces; nothing of a closed deck is used again.
    this.items = [];
    this.log = [];
    leave(el, 'out', 260);
    settle(refreshAll());
  },

  exit() {
    if (this.picker) {
      this.closePicker();
      return;
    }
    if (this.log.length && !this.screen) {
      this.summary(false);
      return;
    }
    this.close();
  },

  /* ---- the deck ---- */

  buildDeck() {
    const el = this.el;
    this.screen = null;
    for (const old of $$('.rd-deck, .rd-end', el)) old.remove();
    const deck = document.createElement('div');
    deck.className = 'rd-deck';
    deck.innerHTML = RD_TARGETS.map((t) => `<div class="rd-target rd-${t.dir}" data-dir="${t.dir}">`
      + `<div class="rd-box">${icon(t.icon)}</div><span class="rd-label">${t.label}</span><kbd class="rd-key">${t.key}</kbd></div>`).join('')
      + '<div class="rd-stack"></div>'
      + '<div class="rd-hint">Drag a card or use <kbd>←</kbd><kbd>↑</kbd><kbd>→</kbd><i class="rd-dot"></i><kbd>Esc</kbd> to exit</div>';
    el.append(deck);
    $('.rd-count', el).hidden = false;
    for (const t of $$('.rd-target', deck)) {
      t.addEventListener('click', () => this.key(t.dataset.dir));
    }
    this.cards = new Map();
    this.drawStack();
    const top = this.topCard();
    if (top) {
      top.animate([
        { opacity: 0, transform: `translate(0px, 24px) scale(0.92)` },
        { opacity: 1, transform: poseText(RD_POSES[0]) },
      ], { duration: 520, easing: RD_EASE_IN });
    }
  },

  top() {
    return this.items[this.i] || null;
  },

  topCard() {
    const it = this.top();
    return it ? this.cards.get(it.id) || null : null;
  },

  makeCard(it) {
    const { w, h } = rdCardSize(it);
    const card = document.createElement('div');
    card.className = 'rd-card';
    card.dataset.id = it.id;
    card.style.width = w + 'px';
    card.style.height = h + 'px';
    card.style.backgroundImage = `url("${safeSrc(api.thumb(it)).replace(/["\\]/g, '\\$&')}")`;
    const img = document.createElement('img');
    img.alt = '';
    img.draggable = false;
    img.decoding = 'async';
    img.addEventListener('load', () => img.classList.add('in'), { once: true });
    img.src = safeSrc(api.orig(it));
    card.append(img);
    card.addEventListener('pointerdown', (e) => this.down(e, card));
    return card;
  },

  // Draws the top card and the two under it; cards keep their elements, new
  // ones come in from one pose deeper.
  drawStack() {
    if (!this.el || this.screen) return;
    const stack = $('.rd-stack', this.el);
    if (!stack) return;
    const shown = this.items.slice(this.i, this.i + 3);
    const keep = new Set(shown.map((it) => it.id));
    for (const [id, card] of this.cards) {
      if (!keep.has(id) && !card.classList.contains('flying')) card.remove();
      if (!keep.has(id)) this.cards.delete(id);
    }
    shown.forEach((it, depth) => {
      let card = this.cards.get(it.id);
      const { w, h } = rdCardSize(it);
      if (!card) {
        card = this.makeCard(it);
        card.style.transition = 'none';
        card.style.opacity = '0';
        card.style.transform = poseText(RD_POSES[Math.min(depth + 1, 2)]);
        stack.append(card);
        this.cards.set(it.id, card);
        void card.offsetWidth;
        card.style.transition = '';
      }
      card.style.width = w + 'px';
      card.style.height = h + 'px';
      card.style.zIndex = String(10 - depth);
      card.style.opacity = '1';
      card.style.transform = poseText(RD_POSES[depth]);
      card.classList.toggle('top', depth === 0);
    });
    $('.rd-count', this.el).textContent = `${Math.min(this.i + 1, this.items.length)} of ${this.items.length}`;
  },

  /* ---- dragging the top card ---- */

  down(e, card) {
    if (e.button !== 0 || this.busy || this.picker || this.screen) return;
    if (card !== this.topCard()) return;
    e.preventDefault();
    const r = card.getBoundingClientRect();
    const cy = r.top + r.height / 2;
    this.drag = {
      card,
      x0: e.clientX,
      y0: e.clientY,
      dx: 0,
      dy: 0,
      angle: 0,
      gy: clamp((e.clientY - cy) / (r.height / 2), -1, 1),
      w: r.width,
      samples: [{ t: performance.now(), x: e.clientX, y: e.clientY }],
      id: e.pointerId,
    };
    try { card.setPointerCapture(e.pointerId); } catch (err) { /* a synthetic pointer */ }
    card.style.transition = 'none';
    this.el.classList.add('grabbing');
    const move = (ev) => this.move(ev);
    const up = (ev) => {
      card.removeEventListener('pointermove', move);
      card.removeEventListener('pointerup', up);
      card.removeEventListener('pointercancel', up);
      this.up(ev);
    };
    card.addEventListener('pointermove', move);
    card.addEventListener('pointerup', up);
    card.addEventListener('pointercancel', up);
  },

  move(e) {
    const d = this.drag;
    if (!d) return;
    d.dx = e.clientX - d.x0;
    d.dy = e.clientY - d.y0;
    d.angle = rdTilt(d.dx, d.gy);
    const now = performance.now();
    d.samples.push({ t: now, x: e.clientX, y: e.clientY });
    while (d.samples.length > 2 && now - d.samples[0].t > 100) d.samples.shift();
    d.card.style.transform = `translate(${d.dx}px, ${d.dy}px) rotate(${d.angle}deg) scale(1.02)`;
    const { dir, p } = rdIntent(d.dx, d.dy);
    this.showIntent(dir, p);
  },

  up(e) {
    const d = this.drag;
    if (!d) return;
    this.drag = null;
    this.el && this.el.classList.remove('grabbing');
    const a = d.samples[0];
    const b = d.samples[d.samples.length - 1];
    const span = Math.max(16, b.t - a.t);
    const v = { x: (b.x - a.x) / span, y: (b.y - a.y) / span };
    const { dir, p } = rdIntent(d.dx, d.dy, v.x, v.y);
    // Only the top card decides: a decision is always about the save on top.
    if (dir && p >= 1 && d.card === this.topCard()) this.commit(dir, v, d);
    else this.settle(d);
  },

  // The target of a direction shows how close the card is to deciding.
  showIntent(dir, p) {
    if (!this.el) return;
    for (const t of $$('.rd-target', this.el)) {
      const amount = t.dataset.dir === dir ? p : 0;
      t.style.setProperty('--p', amount.toFixed(3));
      t.classList.toggle('armed', amount >= 1);
    }
    const second = this.items[this.i + 1] && this.cards.get(this.items[this.i + 1].id);
    if (second) second.style.transform = poseText(RD_POSES[1], 1 + 0.035 * (dir ? p : 0));
  },

  resetTargets() {
    this.showIntent(null, 0);
  },

  // A damped spring pulls the card back to the middle.
  settle(d, keepTarget = null) {
    const card = d.card;
    let x = d.dx;
    let y = d.dy;
    let a = d.angle;
    let vx = 0;
    let vy = 0;
    let va = 0;
    const k = 260;
    const c = 2 * Math.sqrt(260) * 0.5;
    let last = performance.now();
    if (keepTarget) this.showIntent(keepTarget, 1);
    else this.resetTargets();
    const step = (now) => {
      const dt = Math.min(0.033, Math.max(0, (now - last) / 1000));
      last = now;
      vx += (-x * k - vx * c) * dt;
      vy += (-y * k - vy * c) * dt;
      va += (-a * k - va * c) * dt;
      x += vx * dt;
      y += vy * dt;
      a += va * dt;
      if (!card.isConnected) return;
      if (Math.abs(x) + Math.abs(y) + Math.abs(a) < 0.3 && Math.abs(vx) + Math.abs(vy) < 2) {
        card.style.transition = '';
        card.style.transform = poseText(RD_POSES[0]);
        return;
      }
      card.style.transform = `translate(${x}px, ${y}px) rotate(${a}deg) scale(1.02)`;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  },

  /* ---- keys and targets ---- */

  key(dir) {
    if (this.busy || this.picker || this.drag || this.screen) return;
    const card = this.topCard();
    if (!card) return;
    if (dir === 'up') {
      this.showIntent('up', 1);
      card.animate([
        { transform: poseText(RD_POSES[0]) },
        { transform: 'translate(0px, -16px) scale(1.02)' },
        { transform: poseText(RD_POSES[0]) },
      ], { duration: 360, easing: 'cubic-bezier(.3,.7,.4,1)' });
      this.openPicker();
      return;
    }
    this.showIntent(dir, 1);
    this.commit(dir, { x: dir === 'right' ? 1.4 : -1.4, y: -0.1 }, { card, dx: 0, dy: 0, angle: 0 });
  },

  commit(dir, v, d) {
    if (dir === 'up') {
      this.settle(d, 'up');
      this.openPicker();
      return;
    }
    this.decide(dir === 'left' ? 'trash' : 'keep');
    this.fly(dir, v, d);
  },

  onKey(e) {
    if (!this.el) return;
    if (dialogUp()) return;
    if (this.picker) return;
    // The palette or the settings window, opened over an end screen, keep
    // their own Enter and Escape.
    if (Palette.isOpen || Settings.el) return;
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopImmediatePropagation();
      this.exit();
      return;
    }
    if (this.screen) {
      if (e.key === 'Enter') {
        e.preventDefault();
        e.stopImmediatePropagation();
        this.close();
      }
      return;
    }
    e.stopImmediatePropagation();
    const dirs = { ArrowLeft: 'left', ArrowUp: 'up', ArrowRight: 'right' };
    if (dirs[e.key]) {
      e.preventDefault();
      if (!e.repeat) this.key(dirs[e.key]);
      return;
    }
    if (isMod(e) && (e.key === 'z' || e.key === 'Z') && !e.shiftKey) {
      e.preventDefault();
      settle(this.undo());
    }
  },

  onPress(e) {
    if (!this.picker) return;
    if (this.picker.el.contains(e.target)) return;
    this.closePicker();
  },

  /* ---- deciding ---- */

  // Applies a decision about the top save. Its calls are kept with it, so an
  // Undo can wait for them before taking it back. `own`: the command the
  // picker already sent for it, {call, title}.
  decide(act, col = null, wasIn = false, own = null) {
    const it = this.top();
    if (!it) return;
    const entry = { it, act, col, wasIn, prevReviewed: it.reviewedAt == null ? null : it.reviewedAt, calls: [] };
    this.log.push(entry);
    this.decidedOver = new WeakRef(S.items);
    if (own) this.watch(entry, own.call, own.title);
    entry.calls.push(api.call('mark_reviewed', { ids: [it.id] }).catch(() => {}));
    if (act === 'trash') {
      Sound.play('delete');
      this.watch(entry, api.call('trash_items', { ids: [it.id] }), 'Couldn’t move this save to Trash');
    } else if (act === 'keep') {
      Sound.play('keep');
      entry.calls.push(api.call('mark_viewed', { id: it.id }).catch(() => {}));
    }
  },

  // A decision's own command. When it fails the decision stays in the log,
  // so its card still counts as gone through, but nothing counts it as done:
  // no pile, no Empty Trash, and Undo takes nothing back.
  watch(entry, call, title) {
    entry.calls.push(call.catch((err) => {
      console.error(err);
      entry.failed = true;
      showError(err, title);
      this.recount();
    }));
  },

  fly(dir, v, d) {
    const card = d.card;
    const target = $(`.rd-target.rd-${dir} .rd-box`, this.el);
    this.busy = true;
    card.classList.add('flying');
    card.style.transition = 'none';
    const stack = $('.rd-stack', this.el).getBoundingClientRect();
    const box = target.getBoundingClientRect();
    const ex = box.left + box.width / 2 - (stack.left + stack.width / 2);
    const ey = box.top + box.height / 2 - (stack.top + stack.height / 2);
    const mx = d.dx + (ex - d.dx) * 0.45 + 60 * v.x;
    const my = d.dy + (ey - d.dy) * 0.45 + 60 * v.y;
    const spin = dir === 'right' ? 14 : dir === 'left' ? -14 : 0;
    const a0 = d.angle || 0;
    const frames = [
      { transform: `translate(${d.dx}px, ${d.dy}px) rotate(${a0}deg) scale(1.02)`, opacity: 1 },
      { transform: `translate(${mx}px, ${my}px) rotate(${a0 + 0.6 * spin}deg) scale(0.62)`, opacity: 1, offset: 0.55 },
      { transform: `translate(${ex}px, ${ey}px) rotate(${a0 + spin}deg) scale(0.12)`, opacity: 0 },
    ];
    card.style.transform = frames[2].transform;
    card.style.opacity = '0';
    const anim = card.animate(frames, { duration: 460, easing: 'cubic-bezier(.25,.6,.35,1)' });
    setTimeout(() => {
      target.animate([{ transform: 'scale(1.14)' }, { transform: 'scale(0.88)' }, { transform: 'scale(1)' }], { duration: 450 });
    }, 330);
    const el = this.el;
    let done = false;
    const land = () => {
      if (done || this.el !== el) return;
      done = true;
      card.remove();
      this.resetTargets();
      this.busy = false;
      this.i += 1;
      if (this.i >= this.items.length) this.summary(true);
      else this.drawStack();
    };
    anim.finished.then(land, land);
    setTimeout(land, 560);
  },

  async undo() {
    // A held card stays the top one until it is let go.
    if (this.busy || this.drag || !this.log.length || this.screen) return;
    const entry = this.log.pop();
    const el = this.el;
    this.busy = true;
    this.decidedOver = new WeakRef(S.items);
    // The decision's own calls first: an undo must never reach the native
    // side before what it takes back.
    await Promise.allSettled(entry.calls);
    const id = entry.it.id;
    const stamp = entry.prevReviewed;
    const rev = stamp != null && stamp !== 0
      ? api.call('mark_reviewed', { ids: [id], at: stamp })
      : api.call('clear_reviewed', { id });
    rev.catch(() => {});
    // A save deleted forever since (the automatic sweep, the Trash) cannot
    // come back: the card says so and the deck stays on the save shown.
    const restored = entry.act === 'trash' && !entry.failed ? await restoreSaves([id], (p) => p.catch(() => null)) : null;
    if (entry.act === 'file' && entry.col && !entry.wasIn && !entry.failed) {
      await api.call('remove_from_collection', { id: entry.col.id, itemIds: [id] }).catch(() => {});
    }
    if (this.el !== el) return;
    this.busy = false;
    if (restored && !restored.back.length) {
      // It leaves the deck, as saves deleted from the summary do.
      this.i -= this.items.slice(0, this.i).some((it) => it.id === id) ? 1 : 0;
      this.items = this.items.filter((it) => it.id !== id);
      this.drawStack();
      allGoneCard(restored.gone);
      return;
    }
    this.i = Math.max(0, this.i - 1);
    this.drawStack();
    const card = this.topCard();
    if (card) {
      card.animate([
        { opacity: 0, transform: 'translate(0px, -30px) scale(0.9)' },
        { opacity: 1, transform: poseText(RD_POSES[0]) },
      ], { duration: 380, easing: RD_EASE_IN });
    }
  },
};
