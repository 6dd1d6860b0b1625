// What a tag or a search shows, in Chromium on the mock: a tag chip and the
// palette's tag rows show exactly the saves of that tag (a typed "#art" still
// finds "artwork" too); a search is seen wherever it filters the grid, "View
// all N results" shows those N saves, a change of view ends the search, and
// the Trash's "Restore all" and "Delete all" act on the saves they count.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Rows, bars and dialogs glide in: each is pressed where it comes to rest.
const clickOn = clickSteady;

// Ctrl+K and the text typed, until the newest search is drawn.
async function palette(page, text) {
  await page.keyboard.press('Control+k');
  await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
  await page.keyboard.type(text);
  await page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq);
}
// A click on the open palette's row whose label reads `label`.
const pickRow = (page, label) => clickOn(page, `.pal-wrap:not(.out) .pal-row:has(.pal-label:text-is(${JSON.stringify(label)}))`);

// The gallery open, with the lists asked of the mock and not yet answered
// counted, so that a list still on its way is never read as the one drawn.
async function openCounted() {
  const r = await openGallery(h);
  await r.page.evaluate(() => {
    window.__lists = 0;
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => {
      if (cmd !== 'list_items') return call(cmd, args);
      window.__lists++;
      return call(cmd, args).finally(() => { window.__lists--; });
    };
  });
  return r;
}

// A test body run on a page opened as above, which ends with no page error.
const counted = (body) => async () => {
  const { page, context, errors } = await openCounted();
  await body(page);
  assert.deepEqual(errors, []);
  await context.close();
};

// The grid once the newest list is drawn: its view, search, saves and tiles,
// and what the tab row shows.
async function grid(page) {
  await page.waitForFunction(() => !window.__lists && !Palette.isOpen && !Viewer.isOpen && !Grid.pending && Grid.el
    && Grid.tiles.size === S.items.length && !document.querySelector('#view .scroller[aria-busy="true"]'));
  return page.evaluate(() => ({
    kind: S.view.kind,
    search: S.search,
    ids: S.items.map((it) => it.id).sort(),
    tiles: document.querySelectorAll('#view .tile:not(.leaving)').length,
    crumb: document.querySelector('#tabs .crumb') ? document.querySelector('#tabs .crumb').innerText.replace(/\s+/g, ' ').trim() : null,
  }));
}
// The mock's own list for a query, as ids.
const listed = (page, query) => page.evaluate((q) => JorvaMock.call('list_items', { query: { sort: 'newest', ...q } })
  .then((l) => l.map((it) => it.id).sort()), query);

// Saves 0 and 1 tagged "art" (0 in collection Concepts), save 7 "artwork".
async function artAndArtwork(page) {
  return page.evaluate(async () => {
    const ids = S.items.map((it) => it.id);
    const concepts = (await api.call('list_items', { query: { view: 'collection', collectionId: 1 } })).map((it) => it.id);
    const inside = concepts[0];
    const outside = ids.find((id) => !concepts.includes(id));
    const artwork = ids.find((id) => id !== outside && !concepts.includes(id) && id !== inside);
    await api.call('add_tag', { itemIds: [inside, outside], name: 'art' });
    await api.call('add_tag', { itemIds: [artwork], name: 'artwork' });
    await refreshAll();
    return { art: [inside, outside].sort(), artwork, inside };
  });
}

describe('a tag chip and a palette tag row show exactly that tag', () => {
  test('"#art" from the chip and from the palette row shows the "art" saves only; "#art" typed finds "artwork" too', counted(async (page) => {
    const t = await artAndArtwork(page);
    // The chip of a save opened from the gallery.
    await clickOn(page, `#view .tile[data-id="${t.art[1]}"]`);
    await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item && document.querySelector('.vp-tag'));
    await clickOn(page, '.vp-tag .vp-chip-name[data-tag="art"]');
    await page.waitForFunction(() => S.view.kind !== 'all' || S.search);
    let g = await grid(page);
    assert.deepEqual({ ids: g.ids, tiles: g.tiles }, { ids: t.art, tiles: 2 });

    // The palette's tag row "art", next to "artwork".
    await page.keyboard.press('Control+1');
    await grid(page);
    await palette(page, 'art');
    await pickRow(page, 'art');
    await page.waitForFunction(() => !Palette.isOpen && (S.view.kind !== 'all' || S.search));
    g = await grid(page);
    assert.deepEqual({ ids: g.ids, tiles: g.tiles }, { ids: t.art, tiles: 2 });

    // A typed "#art" is a search by the start of a tag's name.
    await palette(page, '#art');
    assert.deepEqual(await page.evaluate(() => Palette.items.filter((x) => x.kind === 'img').map((x) => x.it.id).sort()),
      [...t.art, t.artwork].sort());
  }));
});

describe('a search is seen wherever it filters the grid', () => {
  test('"View all N results" inside a collection shows those N saves under the search crumb, whose × clears it', counted(async (page) => {
    await clickOn(page, '.shelf [data-col="1"]');
    await page.waitForFunction(() => S.view.kind === 'collection');
    await grid(page);
    await palette(page, 'e');
    const n = await page.evaluate(() => Palette.items.find((x) => x.kind === 'all').total);
    assert.ok(n > 12);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.search === 'e');
    const g = await grid(page);
    assert.deepEqual(g, { kind: 'all', search: 'e', ids: await listed(page, { view: 'all', search: 'e' }), tiles: n,
      crumb: `Results for “e” ${n}` });
    await clickOn(page, '#tabs .crumb-btn[data-crumb="clear"]');
    await page.waitForFunction(() => !S.search);
    assert.deepEqual((await grid(page)).ids, await listed(page, { view: 'all' }));
  }));

  test('a tag chip in a save opened from a collection shows the tag\'s saves; Ctrl+1 then the whole gallery', counted(async (page) => {
    const t = await artAndArtwork(page);
    await clickOn(page, '.shelf [data-col="1"]');
    await page.waitForFunction(() => S.view.kind === 'collection');
    await grid(page);
    await clickOn(page, `#view .tile[data-id="${t.inside}"]`);
    await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item && document.querySelector('.vp-tag'));
    await clickOn(page, '.vp-tag .vp-chip-name[data-tag="art"]');
    await page.waitForFunction(() => S.view.kind !== 'collection' || S.search);
    let g = await grid(page);
    assert.deepEqual({ ids: g.ids, crumb: g.crumb }, { ids: t.art, crumb: 'Tags / # art 2' });
    await page.keyboard.press('Control+1');
    await page.waitForFunction(() => S.view.kind === 'all');
    g = await grid(page);
    assert.deepEqual({ search: g.search, ids: g.ids, crumb: g.crumb }, { search: '', ids: await listed(page, { view: 'all' }), crumb: null });
  }));

  // Each way out of a gallery search to another grid view: the view shows
  // all its saves, with no search left on.
  const ways = [
    { name: 'the palette’s "Go to Unsorted"', go: (page) => palette(page, '>go to unsorted').then(() => page.keyboard.press('Enter')), query: { view: 'unsorted' } },
    { name: 'the palette’s "Go to Trash"', go: (page) => palette(page, '>go to trash').then(() => page.keyboard.press('Enter')), query: { view: 'trash' } },
    { name: 'the palette’s collection row', go: (page) => palette(page, 'concepts').then(() => pickRow(page, 'Concepts')), query: { view: 'collection', collectionId: 1 } },
  ];
  for (const w of ways) {
    test(`${w.name} after "View all" ends the search`, counted(async (page) => {
      await page.evaluate(async () => {
        await api.call('trash_items', { ids: S.items.slice(-4).map((it) => it.id) });
        await refreshAll();
      });
      await palette(page, 'e');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => S.search === 'e');
      await grid(page);
      await w.go(page);
      await page.waitForFunction((kind) => S.view.kind === kind, w.query.view);
      const g = await grid(page);
      assert.deepEqual({ search: g.search, ids: g.ids, field: await page.inputValue('#search') },
        { search: '', ids: await listed(page, w.query), field: '' });
    }));
  }
});

describe('the Trash entered from a search acts on the saves it counts', () => {
  // 16 saves tagged "art", 2 of them and 1 untagged one in the Trash; the
  // gallery searches "#art" through the palette's "View all 14 results".
  async function trashFromSearch(page) {
    const trashed = await page.evaluate(async () => {
      const ids = S.items.map((it) => it.id);
      await api.call('add_tag', { itemIds: ids.slice(0, 16), name: 'art' });
      const out = [ids[0], ids[1], ids[30]];
      await api.call('trash_items', { ids: out });
      await refreshAll();
      return out.sort();
    });
    await palette(page, '#art');
    assert.equal(await page.evaluate(() => Palette.items.find((x) => x.kind === 'all').total), 14);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.search === '#art');
    await grid(page);
    await palette(page, '>go to trash');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'trash');
    const g = await grid(page);
    await page.waitForSelector('#selbar.on .sb-count');
    return { trashed, shown: g.tiles, counted: await page.textContent('#selbar .sb-count') };
  }
  const trashLeft = (page) => listed(page, { view: 'trash' });

  test('"Restore all": the count shown, the saves shown and the saves restored are the same', counted(async (page) => {
    const t = await trashFromSearch(page);
    await clickOn(page, '#selbar [data-sa="restore-all"]');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Restored to gallery'));
    const said = await page.evaluate(() => [...document.querySelectorAll('.note')]
      .find((n) => n.querySelector('.note-title').textContent === 'Restored to gallery').querySelector('.note-sub').textContent);
    assert.deepEqual({ shown: t.shown, counted: t.counted, said, left: await trashLeft(page) },
      { shown: 3, counted: '3 in Trash', said: '3 saves', left: [] });
  }));

  test('"Delete all": the question counts the saves shown, and deletes those', counted(async (page) => {
    const t = await trashFromSearch(page);
    await clickOn(page, '#selbar [data-sa="empty"]');
    await page.waitForSelector('#modal .dialog-btn.confirm');
    const asked = (await page.textContent('#modal .dialog-msg')).match(/^\d+ saves?/)[0];
    await clickOn(page, '#modal .dialog-btn.confirm');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Emptied Trash'));
    assert.deepEqual({ shown: t.shown, counted: t.counted, asked, left: await trashLeft(page) },
      { shown: 3, counted: '3 in Trash', asked: '3 saves', left: [] });
  }));
});
