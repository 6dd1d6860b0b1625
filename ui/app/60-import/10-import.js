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
// Workspace switches so far, and the unanswered imports begun since the last:
// an import begun before a switch belongs to the workspace left.
let importEpoch = 0;
let importsOwnedHere = 0;

async function ownedImport(promise) {
  const epoch = importEpoch;
  importsOwned++;
  importsOwnedHere++;
  try {
    return await promise;
  } finally {
    importsOwned--;
    if (epoch === importEpoch) importsOwnedHere--;
  }
}

// Where an import begins: its view and the workspace it is for.
function importOrigin() {
  const lib = (S.libraries || []).find((l) => l.current);
  return { view: S.view, library: lib ? lib.name : null, epoch: importEpoch };
}

// At a workspace switch: the running batch's card and line belong to the
// workspace left, and its answer no longer finishes a card shown here.
function leaveWorkspaceImports() {
  importEpoch++;
  importsOwnedHere = 0;
  endBatch();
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

// A held Ctrl+O opens one file dialog. Every new request opens its dialog at
// once, also while an earlier import runs; the native side opens no second
// dialog while one is open and answers that request as cancelled.
function importFromDialog(e) {
  if (e && e.repeat) return Promise.resolve();
  return importChosen();
}

async function importChosen() {
  const at = importOrigin();
  const res = await importCall(api.call('pick_and_import', { collectionId: importTarget() }),
    'Couldn’t add these saves', IMPORT_CASES);
  // A dialog cancelled (or refused beside an open one) leaves alone the card
  // of any import still running.
  if (res && !(res.added || []).length && !(res.duplicates || []).length && !(res.failed || []).length) return;
  await afterImport(res, at);
}

async function importPaths(paths) {
  const at = importOrigin();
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

// The card of one link's download, moved by its progress events; Undo marks
// the download cancelled.
function downloadCard(link) {
  const d = { cancelled: false };
  d.card = notify({
    title: 'Downloading from link…',
    sub: linkName(link),
    art: 'sheet:IMAGE',
    progress: 0,
    percent: true,
    timeout: 0,
    actions: [{ label: 'Undo', fn: () => { d.cancelled = true; } }],
  });
  d.progress = ({ done = 0, total = null }) => {
    if (d.cancelled) return;
    const known = typeof total === 'number' && total !== 0;
    d.card.update({
      progress: linkProgress(done, total),
      sub: known ? fmtBytes(done) + ' of ' + fmtBytes(total) : fmtBytes(done),
    });
  };
  return d;
}

// The download answered: its card closes. True when it was cancelled; what
// it added then goes to the Trash and nothing else is shown.
async function downloadEnded(d, res) {
  d.card.dismiss();
  if (!d.cancelled) return false;
  const ids = ((res && res.added) || []).map((it) => it.id);
  if (ids.length) {
    await api.call('trash_items', { ids }).catch((e) => console.error(e));
    await refreshAll().catch((e) => console.error(e));
  }
  return true;
}

async function downloadLink(link) {
  const at = importOrigin();
  at.link = link;
  const token = 'link-' + ++linkDownloads;
  const d = downloadCard(link);
  const onProgress = ({ payload }) => {
    if (payload && payload.token === token) d.progress(payload);
  };
  let off = null;
  let res;
  try {
    // Inside the try: a listener that cannot be attached must not leave the card up.
    off = await api.on('link-progress', onProgress);
    res = await guard(ownedImport(api.call('import_url', { url: link, collectionId: importTarget(), token })),
      'Couldn’t download from this link', { cases: { ...IMPORT_CASES, ...LINK_CASES } });
  } catch (err) {
    d.card.dismiss();
    return;
  } finally {
    if (typeof off === 'function') off();
  }
  if (await downloadEnded(d, res)) return;
  await afterImport(res, at);
}

/* ---- the clipboard, through the native side ---- */

// A held Ctrl+V pastes once. Every new press pastes what is copied then,
// beside any paste still running (a link still downloading).
function pasteFromClipboard(e) {
  if (e && e.repeat) return Promise.resolve();
  return pasteNow();
}

async function pasteNow() {
  const at = importOrigin();
  const token = 'link-' + ++linkDownloads;
  // A pasted link is named by its first progress event, sent before the
  // download starts: from then on it shows as a link's download.
  let d = null;
  const onProgress = ({ payload }) => {
    if (!payload || payload.token !== token) return;
    if (d) d.progress(payload);
    else if (payload.url) {
      at.link = payload.url;
      d = downloadCard(payload.url);
    }
  };
  let off = null;
  let res;
  try {
    off = await api.on('link-progress', onProgress);
    res = await ownedImport(api.call('paste_clipboard', { collectionId: importTarget(), token }));
  } catch (err) {
    if (d) d.card.dismiss();
    console.warn(err);
    endBatch();
    if (errKind(err) === 'nopaste') {
      toast('Nothing to paste', { sub: 'Copy an image or a link first, then paste again.', art: 'none' });
    } else {
      showError(err, 'Couldn’t paste', { cases: { ...IMPORT_CASES, ...LINK_CASES } });
    }
    return;
  } finally {
    if (typeof off === 'function') off();
  }
  if (d && await downloadEnded(d, res)) return;
  await afterImport(res, at);
}

/* ---- the ending of every import ---- */

const FAILURE_NAME = /^(.+?\.[A-Za-z0-9]{1,5}): (.*)$/s;
// The one entry for the files a workspace switch left: "<n> files: <reason>".
const FAILURE_FILES = /^(\d+) files?: (.*)$/s;

// `from`: where the import came from (importOrigin). A link's failures are
// about that link, whatever their text holds, and those of raw picture bytes
// (`unnamed`) about those bytes: neither names a file.
function splitFailure(text, from = null) {
  const t = String(text);
  if (from && from.link) return { name: null, link: from.link, reason: t, files: 1, kind: errKind(t) };
  const m = from && from.unnamed ? null : FAILURE_NAME.exec(t);
  const f = m ? { name: m[1], reason: m[2], files: 1 } : { name: null, reason: t, files: 1 };
  const left = !m && FAILURE_FILES.exec(t);
  if (left && errKind(left[2]) === 'switched') Object.assign(f, { reason: left[2], files: Number(left[1]) });
  f.kind = errKind(f.reason);
  return f;
}

// Title, sub-line and action of the result card of an import with failures;
// `from`: the workspace the import was for.
function failureCard(fails, added, dup, from) {
  const failed = fails.reduce((n, f) => n + f.files, 0);
  const allUnsupported = fails.every((f) => f.kind === 'unsupported');
  if (fails.some((f) => f.kind === 'switched')) {
    const rest = added + dup;
    const to = from == null ? '' : ` to “${from}”`;
    return {
      title: (rest > 0 ? `Couldn’t add ${failed} of ${rest + failed} files` : `Couldn’t add ${failed === 1 ? 'this save' : failed + ' files'}`) + to,
      sub: 'The workspace was switched during the import.' + (rest > 0 ? ` The other ${rest} ${rest === 1 ? 'was' : 'were'} added.` : ''),
    };
  }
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
  if (first.link) {
    const said = known || { title: 'Couldn’t add this save', line: TRY_AGAIN };
    return { title: said.title, sub: first.link + ' · ' + said.line };
  }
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

// `at`: where the import started (importOrigin). Its board gets the pictures
// and its collection is named, whatever view is open when the import ends.
// After a workspace switch its saves are in the workspace left: nothing here
// can place, show or undo them.
async function afterImport(res, at = importOrigin()) {
  const left = at.epoch !== importEpoch;
  const batch = !left && noteShown(importNote) ? importNote : null;
  if (!left) {
    importNote = null;
    hideImportProgress();
  }
  if (!res) {
    if (batch) batch.dismiss();
    return;
  }
  const addedItems = res.added || [];
  const dups = res.duplicates || [];
  const fails = (res.failed || []).map((t) => splitFailure(t, at));
  const added = addedItems.length;
  const dup = dups.length;
  const ids = [...addedItems.map((it) => it.id), ...dups];
  if (!ids.length && !fails.length) {
    if (batch) batch.dismiss();
    return;
  }

  const v = at.view;
  if (!left && v.kind === 'board' && ids.length) {
    // A board that refuses the pictures must not keep the result from showing.
    await guard(Board.placeOn(v.id, ids), addFail('board', v.id)).catch(() => {});
  }
  if (S.view === v && ['collections', 'boards', 'trash'].includes(v.kind)) enterView({ kind: 'all' });

  // The collection was deleted while the import ran: its saves are kept in
  // the gallery instead, and the card says so.
  const colGone = res.collectionDeleted === true && ids.length > 0;
  // The collection's name as the lists have it now, or as it was when the
  // import began.
  const colName = () => (left ? null : groupName('collection', v.id)) ?? v.name;
  const goneLine = () => {
    const name = colName();
    return 'The collection' + (name ? ` “${name}”` : '') + ` was deleted, so ${ids.length === 1 ? 'it’s' : 'they’re'} in your gallery.`;
  };
  let card;
  if (!fails.length) {
    let title = added > 0 ? 'Added ' + plural(added, 'save') : 'Already in your gallery';
    if (added > 0 && v.kind === 'collection' && !colGone) title += ' to “' + (colName() ?? '') + '”';
    let sub = plural(added || dup, 'save');
    if (added && dup) sub += ' · ' + dup + ' already saved';
    card = { title, sub: colGone ? goneLine() : sub };
  } else {
    card = failureCard(fails, added, dup, at.library);
    if (colGone) card.sub += ' ' + goneLine();
  }
  if (added > 0) Sound.play('add');

  const undo = added > 0 && !left
    ? { label: 'Undo', fn: () => settle(undoImport(addedItems.map((it) => it.id))) }
    : card.action;
  const opts = {
    title: card.title,
    sub: card.sub,
    thumbs: left ? [] : addedItems.slice(0, 2).map((it) => api.thumb(it)),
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
