/* ==========================================================================
   Drops on the window: the drop overlay, the card pile under the pointer
   (finderStack), importDragged
   Driven by the shell's window file-drag events; the page's own drags use
   pointer events and never come here.
   ========================================================================== */

const IMAGE_RE = /\.(jpe?g|png|gif|webp|bmp|tiff?|heic|heif|avif)$/i;
const PILE_W = 124;
const PILE_H = 98;
const drop = $('#drop');
let finderStack = null;

function dragPoint(payload) {
  const p = payload && payload.position;
  if (p && Number.isFinite(p.x) && Number.isFinite(p.y)) return { x: p.x, y: p.y };
  return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
}

function dropTargetName() {
  const v = S.view;
  if (v.kind === 'collection') return groupName('collection', v.id) ?? v.name ?? 'Gallery';
  if (v.kind === 'board') return groupName('board', v.id) ?? v.name ?? 'Gallery';
  return 'Gallery';
}

function destroyPile() {
  if (finderStack) finderStack.destroy();
  finderStack = null;
}

function makePile(count, cards, at) {
  finderStack = new LiveStack({ srcs: new Array(cards).fill(null), count, w: PILE_W, h: PILE_H, x: at.x, y: at.y });
  return finderStack;
}

// Loads a picture and puts it on card i of the pile, shaped like the picture,
// unless the pile has been replaced meanwhile.
function pileImage(pile, i, src) {
  const url = safeSrc(src);
  if (!url) return;
  const img = new Image();
  img.onload = () => {
    if (finderStack !== pile || !img.naturalWidth) return;
    pile.setImage(i, url, clamp(img.naturalHeight / img.naturalWidth, 0.6, 1.5));
  };
  img.onerror = () => {};
  img.src = url;
}

function onDragEnter({ payload }) {
  const at = dragPoint(payload);
  $('#drop-target').textContent = dropTargetName();
  drop.classList.add('on');
  destroyPile();
  const paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
  if (!paths.length) {
    const pile = makePile(1, 1, at);
    api.call('drag_source').then((src) => {
      const url = src && (src.url || src.preview);
      if (url && finderStack === pile) pileImage(pile, 0, url);
    }).catch(() => {});
    return;
  }
  const pics = paths.filter((p) => IMAGE_RE.test(p));
  if (!pics.length) return;
  const shown = pics.slice(0, 3);
  const pile = makePile(pics.length, shown.length, at);
  api.call('peek_images', { paths: shown }).then((previews) => {
    // Cards are listed bottom first; the first path is the top card.
    (previews || []).forEach((src, k) => { if (src) pileImage(pile, shown.length - 1 - k, src); });
  }).catch(() => {});
}

function onDragOver({ payload }) {
  if (!finderStack) return;
  const at = dragPoint(payload);
  finderStack.move(at.x, at.y);
}

function onDragLeave() {
  drop.classList.remove('on');
  const pile = finderStack;
  finderStack = null;
  if (pile) pile.release({ s: 0.7 }).catch(() => {});
}

function onDragDrop({ payload }) {
  drop.classList.remove('on');
  const at = dragPoint(payload);
  const pile = finderStack;
  finderStack = null;
  if (pile) {
    try {
      Promise.resolve(pile.release({ x: at.x, y: at.y, s: 0.45 })).catch((e) => console.error(e));
    } catch (e) {
      console.error(e);
    }
  }
  const paths = payload && Array.isArray(payload.paths) ? payload.paths : [];
  settle(paths.length ? importPaths(paths) : importDragged());
}

async function importDragged() {
  const at = importOrigin();
  const src = await api.call('drag_source').catch(() => null);
  if (src && src.url) {
    await downloadLink(src.url);
    return;
  }
  if (src && src.data) {
    const res = await importCall(api.call('import_drag_image', { collectionId: importTarget() }),
      'Couldn’t add these saves', IMPORT_CASES);
    at.unnamed = true;
    await afterImport(res, at);
    return;
  }
  toast(NOTHING_TO_ADD[0], { sub: NOTHING_TO_ADD[1], art: 'none', error: true });
}

settle(api.on('drag-enter', onDragEnter));
settle(api.on('drag-over', onDragOver));
settle(api.on('drag-leave', onDragLeave));
settle(api.on('drag-drop', onDragDrop));
