/* ==========================================================================
   Whiteboard model: element keys, node ids, the value tables, the document
   reader and the fields a node carries or is assumed to carry
   ========================================================================== */

const NOTE_COLORS = ['#fff1a8', '#c9efc0', '#c6e2ff', '#ffd2e0', '#e3d5ff'];
const NOTE_DEFAULT = '#fff1a8';
const SHAPE_FONTS = {
  sans: { label: 'Sans', stack: '"Geist", system-ui, "DejaVu Sans", -apple-system, sans-serif' },
  serif: { label: 'Serif', stack: 'Georgia, "Times New Roman", serif' },
  mono: { label: 'Mono', stack: 'ui-monospace, Menlo, monospace' },
};
const SHAPE_PALETTE = [
  '#1e1e1e', '#757575', '#e2553b', '#f3a65a', '#f8cd5c', '#85d37f', '#7fd5cb', '#5fa9f6', '#8a4ff0', '#e45cbc', '#ffffff',
  '#b3b3b3', '#d9d9d9', '#f6cac3', '#fbe0c7', '#fdefc4', '#d7f2d4', '#d0f6f2', '#cae2fd', '#ddd1fc', '#f6cbea',
];
const TEXT_COLORS = ['#1d1d1b', '#6e6e6e', '#ffffff', '#e5484d', '#f5a524', '#30a46c', '#3e63dd', '#8e4ec6'];
const LINE_COLORS = ['', '#757575', '#e5484d', '#f5a524', '#30a46c', '#3e63dd', '#8e4ec6'];
const LINE_CAPS = { none: 'None', line: 'Line arrow', arrow: 'Arrow', triangle: 'Triangle', diamond: 'Diamond' };
const SHAPE_FIGS = { rect: 'Rectangle', ellipse: 'Oval', diamond: 'Rhombus', triangle: 'Triangle' };
const LINE_KINDS = ['line', 'arrow', 'elbow', 'curve'];
const LINE_ROUTES = ['straight', 'elbow', 'curve'];
const SIDES = { n: { x: 0, y: -1 }, e: { x: 1, y: 0 }, s: { x: 0, y: 1 }, w: { x: -1, y: 0 } };
const SHAPE_SIZE = 160;
const PAD_W = 240;
const PAD_H = 275;
const NODE_TYPES = ['note', 'text', 'shape', 'stamp', 'stack', 'line'];
const TEXT_TYPES = ['note', 'text', 'shape'];
// Font size a node is drawn with when it has none of its own.
const FS_DEFAULT = { note: 18, text: 24, shape: 16 };

const STAMPS = {
  like: { color: '#3b82f6', glyph: '<path fill="#fff" d="M7.2 11h2.3l2.6-4.6c.3-.6 1-.8 1.5-.5.5.2.7.8.6 1.3l-.6 2.6h3.3c.8 0 1.4.7 1.3 1.5l-.7 4.6c-.1.8-.8 1.3-1.5 1.3H9.5V11zM5.6 11h1v6.7h-1a.8.8 0 0 1-.8-.8v-5.1c0-.4.4-.8.8-.8z"/>' },
  heart: { color: '#ef4444', glyph: '<path fill="#fff" d="M12 17.6s-5.6-3.4-5.6-7.3c0-1.7 1.3-3 2.9-3 1.2 0 2.2.7 2.7 1.7.5-1 1.5-1.7 2.7-1.7 1.6 0 2.9 1.3 2.9 3 0 3.9-5.6 7.3-5.6 7.3z"/>' },
  star: { color: '#f5b301', glyph: '<path fill="#fff" d="M12 5.6l1.9 3.9 4.3.6-3.1 3 .7 4.3-3.8-2-3.8 2 .7-4.3-3.1-3 4.3-.6z"/>' },
  check: { color: '#22a559', glyph: '<path fill="none" stroke="#fff" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M7.6 12.4l3 3 5.8-6.2"/>' },
  question: { color: '#8b5cf6', glyph: '<path fill="none" stroke="#fff" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" d="M9.6 9.6a2.5 2.5 0 1 1 3.4 2.3c-.6.3-1 .8-1 1.5v.5"/><circle cx="12" cy="16.9" r="1.2" fill="#fff"/>' },
  plus1: { color: '#f97316', glyph: '<text x="12" y="15.6" text-anchor="middle" font-size="10.5" font-weight="700" fill="#fff" font-family="Geist, system-ui, sans-serif">+1</text>' },
};

// The sheet shades of the yellow pad, picked by hand; other colours are mixed.
const PAD_SHADES = {
  86: '#fff3a0', 88: '#dcc067', 76: '#c4a24f', 64: '#a8853a', 68: '#ccb25a', 79: '#d3b962', 80: '#d6bd66',
  74: '#c09d4c', 60: '#a6833a', 87: '#f0dc8a', 92: '#dcbf62', s1: '#fffcc8', a0: '#fff2a2',
};

// Element keys: "i" + placement id for a picture, the node id for a node.
const picKey = (b) => 'i' + b.id;
const isPicKey = (k) => typeof k === 'string' && k[0] === 'i';

function nid() {
  return 'n' + Date.now().toString(36) + Math.random().toString(36).slice(2, 7).padEnd(5, '0');
}

const HEX_RE = /^#[0-9a-f]{6}$/i;
// Colours come from a stored document: only "#rrggbb" reaches a style or SVG.
const safeHex = (c, fallback) => (typeof c === 'string' && HEX_RE.test(c) ? c : fallback);

function isDarkHex(c) {
  if (!safeHex(c, null)) return false;
  const n = parseInt(c.slice(1), 16);
  return 0.299 * (n >> 16) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255) < 140;
}

// A finite number or the fallback: a document edited by hand must not bring NaN
// into geometry.
const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

// Turns stored as −180 up to (not including) 180, in tenths.
function normRot(deg) {
  const d = num(deg);
  const r = Math.round((((d % 360) + 540) % 360 - 180) * 10) / 10;
  return r === 180 ? -180 : r;
}

// Reads the document text: { nodes, ok }. ok is false when the text is not a
// JSON array (null, broken text): the board then opens empty.
function parseBoardDoc(text) {
  let v;
  try {
    v = JSON.parse(text);
  } catch (e) {
    return { nodes: [], ok: false };
  }
  if (v === null) return { nodes: [], ok: false };
  if (!Array.isArray(v)) return { nodes: [], ok: false };
  const nodes = v.filter((n) => n && typeof n === 'object' && !Array.isArray(n) && typeof n.id === 'string' && n.id);
  return { nodes, ok: true };
}

// A connector's route and end marks, with the fields of earlier documents read.
function lineRouteOf(n) {
  if (LINE_ROUTES.includes(n.route)) return n.route;
  return n.elbow === true ? 'elbow' : 'straight';
}

function lineCapsOf(n) {
  const ok = (c) => Object.prototype.hasOwnProperty.call(LINE_CAPS, c);
  return [ok(n.cap0) ? n.cap0 : 'none', ok(n.cap1) ? n.cap1 : n.arrow === true ? 'line' : 'none'];
}

// What drawing assumes for a shape's fill and outline.
function shapeModes(n) {
  const fill = ['solid', 'transparent', 'none'].includes(n.fillMode) ? n.fillMode : n.color === 'transparent' ? 'none' : 'solid';
  const swStored = n.sw === undefined ? 2 : num(n.sw, 2);
  const stroke = ['solid', 'dashed', 'none'].includes(n.strokeMode) ? n.strokeMode : swStored === 0 ? 'none' : 'solid';
  return { fill, stroke, sw: swStored };
}

// A shape's outline colour; one stored without it is drawn in ink.
const shapeStrokeOf = (n) => safeHex(n.stroke, '#1d1d1b');

// Text colour of a note, text or shape when it sets none (null: the theme's).
function textColorOf(n) {
  const own = safeHex(n.tcolor, null);
  if (own) return own;
  if (n.t === 'text') return null;
  if (n.t === 'shape') {
    const m = shapeModes(n);
    return m.fill === 'solid' && isDarkHex(safeHex(n.color, '#ffffff')) ? '#ffffff' : '#1d1d1b';
  }
  return '#1d1d1b';
}

// The connector look of new connectors, from the last restyle.
function lineLookFields(look, kind) {
  const f = {};
  if (look.color !== undefined) f.color = look.color;
  if (look.dash !== undefined) f.dash = look.dash;
  if (look.sw !== undefined) f.sw = look.sw;
  if (kind === 'line') {
    f.cap0 = 'none';
    f.cap1 = 'none';
  } else {
    f.cap1 = look.cap1 && look.cap1 !== 'none' ? look.cap1 : 'line';
    if (look.cap0 !== undefined) f.cap0 = look.cap0;
  }
  return f;
}

// A new node of type t made at board point p (fields and size at creation).
// opts: the tools' picks; look: the connector look; viewCenter for a pad.
function newNodeFields(t, p, { opts = {}, look = {}, kind = 'line', z = 1 } = {}) {
  const n = { id: nid(), t, z };
  if (t === 'note') Object.assign(n, { x: p.x - 100, y: p.y - 100, w: 200, h: 200, text: '', color: opts.color || NOTE_DEFAULT, font: 'sans', fs: 18, align: 'left', tcolor: '#1d1d1b' });
  else if (t === 'text') Object.assign(n, { x: p.x, y: p.y - 16, w: 0, h: 0, text: '', fs: 24 });
  else if (t === 'shape') Object.assign(n, { x: p.x, y: p.y, w: 0, h: 0, text: '', color: '#ffffff', shape: opts.shape in SHAPE_FIGS ? opts.shape : 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center', tcolor: '#1d1d1b' });
  else if (t === 'stamp') {
    const stamp = opts.stamp || '👍';
    const s = STAMPS[stamp] ? 52 : 72;
    Object.assign(n, { x: p.x - s / 2, y: p.y - s / 2, w: s, h: s, stamp });
  } else if (t === 'stack') Object.assign(n, { x: p.x - 120, y: p.y - 137, w: PAD_W, h: PAD_H, color: opts.color || NOTE_DEFAULT });
  else if (t === 'line') {
    const route = kind === 'elbow' ? 'elbow' : kind === 'curve' ? 'curve' : 'straight';
    Object.assign(n, { a: { x: p.x, y: p.y }, b: { x: p.x, y: p.y }, route }, lineLookFields(look, kind));
  }
  return n;
}
