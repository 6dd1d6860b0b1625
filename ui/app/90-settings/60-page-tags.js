/* ==========================================================================
   Settings page: Tags (search, order, multi-select with bulk delete,
   renaming in place with its checks)
   ========================================================================== */

// A long list keeps in the document only the rows near the view, with empty
// gaps of the same height for the rest, so a keystroke lays out a screenful
// and the scroll bar is that of the whole list. Rows are one height; it is
// measured from a drawn row, so fonts and zoom are followed.
const TAG_ROW_H = 44;
// Screens of rows kept above and below the view.
const TAG_ROWS_MARGIN = 1;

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
    const card = st.card;
    const picked = new Set();
    let shown = [];
    let at = new Map();
    let anchor = null;
    let editing = null;
    let errLine = null;
    let rowH = TAG_ROW_H;
    let from = 0;
    let to = 0;
    let watched = null;  // the drawn row whose height is watched

    async function reload() {
      try {
        st.tags = await api.call('list_tags');
      } catch (err) {
        console.error(err);
      }
      // The row being renamed would be drawn away mid-word.
      if (page.isConnected) st.afterTyping(draw, renaming);
    }

    const renaming = () => {
      const f = document.activeElement;
      return f && list.contains(f) && f.classList.contains('set-rename') ? f : null;
    };

    function draw() {
      $('span:not(.ico)', sortBtn).textContent = tagSortLabel();  // the first span is the hash icon
      shown = tagMatches(st.tags, input.value, tagSort());
      at = new Map(shown.map((t, i) => [String(t.id), i]));
      for (const id of [...picked]) if (!at.has(String(id))) picked.delete(id);
      editing = null;
      errLine = null;
      if (!shown.length) {
        list.innerHTML = st.tags.length
          ? `<div class="set-empty"><b>Hmm, no tags match “${esc(input.value.trim())}”</b><span>Try a different word or spelling.</span></div>`
          : '<div class="set-empty"><b>No tags yet</b><span>Tags you add to saves will show up here.</span></div>';
      } else {
        paint(true);
      }
      drawCount();
    }

    const ticks = { check: icon('check'), edit: icon('edit'), trash: icon('trash') };
    const rowHtml = (t) => `<div class="set-tag${picked.has(t.id) ? ' picked' : ''}" data-id="${esc(t.id)}">`
      + `<span class="set-tick" role="checkbox" aria-checked="${picked.has(t.id)}">${ticks.check}</span>`
      + `<span class="set-tag-name"><i>#</i><span class="set-tag-label">${esc(t.name)}</span></span>`
      + `<span class="set-sub">${esc(plural(t.count, 'save'))}</span>`
      + `<button type="button" class="set-icon-btn" data-act="rename" title="Rename">${ticks.edit}</button>`
      + `<button type="button" class="set-icon-btn" data-act="delete" title="Delete tag">${ticks.trash}</button></div>`;

    // Where the list and the view were at the last layout (read on scroll
    // and resize, when layout is done anyway): a keystroke never waits for a
    // layout of the old list.
    let geo = null;
    function readGeo() {
      const box = list.getBoundingClientRect();
      const listY = box.top - card.getBoundingClientRect().top + card.scrollTop;
      geo = { top: card.scrollTop, view: card.clientHeight, listY, below: card.scrollHeight - (listY + box.height) };
    }

    // The rows [a, b) that the view and its margin cover, for a list of
    // shown.length rows: a list that got shorter pulls the view up with it.
    // Before the first layout the list is taken to start at the top.
    function near() {
      const n = shown.length;
      const g = geo || { top: 0, view: window.innerHeight, listY: 0, below: 0 };
      const top = Math.min(g.top, Math.max(0, g.listY + n * rowH + g.below - g.view));
      const y = top - g.listY;
      const a = Math.floor((y - g.view * TAG_ROWS_MARGIN) / rowH);
      const b = Math.ceil((y + g.view * (1 + TAG_ROWS_MARGIN)) / rowH);
      return [Math.max(0, Math.min(n, a)), Math.max(0, Math.min(n, b))];
    }

    // Puts the rows near the view in the list. Also kept: the first and the
    // last row (Tab from outside the list reaches them, as with every row
    // there), a row being renamed with its error line, and a row holding the
    // focus with its neighbours (Tab goes on to the next tag). Rows already
    // in the list stay where they are, so the focus and hover stay on them;
    // all: every row is made again (the tags or the order changed).
    function paint(all = false) {
      const n = shown.length;
      if (!n || !page.isConnected) return;
      [from, to] = near();
      if (all) list.textContent = '';
      const idx = new Set([0, n - 1]);
      for (let i = from; i < to; i++) idx.add(i);
      if (editing != null && at.has(String(editing))) idx.add(at.get(String(editing)));
      const focused = document.activeElement && list.contains(document.activeElement)
        ? document.activeElement.closest('.set-tag') : null;
      if (focused && at.has(focused.dataset.id)) {
        const f = at.get(focused.dataset.id);
        for (const i of [f - 1, f, f + 1]) if (i >= 0 && i < n) idx.add(i);
      }
      const order = [...idx].sort((x, y) => x - y);

      const have = new Map();
      for (const el of list.children) if (el.classList.contains('set-tag')) have.set(el.dataset.id, el);
      let html = '';
      for (const i of order) if (!have.has(String(shown[i].id))) html += rowHtml(shown[i]);
      const tpl = document.createElement('template');
      tpl.innerHTML = html;
      let fresh = tpl.content.firstElementChild;

      const nodes = [];
      let prev = -1;
      for (const i of order) {
        if (i > prev + 1) {
          const gap = document.createElement('div');
          gap.className = 'set-tag-gap';
          gap.style.height = (i - prev - 1) * rowH + 'px';
          nodes.push(gap);
        }
        const t = shown[i];
        let el = have.get(String(t.id));
        if (!el) {
          el = fresh;
          fresh = fresh.nextElementSibling;
        }
        nodes.push(el);
        if (t.id === editing && errLine) nodes.push(errLine);
        prev = i;
      }
      const keep = new Set(nodes);
      for (const el of [...list.children]) if (!keep.has(el)) el.remove();
      let cur = list.firstChild;
      for (const node of nodes) {
        if (node === cur) cur = cur.nextSibling;
        else list.insertBefore(node, cur);
      }

      watch();
    }

    // A row in view (rows out of it are not laid out) is watched for its
    // height, so a change of font or size redraws the gaps.
    function watch() {
      const n = shown.length;
      const mid = n ? shown[Math.min(n - 1, (from + to) >> 1)] : null;
      const probe = mid && list.querySelector(`.set-tag[data-id="${esc(mid.id)}"]`);
      if (probe === watched) return;
      if (watched) sized.unobserve(watched);
      if (probe) sized.observe(probe);
      watched = probe;
    }

    // Once the view has used up half the margin on one side, the rows around
    // it are drawn again.
    function onScroll() {
      if (!page.isConnected) {
        card.removeEventListener('scroll', onScroll);
        return;
      }
      if (!shown.length) return;
      readGeo();
      const [a, b] = near();
      const slack = Math.ceil(geo.view * TAG_ROWS_MARGIN / rowH / 2);
      if (a < from - slack || b > to + slack) paint();
    }
    card.addEventListener('scroll', onScroll, { passive: true });
    // A taller or shorter card (the window resized) shows more or fewer rows;
    // a row of another height moves every row below the first.
    const sized = new ResizeObserver((seen) => {
      if (!page.isConnected) {
        sized.disconnect();
        return;
      }
      for (const e of seen) {
        if (e.target !== watched || !e.borderBoxSize || !e.borderBoxSize[0]) continue;
        const h = e.borderBoxSize[0].blockSize;
        if (h > 0 && Math.abs(h - rowH) > 0.01 && !$('.set-rename', e.target)) {
          rowH = h;
          list.style.setProperty('--tag-h', h + 'px');
          readGeo();
          paint();
          return;
        }
      }
      onScroll();
    });
    sized.observe(card);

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
        if (btn.dataset.act === 'delete') settle(deletingTag(t, () => deleteOne(t)));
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
        ? deleteTagQuestion(tags[0])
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
      const ok = await askConfirm(deleteTagQuestion(t));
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
      const err = document.createElement('div');
      err.className = 'set-err';
      err.hidden = true;
      row.after(err);
      errLine = err;
      editing = t.id;
      field.focus();
      field.select();
      let done = false;
      const dropErr = () => {
        err.remove();
        if (errLine === err) errLine = null;
      };

      const finish = (how) => {
        if (done) return null;
        const v = field.value.trim().replace(/^#+/, '');
        const changed = how !== 'cancel' && v !== t.name;
        if (changed) {
          const problem = tagNameProblem(st.tags, t.id, v);
          if (problem) {
            if (how === 'leave') {
              done = true;
              dropErr();
              draw();
              return null;
            }
            err.textContent = problem;
            err.hidden = false;
            return null;
          }
        }
        done = true;
        dropErr();
        // A field that is done is no longer typed in: redraws held for it go on.
        if (document.activeElement === field) field.blur();
        if (!changed) {
          draw();
          return null;
        }
        return st.track(guard(api.call('rename_tag', { id: t.id, name: v }), 'Couldn’t rename the tag').then(
          () => {
            toast(`Renamed to #${v}`, { art: 'none' });
            return reload();
          },
          () => { if (page.isConnected) draw(); },
        ));
      };

      field.addEventListener('input', () => { err.hidden = true; });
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
      commitOnLeave(field, () => finish('leave'));
      field.addEventListener('click', (e) => e.stopPropagation());
    }

    draw();
  },
};
