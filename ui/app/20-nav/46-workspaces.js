/* ==========================================================================
   Workspaces: the gear menu, libStack, switchLibrary, createLibrary
   ========================================================================== */

// Three stacked squares from a workspace's first three covers, painted in
// reverse so the newest cover lies on top.
function libStack(lib, small = false) {
  const covers = (lib.covers || []).slice(0, 3);
  const squares = [2, 1, 0].map((i) => {
    const file = covers[i];
    const src = file ? safeSrc(api.libCover(lib.id, file)) : '';
    return '<i class="ls-sq">' + (src ? `<img src="${esc(src)}" alt="" draggable="false" decoding="async">` : '') + '</i>';
  });
  return `<span class="lib-stack${small ? ' sm' : ''}${covers.length ? '' : ' blank'}">${squares.join('')}</span>`;
}

const wsBtn = $('#btn-settings');

async function openWorkspaceMenu() {
  if (!Menu.el.hidden && Menu.owner === wsBtn) {
    Menu.close();
    return;
  }
  try {
    S.libraries = await api.call('list_libraries');
  } catch (err) {
    console.error(err);
    return;
  }
  const libs = S.libraries;
  const labels = nameLabels(libs);
  const cur = libs.find((l) => l.current) || libs[0];
  const entries = [
    cur && {
      raw: libStack(cur) + `<span class="ws-head-text"><b>${esc(cur.name)}</b><span>${esc(plural(cur.count || 0, 'save'))}</span></span>`,
      cls: 'ws-head',
      action: () => settle(Settings.open('general')),
    },
    '-',
    { label: 'Settings', icon: 'gear', action: () => settle(Settings.open()) },
    { label: 'Keyboard shortcuts', icon: 'keyboard', action: () => settle(showShortcuts()) },
    '-',
    { heading: 'Workspaces' },
    ...libs.map((l) => ({
      raw: libStack(l, true) + `<span class="ws-name">${groupLabelHtml(labels.get(l.id))}</span>` + (l.current ? icon('check') : ''),
      cls: 'ws-row' + (l.current ? ' current' : ''),
      action: () => settle(switchLibrary(l)),
    })),
    { label: 'Create workspace', icon: 'plus', action: () => settle(createLibrary()) },
  ];
  wsBtn.classList.add('open');
  Menu.open(0, 0, entries, { anchor: wsBtn, align: 'left', cls: 'ws-menu', onClose: () => wsBtn.classList.remove('open') });
}

wsBtn.addEventListener('click', () => settle(openWorkspaceMenu()));

// A switch asked while another is under way is ignored: the lists the page
// shows would belong to one library while the other is being opened.
let switchingLibrary = false;

async function switchLibrary(lib) {
  const cur = S.libraries.find((l) => l.current);
  if (lib.current || (cur && cur.id === lib.id) || switchingLibrary) return;
  switchingLibrary = true;
  try {
    await switchLibraryNow(lib);
  } finally {
    switchingLibrary = false;
  }
}

// The start could not open the workspace that was current and opened another:
// a card names the one left unopened until it is closed.
async function tellUnopenedLibrary() {
  const failed = await api.call('unopened_library');
  if (!failed) return;
  const open = S.libraries.find((l) => l.current);
  const instead = open ? `, so zelvo opened “${open.name}” instead` : '';
  toast(`Couldn’t open “${failed.name}”`, {
    sub: `Its data can’t be read${instead}. Its files were left as they are.`,
    error: true,
    timeout: 0,
  });
}

async function switchLibraryNow(lib) {
  // What the page still has to write for this workspace is sent now, while
  // its ids still mean this workspace's rows: the viewer panel's edits, and a
  // whiteboard's pending changes and those that failed. The deck's decisions
  // belong to it too.
  if (Viewer.isOpen) Viewer.close(true);
  Rediscover.remove();
  await Promise.all([Viewer.flushPanel(), Board.leaveWorkspace()]);
  // From here the native side may open the other workspace at any moment:
  // nothing of this one may be sent, so the cards' buttons for it go now.
  leaveWorkspaceCards();
  SwitchGate.close();
  try {
    await guard(api.call('switch_library', { id: lib.id }), `Couldn’t open “${lib.name}”`,
      { sub: 'Its folder may have been moved or deleted. Check that it’s still on your computer.' });
  } catch (err) {
    SwitchGate.open(false);
    Board.stayInWorkspace();
    if (S.view.kind === 'board') settle(loadView());
    throw err;
  }
  SwitchGate.open(true);
  Board.leftWorkspace();
  // Cards made while the switch was under way are about the workspace left too.
  leaveWorkspaceCards();
  leaveWorkspaceImports();
  Grid.teardown();
  setSearchText('');
  leaveWorkspaceView(lib);
  toast(`Switched to “${lib.name}”`, { art: 'none' });
  // A failed read is told on its own card; the switch itself went through.
  await fillView().catch(() => {});
}

// The card for a name the native side refused as another workspace's.
const nameTakenCase = (title, name) => ({
  taken: { title, line: `A workspace called “${name}” already exists. Choose a different name.` },
});

async function createLibrary() {
  const name = await askText({
    title: 'Create workspace',
    placeholder: 'Name',
    confirm: 'Create',
    max: NAME_MAX,
    note: `Up to ${NAME_MAX} characters. Each workspace keeps its own saves, collections, and whiteboards.`,
  });
  if (name == null) return;
  const title = 'Couldn’t create the workspace';
  const id = await guard(api.call('create_library', { name }), title, { sub: SAVE_FAIL, cases: nameTakenCase(title, name) });
  await switchLibrary({ id, name, current: false });
  toast(`Created workspace “${name}”`, { art: 'none' });
}
