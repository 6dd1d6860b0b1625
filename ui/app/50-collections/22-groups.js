/* ==========================================================================
   Group actions: createGroup, renameGroup, deleteGroup, createSubCollection,
   and storedGroupName (the name the database kept)
   ========================================================================== */

const GROUP_WORDS = {
  collection: { noun: 'collection', list: () => S.collections, make: 'create_collection', rename: 'rename_collection', del: 'delete_collection' },
  board: { noun: 'whiteboard', list: () => S.boards, make: 'create_board', rename: 'rename_board', del: 'delete_board' },
};
const groupWords = (kind) => (kind === 'board' ? GROUP_WORDS.board : GROUP_WORDS.collection);

// The name as the lists hold it after a refresh: the database trims names and
// keeps 60 characters, so what was typed may not be what is shown.
function storedGroupName(kind, id, fallback) {
  const g = groupWords(kind).list().find((x) => x.id === id);
  return g ? g.name : fallback;
}

// True when the open view is this group or lies inside it (deleting a
// collection deletes its subcollections with it).
function viewIsIn(kind, id) {
  const v = S.view;
  if (v.kind !== kind) return false;
  if (v.id === id) return true;
  return kind === 'collection' && collectionIsIn(v.id, id);
}

// True when collection `cid` is collection `id` or lies inside it.
function collectionIsIn(cid, id) {
  if (cid === id) return true;
  const seen = new Set();
  let c = S.collections.find((x) => x.id === cid);
  while (c && c.parent != null && !seen.has(c.id)) {
    if (c.parent === id) return true;
    seen.add(c.id);
    c = S.collections.find((x) => x.id === c.parent);
  }
  return false;
}

// Through once: a held key or a double click asks for one name.
function createGroup(kind, e) {
  return once('create-' + kind, () => makeGroup(kind), e);
}

async function makeGroup(kind) {
  const w = groupWords(kind);
  const name = await askText({
    title: kind === 'board' ? 'Create whiteboard' : 'Create collection',
    placeholder: 'Name',
    confirm: 'Create',
    max: NAME_MAX,
  });
  if (!name) return;
  // Answered once another workspace is open, the id names one of its groups.
  const here = workspaceMark();
  const id = await guard(api.call(w.make, { name }), 'Couldn’t create the ' + w.noun, { sub: SAVE_FAIL });
  if (!here()) return;
  await refreshMeta();
  const shown = storedGroupName(kind, id, name);
  await setView({ kind: kind === 'board' ? 'board' : 'collection', id, name: shown });
  toast(`Created “${shown}”`, { art: 'none' });
}

async function renameGroup(kind, g) {
  const w = groupWords(kind);
  const name = await askText({ title: 'Rename ' + w.noun, value: g.name, max: NAME_MAX });
  if (!name) return;
  await guard(api.call(w.rename, { id: g.id, name }), 'Couldn’t rename the ' + w.noun);
  const open = () => S.view.kind === kind && S.view.id === g.id;
  if (open()) S.view.name = name;
  await refreshMeta();
  if (open()) {
    S.view.name = storedGroupName(kind, g.id, name);
    renderChrome();
  }
  await loadView();
}

// Pressed again while it asks or deletes (its menu opened once more): no
// second question, nor a second deletion with its card.
function deleteGroup(kind, g) {
  return once(`delete ${kind} ${g.id}`, () => deleteGroupNow(kind, g));
}

// Up to this many collections below the one deleted are named in its question.
const NAMED_BELOW = 3;

// What the question says goes: the database deletes every collection below a
// collection with it, at any depth, so those are counted, and named when few.
function deletedWith(kind, g) {
  const below = kind === 'board' ? [] : S.collections.filter((c) => c.id !== g.id && collectionIsIn(c.id, g.id));
  if (!below.length) return `The ${groupWords(kind).noun} will be removed.`;
  if (below.length === 1) return `“${g.name}” and its subcollection “${below[0].name}” will be removed.`;
  const subs = `“${g.name}” and its ${plural(below.length, 'subcollection')}`;
  if (below.length > NAMED_BELOW) return subs + ' will be removed.';
  const names = below.map((c) => `“${c.name}”`);
  return `${subs}, ${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}, will be removed.`;
}

async function deleteGroupNow(kind, g) {
  const w = groupWords(kind);
  const ok = await askConfirm({
    title: `Delete “${g.name}”?`,
    message: deletedWith(kind, g) + ' Your saves stay in your gallery.',
    confirm: 'Delete ' + w.noun,
  });
  if (ok !== true) return;
  const [here, lib] = [workspaceMark(), currentLibraryId()];
  await guard(api.call(w.del, { id: g.id }), 'Couldn’t delete the ' + w.noun);
  // What this machine keeps for it is that of the workspace it was deleted in;
  // answered once another is open, nothing there is about it.
  if (kind === 'board') Board.forgetLocal(g.id, lib);
  if (!here()) return;
  if (kind !== 'board') Board.forgetCollection(g.id);
  Sound.play('delete');
  toast(`Deleted “${g.name}”`, { sub: 'Your saves stay in your gallery.', art: 'binEmpty' });
  if (viewIsIn(kind, g.id)) {
    // The lists first, so the page we go to no longer shows the deleted group.
    await refreshMeta();
    await setView({ kind: kind === 'board' ? 'boards' : 'collections' });
  } else {
    await refreshAll();
  }
}

function createSubCollection(parent) {
  return once('create-collection', () => makeSubCollection(parent));
}

async function makeSubCollection(parent) {
  const name = await askText({
    title: 'Create subcollection',
    message: `Inside “${parent.name}”`,
    placeholder: 'Name',
    confirm: 'Create',
    max: NAME_MAX,
  });
  if (!name) return;
  await guard(api.call('create_collection', { name, parent: parent.id }), 'Couldn’t create the collection', { sub: SAVE_FAIL });
  await refreshMeta();
  Coverflow.refresh();
  if (Grid.el) {
    Grid.shelfHtml = null;
    Grid.renderShelf();
  }
}
