/* ==========================================================================
   Import progress: the batch card and the top bar's #progress line while
   two or more files come in
   ========================================================================== */

function onImportProgress({ payload }) {
  const { done = 0, total = 0 } = payload || {};
  if (!(total >= 2)) return;
  // Only imports of a workspace left are waited for: theirs are not shown here.
  if (importsOwned && !importsOwnedHere) return;
  const line = $('#progress');
  if (done >= total) {
    // The last event: afterImport turns the card of the page's own import into
    // the result; one started elsewhere has nothing else to end its card.
    if (importsOwned) hideImportProgress();
    else endBatch();
    return;
  }
  const fields = { title: `Adding ${plural(total, 'save')}…`, sub: `${done} of ${total}`, progress: done / total };
  // A card the user closed stays closed for the rest of the batch; the line
  // above still moves, and the result comes on a card of its own.
  if (!importNote) importNote = notify({ ...fields, timeout: 0, glyph: 'download' });
  else if (noteShown(importNote)) importNote.update(fields);
  line.classList.add('on');
  line.firstElementChild.style.width = (done / total) * 100 + '%';
}

settle(api.on('import-progress', onImportProgress));
