/* ==========================================================================
   Settings: the sheet over the page, its sidebar and its page card
   Settings.open(page) / close() / go(page); each page registers a builder
   (content after its data has loaded) and a wiring step in Settings.pages.
   ========================================================================== */

const SETTINGS_NAV = [
  { group: 'Workspace', rows: [['general', 'Workspaces', 'grid'], ['tags', 'Tags', 'hash'], ['data', 'Storage and data', 'database']] },
  {
    group: 'App',
    rows: [['appearance', 'Appearance', 'paletteLine'], ['sounds', 'Sounds', 'speaker'], ['rediscover', 'Rediscover', 'compassLine'],
      ['shortcuts', 'Keyboard shortcuts', 'keyboard'], ['updates', 'Updates', 'download']],
  },
  { group: '', rows: [['about', 'About', 'info']] },
];

// Outside links by name. Empty ones are not ready yet and say so.
const LINKS = { updates: '' };

const appVersion = (() => {
  const v = window.__ZELVO__ && window.__ZELVO__.version;
  return typeof v === 'string' && /^\d+(\.\d+)*$/.test(v) ? v : '0.1.0';
})();

function openLink(name) {
  const url = LINKS[name];
  if (!url) {
    toast('Link coming soon', { art: 'none' });
    return;
  }
  settle(api.call('open_url', { url }));
}

// A pill button that opens a menu of choices under itself; the same button
// closes it again. options: {value, label} rows and '-' separators.
function setSelect(btn, options, current, onPick) {
  btn.addEventListener('click', () => {
    const cur = current();
    btn.classList.add('open');
    Menu.open(0, 0, options.map((o) => (o === '-' ? '-' : {
      label: o.label,
      icon: false,
      checked: o.value === cur,
      action: () => onPick(o.value),
    })), { anchor: btn, cls: 'set-menu', onClose: () => btn.classList.remove('open') });
    if (Menu.owner !== btn) btn.classList.remove('open');
  });
}

const setHead = (title, desc) =>
  `<h2 class="set-title">${esc(title)}</h2>` + (desc ? `<p class="set-desc">${esc(desc)}</p>` : '');

// One labelled row: text on the left, controls on the right.
const setRow = (label, sub, right, cls = '') =>
  `<div class="set-row${cls ? ' ' + cls : ''}"><div class="set-row-text"><div class="set-label">${esc(label)}</div>`
  + (sub != null ? `<div class="set-sub">${esc(sub)}</div>` : '') + `</div><div class="set-row-end">${right}</div></div>`;

const setChevron = () => icon('chevronDown').replace('class="ico"', 'class="ico sm"');

const Settings = {
  el: null,
  page: 'general',
  body: null,
  card: null,
  seq: 0,
  tags: [],
  rdItems: [],
  customOpen: false,
  pages: {},
  // Changes sent from the sheet and not answered yet: its close waits for
  // them before the page reads the library again.
  pending: new Set(),
  // A redraw held back while a field is typed in, and that field.
  heldRedraw: null,
  heldOn: null,

  track(promise) {
    const done = Promise.resolve(promise).catch(() => {});
    this.pending.add(done);
    done.then(() => this.pending.delete(done));
    return promise;
  },

  async open(page) {
    Menu.close();
    Palette.close();
    if (this.el) {
      this.go(page || this.page);
      return;
    }
    const libs = await guard(api.call('list_libraries'), 'Couldn’t open settings');
    S.libraries = libs;
    // A second opening may have finished while this one waited.
    if (!this.el) this.build();
    this.go(page || this.page);
  },

  build() {
    const wrap = document.createElement('div');
    wrap.className = 'set-backdrop';
    let nav = '';
    SETTINGS_NAV.forEach((g, i) => {
      if (i) nav += '<hr class="set-rule">';
      if (g.group) nav += `<div class="set-group">${esc(g.group)}</div>`;
      for (const [id, label, ico] of g.rows) {
        nav += `<button type="button" class="set-nav-row" data-page="${id}">${icon(ico)}<span>${esc(label)}</span></button>`;
      }
    });
    wrap.innerHTML = '<div class="set-sheet" role="dialog" aria-modal="true" aria-label="Settings">'
      + `<aside class="set-side"><div class="set-ws"></div><nav class="set-nav">${nav}</nav></aside>`
      + '<main class="set-card"><button type="button" class="set-close" title="Close" aria-label="Close">' + icon('x') + '</button>'
      + '<div class="set-scroll"><div class="set-page"></div></div></main></div>';
    wrap.addEventListener('pointerdown', (e) => { if (e.target === wrap) this.close(); });
    $('.set-close', wrap).addEventListener('click', () => this.close());
    for (const b of $$('.set-nav-row', wrap)) b.addEventListener('click', () => this.go(b.dataset.page));
    document.body.append(wrap);
    overlayOpened();
    this.el = wrap;
    this.card = $('.set-scroll', wrap);
    this.body = $('.set-page', wrap);
    window.addEventListener('keydown', this.onKey, true);
  },

  // Ahead of every other key handling while the sheet is open: only Escape
  // counts, and a dialog over the sheet keeps its own keys.
  onKey: (e) => {
    if (dialogUp()) return;
    if (e.key !== 'Escape') return;
    if (e.target && e.target.classList && e.target.classList.contains('set-rename') && Menu.el.hidden) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (!Menu.el.hidden) Menu.close();
    else Settings.close();
  },

  close() {
    if (!this.el) return;
    // A name being edited is ended as a move away would end it, so that its
    // change is sent (and waited for) before the page is read again.
    const f = document.activeElement;
    if (f && this.el.contains(f)) f.blur();
    Menu.close();
    window.removeEventListener('keydown', this.onKey, true);
    const el = this.el;
    this.el = null;
    this.body = null;
    this.card = null;
    // The Rediscover page's listing of every save is read afresh when shown.
    this.rdItems = [];
    leave(el, 'closing', 200);
    settle(this.afterClose());
  },

  // Tags may have been renamed, deleted or ordered differently meanwhile;
  // every view offers them (pickers, the palette), not only the tag views.
  async afterClose() {
    await Promise.all([...this.pending]);
    const v = S.view;
    if (v.kind === 'tags') {
      await refreshAll();
    } else if (v.kind === 'tag') {
      await refreshMeta();
      if (S.tags.some((t) => t.name === v.name)) await loadView();
      else await setView({ kind: 'tags' });
    } else {
      await refreshMeta();
    }
  },

  // True while the sheet is open on this page.
  showing(page) {
    return !!this.el && this.page === page;
  },

  go(page) {
    if (!this.el) return;
    if (!this.pages[page]) page = 'general';
    this.page = page;
    for (const r of $$('.set-nav-row', this.el)) r.classList.toggle('active', r.dataset.page === page);
    this.drawHead();
    this.tint();
    const n = ++this.seq;
    const def = this.pages[page];
    Promise.resolve()
      .then(() => def.build.call(this))
      .then((content) => {
        if (n !== this.seq || !this.el) return;
        if (this.typingField()) {
          this.afterTyping(() => { if (n === this.seq) this.go(page); });
          return;
        }
        const fresh = document.createElement('div');
        fresh.className = 'set-page';
        fresh.dataset.page = page;
        fresh.innerHTML = content;
        this.body.replaceWith(fresh);
        this.body = fresh;
        this.card.scrollTop = 0;
        restart(fresh, 'set-page-in');
        if (def.wire) def.wire.call(this, fresh);
      })
      .catch((err) => console.error('settings page', page, err));
  },

  // The field of the shown page being typed in, if any.
  typingField() {
    const f = document.activeElement;
    return this.body && f && this.body.contains(f) && isTyping({ target: f }) ? f : null;
  },

  // Runs a redraw that would take the field being typed in away: at once
  // when there is none, else once the field is left and what leaving it sent
  // is answered. Keys typed meanwhile stay in the field, and no half-typed
  // name is saved by the blur of a field taken away. The latest redraw asked
  // for is the one run. field() names the field that counts (by default any
  // on the page).
  afterTyping(redraw, field = () => this.typingField()) {
    const f = field();
    if (!f) {
      redraw();
      return;
    }
    this.heldRedraw = redraw;
    if (this.heldOn === f) return;
    this.heldOn = f;
    f.addEventListener('blur', () => {
      if (this.heldOn === f) this.heldOn = null;
      const later = this.heldRedraw;
      this.heldRedraw = null;
      Promise.all([...this.pending]).then(() => { if (later && this.el) this.afterTyping(later, field); });
    }, { once: true });
  },

  // Shows the current page again with fresh data.
  redraw() {
    if (this.el) this.go(this.page);
  },

  drawHead() {
    const box = $('.set-ws', this.el);
    const lib = S.libraries.find((l) => l.current) || S.libraries[0];
    box.innerHTML = lib
      ? libStack(lib) + `<span class="set-ws-text"><b>${esc(lib.name)}</b><span>${esc(plural(lib.count || 0, 'save'))}</span></span>`
      : '';
  },

  // The card takes the mean tint of the saves in view.
  tint() {
    const picks = S.items.filter((it) => !it.deletedAt && it.palette && it.palette.length).slice(0, 24);
    if (!picks.length) return;
    const sum = [0, 0, 0];
    for (const it of picks) {
      const rgb = hexRgb(tintOf(it.palette));
      for (let i = 0; i < 3; i++) sum[i] += rgb[i];
    }
    const c = sum.map((v) => Math.round(v / picks.length));
    // On the sheet itself: it declares the default, which would hide a value set above it.
    this.el.querySelector('.set-sheet').style.setProperty('--s-c', `rgb(${c.join(',')})`);
  },
};
