/* ==========================================================================
   Tiles: makeTile, updateTile, tileRadius, tint, itemById, patchItem,
   openFromGrid, and the grid's clicks and context menu
   ========================================================================== */

// One tile, cloned from a template: far cheaper than parsing markup for
// thousands of tiles. The select button's tick is a picture, not an SVG
// element per tile: thousands of inline drawings are slow to lay out.
const TILE_TEMPLATE = (() => {
  const tpl = document.createElement('template');
  tpl.innerHTML = '<div class="tile"><div class="tile-inner">'
    + '<img alt="" draggable="false" decoding="async" loading="lazy">'
    + '<button type="button" class="tile-check" data-act="check" title="Select"><i class="tick"></i></button>'
    + '</div></div>';
  return tpl.content.firstChild;
})();
document.documentElement.style.setProperty('--tick', 'url("data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#fff" stroke-width="2.4" '
  + 'stroke-linecap="round" stroke-linejoin="round">' + ICONS.check + '</svg>') + '")');

function onTileLoad(e) {
  e.currentTarget.classList.add('loaded');
}

function makeTile(item) {
  const tile = TILE_TEMPLATE.cloneNode(true);
  tile.dataset.id = item.id;
  const img = tile.firstChild.firstChild;
  img.addEventListener('load', onTileLoad, { once: true });
  img.src = api.thumb(item);
  updateTile(tile, item);
  return tile;
}

function updateTile(tile, item) {
  const inner = tile.firstChild;
  const ph = tint(item.palette && item.palette[0]);
  if (inner._ph !== ph) {
    inner.style.setProperty('--ph', ph);
    inner._ph = ph;
  }
  tile.classList.toggle('selected', S.selected.has(item.id));
  if (String(item.ext).toLowerCase() === 'gif' && !inner.querySelector('.tile-badge')) {
    const badge = document.createElement('span');
    badge.className = 'tile-badge';
    badge.textContent = 'GIF';
    inner.append(badge);
  }
}

function tint(hex) {
  return hex ? `color-mix(in srgb, ${hex} 45%, var(--tile-ph))` : 'var(--tile-ph)';
}

function tileRadius(el) {
  const t = (el && el.querySelector('.tile-inner')) || el;
  const r = t ? getComputedStyle(t).borderTopLeftRadius : '';
  return r || '12px';
}

function boardItems() {
  return Array.isArray(Board.items) ? Board.items : [];
}

function itemById(id) {
  const it = S.items.find((x) => x.id === id);
  if (it) return it;
  const placed = boardItems().find((b) => b.item && b.item.id === id);
  return placed ? placed.item : undefined;
}

function patchItem(id, fn) {
  const it = S.items.find((x) => x.id === id);
  if (it) {
    fn(it);
    const tile = Grid.tiles.get(id);
    if (tile) updateTile(tile, it);
  }
  for (const b of boardItems()) if (b.item && b.item.id === id && b.item !== it) fn(b.item);
}

function openFromGrid(id) {
  const i = S.items.findIndex((x) => x.id === id);
  if (i >= 0) Viewer.open(S.items, i, Grid.sourceOf, Grid.lister());
}

function onGridClick(e) {
  if (TileDrag.suppressClick) return;
  const tile = e.target.closest('.tile');
  if (!tile || tile.classList.contains('leaving')) return;
  const id = tile.dataset.id;
  const toggle = () => toggleSelect(id);
  const range = () => rangeSelect(id);
  if (e.target.closest('[data-act="check"]')) {
    e.stopPropagation();
    if (e.shiftKey) range();
    else toggle();
    return;
  }
  if (e.metaKey || e.ctrlKey) toggle();
  else if (e.shiftKey) range();
  else if (S.selected.size) toggle();
  else openFromGrid(id);
}

// Entries of a tile's menu, acting on `ids` (in selection order).
function tileMenu(ids) {
  const run = (fn) => () => settle(fn(ids));
  const many = ids.length > 1;
  const kind = S.view.kind;
  if (kind === 'trash') {
    return [
      { label: many ? `Restore ${ids.length} saves` : 'Restore', icon: 'restore', action: run(restoreItems) },
      '-',
      { label: 'Delete forever…', icon: 'trash', danger: true, action: run(deleteForever) },
    ];
  }
  const inCol = kind === 'collection';
  return [
    inCol && !many && {
      label: 'Open',
      icon: 'open',
      action: () => {
        clearSelection();
        openFromGrid(ids[0]);
      },
    },
    inCol && { label: 'Move to collection…', icon: 'folderMove', action: run(moveToCollection) },
    inCol && { label: 'Remove from this collection', icon: 'folderMinus', action: run(removeFromCollection) },
    !inCol && { label: 'Add to collection…', icon: 'folderPlus', action: run(addToCollection) },
    { label: 'Add to whiteboard…', icon: 'board', action: run(addToBoard) },
    { label: 'Add tag…', icon: 'hash', action: run(tagItems) },
    '-',
    { label: many ? `Export ${ids.length} saves…` : 'Export…', icon: 'upload', action: run(exportItems) },
    '-',
    { label: 'Move to Trash', icon: 'trash', danger: true, action: run(trashItems) },
  ].filter(Boolean);
}

function onGridContext(e) {
  const tile = e.target.closest('.tile');
  if (!tile || tile.classList.contains('leaving')) return;
  e.preventDefault();
  const id = tile.dataset.id;
  if (!S.selected.has(id)) {
    S.selected.clear();
    S.selected.add(id);
    S.anchor = id;
    updateSelectionUI();
  }
  const entries = tileMenu([...S.selected]);
  if (entries.length) Menu.open(e.clientX, e.clientY, entries);
}
