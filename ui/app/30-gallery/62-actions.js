/* ==========================================================================
   Item actions: tagItems (with pickTag), addToCollection, moveToCollection,
   removeFromCollection, addToBoard, trashItems, restoreItems, deleteForever,
   emptyTrash, exportItems
   Each awaits its command before its sound, toast and refresh.
   ========================================================================== */

// A command through guard. When it fails the page is read again before the
// failure goes on: commands over a list stop at the first failing id and keep
// what ran before it, so the screen must show what the library now holds.
// Answered once another workspace is open, it ends there too: its card, its
// Undo and the names it would look up belong to the workspace left.
async function act(promise, title, opts) {
  const open = workspaceOpenMark();
  try {
    const answer = await guard(promise, title, opts);
    if (!open()) throw new WorkspaceLeft('its command', true);
    return answer;
  } catch (err) {
    settle(refreshAll());
    throw err;
  }
}

const groupOf = (kind, id) => (kind === 'board' ? S.boards : S.collections).find((g) => g.id === id);
const quoted = (name) => '“' + name + '”';

/* ---- tags ---- */

// The rows of the tag picker for the typed text: tags whose name holds the
// query (the one with exactly that name first), and a row to create it when
// no tag has exactly that name.
function tagRows(tags, text) {
  const q = String(text).trim().replace(/^#+/, '').trim();
  const lq = q.toLowerCase();
  const rows = exactFirst(tags.filter((t) => String(t.name).toLowerCase().includes(lq)).map((t) => ({ tag: t })),
    (r) => String(r.tag.name).toLowerCase() === lq);
  if (q && !tags.some((t) => String(t.name).toLowerCase() === lq)) rows.push({ create: q });
  return rows;
}

function pickTag(ids) {
  const tags = S.tags.slice().sort(TAG_ORDER.recent);
  const chosen = ids.map((id) => S.items.find((it) => it.id === id));
  const allHave = (name) => {
    const ln = String(name).toLowerCase();
    return chosen.length > 0 && chosen.every((it) => it && (it.tags || []).some((t) => String(t).toLowerCase() === ln));
  };
  const title = ids.length > 1 ? 'Tag ' + plural(ids.length, 'save') : 'Add tag';
  return showModal(
    dialogHead(title)
      + `<input class="dialog-field" type="text" spellcheck="false" autocomplete="off" maxlength="${NAME_MAX}" placeholder="Search or create a tag">`
      + '<div class="pick-list tag-pick" role="listbox"></div>',
    (card, close) => {
      const field = $('.dialog-field', card);
      const list = $('.pick-list', card);
      pickerList(field, list, {
        rowsFor: (text) => tagRows(tags, text),
        empty: 'Type a name to create your first tag.',
        choose: (row) => {
          if (row) close(row.tag ? row.tag.name : row.create);
        },
        fill: (b, row) => {
          if (row.create) {
            b.innerHTML = '<span class="pick-cover plus">' + icon('plus') + '</span>'
              + `<span class="pick-name">Create “#${esc(row.create)}”</span>`;
            return;
          }
          const t = row.tag;
          const name = document.createElement('span');
          name.className = 'pick-name';
          name.innerHTML = '<span class="pick-hash">#</span>';
          name.append(String(t.name));
          b.append(pickCover(t.covers && t.covers[0]), name);
          if (allHave(t.name)) {
            b.insertAdjacentHTML('beforeend', icon('check'));
            b.lastElementChild.classList.add('pick-tick');
          }
          const count = document.createElement('span');
          count.className = 'pick-count';
          count.textContent = String(t.count == null ? '' : t.count);
          b.append(count);
        },
      });
    },
  );
}

async function tagItems(ids) {
  const name = await pickTag(ids);
  if (!name) return;
  await act(api.call('add_tag', { itemIds: ids, name }), 'Couldn’t add the tag');
  Sound.play('add');
  clearSelection();
  toast('Tagged ' + plural(ids.length, 'save'), { sub: '#' + name, art: 'none' });
  await refreshAll();
}

/* ---- collections and whiteboards ---- */

async function addToCollection(ids) {
  const id = await pickGroup('collection');
  if (id == null) return;
  await act(ColHistory.addTo(id, ids), addFail('collection', id));
  Sound.play('add');
  await refreshMeta();
  clearSelection();
  const c = groupOf('collection', id);
  toast('Added ' + plural(ids.length, 'save') + ' to ' + quoted(c ? c.name : 'collection'), {
    art: 'folder',
    action: { label: 'Open collection', fn: () => settle(setView({ kind: 'collection', id, name: c ? c.name : '' })) },
  });
  if (S.view.kind === 'all' || S.view.kind === 'unsorted') await loadView();
}

function openCollectionName() {
  const v = S.view;
  if (v.name) return String(v.name);
  const c = groupOf('collection', v.id);
  return c ? c.name : 'collection';
}

async function moveToCollection(ids) {
  const from = S.view.id;
  const fromName = openCollectionName();
  const id = await pickGroup('collection');
  if (id == null || id === from) return;
  // Answered once another workspace is open, the ids name its collections.
  const here = workspaceMark();
  // Undo takes the saves out only of what the move put them in: those
  // already there stay. Unknown (the list failed) counts as already there;
  // a workspace left meanwhile ends the move.
  const there = await readHere('list_items', { query: { view: 'collection', collectionId: id, sort: 'newest' } })
    .then((list) => new Set(list.map((it) => it.id)), (err) => {
      if (err instanceof WorkspaceLeft) throw err;
      return null;
    });
  const added = there ? ids.filter((x) => !there.has(x)) : [];
  await act(ColHistory.addTo(id, ids), addFail('collection', id));
  if (!here()) return;
  await act(api.call('remove_from_collection', { id: from, itemIds: ids }), 'Couldn’t remove from the collection');
  Sound.play('add');
  clearSelection();
  const c = groupOf('collection', id);
  toast('Moved ' + plural(ids.length, 'save') + ' to ' + quoted(c ? c.name : 'collection'), {
    art: 'folder',
    timeout: 6000,
    action: {
      label: 'Undo',
      // `open`: whether this workspace is still open; after a switch no step
      // goes to the other one and nothing is said to have moved.
      fn: async (open) => {
        try {
          await api.call('add_to_collection', { id: from, itemIds: ids });
          if (added.length && open()) await api.call('remove_from_collection', { id, itemIds: added });
          if (open()) toast('Moved ' + plural(ids.length, 'save') + ' back to ' + quoted(fromName), { art: 'none' });
        } catch (e) { /* an undo step reports nothing */ }
        settle(refreshAll());
      },
    },
  });
  await refreshAll();
}

function removeFromCollection(ids) {
  return onceForSaves('uncollect ' + S.view.id, ids, () => uncollectNow(ids));
}

async function uncollectNow(ids) {
  const from = S.view.id;
  const name = openCollectionName();
  const here = workspaceMark();
  await act(api.call('remove_from_collection', { id: from, itemIds: ids }), 'Couldn’t remove from the collection');
  // Answered once another workspace is open: its Undo would act there.
  if (!here()) return;
  clearSelection();
  toast('Removed ' + plural(ids.length, 'save') + ' from ' + quoted(name), {
    art: 'none',
    timeout: 6000,
    action: {
      label: 'Undo',
      fn: async (open) => {
        try {
          await api.call('add_to_collection', { id: from, itemIds: ids });
          if (open()) toast('Moved ' + plural(ids.length, 'save') + ' back', { art: 'none' });
        } catch (e) { /* an undo step reports nothing */ }
        settle(refreshAll());
      },
    },
  });
  await refreshAll();
}

async function addToBoard(ids) {
  const id = await pickGroup('board');
  if (id == null) return;
  await act(Board.placeOn(id, ids), addFail('board', id));
  await refreshMeta();
  clearSelection();
  const b = groupOf('board', id);
  toast('Added ' + plural(ids.length, 'save') + ' to ' + quoted(b ? b.name : 'whiteboard'), {
    action: { label: 'Open whiteboard', fn: () => settle(setView({ kind: 'board', id, name: b ? b.name : '' })) },
  });
}

/* ---- Trash ---- */

// "1 save was deleted forever", "2 saves were deleted forever"
const goneForever = (n) => plural(n, 'save') + (n === 1 ? ' was' : ' were') + ' deleted forever';

// restore_items, read the one way every caller relies on: `back`, the saves
// that are in the gallery now; `gone`, how many of those asked for were
// deleted forever while they waited in the Trash (the automatic sweep, the
// deck, another window). `run` wraps the call (act, with its failure card);
// null when it failed and `run` let that pass.
async function restoreSaves(ids, run) {
  const answer = await run(api.call('restore_items', { ids }));
  if (answer == null) return null;
  const asked = new Set(ids);
  const back = Array.isArray(answer) ? [...new Set(answer)].filter((id) => asked.has(id)) : [];
  return { back, gone: asked.size - back.length };
}

// The card for a restore of which nothing came back.
function allGoneCard(gone) {
  toast(goneForever(gone), { sub: (gone === 1 ? 'It' : 'They') + ' can’t be brought back.', art: 'none', error: true });
}

function trashItems(ids) {
  return onceForSaves('trash', ids, () => trashNow(ids));
}

async function trashNow(ids) {
  if (!ids || !ids.length) return;
  await act(api.call('trash_items', { ids }), 'Couldn’t move to Trash', { retry: () => settle(trashItems(ids)) });
  Sound.play('delete');
  clearSelection();
  toast('Moved ' + plural(ids.length, 'save') + ' to Trash', {
    art: 'binFull',
    timeout: 6000,
    action: {
      label: 'Undo',
      fn: async (open) => {
        const one = ids.length === 1;
        let r;
        try {
          r = await restoreSaves(ids, (p) => act(p, 'Couldn’t undo', {
            sub: (one ? 'The save is' : 'The saves are') + ' still in Trash. You can restore ' + (one ? 'it' : 'them') + ' there.',
          }));
        } catch (e) {
          return;
        }
        if (open() && !r.back.length) allGoneCard(r.gone);
        else if (open()) toast('Moved ' + plural(r.back.length, 'save') + ' back', { sub: r.gone ? goneForever(r.gone) : undefined, art: 'none' });
        settle(refreshAll());
      },
    },
  });
  await refreshAll();
}

function restoreItems(ids) {
  return onceForSaves('restore', ids, () => restoreNow(ids));
}

async function restoreNow(ids) {
  if (!ids || !ids.length) return;
  // The card's thumbnails come from the lists shown as the restore begins.
  const shown = new Map([...(Viewer.list || []), ...S.items].map((it) => [it.id, it]));
  const r = await restoreSaves(ids, (p) => act(p, 'Couldn’t restore', { retry: () => settle(restoreItems(ids)) }));
  clearSelection();
  if (!r.back.length) {
    allGoneCard(r.gone);
    await refreshAll();
    return;
  }
  const back = r.back;
  notify({
    title: 'Restored to gallery',
    sub: plural(back.length, 'save') + (r.gone ? ' · ' + goneForever(r.gone) : ''),
    thumbs: back.filter((id) => shown.has(id)).slice(0, 2).map((id) => api.thumb(shown.get(id))),
    glyph: 'restore',
    timeout: 6000,
    actions: [{
      label: 'Undo',
      primary: true,
      fn: () => {
        api.call('trash_items', { ids: back }).catch(() => {}).then(() => settle(refreshAll()));
      },
    }],
  });
  await refreshAll();
}

// How many saves delete_forever deleted, from its answer.
const deletedCount = (answer, ids) => (Number.isInteger(answer) ? answer : new Set(ids).size);

function deleteForever(ids) {
  return onceForSaves('delete', ids, () => deleteNow(ids));
}

async function deleteNow(ids) {
  if (!ids || !ids.length) return;
  const one = ids.length === 1;
  const ok = await askConfirm({
    title: 'Delete ' + plural(ids.length, 'save') + ' forever?',
    message: (one ? 'It’ll' : 'They’ll') + ' be removed from your computer and can’t be recovered.',
    confirm: 'Delete forever',
  });
  if (ok !== true) return;
  const answer = await act(api.call('delete_forever', { ids }), 'Couldn’t delete ' + plural(ids.length, 'save'), {
    sub: 'zelvo couldn’t remove the files from your computer. Close any app that’s using them, then try again.',
  });
  // Only saves still in the Trash go: one brought back while the question
  // was up (the Undo of its move there) is kept and not counted.
  const asked = new Set(ids).size;
  const n = deletedCount(answer, ids);
  const kept = asked - n;
  if (n) {
    Sound.play('delete');
    toast('Deleted ' + plural(n, 'save') + ' forever', {
      sub: kept ? (kept === 1 ? 'The other save wasn’t' : `The other ${kept} saves weren’t`) + ' in the Trash any more.' : undefined,
      art: 'binEmpty',
    });
  } else {
    toast('Nothing was deleted', { sub: (asked === 1 ? 'The save isn’t' : 'These saves aren’t') + ' in the Trash any more.', art: 'none' });
  }
  clearSelection();
  await refreshAll();
}

// One emptying at a time: a second press while the first still asks or
// deletes would put a second dialog over it.
let emptyingTrash = null;

function emptyTrash() {
  if (!emptyingTrash) emptyingTrash = askEmptyTrash().finally(() => { emptyingTrash = null; });
  return emptyingTrash;
}

async function askEmptyTrash() {
  await guard(refreshMeta(), 'Couldn’t empty Trash');
  const n = S.counts.trash || 0;
  if (!n) {
    toast('Trash is already empty', { art: 'none' });
    return;
  }
  const ok = await askConfirm({
    title: 'Empty Trash?',
    message: plural(n, 'save') + ' will be deleted forever from your computer. This can’t be undone.',
    confirm: 'Empty Trash',
  });
  if (ok !== true) return;
  const again = async () => {
    await act(api.call('empty_trash'), 'Couldn’t empty Trash', { sub: plural(n, 'save') + ' ' + (n === 1 ? 'is' : 'are') + ' still there. Try again.' });
    toast('Emptied Trash', { art: 'binEmpty' });
    await refreshAll();
  };
  await act(api.call('empty_trash'), 'Couldn’t empty Trash', {
    sub: plural(n, 'save') + ' ' + (n === 1 ? 'is' : 'are') + ' still there. Try again.',
    retry: () => settle(again()),
  });
  Sound.play('empty');
  toast('Emptied Trash', { art: 'binEmpty' });
  await refreshAll();
}

/* ---- export ---- */

const EXPORT_CASES = {
  space: { title: 'Couldn’t export your saves', line: 'There isn’t enough space in that folder. Choose another location.' },
  access: { title: 'zelvo can’t write to that folder', line: 'Choose a different folder, or allow access in Settings.' },
};

async function exportItems(ids) {
  const n = await guard(api.call('export_items', { ids }), 'Couldn’t export your saves', { cases: EXPORT_CASES });
  // A folder dialog cancelled (0) is no export: the selection stays.
  if (n > 0) {
    clearSelection();
    toast('Exported ' + plural(n, 'save'), { art: 'plane' });
  }
  return n;
}
