// Folder colours, cover tones, the cover chooser's columns and the flight's
// easing: pure page functions run in Node.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections } from './lib/sections.mjs';

const { get } = loadSections(['helpers', 'folder-colors', 'cover-tones', 'cover-chooser']);
const hexToHsl = get('hexToHsl');
const paletteFor = get('paletteFor');
const folderColor = get('folderColor');
const neutralFor = get('neutralFor');
const folderPalette = get('folderPalette');
const luminance = get('luminance');
const coverTones = get('coverTones');
const cubicBezier = get('cubicBezier');
const coverColumns = get('coverColumns');

const near = (a, b, eps = 1e-9) => a.every((v, i) => Math.abs(v - b[i]) < eps);

describe('hexToHsl', () => {
  for (const [hex, hsl] of [
    ['#ff0000', [0, 1, 0.5]],
    ['00ff00', [120, 1, 0.5]],
    ['#0000ff', [240, 1, 0.5]],
    ['#ff00ff', [300, 1, 0.5]], // red is the maximum: (g − b) / d = −1 keeps its sign, then + 360
    ['#808080', [0, 0, 128 / 255]],
    ['not a colour', [0, 0, 0]],
    ['', [0, 0, 0]],
  ]) {
    test(`${JSON.stringify(hex)} → ${hsl}`, () => assert.ok(near(hexToHsl(hex), hsl), String(hexToHsl(hex))));
  }
});

describe('paletteFor', () => {
  test('ids 1 to 4 give cotton candy, peony, rose and rose', () => {
    assert.deepEqual([1, 2, 3, 4].map((id) => paletteFor(id).hex), ['#FFC9D6', '#EE9CC4', '#F3A0AD', '#F3A0AD']);
  });
  test('large and odd ids still land in the table', () => {
    for (const id of [0, 16, 2 ** 31 - 1, 2 ** 31, 2 ** 40 + 7, -5]) assert.ok(paletteFor(id).hex.startsWith('#'), String(id));
  });
});

describe('folderColor', () => {
  const cases = [
    ['an empty collection with id 1 is cotton candy', { id: 1, palettes: [] }, '#FFC9D6'],
    ['an empty collection with id 3 is rose', { id: 3, palettes: [] }, '#F3A0AD'],
    ['empty palettes count as none', { id: 3, palettes: [[], []] }, '#F3A0AD'],
    ['pure greys: stone', { id: 1, palettes: [['#808080', '#909090', '#303030']] }, '#D3D1CB'],
    ['a dark warm grey: taupe', { id: 1, palettes: [['#7a7068']] }, '#CDB8A8'],
    ['a mid warm grey: latte', { id: 1, palettes: [['#b0a496']] }, '#D9C3AE'],
    ['a pale warm grey: sand', { id: 1, palettes: [['#e0dcd6']] }, '#E8D8C3'],
    ['a blue grey: fog', { id: 1, palettes: [['#8a9099']] }, '#C8CFD8'],
    ['a green grey: oat', { id: 1, palettes: [['#8f9a8c']] }, '#D8CEC6'],
    ['the neutral follows the newest palette', { id: 1, palettes: [['#8a9099'], ['#7a7068']] }, '#C8CFD8'],
    ['newest strong blue against an older, slightly more saturated red: blue wins (denim)',
      { id: 1, palettes: [['#3366cc'], ['#d63a3a']] }, '#95A3CF'],
    ['an older red saturated enough to beat the 10 % rank cut: rose',
      { id: 1, palettes: [['#3366cc'], ['#e03030']] }, '#F3A0AD'],
    ['the same two in the other order: the red is newest', { id: 1, palettes: [['#d63a3a'], ['#3366cc']] }, '#F3A0AD'],
  ];
  for (const [name, g, hex] of cases) test(name, () => assert.equal(folderColor(g).hex, hex));

  test('a near-white wall and black do not count as colour', () => {
    assert.equal(folderColor({ id: 3, palettes: [['#ffffff', '#000000', '#fefefe']] }).hex, '#D3D1CB');
  });
});

describe('neutralFor', () => {
  test('tones outside 0.18 < l < 0.9 are ignored while one is inside', () => {
    // A strongly tinted near-black would make it warm; the mid blue-grey decides.
    assert.equal(neutralFor(['#2a0000', '#8a9099']).hex, '#C8CFD8');
    assert.equal(neutralFor(['#2a0000']).hex, '#CDB8A8');
  });
});

describe('folderPalette', () => {
  test('every table colour is light enough for the dark ink', () => {
    for (const id of Array.from({ length: 17 }, (_, i) => i)) {
      const p = folderPalette({ id, palettes: [] });
      assert.ok(luminance(p.c.hex) > 0.36);
      assert.equal(p.ink, `color-mix(in srgb, ${p.c.hex} 22%, #141414)`);
      assert.equal(p.sub, `color-mix(in srgb, ${p.c.hex} 30%, #141414 70%)`);
    }
  });
  test('luminance of white, black and a mid grey', () => {
    assert.equal(luminance('#ffffff'), 1);
    assert.equal(luminance('#000000'), 0);
    assert.ok(Math.abs(luminance('#777777') - 0.184) < 0.001);
  });
});

describe('coverTones', () => {
  for (const [palette, deep, sub] of [
    [['#ffffff', '#3366cc'], '#3e6ac1', '#dfe7f6'],
    [[], '#758a75', '#e9ece9'],
    [['#ffffff', '#f0f0f0'], '#808080', '#ece9e9'], // greys only: the first, white, with hue 0
  ]) {
    test(JSON.stringify(palette), () => assert.deepEqual({ ...coverTones(palette) }, { deep, title: '#ffffff', sub }));
  }
});

describe('cubicBezier', () => {
  test('ends, the straight line and the CSS ease curve', () => {
    const ease = cubicBezier(0.25, 0.1, 0.25, 1);
    assert.equal(ease(0), 0);
    assert.equal(ease(1), 1);
    assert.ok(Math.abs(cubicBezier(0, 0, 1, 1)(0.3) - 0.3) < 1e-6);
    assert.ok(Math.abs(ease(0.5) - 0.8024) < 1e-3, String(ease(0.5)));
  });
});

describe('coverColumns', () => {
  const sq = { width: 100, height: 100 };
  test('a very tall picture counts as 2.5, so its column is used again', () => {
    const items = [{ width: 100, height: 1000 }, ...Array(9).fill(sq)];
    assert.deepEqual(coverColumns(items), [1, 2, 3, 0, 2, 3, 0, 2, 3, 1]);
  });
  test('a very wide picture counts as 0.4', () => {
    const wide = { width: 1000, height: 10 };
    assert.deepEqual(coverColumns([wide, sq, sq, wide, wide, wide]), [1, 2, 3, 1, 1, 0]);
  });
  test('a missing width or height counts as 1', () => {
    assert.deepEqual(coverColumns([{ width: 0, height: 50 }, sq, sq, sq, sq]), [1, 2, 3, 0, 1]);
    assert.deepEqual(coverColumns([{ width: 50 }, sq, sq, sq, sq]), [1, 2, 3, 0, 1]);
  });
});
