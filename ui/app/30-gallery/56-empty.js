/* ==========================================================================
   Empty states: Grid.renderEmpty, their pictures, and placeEmpties, which
   stands every empty state in #view at the same spot
   ========================================================================== */

const kcap = (inner) => `<kbd class="kcap">${inner}</kbd>`;

const EMPTY_ART = {
  stack: '<div class="es-stack" aria-hidden="true">'
    + [1, 2, 3].map((n) => `<span class="es-photo p${n}"><img src="assets/empty-${n}.jpg" alt="" draggable="false"></span>`).join('')
    + '</div>',
  folder: '<div class="es-folder" aria-hidden="true"><i class="esf-back"></i>'
    + '<span class="esf-photo p1"><img src="assets/empty-2.jpg" alt="" draggable="false"></span>'
    + '<span class="esf-photo p2"><img src="assets/empty-3.jpg" alt="" draggable="false"></span>'
    + '<i class="esf-front"></i></div>',
  bin: '<img class="es-bin" src="assets/empty-trash.png" alt="" draggable="false">',
  search: `<span class="es-search" aria-hidden="true">${icon('search')}</span>`,
};

// Picture, title (text), line (markup whose outside parts are escaped) and
// whether the "Add saves" button belongs to it.
function emptyCase(v, filtered) {
  if (filtered) {
    return { art: 'search', title: 'No matches', text: 'Try a different word or a <b>#tag</b>, or clear the color filter.' };
  }
  switch (v.kind) {
    case 'all':
      return {
        art: 'stack',
        title: 'Start your gallery',
        text: 'Add saves with ' + kcap(icon('plus')) + ', paste them with ' + kcap(esc(keyText('⌘V')))
          + ', or drag files and links anywhere into this window.',
        add: true,
      };
    case 'unsorted':
      return { art: 'folder', title: 'Everything is sorted', text: 'All your saves have a home. New ones will land here until you sort them.', add: true };
    case 'tag':
      return { art: 'stack', title: 'No saves with #' + v.name, text: 'Saves you tag <b>#' + esc(v.name) + '</b> will gather here.' };
    case 'trash':
      return { art: 'bin', title: 'Trash is empty', text: 'Deleted saves wait here until you empty Trash.' };
    default:
      return {
        art: 'stack',
        title: 'Nothing here yet',
        text: 'Drop or paste saves here, or pick some in your gallery and choose '
          + '<button type="button" class="empty-link" data-empty="all">Add to collection</button>.',
        add: true,
      };
  }
}

Grid.renderEmpty = function renderEmpty() {
  if (!this.scroller) return;
  const v = S.view;
  const filtered = !!(S.search || S.color);
  const hasShelf = !filtered && ((v.kind === 'all' && S.collections.some((c) => c.parent == null))
    || (v.kind === 'collection' && S.collections.some((c) => c.parent === v.id)));
  const old = $(':scope > .empty', this.scroller);
  // A list on its way is not an empty one.
  if (S.items.length || hasShelf || this.pending) {
    if (old) old.remove();
    return;
  }
  // A tag view has no id: its name tells two of them apart.
  const id = v.kind === 'tag' ? v.name : v.id;
  const key = [v.kind, id == null ? '' : id, filtered].join(':');
  if (old && old.dataset.key === key) return;
  if (old) old.remove();
  const c = emptyCase(v, filtered);
  const el = document.createElement('div');
  el.className = 'empty' + (c.art === 'search' ? ' es-filtered' : '');
  el.dataset.key = key;
  const add = c.add;
  el.innerHTML = EMPTY_ART[c.art] + `<h2>${esc(c.title)}</h2><p>${c.text}</p>`
    + (add ? `<button type="button" class="btn-primary empty-btn" data-empty="add">${icon('plus')}<span>Add saves</span></button>` : '');
  el.addEventListener('click', (e) => {
    const b = e.target.closest('[data-empty]');
    if (!b) return;
    if (b.dataset.empty === 'add') settle(importFromDialog());
    if (b.dataset.empty === 'all') settle(setView({ kind: 'all' }));
  });
  this.scroller.append(el);
  placeEmpties();
};

function placeEmpties() {
  const head = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--head')) || 0;
  for (const el of $$('#view .empty')) {
    const h2 = $(':scope > h2', el);
    if (!h2 || !el.offsetParent) continue;
    el.style.paddingTop = '0px';
    el.style.paddingBottom = '0px';
    const top = el.offsetParent.getBoundingClientRect().top + el.offsetTop;
    const pad = emptyPadding(head, window.innerHeight, top, h2.offsetTop, el.offsetHeight);
    el.style.paddingTop = pad.top + 'px';
    el.style.paddingBottom = pad.bottom + 'px';
  }
}

// Placement runs at most once a frame: when an empty state appears anywhere
// under #view and whenever one changes size.
let emptyFrame = 0;
function schedulePlaceEmpties() {
  if (emptyFrame) return;
  emptyFrame = requestAnimationFrame(() => {
    emptyFrame = 0;
    placeEmpties();
  });
}

const emptyRo = new ResizeObserver(schedulePlaceEmpties);
new MutationObserver((records) => {
  let found = false;
  for (const r of records) {
    for (const n of r.addedNodes) {
      if (!(n instanceof Element)) continue;
      const list = n.matches('.empty') ? [n] : $$('.empty', n);
      for (const el of list) emptyRo.observe(el, { box: 'border-box' });
      if (list.length) found = true;
    }
  }
  if (found) schedulePlaceEmpties();
}).observe($('#view'), { childList: true, subtree: true });
window.addEventListener('resize', schedulePlaceEmpties);
