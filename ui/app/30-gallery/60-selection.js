/* ==========================================================================
   Selection: toggleSelect, rangeSelect, clearSelection, selectAll,
   updateSelectionUI, the floating selection bar and the grid's keys
   ========================================================================== */

function toggleSelect(id) {
  if (S.selected.has(id)) S.selected.delete(id);
  else S.selected.add(id);
  S.anchor = id;
  updateSelectionUI();
}

// From the anchor to `id`, both included, in either direction; the anchor
// stays where it is so a second Shift-click re-spans from the same place.
function rangeSelect(id) {
  const ids = S.items.map((it) => it.id);
  const to = ids.indexOf(id);
  if (to < 0) return;
  const from = S.anchor == null ? -1 : ids.indexOf(S.anchor);
  if (from < 0) {
    S.selected.add(id);
  } else {
    const [a, b] = from <= to ? [from, to] : [to, from];
    for (let i = a; i <= b; i++) S.selected.add(ids[i]);
  }
  updateSelectionUI();
}

function clearSelection() {
  if (!S.selected.size) return;
  S.selected.clear();
  updateSelectionUI();
}

function selectAll() {
  for (const it of S.items) S.selected.add(it.id);
  updateSelectionUI();
}

const allShownSelected = () => S.items.length > 0 && S.items.every((it) => S.selected.has(it.id));

/* ---- the bar ---- */

const sbTool = (sa, ico, title, { wide = false, danger = false, label = '', chev = false } = {}) =>
  `<button type="button" class="sb-tool${wide ? ' wide' : ''}${danger ? ' danger' : ''}" data-sa="${sa}" title="${esc(title)}"`
  + (label ? '' : ` aria-label="${esc(title)}"`) + '>'
  + icon(ico) + (label ? `<span class="sb-label">${esc(label)}</span>` : '')
  + (chev ? '<span class="sb-chev">' + icon('chevronDown') + '</span>' : '') + '</button>';

// What the bar shows now: { html, mode }, or null when it hides.
function selBarContent() {
  const n = S.selected.size;
  const kind = S.view.kind;
  if (!n) {
    const inTrash = kind === 'trash' && (S.counts.trash || 0) > 0;
    if (!inTrash) return null;
    return {
      mode: 'trash',
      html: `<span class="sb-count">${esc(S.counts.trash.toLocaleString())} in Trash</span>`
        + sbTool('restore-all', 'restore', 'Restore all', { wide: true, label: 'Restore all' })
        + sbTool('empty', 'trash', 'Delete all forever', { wide: true, danger: true, label: 'Delete all' }),
    };
  }
  // The bar is centred: the count keeps the width of the largest it can
  // reach here, and a hidden "Select all" its place, so no tool moves under
  // a resting pointer as the selection grows or shrinks.
  const room = Math.max(n, S.items.length).toLocaleString() + ' selected';
  let html = `<span class="sb-count" data-room="${esc(room)}"><span>${esc(n.toLocaleString())} selected</span></span>`;
  html += `<button type="button" class="sb-text" data-sa="all" title="${esc(keyText('Select all  ⌘A'))}"`
    + (allShownSelected() ? ' aria-hidden="true" tabindex="-1"' : '') + '>Select all</button>';
  if (kind === 'trash') {
    html += sbTool('restore', 'restore', 'Restore', { wide: true, label: 'Restore' })
      + sbTool('delete', 'trash', 'Delete forever', { wide: true, danger: true, label: 'Delete' });
  } else {
    if (kind === 'collection') {
      html += sbTool('move', 'folderMove', 'Move to collection') + sbTool('uncollect', 'folderMinus', 'Remove from this collection');
    } else {
      html += sbTool('collection', 'folderPlus', 'Add to collection');
    }
    html += sbTool('board', 'board', 'Add to whiteboard') + sbTool('tag', 'hash', 'Add tag')
      + sbTool('export', 'download', 'Export', { chev: true }) + sbTool('trash', 'trash', 'Move to Trash', { danger: true });
  }
  html += '<i class="sb-sep"></i>' + sbTool('clear', 'x', 'Deselect  Esc');
  return { mode: 'select', html };
}

const reducedMotion = () => matchMedia('(prefers-reduced-motion: reduce)').matches;

// New contents for the bar; its width glides from the old to the new, and a
// change of mode brings the new children up one after another.
function swapBar(bar, html, mode) {
  if (bar.dataset.html === html) return;
  const modeChanged = bar.dataset.mode !== mode;
  bar.dataset.html = html;
  bar.dataset.mode = mode;
  if (!bar.classList.contains('on') || reducedMotion()) {
    bar.innerHTML = html;
    return;
  }
  const from = bar.getBoundingClientRect().width;
  if (bar._widthAnim) bar._widthAnim.cancel();
  bar.innerHTML = html;
  const to = bar.getBoundingClientRect().width;
  if (Math.abs(to - from) > 0.5) {
    bar.classList.add('clip');
    const a = bar.animate([{ width: from + 'px' }, { width: to + 'px' }], { duration: 460, easing: 'cubic-bezier(.22, 1, .36, 1)' });
    bar._widthAnim = a;
    const done = () => {
      if (bar._widthAnim !== a) return;
      bar._widthAnim = null;
      bar.classList.remove('clip');
    };
    a.finished.then(done, done);
  }
  if (modeChanged) {
    Array.from(bar.children).forEach((c, i) => c.animate([
      { opacity: 0, transform: 'translateY(8px)', filter: 'blur(3px)' },
      { opacity: 1, transform: 'none', filter: 'blur(0)' },
    ], { duration: 340, delay: 70 + 28 * i, easing: 'cubic-bezier(.2, .85, .25, 1)', fill: 'backwards' }));
  }
}

function updateSelectionUI() {
  const sel = S.selected;
  const on = sel.size > 0;
  for (const [id, tile] of Grid.tiles) {
    const want = sel.has(id);
    if (tile.classList.contains('selected') !== want) tile.classList.toggle('selected', want);
  }
  if (Grid.el) Grid.el.classList.toggle('selecting', on);
  $('#fab').classList.toggle('hide-for-bar', on);
  const bar = $('#selbar');
  // Until the view's list is in, the bar has nothing to act on.
  const content = isGridView() && !Grid.pending ? selBarContent() : null;
  if (!content) {
    bar.classList.remove('on');
    bar.setAttribute('aria-hidden', 'true');
    return;
  }
  swapBar(bar, content.html, content.mode);
  bar.classList.add('on');
  bar.setAttribute('aria-hidden', 'false');
}

function exportMenu(ids, anchor) {
  const one = ids.length === 1;
  Menu.open(0, 0, [
    { label: one ? 'Export to folder…' : `Export ${ids.length} saves to folder…`, icon: 'upload', action: () => settle(exportItems(ids)) },
    one && { label: 'Open in default app', icon: 'open', action: () => api.call('open_item', { id: ids[0] }).catch(() => {}) },
    one && { label: 'Show in Files', icon: 'finder', action: () => api.call('reveal_item', { id: ids[0] }).catch(() => {}) },
  ], { anchor, align: 'right', toggle: anchor });
}

const BAR_ACTIONS = {
  clear: () => clearSelection(),
  all: () => selectAll(),
  tag: (ids) => tagItems(ids),
  collection: (ids) => addToCollection(ids),
  move: (ids) => moveToCollection(ids),
  uncollect: (ids) => removeFromCollection(ids),
  board: (ids) => addToBoard(ids),
  trash: (ids) => trashItems(ids),
  restore: (ids) => restoreItems(ids),
  delete: (ids) => deleteForever(ids),
  empty: () => emptyTrash(),
  'restore-all': () => restoreItems(S.items.map((it) => it.id)),
};

$('#selbar').addEventListener('click', (e) => {
  const b = e.target.closest('[data-sa]');
  if (!b) return;
  const ids = [...S.selected];
  const sa = b.dataset.sa;
  // The bar changes or goes with the click: the second press of a double
  // click would act again, or land on the tile under it.
  overlayPicked();
  if (sa === 'export') exportMenu(ids, b);
  else if (BAR_ACTIONS[sa]) settle(BAR_ACTIONS[sa](ids));
});

/* ---- the grid's keys ---- */

// The grid's share of the keyboard: true when the key was taken.
function gridKey(e) {
  if (!isGridView() || !Grid.el) return false;
  const mod = isMod(e);
  const k = e.key;
  if (mod && !e.shiftKey && (k === 'a' || k === 'A' || e.code === 'KeyA')) {
    selectAll();
    return true;
  }
  if (k === 'Escape') {
    if (S.selected.size) clearSelection();
    else if (S.color) {
      S.color = null;
      renderChrome();
      settle(loadView());
    } else return false;
    return true;
  }
  if (!S.selected.size || mod) return false;
  if (k === 'Backspace' || k === 'Delete') {
    const ids = [...S.selected];
    settle(S.view.kind === 'trash' ? deleteForever(ids) : trashItems(ids));
    return true;
  }
  if (k === ' ' || k === 'Enter') {
    const first = [...S.selected][0];
    clearSelection();
    openFromGrid(first);
    return true;
  }
  return false;
}
