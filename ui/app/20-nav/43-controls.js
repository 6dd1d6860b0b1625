/* ==========================================================================
   Sub bar and corner controls: sort and tag order, Manage tags, the colour
   chip, the column slider (setColumns), the add button and its menu
   ========================================================================== */

// A pill button that opens a menu under itself and wears `open` meanwhile.
function pillMenu(btn, entries, opts = {}) {
  btn.classList.add('open');
  Menu.open(0, 0, entries, { anchor: btn, onClose: () => btn.classList.remove('open'), ...opts });
  if (Menu.owner !== btn) btn.classList.remove('open');
}

$('#sort-btn').addEventListener('click', (e) => {
  const btn = e.currentTarget;
  pillMenu(btn, SORTS.map((s) => ({
    label: s.label,
    icon: s.icon,
    checked: s.key === S.sort,
    action: () => {
      S.sort = s.key;
      store.set('sort', s.key);
      renderChrome();
      settle(loadView());
    },
  })), { align: 'right', cls: 'sort-menu' });
});

$('#tag-sort-btn').addEventListener('click', (e) => {
  const btn = e.currentTarget;
  const cur = tagSort();
  pillMenu(btn, TAG_SORTS.map((t) => (t === '-' ? '-' : {
    label: t.label,
    icon: t.icon,
    checked: t.value === cur,
    action: () => {
      store.set('tag-sort', t.value);
      renderChrome();
      settle(loadView());
    },
  })), { align: 'right', cls: 'sort-menu' });
});

$('#manage-tags').addEventListener('click', () => settle(Settings.open('tags')));

$('#color-chip').addEventListener('click', () => {
  S.color = null;
  settle(loadView());
});

/* ---- the column slider ---- */

const sizeSlider = $('#tile-size');
sizeSlider.min = String(COLS_MIN);
sizeSlider.max = String(COLS_MAX);
sizeSlider.step = '1';

function setColumns(n) {
  S.cols = clamp(Math.round(Number(n)) || 5, COLS_MIN, COLS_MAX);
  sizeSlider.value = String(10 - S.cols);
  store.set('cols', S.cols);
  updateSliderTip();
  Grid.layout({ flip: true });
}

function updateSliderTip() {
  const tip = $('#slider-tip');
  tip.textContent = plural(S.cols, 'column');
  const g = sliderTip(S.cols, sizeSlider.offsetWidth);
  const box = $('#size-slider');
  box.style.setProperty('--tip-x', g.x + 'px');
  box.style.setProperty('--fill', g.fill + '%');
}

sizeSlider.value = String(10 - S.cols);
sizeSlider.addEventListener('input', () => {
  const n = 10 - Number(sizeSlider.value);
  if (n !== S.cols) setColumns(n);
});
sizeSlider.addEventListener('pointerdown', () => $('#size-slider').classList.add('dragging'));
// A drag leaves the focus on the slider, where the grid's keys would count as
// typing; the page gets it back when the drag ends. Keys on a slider reached
// by Tab keep it.
function endSliderDrag() {
  const box = $('#size-slider');
  if (!box.classList.contains('dragging')) return;
  box.classList.remove('dragging');
  if (document.activeElement === sizeSlider) sizeSlider.blur();
}
window.addEventListener('pointerup', endSliderDrag);
window.addEventListener('pointercancel', endSliderDrag);
new ResizeObserver(updateSliderTip).observe(sizeSlider);
updateSliderTip();

/* ---- the add button ---- */

const fabBtn = $('#fab');

function setFabOpen(on) {
  fabBtn.classList.toggle('open', on);
  const label = on ? 'Close menu' : 'Add saves';
  if (fabBtn.hasAttribute('data-tip')) fabBtn.setAttribute('data-tip', label);
  else fabBtn.title = label;
  fabBtn.setAttribute('aria-label', label);
}

fabBtn.addEventListener('click', () => {
  if (!Menu.el.hidden) {
    Menu.close();
    return;
  }
  const v = S.view;
  const inCol = v.kind === 'collection';
  const entries = [
    {
      label: inCol ? `Import into “${v.name}”…` : 'Import files…',
      icon: 'image',
      action: () => settle(importFromDialog()),
    },
    { label: 'Add from link…', icon: 'link', action: () => settle(importFromLink()) },
    inCol && {
      label: 'Create subcollection…',
      icon: 'folderPlus',
      action: () => settle(createSubCollection(S.collections.find((c) => c.id === v.id) || { id: v.id, name: v.name })),
    },
  ].filter(Boolean);
  if (!entries.length) return;
  // The button's own box, not its hover-scaled one.
  const app = $('#app').getBoundingClientRect();
  const right = app.left + fabBtn.offsetLeft + fabBtn.offsetWidth;
  const top = app.top + fabBtn.offsetTop;
  setFabOpen(true);
  Menu.open(right, top - 8, entries, { toggle: fabBtn, above: true, onClose: () => setFabOpen(false) });
});

$('#btn-explore').addEventListener('click', () => {
  settle(Rediscover.open());
});

// The top bar has no text field: its search button opens the palette.
function openPalette() {
  Palette.open();
}
$('#search-pill').addEventListener('click', (e) => {
  e.preventDefault();
  openPalette();
});
