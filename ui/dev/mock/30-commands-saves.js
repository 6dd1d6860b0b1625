/* ==========================================================================
   Commands: saves and tags
   ========================================================================== */

// Every native command the page calls, by name; later sections add theirs.
const COMMANDS = {
  counts: () => {
    const l = liveItems();
    return {
      all: l.length,
      favorites: l.filter((it) => it.favorite).length,
      untagged: l.filter((it) => !it.tags.length).length,
      unsorted: l.filter((it) => !inCollection(it)).length,
      trash: db.items.length - l.length,
    };
  },
  list_items: ({ query }) => listItems(query),
  get_item: ({ id }) => (byId(id) ? withMeta(byId(id)) : null),
  update_item: ({ id, patch }) => {
    const it = byId(id);
    if (!it) return null;
    for (const [k, v] of Object.entries(patch || {})) if (v !== null) it[k] = v;
    return withMeta(it);
  },
  set_favorite: ({ ids, value }) => each(ids, (it) => { it.favorite = value; }),
  trash_items: ({ ids }) => { const now = Date.now(); each(ids, (it) => { it.deletedAt = now; }); },
  // As the native side: the saves in the gallery after the call, each once,
  // in the order asked; one deleted forever meanwhile is left out.
  restore_items: ({ ids }) => {
    const back = [];
    each(ids, (it) => {
      it.deletedAt = null;
      if (!back.includes(it.id)) back.push(it.id);
    });
    return back;
  },
  // As the native side: only saves in the Trash go; answers how many went.
  delete_forever: ({ ids }) => {
    const before = db.items.length;
    db.items = db.items.filter((it) => live(it) || !ids.includes(it.id));
    return before - db.items.length;
  },
  empty_trash: () => {
    const before = db.items.length;
    db.items = db.items.filter(live);
    return before - db.items.length;
  },
  list_tags: () => tagList(),
  add_tag: ({ itemIds, name }) => {
    each(itemIds, (it) => { if (!it.tags.includes(name)) it.tags.push(name); });
    db.tagUsed.set(name, Date.now());
  },
  remove_tag: ({ itemId, name }) => each([itemId], (it) => { it.tags = it.tags.filter((t) => t !== name); }),
  rename_tag: ({ id, name }) => {
    const t = tagById(id);
    if (t) db.items.forEach((it) => { it.tags = it.tags.map((x) => (x === t.name ? name : x)); });
  },
  delete_tag: ({ id }) => {
    const t = tagById(id);
    if (t) db.items.forEach((it) => { it.tags = it.tags.filter((x) => x !== t.name); });
  },
};
