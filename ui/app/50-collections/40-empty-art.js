/* ==========================================================================
   Empty pictures of the group pages: emptyFolder, emptyNote
   ========================================================================== */

function emptyFolder() {
  return '<div class="ef" aria-hidden="true"><span class="ef-back"></span><span class="ef-front"><i></i></span></div>';
}

const EMPTY_NOTE_STICKERS = [['⭐', 's1'], ['💭', 's2'], ['🖤', 's3']];

function emptyNote() {
  return '<div class="en" aria-hidden="true"><div class="en-frame"><div class="en-sheet"></div></div>'
    + '<span class="en-photo p1"><img src="assets/empty-2.jpg" alt="" draggable="false"></span>'
    + '<span class="en-photo p2"><img src="assets/empty-4.jpg" alt="" draggable="false"></span>'
    + EMPTY_NOTE_STICKERS.map(([e, k]) => `<span class="en-sticker ${k}">${e}</span>`).join('')
    + '</div>';
}
