/* ==========================================================================
   Views: refreshMeta, refreshAll, setView, loadView, currentQuery, searchFor,
   the Tags and whiteboards pages, and the tag and group menus
   ========================================================================== */

// Counts every workspace switch: lists asked for before one answer for the
// workspace left, whose ids name other rows in the one open now.
let listsGen = 0;

// Marks the workspace open now: the answer is false once a switch has landed
// since.
function workspaceOpenMark() {
  const gen = listsGen;
  return () => gen === listsGen;
}

// Marks the workspace open now: the answer is false once a switch has begun
// or landed since, so what was read before it (saves, a collection's
// pictures) is the workspace left's and must not be shown or acted on.
function workspaceMark() {
  const open = workspaceOpenMark();
  return () => open() && !switchingLibrary;
}

// A read that waits for the user or for a slow answer before it acts goes
// through here: it fails with WorkspaceLeft when a switch has begun or
// landed since it was asked, as what it read (ids, counts) is then the
// workspace left's.
async function readHere(cmd, args) {
  const here = workspaceMark();
  const answer = await api.call(cmd, args);
  if (!here()) throw new WorkspaceLeft(cmd, true);
  return answer;
}

// Numbers the reads of the lists, and the last one drawn: answers come back
// in any order, and one asked before the lists on screen were read is older
// than they are.
let metaAsked = 0;
let metaDrawn = 0;

async function refreshMeta() {
  const gen = listsGen;
  const n = ++metaAsked;
  const [counts, collections, boards, tags, libraries] = await Promise.all([
    api.call('counts'),
    api.call('list_collections'),
    api.call('list_boards'),
    api.call('list_tags'),
    api.call('list_libraries'),
  ]);
  // Read of a workspace left since: what awaits it was meant for that one.
  if (gen !== listsGen) throw new WorkspaceLeft('list_collections');
  // Overtaken by a newer read already drawn: what awaits this one finds
  // lists at least as new.
  if (n < metaDrawn) return;
  metaDrawn = n;
  S.listsRead = true;
  S.counts = counts;
  S.collections = collections;
  S.boards = boards;
  S.tags = tags;
  S.libraries = libraries;
  // The palette's cached tag list belongs to the tags it was read with.
  delete S.allTags;
  renderChrome();
  Board.refillLib();
}

// Reads the lists of a workspace whose lists the page does not hold (after a
// switch or a start whose first read failed). A failure leaves the view empty
// and says so on a card whose button reads again and fills the view.
async function readLists() {
  try {
    await refreshMeta();
  } catch (err) {
    console.error(err);
    const lib = S.libraries.find((l) => l.current);
    showError(err, lib ? `Couldn’t read “${lib.name}”` : 'Couldn’t read this workspace', {
      sub: 'Its saves, collections and whiteboards couldn’t be read. Try again.',
      retry: () => settle(fillView()),
    });
    throw err;
  }
}

// Draws the view afresh, reading the lists first when they are not held.
async function fillView() {
  if (!S.listsRead) await readLists();
  await loadView({ fresh: true });
}

// Another workspace has just been opened: its ids name other rows, so
// everything shown or held of the one left goes at once, before anything is
// read: the viewer, menus, dialogs, the palette, the selection, the view and
// its lists, and answers still on their way for them.
function leaveWorkspaceView(lib) {
  if (Viewer.isOpen) Viewer.close(true);
  Menu.close();
  closeDialog();
  Palette.close();
  Compact.update(0);
  listsGen++;
  loadSeq++;
  // The list names the workspace open (one just created too) until it is read.
  if (!S.libraries.some((l) => l.id === lib.id)) S.libraries.push({ ...lib });
  for (const l of S.libraries) l.current = l.id === lib.id;
  S.listsRead = false;
  S.counts = { all: 0, unsorted: 0, trash: 0 };
  S.collections = [];
  S.boards = [];
  S.tags = [];
  delete S.allTags;
  enterView({ kind: 'all' });
  S.color = null;
  const view = $('#view');
  view.replaceChildren();
  view._groups = null;
  document.body.classList.remove('cf-mode');
  renderChrome();
  // The settings sheet's page (its tags, say) is read again for this workspace.
  if (Settings.el) Settings.go(Settings.page);
}

async function refreshAll() {
  await refreshMeta();
  await loadView();
}

function currentQuery() {
  const v = S.view;
  return {
    view: v.kind,
    collectionId: v.kind === 'collection' ? v.id : null,
    tag: v.kind === 'tag' ? v.name : null,
    search: S.search || null,
    color: S.color,
    sort: S.sort,
  };
}

function setSearchText(text) {
  S.search = text;
  $('#search').value = text;
}

// Every change of view passes here: the selection and the saves and tiles of
// the view left go at once, so that nothing acts on them under the new view
// while its list is on its way. A search is of the whole library (its
// results are counted there), so it is All's only: any other view ends it
// rather than filter its saves unseen.
function enterView(view) {
  clearSelection();
  S.view = view;
  if (view.kind !== 'all' && S.search) setSearchText('');
  Grid.dropList();
}

async function setView(view) {
  if (Viewer.isOpen) Viewer.close(true);
  Compact.update(0);
  Menu.close();
  enterView(view);
  S.color = null;
  renderChrome();
  await fillView();
}

function teardownBoard() {
  Board.teardown().catch((e) => console.error(e));
}

// Every call is numbered; only the newest call's answer is drawn, so a late
// answer for an earlier view, sort or search never shows under the new one.
let loadSeq = 0;

// `listing`, when given, is a list_items answer already asked for ({ query,
// items: promise }); it is used when the view's query is still that one.
async function loadView({ fresh = false, listing = null } = {}) {
  const seq = ++loadSeq;
  const v = S.view;
  const view = $('#view');
  if (v.kind !== 'collections') document.body.classList.remove('cf-mode');
  if (v.kind === 'board') {
    Grid.teardown();
    view._groups = null;
    await Board.open(v.id);
  } else if (v.kind === 'tags') {
    teardownBoard();
    Grid.teardown();
    renderTagsPage();
  } else if (v.kind === 'collections' || v.kind === 'boards') {
    teardownBoard();
    Grid.teardown();
    if (v.kind === 'collections') {
      view._groups = null;
      Coverflow.render();
    } else {
      renderGroupsPage();
    }
    document.body.classList.toggle('cf-mode', v.kind === 'collections');
  } else {
    teardownBoard();
    const query = currentQuery();
    const asked = listing && JSON.stringify(listing.query) === JSON.stringify(query)
      ? listing.items : api.call('list_items', { query });
    const items = await guard(asked, 'Couldn’t load your saves',
      { sub: 'Try again. If it keeps happening, restart zelvo.' }).catch((err) => {
      if (seq === loadSeq) Grid.listFailed();
      throw err;
    });
    if (seq !== loadSeq) return;
    Grid.render(items, { fresh });
  }
  if (seq !== loadSeq) return;
  renderChrome();
}

async function searchFor(q) {
  setSearchText(String(q == null ? '' : q).trim());
  clearSelection();
  if (S.view.kind !== 'all') enterView({ kind: 'all' });
  renderChrome();
  await loadView({ fresh: true });
}

/* ---- the card pages ---- */

// Draws a card page into #view unless it already shows the same signature.
// Cards already shown (same key attribute) keep still; a first draw fades in.
function drawCardPage(kind, sig, html) {
  const view = $('#view');
  const prev = view._groups;
  if (prev && prev.sig === sig && view.firstElementChild) return;
  const same = prev && prev.kind === kind && view.firstElementChild;
  const old = same ? view.firstElementChild : null;
  const seen = new Set(old ? $$('[data-col], [data-tag], [data-board], [data-new]', old).map(cardKey) : []);
  const top = old ? old.scrollTop : 0;
  const scroller = document.createElement('div');
  scroller.className = 'scroller cards-page' + (same ? '' : ' fade-in');
  scroller.innerHTML = html;
  for (const card of $$('.card-grid > *', scroller)) if (seen.has(cardKey(card))) card.style.animation = 'none';
  scroller.addEventListener('click', onCardClick);
  scroller.addEventListener('contextmenu', onCardContext);
  view.replaceChildren(scroller);
  scroller.scrollTop = top;
  view._groups = { kind, sig };
}

const cardKey = (el) => ['col', 'tag', 'board', 'new'].map((k) => el.dataset[k] || '').join('|');

function renderTagsPage() {
  const order = tagSort();
  const tags = S.tags.slice().sort(TAG_ORDER[order]);
  const sig = 'tags:' + order + ':' + JSON.stringify(tags);
  let html;
  if (tags.length) {
    const card = (t, i) => folderCard(t, i, `data-tag="${esc(t.name)}"`, '#' + t.name);
    html = '<div class="card-grid">' + tags.map(card).join('') + '</div>';
  } else {
    html = '<div class="empty">' + emptyFolder()
      + '<h2>No tags yet</h2><p>Tag a save and it gets a folder here. Select saves and choose <b>Add tag</b>, or add one in the image info.</p></div>';
  }
  drawCardPage('tags', sig, html);
}

function renderGroupsPage(kind = 'boards') {
  const sig = kind + ':' + JSON.stringify(S.boards);
  let html;
  if (S.boards.length) {
    html = '<div class="card-grid">'
      + newCard('Create whiteboard', 'data-new="board"')
      + S.boards.map((b, i) => boardCard(b, i + 1)).join('')
      + '</div>';
  } else {
    html = '<div class="empty">' + emptyNote()
      + '<h2>Lay ideas out freely</h2><p>A whiteboard is an open canvas. Drop saves onto it, move them around, and zoom in and out.</p>'
      + `<button type="button" class="btn-primary empty-btn" data-new="board">${icon('plus')}<span>Create whiteboard</span></button></div>`;
  }
  drawCardPage(kind, sig, html);
}

/* ---- menus of the open tag and of a collection or whiteboard ---- */

function tagMenu(name) {
  const find = () => S.tags.find((t) => t.name === name);
  return [
    { label: 'Rename…', icon: 'edit', action: () => settle(renameTag(find())) },
    { label: 'Manage tags…', icon: 'gear', action: () => settle(Settings.open('tags')) },
    '-',
    { label: 'Delete tag…', icon: 'trash', danger: true, action: () => settle(deleteTag(find())) },
  ];
}

async function renameTag(t) {
  if (!t) return;
  const answer = await askText({ title: 'Rename tag', value: t.name, max: 60 });
  if (answer == null) return;
  const v = answer.trim().replace(/^#+/, '').trim();
  if (!v || v === t.name) return;
  if (S.tags.some((x) => x.id !== t.id && x.name.toLowerCase() === v.toLowerCase())) {
    toast(`A tag called #${v} already exists`, { sub: 'Choose a different name.', art: 'none' });
    return;
  }
  await guard(api.call('rename_tag', { id: t.id, name: v }), 'Couldn’t rename the tag');
  await refreshMeta();
  await setView({ kind: 'tag', name: v });
}

// A tag's deletion pressed again while it asks or deletes (here or in
// Settings) joins that run: no second question, deletion or card.
const deletingTag = (t, run) => once('delete tag ' + t.id, run);

function deleteTag(t) {
  if (!t) return Promise.resolve();
  return deletingTag(t, () => deleteTagNow(t));
}

// The question before a tag's deletion. The tag goes from saves in the Trash
// too, which its listed count leaves out: they are counted and said apart.
function deleteTagQuestion(t) {
  const trashed = Number(t.trashed) || 0;
  const all = (Number(t.count) || 0) + trashed;
  let where = '';
  if (trashed === all && all) where = ' in the Trash';
  else if (trashed) where = `, ${trashed} of them in the Trash`;
  return {
    title: `Delete #${t.name}?`,
    message: `It’ll be removed from ${plural(all, 'save')}${where}. The saves themselves stay.`,
    confirm: 'Delete tag',
  };
}

async function deleteTagNow(t) {
  const ok = await askConfirm(deleteTagQuestion(t));
  if (ok !== true) return;
  await guard(api.call('delete_tag', { id: t.id }), 'Couldn’t delete the tag');
  Sound.play('delete');
  toast(`Deleted #${t.name}`, { sub: 'The saves themselves stay.', art: 'binEmpty' });
  await refreshMeta();
  await setView({ kind: 'tags' });
}

// Only an open board can be fitted: from its card it opens first, and shows
// fitted at once.
async function fitBoard(g) {
  const open = () => S.view.kind === 'board' && S.view.id === g.id && Board.loadedId === g.id && !!Board.root;
  const was = open();
  if (!was) await setView({ kind: 'board', id: g.id, name: g.name });
  if (open()) Board.fit(was);
}

function groupMenu(kind, id) {
  const isCol = kind === 'collection';
  const find = () => (isCol ? S.collections : S.boards).find((g) => g.id === id);
  // Each entry acts on the group as it is when chosen; a vanished one does nothing.
  const act = (fn) => () => { const g = find(); if (g) settle(fn(g)); };
  return [
    { label: 'Rename…', icon: 'edit', action: act((g) => renameGroup(kind, g)) },
    isCol && { label: 'Change cover…', icon: 'image', action: act((g) => chooseCover(g)) },
    isCol && { label: 'Create subcollection…', icon: 'folderPlus', action: act((g) => createSubCollection(g)) },
    !isCol && { label: 'Stickers…', icon: 'smile', action: act((g) => chooseStickers(g)) },
    !isCol && { label: 'Fit to screen', icon: 'fit', action: act((g) => fitBoard(g)) },
    '-',
    {
      label: isCol ? 'Delete collection' : 'Delete whiteboard',
      icon: 'trash',
      danger: true,
      action: act((g) => deleteGroup(kind, g)),
    },
  ].filter(Boolean);
}
