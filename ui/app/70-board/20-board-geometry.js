/* ==========================================================================
   Whiteboard geometry (pure): turning points and boxes, sides and ports,
   connector ends and routes (straight, right-angled, curved), path text,
   end marks, and the view arithmetic (zoom about a point, fit, dot grid)
   ========================================================================== */

const GAP = 3;
const STUB = 24;
const ZOOM_MIN = 0.08;
const ZOOM_MAX = 4;
const r1 = (v) => Math.round(v * 10) / 10;
const sg = (v) => (v >= 0 ? 1 : -1);
const unit = (x, y) => {
  const l = Math.hypot(x, y) || 1;
  return { x: x / l, y: y / l };
};
const near = (p, q) => Math.abs(p.x - q.x) <= 0.5 && Math.abs(p.y - q.y) <= 0.5;
const finitePt = (p) => !!p && Number.isFinite(p.x) && Number.isFinite(p.y);

// p turned clockwise (y down) by deg about c.
function turn(p, c, deg) {
  if (!deg) return { x: p.x, y: p.y };
  const t = (deg * Math.PI) / 180;
  const cos = Math.cos(t);
  const sin = Math.sin(t);
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  return { x: c.x + dx * cos - dy * sin, y: c.y + dx * sin + dy * cos };
}

const boxCenter = (b) => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });

function turnedBox(b, deg) {
  if (!deg) return { x: b.x, y: b.y, w: b.w, h: b.h };
  const c = boxCenter(b);
  const pts = [[b.x, b.y], [b.x + b.w, b.y], [b.x, b.y + b.h], [b.x + b.w, b.y + b.h]].map(([x, y]) => turn({ x, y }, c, deg));
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  const x0 = Math.min(...xs);
  const y0 = Math.min(...ys);
  return { x: x0, y: y0, w: Math.max(...xs) - x0, h: Math.max(...ys) - y0 };
}

function portOf(b, side) {
  const d = SIDES[side];
  const c = boxCenter(b);
  return { x: c.x + (d.x * b.w) / 2, y: c.y + (d.y * b.h) / 2, dir: { x: d.x, y: d.y } };
}

function sideFacing(b, q) {
  const c = boxCenter(b);
  const dx = (q.x - c.x) / Math.max(1, b.w);
  const dy = (q.y - c.y) / Math.max(1, b.h);
  if (Math.abs(dx) >= Math.abs(dy)) return dx >= 0 ? 'e' : 'w';
  return dy >= 0 ? 's' : 'n';
}

// The side nearest a point given as fractions of the box (w, e, n, s on a tie).
function sideNearest(b, fx, fy) {
  const d = [['w', fx * b.w], ['e', (1 - fx) * b.w], ['n', fy * b.h], ['s', (1 - fy) * b.h]];
  let best = d[0];
  for (const e of d) if (e[1] < best[1]) best = e;
  return best[0];
}

const axisDir = (from, to) => {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  return Math.abs(dx) >= Math.abs(dy) ? { x: sg(dx), y: 0 } : { x: 0, y: sg(dy) };
};
const isHoriz = (d) => Math.abs(d.x) >= Math.abs(d.y);

// A right-angled polyline between a and c leaving along da and arriving along dc.
function orthoRoute(a, da, c, dc, bend = { x: 0, y: 0 }) {
  const bx = num(bend && bend.x);
  const by = num(bend && bend.y);
  const bent = bx !== 0 || by !== 0;
  if (!da && !dc) da = axisDir(a, c);
  if (!da) da = isHoriz(dc) ? { x: sg(c.x - a.x), y: 0 } : { x: 0, y: sg(c.y - a.y) };
  if (!dc) dc = isHoriz(da) ? { x: sg(a.x - c.x), y: 0 } : { x: 0, y: sg(a.y - c.y) };
  const A1 = { x: a.x + STUB * da.x, y: a.y + STUB * da.y };
  const C1 = { x: c.x + STUB * dc.x, y: c.y + STUB * dc.y };
  let pts;
  const ha = isHoriz(da);
  const hc = isHoriz(dc);
  if (ha && hc) {
    if (sg(da.x) === -sg(dc.x) && (c.x - a.x) * da.x > 0) {
      const mx = (a.x + c.x) / 2 + bx;
      pts = [a, { x: mx, y: a.y }, { x: mx, y: c.y }, c];
    } else if (sg(da.x) === sg(dc.x)) {
      const x = (da.x > 0 ? Math.max(A1.x, C1.x) : Math.min(A1.x, C1.x)) + bx;
      pts = [a, { x, y: a.y }, { x, y: c.y }, c];
    } else {
      const my = (a.y + c.y) / 2 + by;
      pts = [a, A1, { x: A1.x, y: my }, { x: C1.x, y: my }, C1, c];
    }
  } else if (!ha && !hc) {
    if (sg(da.y) === -sg(dc.y) && (c.y - a.y) * da.y > 0) {
      const my = (a.y + c.y) / 2 + by;
      pts = [a, { x: a.x, y: my }, { x: c.x, y: my }, c];
    } else if (sg(da.y) === sg(dc.y)) {
      const y = (da.y > 0 ? Math.max(A1.y, C1.y) : Math.min(A1.y, C1.y)) + by;
      pts = [a, { x: a.x, y }, { x: c.x, y }, c];
    } else {
      const mx = (a.x + c.x) / 2 + bx;
      pts = [a, A1, { x: mx, y: A1.y }, { x: mx, y: C1.y }, C1, c];
    }
  } else if (ha) {
    if (!bent && (c.x - a.x) * da.x > 0 && (a.y - c.y) * dc.y > 0) pts = [a, { x: c.x, y: a.y }, c];
    else {
      const mx = bent ? (a.x + c.x) / 2 + bx : A1.x;
      pts = [a, { x: mx, y: a.y }, { x: mx, y: C1.y }, C1, c];
    }
  } else if (!bent && (c.y - a.y) * da.y > 0 && (a.x - c.x) * dc.x > 0) pts = [a, { x: a.x, y: c.y }, c];
  else {
    const my = bent ? (a.y + c.y) / 2 + by : A1.y;
    pts = [a, { x: a.x, y: my }, { x: C1.x, y: my }, C1, c];
  }
  return cleanPolyline(pts);
}

function cleanPolyline(pts) {
  const out = [];
  for (const p of pts) {
    const q = { x: p.x, y: p.y };
    if (out.length && near(out[out.length - 1], q)) continue;
    while (out.length >= 2) {
      const m = out[out.length - 1];
      const o = out[out.length - 2];
      const onX = Math.abs(o.x - m.x) <= 0.5 && Math.abs(m.x - q.x) <= 0.5;
      const onY = Math.abs(o.y - m.y) <= 0.5 && Math.abs(m.y - q.y) <= 0.5;
      if (onX || onY) out.pop();
      else break;
    }
    out.push(q);
  }
  return out;
}

// The drawn geometry of a connector. look(k) gives {box, rot} of the element
// with key k, or null when it is not on the board. Answers
// {route, a, c, pts | bez} or null when an end has no position at all.
function connectorGeom(n, look) {
  const route = lineRouteOf(n);
  const raw = [n.a || {}, n.b || {}];
  const ends = raw.map((e) => {
    const h = typeof e.k === 'string' ? look(e.k) : null;
    if (h && h.box) return { e, held: true, box: h.box, rot: num(h.rot), c: boxCenter(h.box) };
    return { e, held: false, p: finitePt(e) ? { x: e.x, y: e.y } : null };
  });
  if (ends.some((d) => !d.held && !d.p)) return null;
  const centreOf = (d) => (d.held ? d.c : d.p);
  // Sets d.pt and d.dir when the end is fixed by itself.
  const fix = (d, other) => {
    if (!d.held) {
      d.pt = d.p;
      d.dir = null;
      return;
    }
    const { e, box, rot, c } = d;
    const back = (p) => turn(p, c, rot);
    const backDir = (v) => (v ? turn({ x: c.x + v.x, y: c.y + v.y }, c, rot) : null);
    if (Number.isFinite(e.fx) && Number.isFinite(e.fy)) {
      const p = { x: box.x + e.fx * box.w, y: box.y + e.fy * box.h };
      const s = SIDES[sideNearest(box, e.fx, e.fy)];
      d.pt = back(p);
      const q = backDir(s);
      d.dir = unit(q.x - c.x, q.y - c.y);
      return;
    }
    if (SIDES[e.side] || route !== 'straight') {
      const side = SIDES[e.side] ? e.side : sideFacing(box, turn(centreOf(other), c, -rot));
      const port = portOf(box, side);
      d.pt = back({ x: port.x + GAP * port.dir.x, y: port.y + GAP * port.dir.y });
      const q = backDir(port.dir);
      d.dir = unit(q.x - c.x, q.y - c.y);
    }
  };
  const clip = (d, target) => {
    const { box, rot, c } = d;
    const t = turn(target, c, -rot);
    const dx = t.x - c.x;
    const dy = t.y - c.y;
    if (dx === 0 && dy === 0) {
      d.pt = { x: c.x, y: c.y };
      d.dir = null;
      return;
    }
    const k = Math.min((box.w / 2 + GAP) / (Math.abs(dx) || 1e-9), (box.h / 2 + GAP) / (Math.abs(dy) || 1e-9));
    d.pt = turn({ x: c.x + k * dx, y: c.y + k * dy }, c, rot);
    const u = unit(dx, dy);
    const q = turn({ x: c.x + u.x, y: c.y + u.y }, c, rot);
    d.dir = unit(q.x - c.x, q.y - c.y);
  };
  const [A, C] = ends;
  fix(A, C);
  fix(C, A);
  if (!A.pt) clip(A, C.pt || centreOf(C));
  if (!C.pt) clip(C, A.pt);
  const a = A.pt;
  const c = C.pt;
  const bend = { x: num(n.bend && n.bend.x), y: num(n.bend && n.bend.y) };
  const bent = bend.x !== 0 || bend.y !== 0;
  if (route === 'elbow') return { route, a, c, pts: orthoRoute(a, A.dir, c, C.dir, bend) };
  if (route === 'curve') {
    const da = A.dir || axisDir(a, c);
    const dc = C.dir || axisDir(c, a);
    const k = clamp(0.45 * Math.hypot(c.x - a.x, c.y - a.y), 24, 220);
    const bx = (4 / 3) * bend.x;
    const by = (4 / 3) * bend.y;
    return {
      route, a, c,
      bez: [a, { x: a.x + k * da.x + bx, y: a.y + k * da.y + by }, { x: c.x + k * dc.x + bx, y: c.y + k * dc.y + by }, c],
    };
  }
  if (bent) return { route, a, c, pts: [a, { x: (a.x + c.x) / 2 + bend.x, y: (a.y + c.y) / 2 + bend.y }, c] };
  return { route, a, c, pts: [a, c] };
}

// Outward unit directions at both ends of a drawn connector.
function geomEnds(g) {
  if (g.bez) {
    const [P, A, B, Q] = g.bez;
    const s = near(A, P) ? Q : A;
    const e = near(B, Q) ? P : B;
    return [unit(P.x - s.x, P.y - s.y), unit(Q.x - e.x, Q.y - e.y)];
  }
  const p = g.pts;
  const m = p.length - 1;
  return [unit(p[0].x - p[1].x, p[0].y - p[1].y), unit(p[m].x - p[m - 1].x, p[m].y - p[m - 1].y)];
}

function polyLength(pts) {
  let l = 0;
  for (let i = 1; i < pts.length; i++) l += Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return l;
}

function geomMid(g) {
  if (g.bez) {
    const [P, A, B, Q] = g.bez;
    return { x: (P.x + 3 * A.x + 3 * B.x + Q.x) / 8, y: (P.y + 3 * A.y + 3 * B.y + Q.y) / 8 };
  }
  const pts = g.pts;
  let left = polyLength(pts) / 2;
  if (left === 0) return { x: pts[0].x, y: pts[0].y };
  for (let i = 1; i < pts.length; i++) {
    const l = Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    if (l >= left && l > 0) {
      const t = left / l;
      return { x: pts[i - 1].x + (pts[i].x - pts[i - 1].x) * t, y: pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t };
    }
    left -= l;
  }
  return { x: pts[pts.length - 1].x, y: pts[pts.length - 1].y };
}

// Path text through the points, each inner corner eased by a quadratic curve.
function polyD(pts) {
  const f = (p) => r1(p.x) + ' ' + r1(p.y);
  let d = 'M' + f(pts[0]);
  for (let i = 1; i < pts.length - 1; i++) {
    const p = pts[i - 1];
    const q = pts[i];
    const s = pts[i + 1];
    const l1 = Math.hypot(q.x - p.x, q.y - p.y);
    const l2 = Math.hypot(s.x - q.x, s.y - q.y);
    const r = Math.min(10, l1 / 2, l2 / 2);
    const u1 = unit(q.x - p.x, q.y - p.y);
    const u2 = unit(s.x - q.x, s.y - q.y);
    d += 'L' + f({ x: q.x - r * u1.x, y: q.y - r * u1.y }) + 'Q' + f(q) + ' ' + f({ x: q.x + r * u2.x, y: q.y + r * u2.y });
  }
  if (pts.length > 1) d += 'L' + f(pts[pts.length - 1]);
  return d;
}

// The length of a drawn path and its points along it, from the path text
// that polyD and bezD write (absolute M, L, Q and C): texts on connectors are
// placed without asking the page, which would lay the whole board out first.
// Curves are followed in 32 straight steps, well under a tenth of a pixel off.
// → {len, at(s) → {x, y}}.
function pathMeasure(d) {
  const pts = [];
  const nums = (t) => (t.match(/-?\d*\.?\d+(?:e[-+]?\d+)?/gi) || []).map(Number);
  let cur = null;
  const STEPS = 32;
  for (const [, cmd, args] of String(d || '').matchAll(/([MLQC])([^MLQC]*)/g)) {
    const v = nums(args);
    if (cmd === 'M' || cmd === 'L') {
      for (let i = 0; i + 1 < v.length; i += 2) {
        cur = { x: v[i], y: v[i + 1] };
        pts.push(cur);
      }
    } else if (cur && cmd === 'Q' && v.length >= 4) {
      const [ax, ay, bx, by] = v;
      const p = cur;
      for (let i = 1; i <= STEPS; i++) {
        const t = i / STEPS;
        const u = 1 - t;
        pts.push({ x: u * u * p.x + 2 * u * t * ax + t * t * bx, y: u * u * p.y + 2 * u * t * ay + t * t * by });
      }
      cur = pts[pts.length - 1];
    } else if (cur && cmd === 'C' && v.length >= 6) {
      const [ax, ay, bx, by, cx, cy] = v;
      const p = cur;
      for (let i = 1; i <= STEPS; i++) {
        const t = i / STEPS;
        const u = 1 - t;
        pts.push({
          x: u * u * u * p.x + 3 * u * u * t * ax + 3 * u * t * t * bx + t * t * t * cx,
          y: u * u * u * p.y + 3 * u * u * t * ay + 3 * u * t * t * by + t * t * t * cy,
        });
      }
      cur = pts[pts.length - 1];
    }
  }
  const acc = [0];
  for (let i = 1; i < pts.length; i++) acc.push(acc[i - 1] + Math.hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  const len = acc.length ? acc[acc.length - 1] : 0;
  const at = (s) => {
    if (!pts.length) return null;
    const want = clamp(num(s), 0, len);
    let lo = 0;
    let hi = acc.length - 1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (acc[mid] < want) lo = mid;
      else hi = mid;
    }
    const l = acc[hi] - acc[lo];
    const t = l > 0 ? (want - acc[lo]) / l : 0;
    return { x: pts[lo].x + (pts[hi].x - pts[lo].x) * t, y: pts[lo].y + (pts[hi].y - pts[lo].y) * t };
  };
  return { len, at };
}

const ptText = (p) => r1(p.x) + ' ' + r1(p.y);
const bezD = (b) => `M${ptText(b[0])}C${ptText(b[1])} ${ptText(b[2])} ${ptText(b[3])}`;

// The end mark at P pointing outward along u.
function capSvg(P, u, kind, sw, bg, size) {
  if (!kind || kind === 'none') return '';
  const L = size || 9 + 1.6 * sw;
  const W = L / 2;
  const n = { x: -u.y, y: u.x };
  const at = (back, side) => r1(P.x - back * u.x + side * n.x) + ',' + r1(P.y - back * u.y + side * n.y);
  const tip = r1(P.x) + ',' + r1(P.y);
  if (kind === 'line') {
    return `<polyline points="${at(0.85 * L, 0.95 * W)} ${tip} ${at(0.85 * L, -0.95 * W)}" fill="none" stroke="currentColor" stroke-width="${r1(sw)}" stroke-linecap="round" stroke-linejoin="round"/>`;
  }
  if (kind === 'arrow') {
    return `<polygon points="${tip} ${at(L, W)} ${at(L, -W)}" fill="currentColor" stroke="currentColor" stroke-width="${r1(0.6 * sw)}" stroke-linejoin="round"/>`;
  }
  if (kind === 'triangle') {
    return `<polygon points="${tip} ${at(L, W)} ${at(L, -W)}" fill="${esc(bg)}" stroke="currentColor" stroke-width="${r1(sw)}" stroke-linejoin="round"/>`;
  }
  if (kind === 'diamond') {
    return `<polygon points="${tip} ${at(L / 2, 0.8 * W)} ${at(L, 0)} ${at(L / 2, -0.8 * W)}" fill="currentColor" stroke="currentColor" stroke-width="${r1(0.6 * sw)}" stroke-linejoin="round"/>`;
  }
  return '';
}

const CAP_BACK = { none: () => 0, line: (sw) => 0.5 * sw, arrow: (sw, L) => 0.7 * L, triangle: (sw, L) => 0.95 * L, diamond: (sw, L) => 0.95 * L };

// A connector drawn from its geometry: {hit: the untrimmed path, body: the
// trimmed stroke and its two marks}. opts: {ox, oy, bg}.
function connectorSvg(n, g, { ox = 0, oy = 0, bg = 'var(--bg)' } = {}) {
  const sw = num(n.sw, 3) || 3;
  const L = 9 + 1.6 * sw;
  const [cap0, cap1] = lineCapsOf(n);
  const mv = (p) => ({ x: p.x - ox, y: p.y - oy });
  const [u0, u1] = geomEnds(g);
  const back0 = CAP_BACK[cap0](sw, L);
  const back1 = CAP_BACK[cap1](sw, L);
  let full;
  let trimmed;
  let a;
  let c;
  if (g.bez) {
    const b = g.bez.map(mv);
    full = bezD(b);
    a = b[0];
    c = b[3];
    trimmed = bezD([{ x: a.x - back0 * u0.x, y: a.y - back0 * u0.y }, b[1], b[2], { x: c.x - back1 * u1.x, y: c.y - back1 * u1.y }]);
  } else {
    const p = g.pts.map(mv);
    full = polyD(p);
    a = p[0];
    c = p[p.length - 1];
    const t = p.map((q) => ({ x: q.x, y: q.y }));
    if (t.length > 1) {
      const m = t.length - 1;
      const l0 = Math.min(back0, Math.hypot(t[1].x - t[0].x, t[1].y - t[0].y) / 2);
      t[0] = { x: t[0].x - l0 * u0.x, y: t[0].y - l0 * u0.y };
      const l1 = Math.min(back1, Math.hypot(p[m].x - p[m - 1].x, p[m].y - p[m - 1].y) / 2);
      t[m] = { x: t[m].x - l1 * u1.x, y: t[m].y - l1 * u1.y };
    }
    trimmed = polyD(t);
  }
  const dash = n.dash ? ` stroke-dasharray="${r1(2.6 * sw)} ${r1(2.6 * sw)}"` : '';
  const body = `<path class="bl-stroke" d="${trimmed}" fill="none" stroke="currentColor" stroke-width="${r1(sw)}" stroke-linecap="round" stroke-linejoin="round"${dash}/>`
    + capSvg(a, u0, cap0, sw, bg) + capSvg(c, u1, cap1, sw, bg);
  return { hit: full, body, sw };
}

// Every drawn point of a connector's geometry is finite: nothing else is drawn.
function geomFinite(g) {
  if (!g) return false;
  return (g.bez || g.pts).every(finitePt);
}

/* ---- view arithmetic ---- */

// Pan that keeps the board point under q (relative to the whiteboard) still.
function zoomAbout(pan, zoom, q, want) {
  const z = clamp(want, ZOOM_MIN, ZOOM_MAX);
  return { pan: { x: q.x - ((q.x - pan.x) * z) / zoom, y: q.y - ((q.y - pan.y) * z) / zoom }, zoom: z };
}

// The view that shows every box, centred, with a margin of 110.
function fitView(boxes, width, height) {
  if (!boxes.length) return { pan: { x: width / 2 - 200, y: height / 2 - 150 }, zoom: 1 };
  const x0 = Math.min(...boxes.map((b) => b.x));
  const y0 = Math.min(...boxes.map((b) => b.y));
  const x1 = Math.max(...boxes.map((b) => b.x + b.w));
  const y1 = Math.max(...boxes.map((b) => b.y + b.h));
  const zoom = clamp(Math.min((width - 220) / Math.max(1, x1 - x0), (height - 220) / Math.max(1, y1 - y0)), ZOOM_MIN, 1.5);
  return {
    pan: { x: (width - (x1 - x0) * zoom) / 2 - x0 * zoom, y: (height - (y1 - y0) * zoom) / 2 - y0 * zoom },
    zoom,
  };
}

// The dot grid for a view: spacing and dot radius in screen pixels, opacity.
function gridSpec(zoom) {
  let step = 24 * zoom;
  while (step < 14) step *= 2;
  while (step > 48) step /= 2;
  const radius = clamp(0.6 + 0.6 * zoom, 0.7, 3);
  const alpha = Math.round(clamp(0.13 + 0.03 * radius, 0.14, 0.22) * 1000) / 1000;
  return { step, radius, alpha };
}
