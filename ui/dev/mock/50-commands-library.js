/* ==========================================================================
   Commands: imports, the files outside, review marks and workspaces
   ========================================================================== */

// As the native side: no two workspaces of one name, letter case aside.
function libraryNameFree(name) {
  const low = String(name).trim().toLowerCase();
  if (db.libraries.some((l) => l.name.toLowerCase() === low)) throw new Error(`a library called “${String(name).trim()}” already exists`);
}

// What paste_clipboard finds on the clipboard (JorvaMock.setClipboard): a
// copied web link (text), { image: true } for a copied picture, or null for
// nothing to paste. Unset, a paste adds three saves, whatever was copied.
let mockClipboard;
// Link downloads held back (JorvaMock.holdLinks), as from a slow server.
let heldLinks = null;
const linksGo = () => (heldLinks ? new Promise((go) => heldLinks.push(go)) : null);

// As the native side: a pasted link is read at once, its first progress event
// names it, and its one save keeps the link.
async function pasteLink(url, token) {
  JorvaMock.emit('link-progress', { done: 0, total: null, token, url });
  await linksGo();
  // A host that cannot exist fails as the native download says it.
  const host = new URL(url).hostname;
  if (host.endsWith('.invalid')) {
    return { added: [], duplicates: [], failed: [`could not download the link (${url}: Dns Failed: Could not resolve host: ${host})`] };
  }
  JorvaMock.emit('link-progress', { done: 1, total: 1, token, url });
  const it = makeItem();
  Object.assign(it, { sourceUrl: url, createdAt: Date.now() });
  db.items.push(it);
  return { added: [withMeta(it)], duplicates: [], failed: [] };
}

function pasteMock({ token = null }) {
  const clip = mockClipboard;
  if (clip === undefined) return importThree();
  if (typeof clip === 'string' && /^https?:\/\//i.test(clip.trim())) return pasteLink(clip.trim(), token);
  if (!clip || !clip.image) throw new Error('there is no image on the clipboard');
  const it = makeItem();
  Object.assign(it, { title: 'Pasted image', ext: 'png', createdAt: Date.now() });
  db.items.push(it);
  return { added: [withMeta(it)], duplicates: [], failed: [] };
}

// As the native side: an import into a collection deleted before its saves
// were stored keeps them in the gallery and says so.
async function intoCollection(collectionId, answer) {
  const res = await answer;
  if (collectionId != null && !db.collections.some((c) => c.id === collectionId)) res.collectionDeleted = true;
  return res;
}

Object.assign(COMMANDS, {
  pick_and_import: ({ collectionId }) => intoCollection(collectionId, importThree()),
  import_paths: ({ collectionId }) => intoCollection(collectionId, importThree()),
  // As the native side: the download's progress, with the call's token, before the answer.
  import_url: async ({ token = null, collectionId }) => {
    await linksGo();
    JorvaMock.emit('link-progress', { done: 1, total: 1, token });
    return intoCollection(collectionId, importThree());
  },
  paste_clipboard: (args) => intoCollection(args.collectionId, pasteMock(args)),
  reveal_library: () => {},
  reveal_item: () => {},
  open_item: () => {},
  open_url: () => {},
  copy_image: () => {},
  set_app_icon: () => {},
  library_stats: () => ({ images: 7300000, thumbs: 510000, total: 7900000, path: '~/Library/Application Support/app.fyx.desktop/Library' }),
  mark_reviewed: ({ ids, at }) => { const t = at == null ? Date.now() : at; each(ids, (it) => { it.reviewedAt = t; }); },
  clear_reviewed: ({ id }) => each([id], (it) => { it.reviewedAt = null; }),
  mark_viewed: ({ id }) => { db.views.set(id, (db.views.get(id) || 0) + 1); },
  list_libraries: () => db.libraries.map((l) => ({
    id: l.id,
    name: l.name,
    count: l.current ? liveItems().length : 9,
    covers: l.current ? liveItems().slice(0, 3).map(coverName) : [],
    current: l.current,
  })),
  create_library: ({ name }) => {
    libraryNameFree(name);
    const id = 'lib' + newId();
    db.libraries.push({ id, name, current: false });
    return id;
  },
  switch_library: ({ id }) => { db.libraries.forEach((l) => { l.current = l.id === id; }); },
  rename_library: ({ id, name }) => {
    const l = db.libraries.find((x) => x.id === id);
    if (!l) return;
    if (l.name.toLowerCase() !== name.trim().toLowerCase()) libraryNameFree(name);
    l.name = name;
  },
  delete_library: ({ id }) => { db.libraries = db.libraries.filter((l) => l.id !== id); },
  unopened_library: () => null,
  export_items: ({ ids }) => (ids || []).length,
  copy_text: ({ text }) => {
    try {
      const p = navigator.clipboard && navigator.clipboard.writeText(text);
      if (p && p.catch) p.catch(() => {});
    } catch (e) { /* no clipboard here */ }
  },
});
