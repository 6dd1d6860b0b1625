/* ==========================================================================
   Palette: the search field and command launcher (Ctrl+K), with COMMANDS,
   paletteRows (what a query shows) and openTagResults
   Rows: img (a save), all (every result), tag, col (a collection), cmd.
   ========================================================================== */

const PAL_THUMBS = 12;
const PAL_GROUPS = 4;
// Typing fast asks for one search, not one per key: a key after a pause
// searches at once, keys that follow within this time wait for the last one.
const PAL_DEBOUNCE = 60;

const COMMANDS = [
  { id: 'new-col', label: 'Create collection', icon: 'folderPlus', keys: '⌘N', run: () => createGroup('collection') },
  { id: 'new-board', label: 'Create whiteboard', icon: 'board', keys: '⌘⇧N', run: () => createGroup('board') },
  { id: 'import', label: 'Import files…', icon: 'image', keys: '⌘O', run: () => importFromDialog() },
  { id: 'link', label: 'Add from link…', icon: 'link', run: () => importFromLink() },
  { id: 'paste', label: 'Paste from clipboard', icon: 'download', keys: '⌘V', run: () => pasteFromClipboard() },
  { id: 'rediscover', label: 'Rediscover', icon: 'compass', keys: '⌘⇧R', run: () => Rediscover.open() },
  { id: 'go-all', label: 'Go to Gallery', icon: 'grid', keys: '⌘1', run: () => setView({ kind: 'all' }) },
  { id: 'go-cols', label: 'Go to Collections', icon: 'folder', keys: '⌘2', run: () => setView({ kind: 'collections' }) },
  { id: 'go-boards', label: 'Go to Whiteboard', icon: 'board', keys: '⌘3', run: () => setView({ kind: 'boards' }) },
  { id: 'go-unsorted', label: 'Go to Unsorted', icon: 'folder', run: () => setView({ kind: 'unsorted' }) },
  { id: 'go-trash', label: 'Go to Trash', icon: 'trash', run: () => setView({ kind: 'trash' }) },
  {
    id: 'theme',
    get label() { return currentTheme() === 'dark' ? 'Switch to light mode' : 'Switch to dark mode'; },
    icon: 'moon',
    keys: '⌘⇧D',
    run: () => $('#btn-theme').click(),
  },
  { id: 'empty', label: 'Empty Trash…', icon: 'trash', run: () => emptyTrash() },
  { id: 'finder', label: 'Show workspace folder in Files', icon: 'finder', run: () => api.call('reveal_library') },
  { id: 'new-ws', label: 'Create workspace…', icon: 'plus', run: () => createLibrary() },
  { id: 'keys', label: 'Keyboard shortcuts', icon: 'keyboard', keys: '⌘/', run: () => showShortcuts() },
  { id: 'settings', label: 'Settings', icon: 'gear', keys: '⌘,', run: () => Settings.open() },
  { id: 'rd-settings', label: 'Rediscover schedule', icon: 'compass', run: () => Settings.open('rediscover') },
  { id: 'tags', label: 'Manage tags', icon: 'hash', run: () => Settings.open('tags') },
];

// What the field asks for: commands only after a leading ">", and the query.
function paletteQuery(text) {
  const t = String(text).replace(/^\s+/, '');
  const cmdOnly = t.startsWith('>');
  const q = (cmdOnly ? t.slice(1) : t).trim();
  return { cmdOnly, q, lq: q.toLowerCase() };
}

// The rows for one answer, in on-screen order, and what the drawing needs.
// `found` are the saves found (or the recently viewed ones), `tags` the tag list.
function paletteRows({ cmdOnly, q, lq }, found, tags, collections) {
  const rows = [];
  const pics = found.slice(0, PAL_THUMBS);
  pics.forEach((it, i) => rows.push({ kind: 'img', it, list: found, i }));
  if (q && found.length > PAL_THUMBS) rows.push({ kind: 'all', q, total: found.length });
  let tagRows = [];
  let colRows = [];
  if (q && !cmdOnly) {
    const tq = lq.replace(/^#/, '');
    // The tag or collection named in full leads its kind, never cut off.
    tagRows = exactFirst(tags.filter((t) => t.count > 0 && String(t.name).toLowerCase().includes(tq)),
      (t) => String(t.name).toLowerCase() === tq).slice(0, PAL_GROUPS)
      .map((t) => ({ kind: 'tag', tag: t, q: '#' + t.name }));
    const labels = groupLabels(collections);
    colRows = exactFirst(collections.filter((c) => labelMatches(labels.get(c.id), lq)), (c) => labelNamed(labels.get(c.id), lq))
      .slice(0, PAL_GROUPS).map((c) => ({ kind: 'col', col: c, label: labels.get(c.id) }));
  }
  const cmdRows = COMMANDS.filter((c) => !q || c.label.toLowerCase().includes(lq)).map((c) => ({ kind: 'cmd', cmd: c }));
  rows.push(...tagRows, ...colRows, ...cmdRows);
  return { rows, pics: pics.length, groups: tagRows.length + colRows.length, cmds: cmdRows.length, total: found.length };
}

// A tag's saves: the tag's own view, which holds exactly that tag (a #word
// search would also find every tag that starts with the word).
function openTagResults(name) {
  return setView({ kind: 'tag', name });
}

const Palette = {
  el: null,
  input: null,
  body: null,
  sel: 0,
  moved: false,
  items: [],
  seq: 0,
  drawn: 0,
  timer: 0,
  pt: null,
  typed: -Infinity,
  // The newest search on its way, awaited by an Enter that comes before it.
  pending: null,

  get isOpen() { return !!this.el; },

  open() {
    if (this.el) {
      this.input.focus();
      this.input.select();
      return;
    }
    Menu.close();
    Tip.hide();
    const wrap = document.createElement('div');
    wrap.className = 'pal-wrap';
    wrap.innerHTML = '<div class="pal" role="dialog" aria-label="Search">'
      + `<div class="pal-top">${icon('search')}`
      + '<input class="pal-input" type="text" placeholder="Search or run a command…" spellcheck="false" autocomplete="off">'
      + '<kbd class="pal-cap">esc</kbd></div>'
      + '<div class="pal-body"></div>'
      + '<div class="pal-foot"><span><kbd class="pal-cap">↑↓</kbd>navigate</span><span><kbd class="pal-cap">↵</kbd>select</span>'
      + '<span><kbd class="pal-cap">&gt;</kbd>commands only</span></div></div>';
    const pal = $('.pal', wrap);
    this.el = wrap;
    this.input = $('.pal-input', wrap);
    this.body = $('.pal-body', wrap);
    this.items = [];
    this.sel = 0;
    this.moved = false;
    this.pt = null;
    this.typed = -Infinity;
    wrap.addEventListener('pointerdown', (e) => {
      if (!pal.contains(e.target)) this.close();
      // The field keeps the focus, so the keys keep going to it.
      else if (e.target !== this.input) e.preventDefault();
    });
    this.input.addEventListener('input', () => {
      this.sel = 0;
      this.moved = false;
      clearTimeout(this.timer);
      this.timer = 0;
      const now = performance.now();
      const paused = now - this.typed >= PAL_DEBOUNCE;
      this.typed = now;
      if (paused) settle(this.search());
      else this.timer = setTimeout(() => settle(this.search()), PAL_DEBOUNCE);
    });
    this.input.addEventListener('keydown', (e) => this.onKey(e));
    this.body.addEventListener('pointermove', (e) => this.onPointer(e));
    this.body.addEventListener('pointerleave', () => { this.pt = null; });
    this.body.addEventListener('click', (e) => {
      const row = e.target.closest('[data-i]');
      if (row) settle(this.run(Number(row.dataset.i)));
    });
    document.body.append(wrap);
    overlayOpened();
    this.input.focus();
    settle(this.search());
  },

  // A refresh that an Enter can wait for.
  search() {
    const p = this.refresh();
    this.pending = p;
    return p;
  },

  // Enter runs the marked row of the newest search: the rows shown may still
  // be an earlier one's, its answer or the pause after the last key pending.
  async enter() {
    while (this.el && (this.timer || this.drawn !== this.seq)) {
      if (this.timer) await this.search();
      else await this.pending;
    }
    if (this.el) await this.run(this.sel);
  },

  close() {
    const wrap = this.el;
    if (!wrap) return;
    this.el = null;
    this.input = null;
    this.body = null;
    this.items = [];
    clearTimeout(this.timer);
    this.seq++;
    leave(wrap, 'out', 180);
  },

  // Tags read once and kept; a workspace switch or a new tag list clears them.
  async tags() {
    if (S.allTags) return S.allTags;
    const asked = S.tags;
    const tags = await api.call('list_tags').catch(() => []);
    // Read for a tag list that has since been replaced: use it, do not keep it.
    if (S.tags === asked) S.allTags = tags;
    return tags;
  },

  async refresh() {
    clearTimeout(this.timer);
    this.timer = 0;
    const seq = ++this.seq;
    const pq = paletteQuery(this.input.value);
    let found = [];
    let tags = [];
    const list = (search) => api.call('list_items', { query: { view: 'all', sort: 'newest', ...(search != null ? { search } : {}) } })
      .catch(() => []);
    if (!pq.cmdOnly && pq.q) {
      [found, tags] = await Promise.all([list(pq.q), this.tags()]);
    } else if (!pq.cmdOnly) {
      const ids = Recent.ids();
      if (ids.length) {
        const all = await list(null);
        // One pass over the library, keeping only the few viewed ones.
        const want = new Set(ids);
        const byId = new Map();
        for (const it of all) if (want.has(it.id)) byId.set(it.id, it);
        found = ids.map((id) => byId.get(id)).filter(Boolean);
      }
    }
    if (seq !== this.seq || !this.el) return;
    this.drawn = seq;
    this.render(pq, paletteRows(pq, found || [], tags || [], S.collections));
  },

  render(pq, r) {
    const { q } = pq;
    const rows = r.rows;
    let html = '';
    let n = 0;
    const row = (inner, cls = '') => `<div class="pal-row${cls}" data-i="${n++}">${inner}</div>`;
    if (r.pics) {
      html += '<div class="pal-sec">' + (q ? `Saves <span class="pal-total">${r.total}</span>` : 'Recently viewed') + '</div>';
      html += '<div class="pal-pics">';
      for (let i = 0; i < r.pics; i++) {
        const it = rows[i].it;
        const src = safeSrc(api.thumb(it));
        html += `<div class="pal-pic" data-i="${n++}" title="${esc(shownTitle(it) || 'Untitled')}">`
          + `<img src="${esc(src)}" alt="" loading="lazy" decoding="async" draggable="false"></div>`;
      }
      html += '</div>';
      if (rows[n] && rows[n].kind === 'all') {
        html += row(`${icon('grid')}<span class="pal-label">View all ${rows[n].total} results</span><kbd class="pal-cap">↵</kbd>`);
      }
    }
    if (q && !rows.length) {
      html += `<div class="pal-empty"><b>Nothing found for “${esc(q)}”</b><span>Check the spelling or try a different word.</span></div>`;
    }
    if (r.groups) {
      html += '<div class="pal-sec">Tags &amp; collections</div>';
      for (let k = 0; k < r.groups; k++) {
        const x = rows[n];
        if (x.kind === 'tag') {
          html += row(`${icon('hash')}<span class="pal-label">${esc(x.tag.name)}</span><span class="pal-count">${esc(plural(Number(x.tag.count) || 0, 'save'))}</span>`);
        } else {
          html += row(`<i class="pal-dot" style="background:${esc(folderColor(x.col).hex)}"></i><span class="pal-label">${groupLabelHtml(x.label)}</span>`
            + `<span class="pal-count">${esc(plural(Number(x.col.count) || 0, 'save'))}</span>`);
        }
      }
    }
    if (r.cmds) {
      html += '<div class="pal-sec">Commands</div>';
      for (let k = 0; k < r.cmds; k++) {
        const c = rows[n].cmd;
        html += row(`${icon(c.icon)}<span class="pal-label">${esc(c.label)}</span>` + (c.keys ? `<kbd class="pal-cap">${esc(keyText(c.keys))}</kbd>` : ''));
      }
    }
    this.body.innerHTML = html;
    this.items = rows;
    const viewAll = rows.findIndex((x) => x.kind === 'all');
    if (q && rows[0] && rows[0].kind === 'img' && r.total > 1 && viewAll >= 0 && !this.moved) this.sel = viewAll;
    this.mark(clamp(this.sel, 0, Math.max(0, rows.length - 1)));
  },

  mark(i) {
    this.sel = i;
    if (!this.body) return;
    for (const el of $$('.on', this.body)) el.classList.remove('on');
    const el = $(`[data-i="${i}"]`, this.body);
    if (el) {
      el.classList.add('on');
      el.scrollIntoView({ block: 'nearest' });
    }
  },

  // Where the arrows lead from the marked row.
  step(key) {
    const rows = this.items;
    const at = this.sel;
    const cur = rows[at];
    if (!rows.length || !cur) return at;
    if (key === 'ArrowDown' || key === 'ArrowUp') {
      const d = key === 'ArrowDown' ? 1 : -1;
      if (cur.kind === 'img') {
        let i = at;
        while (rows[i] && rows[i].kind === 'img') i += d;
        if (!rows[i]) return d > 0 ? at : 0;
        return i;
      }
      return clamp(at + d, 0, rows.length - 1);
    }
    if (cur.kind !== 'img') return at;
    const d = key === 'ArrowRight' ? 1 : -1;
    return rows[at + d] && rows[at + d].kind === 'img' ? at + d : at;
  },

  onKey(e) {
    const k = e.key;
    if (k === 'Escape') {
      if (this.input.value) {
        this.input.value = '';
        this.sel = 0;
        this.moved = false;
        settle(this.search());
      } else this.close();
    } else if (k === 'ArrowDown' || k === 'ArrowUp' || ((k === 'ArrowLeft' || k === 'ArrowRight') && this.items[this.sel]?.kind === 'img')) {
      if (!this.items.length) {
        e.preventDefault();
        e.stopPropagation();
        return;
      }
      this.moved = true;
      this.mark(this.step(k));
    } else if (k === 'Enter') {
      if (!e.isComposing) settle(this.enter());
    } else return;
    e.preventDefault();
    e.stopPropagation();
  },

  // A row is marked by the pointer only when the pointer really moved there.
  onPointer(e) {
    const pt = e.screenX + ',' + e.screenY;
    const first = this.pt == null;
    if (pt === this.pt) return;
    this.pt = pt;
    if (first) return;
    const row = e.target.closest('[data-i]');
    if (row && Number(row.dataset.i) !== this.sel) {
      this.moved = true;
      this.mark(Number(row.dataset.i));
    }
  },

  async run(i) {
    const x = this.items[i];
    if (!x) return;
    this.close();
    // The second press of a double click on the row goes to no one: not to
    // what the palette uncovers, nor to what the pick opened under it.
    overlayPicked();
    if (x.kind === 'img') {
      Recent.push(x.it.id);
      Viewer.open(x.list, x.i, (it) => Grid.tiles.get(it.id));
    } else if (x.kind === 'all') {
      await searchFor(x.q);
    } else if (x.kind === 'tag') {
      await openTagResults(x.tag.name);
    } else if (x.kind === 'col') {
      await setView({ kind: 'collection', id: x.col.id, name: x.col.name });
    } else {
      await x.cmd.run();
    }
  },
};
