// The grid over a long list in Chromium, on the mock: only the tiles near the
// view are in the document, and nothing a user sees depends on that — tiles
// made while scrolling sit at their layout's places, Shift ranges and select
// all reach tiles made later, the viewer flies back to a tile brought into
// view, an update of a save out of view shows when scrolled to, and a drag
// keeps its tile.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

const N = 2000;

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// A library of N saves of varied shapes, newest first.
function longList(n) {
  window.__mockReady = (m) => {
    const RATIOS = [0.56, 0.75, 1, 1.25, 1.5, 0.66, 1.9, 0.42];
    const items = Array.from({ length: n }, (_, i) => ({
      id: 'w' + i, title: 'Save ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1000, height: Math.round(1000 * RATIOS[i % 8]),
      sizeBytes: 1000, palette: ['#336699'], note: '', sourceUrl: '', favorite: false, createdAt: n - i, deletedAt: null,
      tags: [], reviewedAt: null, sorted: false,
    }));
    m.override('list_items', () => items);
    m.override('counts', () => ({ all: n, favorites: 0, untagged: n, unsorted: n, trash: 0 }));
  };
}

async function open() {
  const r = await openGallery(h, { init: `(${longList})(${N})` });
  await r.page.waitForFunction((n) => S.items.length === n && Grid.tiles.size > 0, N);
  return r;
}

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// What the document holds against the layout of the whole list: tiles out of
// place, saves in view without a tile, tiles not in `tiles`, and the count.
const check = (page) => page.evaluate(() => {
  const sc = Grid.scroller;
  const m = masonry(S.items, S.cols, Grid.el.clientWidth);
  const top = sc.scrollTop - Grid.el.offsetTop;
  const bottom = top + sc.clientHeight;
  const at = new Map(S.items.map((it, i) => [it.id, i]));
  const shown = [...Grid.el.querySelectorAll('.tile:not(.leaving)')];
  // The engine writes numbers back with fewer digits.
  const near = (a, b) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) < 1e-3);
  const nums = (s) => (s.match(/-?[\d.]+/g) || []).map(Number);
  const misplaced = shown.filter((t) => {
    const p = m.places[at.get(t.dataset.id)];
    return !p || !near(nums(t.style.transform), [p.x, p.y]) || !near(nums(t.style.width + t.style.height), [p.w, p.h]);
  }).map((t) => t.dataset.id);
  const ids = new Set(shown.map((t) => t.dataset.id));
  const missing = S.items.filter((it, i) => {
    const p = m.places[i];
    return p.y + p.h > top && p.y < bottom && !ids.has(it.id);
  }).map((it) => it.id);
  const strays = shown.filter((t) => Grid.tiles.get(t.dataset.id) !== t).map((t) => t.dataset.id);
  return { misplaced, missing, strays, count: shown.length, mapped: Grid.tiles.size, height: Grid.el.style.height, want: m.height + 'px' };
});

function whole(r) {
  assert.deepEqual([r.misplaced, r.missing, r.strays], [[], [], []]);
  assert.equal(r.mapped, r.count);
  assert.equal(r.height, r.want);
  assert.ok(r.count > 0 && r.count < 300, `${r.count} tiles in the document`);
}

// Scrolls so that the save at index i is in the middle of the view.
const scrollTo = (page, i) => page.evaluate((k) => {
  const m = masonry(S.items, S.cols, Grid.el.clientWidth);
  Grid.scroller.scrollTop = Grid.el.offsetTop + m.places[k].y - Grid.scroller.clientHeight / 2;
}, i);

const nums = (t) => String(t).match(/-?[\d.]+(e-?\d+)?/g).map(Number);
function sameTransform(a, b) {
  const x = nums(a);
  const y = nums(b);
  assert.equal(x.length, y.length, `${a} vs ${b}`);
  x.forEach((v, i) => assert.ok(Math.abs(v - y[i]) < 1e-3 * Math.max(1, Math.abs(v)), `${a} vs ${b}`));
}

describe('grid over a long list', () => {
  test('only tiles near the view are in the document; scrolling and a column change make the right tiles at their places', async () => {
    const { page, context, errors } = await open();
    whole(await check(page));
    const first = await page.evaluate(() => Grid.tiles.get(S.items[0].id));
    assert.ok(first);
    // Down the list in steps, then far, then to the end.
    for (let k = 0; k < 6; k++) {
      await page.evaluate(() => { Grid.scroller.scrollTop += 400; });
      await frames(page);
      whole(await check(page));
    }
    for (const frac of [0.5, 0.25, 1]) {
      await page.evaluate((f) => { Grid.scroller.scrollTop = (Grid.scroller.scrollHeight - Grid.scroller.clientHeight) * f; }, frac);
      await frames(page);
      whole(await check(page));
    }
    assert.ok(await page.evaluate(() => !!Grid.tiles.get(S.items.at(-1).id)), 'the last save has its tile at the end');
    assert.ok(await page.evaluate(() => !Grid.tiles.get(S.items[0].id)), 'the first one was dropped');

    // Fewer columns while scrolled: after the glide every tile is at its new place.
    await scrollTo(page, 900);
    await frames(page);
    await page.evaluate(() => { S.cols = 3; Grid.layout({ flip: true }); });
    await page.waitForTimeout(900);
    await frames(page);
    whole(await check(page));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Shift ranges across tiles out of view; select all then scrolling shows the new tiles selected', async () => {
    const { page, context, errors } = await open();
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    await page.click(`.tile[data-id="${ids[2]}"]`, { modifiers: ['Control'] });
    await scrollTo(page, 1500);
    await frames(page);
    await page.click(`.tile[data-id="${ids[1500]}"]`, { modifiers: ['Shift'] });
    assert.equal(await page.evaluate(() => S.selected.size), 1499);
    const marks = () => page.evaluate(() => [...Grid.tiles].map(([id, t]) => [id, t.classList.contains('selected')])
      .filter(([id, on]) => on !== S.selected.has(id)));
    assert.deepEqual(await marks(page), []);
    // Back at the top, tiles made again show the range: 0 and 1 are not in it.
    await page.evaluate(() => { Grid.scroller.scrollTop = 0; });
    await frames(page);
    assert.deepEqual(await marks(page), []);
    assert.deepEqual(await page.evaluate((a) => a.map((id) => Grid.tiles.get(id).classList.contains('selected')), ids.slice(0, 4)),
      [false, false, true, true]);
    assert.equal(await page.evaluate(() => document.querySelector('#selbar .sb-count').textContent), '1,499 selected');

    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+a');
    assert.equal(await page.evaluate(() => S.selected.size), N);
    await scrollTo(page, 1200);
    await frames(page);
    const after = await page.evaluate(() => ({
      made: Grid.tiles.size,
      plain: [...Grid.tiles.values()].filter((t) => !t.classList.contains('selected')).length,
      selecting: Grid.el.classList.contains('selecting'),
      has: !!Grid.tiles.get(S.items[1200].id),
      count: document.querySelector('#selbar .sb-count').textContent,
    }));
    assert.deepEqual(after, { made: after.made, plain: 0, selecting: true, has: true, count: '2,000 selected' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the viewer flies back to its tile brought into view: after the grid scrolled away, and after stepping far', async () => {
    const { page, context, errors } = await open();
    const settle = () => page.waitForFunction(() => !Viewer.busy && Viewer.img.getAnimations().every((a) => a.playState !== 'running'));
    const flight = (id) => page.evaluate((tid) => {
      const k = Viewer.img.getAnimations().at(-1).effect.getKeyframes();
      const t = Grid.tiles.get(tid);
      const r = t.getBoundingClientRect();
      return {
        to: k[1].transform, want: Viewer.flipFrom(r), inView: r.bottom > 0 && r.top < innerHeight,
        hidden: t.classList.contains('hidden-for-viewer'), connected: t.isConnected,
      };
    }, id);
    const id3 = await page.evaluate(() => S.items[3].id);
    await page.click(`.tile[data-id="${id3}"]`);
    await settle();
    // The grid moves far under the viewer; closing brings the tile back first.
    await scrollTo(page, 1795);
    await frames(page);
    await page.keyboard.press('Escape');
    let f = await flight(id3);
    sameTransform(f.to, f.want);
    assert.deepEqual([f.inView, f.hidden, f.connected], [true, true, true]);
    await page.waitForFunction(() => Viewer.el.hidden);

    // Opened at the top, stepped to a save whose tile was never made.
    await page.evaluate(() => { Grid.scroller.scrollTop = 0; });
    await frames(page);
    const id0 = await page.evaluate(() => S.items[0].id);
    await page.click(`.tile[data-id="${id0}"]`);
    await settle();
    const far = await page.evaluate(() => {
      Viewer.index = 1500;
      Viewer.showCurrent();
      return [Viewer.item.id, Grid.tiles.has(Viewer.item.id)];
    });
    assert.equal(far[1], false);
    await page.keyboard.press('ArrowRight');
    await settle();
    const id = await page.evaluate(() => Viewer.item.id);
    assert.equal(id, 'w1501');
    await page.keyboard.press('Escape');
    f = await flight(id);
    sameTransform(f.to, f.want);
    assert.deepEqual([f.inView, f.hidden, f.connected], [true, true, true]);
    await page.waitForFunction(() => Viewer.el.hidden);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.hidden-for-viewer').length), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an update of a save out of view shows when scrolled to; tiles in view are updated in place', async () => {
    const { page, context, errors } = await open();
    const kept = await page.evaluate(() => {
      const t = Grid.tiles.get(S.items[0].id);
      const list = S.items.map((it, i) => (i === 1800 ? { ...it, ext: 'gif', palette: ['#ff0000'] } : i === 0 ? { ...it, palette: ['#00ff00'] } : it));
      patchItem(S.items[1795].id, (it) => { it.palette = ['#0000ff']; });
      Grid.render(list);
      window.__t0 = t;
      return [Grid.tiles.get(S.items[0].id) === t, t.firstChild.style.getPropertyValue('--ph'), Grid.tiles.has(S.items[1800].id)];
    });
    assert.deepEqual(kept, [true, 'color-mix(in srgb, #00ff00 45%, var(--tile-ph))', false]);
    await scrollTo(page, 1800);
    await frames(page);
    const seen = await page.evaluate(() => [1795, 1800].map((i) => {
      const t = Grid.tiles.get(S.items[i].id);
      return [t.firstChild.style.getPropertyValue('--ph'), !!t.querySelector('.tile-badge')];
    }));
    assert.deepEqual(seen, [
      ['color-mix(in srgb, #0000ff 45%, var(--tile-ph))', false],
      ['color-mix(in srgb, #ff0000 45%, var(--tile-ph))', true],
    ]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a tile dragged while the grid scrolls away stays and is swung back to; tiles of the dragged selection made meanwhile are faded', async () => {
    const { page, context, errors } = await open();
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    await page.click(`.tile[data-id="${ids[0]}"]`, { modifiers: ['Control'] });
    await page.click(`.tile[data-id="${ids[1]}"]`, { modifiers: ['Control'] });
    await page.evaluate((a) => { for (const id of a) S.selected.add(id); updateSelectionUI(); }, ids.slice(1000, 1100));
    const box = await page.locator(`.tile[data-id="${ids[1]}"]`).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 30, box.y + box.height / 2 + 20, { steps: 4 });
    assert.equal(await page.evaluate(() => !!(TileDrag.s && TileDrag.s.active)), true);
    await scrollTo(page, 1050);
    await frames(page);
    const mid = await page.evaluate((a) => ({
      pressed: Grid.tiles.get(a[1]).isConnected,
      faded: a.slice(1000, 1100).filter((id) => Grid.tiles.has(id)).map((id) => Grid.tiles.get(id).classList.contains('dragging-src')),
      other: [...Grid.tiles].filter(([id, t]) => t.classList.contains('dragging-src') && !S.selected.has(id)).length,
    }), ids);
    assert.equal(mid.pressed, true);
    assert.ok(mid.faded.length > 0 && mid.faded.every(Boolean), JSON.stringify(mid.faded));
    assert.equal(mid.other, 0);
    await page.mouse.up();
    await page.waitForFunction(() => !document.querySelector('.tile.dragging-src'), null, { timeout: 5000 });
    await frames(page);
    whole(await check(page));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
