/* ==========================================================================
   Settings page: Storage and data (size, automatic trash emptying, the
   Trash, export) and sweepTrash, which empties the Trash by age
   ========================================================================== */

const TRASH_DAYS = [
  { value: '0', label: 'Never' },
  { value: '7', label: 'After 7 days' },
  { value: '30', label: 'After 30 days' },
  { value: '90', label: 'After 90 days' },
];

// The choice is the workspace's own: another one's Trash is never emptied by it.
const trashDaysKept = workspaceStore('trash-days');

// Once one choice was kept for every workspace, under "trash-days" alone,
// made in whichever was open then. It stays only where that workspace is
// known, with one workspace; among several it is dropped, so that no
// workspace starts deleting without its own choice.
function carryOldTrashDays() {
  const old = store.get('trash-days', null);
  if (old === null || currentLibraryId() === null) return;
  store.del('trash-days');
  if (S.libraries.length === 1 && trashDaysKept.get(null) === null) trashDaysKept.set(old);
}

// The open workspace's choice, or "0" (never) for anything that is not one of them.
function trashDays() {
  carryOldTrashDays();
  const v = trashDaysKept.get('0');
  return TRASH_DAYS.some((d) => d.value === v) ? v : '0';
}

// The saves that have been in the Trash longer than `days` days, for the
// workspace open still when they are deleted.
async function trashOlderThan(days) {
  const items = await readHere('list_items', { query: { view: 'trash', sort: 'newest' } });
  const cut = Date.now() - days * DAY;
  return items.filter((it) => it.deletedAt && it.deletedAt < cut).map((it) => it.id);
}

// Deletes for good the saves that have been in the open workspace's Trash
// longer than the number of days chosen there. Quiet: a failure only reaches
// the console.
async function sweepTrash() {
  try {
    const days = Number(trashDays());
    if (!days) return 0;
    const ids = await trashOlderThan(days);
    if (!ids.length) return 0;
    await api.call('delete_forever', { ids });
    await refreshMeta();
    return ids.length;
  } catch (err) {
    console.error('trash sweep', err);
    return 0;
  }
}

Settings.pages.data = {
  async build() {
    const [st, counts] = await Promise.all([
      api.call('library_stats').catch(() => null),
      api.call('counts').catch(() => null),
    ]);
    const trash = counts && Number.isFinite(counts.trash) ? counts.trash : (S.counts && S.counts.trash) || 0;
    const sizeSub = st ? `Saves ${fmtBytes(st.images)} · thumbnails ${fmtBytes(st.thumbs)}` : '';
    const days = TRASH_DAYS.find((d) => d.value === trashDays());
    return setHead('Storage and data', 'Everything lives in one folder on this computer, and nothing is uploaded anywhere.')
      + '<div class="set-section">'
      + setRow('Workspace size', sizeSub,
        `<span class="set-figure">${esc(st ? fmtBytes(st.total) : '—')}</span>`
        + `<button type="button" class="set-btn sm" data-act="reveal">${icon('finder')}<span>Show in Files</span></button>`)
      + '</div><div class="set-section">'
      + setRow('Empty Trash automatically', 'Saves in Trash are deleted for good after this time, when zelvo opens.',
        `<button type="button" class="set-select" data-act="trash-days"><span>${esc(days.label)}</span>${setChevron()}</button>`)
      + (trash > 0
        ? `<div><button type="button" class="set-btn" data-act="empty">${icon('trash')}<span>${esc(`Empty Trash (${plural(trash, 'save')})`)}</span></button></div>`
        : `<div class="set-note">${icon('info')}<span>Trash is empty.</span></div>`)
      + '</div><div class="set-section">'
      + setRow('Export all saves', 'Copy every save in this workspace to a folder you choose, as regular files.',
        `<button type="button" class="set-btn sm" data-act="export">${icon('upload')}<span>Export…</span></button>`)
      + '</div>';
  },

  wire(page) {
    $('[data-act="reveal"]', page).addEventListener('click', () => settle(api.call('reveal_library')));
    const sel = $('[data-act="trash-days"]', page);
    setSelect(sel, TRASH_DAYS, trashDays, (v) => settle(this.chooseTrashDays(sel, v)));
    const empty = $('[data-act="empty"]', page);
    if (empty) {
      empty.addEventListener('click', () => {
        settle(Promise.resolve(emptyTrash()).then(() => { if (this.showing('data')) this.go('data'); }));
      });
    }
    $('[data-act="export"]', page).addEventListener('click', () => settle(this.exportAll()));
  },
};

// A choice of days is kept for the sweep when zelvo opens. Saves it would
// delete now are named and asked about first; declined, the old choice stays.
Settings.chooseTrashDays = async function chooseTrashDays(sel, v) {
  const lib = currentLibraryId();
  const days = Number(v);
  const ids = days ? await guard(trashOlderThan(days), 'Couldn’t change this setting') : [];
  if (ids.length) {
    const one = ids.length === 1;
    const ok = await askConfirm({
      title: 'Delete ' + plural(ids.length, 'save') + ' forever?',
      message: (one ? 'It has' : 'They have') + ` been in the Trash longer than ${days} days. `
        + (one ? 'It’ll' : 'They’ll') + ' be removed from your computer and can’t be recovered.',
      confirm: 'Delete forever',
    });
    if (ok !== true) return;
  }
  trashDaysKept.set(v, lib);
  $('span', sel).textContent = TRASH_DAYS.find((d) => d.value === v).label;
  if (!ids.length) return;
  const n = deletedCount(await guard(api.call('delete_forever', { ids }), 'Couldn’t delete ' + plural(ids.length, 'save'), { sub: RD_GONE }), ids);
  Sound.play('empty');
  toast('Deleted ' + plural(n, 'save') + ' forever', { art: 'binEmpty' });
  await refreshAll();
  if (this.showing('data')) this.go('data');
};

Settings.exportAll = async function exportAll() {
  const items = await guard(readHere('list_items', { query: { view: 'all', sort: 'newest' } }), 'Couldn’t load your saves');
  if (!items.length) {
    toast('Nothing to export yet', { art: 'none' });
    return;
  }
  await exportItems(items.map((it) => it.id));
};
