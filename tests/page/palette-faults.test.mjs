// The palette and the gallery search when answers come late or the view was
// left: Enter before the newest search is drawn, a tag picked while the
// gallery shows a search, and the header of a search started on a scrolled
// Tags page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The page's timers from here on move only as the test moves them.
async function stopClock(page) {
  await page.clock.install();
  await page.clock.pauseAt(new Date('2031-01-01T00:00:00Z'));
}

// Moves the page's clock in steps of 20 ms, at most 2 s, until `fn` holds on
// the page; whether it came.
async function until(page, fn) {
  for (let i = 0; i < 100; i++) {
    if (await page.evaluate(fn)) return true;
    await page.clock.runFor(20);
  }
  return false;
}
const dialogs = () => document.querySelectorAll('.dialog:not(.out)').length > 0;

// Ctrl+K, the text typed, and a click on the first tag row found.
async function pickTag(page, text) {
  await page.keyboard.press('Control+k');
  await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
  await page.keyboard.type(text);
  await page.waitForFunction(() => Palette.el && Palette.drawn === Palette.seq && !Palette.timer
    && Palette.items.some((x) => x.kind === 'tag'));
  const at = await page.evaluate(() => Palette.items.findIndex((x) => x.kind === 'tag'));
  // The palette opens moving: the row is pressed where it comes to rest.
  await clickSteady(page, `.pal-wrap:not(.out) .pal-row[data-i="${at}"]`);
}

const drawn = () => !!Palette.el && !Palette.timer && Palette.drawn === Palette.seq;

describe('palette: Enter before the newest search is drawn', () => {
  // Each case: what is typed after the first answer is drawn, and what Enter
  // must then do. With the clock standing still the first key searches at
  // once and the keys after it wait for the pause, so Enter comes while the
  // rows shown still belong to an earlier search.
  const cases = [
    {
      name: '">set" runs Settings, not the first command of ">"',
      keys: '>set',
      done: () => !!Settings.el,
      check: () => ({ settings: !!Settings.el, collections: S.collections.length, viewer: Viewer.isOpen,
        dialogs: document.querySelectorAll('.dialog:not(.out)').length }),
      want: (before) => ({ settings: true, collections: before.collections, viewer: false, dialogs: 0 }),
    },
    {
      name: '"e" makes the gallery search for "e", not open the first recently viewed save',
      keys: 'e',
      done: () => S.search === 'e' && !Palette.isOpen,
      check: () => ({ settings: !!Settings.el, collections: S.collections.length, viewer: Viewer.isOpen, search: S.search }),
      want: (before) => ({ settings: false, collections: before.collections, viewer: false, search: 'e' }),
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page, errors } = await openGallery(h);
      await page.evaluate(() => { for (const it of S.items.slice(0, 3)) Recent.push(it.id); });
      const start = await page.evaluate(() => ({ collections: S.collections.length }));
      await stopClock(page);
      await page.keyboard.press('Control+k');
      // Recently viewed is drawn first: that is what an early Enter would run.
      assert.ok(await until(page, () => Palette.drawn === Palette.seq && Palette.items.length > 0 && Palette.items[0].kind === 'img'));
      await page.keyboard.type(c.keys);
      assert.equal(await page.evaluate(drawn), false, 'the newest search is still pending when Enter comes');
      await page.keyboard.press('Enter');
      await until(page, c.done);
      // Answers that were still on their way land, and change nothing.
      await page.clock.runFor(400);
      assert.deepEqual(await page.evaluate(c.check), c.want(start));
      assert.deepEqual(errors, []);
    });
  }

  test('Enter pressed twice while the search is pending runs the newest search’s row, once', async () => {
    const { page, errors } = await openGallery(h);
    await stopClock(page);
    await page.keyboard.press('Control+k');
    assert.ok(await until(page, drawn));
    await page.keyboard.type('>create wo');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.ok(await until(page, dialogs));
    await page.clock.runFor(400);
    assert.deepEqual(await page.evaluate(() => ({
      dialogs: [...document.querySelectorAll('.dialog:not(.out)')].map((d) => d.querySelector('h2, .dialog-title')?.textContent),
      palette: Palette.isOpen,
    })), { dialogs: ['Create workspace'], palette: false });
    assert.deepEqual(errors, []);
  });
});

describe('a tag picked while the gallery shows a search', () => {
  test('the tag view opened from the palette drops the gallery’s search: no "Results for" and every save of the tag', async () => {
    const { page, errors } = await openGallery(h);
    const ids = await page.evaluate(async () => {
      const list = S.items.map((it) => it.id);
      await api.call('add_tag', { itemIds: list.slice(0, 3), name: 'street art' });
      await refreshMeta();
      return list.slice(0, 3);
    });
    // The gallery searches for "e": "View all" of the palette.
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await page.keyboard.type('e');
    await page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq && Palette.items[Palette.sel].kind === 'all');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.search === 'e' && !Palette.isOpen);
    // The palette's tag row of "street art" (a name with a blank: its own view).
    await pickTag(page, 'street');
    await page.waitForFunction(() => S.view.kind === 'tag' && !Palette.isOpen);
    await page.waitForFunction(() => S.items.length && S.items.every((it) => it.tags.includes('street art')));
    assert.deepEqual(await page.evaluate(() => ({
      view: S.view.name,
      search: S.search,
      field: document.querySelector('#search').value,
      items: S.items.map((it) => it.id).sort(),
    })), { view: 'street art', search: '', field: '', items: ids.slice().sort() });
    assert.doesNotMatch(await page.evaluate(() => document.querySelector('#app').innerText), /Results for/);
    assert.deepEqual(errors, []);
  });
});

describe('the header after a search started on a scrolled Tags page', () => {
  test('the new results start at the top with the full header: the sub bar shows and takes clicks', async () => {
    const { page, errors } = await openGallery(h);
    // Enough tags for the Tags page to scroll well past the header.
    await page.evaluate(async () => {
      const list = S.items.map((it) => it.id);
      for (let i = 0; i < 40; i++) await api.call('add_tag', { itemIds: [list[i % list.length]], name: 'tag' + String(i).padStart(2, '0') });
      await refreshMeta();
      await setView({ kind: 'tags' });
    });
    await page.waitForSelector('#view .cards-page .card-grid');
    const sc = await page.locator('#view .cards-page').boundingBox();
    await page.mouse.move(sc.x + sc.width / 2, sc.y + sc.height / 2);
    await page.mouse.wheel(0, 1500);
    await page.waitForFunction(() => document.body.classList.contains('compact'));
    // The palette's row of a tag on one save: the view of "tag00", whose
    // one save is far too short to scroll.
    await pickTag(page, 'tag00');
    await page.waitForFunction(() => S.view.kind === 'tag' && S.view.name === 'tag00' && S.items.length === 1
      && document.querySelector('#view .grid-scroller .tile'));
    const state = await page.evaluate(() => {
      const sub = document.querySelector('.subbar');
      const r = sub.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + 20, r.top + r.height / 2);
      return {
        compact: document.body.classList.contains('compact'),
        top: document.querySelector('#view .scroller').scrollTop,
        opacity: sub.style.opacity,
        events: sub.style.pointerEvents,
        hit: sub.contains(hit),
      };
    });
    assert.deepEqual(state, { compact: false, top: 0, opacity: '', events: '', hit: true });
    assert.deepEqual(errors, []);
  });
});
