// The navigation chrome in Chromium, on the mock: tabs, segments and the sub
// bar by view, sorting, late and failed listings, searches, the tag menu and
// the compact header.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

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
    const { page, context, errors } = await openGallery(h);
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
    // The tiles of the views before are still leaving at first.
    await page.waitForFunction(() => S.view.kind === 'all' && document.querySelectorAll('#view .tile:not(.leaving)').length);
    const calls = await page.evaluate(async () => {
      const seen = [];
      JorvaMock.override('list_items', null);
      const real = api.call;
      // The clipboard's link check runs on a timer of its own, whatever the view.
      const own = new Set(['clipboard_link', 'link_preview']);
      api.call = (cmd, args) => { if (!own.has(cmd)) seen.push(cmd); return real.call(api, cmd, args); };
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
    const { page, context } = await openGallery(h);
    const seg = (sec) => page.evaluate((s) => { const b = document.querySelector(`#segments .seg[data-sec="${s}"]`); return [b.offsetLeft, b.offsetLeft + b.offsetWidth]; }, sec);
    const [gl, gr] = await seg('library');
    assert.deepEqual(await page.evaluate(() => [SegPill.L, SegPill.R]), [gl, gr]);
    const [cl, cr] = await seg('collections');
    // The pill glides only once the row stands ready and the font has set the
    // segments' widths; before that it jumps.
    await page.waitForFunction(() => document.querySelector('#segments').classList.contains('ready') && document.fonts.status === 'loaded');
    // The spring steps on the page's clock, a frame every 16 ms, which stands
    // still and moves only as the test moves it: a busy machine drawing frames
    // far apart can neither stretch the motion nor run it on between reads.
    await page.clock.install();
    for (let ahead = 1000; ; ahead *= 2) {
      const at = await page.evaluate((ms) => Date.now() + ms, ahead);
      try { await page.clock.pauseAt(at); break; } catch (e) {
        if (!/past/.test(String(e)) || ahead > 16000) throw e;
      }
    }
    await page.click('#segments .seg[data-sec="collections"]');
    // Two frames on.
    await page.clock.runFor(32);
    const moving = await page.evaluate(() => ({ ...SegPill }));
    assert.equal(moving.lead, 'R');
    assert.deepEqual([moving.tL, moving.tR], [cl, cr]);
    // The leading right edge has gone further towards its target than the left one.
    assert.ok((moving.R - gr) / (cr - gr) > (moving.L - gl) / (cl - gl), JSON.stringify(moving));
    // It comes to rest within 5 s of the page's time.
    for (let ms = 0; ms < 5000 && await page.evaluate(() => SegPill.raf !== 0); ms += 100) await page.clock.runFor(100);
    const rest = await page.evaluate(() => ({ raf: SegPill.raf, L: SegPill.L, R: SegPill.R, v: SegPill.vL + SegPill.vR, css: document.querySelector('#seg-pill').style.cssText }));
    assert.deepEqual([rest.raf, rest.L, rest.R, rest.v], [0, cl, cr, 0]);
    assert.equal(rest.css, `width: ${cr - cl}px; transform: translateX(${cl}px) scaleY(1);`);
    await page.clock.resume();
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
    const { page, context } = await openGallery(h);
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
    const { page, context } = await openGallery(h);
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

  test('a failed listing shows the error card; a refresh leaves the view as it was, a new view shows none of the old', async () => {
    const { page, context } = await openGallery(h);
    const before = await page.evaluate(() => document.querySelectorAll('#view .tile').length);
    const fail = (change) => page.evaluate(async (how) => {
      JorvaMock.override('list_items', () => { throw new Error('database disk image is malformed'); });
      let rejected = false;
      for (const n of document.querySelectorAll('.note')) n.remove();
      await (how === 'refresh' ? loadView() : setView({ kind: 'unsorted' })).catch(() => { rejected = true; });
      const n = document.querySelector('.note');
      return {
        rejected,
        title: n.querySelector('.note-title').textContent,
        sub: n.querySelector('.note-sub').textContent,
        tiles: document.querySelectorAll('#view .tile:not(.leaving)').length,
        items: S.items.length,
        busy: !!document.querySelector('#view .scroller[aria-busy]'),
        empty: !!document.querySelector('#view .empty'),
      };
    }, change);
    const card = { rejected: true, title: 'Couldn’t load your saves', sub: 'Try again. If it keeps happening, restart zelvo.' };
    assert.deepEqual(await fail('refresh'), { ...card, tiles: before, items: before, busy: false, empty: false });
    // The gallery's tiles are not Unsorted's saves: they went with the view.
    assert.deepEqual(await fail('setView'), { ...card, tiles: 0, items: 0, busy: false, empty: false });
    await context.close();
  });
});

describe('search', () => {
  test('a search moves to All from any other view and shows its breadcrumb there', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(() => setView({ kind: 'tags' }));
    await page.evaluate(() => searchFor('  #ui '));
    const c = await chrome(page);
    assert.equal(c.kind, 'all');
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').innerHTML), 'Tagged <b>#ui</b>');
    assert.equal(await page.evaluate(() => [S.search, document.querySelector('#search').value]).then((x) => x.join('|')), '#ui|#ui');
    assert.ok(await page.evaluate(() => document.querySelector('#search-pill').classList.contains('filled')));
    const n = await page.evaluate(() => S.items.length);
    assert.ok(n > 0 && c.tiles === n);
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-count').textContent), String(n));

    await page.evaluate(() => searchFor('#ui print'));
    assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').textContent), 'Results for “#ui print”');

    // From a tag view or a collection the search leaves for All, as its
    // results are the whole library's; its breadcrumb replaces the view's.
    for (const view of [{ kind: 'tag', name: 'ui' }, { kind: 'collection', id: 1, name: 'Concepts' }]) {
      await page.evaluate((v) => setView(v), view);
      await page.evaluate(() => searchFor('zzz-nothing'));
      assert.deepEqual(await page.evaluate(() => [S.view.kind, currentQuery().tag, currentQuery().collectionId, currentQuery().search]),
        ['all', null, null, 'zzz-nothing']);
      assert.equal(await page.evaluate(() => document.querySelector('#tabs .crumb-text').textContent), 'Results for “zzz-nothing”');
      assert.equal(await page.evaluate(() => document.querySelector('#view .empty h2').textContent), 'No matches');
    }
    await shot(page, 'gallery-no-matches');
    await page.click('#tabs .crumb-btn[data-crumb="clear"]');
    await page.waitForFunction(() => S.search === '' && document.querySelector('#tabs .tab.active[data-tab="all"]'));
    await page.waitForFunction((all) => document.querySelectorAll('#view .tile:not(.leaving)').length === all, await page.evaluate(() => S.counts.all));
    assert.equal(await page.evaluate(() => document.querySelector('#view .empty')), null);
    await context.close();
  });
});

describe('tag menu', () => {
  test('renaming refuses another tag’s name in any case and ignores its own; deleting confirms', async () => {
    const { page, context } = await openGallery(h);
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
    const { page, context } = await openGallery(h, { init: many });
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
    const { page, context } = await openGallery(h, { colorScheme: 'dark' });
    await page.waitForTimeout(900);
    await shot(page, 'gallery-dark');
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.topbar')).backgroundColor), 'rgb(18, 18, 18)');
    await context.close();
  });
});

// A change of view while its list is on its way: the saves and tiles of the
// view left must be gone at once, and the selection, its keys and the bar
// must act on nothing until the new list has arrived.
describe('a view change before its list arrives', () => {
  // Records the commands that act on saves.
  const record = (page) => page.evaluate(() => {
    window.__acts = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => {
      if (/^(trash_items|restore_items|delete_forever|remove_from_collection|add_to_collection)$/.test(cmd)) window.__acts.push([cmd, args]);
      return call(cmd, args);
    };
  });
  const tileCount = (page) => page.evaluate(() => document.querySelectorAll('#view .tile:not(.leaving)').length);
  const drawn = (page) => page.waitForFunction(() => S.items.length > 0 && Grid.tiles.size === S.items.length
    && !document.querySelector('#view .scroller[aria-busy="true"]'));
  async function palette(page, text) {
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await page.keyboard.type(text);
    await page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq);
  }
  const trashSome = (page, n = 2) => page.evaluate(async (k) => {
    await api.call('trash_items', { ids: S.items.slice(-k).map((it) => it.id) });
    await refreshAll();
  }, n);
  const trashTwo = (page) => trashSome(page);

  // The user's last step, taken once the list is held.
  const clicking = (sel) => async (page, hold) => {
    await hold();
    await page.click(sel);
  };
  const pressing = (keys) => async (page, hold) => {
    await hold();
    await page.keyboard.press(keys);
  };

  // Each way of changing the view: where it starts, what the user does, and
  // the view it lands on.
  const paths = [
    {
      name: 'the Trash tab',
      start: trashTwo,
      go: clicking('#tabs .tab[data-tab="trash"]'),
      kind: 'trash',
    },
    {
      name: 'the palette’s "Go to Trash"',
      start: trashTwo,
      go: async (page, hold) => {
        await palette(page, '>go to trash');
        await hold();
        await page.keyboard.press('Enter');
      },
      kind: 'trash',
    },
    {
      name: 'Ctrl+1 from Unsorted',
      start: async (page) => {
        await page.click('#tabs .tab[data-tab="unsorted"]');
        await page.waitForFunction(() => S.view.kind === 'unsorted');
        await drawn(page);
      },
      go: pressing('Control+1'),
      kind: 'all',
    },
    {
      name: 'a collection card on the shelf',
      start: async (page) => { await page.waitForSelector('.shelf [data-col="1"]'); },
      go: clicking('.shelf [data-col="1"]'),
      kind: 'collection',
    },
    {
      name: 'the crumb’s link to the parent collection',
      start: async (page) => {
        await page.evaluate(async () => {
          const id = await api.call('create_collection', { name: 'Sketches', parent: 1 });
          await api.call('add_to_collection', { id, itemIds: S.items.slice(-15).map((it) => it.id) });
          await refreshMeta();
          await setView({ kind: 'collection', id, name: 'Sketches' });
        });
        await drawn(page);
      },
      go: clicking('#tabs .crumb-link[data-parent="1"]'),
      kind: 'collection',
    },
    {
      name: 'a tag found in the palette, from Trash',
      start: async (page) => {
        await trashSome(page, 15);
        await page.click('#tabs .tab[data-tab="trash"]');
        await page.waitForFunction(() => S.view.kind === 'trash');
        await drawn(page);
      },
      go: async (page, hold) => {
        await palette(page, 'ui');
        await hold();
        await page.click('.pal-wrap:not(.out) .pal-row:has(.pal-label:text-is("ui"))');
      },
      kind: 'tag',
    },
  ];

  for (const p of paths) {
    test(`${p.name}: the tiles left go at once, and Ctrl+A, Backspace and a tile's spot act on nothing until the list comes`, async () => {
      const { page, context, errors } = await openGallery(h);
      await p.start(page);
      await record(page);
      const left = await page.evaluate(() => S.items.map((it) => it.id));
      // A tile of the lowest row in sight: the new view's shelf may come
      // where the first row was.
      const spot = await page.evaluate(() => {
        const boxes = [...document.querySelectorAll('#view .tile')].map((t) => t.getBoundingClientRect())
          .filter((r) => r.top + r.height / 2 < innerHeight - 10);
        const r = boxes.reduce((a, b) => (b.top > a.top ? b : a));
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      assert.ok(spot.y > 450, 'a tile below any shelf');
      // The list is held from just before the user's last step.
      await p.go(page, () => page.evaluate(() => JorvaMock.hold('list_items')));
      await page.waitForFunction((kind) => S.view.kind === kind && JorvaMock.waiting('list_items') > 0, p.kind);
      assert.deepEqual(await page.evaluate(() => ({
        items: S.items.length,
        tiles: document.querySelectorAll('#view .tile:not(.leaving)').length,
        // Its loading state: no empty state telling of a list not yet read.
        busy: !!document.querySelector('#view .scroller[aria-busy="true"]'),
        empty: !!document.querySelector('#view .empty'),
      })), { items: 0, tiles: 0, busy: true, empty: false });

      // The user goes on at once: Ctrl+click where a tile was, Ctrl+A, Backspace.
      await page.keyboard.down('Control');
      await page.mouse.click(spot.x, spot.y);
      await page.keyboard.up('Control');
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Backspace');
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await page.evaluate(() => ({
        selected: [...S.selected],
        bar: document.querySelector('#selbar').classList.contains('on'),
        dialog: !document.querySelector('#modal').hidden,
        acts: window.__acts,
      })), { selected: [], bar: false, dialog: false, acts: [] });

      // Once the list is in, the keys act on the saves on screen.
      await page.evaluate(() => JorvaMock.release('list_items'));
      await drawn(page);
      const shown = await page.evaluate(() => S.items.map((it) => it.id));
      assert.notDeepEqual(shown, left);
      assert.equal(await tileCount(page), shown.length);
      await page.keyboard.press('Control+a');
      assert.deepEqual(await page.evaluate(() => [...S.selected]), shown);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('Trash’s "Restore all" shows once Trash’s list is in, and restores only Trash’s saves', async () => {
    const { page, context, errors } = await openGallery(h);
    await trashTwo(page);
    const trashed = await page.evaluate(() => JorvaMock.call('list_items', { query: { view: 'trash' } }).then((l) => l.map((it) => it.id)));
    await record(page);
    await page.evaluate(() => JorvaMock.hold('list_items'));
    await page.click('#tabs .tab[data-tab="trash"]');
    await page.waitForFunction(() => S.view.kind === 'trash' && JorvaMock.waiting('list_items') > 0);
    assert.deepEqual(await page.evaluate(() => ({
      bar: document.querySelector('#selbar').classList.contains('on'),
      restoreAll: !!document.querySelector('#selbar [data-sa="restore-all"]:not([disabled])')
        && document.querySelector('#selbar').classList.contains('on'),
    })), { bar: false, restoreAll: false });
    await page.evaluate(() => JorvaMock.release('list_items'));
    await drawn(page);
    await page.waitForSelector('#selbar.on [data-sa="restore-all"]');
    assert.equal(await page.textContent('#selbar .sb-count'), '2 in Trash');
    await page.click('#selbar [data-sa="restore-all"]');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Restored to gallery'));
    assert.deepEqual(await page.evaluate(() => window.__acts), [['restore_items', { ids: trashed }]]);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('.note')]
      .find((n) => n.querySelector('.note-title').textContent === 'Restored to gallery').querySelector('.note-sub').textContent), '2 saves');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
