// What a tag or a search shows, in Chromium on the mock: a tag chip and the
// palette's tag rows show exactly the saves of that tag (a typed "#art" still
// finds "artwork" too).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

async function clickOn(page, selector) {
  const target = page.locator(selector).first();
  await target.waitFor();
  await target.scrollIntoViewIfNeeded();
  const box = await target.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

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
  test('"#art" from the chip and from the palette row shows the "art" saves only; "#art" typed finds "artwork" too', async () => {
    const { page, context, errors } = await openCounted();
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
    assert.deepEqual(errors, []);
    await context.close();
  });
});
