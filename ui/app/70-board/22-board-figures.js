/* ==========================================================================
   Whiteboard figures (pure markup): shape outlines drawn at their real size,
   dashes that fit the outline, the named stamps, and the sticky-notes pad
   with its lifting corner
   ========================================================================== */

const f1 = (v) => String(r1(v));
const UNIT_FIGS = {
  diamond: [[0.5, 0], [1, 0.5], [0.5, 1], [0, 0.5]],
  triangle: [[0.5, 0], [1, 1], [0, 1]],
  blockarrow: [[0, 0.28], [0.6, 0.28], [0.6, 0.02], [1, 0.5], [0.6, 0.98], [0.6, 0.72], [0, 0.72]],
};

// The outline of a closed polygon starting mid first edge, corners eased by cut.
function polygonPath(pts, radius) {
  const n = pts.length;
  const mid = (p, q) => ({ x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 });
  const start = mid(pts[0], pts[1]);
  let d = `M${f1(start.x)} ${f1(start.y)}`;
  let len = 0;
  let last = start;
  const lineTo = (p) => {
    len += Math.hypot(p.x - last.x, p.y - last.y);
    d += `L${f1(p.x)} ${f1(p.y)}`;
    last = p;
  };
  for (let i = 1; i <= n; i++) {
    const c = pts[i % n];
    const prev = pts[(i - 1) % n];
    const next = pts[(i + 1) % n];
    const l1 = Math.hypot(c.x - prev.x, c.y - prev.y);
    const l2 = Math.hypot(next.x - c.x, next.y - c.y);
    const cut = Math.min(radius, l1 / 2, l2 / 2);
    if (cut > 0.01) {
      const p0 = { x: c.x + ((prev.x - c.x) * cut) / l1, y: c.y + ((prev.y - c.y) * cut) / l1 };
      const p1 = { x: c.x + ((next.x - c.x) * cut) / l2, y: c.y + ((next.y - c.y) * cut) / l2 };
      lineTo(p0);
      let q = p0;
      for (let k = 1; k <= 16; k++) {
        const t = k / 16;
        const x = (1 - t) * (1 - t) * p0.x + 2 * (1 - t) * t * c.x + t * t * p1.x;
        const y = (1 - t) * (1 - t) * p0.y + 2 * (1 - t) * t * c.y + t * t * p1.y;
        len += Math.hypot(x - q.x, y - q.y);
        q = { x, y };
      }
      d += `Q${f1(c.x)} ${f1(c.y)} ${f1(p1.x)} ${f1(p1.y)}`;
      last = p1;
    } else lineTo(c);
  }
  lineTo(start);
  return { d: d + 'Z', len };
}

// The figure of a shape node as SVG markup at w × h.
function shapeFigure(n) {
  const w = Math.max(1, num(n.w));
  const h = Math.max(1, num(n.h));
  const m = shapeModes(n);
  const s = m.stroke === 'none' ? 0 : Math.max(4, m.sw);
  const W = Math.max(0, w - s);
  const H = Math.max(0, h - s);
  const o = s / 2;
  const radius = Math.max(0, num(n.radius));
  const fig = n.shape;
  let el;
  let len;
  if (fig === 'ellipse') {
    const a = W / 2;
    const b = H / 2;
    el = `<ellipse cx="${f1(o + a)}" cy="${f1(o + b)}" rx="${f1(a)}" ry="${f1(b)}"`;
    len = Math.PI * (3 * (a + b) - Math.sqrt((3 * a + b) * (a + 3 * b)));
  } else if (UNIT_FIGS[fig]) {
    const pts = UNIT_FIGS[fig].map(([x, y]) => ({ x: o + x * W, y: o + y * H }));
    const p = polygonPath(pts, radius);
    el = `<path d="${p.d}"`;
    len = p.len;
  } else {
    const r = Math.min(radius, W / 2, H / 2);
    const x0 = o;
    const y0 = o;
    const x1 = o + W;
    const y1 = o + H;
    const A = (x, y) => (r > 0 ? `A${f1(r)} ${f1(r)} 0 0 1 ${f1(x)} ${f1(y)}` : '');
    const d = `M${f1(o + W / 2)} ${f1(y0)}L${f1(x1 - r)} ${f1(y0)}${A(x1, y0 + r)}L${f1(x1)} ${f1(y1 - r)}${A(x1 - r, y1)}`
      + `L${f1(x0 + r)} ${f1(y1)}${A(x0, y1 - r)}L${f1(x0)} ${f1(y0 + r)}${A(x0 + r, y0)}Z`;
    el = `<path d="${d}"`;
    len = 2 * (W + H) - (8 - 2 * Math.PI) * r;
  }
  let dash = '';
  if (m.stroke === 'dashed' && s > 0 && len > 0) {
    const count = Math.max(4, Math.round(len / (s * 5.2)));
    const half = Math.round((len / count / 2) * 1000) / 1000;
    dash = ` stroke-dasharray="${half} ${half}" stroke-linecap="round"`;
  }
  const fillColor = n.color === 'transparent' ? '#ffffff' : safeHex(n.color, '#ffffff');
  const fill = m.fill === 'none' ? 'none' : fillColor;
  const fop = m.fill === 'transparent' ? ' fill-opacity="0.35"' : '';
  const stroke = s > 0 ? shapeStrokeOf(n) : 'none';
  return `<svg class="bshape" width="${f1(w)}" height="${f1(h)}" viewBox="0 0 ${f1(w)} ${f1(h)}">`
    + `${el} fill="${fill}"${fop} stroke="${stroke}" stroke-width="${f1(s)}" stroke-linejoin="round"${dash}/></svg>`;
}

function stampMarkup(stamp) {
  const s = STAMPS[stamp];
  if (s) return `<svg class="bstamp" viewBox="0 0 24 24"><circle cx="12" cy="12" r="11" fill="${s.color}"/>${s.glyph}</svg>`;
  if (typeof stamp === 'string' && /^[a-z0-9]+$/.test(stamp)) return stampMarkup('like');
  return `<span class="bemoji">${esc(stamp)}</span>`;
}

/* ---- the sticky-notes pad ---- */

// A shade p (percent kept when mixed with black) of the pad's colour.
function padShade(color, p) {
  if (color.toLowerCase() === NOTE_DEFAULT && PAD_SHADES[p]) return PAD_SHADES[p];
  if (p === 's1' || p === 'a0') return color;
  return `color-mix(in oklab, ${color} ${p}%, black)`;
}

// The curl's corner and the sheet's bottom-left point move from the rest pose
// to the lifted pose with t; curl outlines are fixed in the corner's frame.
function padPaths(t) {
  const k = clamp(t, 0, 1);
  const sc = Math.max(0, t);
  const o = { x: 256.5 + (250.6 - 256.5) * k, y: 214 + (204.8 - 214) * k };
  const bl = { x: 27.5 + (23.5 - 27.5) * k, y: 220.5 + (220 - 220.5) * k };
  const u = { x: bl.x - o.x, y: bl.y - o.y };
  const v = { x: 250 - o.x, y: 0 - o.y };
  const at = (a, b) => `${f1(o.x + sc * (a * u.x + b * v.x))} ${f1(o.y + sc * (a * u.y + b * v.y))}`;
  // Lifted: about 140 units along the bottom and 40 up the right side.
  const bottom = 0.62;
  const side = 0.19;
  const cut = `${at(bottom, 0)}C${at(0.38, 0.02)} ${at(0.12, 0.08)} ${at(0, side)}`;
  const sheet = `M30 0L250 0L${at(0, side)}C${at(0.12, 0.08)} ${at(0.38, 0.02)} ${at(bottom, 0)}L${f1(bl.x)} ${f1(bl.y)}Z`;
  const curl = `M${cut}C${at(0.14, 0.3)} ${at(0.42, 0.22)} ${at(bottom, 0)}Z`;
  return { sheet, curl, o, bl };
}

function padMarkup(color, t = 0) {
  const c = safeHex(color, NOTE_DEFAULT);
  const sh = (p) => padShade(c, p);
  const id = 'pad' + Math.random().toString(36).slice(2, 8);
  const p = padPaths(t);
  const stop = (off, col) => `<stop offset="${off}" style="stop-color:${col}"/>`;
  return `<svg class="bpad-art" viewBox="0 0 278 260" preserveAspectRatio="none">`
    + `<defs><linearGradient id="${id}b" x1="0" y1="0" x2="0" y2="1">${stop(0, sh(88))}${stop(0.5, sh(76))}${stop(1, sh(64))}</linearGradient>`
    + `<linearGradient id="${id}e" x1="0" y1="0" x2="1" y2="0">${stop(0, sh(68))}${stop(0.6, sh(79))}${stop(1, sh(80))}</linearGradient>`
    + `<linearGradient id="${id}s" x1="0" y1="1" x2="0.2" y2="0">${stop(0, sh(86))}${stop(1, sh('s1'))}</linearGradient>`
    + `<linearGradient id="${id}c" x1="0" y1="0" x2="1" y2="1">${stop(0, sh(87))}${stop(1, sh(92))}</linearGradient>`
    + `<filter id="${id}f" x="-20%" y="-20%" width="160%" height="180%">`
    + '<feDropShadow dx="4.8" dy="6.4" stdDeviation="2" flood-color="#2b2b2b" flood-opacity="0.1"/>'
    + '<feDropShadow dx="17.6" dy="24" stdDeviation="3.6" flood-color="#2b2b2b" flood-opacity="0.09"/>'
    + '<feDropShadow dx="40" dy="54.4" stdDeviation="4.8" flood-color="#2b2b2b" flood-opacity="0.05"/></filter>'
    + `<filter id="${id}g"><feGaussianBlur stdDeviation="3"/></filter></defs>`
    + `<g filter="url(#${id}f)"><rect x="30" y="134" width="220" height="122" fill="url(#${id}b)"/>`
    + `<rect x="30" y="239" width="220" height="17" fill="url(#${id}e)"/></g>`
    + `<rect x="34" y="150" width="212" height="6" fill="${sh(74)}" filter="url(#${id}g)" opacity="0.6"/>`
    + `<rect x="34" y="200" width="212" height="6" fill="${sh(60)}" filter="url(#${id}g)" opacity="0.4"/>`
    + `<path class="pad-sheet" d="${p.sheet}" fill="url(#${id}s)"/>`
    + `<path class="pad-curl" d="${p.curl}" fill="url(#${id}c)"/></svg>`;
}
