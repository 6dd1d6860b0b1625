/* ==========================================================================
   Navigation chrome: renderChrome, the section pill, the tab row and its
   underline, and the window title
   ========================================================================== */

const VIEW_TITLES = {
  all: 'Gallery', unsorted: 'Unsorted', trash: 'Trash', tags: 'Tags', collections: 'Collections', boards: 'Whiteboard',
};

function viewTitle(v = S.view) {
  if (v.kind === 'tag') return '#' + (v.name == null ? '' : v.name);
  if (v.kind === 'collection' || v.kind === 'board') return v.name == null ? '' : String(v.name);
  return VIEW_TITLES[v.kind] || '';
}

function renderChrome() {
  const kind = S.view.kind;
  const grid = isGridView(kind);
  for (const b of $$('#segments .seg')) b.classList.toggle('active', b.dataset.sec === section());
  moveSegPill();
  renderTabs();
  wireCrumbTitle();

  $('#size-slider').hidden = !grid;
  $('#sort-btn').hidden = !grid || kind === 'trash';
  $('#tag-sort-btn').hidden = kind !== 'tags';
  $('#manage-tags').hidden = kind !== 'tags';
  if (kind === 'tags') {
    const row = TAG_SORTS.find((t) => t !== '-' && t.value === tagSort());
    $('#tag-sort-label').textContent = tagSortLabel();
    setIcon($('#tag-sort-btn .ico'), row.icon);
  }
  const sort = SORTS.find((s) => s.key === S.sort) || SORTS[0];
  $('#sort-label').textContent = sort.label;
  setIcon($('#sort-ico'), sort.icon);

  updateSelectionUI();
  $('#fab').classList.toggle('away', kind === 'trash');

  const chip = $('#color-chip');
  chip.hidden = !(S.color && grid);
  if (!chip.hidden) chip.querySelector('i').style.background = S.color;
  $('#search-pill').classList.toggle('filled', !!S.search);

  const t = viewTitle();
  document.title = t ? t + ' — zelvo' : 'zelvo';
}

// Replaces an icon only when its name changed, so it never flickers.
function setIcon(el, name) {
  if (!el || el.dataset.name === name) return;
  const tpl = document.createElement('template');
  tpl.innerHTML = icon(name);
  const svg = tpl.content.querySelector('svg');
  el.replaceChildren(svg);
  el.dataset.name = name;
}

/* ---- the section pill: a drop that stretches towards where it goes ---- */

const SegPill = { L: null, R: null, vL: 0, vR: 0, tL: 0, tR: 0, lead: 'R', raf: 0, last: 0 };

function moveSegPill() {
  const track = $('#segments');
  const seg = $('#segments .seg.active');
  if (!seg || !seg.offsetWidth) return;
  const tL = seg.offsetLeft;
  const tR = tL + seg.offsetWidth;
  const p = SegPill;
  if (p.L === null || !track.classList.contains('ready')) {
    Object.assign(p, { L: tL, R: tR, tL, tR, vL: 0, vR: 0 });
    drawSegPill();
    requestAnimationFrame(() => track.classList.add('ready'));
    return;
  }
  if (tL === p.tL && tR === p.tR) return;
  p.lead = tL > p.tL ? 'R' : 'L';
  p.tL = tL;
  p.tR = tR;
  if (!p.raf) {
    p.last = performance.now();
    p.raf = requestAnimationFrame(stepSegPill);
  }
}

// One damped spring per edge; the leading edge is stiffer and runs ahead.
function springStep(x, v, target, lead, dt) {
  const k = lead ? 520 : 210;
  const c = 2 * Math.sqrt(k) * (lead ? 0.82 : 0.72);
  v += ((target - x) * k - v * c) * dt;
  return [x + v * dt, v];
}

function stepSegPill(now) {
  const p = SegPill;
  const dt = Math.min(0.033, Math.max(0, (now - p.last) / 1000));
  p.last = now;
  [p.L, p.vL] = springStep(p.L, p.vL, p.tL, p.lead === 'L', dt);
  [p.R, p.vR] = springStep(p.R, p.vR, p.tR, p.lead === 'R', dt);
  if (Math.abs(p.L - p.tL) + Math.abs(p.R - p.tR) < 0.2 && Math.abs(p.vL) + Math.abs(p.vR) < 2) {
    Object.assign(p, { L: p.tL, R: p.tR, vL: 0, vR: 0, raf: 0 });
    drawSegPill();
    return;
  }
  drawSegPill();
  p.raf = requestAnimationFrame(stepSegPill);
}

function drawSegPill() {
  const p = SegPill;
  const w = Math.max(10, p.R - p.L);
  const rest = p.tR - p.tL;
  const scale = 1 - clamp((w - rest) / rest, 0, 1) * 0.1;
  const pill = $('#seg-pill');
  pill.style.width = w.toFixed(2) + 'px';
  pill.style.transform = `translateX(${p.L.toFixed(2)}px) scaleY(${scale.toFixed(3)})`;
}

if (document.fonts && document.fonts.ready) document.fonts.ready.then(() => { SegPill.L = null; moveSegPill(); });

/* ---- the tab row ---- */

function tabsKey() {
  const v = S.view;
  if (section() === 'library') {
    if (S.search) return 'search:' + S.search + ':' + S.items.length;
    if (v.kind === 'tag') return 'tag:' + v.name + ':' + S.items.length;
    return 'lib';
  }
  const placed = Board.items.length;
  return [v.kind, v.id == null ? '' : v.id, v.name == null ? '' : v.name,
    JSON.stringify(S.collections.map((c) => [c.id, c.name, c.parent])),
    S.items.length, placed, S.collections.length, S.boards.length].join(':');
}

const countText = (n) => (n ? n.toLocaleString() : '');
const crumbBtn = (act, title, ico) =>
  `<button type="button" class="crumb-btn" data-crumb="${act}" title="${esc(title)}">${icon(ico)}</button>`;
const crumbSep = '<span class="crumb-sep">/</span>';

// A library tab's tooltip: how many saves (or tags) it holds.
function libTabTip(kind) {
  if (kind === 'tags') return plural(S.tags.length, 'tag');
  return S.counts[kind] != null ? plural(S.counts[kind], 'save') : '';
}

function tabsHtml() {
  const v = S.view;
  if (section() === 'library' && S.search) {
    const tagged = /^#\S+$/.test(S.search);
    const what = tagged ? 'Tagged <b>' + esc(S.search) + '</b>' : 'Results for “' + esc(S.search) + '”';
    return `<div class="crumb"><span class="crumb-text">${what}</span><span class="crumb-count">${countText(S.items.length)}</span>`
      + crumbBtn('clear', 'Clear search', 'x') + '</div>';
  }
  if (v.kind === 'tag') {
    return '<div class="crumb"><button type="button" class="crumb-link" data-go="tags">Tags</button>' + crumbSep
      + `<span class="crumb-box"><span class="crumb-hash">#</span><span class="crumb-title crumb-cur" contenteditable="plaintext-only" spellcheck="false" title="Rename">${esc(v.name)}</span></span>`
      + `<span class="crumb-count">${countText(S.items.length)}</span>` + crumbBtn('more', 'More', 'more') + '</div>';
  }
  if (section() === 'library') {
    return LIB_TABS.map((t) => {
      const n = libTabTip(t.kind);
      return `<button type="button" class="tab${t.kind === v.kind ? ' active' : ''}" data-tab="${t.kind}"`
        + (n ? ` title="${esc(n)}"` : '') + `>${esc(t.label)}</button>`;
    }).join('') + '<i class="tab-ink"></i>';
  }
  if (v.kind === 'collections') {
    const top = S.collections.filter((c) => c.parent == null).length;
    return `<div class="crumb"><span class="crumb-text">All collections</span><span class="crumb-count">${countText(top)}</span></div>`;
  }
  if (v.kind === 'boards') {
    const tip = S.boards.length ? plural(S.boards.length, 'whiteboard') : 'No whiteboards yet';
    return `<div class="crumb" title="${esc(tip)}"><span class="crumb-text">All whiteboards</span></div>`;
  }
  // a collection or a whiteboard
  const isCol = v.kind === 'collection';
  let html = '<div class="crumb">'
    + `<button type="button" class="crumb-link" data-go="${isCol ? 'collections' : 'boards'}">${isCol ? 'Collections' : 'Whiteboard'}</button>` + crumbSep;
  const me = isCol ? S.collections.find((c) => c.id === v.id) : null;
  const parent = me && me.parent != null ? S.collections.find((c) => c.id === me.parent) : null;
  if (parent) html += `<button type="button" class="crumb-link" data-parent="${esc(parent.id)}">${esc(parent.name)}</button>` + crumbSep;
  let count = S.items.length;
  if (!isCol) {
    const summary = S.boards.find((b) => b.id === v.id);
    count = Board.id === v.id && Board.root ? Board.items.length : (summary ? summary.count : 0);
  }
  return html + `<span class="crumb-title crumb-cur" contenteditable="plaintext-only" spellcheck="false" title="Rename">${esc(v.name)}</span><span class="crumb-count">${countText(count)}</span>`
    + crumbBtn('more', 'More', 'more') + '</div>';
}

function renderTabs() {
  const tabs = $('#tabs');
  const key = tabsKey();
  const kind = S.view.kind;
  $('.subbar').classList.toggle('bare', kind === 'collections' || kind === 'boards');
  // A title being renamed is never rebuilt under the typing; its blur draws
  // the tabs again.
  const typing = tabs.contains(document.activeElement) && document.activeElement.isContentEditable;
  if (tabs.dataset.key !== key && !typing) {
    tabs.innerHTML = tabsHtml();
    tabs.dataset.key = key;
  } else {
    for (const t of $$('.tab', tabs)) {
      t.classList.toggle('active', t.dataset.tab === kind);
      // The tooltip may already have been taken over by the tip (data-tip).
      t.setAttribute(t.hasAttribute('data-tip') ? 'data-tip' : 'title', libTabTip(t.dataset.tab));
    }
  }
  moveInk();
}

function moveInk() {
  const ink = $('#tabs .tab-ink');
  if (!ink) return;
  const t = $('#tabs .tab.active');
  ink.style.width = (t ? t.offsetWidth : 0) + 'px';
  ink.style.transform = `translateX(${t ? t.offsetLeft : 0}px)`;
}

// Ends a promise whose failure has already been shown (guard's toast).
const settle = (p) => Promise.resolve(p).catch(() => {});

$('#tabs').addEventListener('click', (e) => {
  const tab = e.target.closest('.tab');
  if (tab) {
    if (tab.dataset.tab !== S.view.kind) settle(setView({ kind: tab.dataset.tab }));
    return;
  }
  const btn = e.target.closest('[data-crumb], [data-parent], [data-go]');
  if (!btn) return;
  if (btn.dataset.crumb === 'clear') {
    settle(searchFor(''));
  } else if (btn.dataset.parent != null) {
    const c = S.collections.find((x) => String(x.id) === btn.dataset.parent);
    if (c) settle(setView({ kind: 'collection', id: c.id, name: c.name }));
  } else if (btn.dataset.go) {
    settle(setView({ kind: btn.dataset.go }));
  } else if (btn.dataset.crumb === 'more') {
    const v = S.view;
    let entries = null;
    if (v.kind === 'tag') entries = tagMenu(v.name);
    else if (v.kind === 'collection' && S.collections.some((c) => c.id === v.id)) entries = groupMenu('collection', v.id);
    else if (v.kind === 'board' && S.boards.some((b) => b.id === v.id)) entries = groupMenu('board', v.id);
    if (entries && entries.length) Menu.open(0, 0, entries, { anchor: btn });
  }
});

const SEG_KINDS = { library: 'all', collections: 'collections', mindmap: 'boards' };
$('#segments').addEventListener('click', (e) => {
  const seg = e.target.closest('.seg');
  if (!seg) return;
  const kind = SEG_KINDS[seg.dataset.sec];
  if (kind && kind !== S.view.kind) settle(setView({ kind }));
});

window.addEventListener('resize', () => { moveInk(); moveSegPill(); });
