// Empty states in Chromium, on the mock: one per view, where they stand, and
// hostile names kept as text.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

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
    };
    const { page, context, errors } = await openGallery(h, { init: empty });
    // The page's own declaration of the import is replaced once it has loaded.
    await page.evaluate(() => { window.importFromDialog = () => { window.__imported = (window.__imported || 0) + 1; }; });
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
      // The title stands 40 px below the middle of the space under the header,
      // once its entrance has settled.
      await page.waitForFunction(() => !document.querySelector('#view .empty').getAnimations({ subtree: true })
        .some((a) => a.playState === 'running' && a.effect.getComputedTiming().endTime !== Infinity));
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
    const { page, context } = await openGallery(h, { init: none });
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
    const { page, context, errors } = await openGallery(h, { init });
    await page.evaluate((name) => setView({ kind: 'tag', name }), hostile);
    await page.waitForSelector('#view .empty h2');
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
