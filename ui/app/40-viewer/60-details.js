/* ==========================================================================
   Viewer details panel: renderPanel, syncItem, animateChips, chipOut,
   collectionMenu, the colour picker (startPicker, stopPicker, sampleAt),
   commitPanelEdits, and tiltCard
   Every edit is bound to the save it was typed for: a step, a close or a
   redraw first commits what is pending, onto that save.
   ========================================================================== */

const VP_EASE = 'cubic-bezier(0.32, 0.72, 0, 1)';
const NOTE_WAIT = 400;

// The preview card leans towards the pointer; a loop eases it, so entering,
// leaving and skimming the edges never jump.
function tiltCard(card, inner) {
  const ease = (x) => 0.5 + Math.tanh((x - 0.5) * 2.2) / (2 * Math.tanh(1.1));
  const s = { u: 0.5, v: 0.5, hot: 0, tu: 0.5, tv: 0.5, thot: 0, raf: 0 };
  const frame = () => {
    s.raf = 0;
    if (!card.isConnected) return;
    s.u += (s.tu - s.u) * 0.12;
    s.v += (s.tv - s.v) * 0.12;
    s.hot += (s.thot - s.hot) * 0.1;
    const rx = (0.5 - s.v) * 9 * s.hot;
    const ry = (s.u - 0.5) * 11 * s.hot;
    const rad = Math.PI / 180;
    const sink = (card.offsetHeight / 2) * Math.sin(Math.abs(rx) * rad) + (card.offsetWidth / 2) * Math.sin(Math.abs(ry) * rad) + 5 * s.hot;
    inner.style.transform = `perspective(800px) translateZ(${(-sink).toFixed(2)}px) rotateX(${rx.toFixed(3)}deg) rotateY(${ry.toFixed(3)}deg)`;
    card.style.setProperty('--mx', (s.u * 100).toFixed(2) + '%');
    card.style.setProperty('--my', (s.v * 100).toFixed(2) + '%');
    card.style.setProperty('--hot', s.hot.toFixed(3));
    // At rest the sheen is fully transparent: it leaves the page, and its
    // blending with it, until the pointer comes.
    card.classList.toggle('hot', s.thot > 0 || s.hot >= 0.001);
    if (Math.abs(s.tu - s.u) + Math.abs(s.tv - s.v) + Math.abs(s.thot - s.hot) >= 0.001) s.raf = requestAnimationFrame(frame);
  };
  const kick = () => { if (!s.raf) s.raf = requestAnimationFrame(frame); };
  card.addEventListener('pointermove', (e) => {
    const r = card.getBoundingClientRect();
    s.tu = ease(clamp((e.clientX - r.left) / r.width, 0, 1));
    s.tv = ease(clamp((e.clientY - r.top) / r.height, 0, 1));
    s.thot = 1;
    kick();
  });
  card.addEventListener('pointerleave', () => {
    s.tu = 0.5;
    s.tv = 0.5;
    s.thot = 0;
    kick();
  });
}

const vpSection = (ico, label, body, cls = '') =>
  `<section class="vp-sec ${cls}"><h3 class="vp-h">${icon(ico)}<span>${label}</span></h3>${body}</section>`;

const vpAction = (act, ico, tip, extra = '') =>
  `<button type="button" class="vp-act${extra}" data-act="${act}" title="${esc(tip)}" aria-label="${esc(tip)}">${icon(ico)}</button>`;

function vpTagChip(t, trash) {
  const key = 't:' + String(t).toLowerCase();
  return `<span class="vp-chip vp-tag" data-chip="${esc(key)}"><button type="button" class="vp-chip-name" data-tag="${esc(t)}" title="Show all #${esc(t)}">#${esc(t)}</button>`
    + (trash ? '' : `<button type="button" class="vp-chip-x" data-untag="${esc(t)}" title="Remove tag" aria-label="Remove tag">${icon('x')}</button>`)
    + '</span>';
}

// Escape gives the edit up: the field shows what is stored again and is left
// without storing anything, and the key goes no further (the viewer stays).
function vpEscapeRestores(field, putBack) {
  field.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.isComposing) return;
    e.preventDefault();
    e.stopPropagation();
    putBack();
    field.blur();
  });
}

function vpColChip(c) {
  return `<span class="vp-chip vp-col" data-chip="c:${esc(c.id)}"><span class="vp-chip-name">${esc(c.name)}</span>`
    + `<button type="button" class="vp-chip-x" data-uncol="${esc(c.id)}" title="Remove from collection" aria-label="Remove from collection">${icon('x')}</button></span>`;
}

Object.assign(Viewer, {
  inCols: new Set(),
  // The save whose memberships inCols holds, or null while they are asked
  // for: the menu then ticks nothing and its rows wait.
  colsOf: null,
  // The collections menu open now: its anchor, its save and its rows' order.
  colMenu: null,
  panelSeq: 0,
  panelCommits: [],
  notePending: null,
  saveChains: new Map(),
  // The tags being added now, awaited by the next add.
  tagRun: null,

  /* ---- saving ---- */

  // One field of one save. Every copy on the page shows the change at once;
  // a failed save reads the save back, so the page shows what is stored.
  // Saves of one save go out one after the other, so they land in order.
  saveEdit(it, patch) {
    Object.assign(it, patch);
    patchItem(it.id, (x) => Object.assign(x, patch));
    const cur = this.item;
    if (cur && cur !== it && cur.id === it.id) Object.assign(cur, patch);
    const prev = this.saveChains.get(it.id) || Promise.resolve();
    const p = prev.then(() => api.call('update_item', { id: it.id, patch })).then(() => this.viewEdited(), (err) => {
      console.error(err);
      showError(err, 'Couldn’t save this change');
      return this.syncItem(it);
    });
    this.saveChains.set(it.id, p);
    p.then(() => { if (this.saveChains.get(it.id) === p) this.saveChains.delete(it.id); });
    return p;
  },

  flushNote() {
    const n = this.notePending;
    if (!n) return;
    this.notePending = null;
    clearTimeout(n.timer);
    if (n.value !== (n.it.note || '')) this.saveEdit(n.it, { note: n.value });
  },

  // Commits what the panel holds that is not saved yet: the note's pending
  // save and a title or link still being edited. Each is bound to its save.
  commitPanelEdits() {
    this.flushNote();
    for (const fn of this.panelCommits) fn();
  },

  // Everything pending, sent, and answered: for the window's close.
  async flushPanel() {
    this.commitPanelEdits();
    await Promise.allSettled([...this.saveChains.values()]);
  },

  // A stored edit may change which saves the gallery lists, or their order (a
  // collection's, a tag's, Unsorted, a search, a sort by title): the view is
  // read again as the viewer closes, or at once when it has closed already.
  viewEdited() {
    if (this.isOpen) this.viewStale = true;
    else if (Grid.el) settle(loadView());
  },

  async syncItem(it) {
    let fresh;
    try {
      fresh = await api.call('get_item', { id: it.id });
    } catch (err) {
      return;
    }
    if (!fresh) return;
    Object.assign(it, fresh);
    const cur = this.item;
    if (cur && cur !== it && cur.id === it.id) Object.assign(cur, fresh);
    patchItem(it.id, (x) => { if (x !== it) Object.assign(x, fresh); });
  },

  /* ---- drawing ---- */

  renderPanel() {
    this.commitPanelEdits();
    this.panelCommits = [];
    const seq = ++this.panelSeq;
    // A hidden panel is not drawn (nor its collections asked for) on every
    // step; togglePanel draws it when it comes back.
    const it = this.showPanel ? this.item : null;
    this.panelItem = it || null;
    const panel = this.panel;
    if (!it) {
      // A panel on its way out keeps what it showed until the viewer closes.
      if (!this.item) panel.textContent = '';
      return;
    }
    const trash = !!it.deletedAt;
    const palette = Array.isArray(it.palette) ? it.palette : [];
    const tags = Array.isArray(it.tags) ? it.tags : [];
    const ratio = it.width && it.height ? `${it.width} / ${it.height}` : '4 / 3';
    const cardW = it.width && it.height ? `min(100%, ${Math.round((300 * it.width) / it.height)}px)` : '100%';
    const info = ['Format\t' + String(it.ext || '').toUpperCase(), `Dimensions\t${it.width} × ${it.height}`,
      'File size\t' + fmtBytes(it.sizeBytes), 'Added\t' + fmtDate(it.createdAt)].join('\n');
    let html = '<div class="vp"><div class="vp-scroll">'
      + '<div class="vp-head"><div class="vp-title" spellcheck="false" data-placeholder="Untitled"></div>'
      + `<button type="button" class="vp-info" data-tip="${esc(info)}" aria-label="Info">${icon('info')}</button></div>`
      + `<div class="vp-card" style="aspect-ratio:${ratio};width:${cardW}"><div class="vp-card-in">`
      + `<img alt="" draggable="false" src="${esc(safeSrc(api.thumb(it)))}"><i class="vp-sheen"></i></div></div>`;
    if (palette.length) {
      html += '<div class="vp-swatches">' + palette.map((c) => `<button type="button" class="vp-sw" data-hex="${esc(c)}" `
        + `style="--c:${esc(/^#[0-9a-f]{3,8}$/i.test(c) ? c : '#000')}" title="${esc(String(c).toUpperCase())}  Click to copy"></button>`).join('') + '</div>';
    }
    if (!trash) {
      html += vpSection('folder', 'Collections', '<div class="vp-chips vp-col-chips">'
        + `<button type="button" class="vp-add" data-chip="+c">${icon('plus')}<span>Add</span></button></div>`);
    }
    html += vpSection('link', 'Link', '<div class="vp-link"><input class="vp-url" type="text" placeholder="https://…" spellcheck="false" autocomplete="off">'
      + `<button type="button" class="vp-open" title="Open link" aria-label="Open link">${icon('external')}</button></div>`);
    html += vpSection('hash', 'Tags', '<div class="vp-chips vp-tag-chips">' + tags.map((t) => vpTagChip(t, trash)).join('')
      + (trash ? '' : `<button type="button" class="vp-add" data-chip="+t">${icon('plus')}<span>Add</span></button>`
        + '<input class="vp-tag-field" type="text" placeholder="Tag name" spellcheck="false" autocomplete="off" list="vp-tag-names" hidden>'
        + '<datalist id="vp-tag-names"></datalist>')
      + '</div>');
    if (it.note) html += vpSection('edit', 'Note', '<textarea class="vp-note" placeholder="Why does this inspire you?"></textarea>', 'vp-note-sec');
    else if (!trash) html += `<section class="vp-sec vp-note-sec"><button type="button" class="vp-add-note">${icon('plus')}<span>Add a note</span></button></section>`;
    html += '</div><div class="vp-actions">';
    html += trash
      ? vpAction('restore', 'restore', 'Restore') + vpAction('delete', 'trash', 'Delete forever', ' danger')
      : vpAction('copy-palette', 'palette', 'Copy palette') + vpAction('pick', 'colorPicker', 'Pick a color')
        + vpAction('download', 'download', 'Download') + vpAction('board', 'board', 'Add to whiteboard')
        + vpAction('trash', 'trash', 'Move to Trash  ' + keyText('⌘⌫'), ' danger');
    html += '</div></div>';
    panel.innerHTML = html;
    if (!palette.length && !trash) $('[data-act="copy-palette"]', panel).disabled = true;
    if (this.picker) $('[data-act="pick"]', panel).classList.add('on');
    this.wirePanel(it, trash, seq);
  },

  wirePanel(it, trash, seq) {
    const panel = this.panel;
    tiltCard($('.vp-card', panel), $('.vp-card-in', panel));
    this.wireTitle(it, trash);
    this.wireLink(it, trash);
    this.wireNote(it, trash);
    if (!trash) this.wireTags(it);
    if (!trash) this.loadCollections(it, seq);
  },

  wireTitle(it, trash) {
    const el = $('.vp-title', this.panel);
    el.textContent = shownTitle(it);
    if (trash) return;
    el.contentEditable = 'plaintext-only';
    if (el.contentEditable !== 'plaintext-only') el.contentEditable = 'true';
    el.title = 'Rename';
    const commit = () => {
      // Untouched since drawn: nothing to read (innerText lays the page out).
      if (el.childElementCount === 0 && el.textContent === shownTitle(it)) return;
      const text = el.innerText.replace(/\s+/g, ' ').trim();
      if (text === shownTitle(it)) return;
      this.saveEdit(it, { title: text });
    };
    this.panelCommits.push(commit);
    el.addEventListener('focus', () => {
      const r = document.createRange();
      r.selectNodeContents(el);
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
    });
    el.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        el.blur();
      }
    });
    vpEscapeRestores(el, () => { el.textContent = shownTitle(it); });
    el.addEventListener('blur', () => {
      commit();
      el.textContent = el.innerText.replace(/\s+/g, ' ').trim();
    });
  },

  wireLink(it, trash) {
    const field = $('.vp-url', this.panel);
    const open = $('.vp-open', this.panel);
    field.value = it.sourceUrl || '';
    field.disabled = trash;
    open.hidden = !field.value.trim();
    field.addEventListener('input', () => { open.hidden = !field.value.trim(); });
    const commit = () => {
      if (trash) return;
      const v = field.value.trim();
      if (v !== (it.sourceUrl || '')) this.saveEdit(it, { sourceUrl: v });
    };
    this.panelCommits.push(commit);
    field.addEventListener('change', commit);
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        field.blur();
      }
    });
    vpEscapeRestores(field, () => {
      field.value = it.sourceUrl || '';
      open.hidden = !field.value.trim();
    });
  },

  // The link as typed in the panel's field, with https:// in front if bare.
  openLink() {
    const field = $('.vp-url', this.panel);
    const v = field ? field.value.trim() : '';
    if (!v) return;
    const url = /^https?:\/\//i.test(v) ? v.replace(/^https?/i, (s) => s.toLowerCase()) : 'https://' + v;
    api.call('open_url', { url }).catch((err) => {
      console.error(err);
      showError(err, 'Couldn’t open the link');
    });
  },

  wireNote(it, trash) {
    const ta = $('.vp-note', this.panel);
    if (ta) {
      ta.value = it.note || '';
      ta.disabled = trash;
      this.bindNote(it, ta, !!it.note);
      return;
    }
    const add = $('.vp-add-note', this.panel);
    if (!add) return;
    add.addEventListener('click', () => {
      const sec = add.closest('.vp-note-sec');
      const fresh = document.createElement('div');
      fresh.innerHTML = vpSection('edit', 'Note', '<textarea class="vp-note" placeholder="Why does this inspire you?"></textarea>', 'vp-note-sec vp-fade-in');
      const next = fresh.firstElementChild;
      sec.replaceWith(next);
      const field = $('.vp-note', next);
      this.bindNote(it, field, false);
      field.focus();
    });
  },

  bindNote(it, ta, hadNote) {
    ta.addEventListener('input', () => {
      const n = this.notePending;
      if (n && n.it !== it) this.flushNote();
      if (this.notePending) clearTimeout(this.notePending.timer);
      this.notePending = { it, value: ta.value, timer: setTimeout(() => this.flushNote(), NOTE_WAIT) };
    });
    // What is stored is what the last pause sent; the typing since goes.
    vpEscapeRestores(ta, () => {
      const n = this.notePending;
      if (n && n.it === it) {
        clearTimeout(n.timer);
        this.notePending = null;
      }
      ta.value = it.note || '';
    });
    ta.addEventListener('blur', () => {
      if (ta.value === '' && !hadNote && !it.note && this.item === it) {
        this.flushNote();
        this.renderPanel();
      }
    });
  },

  /* ---- tags ---- */

  wireTags(it) {
    const panel = this.panel;
    const add = $('[data-chip="+t"]', panel);
    const field = $('.vp-tag-field', panel);
    const show = () => {
      // The names to complete from, only once the field is wanted.
      $('#vp-tag-names', panel).innerHTML = S.tags.map((t) => `<option value="${esc(t.name)}">`).join('');
      add.hidden = true;
      field.hidden = false;
      field.focus();
    };
    add.addEventListener('click', show);
    field.addEventListener('keydown', (e) => {
      if (e.isComposing) return;
      if (e.key === 'Enter' || e.key === ',') {
        e.preventDefault();
        settle(this.addTags(it, field, true));
      }
    });
    vpEscapeRestores(field, () => { field.value = ''; });
    // A tag typed and not entered goes to this save when the panel moves on
    // (a step, a removal, a close), as when the field is left.
    this.panelCommits.push(() => { leaveField(field); });
    commitOnLeave(field, () => {
      // A field taken away by a redraw hands its text to the new one.
      if (!field.isConnected) return null;
      if (!this.tagNames(field.value).length) {
        field.hidden = true;
        add.hidden = false;
        return null;
      }
      return this.addTags(it, field, false);
    });
  },

  tagNames(text) {
    return String(text).split(',').map((s) => s.trim().replace(/^#+/, '').trim()).filter(Boolean);
  },

  async addTags(it, field, reopen) {
    const names = this.tagNames(field.value);
    if (!names.length) return;
    field.value = '';
    // Adds go out one after the other. Names given while one is on its way
    // (a second Enter, the field left by a step or a close) wait for it: they
    // are never dropped.
    const prev = this.tagRun;
    const run = (async () => {
      await prev;
      for (const name of names) {
        await guard(api.call('add_tag', { itemIds: [it.id], name }), 'Couldn’t add the tag').catch(() => {});
      }
    })();
    this.tagRun = run;
    await run;
    if (this.tagRun === run) this.tagRun = null;
    this.viewEdited();
    await this.syncItem(it);
    settle(refreshMeta());
    if (!(this.current() && this.current().id === it.id)) return;
    // Text typed while the add ran stays in the field; one redrawn with the
    // whole panel opens again with it.
    const rest = field.isConnected ? field.value : '';
    const wasOpen = reopen || (field.isConnected && document.activeElement === field);
    await this.animateChips(() => this.renderChips(it));
    if (!field.isConnected && (wasOpen || rest)) {
      const add = $('[data-chip="+t"]', this.panel);
      if (add) add.click();
      const next = $('.vp-tag-field', this.panel);
      if (next) next.value = rest;
    }
  },

  async removeTag(it, name, chip) {
    await this.chipOut(chip);
    await guard(api.call('remove_tag', { itemId: it.id, name }), 'Couldn’t remove the tag').catch(() => {});
    this.viewEdited();
    await this.syncItem(it);
    settle(refreshMeta());
    if (this.current() && this.current().id === it.id) await this.animateChips(() => this.renderChips(it));
  },

  /* ---- collections ---- */

  async loadCollections(it, seq) {
    this.colsOf = null;
    this.syncColMenu();
    let ids = [];
    try {
      ids = (await api.call('item_collections', { id: it.id })) || [];
    } catch (err) {
      ids = [];
    }
    if (this.panelSeq !== seq || this.current() !== it) return;
    this.inCols = new Set(ids);
    this.colsOf = it.id;
    this.syncColMenu();
    const add = $('[data-chip="+c"]', this.panel);
    if (!add) return;
    // Chips drawn before stay until their replacements are known.
    for (const c of $$('.vp-col', this.panel)) c.remove();
    const html = S.collections.filter((c) => this.inCols.has(c.id)).map(vpColChip).join('');
    add.insertAdjacentHTML('beforebegin', html);
  },

  // Each choice is decided from the memberships the menu shows, which are
  // this save's: until they arrive its rows tick nothing and take no click,
  // and they are filled in when they come. A step closes the menu
  // (showCurrent).
  collectionMenu(anchor) {
    const it = this.item;
    const known = this.colsOf === it.id;
    const cols = ColHistory.sort(S.collections);
    const labels = groupLabels(cols);
    const entries = [];
    if (cols.length) {
      entries.push({ heading: 'Collections' });
      for (const c of cols) {
        entries.push({
          html: groupLabelHtml(labels.get(c.id)),
          icon: 'folder',
          cls: 'vp-cm',
          checked: known && this.inCols.has(c.id),
          disabled: !known,
          action: () => {
            if (this.colsOf === it.id && this.item === it) settle(this.toggleCollection(it, c, this.inCols.has(c.id)));
          },
        });
      }
      entries.push('-');
    }
    entries.push({ label: 'Create collection…', icon: 'plus', action: () => settle(this.createCollectionFor(it)) });
    Menu.open(0, 0, entries, { anchor, cls: 'vp-menu' });
    this.colMenu = Menu.el.hidden ? null : { anchor, it, cols };
  },

  // The open collections menu shows the memberships as known now.
  syncColMenu() {
    const m = this.colMenu;
    if (!m || Menu.el.hidden || Menu.owner !== m.anchor) {
      this.colMenu = null;
      return;
    }
    const known = this.colsOf === m.it.id && this.item === m.it;
    $$('.vp-cm', Menu.el).forEach((b, i) => {
      b.disabled = !known;
      menuCheck(b, known && this.inCols.has(m.cols[i].id));
    });
  },

  async toggleCollection(it, c, had) {
    try {
      if (had) {
        const chip = $(`[data-chip="c:${CSS.escape(String(c.id))}"]`, this.panel);
        if (chip) await this.chipOut(chip);
        await guard(api.call('remove_from_collection', { id: c.id, itemIds: [it.id] }), 'Couldn’t remove from the collection');
      } else {
        await guard(ColHistory.addTo(c.id, [it.id]), addFail('collection', c.id));
        Sound.play('add');
      }
    } catch (err) { /* guard showed it */ }
    await this.refreshAfterCollections(it);
  },

  async createCollectionFor(it) {
    const name = await askText({ title: 'Create collection', placeholder: 'e.g. Spring moodboard', confirm: 'Create', max: NAME_MAX });
    if (name == null) return;
    // The new collection's id names another one once another workspace is open.
    const here = workspaceMark();
    let id;
    try {
      id = await guard(api.call('create_collection', { name }), 'Couldn’t create the collection', { sub: SAVE_FAIL });
    } catch (err) {
      return;
    }
    if (!here()) return;
    try {
      // Recent only once the save is in it.
      await guard(ColHistory.addTo(id, [it.id]), addFail('collection', id));
      Sound.play('add');
    } catch (err) { /* shown */ }
    await this.refreshAfterCollections(it);
  },

  async refreshAfterCollections(it) {
    this.viewEdited();
    await refreshMeta().catch((e) => console.error(e));
    if (this.current() && this.current().id === it.id) await this.animateChips(() => this.renderChips(it));
  },

  // A change of the shown save's tags or collections redraws their chips
  // only: a field being typed in keeps its focus, caret and text. A panel
  // that shows another save, or none, is drawn whole.
  renderChips(it) {
    const cur = this.panelItem;
    const row = $('.vp-tag-chips', this.panel);
    if (!cur || cur.id !== it.id || cur !== this.item || !row) return this.renderPanel();
    const trash = !!cur.deletedAt;
    for (const c of $$('.vp-tag', row)) c.remove();
    const tags = Array.isArray(cur.tags) ? cur.tags : [];
    row.insertAdjacentHTML('afterbegin', tags.map((t) => vpTagChip(t, trash)).join(''));
    return trash ? undefined : this.loadCollections(cur, ++this.panelSeq);
  },

  /* ---- chip motion ---- */

  async animateChips(change) {
    const before = new Map();
    for (const c of $$('[data-chip]', this.panel)) {
      const r = c.getBoundingClientRect();
      if (r.width) before.set(c.dataset.chip, r);
    }
    await change();
    // Collection chips arrive a moment later; wait for them to be in place.
    await new Promise((r) => requestAnimationFrame(() => r()));
    for (const c of $$('[data-chip]', this.panel)) {
      const r = c.getBoundingClientRect();
      if (!r.width) continue;
      const old = before.get(c.dataset.chip);
      if (old) {
        const dx = old.left - r.left;
        const dy = old.top - r.top;
        if (Math.abs(dx) + Math.abs(dy) > 0.5) {
          c.animate([{ transform: `translate(${dx}px, ${dy}px)` }, { transform: 'none' }], { duration: 420, easing: VP_EASE });
        }
      } else if (!c.dataset.chip.startsWith('+')) {
        c.animate([
          { transform: 'scale(0.4)', opacity: 0, filter: 'blur(4px)' },
          { opacity: 1, offset: 0.45 },
          { transform: 'none', opacity: 1, filter: 'none' },
        ], { duration: 520, easing: 'cubic-bezier(0.34, 1.45, 0.5, 1)' });
      }
    }
  },

  chipOut(el) {
    el.style.pointerEvents = 'none';
    const w = el.offsetWidth;
    const anim = el.animate([
      { width: w + 'px', transform: 'scale(1)', opacity: 1 },
      { width: '0px', transform: 'scale(0.6)', opacity: 0, paddingLeft: '0px', paddingRight: '0px', marginRight: '-6px' },
    ], { duration: 260, easing: VP_EASE, fill: 'forwards' });
    return Promise.race([anim.finished.catch(() => {}), new Promise((r) => setTimeout(r, 300))]);
  },

  /* ---- clicks in the panel ---- */

  onPanelClick(e, it) {
    const t = e.target;
    const sw = t.closest('.vp-sw');
    if (sw) {
      const hex = String(sw.dataset.hex).toUpperCase();
      sw.animate([{ transform: 'scale(1)' }, { transform: 'scale(0.85)' }, { transform: 'scale(1)' }], { duration: 450 });
      guard(api.call('copy_text', { text: hex }), 'Couldn’t copy')
        .then(() => notify({ title: `Copied ${hex}`, art: 'none', timeout: 2200 }), () => {});
      return;
    }
    const tag = t.closest('[data-tag]');
    if (tag) {
      this.showTag(tag.dataset.tag);
      return;
    }
    const untag = t.closest('[data-untag]');
    if (untag) {
      settle(this.removeTag(it, untag.dataset.untag, untag.closest('.vp-chip')));
      return;
    }
    const uncol = t.closest('[data-uncol]');
    if (uncol) {
      const c = S.collections.find((x) => String(x.id) === uncol.dataset.uncol);
      if (c) settle(this.uncollect(it, c, uncol.closest('.vp-chip')));
      return;
    }
    if (t.closest('.vp-open')) {
      this.openLink();
      return;
    }
    if (t.closest('[data-chip="+c"]')) {
      this.collectionMenu(t.closest('[data-chip="+c"]'));
      return;
    }
    const a = t.closest('[data-act]');
    if (!a || a.disabled) return;
    const id = it.id;
    const act = a.dataset.act;
    if (act === 'copy-palette') {
      const text = (it.palette || []).map((c) => String(c).toUpperCase()).join(', ');
      guard(api.call('copy_text', { text }), 'Couldn’t copy').then(() => toast('Palette copied', { sub: text, art: 'none' }), () => {});
    } else if (act === 'pick') {
      if (this.picker) this.stopPicker();
      else settle(this.startPicker());
    } else if (act === 'download') settle(exportItems([id]));
    else if (act === 'board') settle(addToBoard([id]));
    else if (act === 'trash') settle(this.removeCurrent(() => trashItems([id])));
    else if (act === 'restore') settle(this.removeCurrent(() => restoreItems([id])));
    else if (act === 'delete') settle(this.removeCurrent(() => deleteForever([id])));
  },

  async uncollect(it, c, chip) {
    if (chip) await this.chipOut(chip);
    await guard(api.call('remove_from_collection', { id: c.id, itemIds: [it.id] }), 'Couldn’t remove from the collection').catch(() => {});
    await this.refreshAfterCollections(it);
  },

  // A tag chip: the viewer closes and the tag's own view shows its saves.
  showTag(name) {
    this.close();
    settle(openTagResults(name));
  },

  /* ---- the colour picker ---- */

  async startPicker() {
    const it = this.item;
    const seq = this.seq;
    const btn = $('[data-act="pick"]', this.panel);
    if (btn) btn.classList.add('on');
    let ctx;
    let w;
    let h;
    try {
      const img = new Image();
      img.crossOrigin = 'anonymous';
      img.src = api.orig(it);
      await img.decode();
      const k = Math.min(1, 2400 / Math.max(img.naturalWidth, img.naturalHeight));
      w = Math.max(1, Math.round(img.naturalWidth * k));
      h = Math.max(1, Math.round(img.naturalHeight * k));
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(img, 0, 0, w, h);
      ctx.getImageData(0, 0, 1, 1);
    } catch (err) {
      console.warn(err);
      const b = $('[data-act="pick"]', this.panel);
      if (b) b.classList.remove('on');
      toast('Can’t read colors from this save', { sub: 'The palette isn’t available for this one.', art: 'none' });
      return;
    }
    if (!this.isOpen || this.seq !== seq || this.item !== it) {
      const b = $('[data-act="pick"]', this.panel);
      if (b && !this.picker) b.classList.remove('on');
      return;
    }
    this.picker = { ctx, w, h };
    this.el.classList.add('picking');
    this.renderHint();
  },

  stopPicker() {
    this.picker = null;
    this.el.classList.remove('picking');
    $('.viewer-loupe', this.el).hidden = true;
    const b = $('[data-act="pick"]', this.panel);
    if (b) b.classList.remove('on');
    this.renderHint();
  },

  sampleAt(x, y) {
    const p = this.picker;
    if (!p) return null;
    const r = this.img.getBoundingClientRect();
    const u = (x - r.left) / r.width;
    const v = (y - r.top) / r.height;
    if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return null;
    const d = p.ctx.getImageData(Math.floor(u * p.w), Math.floor(v * p.h), 1, 1).data;
    return '#' + [d[0], d[1], d[2]].map((n) => n.toString(16).padStart(2, '0')).join('');
  },

  pickerMove(e) {
    const loupe = $('.viewer-loupe', this.el);
    const hex = e.target === this.img ? this.sampleAt(e.clientX, e.clientY) : null;
    if (!hex) {
      loupe.hidden = true;
      return;
    }
    loupe.hidden = false;
    loupe.style.left = e.clientX + 16 + 'px';
    loupe.style.top = e.clientY - 64 + 'px';
    loupe.firstElementChild.style.background = hex;
    loupe.lastElementChild.textContent = hex.toUpperCase();
  },

  pickerClick(e) {
    if (e.target === this.img) {
      const hex = this.sampleAt(e.clientX, e.clientY);
      if (!hex) return;
      const text = hex.toUpperCase();
      api.call('copy_text', { text }).then(
        () => notify({ title: `Copied ${text}`, art: 'none', timeout: 2400 }),
        (err) => { console.error(err); showError(err, 'Couldn’t copy'); },
      );
      this.stopPicker();
      return;
    }
    if (!this.panel.contains(e.target)) this.stopPicker();
  },
});

// One listener for the panel's clicks, whatever save it shows. The second
// click of a double click is no second press: it would export or open the
// link again, or trash or restore the save that the first one's answer
// brought into the panel.
Viewer.panel.addEventListener('click', (e) => {
  if (e.detail > 1) return;
  if (Viewer.panelItem) Viewer.onPanelClick(e, Viewer.panelItem);
});

// The window's close runs this first, so a note typed a moment ago is saved.
window.addEventListener('pagehide', () => Viewer.commitPanelEdits());
// Other parts of the page chain their own flush with this one; the shell
// awaits the chain before it lets the window close.
{
  const before = window.__zelvoBeforeClose;
  window.__zelvoBeforeClose = () => Promise.allSettled([Viewer.flushPanel(), typeof before === 'function' ? before() : null]);
}
