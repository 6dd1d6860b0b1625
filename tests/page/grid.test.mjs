// The gallery grid in Chromium, on the mock: the column slider and its glide,
// entrances, and the tiles' clicks and menus.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

describe('columns', () => {
  test('the slider runs from 8 columns at the left to 2 at the right, with gaps and radii by column count', async () => {
    const { page, context } = await openGallery(h, { storage: { cols: '9' } });
    const look = () => page.evaluate(() => {
      const grid = document.querySelector('#view .grid');
      const xs = [...new Set([...Grid.tiles.values()].map((t) => t._x))].sort((a, b) => a - b);
      const w = Grid.tiles.values().next().value._w;
      return {
        cols: S.cols,
        slider: document.querySelector('#tile-size').value,
        stored: localStorage.getItem('cols'),
        tip: document.querySelector('#slider-tip').textContent,
        columns: xs.length,
        gap: Math.round((xs[1] - xs[0] - w) * 1000) / 1000,
        radius: grid.style.getPropertyValue('--tile-r'),
        colW: w,
      };
    });
    let r = await look();
    assert.deepEqual([r.cols, r.slider, r.tip, r.columns, r.gap], [8, '2', '8 columns', 8, 10]);
    // Drag the thumb to the right end: 2 columns.
    const box = await page.locator('#tile-size').boundingBox();
    await page.mouse.move(box.x + 11, box.y + box.height / 2);
    await page.mouse.down();
    assert.ok(await page.evaluate(() => document.querySelector('#size-slider').classList.contains('dragging')));
    await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2, { steps: 8 });
    await shot(page, 'gallery-slider-drag');
    await page.mouse.up();
    assert.equal(await page.evaluate(() => document.querySelector('#size-slider').classList.contains('dragging')), false);
    r = await look();
    assert.deepEqual([r.cols, r.slider, r.stored, r.tip, r.columns, r.gap], [2, '8', '2', '2 columns', 2, 18]);
    for (const [n, gap] of [[7, 10], [6, 14], [5, 14], [4, 18], [3, 18]]) {
      await page.evaluate((c) => setColumns(c), n);
      r = await look();
      assert.deepEqual([r.cols, r.columns, r.gap], [n, n, gap]);
      assert.equal(r.radius, Math.min(20, Math.max(12, Math.round(r.colW * 0.06))) + 'px');
    }
    // Bigger than 8 or smaller than 2 is held at the ends.
    assert.equal(await page.evaluate(() => { setColumns(1); return S.cols; }), 2);
    assert.equal(await page.evaluate(() => { setColumns(12); return S.cols; }), 8);
    await context.close();
  });

  test('changing from 5 to 3 columns while scrolled keeps the topmost visible picture in place', async () => {
    const many = () => {
      window.__mockReady = (m) => {
        const base = Array.from({ length: 120 }, (_, i) => ({
          id: 'p' + i, title: 'P ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1000, height: [600, 1000, 1400, 800][i % 4],
          palette: ['#88aacc'], tags: [], note: '', sourceUrl: '', favorite: false, createdAt: i, deletedAt: null, reviewedAt: null, sorted: false,
        }));
        m.override('list_items', () => base);
      };
    };
    const { page, context } = await openGallery(h, { init: many, storage: { cols: '5' } });
    // The entrances are over (tiles made from now on do not enter), and the
    // grid has drawn the tiles at the new offset: states waited for, since a
    // busy machine may draw no frame, and so run no animation or scroll
    // event, for seconds.
    await page.waitForFunction(() => !document.querySelector('#view .tile.entering')
      && document.getAnimations().every((a) => a.playState !== 'running' || a.effect.getComputedTiming().endTime === Infinity));
    await page.evaluate(() => { document.querySelector('#view .scroller').scrollTop = 1700; });
    await page.waitForFunction(() => {
      const top = Grid.scroller.getBoundingClientRect().top + 8;
      return [...Grid.tiles.values()].some((t) => { const r = t.getBoundingClientRect(); return r.top <= top && r.bottom > top; });
    });
    const before = await page.evaluate(() => {
      const sr = Grid.scroller.getBoundingClientRect();
      const list = [...Grid.tiles].map(([id, t]) => { const r = t.getBoundingClientRect(); return { id, left: r.left, top: r.top, bottom: r.bottom }; });
      const a = pickAnchor(list, sr);
      return a;
    });
    assert.ok(before && before.id);
    await page.evaluate(() => setColumns(3));
    // Mid-glide the picture has not jumped either.
    const mid = await page.evaluate((id) => Grid.tiles.get(id).getBoundingClientRect().top, before.id);
    assert.ok(Math.abs(mid - before.top) < 1.5, `${mid} vs ${before.top}`);
    await page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));
    const after = await page.evaluate((id) => {
      const r = Grid.tiles.get(id).getBoundingClientRect();
      return { top: r.top, scrolled: Grid.scroller.scrollTop, w: Grid.tiles.get(id)._w };
    }, before.id);
    assert.ok(Math.abs(after.top - before.top) < 1.5, `${after.top} vs ${before.top}`);
    assert.ok(after.scrolled > 1700, 'the scroll offset followed the picture');
    await shot(page, 'gallery-3-columns');
    await context.close();
  });

  test('new tiles enter one after another, the thirty-first and later all after 480 ms', async () => {
    const forty = () => {
      window.__mockReady = (m) => {
        m.override('list_items', () => Array.from({ length: 40 }, (_, i) => ({
          id: 'n' + i, title: 'N ' + i, ext: i === 3 ? 'GIF' : 'jpg', thumbExt: 'jpg', width: 800, height: 600, palette: i ? ['#336699'] : [], tags: [],
        })));
      };
    };
    // The page clock stands still unless moved, so the entrances are seen as they start.
    const { page, context } = await h.open({ init: forty, clock: true });
    while (!(await page.evaluate(() => typeof Grid !== 'undefined' && Grid.tiles.size === 40))) await page.clock.runFor(20);
    const r = await page.evaluate(() => S.items.map((it) => {
      const t = Grid.tiles.get(it.id);
      return [t.style.getPropertyValue('--d'), t.classList.contains('entering'), t.firstChild.style.getPropertyValue('--ph'), !!t.querySelector('.tile-badge')];
    }));
    assert.deepEqual(r.slice(0, 3).map((x) => x[0]), ['0ms', '16ms', '32ms']);
    assert.equal(r[29][0], '464ms');
    assert.deepEqual(r.slice(30).map((x) => x[0]), Array(10).fill('480ms'));
    assert.ok(r.every((x) => x[1]));
    assert.equal(r[0][2], 'var(--tile-ph)');
    assert.equal(r[1][2], 'color-mix(in srgb, #336699 45%, var(--tile-ph))');
    assert.deepEqual(r.map((x) => x[3]).flatMap((b, i) => (b ? [i] : [])), [3]);
    // Entrances end after 1100 ms.
    await page.clock.runFor(1100);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.tile.entering').length), 0);
    // A later render with some of them: only the new ones count from 0 again,
    // and the others leave within 260 ms.
    const leaving = await page.evaluate(() => {
      const list = S.items.slice(0, 5).concat([{ id: 'x1', width: 1, height: 1, palette: [], ext: 'png', thumbExt: 'jpg' }]);
      Grid.render(list);
      return document.querySelectorAll('.tile.leaving').length;
    });
    await page.clock.runFor(260);
    const again = await page.evaluate(() => ({
      d: Grid.tiles.get('x1').style.getPropertyValue('--d'),
      old: Grid.tiles.get('n0').classList.contains('entering'),
      left: document.querySelectorAll('.tile').length,
    }));
    assert.deepEqual({ ...again, leaving }, { d: '0ms', old: false, leaving: 35, left: 6 });
    await context.close();
  });
});

describe('tiles', () => {
  test('clicks open, toggle and select ranges; the menu acts on the selection', async () => {
    // Stand-ins for the selection actions and the viewer's opening, recording
    // their calls. Put in after the page's own script, whose declarations they
    // replace (the viewer is a constant, so only its method is swapped).
    const stubs = () => {
      window.__t = [];
      const rec = (name) => (...a) => { window.__t.push([name, ...a]); };
      window.toggleSelect = (id) => { window.__t.push(['toggle', id]); if (!S.selected.delete(id)) S.selected.add(id); };
      window.rangeSelect = rec('range');
      window.clearSelection = () => { window.__t.push(['clear']); S.selected.clear(); };
      Viewer.open = (list, i, src) => window.__t.push(['open', list[i].id, src(list[i]) === Grid.tiles.get(list[i].id)]);
      window.addToCollection = rec('addToCollection');
      window.trashItems = rec('trashItems');
      window.exportItems = rec('exportItems');
      window.restoreItems = rec('restoreItems');
      window.deleteForever = rec('deleteForever');
    };
    const { page, context } = await openGallery(h);
    await page.evaluate(stubs);
    await page.waitForFunction(() => Grid.tiles.size > 4 && !document.querySelector('#view .tile.entering'));
    const ids = await page.evaluate(() => S.items.slice(0, 4).map((it) => it.id));
    const tile = (i) => `#view .tile[data-id="${ids[i]}"]`;
    const calls = () => page.evaluate(() => window.__t.splice(0));
    await page.click(tile(0));
    assert.deepEqual(await calls(), [['open', ids[0], true]]);
    await page.click(tile(1), { modifiers: ['Control'] });
    assert.deepEqual(await calls(), [['toggle', ids[1]]]);
    // With something selected a plain click toggles instead of opening.
    await page.click(tile(2));
    assert.deepEqual(await calls(), [['toggle', ids[2]]]);
    await page.click(tile(3), { modifiers: ['Shift'] });
    assert.deepEqual(await calls(), [['range', ids[3]]]);
    await page.hover(tile(0));
    await page.click(tile(0) + ' .tile-check');
    assert.deepEqual(await calls(), [['toggle', ids[0]]]);
    // Right-clicking an unselected tile puts the selection on it alone.
    await page.click(tile(3), { button: 'right' });
    assert.deepEqual(await page.evaluate(() => [...S.selected]), [ids[3]]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#menu > *')].map((e) => e.textContent || '-')),
      ['Add to collection…', 'Add to whiteboard…', 'Add tag…', '-', 'Export…', '-', 'Move to Trash']);
    await page.click('#menu .menu-item:has-text("Move to Trash")');
    assert.deepEqual(await calls(), [['trashItems', [ids[3]]]]);
    // In Trash, for two saves.
    await page.evaluate(async () => {
      await api.call('trash_items', { ids: S.items.slice(0, 2).map((it) => it.id) });
      await setView({ kind: 'trash' });
      S.selected.add(S.items[0].id);
      S.selected.add(S.items[1].id);
    });
    await calls();
    const first = await page.evaluate(() => S.items[0].id);
    await page.click(`#view .tile[data-id="${first}"]`, { button: 'right' });
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#menu > *')].map((e) => e.textContent || '-')),
      ['Restore 2 saves', '-', 'Delete forever…']);
    await page.click('#menu .menu-item:has-text("Restore 2 saves")');
    assert.equal((await calls())[0][0], 'restoreItems');
    await context.close();
  });

  test('the add button opens its menu above itself and says how to close it', async () => {
    const stubs = () => {
      window.importFromDialog = () => { window.__imp = 'dialog'; };
      window.importFromLink = () => { window.__imp = 'link'; };
    };
    const { page, context } = await openGallery(h);
    await page.evaluate(stubs);
    await page.click('#fab');
    const open = await page.evaluate(() => {
      for (const a of document.getAnimations()) if (a.effect.getComputedTiming().endTime !== Infinity) a.finish();
      const el = document.querySelector('#fab');
      const fab = { top: el.offsetTop, right: el.offsetLeft + el.offsetWidth };
      const menu = document.querySelector('#menu').getBoundingClientRect();
      return {
        cls: document.querySelector('#fab').classList.contains('open'),
        label: document.querySelector('#fab').getAttribute('aria-label'),
        entries: [...document.querySelectorAll('#menu .menu-item')].map((b) => b.textContent),
        above: Math.round(fab.top - menu.bottom),
        right: Math.round(fab.right - menu.right),
      };
    });
    assert.deepEqual(open, { cls: true, label: 'Close menu', entries: ['Import files…', 'Add from link…'], above: 8, right: 0 });
    await page.click('#fab');
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#menu').hidden, document.querySelector('#fab').classList.contains('open'),
      document.querySelector('#fab').getAttribute('aria-label')]), [true, false, 'Add saves']);
    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.click('#fab');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#menu .menu-item')].map((b) => b.textContent)),
      ['Import into “Concepts”…', 'Add from link…', 'Create subcollection…']);
    await page.click('#menu .menu-item:has-text("Add from link")');
    assert.equal(await page.evaluate(() => window.__imp), 'link');
    await context.close();
  });
});
