/* ==========================================================================
   Rediscover deck: the collection picker (file the top card into a
   collection, or make one by typing its name)
   ========================================================================== */

// The picker's rows for a typed text: matching collections in the order of
// recent use, then a row that creates one (pickRows).
const rdPickRows = (text, collections = S.collections) => pickRows(ColHistory.sort(collections), text);

Object.assign(Rediscover, {
  openPicker() {
    const it = this.top();
    if (!it || this.picker) return;
    const el = document.createElement('div');
    el.className = 'rd-picker';
    el.innerHTML = `<input class="rd-pick-field" type="text" maxlength="${NAME_MAX}" spellcheck="false" autocomplete="off"`
      + ' placeholder="Add to or create a collection…"><div class="rd-pick-list" role="listbox"></div>';
    $('.rd-deck', this.el).append(el);
    const p = { el, card: this.topCard(), it, hi: 0, rows: [], held: new Set(), lastPoint: null };
    this.picker = p;
    overlayOpened();
    const field = $('.rd-pick-field', el);
    const list = $('.rd-pick-list', el);

    field.addEventListener('input', () => {
      p.hi = 0;
      this.drawPicker();
    });
    field.addEventListener('keydown', (e) => {
      // Keys typed here reach nothing else.
      e.stopPropagation();
      if (e.isComposing) return;
      const n = p.rows.length;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        if (n) p.hi = (p.hi + (e.key === 'ArrowDown' ? 1 : -1) + n) % n;
        this.drawPicker();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        if (p.rows[p.hi]) settle(once('deck-pick', () => this.pick(p.rows[p.hi]), e));
      } else if (e.key === 'Escape') {
        e.preventDefault();
        this.closePicker();
      }
    });
    list.addEventListener('pointerenter', () => { p.lastPoint = null; });
    list.addEventListener('pointermove', (e) => {
      // Only a pointer that really moves takes the highlight from the keys.
      const pt = e.screenX + ',' + e.screenY;
      const moved = p.lastPoint !== null && p.lastPoint !== pt;
      p.lastPoint = pt;
      if (!moved) return;
      const row = e.target.closest('.rd-row');
      if (row && Number(row.dataset.i) !== p.hi) {
        p.hi = Number(row.dataset.i);
        this.drawPicker(false);
      }
    });
    list.addEventListener('click', (e) => {
      const row = e.target.closest('.rd-row');
      if (row && p.rows[Number(row.dataset.i)]) settle(once('deck-pick', () => this.pick(p.rows[Number(row.dataset.i)])));
    });
    el.addEventListener('pointerdown', (e) => e.stopPropagation());

    // null: the memberships are not known, and filing counts the save as
    // already in (its Undo then takes nothing out).
    p.known = api.call('item_collections', { id: it.id }).then((ids) => {
      if (this.picker === p) {
        p.held = new Set(ids || []);
        this.drawPicker(false);
      }
      return new Set(ids || []);
    }, () => null);
    this.drawPicker();
    field.focus();
  },

  drawPicker(scroll = true) {
    const p = this.picker;
    if (!p) return;
    p.rows = rdPickRows($('.rd-pick-field', p.el).value);
    p.hi = p.rows.length ? clamp(p.hi, 0, p.rows.length - 1) : 0;
    const list = $('.rd-pick-list', p.el);
    if (!p.rows.length) {
      list.innerHTML = '<div class="rd-pick-empty">Type a name to create a collection</div>';
      return;
    }
    list.innerHTML = p.rows.map((r, i) => {
      const cls = 'rd-row' + (i === p.hi ? ' hi' : '');
      if (r.create) return `<div class="${cls} rd-create" data-i="${i}" role="option">${icon('plus')}<span class="rd-name">Create “${esc(r.create)}”</span></div>`;
      const dot = `<i class="rd-dot-col" style="background:${esc(folderColor(r.group).hex)}"></i>`;
      const tick = p.held.has(r.group.id) ? icon('check') : '';
      return `<div class="${cls}" data-i="${i}" role="option">${dot}<span class="rd-name">${groupLabelHtml(r.label)}</span>${tick}</div>`;
    }).join('');
    if (scroll) {
      const hi = $('.rd-row.hi', list);
      if (hi) hi.scrollIntoView({ block: 'nearest' });
    }
  },

  closePicker(picked = false) {
    const p = this.picker;
    if (!p) return;
    this.picker = null;
    leave(p.el, 'out', 150);
    if (!picked) this.resetTargets();
  },

  async pick(row) {
    const p = this.picker;
    if (!p || this.busy) return;
    let col = row.group;
    if (row.create) {
      let id;
      try {
        id = await guard(api.call('create_collection', { name: row.create }), 'Couldn’t create the collection', { sub: SAVE_FAIL });
      } catch (err) {
        return;
      }
      col = { id, name: row.create };
    }
    const held = await p.known;
    if (this.picker !== p || this.busy) return;
    const it = p.it;
    const wasIn = !held || held.has(col.id);
    const add = api.call('add_to_collection', { id: col.id, itemIds: [it.id] });
    ColHistory.push(col.id);
    Sound.play('add');
    this.closePicker(true);
    this.decide('file', { id: col.id, name: col.name }, wasIn, { call: add, title: addFail('collection', col.id) });
    const card = this.topCard();
    if (card) this.fly('up', { x: 0, y: -0.6 }, { card, dx: 0, dy: 0, angle: 0 });
    if (row.create) settle(refreshMeta());
  },
});
