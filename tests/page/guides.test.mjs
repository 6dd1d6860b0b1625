// Turn snapping, upright boxes of turned elements, and the alignment guides'
// catching and lines, in Node.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections } from './lib/sections.mjs';

const { get } = loadSections(['bridge', 'helpers', 'board-model', 'board-state', 'board-geometry', 'board-guides']);
const turnSnap = get('turnSnap');
const aabbBox = get('aabbBox');
const snapDelta = get('snapDelta');
const rotCursor = get('rotCursor');
const plain = (v) => JSON.parse(JSON.stringify(v));
const close = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

describe('turn snap with Shift', () => {
  test('one element lands its own turn on 15° steps; several turn by steps of 15°', () => {
    const CASES = [
      // d, r0, single, expected d
      [3, 10, true, 5], // 10° + 3° → 15°
      [12, 10, true, 5],
      [14, 10, true, 20], // 24° → 30°
      [-4, 10, true, -10], // 6° → 0°
      [-30, 10, true, -25], // −20° → −15°
      [3, 0, false, 0],
      [8, 0, false, 15],
      [37, 0, false, 30],
      [-23, 0, false, -30],
    ];
    for (const [d, r0, single, want] of CASES) assert.equal(turnSnap(d, r0, single) + 0, want, `${d} from ${r0} single=${single}`);
    // Turning one element that starts at 10° passes 15°, 30°, 45° … only.
    const seen = new Set();
    for (let d = 0; d <= 50; d += 0.5) seen.add(10 + turnSnap(d, 10, true));
    assert.deepEqual([...seen].sort((a, b) => a - b), [15, 30, 45, 60]);
  });
});

describe('upright box of a turned element', () => {
  test('the box about the centre, w|cos|+h|sin| by w|sin|+h|cos|', () => {
    const b = { x: 0, y: 0, w: 200, h: 100 };
    assert.deepEqual(plain(aabbBox(b, 0)), b);
    const q = aabbBox(b, 90);
    assert.ok(close(q.w, 100) && close(q.h, 200) && close(q.x, 50) && close(q.y, -50));
    const h = aabbBox(b, -45);
    const s = Math.SQRT1_2 * 300;
    assert.ok(close(h.w, s) && close(h.h, s) && close(h.x + h.w / 2, 100) && close(h.y + h.h / 2, 50));
  });
});

describe('alignment guides', () => {
  const moving = { x: 0, y: 300, w: 100, h: 50 };
  const other = { x: 200, y: 0, w: 120, h: 80 };

  test('catches on the other box\'s left edge, centre or right edge within 6 / zoom', () => {
    const CASES = [
      // raw dx, zoom, expected dx
      [195, 1, 200], // my left onto its left
      [104, 1, 100], // my right onto its left
      [207, 1, 210], // my centre onto its centre (260)
      [222, 1, 220], // my right onto its right (320)
      [180, 1, 180], // nothing within 6
      [188, 0.5, 200], // at zoom 0.5 the reach is 12 units
      [186, 0.5, 186],
    ];
    for (const [dx, zoom, want] of CASES) {
      const r = snapDelta(moving, [other], dx, 0, 6 / zoom);
      assert.equal(r.dx, want, `dx ${dx} at zoom ${zoom}`);
    }
  });

  test('the smallest correction wins, the first found on a tie; no others moves freely', () => {
    // Wide others, so that only their left edges come near the moving box's left edge.
    const box = { x: 0, y: 500, w: 100, h: 10 };
    const at = (x) => ({ x, y: 0, w: 1000, h: 10 });
    assert.equal(snapDelta(box, [at(203), at(198)], 200, 0, 6).dx, 198);
    assert.equal(snapDelta(box, [at(203), at(197)], 200, 0, 6).dx, 203);
    assert.equal(snapDelta(box, [at(197), at(203)], 200, 0, 6).dx, 197);
    assert.deepEqual(plain(snapDelta(moving, [], 195, 3, 6)), { dx: 195, dy: 3, lines: [] });
  });

  test('a guide runs along each shared edge or centre, from the lowest to the highest extent', () => {
    const r = snapDelta(moving, [other], 197, 0, 6);
    assert.equal(r.dx, 200);
    // Left edges meet at 200 (the moving box spans 200…300, the other 200…320: only left edges).
    assert.deepEqual(plain(r.lines), [{ ax: 'x', v: 200, from: 0, to: 350 }]);
    // Same width: start, centre and end all line up, three guides.
    const same = snapDelta({ x: 0, y: 300, w: 120, h: 50 }, [other], 198, 0, 6);
    assert.deepEqual(plain(same.lines).map((l) => l.v), [200, 260, 320]);
    // On both axes at once.
    const both = snapDelta({ x: 0, y: 0, w: 50, h: 50 }, [{ x: 100, y: 100, w: 50, h: 50 }], 97, 103, 6);
    assert.deepEqual([both.dx, both.dy], [100, 100]);
    assert.deepEqual(plain(both.lines).map((l) => l.ax), ['x', 'x', 'x', 'y', 'y', 'y']);
    // No snap on an axis: no guide on it, even when edges happen to be close.
    const none = snapDelta(moving, [other], 170, 0, 6);
    assert.deepEqual(plain(none.lines), []);
  });
});

describe('turning cursor', () => {
  test('one cached cursor per corner and whole degree, hot spot in the middle, grab as the fallback', () => {
    const a = rotCursor('nw', 30.4);
    assert.equal(rotCursor('nw', 390), a, 'brought into 0…359 and rounded');
    assert.notEqual(rotCursor('ne', 30), a);
    assert.match(a, /^url\("data:image\/svg\+xml,.*"\) 16 16, grab$/);
    assert.match(decodeURIComponent(a), /rotate\(30 12 12\)/);
  });
});
