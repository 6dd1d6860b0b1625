/* ==========================================================================
   Group cards: folderCard, canvasPreview, stickerLayer, boardCard, newCard,
   and the card containers' handlers onCardClick, onCardContext
   Cards are HTML text; every name and file name in them is escaped.
   ========================================================================== */

const CANVAS_W = 214;
const CANVAS_H = 112;

const coverImg = (file) => (file
  ? `<img src="${esc(safeSrc(api.cover(file)))}" alt="" draggable="false" loading="lazy" decoding="async">`
  : '');

function cardStyle(g, i) {
  const p = folderPalette(g);
  return `--d:${i * 40}ms;--c:${p.c.hex};--fink:${p.ink};--sub:${p.sub}`;
}

const cardLabel = (name, count) => '<span class="fc-label">'
  + `<span class="fc-name">${esc(name)}</span><span class="fc-count">${esc(plural(Number(count) || 0, 'save'))}</span></span>`;

function folderCard(c, i = 0, attr = `data-col="${esc(c.id)}"`, name = c.name) {
  const covers = Array.isArray(c.covers) ? c.covers : [];
  return `<button type="button" class="card folder-card" ${attr} title="${esc(name)}" style="${cardStyle(c, i)}">`
    + '<span class="fc-k">'
    + '<span class="fc-back"></span>'
    + `<span class="fc-paper fc-p1">${coverImg(covers[1])}</span>`
    + `<span class="fc-paper fc-p2">${coverImg(covers[0])}</span>`
    + `<span class="fc-front">${cardLabel(name, c.count)}</span>`
    + '</span></button>';
}

function canvasPreview(b) {
  const tiles = (Array.isArray(b.layout) ? b.layout : []).filter((t) => t.w > 0 && t.h > 0);
  if (!tiles.length) return '';
  const x0 = Math.min(...tiles.map((t) => t.x));
  const y0 = Math.min(...tiles.map((t) => t.y));
  const W = Math.max(...tiles.map((t) => t.x + t.w)) - x0;
  const H = Math.max(...tiles.map((t) => t.y + t.h)) - y0;
  const s = Math.min((CANVAS_W - 18) / W, (CANVAS_H - 18) / H);
  const ox = (CANVAS_W - W * s) / 2;
  const oy = (CANVAS_H - H * s) / 2;
  const f = (v) => v.toFixed(1);
  return tiles.map((t) => `<img class="fc-tile" src="${esc(safeSrc(api.cover(t.cover)))}" alt="" draggable="false" loading="lazy" `
    + `style="left:${f(ox + (t.x - x0) * s)}px;top:${f(oy + (t.y - y0) * s)}px;width:${f(t.w * s)}px;height:${f(t.h * s)}px">`).join('');
}

function stickerLayer(stickers) {
  const list = (Array.isArray(stickers) ? stickers : []).slice(0, 2);
  const spots = list.length === 1 ? ['one'] : ['a', 'b'];
  return '<span class="fc-stickers">'
    + list.map((e, k) => `<span class="fc-sticker s-${spots[k]}">${esc(e)}</span>`).join('')
    + '</span>';
}

function boardCard(b, i = 0, stickers) {
  return `<button type="button" class="card folder-card board-folder" data-board="${esc(b.id)}" title="${esc(b.name)}" style="${cardStyle(b, i)}">`
    + '<span class="fc-k">'
    + '<span class="fc-back"></span>'
    + '<span class="fc-under"></span>'
    + `<span class="fc-canvas"><span class="fc-area">${canvasPreview(b)}</span></span>`
    + `<span class="fc-front">${cardLabel(b.name, b.count)}</span>`
    + stickerLayer(stickers || b.stickers)
    + '</span></button>';
}

function newCard(label, attr) {
  return `<button type="button" class="card new" ${attr}>${icon('plus')}<span class="new-label">${esc(label)}</span></button>`;
}

// The group a card stands for, looked up afresh in the shared lists.
function cardGroup(el) {
  if (el.dataset.col != null) return S.collections.find((c) => String(c.id) === el.dataset.col) || null;
  if (el.dataset.board != null) return S.boards.find((b) => String(b.id) === el.dataset.board) || null;
  return null;
}

function onCardClick(e) {
  const t = e.target;
  const add = t.closest('[data-new]');
  if (add) {
    settle(createGroup(add.dataset.new));
    return;
  }
  // A card opens another view: the second press of a double click on it
  // would land on what that view puts under the pointer (a picture, which
  // would open).
  const tag = t.closest('[data-tag]');
  if (tag) {
    overlayPicked();
    settle(setView({ kind: 'tag', name: tag.dataset.tag }));
    return;
  }
  const card = t.closest('[data-col], [data-board]');
  if (!card) return;
  const g = cardGroup(card);
  // A card drawn before its group went away: bring the lists up to date.
  if (!g) {
    settle(refreshAll());
    return;
  }
  const kind = card.dataset.col != null ? 'collection' : 'board';
  overlayPicked();
  settle(setView({ kind, id: g.id, name: g.name }));
}

function onCardContext(e) {
  const t = e.target;
  const tag = t.closest('[data-tag]');
  if (tag) {
    e.preventDefault();
    const name = tag.dataset.tag;
    Menu.open(e.clientX, e.clientY, [
      { label: 'Open', icon: 'open', action: () => settle(setView({ kind: 'tag', name })) },
      { label: 'Manage tags…', icon: 'hash', action: () => settle(Settings.open('tags')) },
    ]);
    return;
  }
  const card = t.closest('[data-col], [data-board]');
  if (!card) return;
  const g = cardGroup(card);
  if (!g) return;
  e.preventDefault();
  const kind = card.dataset.col != null ? 'collection' : 'board';
  Menu.open(e.clientX, e.clientY, [
    { label: 'Open', icon: 'open', action: () => settle(setView({ kind, id: g.id, name: g.name })) },
    ...groupMenu(kind, g.id),
  ]);
}
