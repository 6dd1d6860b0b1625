/* ==========================================================================
   Import: importTarget, importFromDialog, importFromLink, downloadLink,
   pasteFromClipboard, importPaths, afterImport, machineName, shownTitle,
   linkName
   Every import on the page starts here and ends in afterImport's one card.
   ========================================================================== */

// The card of a running batch import (two or more files), or null.
let importNote = null;
// Import commands the page started and has not had answered yet. Their batch
// card is theirs to finish (afterImport); a batch that none of them owns is
// closed by its own last progress event.
let importsOwned = 0;

async function ownedImport(promise) {
  importsOwned++;
  try {
    return await promise;
  } finally {
    importsOwned--;
  }
}

const RESULT_CARD_MS = 6500;
const NOTHING_TO_ADD = ['Nothing to add', 'We couldn’t find anything to save there. Try an image, a GIF, or a link.'];

function importTarget() {
  return S.view.kind === 'collection' ? S.view.id : null;
}

// A batch that ends without a result (a failed command) must not leave its
// card and the top bar's line waiting forever.
function endBatch() {
  const note = importNote;
  importNote = null;
  if (note) note.dismiss();
  hideImportProgress();
}

function hideImportProgress() {
  const line = $('#progress');
  line.classList.remove('on');
  line.firstElementChild.style.width = '0%';
}

// Runs an import command; on failure the batch is ended and guard's card shows.
async function importCall(promise, title, cases) {
  try {
    return await guard(ownedImport(promise), title, { cases });
  } catch (err) {
    endBatch();
    throw err;
  }
}

// Through once: a held Ctrl+O or a double click opens one file dialog.
function importFromDialog(e) {
  return once('import-dialog', importChosen, e);
}

async function importChosen() {
  const at = S.view;
  const res = await importCall(api.call('pick_and_import', { collectionId: importTarget() }),
    'Couldn’t add these saves', IMPORT_CASES);
  await afterImport(res, at);
}

async function importPaths(paths) {
  const at = S.view;
  const res = await importCall(api.call('import_paths', { paths, collectionId: importTarget() }),
    'Couldn’t add these saves', IMPORT_CASES);
  if (res && !(res.added || []).length && !(res.duplicates || []).length && !(res.failed || []).length) {
    toast(NOTHING_TO_ADD[0], { sub: NOTHING_TO_ADD[1], art: 'none' });
  }
  await afterImport(res, at);
}

/* ---- titles and link names ---- */

// The page's copy of the rule for titles a machine made up (camera counters,
// hashes, random ids): such a title is shown as empty.
function machineName(text) {
  const t = String(text == null ? '' : text).trim();
  if (!t) return true;
  const c = t.replace(/[-_. ]/g, '');
  if (c.length >= 16 && /^[0-9a-f]+$/i.test(c)) return true;
  if (c.length >= 8 && /^[0-9]+$/.test(c)) return true;
  if (!/[\s\-_.]/.test(t) && c.length >= 20 && /^[A-Za-z0-9]+$/.test(c) && /[A-Za-z]/.test(c)) {
    const digits = c.replace(/[^0-9]/g, '').length;
    if (digits * 5 >= c.length) return true;
  }
  return false;
}

function shownTitle(it) {
  const t = it && it.title != null ? String(it.title) : '';
  return machineName(t) ? '' : t;
}

function linkName(link) {
  let u;
  try {
    u = new URL(link);
  } catch (e) {
    return link;
  }
  const segs = u.pathname.split('/').filter(Boolean);
  if (segs.length) {
    let name;
    try {
      name = decodeURIComponent(segs[segs.length - 1]);
    } catch (e) {
      return link;
    }
    if (name && name.length <= 60) return name;
  }
  return u.host;
}

/* ---- links ---- */

async function importFromLink(prefill = '') {
  const text = await askText({
    title: 'Add from link',
    message: 'Paste a link to an image or a page. zelvo saves the page’s preview.',
    value: prefill,
    placeholder: 'https://',
    confirm: 'Add',
  });
  if (text == null) return;
  await downloadLink(/^https?:\/\//i.test(text) ? text : 'https://' + text);
}

// The share of a download done, when the server may not have told its size.
function linkProgress(done, total) {
  if (typeof total === 'number' && total !== 0) return done / total;
  return Math.min(0.9, done / (done + 400 * 1024));
}

// Each download's progress events carry the token its call gave, so two
// downloads at once each move only their own card.
let linkDownloads = 0;

async function downloadLink(link) {
  const at = S.view;
  let cancelled = false;
  const token = 'link-' + ++linkDownloads;
  const card = notify({
    title: 'Downloading from link…',
    sub: linkName(link),
    art: 'sheet:IMAGE',
    progress: 0,
    percent: true,
    timeout: 0,
    actions: [{ label: 'Undo', fn: () => { cancelled = true; } }],
  });
  const onProgress = ({ payload }) => {
    if (cancelled || !payload || payload.token !== token) return;
    const { done = 0, total = null } = payload;
    const known = typeof total === 'number' && total !== 0;
    card.update({
      progress: linkProgress(done, total),
      sub: known ? fmtBytes(done) + ' of ' + fmtBytes(total) : fmtBytes(done),
    });
  };
  let off = null;
  let res;
  try {
    // Inside the try: a listener that cannot be attached must not leave the card up.
    off = await api.on('link-progress', onProgress);
    res = await guard(ownedImport(api.call('import_url', { url: link, collectionId: importTarget(), token })),
      'Couldn’t download from this link', { cases: { ...IMPORT_CASES, ...LINK_CASES } });
  } catch (err) {
    card.dismiss();
    return;
  } finally {
    if (typeof off === 'function') off();
  }
  if (cancelled) {
    const ids = ((res && res.added) || []).map((it) => it.id);
    if (ids.length) {
      await api.call('trash_items', { ids }).catch((e) => console.error(e));
      await refreshAll().catch((e) => console.error(e));
    }
    return;
  }
  card.dismiss();
  await afterImport(res, at);
}

/* ---- the clipboard, through the native side ---- */

// Through once: a held Ctrl+V pastes once.
function pasteFromClipboard(e) {
  return once('paste', pasteNow, e);
}

async function pasteNow() {
  const at = S.view;
  let res;
  try {
    res = await ownedImport(api.call('paste_clipboard', { collectionId: importTarget() }));
  } catch (err) {
    console.warn(err);
    endBatch();
    if (errKind(err) === 'nopaste') {
      toast('Nothing to paste', { sub: 'Copy an image or a link first, then paste again.', art: 'none' });
    } else {
      showError(err, 'Couldn’t paste', { cases: { ...IMPORT_CASES, ...LINK_CASES } });
    }
    return;
  }
  await afterImport(res, at);
}

/* ---- the ending of every import ---- */

const FAILURE_NAME = /^(.+?\.[A-Za-z0-9]{1,5}): (.*)$/s;

function splitFailure(text) {
  const m = FAILURE_NAME.exec(String(text));
  const f = m ? { name: m[1], reason: m[2] } : { name: null, reason: String(text) };
  f.kind = errKind(f.reason);
  return f;
}

// Title, sub-line and action of the result card of an import with failures.
function failureCard(fails, added, dup) {
  const failed = fails.length;
  const allUnsupported = fails.every((f) => f.kind === 'unsupported');
  if (added + dup > 0) {
    const rest = added + dup;
    return {
      title: `Couldn’t add ${failed} of ${added + dup + failed} files`,
      sub: `The other ${rest} ${rest === 1 ? 'was' : 'were'} added.`
        + (allUnsupported ? ` The rest ${failed === 1 ? 'isn’t a type' : 'aren’t a type'} zelvo can read.` : ''),
    };
  }
  const first = fails[0];
  const known = IMPORT_CASES[first.kind] || LINK_CASES[first.kind];
  if (known) return { title: known.title, sub: known.line };
  if (failed > 1) {
    return {
      title: `Couldn’t add ${failed} files`,
      sub: allUnsupported ? `zelvo can’t read these types of files. It supports ${FORMATS}.` : TRY_AGAIN,
    };
  }
  if (first.kind === 'unsupported') {
    return { title: `Couldn’t add “${first.name || ''}”`, sub: `zelvo can’t read this type of file. It supports ${FORMATS}.` };
  }
  if (first.kind === 'missing') {
    return {
      title: `Couldn’t find “${first.name || ''}”`,
      sub: 'It may have been moved or deleted. Choose the file again.',
      action: { label: 'Choose file…', fn: () => settle(importFromDialog()) },
    };
  }
  if (first.name) {
    return { title: `Couldn’t open “${first.name}”`, sub: 'The file may be damaged. Try opening it in another app, then add it again.' };
  }
  return { title: 'Couldn’t add this save', sub: TRY_AGAIN };
}

// True while a card is on screen: one the user closed is gone for good.
const noteShown = (note) => !!note && note.el.isConnected && !note.el.classList.contains('out');

// `at`: the view the import started in. Its board gets the pictures and its
// collection is named, whatever view is open when the import ends.
async function afterImport(res, at = S.view) {
  const batch = noteShown(importNote) ? importNote : null;
  importNote = null;
  hideImportProgress();
  if (!res) {
    if (batch) batch.dismiss();
    return;
  }
  const addedItems = res.added || [];
  const dups = res.duplicates || [];
  const fails = (res.failed || []).map(splitFailure);
  const added = addedItems.length;
  const dup = dups.length;
  const ids = [...addedItems.map((it) => it.id), ...dups];
  if (!ids.length && !fails.length) {
    if (batch) batch.dismiss();
    return;
  }

  const v = at;
  if (v.kind === 'board' && ids.length) {
    // A board that refuses the pictures must not keep the result from showing.
    await guard(api.call('add_to_board', { id: v.id, itemIds: ids }), addFail('board', v.id)).catch(() => {});
  }
  if (S.view === v && ['collections', 'boards', 'trash'].includes(v.kind)) enterView({ kind: 'all' });

  let card;
  if (!fails.length) {
    let title = added > 0 ? 'Added ' + plural(added, 'save') : 'Already in your gallery';
    if (added > 0 && v.kind === 'collection') title += ' to “' + (groupName('collection', v.id) ?? v.name ?? '') + '”';
    let sub = plural(added || dup, 'save');
    if (added && dup) sub += ' · ' + dup + ' already saved';
    card = { title, sub };
  } else {
    card = failureCard(fails, added, dup);
  }
  if (added > 0) Sound.play('add');

  const undo = added > 0
    ? { label: 'Undo', fn: () => settle(undoImport(addedItems.map((it) => it.id))) }
    : card.action;
  const opts = {
    title: card.title,
    sub: card.sub,
    thumbs: addedItems.slice(0, 2).map((it) => api.thumb(it)),
    error: fails.length > 0,
    art: added === 0 && !fails.length ? 'none' : undefined,
    glyph: undefined,
    progress: null,
    percent: false,
    timeout: RESULT_CARD_MS,
    actions: undo ? [{ label: undo.label, fn: undo.fn, primary: true }] : [],
  };
  if (batch) {
    if (opts.error) Sound.play('error');
    batch.update(opts);
  } else {
    notify(opts);
  }

  if (fails.length) console.warn('Import failures:', res.failed);
  try {
    await refreshAll();
  } catch (err) {
    console.error(err);
  }
  for (const id of ids) {
    const tile = Grid.tiles.get(id);
    if (tile) restart(tile, 'flash');
  }
}

async function undoImport(ids) {
  await guard(api.call('trash_items', { ids }), 'Couldn’t move these saves to Trash');
  await refreshAll();
}
