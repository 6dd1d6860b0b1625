/* ==========================================================================
   Sticker picker: chooseStickers(b)
   A sheet in which up to two emoji are picked for a whiteboard's card, from
   the page's emoji table EMOJI (ui/emoji-data.js, generated), with a search
   field, category buttons and a live preview of the card; "Save" stores them
   with set_board_stickers.
   ========================================================================== */

const STICKER_MAX = 2;

// The rows of the table whose name holds the query; an emoji listed in two
// categories is listed twice.
function emojiMatches(q) {
  const out = [];
  for (const [, , rows] of EMOJI) for (const r of rows) if (r[1].includes(q)) out.push(r);
  return out;
}

// Cells go in blocks that the browser may skip laying out and painting while
// they are off screen (a full table is over a thousand colour glyphs). Each
// block states its exact height, so sections keep their true places.
const ST_BLOCK = 52;
const ST_CELL = 42;
const ST_GAP = 2;
function cellBlocks(rows, cell, cols) {
  let html = '';
  for (let i = 0; i < rows.length; i += ST_BLOCK) {
    const part = rows.slice(i, i + ST_BLOCK);
    const lines = Math.ceil(part.length / cols);
    html += `<div class="st-cells" style="contain-intrinsic-size:auto ${lines * ST_CELL + (lines - 1) * ST_GAP}px">` + part.map(cell).join('') + '</div>';
  }
  return html;
}

// A pick toggles: a picked emoji leaves, a new one joins and the oldest of
// more than two goes.
function togglePick(picked, e) {
  if (picked.includes(e)) return picked.filter((x) => x !== e);
  return [...picked, e].slice(-STICKER_MAX);
}

function chooseStickers(b) {
  let picked = (Array.isArray(b.stickers) ? b.stickers : []).slice(0, STICKER_MAX);
  let closed = false;

  const wrap = document.createElement('div');
  wrap.className = 'kb-sheet-wrap';
  wrap.innerHTML = '<div class="kb-sheet st-sheet" role="dialog" aria-modal="true" aria-label="Stickers">'
    + `<div class="kb-head"><h2>Stickers</h2><button type="button" class="kb-close" aria-label="Close">${icon('x')}</button></div>`
    + '<div class="st-top"><div class="st-preview"></div><div class="st-side">'
    + `<p class="st-note">${esc(`Pick up to two emoji for “${b.name}”.`)}</p><div class="st-chosen"></div></div></div>`
    + '<div class="st-tools"><label class="st-search">' + icon('search')
    + '<input type="text" placeholder="Search emoji…" spellcheck="false" autocomplete="off" autocorrect="off" autocapitalize="off"></label>'
    + '<div class="st-cats">'
    + EMOJI.map(([name, ic], i) => `<button type="button" data-cat="${i}" title="${esc(name)}">${esc(ic)}</button>`).join('')
    + '</div></div>'
    + '<div class="st-grid"></div>'
    + '<div class="st-foot"><button type="button" class="set-btn" data-act="clear">Remove stickers</button><span class="st-gap"></span>'
    + '<button type="button" class="set-btn" data-act="cancel">Cancel</button>'
    + '<button type="button" class="set-btn primary" data-act="save">Save</button></div>'
    + '</div>';
  const sheet = wrap.firstChild;
  const grid = $('.st-grid', sheet);
  const input = $('.st-search input', sheet);
  const cats = $$('.st-cats button', sheet);

  const cell = ([e, name]) => `<button type="button" class="st-emoji${picked.includes(e) ? ' on' : ''}" data-e="${esc(e)}" title="${esc(name)}">${esc(e)}</button>`;

  function markCat(i) {
    cats.forEach((c, k) => c.classList.toggle('on', k === i));
  }

  function drawTop() {
    $('.st-preview', sheet).innerHTML = boardCard(b, 0, picked);
    $('.st-chosen', sheet).innerHTML = [0, 1].map((k) => (picked[k]
      ? `<button type="button" class="st-chip" data-rm="${esc(picked[k])}" title="Remove">${esc(picked[k])}<span class="st-x">${icon('x')}</span></button>`
      : '<span class="st-slot"></span>')).join('');
    $('[data-act="clear"]', sheet).disabled = !picked.length;
    for (const c of grid.querySelectorAll('.st-emoji')) c.classList.toggle('on', picked.includes(c.dataset.e));
  }

  function drawGrid() {
    const q = input.value.trim().toLowerCase();
    const cs = getComputedStyle(grid);
    const inner = grid.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
    const cols = Math.max(1, Math.floor((inner + ST_GAP) / (ST_CELL + ST_GAP)));
    if (q) {
      const hits = emojiMatches(q);
      grid.innerHTML = hits.length
        ? cellBlocks(hits, cell, cols)
        : '<p class="st-none">No emoji match.</p>';
    } else {
      grid.innerHTML = EMOJI.map(([name, , rows], i) => `<section class="st-sec" data-sec="${i}"><h3>${esc(name)}</h3>`
        + cellBlocks(rows, cell, cols) + '</section>').join('');
    }
    grid.scrollTop = 0;
  }

  function onScroll() {
    if (input.value.trim()) return;
    const secs = grid.querySelectorAll('.st-sec');
    let cur = 0;
    const top = grid.scrollTop + 40;
    secs.forEach((s, i) => { if (s.offsetTop <= top) cur = i; });
    markCat(cur);
  }

  function setPicked(next) {
    picked = next;
    drawTop();
  }

  function close() {
    if (closed) return;
    closed = true;
    window.removeEventListener('keydown', onKey, true);
    leave(wrap, 'out', 200);
  }

  // Escape belongs to the sheet before any other key handler.
  function onKey(e) {
    if (e.key !== 'Escape') return;
    // A sheet taken out of the page by something else lets go of the key.
    if (!wrap.isConnected) { window.removeEventListener('keydown', onKey, true); return; }
    if (dialogUp()) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (input.value.trim()) {
      input.value = '';
      drawGrid();
      markCat(0);
    } else {
      close();
    }
  }

  // One store at a time: a double click on Save stores and redraws once. A
  // store that failed lets Save try again.
  function save() {
    if (closed) return Promise.resolve();
    return once('save-stickers', async () => {
      try {
        await guard(api.call('set_board_stickers', { id: b.id, stickers: picked }), 'Couldn’t change the stickers');
      } catch {
        return;
      }
      await refreshMeta();
      if (S.view.kind === 'boards') renderGroupsPage('boards');
      close();
    });
  }

  wrap.addEventListener('pointerdown', (e) => { if (e.target === wrap) close(); });
  sheet.addEventListener('click', (e) => {
    const t = e.target;
    const em = t.closest('.st-emoji');
    if (em) { setPicked(togglePick(picked, em.dataset.e)); return; }
    const chip = t.closest('[data-rm]');
    if (chip) { setPicked(picked.filter((x) => x !== chip.dataset.rm)); return; }
    const cat = t.closest('[data-cat]');
    if (cat) {
      const i = Number(cat.dataset.cat);
      if (input.value.trim()) { input.value = ''; drawGrid(); }
      markCat(i);
      const sec = grid.querySelector(`[data-sec="${i}"]`);
      if (sec) grid.scrollTo({ top: sec.offsetTop, behavior: 'smooth' });
      return;
    }
    if (t.closest('.kb-close') || t.closest('[data-act="cancel"]')) { close(); return; }
    if (t.closest('[data-act="clear"]')) { setPicked([]); return; }
    if (t.closest('[data-act="save"]')) settle(save());
  });
  input.addEventListener('input', drawGrid);
  grid.addEventListener('scroll', onScroll, { passive: true });
  window.addEventListener('keydown', onKey, true);

  document.body.append(wrap);
  drawGrid();
  drawTop();
  markCat(0);
  // At once: what is typed as the sheet appears searches it.
  input.focus({ preventScroll: true });
}
