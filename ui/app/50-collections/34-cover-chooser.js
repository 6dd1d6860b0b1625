/* ==========================================================================
   Cover chooser: chooseCover, coverColumns
   A sheet of the collection's pictures in four balanced columns, with the
   automatic "Most recent" cover first.
   ========================================================================== */

// Which column each picture goes into: the shortest so far (leftmost on a
// tie); the first column starts with the square "Most recent" cell.
function coverColumns(items, cols = 4) {
  const heights = [1.04, ...Array(cols - 1).fill(0)];
  return items.map((it) => {
    const r = it.width && it.height ? clamp(it.height / it.width, 0.4, 2.5) : 1;
    let k = 0;
    for (let i = 1; i < cols; i++) if (heights[i] < heights[k]) k = i;
    heights[k] += r + 0.04;
    return k;
  });
}

async function chooseCover(g) {
  const here = workspaceMark();
  let items = [];
  try {
    items = await api.call('list_items', { query: { view: 'collection', collectionId: g.id, sort: 'newest' } });
  } catch (e) {
    items = [];
  }
  // Pictures read before a workspace switch are the one left's, and the
  // collection's id names another collection in the one open now.
  if (!here()) return;
  if (!Array.isArray(items)) items = [];
  const s = openSheet({ title: 'Choose a cover', cls: 'cover-sheet' });
  const area = document.createElement('div');
  area.className = 'cover-cols';
  const cols = [0, 1, 2, 3].map(() => {
    const c = document.createElement('div');
    c.className = 'cover-col';
    area.append(c);
    return c;
  });
  s.sheet.append(area);

  const cells = [];
  const pickCell = (id) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'cover-opt' + ((g.coverItem || null) === id ? ' chosen' : '');
    cells.push(b);
    b.addEventListener('click', () => settle(choose(b, id)));
    return b;
  };

  const auto = pickCell(null);
  auto.classList.add('cover-auto');
  auto.innerHTML = icon('history') + '<span>Most recent</span>';
  cols[0].append(auto);

  const where = coverColumns(items);
  items.forEach((it, i) => {
    const b = pickCell(it.id);
    if (it.width && it.height) b.style.aspectRatio = `${it.width} / ${it.height}`;
    const img = document.createElement('img');
    img.alt = '';
    img.draggable = false;
    img.loading = 'lazy';
    img.src = safeSrc(api.thumb(it));
    b.append(img);
    cols[where[i]].append(b);
  });

  // One pick at a time, until the sheet has gone: a double click, or another
  // picture pressed while the first is being stored, would store twice and
  // say so twice. A pick that failed lets the next one try.
  function choose(cell, id) {
    if (s.closed) return Promise.resolve();
    return once('choose-cover', async () => {
      for (const c of cells) c.classList.toggle('chosen', c === cell);
      await guard(api.call('set_collection_cover', { id: g.id, itemId: id }), 'Couldn’t change the cover');
      await refreshMeta();
      Coverflow.refresh();
      notify({ title: 'Cover updated', sub: g.name, art: 'none', timeout: 2200 });
      await new Promise((r) => setTimeout(r, 180));
      s.close();
    });
  }
}
