// The grid's layout rules as plain functions, run in Node: column choice,
// tile shapes, gaps and radii, the masonry, the glide's anchor, entrance
// delays, the slider's tip and empty-state placement.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections } from './lib/sections.mjs';

const { get } = loadSections(['helpers', 'layout']);
// Values made in the page's realm, copied into this one for deepEqual.
const plain = (v) => JSON.parse(JSON.stringify(v));
const fn = (name) => { const f = get(name); return (...args) => plain(f(...args)); };

describe('column choice', () => {
  const pickColumn = fn('pickColumn');
  test('a column must be more than 1 px shorter to take the tile', () => {
    const cases = [
      [[100, 99.5, 250], 0],
      [[100, 98.9, 250], 1],
      [[100, 99, 250], 0],
      [[0, 0, 0, 0], 0],
      [[300, 200, 100], 2],
      [[50, 49.2, 48.4], 2], // 49.2 is not 1 px below 50, 48.4 is
      [[10], 0],
    ];
    for (const [heights, want] of cases) assert.equal(pickColumn(heights), want, JSON.stringify(heights));
  });
});

describe('tile shapes', () => {
  const tileRatio = fn('tileRatio');
  test('ratios are height over width, clamped to 0.42..1.9, 0.75 without a size', () => {
    const cases = [
      [{ width: 4000, height: 1000 }, 0.42],
      [{ width: 1000, height: 5000 }, 1.9],
      [{ width: 0, height: 800 }, 0.75],
      [{ width: 800, height: 0 }, 0.75],
      [{}, 0.75],
      [{ width: null, height: 600 }, 0.75],
      [{ width: 1600, height: 1200 }, 0.75],
      [{ width: 1000, height: 1500 }, 1.5],
    ];
    for (const [item, want] of cases) assert.equal(tileRatio(item), want, JSON.stringify(item));
  });

  test('gaps per column count and the corner radius bounds', () => {
    const gapFor = fn('gapFor');
    const radiusFor = fn('radiusFor');
    assert.deepEqual([2, 3, 4, 5, 6, 7, 8].map(gapFor), [18, 18, 18, 14, 14, 10, 10]);
    const cases = [[100, 12], [150, 12], [208, 12], [209, 13], [250, 15], [333, 20], [340, 20], [1000, 20], [0, 12]];
    for (const [colW, want] of cases) assert.equal(radiusFor(colW), want, String(colW));
  });
});

describe('masonry', () => {
  const masonry = fn('masonry');
  test('fills the shortest column, keeps the order readable and measures the container', () => {
    const items = [
      { width: 100, height: 100 }, // 1.0
      { width: 100, height: 50 }, // 0.5
      { width: 100, height: 150 }, // 1.5
      { width: 100, height: 100 },
      { width: 0, height: 0 }, // 0.75
    ];
    // 3 columns over 436 px: gap 18, colW 133.33
    const m = masonry(items, 3, 436);
    assert.equal(m.gap, 18);
    assert.ok(Math.abs(m.colW - 400 / 3) < 1e-9);
    assert.equal(m.radius, 12);
    const h = (r) => Math.round(m.colW * r);
    assert.deepEqual(m.places.map((p) => [p.x === 0 ? 0 : Math.round(p.x), p.y, p.h]), [
      [0, 0, h(1)],
      [151, 0, h(0.5)],
      [303, 0, h(1.5)],
      [151, h(0.5) + 18, h(1)], // column 1 is the shortest
      [0, h(1) + 18, h(0.75)], // columns 0 (151) and 1 (218) : 0 wins
    ]);
    assert.equal(m.height, Math.max(h(1) + 18 + h(0.75), h(0.5) + 18 + h(1), h(1.5)));
    assert.ok(m.places.every((p) => p.w === m.colW));
  });

  test('an empty list has no height; column widths are not rounded', () => {
    assert.equal(masonry([], 5, 1000).height, 0);
    const m = masonry([{ width: 10, height: 10 }], 7, 1001);
    assert.equal(m.gap, 10);
    assert.equal(m.colW, (1001 - 60) / 7);
  });
});

describe('the glide', () => {
  const pickAnchor = fn('pickAnchor');
  const farOutside = fn('farOutside');
  const view = { top: 100, bottom: 700 };
  test('the anchor is the topmost tile in view, the leftmost within 1 px', () => {
    const cases = [
      // bottom only 8 px into view: not in view
      [[{ id: 'a', left: 0, top: 0, bottom: 108 }, { id: 'b', left: 200, top: 50, bottom: 300 }], 'b'],
      [[{ id: 'a', left: 0, top: 0, bottom: 109 }, { id: 'b', left: 200, top: 50, bottom: 300 }], 'a'],
      [[{ id: 'a', left: 300, top: 120, bottom: 300 }, { id: 'b', left: 10, top: 120.8, bottom: 300 }], 'b'],
      [[{ id: 'a', left: 300, top: 120, bottom: 300 }, { id: 'b', left: 10, top: 121.5, bottom: 300 }], 'a'],
      [[{ id: 'a', left: 0, top: 700, bottom: 900 }], null],
      [[], null],
    ];
    for (const [boxes, want] of cases) {
      const a = pickAnchor(boxes, view);
      assert.equal(a ? a.id : null, want, JSON.stringify(boxes));
    }
  });

  test('tiles more than 200 px outside the scroller may jump', () => {
    assert.equal(farOutside({ top: -400, bottom: -101 }, view), true);
    assert.equal(farOutside({ top: -400, bottom: -100 }, view), false);
    assert.equal(farOutside({ top: 901, bottom: 1000 }, view), true);
    assert.equal(farOutside({ top: 900, bottom: 1000 }, view), false);
  });
});

describe('entrances', () => {
  const enterDelay = fn('enterDelay');
  test('16 ms a step, and the thirty-first and later new tiles all wait 480 ms', () => {
    assert.deepEqual([0, 1, 2, 29, 30, 31, 500].map(enterDelay), [0, 16, 32, 464, 480, 480, 480]);
  });
});

describe('the column slider', () => {
  const sliderTip = fn('sliderTip');
  test('the left end is 8 columns; tip position and rail fill follow the thumb', () => {
    const cases = [
      [8, 180, 15, (11 / 180) * 100],
      [2, 180, 4 + 11 + 158, (169 / 180) * 100],
      [5, 180, 4 + 11 + 79, (90 / 180) * 100],
    ];
    for (const [cols, w, x, fill] of cases) {
      const g = sliderTip(cols, w);
      assert.ok(Math.abs(g.x - x) < 1e-9 && Math.abs(g.fill - fill) < 1e-9, `${cols}: ${JSON.stringify(g)}`);
    }
  });
});

describe('empty-state placement', () => {
  const emptyPadding = fn('emptyPadding');
  test('the title lands 40 px below the middle under the header, the shift bounded by 80 % of the box', () => {
    // head 154, window 720: target title top = (154 + 720) / 2 + 40 = 477
    const cases = [
      [[154, 720, 0, 400, 720], { top: 154, bottom: 0 }], // shift 77
      [[154, 720, 0, 500, 720], { top: 0, bottom: 46 }], // shift −23
      [[154, 720, 0, 100, 300], { top: 240, bottom: 0 }], // shift 377, capped at 0.8 · 300
      [[154, 720, 100, 377, 720], { top: 0, bottom: 0 }],
    ];
    for (const [args, want] of cases) {
      const got = emptyPadding(...args);
      assert.deepEqual({ top: got.top, bottom: got.bottom }, want, JSON.stringify(args));
    }
  });
});
