/* ==========================================================================
   Queries: filters, sorts and summaries the commands share
   ========================================================================== */

const live = (it) => it.deletedAt === null;
const byId = (id) => db.items.find((it) => it.id === id);
const liveItems = () => db.items.filter(live);
const inCollection = (it) => db.collections.some((c) => c.members.some((m) => m.id === it.id));
const withMeta = (it) => ({ ...it, sorted: inCollection(it), reviewedAt: it.reviewedAt == null ? null : it.reviewedAt });
const coverName = (it) => it.id + '.jpg';
const newestMembers = (c) => c.members.slice().sort((a, b) => b.seq - a.seq).map((m) => byId(m.id)).filter((it) => it && live(it));

function colorNear(it, color) {
  const [r, g, b] = hexRgb(color);
  return it.palette.some((p) => {
    const [r2, g2, b2] = hexRgb(p);
    return Math.hypot(r - r2, g - g2, b - b2) / 2 <= 60;
  });
}

function matches(it, terms) {
  const hay = (it.title + it.note + it.tags.join(' ')).toLowerCase();
  return terms.every((t) => (t.startsWith('#')
    ? it.tags.some((tag) => tag.toLowerCase().startsWith(t.slice(1)))
    : hay.includes(t)));
}

const SORTERS = {
  oldest: (a, b) => a.createdAt - b.createdAt,
  title: (a, b) => a.title.localeCompare(b.title),
  title_desc: (a, b) => b.title.localeCompare(a.title),
  viewed: (a, b) => (db.views.get(b.id) || 0) - (db.views.get(a.id) || 0),
  size: (a, b) => b.width * b.height - a.width * a.height,
};

function listItems(q = {}) {
  let list = q.view === 'trash' ? db.items.filter((it) => !live(it)) : liveItems();
  if (q.view === 'favorites') list = list.filter((it) => it.favorite);
  if (q.view === 'untagged') list = list.filter((it) => !it.tags.length);
  if (q.view === 'unsorted') list = list.filter((it) => !inCollection(it));
  if (q.view === 'collection') {
    const c = db.collections.find((x) => x.id === q.collectionId);
    list = list.filter((it) => c && c.members.some((m) => m.id === it.id));
  }
  if (q.view === 'tag') list = list.filter((it) => it.tags.includes(q.tag));
  const terms = String(q.search || '').toLowerCase().split(/\s+/).filter(Boolean);
  if (terms.length) list = list.filter((it) => matches(it, terms));
  if (q.color) list = list.filter((it) => colorNear(it, q.color));
  if (q.sort === 'random') {
    list = list.slice();
    for (let i = list.length - 1; i > 0; i--) {
      const j = Math.floor(Math.random() * (i + 1));
      [list[i], list[j]] = [list[j], list[i]];
    }
  } else {
    list = list.slice().sort(SORTERS[q.sort] || ((a, b) => b.createdAt - a.createdAt));
  }
  return list.map(withMeta);
}

function tagList() {
  const names = [...new Set(db.items.flatMap((it) => it.tags))].sort();
  return names.map((name, i) => {
    const tagged = liveItems().filter((it) => it.tags.includes(name));
    return {
      id: i + 1,
      name,
      count: tagged.length,
      usedAt: db.tagUsed.has(name) ? db.tagUsed.get(name) : null,
      covers: tagged.slice(0, 4).map(coverName),
      palettes: tagged.slice(0, 4).map((it) => it.palette),
      trashed: db.items.filter((it) => !live(it) && it.tags.includes(name)).length,
    };
  });
}

function importThree() {
  const added = [makeItem(), makeItem(), makeItem()].map((it) => {
    it.createdAt = Date.now();
    db.items.push(it);
    return it;
  });
  return { added: added.map(withMeta), duplicates: [], failed: [] };
}

// As natively: an unknown save is skipped, and a save in the Trash refuses
// the whole call.
function placeOnBoard(id, itemIds) {
  if (itemIds.some((itemId) => byId(itemId) && !live(byId(itemId)))) throw new Error('the save is in the trash');
  const mine = db.placements.filter((p) => p.boardId === id);
  const right = mine.length ? Math.max(...mine.map((p) => p.x + p.w)) + 120 : 0;
  itemIds.forEach((itemId, i) => {
    if (!byId(itemId)) return;
    db.placements.push({ id: newId(), boardId: id, itemId, x: right + 336 * (i % 4), y: 360 * Math.floor(i / 4), w: 300, z: 100 + i, r: 0 });
  });
}

const each = (ids, fn) => (ids || []).forEach((id) => { const it = byId(id); if (it) fn(it); });
const tagById = (id) => tagList().find((t) => t.id === id);
