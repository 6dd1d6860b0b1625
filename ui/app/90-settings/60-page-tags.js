/* ==========================================================================
   Settings page: Tags (search, order, multi-select with bulk delete,
   renaming in place with its checks)
   ========================================================================== */

// A long list is drawn in parts: the rows that fill the card at once, the
// rest a part a task after that frame, so a keystroke waits for one screenful.
const TAG_ROWS_FIRST = 60;
const TAG_ROWS_PART = 250;
const TAG_ROW_H = 44;

// The tags a search shows, in the given order: the query is trimmed, lower
// case, with one leading # dropped.
function tagMatches(tags, text, order) {
  const q = String(text).trim().toLowerCase().replace(/^#/, '');
  return tags.filter((t) => String(t.name).toLowerCase().includes(q)).sort(TAG_ORDER[order]);
}

// What is wrong with a new tag name, or '' when nothing is.
function tagNameProblem(tags, id, v) {
  if (!v) return 'Tag name can’t be empty.';
  const low = v.toLowerCase();
  if (tags.some((t) => t.id !== id && String(t.name).toLowerCase() === low)) {
    return `A tag called #${v} already exists. Choose a different name.`;
  }
  return '';
}

Settings.pages.tags = {
  async build() {
    this.tags = await api.call('list_tags');
    return setHead('Tags', 'Every tag in this workspace. Rename one to change it on all its saves.')
      + '<div class="set-tag-tools"><label class="set-search">' + icon('search')
      + '<input type="search" placeholder="Search tags…" spellcheck="false" autocomplete="off"></label>'
      + `<button type="button" class="set-select" data-act="tag-sort">${icon('hash')}<span></span>${setChevron()}</button></div>`
      + '<div class="set-count"></div><div class="set-tags"></div>';
  },

  wire(page) {
    const st = this;
    const input = $('.set-search input', page);
    const list = $('.set-tags', page);
    const countLine = $('.set-count', page);
    const sortBtn = $('[data-act="tag-sort"]', page);
    const picked = new Set();
    let shown = [];
    let anchor = null;
    let editing = null;
    let fill = 0;

    async function reload() {
      try {
        st.tags = await api.call('list_tags');
      } catch (err) {
        console.error(err);
      }
      if (page.isConnected) draw();
    }

    function draw() {
      $('span', sortBtn).textContent = tagSortLabel();
      shown = tagMatches(st.tags, input.value, tagSort());
      const ids = new Set(shown.map((t) => t.id));
      for (const id of [...picked]) if (!ids.has(id)) picked.delete(id);
      editing = null;
      clearTimeout(fill);
      list.style.paddingBottom = '';
      if (!shown.length) {
        list.innerHTML = st.tags.length
          ? `<div class="set-empty"><b>Hmm, no tags match “${esc(input.value.trim())}”</b><span>Try a different word or spelling.</span></div>`
          : '<div class="set-empty"><b>No tags yet</b><span>Tags you add to saves will show up here.</span></div>';
      } else {
        list.innerHTML = rowsHtml(0, TAG_ROWS_FIRST);
        if (shown.length > TAG_ROWS_FIRST) fillFrom(TAG_ROWS_FIRST);
      }
      drawCount();
    }

    const ticks = { check: icon('check'), edit: icon('edit'), trash: icon('trash') };
    function rowsHtml(from, to) {
      let html = '';
      for (const t of shown.slice(from, to)) {
        html += `<div class="set-tag${picked.has(t.id) ? ' picked' : ''}" data-id="${esc(t.id)}">`
          + `<span class="set-tick" role="checkbox" aria-checked="${picked.has(t.id)}">${ticks.check}</span>`
          + `<span class="set-tag-name"><i>#</i><span class="set-tag-label">${esc(t.name)}</span></span>`
          + `<span class="set-sub">${esc(plural(t.count, 'save'))}</span>`
          + `<button type="button" class="set-icon-btn" data-act="rename" title="Rename">${ticks.edit}</button>`
          + `<button type="button" class="set-icon-btn" data-act="delete" title="Delete tag">${ticks.trash}</button></div>`;
      }
      return html;
    }

    // The rows below the first screenful, after the frame that shows it; the
    // list keeps its full height meanwhile, so the scroll bar stands still.
    function fillFrom(at) {
      const rows = shown;
      list.style.paddingBottom = (rows.length - at) * TAG_ROW_H + 'px';
      const part = (i) => {
        fill = setTimeout(() => {
          if (rows !== shown || !page.isConnected) return;
          const end = Math.min(rows.length, i + TAG_ROWS_PART);
          list.insertAdjacentHTML('beforeend', rowsHtml(i, end));
          list.style.paddingBottom = end < rows.length ? (rows.length - end) * TAG_ROW_H + 'px' : '';
          if (end < rows.length) part(end);
        }, 0);
      };
      requestAnimationFrame(() => part(at));
    }

    // Ticks and the count line after the selection changed; the rows stay.
    function drawPicks() {
      const ids = new Set([...picked].map(String));
      for (const row of list.children) {
        if (!row.classList.contains('set-tag')) continue;
        const on = ids.has(row.dataset.id);
        if (row.classList.contains('picked') === on) continue;
        row.classList.toggle('picked', on);
        $('.set-tick', row).setAttribute('aria-checked', String(on));
      }
      drawCount();
    }

    function drawCount() {
      const n = picked.size;
      countLine.classList.toggle('bar', n > 0);
      if (!n) {
        countLine.textContent = input.value.trim()
          ? `${shown.length} of ${plural(st.tags.length, 'tag')}`
          : plural(st.tags.length, 'tag');
        return;
      }
      const all = shown.every((t) => picked.has(t.id));
      countLine.innerHTML = `<span>${esc(plural(n, 'tag'))} selected</span>`
        + (all ? '' : '<button type="button" class="set-link" data-act="all">Select all</button>')
        + '<button type="button" class="set-link" data-act="clear">Clear</button>'
        + `<button type="button" class="set-btn sm danger" data-act="bulk">Delete ${esc(plural(n, 'tag'))}</button>`;
    }

    const tagOf = (el) => st.tags.find((t) => String(t.id) === el.closest('.set-tag').dataset.id);

    input.addEventListener('input', draw);
    setSelect(sortBtn, TAG_SORTS.map((t) => (t === '-' ? '-' : { value: t.value, label: t.label })), tagSort, (v) => {
      store.set('tag-sort', v);
      draw();
    });

    countLine.addEventListener('click', (e) => {
      const b = e.target.closest('button');
      if (!b) return;
      if (b.dataset.act === 'all') {
        for (const t of shown) picked.add(t.id);
        drawPicks();
      } else if (b.dataset.act === 'clear') {
        picked.clear();
        drawPicks();
      } else if (b.dataset.act === 'bulk') {
        settle(bulkDelete());
      }
    });

    list.addEventListener('click', (e) => {
      const row = e.target.closest('.set-tag');
      if (!row) return;
      const btn = e.target.closest('button');
      const t = tagOf(row);
      if (!t) return;
      if (btn) {
        if (btn.dataset.act === 'delete') settle(deleteOne(t));
        else if (btn.dataset.act === 'rename') rename(row, t);
        return;
      }
      if (e.target.closest('input')) return;
      const idx = shown.findIndex((x) => x.id === t.id);
      const from = anchor == null ? -1 : shown.findIndex((x) => x.id === anchor);
      if (e.shiftKey && from >= 0) {
        const [a, b] = from < idx ? [from, idx] : [idx, from];
        for (let i = a; i <= b; i++) picked.add(shown[i].id);
      } else if (picked.has(t.id)) {
        picked.delete(t.id);
      } else {
        picked.add(t.id);
      }
      anchor = t.id;
      drawPicks();
    });

    async function bulkDelete() {
      const tags = shown.filter((t) => picked.has(t.id));
      if (!tags.length) return;
      const one = tags.length === 1;
      const ok = await askConfirm(one
        ? {
          title: `Delete #${tags[0].name}?`,
          message: `It’ll be removed from ${plural(tags[0].count, 'save')}. The saves themselves stay.`,
          confirm: 'Delete tag',
        }
        : {
          title: `Delete ${tags.length} tags?`,
          message: 'They’ll be removed from every save that has them. The saves themselves stay.',
          confirm: `Delete ${tags.length} tags`,
        });
      if (ok !== true) return;
      let failed = false;
      for (const t of tags) {
        try {
          await guard(api.call('delete_tag', { id: t.id }), 'Couldn’t delete the tag');
        } catch (err) {
          failed = true;
          break;
        }
      }
      picked.clear();
      await reload();
      if (failed) return;
      Sound.play('delete');
      toast(one ? `Deleted #${tags[0].name}` : `Deleted ${tags.length} tags`, { sub: 'The saves themselves stay.', art: 'binEmpty' });
    }

    async function deleteOne(t) {
      const ok = await askConfirm({
        title: `Delete #${t.name}?`,
        message: `It’ll be removed from ${plural(t.count, 'save')}. The saves themselves stay.`,
        confirm: 'Delete tag',
      });
      if (ok !== true) return;
      await guard(api.call('delete_tag', { id: t.id }), 'Couldn’t delete the tag');
      Sound.play('delete');
      toast(`Deleted #${t.name}`, { sub: 'The saves themselves stay.', art: 'binEmpty' });
      picked.delete(t.id);
      await reload();
    }

    function rename(row, t) {
      if (editing) return;
      const label = $('.set-tag-label', row);
      const field = document.createElement('input');
      field.type = 'text';
      field.className = 'set-rename';
      field.spellcheck = false;
      field.autocomplete = 'off';
      field.value = t.name;
      label.replaceWith(field);
      const errLine = document.createElement('div');
      errLine.className = 'set-err';
      errLine.hidden = true;
      row.after(errLine);
      editing = t.id;
      field.focus();
      field.select();
      let done = false;

      const finish = (how) => {
        if (done) return;
        const v = field.value.trim().replace(/^#+/, '');
        const changed = how !== 'cancel' && v !== t.name;
        if (changed) {
          const problem = tagNameProblem(st.tags, t.id, v);
          if (problem) {
            if (how === 'leave') {
              done = true;
              errLine.remove();
              draw();
              return;
            }
            errLine.textContent = problem;
            errLine.hidden = false;
            return;
          }
        }
        done = true;
        errLine.remove();
        if (!changed) {
          draw();
          return;
        }
        guard(api.call('rename_tag', { id: t.id, name: v }), 'Couldn’t rename the tag').then(
          () => {
            toast(`Renamed to #${v}`, { art: 'none' });
            return reload();
          },
          () => { if (page.isConnected) draw(); },
        );
      };

      field.addEventListener('input', () => { errLine.hidden = true; });
      field.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' && !e.isComposing) {
          e.preventDefault();
          finish('commit');
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          finish('cancel');
        }
      });
      field.addEventListener('blur', () => finish('leave'));
      field.addEventListener('click', (e) => e.stopPropagation());
    }

    draw();
  },
};
