/* ==========================================================================
   JorvaMock: the native commands in memory, for the page in a plain browser
   A generated library with drawn pictures; nothing is stored, and a reload
   starts a new library. Never loaded inside the application window.
   The build joins these sections inside one function, so that their names
   stay out of the page's own. This one: the generated library and pictures.
   ========================================================================== */

const TITLES = ['Poster', 'Interface', 'Type study', 'Packaging', 'Moodboard', 'Ceramics', 'Landing page',
  'Brutalist', 'Sunset', 'Editorial', 'Pattern', 'Logo sketch'];
const EXTS = ['jpg', 'png', 'jpg', 'gif'];
const WIDTHS = [1200, 1600, 2000, 1080];
const RATIOS = [0.56, 0.75, 1, 1.25, 1.5, 0.66];
const TAGS = ['ui', 'print', 'color', 'type'];

const pick = (list) => list[Math.floor(Math.random() * list.length)];

function hslHex(h, s, l) {
  const k = (n) => (n + h / 30) % 12;
  const a = s * Math.min(l, 1 - l);
  const f = (n) => l - a * Math.max(-1, Math.min(k(n) - 3, Math.min(9 - k(n), 1)));
  return '#' + [f(0), f(8), f(4)].map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
}

function hexRgb(hex) {
  const n = parseInt(String(hex).replace('#', ''), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const pictures = new Map();

function draw(item) {
  if (typeof document === 'undefined') return '';
  const c = document.createElement('canvas');
  c.width = Math.round(item.width / 4);
  c.height = Math.round(item.height / 4);
  const g = c.getContext('2d');
  const grad = g.createLinearGradient(0, 0, c.width, c.height);
  grad.addColorStop(0, item.palette[0]);
  grad.addColorStop(1, item.palette[1]);
  g.fillStyle = grad;
  g.fillRect(0, 0, c.width, c.height);
  for (let i = 0; i < 5; i++) {
    const r = 10 + Math.random() * (c.width / 3 - 10);
    g.fillStyle = item.palette[2 + (i % 2)] + 'cc';
    g.beginPath();
    g.arc(Math.random() * c.width, Math.random() * c.height, r, 0, Math.PI * 2);
    g.fill();
  }
  return c.toDataURL('image/jpeg', 0.85);
}

let counter = 0;
function makeItem() {
  counter += 1;
  const h = Math.random() * 360;
  const width = pick(WIDTHS);
  const item = {
    id: 'mock-' + counter,
    title: pick(TITLES) + ' ' + counter,
    ext: pick(EXTS),
    thumbExt: 'jpg',
    width,
    height: Math.round(width * pick(RATIOS)),
    sizeBytes: Math.round(200000 + Math.random() * 3800000),
    palette: [hslHex(h, 0.6, 0.55), hslHex((h + 40) % 360, 0.55, 0.35),
      hslHex((h + 180) % 360, 0.5, 0.7), hslHex((h + 90) % 360, 0.4, 0.85)],
    note: '',
    sourceUrl: '',
    favorite: Math.random() < 0.15,
    createdAt: Date.now() - counter * 3600000,
    deletedAt: null,
    tags: Math.random() < 0.4 ? [pick(TAGS)] : [],
    reviewedAt: null,
  };
  pictures.set(item.id, draw(item));
  return item;
}

// The library: saves, groups and the counter shared by every integer id.
const db = {
  items: [],
  views: new Map(),
  tagUsed: new Map(),
  collections: [],
  boards: [],
  placements: [],
  docs: new Map(),
  libraries: [
    { id: 'default', name: 'Library', current: true },
    { id: 'photos', name: 'Photo gallery', current: false },
  ],
  nextId: 10,
  addSeq: 0,
};
const newId = () => ++db.nextId;

for (let i = 0; i < 36; i++) db.items.push(makeItem());
db.collections.push(
  { id: 1, name: 'Concepts', parent: null, coverItem: null,
    members: db.items.slice(0, 6).map((it) => ({ id: it.id, seq: ++db.addSeq })) },
  { id: 2, name: 'Web', parent: null, coverItem: null, members: [] },
);
db.boards.push({ id: 1, name: 'Spring campaign', stickers: [] });
db.items.slice(0, 5).forEach((it, i) => {
  db.placements.push({ id: newId(), boardId: 1, itemId: it.id, x: 340 * i, y: 120 * (i % 2), w: 300, z: i, r: 0 });
});
