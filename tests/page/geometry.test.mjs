// The whiteboard's pure geometry and node model, run in Node: connector ends and
// routes, turning, path text and marks, the view arithmetic, the document reader
// and the fields of new nodes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections } from './lib/sections.mjs';

const { get } = loadSections(['bridge', 'helpers', 'board-model', 'board-geometry']);
const fn = (name) => get(name);
const connectorGeom = fn('connectorGeom');
const plain = (v) => JSON.parse(JSON.stringify(v));
const round = (p) => ({ x: Math.round(p.x * 100) / 100, y: Math.round(p.y * 100) / 100 });

// Elements for connectors to hold: key -> {box, rot}.
const BOXES = {
  A: { box: { x: 0, y: 0, w: 100, h: 100 }, rot: 0 },
  RIGHT: { box: { x: 300, y: 0, w: 100, h: 100 }, rot: 0 },
  RIGHT_LOW: { box: { x: 300, y: 100, w: 100, h: 100 }, rot: 0 },
  LEFT_LOW: { box: { x: -300, y: 100, w: 100, h: 100 }, rot: 0 },
  UP_RIGHT: { box: { x: 300, y: -300, w: 100, h: 100 }, rot: 0 },
  TURNED: { box: { x: 0, y: 0, w: 100, h: 50 }, rot: 90 },
};
const look = (k) => BOXES[k] || null;
const points = (g) => Array.from(g.pts || g.bez, round);

describe('connector geometry: the worked cases', () => {
  const CASES = [
    ['straight between two elements side by side aims at the centres, 3 outside each edge',
      { a: { k: 'A' }, b: { k: 'RIGHT' } }, [{ x: 103, y: 50 }, { x: 297, y: 50 }]],
    ['elbow east to west of a box further right: two corners at the middle x',
      { route: 'elbow', a: { k: 'A', side: 'e' }, b: { k: 'RIGHT_LOW', side: 'w' } },
      [{ x: 103, y: 50 }, { x: 200, y: 50 }, { x: 200, y: 150 }, { x: 297, y: 150 }]],
    ['elbow east to west of a box further left: six points through stubs of 24',
      { route: 'elbow', a: { k: 'A', side: 'e' }, b: { k: 'LEFT_LOW', side: 'w' } },
      [{ x: 103, y: 50 }, { x: 127, y: 50 }, { x: 127, y: 100 }, { x: -327, y: 100 }, { x: -327, y: 150 }, { x: -303, y: 150 }]],
    ['elbow east to south of a box up and to the right: one corner',
      { route: 'elbow', a: { k: 'A', side: 'e' }, b: { k: 'UP_RIGHT', side: 's' } },
      [{ x: 103, y: 50 }, { x: 350, y: 50 }, { x: 350, y: -197 }]],
    ['elbow with a bend on a corner route leaves the single corner for the middle x',
      { route: 'elbow', bend: { x: 10, y: 0 }, a: { k: 'A', side: 'e' }, b: { k: 'UP_RIGHT', side: 's' } },
      [{ x: 103, y: 50 }, { x: 236.5, y: 50 }, { x: 236.5, y: -173 }, { x: 350, y: -173 }, { x: 350, y: -197 }]],
    ['a held elbow end without a side takes the side facing the other end',
      { route: 'elbow', a: { k: 'A' }, b: { x: 500, y: 50 } }, [{ x: 103, y: 50 }, { x: 500, y: 50 }]],
    ['a pinned end sits at its fractions of the box',
      { a: { k: 'A', fx: 0.1, fy: 0.5 }, b: { x: -100, y: 50 } }, [{ x: 10, y: 50 }, { x: -100, y: 50 }]],
    ['an end on the east side of an element turned 90° lies below it',
      { a: { k: 'TURNED', side: 'e' }, b: { x: 50, y: 300 } }, [{ x: 50, y: 78 }, { x: 50, y: 300 }]],
    ['a straight connector with a bend goes through the bent middle',
      { bend: { x: 0, y: 40 }, a: { x: 0, y: 0 }, b: { x: 100, y: 0 } }, [{ x: 0, y: 0 }, { x: 50, y: 40 }, { x: 100, y: 0 }]],
    ['two free ends', { a: { x: 1, y: 2 }, b: { x: 3, y: 4 } }, [{ x: 1, y: 2 }, { x: 3, y: 4 }]],
  ];
  for (const [name, n, want] of CASES) {
    test(name, () => assert.deepEqual(points(connectorGeom(n, look)), want));
  }

  test('a clipped end into a turned box stays on the grown box', () => {
    // Box 100 × 50 turned 90° about (50, 25): upright it spans 25..75 × −25..75.
    const g = connectorGeom({ a: { k: 'TURNED' }, b: { x: 50, y: 400 } }, look);
    assert.deepEqual(round(g.a), { x: 50, y: 78 });
  });

  test('curve handles: 220 for ends 1000 apart, 24 for ends 20 apart', () => {
    const far = connectorGeom({ route: 'curve', a: { x: 0, y: 0 }, b: { x: 1000, y: 0 } }, look);
    assert.deepEqual(points(far), [{ x: 0, y: 0 }, { x: 220, y: 0 }, { x: 780, y: 0 }, { x: 1000, y: 0 }]);
    const close = connectorGeom({ route: 'curve', a: { x: 0, y: 0 }, b: { x: 20, y: 0 } }, look);
    assert.deepEqual(points(close), [{ x: 0, y: 0 }, { x: 24, y: 0 }, { x: -4, y: 0 }, { x: 20, y: 0 }]);
  });

  test('a bend of (0, 40) on a curve moves its middle down by exactly 40', () => {
    const geomMid = fn('geomMid');
    const n = { route: 'curve', a: { k: 'A', side: 'e' }, b: { k: 'RIGHT_LOW', side: 'w' } };
    const m0 = geomMid(connectorGeom(n, look));
    const m1 = geomMid(connectorGeom({ ...n, bend: { x: 0, y: 40 } }, look));
    assert.deepEqual(round({ x: m1.x - m0.x, y: m1.y - m0.y }), { x: 0, y: 40 });
  });

  test('legacy fields: elbow true routes right-angled, arrow true ends in a line arrow', () => {
    assert.equal(connectorGeom({ elbow: true, a: { k: 'A', side: 'e' }, b: { k: 'RIGHT_LOW', side: 'w' } }, look).route, 'elbow');
    assert.deepEqual(plain(fn('lineCapsOf')({ arrow: true })), ['none', 'line']);
    assert.deepEqual(plain(fn('lineCapsOf')({ arrow: true, cap1: 'none', cap0: 'diamond' })), ['diamond', 'none']);
    assert.equal(fn('lineRouteOf')({ elbow: true, route: 'curve' }), 'curve');
  });

  test('an end held by an element that is gone keeps its own point, and without one nothing is drawn', () => {
    const kept = connectorGeom({ a: { k: 'i999', x: 40, y: 60 }, b: { x: 0, y: 0 } }, look);
    assert.deepEqual(points(kept), [{ x: 40, y: 60 }, { x: 0, y: 0 }]);
    assert.equal(connectorGeom({ a: { k: 'i999' }, b: { x: 0, y: 0 } }, look), null);
    assert.equal(connectorGeom({ a: { x: NaN, y: 0 }, b: { x: 0, y: 0 } }, look), null);
    assert.equal(fn('geomFinite')(null), false);
  });

  test('an end aimed at its own element centre sits at the centre, without NaN', () => {
    const g = connectorGeom({ a: { k: 'A' }, b: { x: 50, y: 50 } }, look);
    assert.deepEqual(points(g), [{ x: 50, y: 50 }, { x: 50, y: 50 }]);
    const svg = fn('connectorSvg')({ cap1: 'arrow' }, g);
    assert.doesNotMatch(svg.hit + svg.body, /NaN/);
  });
});

describe('right-angled routes', () => {
  const orthoRoute = fn('orthoRoute');
  const CASES = [
    ['no directions: horizontal from the larger axis, facing', [{ x: 0, y: 0 }, null, { x: 100, y: 40 }, null],
      [{ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 50, y: 40 }, { x: 100, y: 40 }]],
    ['both pointing right: the outer stub', [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 100, y: 40 }, { x: 1, y: 0 }],
      [{ x: 0, y: 0 }, { x: 124, y: 0 }, { x: 124, y: 40 }, { x: 100, y: 40 }]],
    ['both vertical, facing', [{ x: 0, y: 0 }, { x: 0, y: 1 }, { x: 40, y: 100 }, { x: 0, y: -1 }],
      [{ x: 0, y: 0 }, { x: 0, y: 50 }, { x: 40, y: 50 }, { x: 40, y: 100 }]],
    ['vertical then horizontal with one corner', [{ x: 0, y: 0 }, { x: 0, y: 1 }, { x: 100, y: 100 }, { x: -1, y: 0 }],
      [{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 100, y: 100 }]],
    ['points in one line lose the middle one', [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 100, y: 0.3 }, { x: -1, y: 0 }],
      [{ x: 0, y: 0 }, { x: 100, y: 0.3 }]],
  ];
  for (const [name, args, want] of CASES) test(name, () => assert.deepEqual(Array.from(orthoRoute(...args), round), want));
});

describe('turning', () => {
  test('turn is clockwise with y pointing down; 0 leaves the point', () => {
    const turn = fn('turn');
    assert.deepEqual(round(turn({ x: 10, y: 0 }, { x: 0, y: 0 }, 90)), { x: 0, y: 10 });
    assert.deepEqual(round(turn({ x: 10, y: 5 }, { x: 0, y: 0 }, 0)), { x: 10, y: 5 });
  });
  test('turnedBox of 100 × 50 by 90° is 50 × 100 about the same centre', () => {
    assert.deepEqual(round(plain(fn('turnedBox')({ x: 0, y: 0, w: 100, h: 50 }, 90))), { x: 25, y: -25 });
    const b = fn('turnedBox')({ x: 0, y: 0, w: 100, h: 50 }, 90);
    assert.deepEqual([Math.round(b.w), Math.round(b.h)], [50, 100]);
  });
  const ROT = [[180, -180], [0, 0], [370, 10], [-190, 170], [179.96, -180], [45.25, 45.3], [NaN, 0], [-540, -180]];
  for (const [deg, want] of ROT) test(`normRot(${deg}) = ${want}`, () => assert.equal(fn('normRot')(deg), want));
  test('sideFacing and portOf', () => {
    const b = { x: 0, y: 0, w: 200, h: 100 };
    assert.deepEqual([[300, 50], [-10, 50], [100, 200], [100, -1], [150, 0]].map(([x, y]) => fn('sideFacing')(b, { x, y })),
      ['e', 'w', 's', 'n', 'n']);
    assert.deepEqual(plain(fn('portOf')(b, 's')), { x: 100, y: 100, dir: { x: 0, y: 1 } });
  });
});

describe('path text and end marks', () => {
  test('polyD eases inner corners by at most 10 and writes one decimal', () => {
    assert.equal(fn('polyD')([{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }]), 'M0 0L90 0Q100 0 100 10L100 100');
    assert.equal(fn('polyD')([{ x: 0, y: 0 }, { x: 8, y: 0 }, { x: 8, y: 8 }]), 'M0 0L4 0Q8 0 8 4L8 8');
    assert.equal(fn('polyD')([{ x: 0.04, y: 1.25 }, { x: 3.33, y: 4 }]), 'M0 1.3L3.3 4');
  });
  test('end marks by kind', () => {
    const capSvg = fn('capSvg');
    const P = { x: 100, y: 0 };
    const u = { x: 1, y: 0 };
    assert.equal(capSvg(P, u, 'none', 3, '#fff'), '');
    assert.match(capSvg(P, u, 'line', 3, '#fff'), /^<polyline points="88.3,6.6 100,0 88.3,-6.6"/);
    assert.match(capSvg(P, u, 'arrow', 3, '#fff'), /^<polygon points="100,0 86.2,6.9 86.2,-6.9" fill="currentColor"/);
    assert.match(capSvg(P, u, 'triangle', 3, '#fff'), /fill="#fff"/);
    assert.match(capSvg(P, u, 'diamond', 3, '#fff', 10), /points="100,0 95,4 90,0 95,-4"/);
  });
  test('the stroke stops under its mark: arrow 0.7 L back, dashes 2.6 sw', () => {
    const g = { pts: [{ x: 0, y: 0 }, { x: 100, y: 0 }] };
    const s = fn('connectorSvg')({ cap1: 'arrow', sw: 3, dash: true }, g);
    assert.equal(s.hit, 'M0 0L100 0');
    assert.match(s.body, /d="M0 0L90.3 0"/);
    assert.match(s.body, /stroke-dasharray="7.8 7.8"/);
  });
  test('geomEnds and geomMid of a polyline', () => {
    const g = { pts: [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }] };
    assert.deepEqual(plain(fn('geomEnds')(g)), [{ x: -1, y: 0 }, { x: 0, y: 1 }]);
    assert.deepEqual(plain(fn('geomMid')(g)), { x: 100, y: 0 });
    assert.deepEqual(plain(fn('geomMid')({ pts: [{ x: 5, y: 5 }, { x: 5, y: 5 }] })), { x: 5, y: 5 });
  });
  test('pathMeasure follows the path text of polyD and bezD: lengths and points along them', () => {
    const measure = fn('pathMeasure');
    const near = (p, q, tol = 0.1) => assert.ok(Math.hypot(p.x - q.x, p.y - q.y) <= tol, JSON.stringify([p, q]));
    const line = measure('M0 0L100 0');
    assert.equal(line.len, 100);
    near(line.at(25), { x: 25, y: 0 }, 1e-9);
    near(line.at(-5), { x: 0, y: 0 }, 1e-9);
    near(line.at(500), { x: 100, y: 0 }, 1e-9);
    // A cubic with its handles on the line is that line.
    const flat = measure(fn('bezD')([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 20, y: 0 }, { x: 30, y: 0 }]));
    assert.ok(Math.abs(flat.len - 30) < 1e-9);
    near(flat.at(15), { x: 15, y: 0 }, 1e-6);
    // A right angle eased by a quadratic: the middle lies on the curve's own middle.
    const elbow = measure(fn('polyD')([{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }]));
    assert.ok(elbow.len > 180 + Math.SQRT2 * 10 && elbow.len < 200, String(elbow.len));
    near(elbow.at(elbow.len / 2), { x: 97.5, y: 2.5 });
    const empty = measure('');
    assert.equal(empty.len, 0);
    assert.equal(empty.at(0), null);
  });
});

describe('view arithmetic', () => {
  test('five zoom steps of 1.25 from 100 % show 305 %, and the zoom stays within 8 % and 400 %', () => {
    const zoomAbout = fn('zoomAbout');
    let v = { pan: { x: 0, y: 0 }, zoom: 1 };
    for (let i = 0; i < 5; i++) v = zoomAbout(v.pan, v.zoom, { x: 500, y: 300 }, v.zoom * 1.25);
    assert.equal(Math.round(v.zoom * 100), 305);
    assert.equal(zoomAbout(v.pan, v.zoom, { x: 0, y: 0 }, 99).zoom, 4);
    assert.equal(zoomAbout(v.pan, v.zoom, { x: 0, y: 0 }, 0.001).zoom, 0.08);
  });
  test('zooming keeps the board point under the pointer', () => {
    const v = fn('zoomAbout')({ x: 80, y: 60 }, 1, { x: 480, y: 360 }, 2);
    assert.deepEqual(plain(v), { pan: { x: -320, y: -240 }, zoom: 2 });
  });
  test('fit: one 300 × 200 picture on 1200 × 800 stops at 1.5; an empty board puts the origin 200 left, 150 up', () => {
    const fitView = fn('fitView');
    const one = fitView([{ x: 0, y: 0, w: 300, h: 200 }], 1200, 800);
    assert.equal(one.zoom, 1.5);
    assert.deepEqual(plain(one.pan), { x: 375, y: 250 });
    assert.deepEqual(plain(fitView([], 1200, 800)), { pan: { x: 400, y: 250 }, zoom: 1 });
  });
  test('dot grid spacing: 24 at zoom 0.25 and 48 at zoom 4', () => {
    assert.equal(fn('gridSpec')(0.25).step, 24);
    assert.equal(fn('gridSpec')(4).step, 48);
    assert.deepEqual(plain(fn('gridSpec')(1)), { step: 24, radius: 1.2, alpha: 0.166 });
  });
});

describe('node model', () => {
  test('node ids: "n", the time in base 36, five random characters; never repeated', () => {
    const nid = fn('nid');
    const ids = new Set(Array.from({ length: 200 }, () => nid()));
    assert.equal(ids.size, 200);
    for (const id of ids) assert.match(id, /^n[0-9a-z]{8,}[0-9a-z]{5}$/);
    assert.equal(fn('picKey')({ id: 42 }), 'i42');
    assert.equal(fn('isPicKey')('i42'), true);
    assert.equal(fn('isPicKey')('n1'), false);
  });
  test('a stored document of null, text that is not JSON or an object opens empty', () => {
    const parse = fn('parseBoardDoc');
    for (const text of ['null', '{"a":1}', 'not json', '']) assert.deepEqual(plain(parse(text)), { nodes: [], ok: false }, text);
    assert.deepEqual(plain(parse('[{"id":"n1","t":"note"},null,5,{"t":"text"}]')), { nodes: [{ id: 'n1', t: 'note' }], ok: true });
  });
  test('text colours when unset: white on a dark solid fill, ink otherwise; theme for text', () => {
    const tc = fn('textColorOf');
    assert.equal(tc({ t: 'shape', color: '#1e1e1e' }), '#ffffff');
    assert.equal(tc({ t: 'shape', color: '#f8cd5c' }), '#1d1d1b');
    assert.equal(tc({ t: 'shape', color: '#1e1e1e', fillMode: 'none' }), '#1d1d1b');
    assert.equal(tc({ t: 'note' }), '#1d1d1b');
    assert.equal(tc({ t: 'text' }), null);
    assert.equal(tc({ t: 'note', tcolor: 'red;x' }), '#1d1d1b');
  });
  test('shape modes: "transparent" colour means no fill; sw 0 means no outline', () => {
    const m = fn('shapeModes');
    assert.deepEqual(plain(m({ color: 'transparent' })), { fill: 'none', stroke: 'solid', sw: 2 });
    assert.deepEqual(plain(m({ sw: 0 })), { fill: 'solid', stroke: 'none', sw: 0 });
    assert.deepEqual(plain(m({ fillMode: 'transparent', strokeMode: 'dashed', sw: 3 })), { fill: 'transparent', stroke: 'dashed', sw: 3 });
  });
  test('isDarkHex', () => {
    const d = fn('isDarkHex');
    assert.deepEqual(['#000000', '#1e1e1e', '#757575', '#ffffff', '#f8cd5c', 'black', '#123'].map(d),
      [true, true, true, false, false, false, false]);
  });
  test('sizes and fields at creation', () => {
    const make = fn('newNodeFields');
    const p = { x: 500, y: 400 };
    const note = make('note', p, { opts: { color: '#c9efc0' }, z: 3 });
    assert.deepEqual([note.x, note.y, note.w, note.h, note.color, note.z, note.fs, note.tcolor], [400, 300, 200, 200, '#c9efc0', 3, 18, '#1d1d1b']);
    const text = make('text', p);
    assert.deepEqual([text.x, text.y, text.w, text.h, text.fs, 'font' in text, 'align' in text], [500, 384, 0, 0, 24, false, false]);
    assert.deepEqual([make('stamp', p, { opts: { stamp: 'like' } }).w, make('stamp', p, { opts: { stamp: '🎉' } }).w], [52, 72]);
    const pad = make('stack', p);
    assert.deepEqual([pad.x, pad.y, pad.w, pad.h], [380, 263, 240, 275]);
    const shape = make('shape', p, { opts: { shape: 'ellipse' } });
    assert.deepEqual([shape.shape, shape.color, shape.stroke, shape.sw, shape.fs, shape.align], ['ellipse', '#ffffff', '#757575', 4, 16, 'center']);
  });
  test('new connectors take the connector look; a plain line gets no marks', () => {
    const make = fn('newNodeFields');
    const look = { color: '#e5484d', sw: 6, cap1: 'none', cap0: 'diamond' };
    const arrow = make('line', { x: 1, y: 2 }, { look, kind: 'arrow' });
    assert.deepEqual([arrow.route, arrow.color, arrow.sw, arrow.cap1, arrow.cap0], ['straight', '#e5484d', 6, 'line', 'diamond']);
    const line = make('line', { x: 1, y: 2 }, { look, kind: 'line' });
    assert.deepEqual([line.cap0, line.cap1], ['none', 'none']);
    assert.equal(make('line', { x: 0, y: 0 }, { kind: 'elbow' }).route, 'elbow');
    assert.deepEqual(plain(arrow.a), { x: 1, y: 2 });
  });
});
