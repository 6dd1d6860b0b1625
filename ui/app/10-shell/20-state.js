/* ==========================================================================
   Shared state S and the tables of choices
   ========================================================================== */

const SORTS = [
  { key: 'newest', label: 'Newest first', icon: 'clock' },
  { key: 'oldest', label: 'Oldest first', icon: 'history' },
  { key: 'viewed', label: 'Most viewed', icon: 'eye' },
  { key: 'title', label: 'A to Z', icon: 'sortAZ' },
  { key: 'title_desc', label: 'Z to A', icon: 'sortZA' },
];

const LIB_TABS = [
  { kind: 'all', label: 'All' },
  { kind: 'unsorted', label: 'Unsorted' },
  { kind: 'tags', label: 'Tags' },
  { kind: 'trash', label: 'Trash' },
];

const TAG_SORTS = [
  { value: 'used', label: 'Most used', icon: 'hash' },
  { value: 'least', label: 'Least used', icon: 'hash' },
  '-',
  { value: 'az', label: 'A–Z', icon: 'sortAZ' },
  { value: 'za', label: 'Z–A', icon: 'sortZA' },
  '-',
  { value: 'added', label: 'Recently added', icon: 'sparkle' },
  { value: 'recent', label: 'Recently used', icon: 'history' },
];

const byName = (a, b) => String(a.name).localeCompare(String(b.name));
const TAG_ORDER = {
  used: (a, b) => b.count - a.count || byName(a, b),
  least: (a, b) => a.count - b.count || byName(a, b),
  az: byName,
  za: (a, b) => byName(b, a),
  added: (a, b) => b.id - a.id,
  recent: (a, b) => (b.usedAt || 0) - (a.usedAt || 0) || b.id - a.id,
};

function storedSort() {
  const v = store.get('sort', 'newest');
  return SORTS.some((s) => s.key === v) ? v : 'newest';
}

function storedCols() {
  const n = Number(store.get('cols', ''));
  return Number.isFinite(n) && n !== 0 ? clamp(Math.round(n), 2, 8) : 5;
}

const S = {
  view: { kind: 'all' },
  items: [],
  selected: new Set(),
  anchor: null,
  search: '',
  color: null,
  sort: storedSort(),
  cols: storedCols(),
  counts: { all: 0, unsorted: 0, trash: 0 },
  collections: [],
  boards: [],
  tags: [],
  libraries: [],
  // False until the lists above are read for the workspace open.
  listsRead: false,
};

function tagSort() {
  const v = store.get('tag-sort', 'used');
  return Object.prototype.hasOwnProperty.call(TAG_ORDER, v) ? v : 'used';
}

function tagSortLabel() {
  const v = tagSort();
  return TAG_SORTS.find((t) => t !== '-' && t.value === v).label;
}

function section(kind = S.view.kind) {
  if (kind === 'collections' || kind === 'collection') return 'collections';
  if (kind === 'boards' || kind === 'board') return 'mindmap';
  return 'library';
}

function isGridView(kind = S.view.kind) {
  return ['all', 'unsorted', 'trash', 'collection', 'tag'].includes(kind);
}
