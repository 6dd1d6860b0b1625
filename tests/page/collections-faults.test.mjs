// Collection page faults on the mock in Chromium: a cover-flow opening that
// never reaches the grid (its list fails, or Collections is clicked before
// the saves come), the cover flow redrawn after "Change cover…" and "Create
// subcollection…" from its menu, a breadcrumb title being renamed while an
// import finishes, and the library tabs' tooltips following the counts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { noteCards, openGallery, startPage } from './lib/browser.mjs';
import { clickAtRest, clickCentre, until, waitAtRest } from './lib/clock.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The mock's two collections and two more with three saves each, shown in
// the cover flow with its spring at rest.
async function coverFlow(page) {
  await page.evaluate(async () => {
    const items = S.items.slice();
    for (let k = 0; k < 2; k++) {
      const id = await api.call('create_collection', { name: 'Shelf ' + (k + 1) });
      await api.call('add_to_collection', { id, itemIds: [0, 1, 2].map((j) => items[k * 3 + j].id) });
    }
    await refreshMeta();
    await setView({ kind: 'collections' });
    Coverflow.go(2);
  });
  await page.waitForFunction(() => document.querySelector('.cf-card') && !Coverflow.raf, null, { timeout: 180000 });
}

// The cover flow as shown: every cover near the front visible and whole, no
// animation left on a card or the footer, and no flight on the page.
const coverFlowWhole = (page) => page.evaluate(() => {
  const near = Coverflow.cards.filter((c) => !c._far);
  return {
    shown: S.view.kind === 'collections' && Coverflow.el && Coverflow.el.isConnected,
    hidden: near.filter((c) => getComputedStyle(c).visibility === 'hidden').length,
    faded: near.filter((c) => Number(getComputedStyle(c).opacity) < Number(c.style.opacity) - 0.01).length,
    footFaded: Number(getComputedStyle(document.querySelector('.cf-foot')).opacity) < 1,
    animated: near.concat(document.querySelector('.cf-foot')).filter((el) => el.getAnimations().length).length,
  };
});
const WHOLE = { shown: true, hidden: 0, faded: 0, footFaded: false, animated: 0 };
const noFlight = (page) => page.waitForFunction(() => !document.querySelector('.cf-flight'), null, { timeout: 5000 });

describe('opening from the cover flow without reaching the grid', () => {
  test('the collection\'s list fails: no flight stays, and the Collections tab shows the covers whole', async () => {
    const { page, context, errors } = await openGallery(h);
    await coverFlow(page);
    await page.evaluate(() => JorvaMock.override('list_items', () => { throw new Error('disk gone'); }));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === 'Couldn’t load your saves'));
    await noFlight(page);
    await page.evaluate(() => JorvaMock.override('list_items', null));
    await page.click('#segments .seg[data-sec="collections"]');
    await page.waitForFunction(() => S.view.kind === 'collections');
    assert.deepEqual(await coverFlowWhole(page), WHOLE);
    // The arrow keys move it and Enter opens.
    await page.keyboard.press('ArrowLeft');
    await page.waitForFunction(() => !Coverflow.raf && Math.round(Coverflow.pos) === 1, null, { timeout: 180000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.name === 'Web' && !Coverflow.opening);
    await noFlight(page);
    assert.deepEqual(errors.filter((e) => !/disk gone/.test(e)), []);
    await context.close();
  });

  test('Collections clicked before the saves arrive: the flight goes at once, the covers come back, and the late answer changes nothing', async () => {
    const { page, context, errors } = await openGallery(h);
    await coverFlow(page);
    await page.evaluate(() => JorvaMock.hold('list_items'));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collection' && JorvaMock.waiting('list_items') === 1 && document.querySelector('.cf-flight'));
    await page.click('#segments .seg[data-sec="collections"]');
    await page.waitForFunction(() => S.view.kind === 'collections');
    await noFlight(page);
    assert.deepEqual(await coverFlowWhole(page), WHOLE);
    await page.evaluate(() => JorvaMock.release('list_items'));
    await page.waitForFunction(() => !Coverflow.opening);
    assert.deepEqual(await coverFlowWhole(page), WHOLE);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.cf-flight, .cf-flight-text').length), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the cover flow\'s menu', () => {
  test('"Change cover…" and "Create subcollection…" redraw the covers at once', async () => {
    const { page, context, errors } = await openGallery(h);
    await coverFlow(page);
    // The front card as drawn, and the cover the collection now has.
    const front = async () => page.evaluate(() => {
      const i = Math.round(Coverflow.target);
      const card = Coverflow.cards[i];
      const c = S.collections.find((x) => String(x.id) === card.dataset.col);
      return {
        drawn: Coverflow.list[i].cover, cover: c.cover, src: card.querySelector('.cf-img').getAttribute('src') === safeSrc(api.cover(c.cover)),
        meta: card.querySelector('.cf-meta').textContent,
      };
    });
    const before = await front();
    await clickSteady(page, '.cf-card[data-i="2"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Change cover…');
    await page.waitForSelector('.cover-sheet .cover-opt img');
    // The middle one of its three pictures: neither the newest nor the oldest.
    await page.locator('.cover-sheet .cover-opt img').nth(1).click();
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === 'Cover updated'));
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap:not(.out)'));
    const changed = await front();
    assert.notEqual(changed.cover, before.cover);
    assert.deepEqual([changed.drawn, changed.src], [changed.cover, true]);

    await clickSteady(page, '.cf-card[data-i="2"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Create subcollection…');
    await page.waitForSelector('#modal .dialog-field');
    await page.keyboard.type('Inner');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.collections.some((c) => c.name === 'Inner'));
    assert.equal((await front()).meta, '1 subcollection, 3 saves');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('the cover chooser', () => {
  // A second press comes while the first pick's call is on its way: on the
  // same picture (a double click) or on another one.
  const CASES = [
    { what: 'a picture double-clicked', second: 0, dbl: true },
    { what: 'a second picture clicked', second: 1, dbl: false },
  ];
  for (const c of CASES) {
    test(`${c.what} while the first pick is stored sets the cover once, to the picture shown as chosen`, async () => {
      const { page, context, errors } = await openGallery(h, { clock: true });
      await page.evaluate(() => {
        window.__covers = [];
        const real = api.call.bind(api);
        api.call = (name, args) => {
          if (name === 'set_collection_cover') window.__covers.push(args.itemId);
          return real(name, args);
        };
        settle(setView({ kind: 'collection', id: 1, name: 'Concepts' }));
      });
      await until(page, () => document.querySelector('#tabs .crumb-cur')?.textContent === 'Concepts' && document.querySelector('#view .tile'));
      await clickCentre(page, '#tabs [data-crumb="more"]');
      await until(page, () => !Menu.el.hidden);
      await page.clock.runFor(1000);
      await waitAtRest(page, '#menu');
      await clickCentre(page, '#menu .menu-item:has-text("Change cover")');
      await until(page, () => document.querySelectorAll('.cover-sheet .cover-opt img').length === 6);
      await page.evaluate(() => JorvaMock.hold('set_collection_cover'));
      // The first two pictures, named for the clicks.
      await page.evaluate(() => document.querySelectorAll('.cover-sheet .cover-opt:has(img)').forEach((b, i) => { b.dataset.t = i; }));
      const first = '.cover-opt[data-t="0"]';
      const second = `.cover-opt[data-t="${c.second}"]`;
      await clickAtRest(page, first);
      if (c.dbl) {
        // The second press of a double click, where the first was.
        await page.mouse.down({ clickCount: 2 });
        await page.mouse.up({ clickCount: 2 });
      } else {
        await clickCentre(page, second);
      }
      const chosen = await page.evaluate(() => document.querySelector('.cover-opt.chosen img').getAttribute('src'));
      await page.clock.runFor(100);
      await page.evaluate(() => JorvaMock.release('set_collection_cover'));
      await until(page, () => !document.querySelector('.kb-sheet-wrap:not(.out)'));
      await page.clock.runFor(1000);
      // The picture shown as chosen after the presses is the one stored.
      const shown = await page.evaluate((src) => {
        const it = S.items.find((x) => x.id === S.collections.find((g) => g.id === 1).coverItem);
        return { calls: window.__covers.length, storedIsChosen: !!it && safeSrc(api.thumb(it)) === src };
      }, chosen);
      assert.deepEqual(shown, { calls: 1, storedIsChosen: true });
      assert.deepEqual((await noteCards(page)).map((n) => n.title).filter((t) => t === 'Cover updated'), ['Cover updated']);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('the breadcrumb and the tabs', () => {
  test('an import finishing while a collection\'s title is renamed: the typing stays in the title, Backspace trashes nothing, the count comes after', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async () => {
      const c = S.collections.find((x) => x.name === 'Concepts');
      await setView({ kind: 'collection', id: c.id, name: c.name });
    });
    await page.waitForFunction(() => document.querySelector('#tabs .crumb-cur') && Grid.el && S.items.length);
    const count0 = await page.evaluate(() => S.items.length);
    await page.evaluate(() => {
      toggleSelect(S.items[0].id);
      // As the native side does: the imported saves join the collection open when the import started.
      JorvaMock.override('import_paths', async (a) => {
        JorvaMock.override('import_paths', null);
        const r = await JorvaMock.call('import_paths', a);
        await JorvaMock.call('add_to_collection', { id: a.collectionId, itemIds: r.added.map((it) => it.id) });
        return r;
      });
      JorvaMock.hold('import_paths');
      window.__imported = importPaths(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg']).catch(() => {});
    });
    await page.click('#tabs .crumb-cur');
    await page.keyboard.type('Ideas');
    // The import ends while the name is being typed.
    await page.evaluate(async () => {
      await new Promise((r) => { const t = setInterval(() => { if (JorvaMock.waiting('import_paths')) { clearInterval(t); r(); } }, 10); });
      JorvaMock.release('import_paths');
      await window.__imported;
    });
    await page.waitForFunction((n) => S.items.length === n + 3, count0);
    await page.keyboard.type(' and plans');
    await page.keyboard.press('Backspace');
    const typing = await page.evaluate(() => ({
      focused: document.activeElement && document.activeElement.classList.contains('crumb-cur'),
      text: document.querySelector('#tabs .crumb-cur').textContent,
      trash: S.counts.trash || 0,
    }));
    assert.deepEqual(typing, { focused: true, text: 'Ideas and plan', trash: 0 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.name === 'Ideas and plan' && document.title === 'Ideas and plan — zelvo');
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#tabs .crumb-cur').textContent, document.querySelector('#tabs .crumb-count').textContent]),
      ['Ideas and plan', String(count0 + 3)]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the library tabs\' tooltips follow the counts', async () => {
    const { page, context, errors } = await openGallery(h);
    const tips = () => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#tabs .tab')].map((t) => [t.dataset.tab, t.title || t.dataset.tip])));
    const want = () => page.evaluate(() => ({
      all: plural(S.counts.all, 'save'), unsorted: plural(S.counts.unsorted, 'save'), tags: plural(S.tags.length, 'tag'), trash: plural(S.counts.trash, 'save'),
    }));
    assert.deepEqual(await tips(), await want());
    const all0 = await page.evaluate(() => S.counts.all);
    // Two saves to the Trash with the keyboard, and a tag added.
    await page.evaluate(() => { toggleSelect(S.items[0].id); toggleSelect(S.items[1].id); });
    await page.keyboard.press('Backspace');
    await page.waitForFunction((n) => S.counts.all === n - 2 && S.counts.trash === 2, all0);
    await page.evaluate(async () => { await api.call('add_tag', { itemIds: [S.items[0].id], name: 'fresh-tag' }); await refreshMeta(); });
    const now = await tips();
    assert.deepEqual(now, await want());
    assert.equal(now.trash, '2 saves');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
