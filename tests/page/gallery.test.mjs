// The navigation chrome, the views and the gallery grid in Chromium, on the
// mock: switching views and sorts, searches, the column slider and its glide,
// entrances, the workspace menu, empty states and hostile names.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Opens the page and waits for the first view to be drawn.
async function openGallery(opts = {}) {
  const r = await h.open(opts);
  await r.page.waitForFunction(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  return r;
}

const chrome = (page) => page.evaluate(() => ({
  kind: S.view.kind,
  title: document.title,
  tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => t.textContent + (t.classList.contains('active') ? '*' : '')),
  crumb: document.querySelector('#tabs .crumb') ? document.querySelector('#tabs .crumb').textContent : null,
  segment: document.querySelector('#segments .seg.active').dataset.sec,
  slider: !document.querySelector('#size-slider').hidden,
  sort: !document.querySelector('#sort-btn').hidden,
  tagSort: !document.querySelector('#tag-sort-btn').hidden,
  fabAway: document.querySelector('#fab').classList.contains('away'),
  bare: document.querySelector('.subbar').classList.contains('bare'),
  tiles: document.querySelectorAll('#view .tile:not(.leaving)').length,
}));

describe('views', () => {
  test('tabs, segments and the sub bar follow the view', async () => {
    const { page, context, errors } = await openGallery();
    const all = await chrome(page);
    const counts = await page.evaluate(() => S.counts);
    assert.deepEqual(all, {
      kind: 'all', title: 'Gallery — zelvo', tabs: ['All*', 'Unsorted', 'Tags', 'Trash'], crumb: null, segment: 'library',
      slider: true, sort: true, tagSort: false, fabAway: false, bare: false, tiles: counts.all,
    });
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#tabs .tab')].map((t) => t.title)),
      [`${counts.all} saves`, `${counts.unsorted} saves`, '4 tags', '0 saves']);
    await shot(page, 'gallery-all');

    await page.click('#tabs .tab[data-tab="unsorted"]');
    await page.waitForFunction((n) => document.querySelectorAll('#view .tile:not(.leaving)').length === n, counts.unsorted);
    assert.equal((await chrome(page)).title, 'Unsorted — zelvo');
    // The row was not rebuilt, so the underline glides: same element, new place.
    assert.equal(await page.evaluate(() => document.querySelector('#tabs').dataset.key), 'lib');

    await page.click('#tabs .tab[data-tab="trash"]');
    await page.waitForFunction(() => document.querySelector('#view .empty'));
    const trash = await chrome(page);
    assert.deepEqual([trash.title, trash.slider, trash.sort, trash.fabAway], ['Trash — zelvo', true, false, true]);

    // The Gallery segment goes to All from Trash, and does nothing on All.
    await page.click('#segments .seg[data-sec="library"]');
    await page.waitForFunction(() => S.view.kind === 'all' && document.querySelectorAll('#view .tile').length);
    const calls = await page.evaluate(async () => {
      const seen = [];
      JorvaMock.override('list_items', null);
      const real = api.call;
      api.call = (cmd, args) => { seen.push(cmd); return real.call(api, cmd, args); };
      document.querySelector('#segments .seg[data-sec="library"]').click();
      await new Promise((r) => setTimeout(r, 100));
      api.call = real;
      return seen;
    });
    assert.deepEqual(calls, []);

    await page.click('#tabs .tab[data-tab="tags"]');
    await page.waitForFunction(() => S.view.kind === 'tags' && document.querySelector('#view .cards-page'));
    const tags = await chrome(page);
    assert.deepEqual([tags.title, tags.slider, tags.sort, tags.tagSort], ['Tags — zelvo', false, false, true]);

    await page.click('#segments .seg[data-sec="collections"]');
    await page.waitForFunction(() => S.view.kind === 'collections');
    const cols = await chrome(page);
    assert.deepEqual([cols.title, cols.crumb, cols.segment, cols.bare, cols.slider],
      ['Collections — zelvo', 'All collections2', 'collections', true, false]);
    assert.equal(await page.evaluate(() => document.body.classList.contains('cf-mode')), true);

    await page.click('#segments .seg[data-sec="mindmap"]');
    await page.waitForFunction(() => S.view.kind === 'boards');
    const boards = await chrome(page);
    assert.deepEqual([boards.title, boards.crumb, boards.segment, boards.bare], ['Whiteboard — zelvo', 'All whiteboards', 'mindmap', true]);
    assert.equal(await page.evaluate(() => document.body.classList.contains('cf-mode')), false);
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb').title), '1 whiteboard');

    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    const col = await chrome(page);
    assert.deepEqual([col.title, col.crumb, col.tiles], ['Concepts — zelvo', 'Collections/Concepts6', 6]);
    assert.deepEqual(await page.evaluate(() => currentQuery()),
      { view: 'collection', collectionId: 1, tag: null, search: null, color: null, sort: 'newest' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the section pill runs to its segment leading with the edge it travels to, and the underline follows the tab', async () => {
    const { page, context } = await openGallery();
    const seg = (sec) => page.evaluate((s) => { const b = document.querySelector(`#segments .seg[data-sec="${s}"]`); return [b.offsetLeft, b.offsetLeft + b.offsetWidth]; }, sec);
    const [gl, gr] = await seg('library');
    assert.deepEqual(await page.evaluate(() => [SegPill.L, SegPill.R]), [gl, gr]);
    const [cl, cr] = await seg('collections');
    await page.click('#segments .seg[data-sec="collections"]');
    const moving = await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(() => res({ ...SegPill })))));
    assert.equal(moving.lead, 'R');
    assert.deepEqual([moving.tL, moving.tR], [cl, cr]);
    // The leading right edge has gone further towards its target than the left one.
    assert.ok((moving.R - gr) / (cr - gr) > (moving.L - gl) / (cl - gl), JSON.stringify(moving));
    await page.waitForFunction(() => SegPill.raf === 0, null, { timeout: 5000 });
    const rest = await page.evaluate(() => ({ L: SegPill.L, R: SegPill.R, v: SegPill.vL + SegPill.vR, css: document.querySelector('#seg-pill').style.cssText }));
    assert.deepEqual([rest.L, rest.R, rest.v], [cl, cr, 0]);
    assert.equal(rest.css, `width: ${cr - cl}px; transform: translateX(${cl}px) scaleY(1);`);
    // The tab underline sits under the active tab.
    await page.evaluate(() => setView({ kind: 'unsorted' }));
    const ink = await page.evaluate(() => {
      const t = document.querySelector('#tabs .tab.active');
      const i = document.querySelector('#tabs .tab-ink');
      return [i.style.width, i.style.transform, t.offsetWidth + 'px', `translateX(${t.offsetLeft}px)`];
    });
    assert.deepEqual(ink.slice(0, 2), ink.slice(2));
    await context.close();
  });

  test('sorting redraws in the new order and is remembered', async () => {
    const { page, context } = await openGallery();
    await page.click('#sort-btn');
    assert.ok(await page.evaluate(() => document.querySelector('#sort-btn').classList.contains('open')));
    const entries = await page.evaluate(() => [...document.querySelectorAll('#menu.sort-menu .menu-item')]
      .map((b) => b.textContent + (b.querySelector('.menu-check') ? '✓' : '')));
    assert.deepEqual(entries, ['Newest first✓', 'Oldest first', 'Most viewed', 'A to Z', 'Z to A']);
    await shot(page, 'gallery-sort-menu');
    await page.click('#menu .menu-item:has-text("A to Z")');
    await page.waitForFunction(() => S.sort === 'title' && document.querySelector('#sort-label').textContent === 'A to Z');
    await page.waitForFunction(() => {
      const titles = S.items.map((it) => it.title);
      return titles.join() === titles.slice().sort((a, b) => a.localeCompare(b)).join();
    });
    const r = await page.evaluate(() => ({
      stored: localStorage.getItem('sort'),
      open: document.querySelector('#sort-btn').classList.contains('open'),
      // the first save in the list stands top left
      first: Grid.tiles.get(S.items[0].id).style.transform,
      icon: document.querySelector('#sort-ico').dataset.name,
    }));
    assert.deepEqual(r, { stored: 'title', open: false, first: 'translate(0px, 0px)', icon: 'sortAZ' });
    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll('#view .tile').length);
    assert.equal(await page.evaluate(() => document.querySelector('#sort-label').textContent), 'A to Z');
    await context.close();
  });

  test('only the newest loadView draws: a late answer never shows under a newer view', async () => {
    const { page, context } = await openGallery();
    const r = await page.evaluate(async () => {
      // The first answer (Unsorted) comes late; the second (Trash) at once.
      let n = 0;
      JorvaMock.override('list_items', async ({ query }) => {
        n += 1;
        if (n === 1) await new Promise((res) => setTimeout(res, 300));
        return query.view === 'trash' ? [] : [{ id: 'late', title: 'Late', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10, palette: [], tags: [] }];
      });
      const a = setView({ kind: 'unsorted' });
      const b = setView({ kind: 'collection', id: 1, name: 'Concepts' });
      await Promise.all([a, b]);
      return { kind: S.view.kind, ids: S.items.map((it) => it.id), tiles: document.querySelectorAll('#view .tile:not(.leaving)').length };
    });
    // Both are grid views of another kind than each other, but the same rule
    // holds for two collections or two sorts: the last call wins.
    assert.deepEqual(r, { kind: 'collection', ids: ['late'], tiles: 1 });
    const sameKind = await page.evaluate(async () => {
      let n = 0;
      JorvaMock.override('list_items', async ({ query }) => {
        n += 1;
        if (n === 1) await new Promise((res) => setTimeout(res, 300));
        return [{ id: 'sort-' + query.sort, title: query.sort, ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10, palette: [], tags: [] }];
      });
      S.sort = 'oldest';
      const a = loadView();
      S.sort = 'title';
      const b = loadView();
      await Promise.all([a, b]);
      await new Promise((res) => setTimeout(res, 350));
      return S.items.map((it) => it.id);
    });
    assert.deepEqual(sameKind, ['sort-title']);
    await context.close();
  });

  test('a failed listing shows the error card and leaves the view as it was', async () => {
    const { page, context } = await openGallery();
    const before = await page.evaluate(() => document.querySelectorAll('#view .tile').length);
    const r = await page.evaluate(async () => {
      JorvaMock.override('list_items', () => { throw new Error('database disk image is malformed'); });
      let rejected = false;
      await setView({ kind: 'unsorted' }).catch(() => { rejected = true; });
      const n = document.querySelector('.note');
      return { rejected, title: n.querySelector('.note-title').textContent, sub: n.querySelector('.note-sub').textContent };
    });
    assert.deepEqual(r, { rejected: true, title: 'Couldn’t load your saves', sub: 'Try again. If it keeps happening, restart zelvo.' });
    assert.equal(await page.evaluate(() => document.querySelectorAll('#view .tile:not(.leaving)').length), before);
    await context.close();
  });
});

describe('search', () => {
  test('a search moves off card pages and Trash, stays inside a collection, and shows its breadcrumb', async () => {
    const { page, context } = await openGallery();
    await page.evaluate(() => setView({ kind: 'tags' }));
    await page.evaluate(() => searchFor('  #ui '));
    let c = await chrome(page);
    assert.equal(c.kind, 'all');
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').innerHTML), 'Tagged <b>#ui</b>');
    assert.equal(await page.evaluate(() => [S.search, document.querySelector('#search').value]).then((x) => x.join('|')), '#ui|#ui');
    assert.ok(await page.evaluate(() => document.querySelector('#search-pill').classList.contains('filled')));
    const n = await page.evaluate(() => S.items.length);
    assert.ok(n > 0 && c.tiles === n);
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-count').textContent), String(n));

    await page.evaluate(() => searchFor('#ui print'));
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').textContent), 'Results for “#ui print”');

    // Inside a tag view the search stays there and its breadcrumb replaces the tag's.
    await page.evaluate(() => setView({ kind: 'tag', name: 'ui' }));
    await page.evaluate(() => searchFor('zzz-nothing'));
    assert.deepEqual(await page.evaluate(() => [S.view.kind, currentQuery().tag, currentQuery().search]), ['tag', 'ui', 'zzz-nothing']);
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').textContent), 'Results for “zzz-nothing”');
    assert.equal(await page.evaluate(() => document.querySelector('#view .empty h2').textContent), 'No matches');
    await shot(page, 'gallery-no-matches');
    await page.click('#tabs .crumb-btn[data-crumb="clear"]');
    await page.waitForFunction(() => S.search === '' && document.querySelector('#tabs .crumb-title'));

    // Inside a collection too; the tab row keeps the collection's breadcrumb.
    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.evaluate(() => searchFor('zzz-nothing'));
    c = await chrome(page);
    assert.deepEqual([c.kind, c.crumb], ['collection', 'Collections/Concepts']);
    assert.equal(await page.evaluate(() => document.querySelector('#view .empty h2').textContent), 'No matches');
    await page.evaluate(() => searchFor(''));
    await page.waitForFunction(() => document.querySelectorAll('#view .tile:not(.leaving)').length === 6);
    assert.equal(await page.evaluate(() => document.querySelector('#view .empty')), null);
    await context.close();
  });
});

describe('columns', () => {
  test('the slider runs from 8 columns at the left to 2 at the right, with gaps and radii by column count', async () => {
    const { page, context } = await openGallery({ storage: { cols: '9' } });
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
    const { page, context } = await openGallery({ init: many, storage: { cols: '5' } });
    await page.waitForTimeout(1300);
    await page.evaluate(() => { document.querySelector('#view .scroller').scrollTop = 1700; });
    await page.waitForTimeout(50);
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
    // Stand-ins for the selection actions and the viewer, recording their calls.
    const stubs = () => {
      window.__t = [];
      const rec = (name) => (...a) => { window.__t.push([name, ...a]); };
      window.toggleSelect = (id) => { window.__t.push(['toggle', id]); if (!S.selected.delete(id)) S.selected.add(id); };
      window.rangeSelect = rec('range');
      window.clearSelection = () => { window.__t.push(['clear']); S.selected.clear(); };
      window.Viewer = { isOpen: false, open: (list, i, src) => window.__t.push(['open', list[i].id, src(list[i]) === Grid.tiles.get(list[i].id)]), close() {} };
      window.addToCollection = rec('addToCollection');
      window.trashItems = rec('trashItems');
      window.exportItems = rec('exportItems');
      window.restoreItems = rec('restoreItems');
      window.deleteForever = rec('deleteForever');
    };
    const { page, context } = await openGallery({ init: stubs });
    await page.waitForTimeout(1300);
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
    assert.deepEqual(await calls(), [['clear']]);
    assert.deepEqual(await page.evaluate(() => [...S.selected]), [ids[3]]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#menu > *')].map((e) => e.textContent || '-')),
      ['Add to collection…', '-', 'Export…', '-', 'Move to Trash']);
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
    const { page, context } = await openGallery({ init: stubs });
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
      ['Import into “Concepts”…', 'Add from link…']);
    await page.click('#menu .menu-item:has-text("Add from link")');
    assert.equal(await page.evaluate(() => window.__imp), 'link');
    await context.close();
  });
});

describe('workspaces', () => {
  test('the gear menu lists workspaces; switching and creating show their cards in order', async () => {
    const { page, context, errors } = await openGallery();
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    const menu = await page.evaluate(() => ({
      open: document.querySelector('#btn-settings').classList.contains('open'),
      head: document.querySelector('#menu .ws-head').textContent,
      rows: [...document.querySelectorAll('#menu .ws-row')].map((r) => r.textContent + (r.querySelector('.ico') ? '✓' : '')),
      heading: document.querySelector('#menu .menu-heading').textContent,
      last: document.querySelector('#menu > :last-child').textContent,
      stacks: [...document.querySelectorAll('#menu .lib-stack')].map((s) => [s.classList.contains('blank'), s.querySelectorAll('img').length]),
    }));
    const n = await page.evaluate(() => S.counts.all);
    assert.deepEqual(menu, {
      open: true, head: `Library${n} saves`, rows: ['Library✓', 'Photo gallery'], heading: 'Workspaces', last: 'Create workspace',
      stacks: [[false, 3], [false, 3], [true, 0]],
    });
    await shot(page, 'gallery-workspace-menu');
    // A second click closes it.
    await page.click('#btn-settings');
    assert.equal(await page.evaluate(() => document.querySelector('#menu').hidden), true);
    assert.equal(await page.evaluate(() => document.querySelector('#btn-settings').classList.contains('open')), false);

    // Switching: a whiteboard's teardown is awaited before the switch is asked.
    await page.evaluate(() => {
      window.__order = [];
      window.Board = {
        items: [],
        teardown: () => new Promise((res) => setTimeout(() => { window.__order.push('teardown'); res(); }, 80)),
      };
      JorvaMock.override('switch_library', ({ id }) => { window.__order.push('switch ' + id); });
      S.search = 'x';
    });
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    await page.click('#menu .ws-row:has-text("Photo gallery")');
    await page.waitForFunction(() => document.querySelector('.note-title') && S.view.kind === 'all' && S.search === '');
    assert.deepEqual(await page.evaluate(() => window.__order.slice(0, 2)), ['teardown', 'switch photos']);
    assert.equal(await page.evaluate(() => document.querySelector('.note-title').textContent), 'Switched to “Photo gallery”');
    await page.evaluate(() => { JorvaMock.override('switch_library', null); delete window.Board; });

    // Creating: a name, then the switch card and then the creation card.
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    await page.click('#menu .menu-item:has-text("Create workspace")');
    await page.waitForSelector('#modal .dialog-field');
    const dlg = await page.evaluate(() => ({
      title: document.querySelector('#modal .dialog-title').textContent,
      note: document.querySelector('#modal .dialog-note').textContent,
      max: document.querySelector('#modal .dialog-field').maxLength,
      placeholder: document.querySelector('#modal .dialog-field').placeholder,
    }));
    assert.deepEqual(dlg, {
      title: 'Create workspace',
      note: 'Up to 60 characters. Each workspace keeps its own saves, collections, and whiteboards.',
      max: 60,
      placeholder: 'Name',
    });
    await page.fill('#modal .dialog-field', 'Moodboards <b>&</b>');
    await page.click('#modal .dialog-btn.primary');
    await page.waitForFunction(() => document.querySelectorAll('.note-title').length >= 3);
    const titles = await page.evaluate(() => [...document.querySelectorAll('.note-title')].map((t) => t.textContent));
    // The newest card is first in the stack.
    assert.deepEqual(titles.slice(0, 2), ['Created workspace “Moodboards <b>&</b>”', 'Switched to “Moodboards <b>&</b>”']);
    assert.equal(await page.evaluate(() => S.libraries.find((l) => l.current).name), 'Moodboards <b>&</b>');
    assert.equal(await page.evaluate(() => document.querySelector('#toasts b:not(.note-title)')), null);
    // The new name is text in the menu too.
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    assert.deepEqual(await page.evaluate(() => ({
      head: document.querySelector('#menu .ws-head b').textContent,
      rows: [...document.querySelectorAll('#menu .ws-name')].map((n) => n.textContent),
      markup: document.querySelectorAll('#menu .ws-name *, #menu .ws-head b *').length,
    })), { head: 'Moodboards <b>&</b>', rows: ['Library', 'Photo gallery', 'Moodboards <b>&</b>'], markup: 0 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a failed switch shows its card and changes nothing', async () => {
    const { page, context } = await openGallery();
    const r = await page.evaluate(async () => {
      JorvaMock.override('switch_library', () => { throw new Error('library not found'); });
      await refreshMeta();
      const before = JSON.stringify(S.libraries);
      let failed = false;
      await switchLibrary(S.libraries[1]).catch(() => { failed = true; });
      return {
        failed,
        card: [...document.querySelectorAll('.note')].map((n) => [n.querySelector('.note-title').textContent, n.querySelector('.note-sub').textContent]),
        same: JSON.stringify(S.libraries) === before,
      };
    });
    assert.deepEqual(r, {
      failed: true,
      card: [['Couldn’t open “Photo gallery”', 'Its folder may have been moved or deleted. Check that it’s still on your computer.']],
      same: true,
    });
    await context.close();
  });
});

describe('empty states', () => {
  const emptyLook = (page) => page.evaluate(() => {
    const e = document.querySelector('#view .empty');
    if (!e) return null;
    return {
      title: e.querySelector('h2').textContent,
      text: e.querySelector('p').textContent,
      pics: [...e.querySelectorAll('img')].map((i) => i.getAttribute('src')),
      button: e.querySelector('.empty-btn') ? e.querySelector('.empty-btn').textContent : null,
    };
  });

  test('each view has its own empty state, placed under the middle', async () => {
    const empty = () => {
      window.__mockReady = (m) => m.override('list_items', () => []);
      window.importFromDialog = () => { window.__imported = (window.__imported || 0) + 1; };
    };
    const { page, context, errors } = await openGallery({ init: empty });
    // All with a top-level collection: the shelf stands for the page.
    assert.equal(await emptyLook(page), null);
    assert.equal(await page.evaluate(() => document.querySelector('#view .shelf-wrap').hidden), false);
    // ... until a search is active.
    await page.evaluate(() => searchFor('x'));
    assert.equal((await emptyLook(page)).title, 'No matches');
    await page.evaluate(() => searchFor(''));
    // With no collections at all: the start of a gallery.
    await page.evaluate(async () => {
      JorvaMock.override('list_collections', () => []);
      JorvaMock.override('counts', () => ({ all: 0, favorites: 0, untagged: 0, unsorted: 0, trash: 0 }));
      await refreshAll();
    });
    const cases = [
      [{ kind: 'all' }, { title: 'Start your gallery', text: 'Add saves with , paste them with Ctrl+V, or drag files and links anywhere into this window.', pics: ['assets/empty-1.jpg', 'assets/empty-2.jpg', 'assets/empty-3.jpg'], button: 'Add saves' }],
      [{ kind: 'unsorted' }, { title: 'Everything is sorted', text: 'All your saves have a home. New ones will land here until you sort them.', pics: ['assets/empty-2.jpg', 'assets/empty-3.jpg'], button: 'Add saves' }],
      [{ kind: 'trash' }, { title: 'Trash is empty', text: 'Deleted saves wait here until you empty Trash.', pics: ['assets/empty-trash.png'], button: null }],
      [{ kind: 'tag', name: 'print' }, { title: 'No saves with #print', text: 'Saves you tag #print will gather here.', pics: ['assets/empty-1.jpg', 'assets/empty-2.jpg', 'assets/empty-3.jpg'], button: null }],
      [{ kind: 'tag', name: 'color' }, { title: 'No saves with #color', text: 'Saves you tag #color will gather here.', pics: ['assets/empty-1.jpg', 'assets/empty-2.jpg', 'assets/empty-3.jpg'], button: null }],
      [{ kind: 'collection', id: 2, name: 'Web' }, { title: 'Nothing here yet', text: 'Drop or paste saves here, or pick some in your gallery and choose Add to collection.', pics: ['assets/empty-1.jpg', 'assets/empty-2.jpg', 'assets/empty-3.jpg'], button: 'Add saves' }],
    ];
    for (const [view, want] of cases) {
      await page.evaluate((v) => setView(v), view);
      assert.deepEqual(await emptyLook(page), want, JSON.stringify(view));
      await page.waitForTimeout(600);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // The title stands 40 px below the middle of the space under the header.
      const place = await page.evaluate(() => {
        const head = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--head'));
        return { title: document.querySelector('#view .empty h2').getBoundingClientRect().top, want: (head + innerHeight) / 2 + 40 };
      });
      assert.ok(Math.abs(place.title - place.want) < 1.5, `${JSON.stringify(view)}: ${JSON.stringify(place)}`);
      await shot(page, 'gallery-empty-' + view.kind + (view.name ? '-' + view.name : ''));
    }
    // The button imports; the link goes to All.
    await page.click('#view .empty .empty-btn');
    assert.equal(await page.evaluate(() => window.__imported), 1);
    await page.click('#view .empty .empty-link');
    await page.waitForFunction(() => S.view.kind === 'all');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an unchanged empty state is left alone; the whiteboards and Tags pages have theirs', async () => {
    const none = () => {
      window.__mockReady = (m) => {
        m.override('list_items', () => []);
        m.override('list_boards', () => []);
        m.override('list_tags', () => []);
      };
    };
    const { page, context } = await openGallery({ init: none });
    await page.evaluate(() => setView({ kind: 'trash' }));
    const same = await page.evaluate(async () => {
      const e = document.querySelector('#view .empty');
      await loadView();
      return document.querySelector('#view .empty') === e;
    });
    assert.equal(same, true);
    await page.evaluate(() => setView({ kind: 'boards' }));
    const boards = await emptyLook(page);
    assert.deepEqual([boards.title, boards.button], ['Lay ideas out freely', 'Create whiteboard']);
    assert.equal(await page.evaluate(() => document.querySelector('#view .empty-btn').dataset.new), 'board');
    await page.evaluate(() => setView({ kind: 'tags' }));
    const tags = await emptyLook(page);
    assert.deepEqual([tags.title, tags.text], ['No tags yet', 'Tag a save and it gets a folder here. Select saves and choose Add tag, or add one in the image info.']);
    await context.close();
  });

  test('a hostile tag name reaches the page as text', async () => {
    const hostile = '<img src=x onerror="window.__pwned=1">&amp;"\'';
    const init = () => {
      window.__mockReady = (m) => m.override('list_items', () => []);
    };
    const { page, context, errors } = await openGallery({ init });
    await page.evaluate((name) => setView({ kind: 'tag', name }), hostile);
    await page.waitForTimeout(200);
    const r = await page.evaluate(() => ({
      h2: document.querySelector('#view .empty h2').textContent,
      bold: document.querySelector('#view .empty p b').textContent,
      imgs: [...document.querySelectorAll('#view .empty img, #tabs img')].map((i) => i.getAttribute('src')),
      crumb: document.querySelector('#tabs .crumb-title').textContent,
      title: document.title,
      pwned: window.__pwned,
    }));
    assert.deepEqual(r, {
      h2: 'No saves with #' + hostile,
      bold: '#' + hostile,
      imgs: ['assets/empty-1.jpg', 'assets/empty-2.jpg', 'assets/empty-3.jpg'],
      crumb: hostile,
      title: '#' + hostile + ' — zelvo',
      pwned: undefined,
    });
    await page.waitForTimeout(600);
    await shot(page, 'gallery-hostile-tag');
    await page.evaluate((name) => searchFor(name), hostile);
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').textContent), `Results for “${hostile}”`);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('tag menu', () => {
  test('renaming refuses another tag’s name in any case and ignores its own; deleting confirms', async () => {
    const { page, context } = await openGallery();
    await page.evaluate(() => setView({ kind: 'tag', name: 'ui' }));
    const calls = await page.evaluate(() => {
      window.__calls = [];
      const real = api.call;
      api.call = (cmd, args) => { if (/tag/.test(cmd) && cmd !== 'list_tags') window.__calls.push([cmd, args]); return real.call(api, cmd, args); };
      return true;
    });
    assert.ok(calls);
    const rename = async (text) => {
      await page.click('#tabs .crumb-btn[data-crumb="more"]');
      await page.click('#menu .menu-item:has-text("Rename…")');
      await page.fill('#modal .dialog-field', text);
      await page.click('#modal .dialog-btn.primary');
      await page.waitForTimeout(150);
    };
    await rename('  #ui ');
    assert.deepEqual(await page.evaluate(() => window.__calls), []);
    await rename('PRINT');
    assert.deepEqual(await page.evaluate(() => window.__calls), []);
    assert.deepEqual(await page.evaluate(() => [document.querySelector('.note-title').textContent, document.querySelector('.note-sub').textContent]),
      ['A tag called #PRINT already exists', 'Choose a different name.']);
    await rename('#interface');
    await page.waitForFunction(() => S.view.kind === 'tag' && S.view.name === 'interface');
    assert.deepEqual(await page.evaluate(() => window.__calls.map((c) => c[0] + ' ' + c[1].name)), ['rename_tag interface']);
    assert.equal(await page.evaluate(() => document.title), '#interface — zelvo');

    await page.click('#tabs .crumb-btn[data-crumb="more"]');
    await page.click('#menu .menu-item:has-text("Delete tag…")');
    const ask = await page.evaluate(() => [document.querySelector('#modal .dialog-title').textContent, document.querySelector('#modal .dialog-msg').textContent]);
    assert.equal(ask[0], 'Delete #interface?');
    assert.match(ask[1], /^It’ll be removed from \d+ saves?\. The saves themselves stay\.$/);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => S.view.kind === 'tags');
    assert.deepEqual(await page.evaluate(() => [document.querySelector('.note-title').textContent, !!document.querySelector('.note .art-bin-empty')]),
      ['Deleted #interface', true]);
    assert.equal(await page.evaluate(() => S.tags.some((t) => t.name === 'interface')), false);
    await context.close();
  });
});

describe('header', () => {
  test('scrolling past the sub bar turns the header compact; back to top shows after 900 px', async () => {
    const many = () => {
      window.__mockReady = (m) => m.override('list_items', () => Array.from({ length: 150 }, (_, i) => ({
        id: 'h' + i, title: 'H', ext: 'jpg', thumbExt: 'jpg', width: 800, height: 1000, palette: ['#aa8866'], tags: [],
      })));
    };
    const { page, context } = await openGallery({ init: many });
    const at = async (y) => {
      await page.evaluate((v) => { const s = document.querySelector('#view .scroller'); s.scrollTop = v; s.dispatchEvent(new Event('scroll')); }, y);
      return page.evaluate(() => ({
        compact: document.body.classList.contains('compact'),
        top: document.querySelector('.to-top').classList.contains('on'),
        sub: document.querySelector('.subbar').style.transform,
        events: document.querySelector('.subbar').style.pointerEvents,
      }));
    };
    assert.deepEqual(await at(64), { compact: false, top: false, sub: 'translateY(-58px)', events: 'none' });
    assert.deepEqual(await at(20), { compact: false, top: false, sub: 'translateY(-20px)', events: '' });
    assert.equal((await at(35)).events, 'none');
    assert.equal((await at(65)).compact, true);
    assert.equal((await at(64)).compact, false);
    assert.deepEqual(await at(901), { compact: true, top: true, sub: 'translateY(-58px)', events: 'none' });
    await page.waitForTimeout(700);
    await shot(page, 'gallery-compact');
    // On the whiteboards page scrolling never compacts it.
    assert.equal(await page.evaluate(() => {
      const v = S.view;
      S.view = { kind: 'boards' };
      Compact.update(2000);
      const on = document.body.classList.contains('compact');
      S.view = v;
      return on;
    }), false);
    // A change of view puts the header back.
    await page.evaluate(() => setView({ kind: 'unsorted' }));
    assert.deepEqual(await page.evaluate(() => [document.body.classList.contains('compact'), document.querySelector('.subbar').style.transform]), [false, '']);
    await context.close();
  });

  test('the dark theme', async () => {
    const { page, context } = await openGallery({ colorScheme: 'dark' });
    await page.waitForTimeout(900);
    await shot(page, 'gallery-dark');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.topbar')).backgroundColor), 'rgb(18, 18, 18)');
    await context.close();
  });
});
