/* ==========================================================================
   Commands: collections and whiteboards
   ========================================================================== */

// Names as the database keeps them: trimmed, at most 60 characters.
const cleanName = (name) => Array.from(String(name == null ? '' : name).trim()).slice(0, 60).join('').trimEnd();

// A collection and every collection inside it, at any depth.
function withSubs(id) {
  const out = new Set([id]);
  for (let grew = true; grew;) {
    grew = false;
    for (const c of db.collections) if (c.parent != null && out.has(c.parent) && !out.has(c.id)) { out.add(c.id); grew = true; }
  }
  return out;
}

Object.assign(COMMANDS, {
  list_collections: () => db.collections.map((c) => {
    const members = newestMembers(c);
    const chosen = c.coverItem ? members.find((it) => it.id === c.coverItem) : null;
    const cover = chosen || members[0] || null;
    return {
      id: c.id,
      name: c.name,
      count: members.length,
      covers: members.slice(0, 3).map(coverName),
      palettes: members.slice(0, 4).map((it) => it.palette),
      parent: c.parent == null ? null : c.parent,
      subs: db.collections.filter((x) => x.parent === c.id).length,
      cover: cover ? coverName(cover) : null,
      coverItem: c.coverItem || null,
      coverPalette: cover ? cover.palette : [],
      stickers: [],
      layout: [],
    };
  }),
  create_collection: ({ name, parent }) => {
    const id = newId();
    db.collections.push({ id, name: cleanName(name), parent: parent == null ? null : parent, coverItem: null, members: [] });
    return id;
  },
  set_collection_cover: ({ id, itemId }) => {
    const c = db.collections.find((x) => x.id === id);
    if (c) c.coverItem = itemId || null;
  },
  rename_collection: ({ id, name }) => { const c = db.collections.find((x) => x.id === id); if (c) c.name = cleanName(name); },
  delete_collection: ({ id }) => { const gone = withSubs(id); db.collections = db.collections.filter((x) => !gone.has(x.id)); },
  add_to_collection: ({ id, itemIds }) => {
    const c = db.collections.find((x) => x.id === id);
    if (c) for (const itemId of itemIds) if (!c.members.some((m) => m.id === itemId)) c.members.push({ id: itemId, seq: ++db.addSeq });
  },
  remove_from_collection: ({ id, itemIds }) => {
    const c = db.collections.find((x) => x.id === id);
    if (c) c.members = c.members.filter((m) => !itemIds.includes(m.id));
  },
  item_collections: ({ id }) => db.collections.filter((c) => c.members.some((m) => m.id === id)).map((c) => c.id),
  list_boards: () => db.boards.map((b) => {
    const placed = db.placements.filter((p) => p.boardId === b.id && byId(p.itemId) && live(byId(p.itemId)))
      .sort((a, c) => a.z - c.z);
    return {
      id: b.id,
      name: b.name,
      count: placed.length,
      covers: placed.slice().reverse().slice(0, 3).map((p) => coverName(byId(p.itemId))),
      palettes: [],
      parent: null,
      subs: 0,
      cover: null,
      coverItem: null,
      coverPalette: [],
      stickers: b.stickers.slice(),
      layout: placed.slice(0, 40).map((p) => {
        const it = byId(p.itemId);
        return { cover: it.id + '.' + it.thumbExt, x: p.x, y: p.y, w: p.w, h: it.width ? p.w * it.height / it.width : 1 };
      }),
    };
  }),
  board_doc: ({ id }) => (db.docs.has(id) ? db.docs.get(id) : '[]'),
  save_board_doc: ({ id, doc }) => { db.docs.set(id, doc); },
  save_text_file: ({ name, contents }) => {
    console.log('mock: save_text_file', name, String(contents).length);
    return true;
  },
  set_board_stickers: ({ id, stickers }) => { const b = db.boards.find((x) => x.id === id); if (b) b.stickers = (stickers || []).slice(0, 2); },
  create_board: ({ name }) => { const id = newId(); db.boards.push({ id, name: cleanName(name), stickers: [] }); return id; },
  rename_board: ({ id, name }) => { const b = db.boards.find((x) => x.id === id); if (b) b.name = cleanName(name); },
  delete_board: ({ id }) => {
    db.boards = db.boards.filter((x) => x.id !== id);
    db.placements = db.placements.filter((p) => p.boardId !== id);
  },
  board_items: ({ id }) => db.placements
    .filter((p) => p.boardId === id && byId(p.itemId) && live(byId(p.itemId)))
    .sort((a, b) => a.z - b.z)
    .map((p) => ({ id: p.id, x: p.x, y: p.y, w: p.w, z: p.z, r: p.r || 0, item: withMeta(byId(p.itemId)) })),
  add_to_board: ({ id, itemIds }) => placeOnBoard(id, itemIds),
  update_board_items: ({ updates }) => {
    for (const u of updates || []) {
      const p = db.placements.find((x) => x.id === u.id);
      if (p) for (const [k, v] of Object.entries(u)) if (k !== 'id' && v != null) p[k] = v;
    }
  },
  remove_board_items: ({ ids }) => { db.placements = db.placements.filter((p) => !ids.includes(p.id)); },
});
