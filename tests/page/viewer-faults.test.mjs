// The viewer and its details panel when an answer lands after the user has
// moved on: the colour picker and the collections menu across a change of
// save, a panel redraw while the user types, a removal with a step made
// meanwhile, a tag chip under a gallery search, and a failed "Create
// collection…". Answers are held back by the mock until the test lets them go.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The gallery with the viewer open on save `index`, its panel drawn, and the
// commands the page sends recorded.
async function viewer(index = 0) {
  const r = await openGallery(h);
  await r.page.evaluate(() => {
    window.__calls = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
  });
  await clickSteady(r.page, `#view .tile >> nth=${index}`);
  await r.page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item && document.querySelector('.viewer-panel .vp'));
  await idle(r.page);
  return r;
}
const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
// No step running and no flight of the picture.
const idle = (page) => page.waitForFunction(() => !Viewer.busy && Viewer.img.getAnimations().every((a) => a.playState !== 'running'));
const shownId = (page) => page.evaluate(() => Viewer.item && Viewer.item.id);
// A tag typed into the panel and added with Enter, its answer held back.
async function tagHeld(page, name) {
  await clickOn(page, '[data-chip="+t"]');
  await page.waitForSelector('.vp-tag-field:focus');
  await page.evaluate(() => JorvaMock.hold('add_tag'));
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => JorvaMock.waiting('add_tag') === 1);
}
// The panel's chips and menus enter moving: each is pressed where it comes to rest.
const clickOn = clickSteady;

describe('the colour picker stops when the shown save changes', () => {
  const cases = [
    {
      name: 'Ctrl+Backspace',
      change: async (page) => {
        await page.keyboard.press('Control+Backspace');
      },
    },
    {
      name: 'another save opened from the palette',
      change: async (page) => {
        const title = await page.evaluate(() => S.items[4].title);
        await page.keyboard.press('Control+k');
        await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
        await page.keyboard.type(title);
        await page.waitForFunction((id) => Palette.el && !Palette.timer && Palette.drawn === Palette.seq
          && Palette.items.some((x) => x.kind === 'img' && x.it.id === id), await page.evaluate(() => S.items[4].id));
        const at = await page.evaluate(() => Palette.items.findIndex((x) => x.kind === 'img' && x.it.id === S.items[4].id));
        await clickOn(page, `.pal-wrap:not(.out) .pal-pic[data-i="${at}"]`);
      },
    },
  ];
  for (const c of cases) {
    test(c.name + ': no colour of the old picture is copied from the new one', async () => {
      const { page, errors } = await viewer(0);
      const first = await shownId(page);
      await clickOn(page, '[data-act="pick"]');
      await page.waitForFunction(() => Viewer.picker && Viewer.el.classList.contains('picking'));
      await c.change(page);
      await page.waitForFunction((id) => Viewer.item && Viewer.item.id !== id && Viewer.panelItem === Viewer.item, first);
      await idle(page);
      // A click on the new picture copies nothing: the picker is off.
      const img = await page.locator('.viewer-img').boundingBox();
      await page.mouse.move(img.x + img.width / 2, img.y + img.height / 2);
      await page.mouse.click(img.x + img.width / 2 + 1, img.y + img.height / 2 + 1);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual(await page.evaluate(() => ({
        picker: !!Viewer.picker,
        picking: Viewer.el.classList.contains('picking'),
        loupe: document.querySelector('.viewer-loupe').hidden,
        button: document.querySelector('[data-act="pick"]').classList.contains('on'),
        hint: /Click to copy a color/.test(document.querySelector('.viewer-hint').textContent),
      })), { picker: false, picking: false, loupe: true, button: false, hint: false });
      assert.deepEqual(await calls(page, 'copy_text'), []);
      assert.deepEqual(errors, []);
    });
  }
});

describe('the details panel', () => {
  test('the collections menu closes on a step: no choice is made for the save before', async () => {
    const { page, errors } = await viewer(0);
    await page.waitForSelector('.vp-col');
    await clickOn(page, '[data-chip="+c"]');
    await page.waitForFunction(() => !Menu.el.hidden && document.querySelector('.vp-menu'));
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => Viewer.index === 1 && Viewer.panelItem === Viewer.item);
    await idle(page);
    assert.equal(await page.evaluate(() => Menu.el.hidden), true);
    assert.deepEqual(await calls(page, 'add_to_collection'), []);
    assert.deepEqual(await calls(page, 'remove_from_collection'), []);
    assert.deepEqual(errors, []);
  });

  // A tag added with Enter redraws the chips when its answer comes; the user
  // has meanwhile gone on typing in another field.
  const fields = [
    { name: 'title', sel: '.vp-title', prop: 'textContent' },
    { name: 'link', sel: '.vp-url', prop: 'value' },
  ];
  for (const f of fields) {
    test(`a redraw after a tag's answer keeps the ${f.name} field focused, with its caret: Space types, not closes`, async () => {
      const { page, errors } = await viewer(1);
      await tagHeld(page, 'fresh');
      // Into the field, emptied, and half a word typed.
      await clickOn(page, f.sel);
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Backspace');
      await page.keyboard.type('new na');
      await page.evaluate(() => JorvaMock.release('add_tag'));
      await page.waitForFunction(() => [...document.querySelectorAll('.vp-tag .vp-chip-name')].some((c) => c.textContent === '#fresh'));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.keyboard.type('me here');
      const seen = await page.evaluate(([sel, prop]) => {
        const el = document.querySelector(sel);
        return { open: Viewer.isOpen, focused: document.activeElement === el, text: el[prop] };
      }, [f.sel, f.prop]);
      assert.deepEqual(seen, { open: true, focused: true, text: 'new name here' });
      assert.deepEqual(errors, []);
    });
  }

  test('a removal whose answer comes after a step stays on the save the step showed', async () => {
    const { page, errors } = await viewer(0);
    const ids = await page.evaluate(() => S.items.slice(0, 3).map((it) => it.id));
    await page.evaluate(() => JorvaMock.hold('trash_items'));
    await page.keyboard.press('Control+Backspace');
    await page.waitForFunction(() => JorvaMock.waiting('trash_items') === 1);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => Viewer.index === 1 && Viewer.panelItem === Viewer.item);
    await idle(page);
    await page.evaluate(() => JorvaMock.release('trash_items'));
    // The viewer takes the gallery's new list once the removal is through.
    await page.waitForFunction((id) => Viewer.list === S.items && !S.items.some((it) => it.id === id), ids[0]);
    await idle(page);
    assert.deepEqual(await page.evaluate(() => ({ id: Viewer.item.id, panel: Viewer.panelItem.id, at: Viewer.index })),
      { id: ids[1], panel: ids[1], at: 0 });
    assert.deepEqual(errors, []);
  });

  test('Ctrl+Backspace pressed again before the answer moves the save to Trash once', async () => {
    const { page, errors } = await viewer(0);
    const id = await shownId(page);
    await page.evaluate(() => JorvaMock.hold('trash_items'));
    await page.keyboard.press('Control+Backspace');
    await page.waitForFunction(() => JorvaMock.waiting('trash_items') === 1);
    await page.keyboard.press('Control+Backspace');
    await page.evaluate(() => JorvaMock.release('trash_items'));
    await page.waitForFunction((i) => Viewer.list === S.items && !S.items.some((it) => it.id === i), id);
    assert.deepEqual(await calls(page, 'trash_items'), [{ ids: [id] }]);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('#toasts .note-title')]
      .filter((n) => n.textContent === 'Moved 1 save to Trash').length), 1);
    assert.deepEqual(errors, []);
  });

  test('a tag chip opens the tag’s own view without the gallery’s search', async () => {
    const { page, errors } = await openGallery(h);
    // The gallery searches for "e": "View all" of the palette.
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await page.keyboard.type('e');
    await page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq && Palette.items[Palette.sel].kind === 'all');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.search === 'e' && !Palette.isOpen && document.querySelector('#view .tile'));
    const tagged = await page.evaluate(async () => {
      const id = S.items[0].id;
      await api.call('add_tag', { itemIds: [id], name: 'street art' });
      S.items[0].tags = ['street art'];
      await refreshMeta();
      return id;
    });
    // The tiles of the view before may still be leaving.
    await clickOn(page, '#view .tile:not(.leaving)');
    await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item);
    await idle(page);
    await page.evaluate(() => { window.__before = S.items; });
    await clickOn(page, '.vp-tag .vp-chip-name');
    // The tag view's own list is drawn.
    await page.waitForFunction(() => S.view.kind === 'tag' && !Viewer.isOpen && S.items !== window.__before && !Grid.pending);
    assert.deepEqual(await page.evaluate(() => ({ view: S.view.name, search: S.search, items: S.items.map((it) => it.id) })),
      { view: 'street art', search: '', items: [tagged] });
    assert.deepEqual(errors, []);
  });

  test('a "Create collection…" whose adding fails leaves the recent collections as they were', async () => {
    const { page, errors } = await viewer(0);
    const before = await page.evaluate(() => {
      ColHistory.push(S.collections[1].id);
      ColHistory.push(S.collections[0].id);
      JorvaMock.override('add_to_collection', () => { throw new Error('database is locked'); });
      return ColHistory.ids();
    });
    await clickOn(page, '[data-chip="+c"]');
    await page.waitForFunction(() => !Menu.el.hidden && document.querySelector('.vp-menu'));
    await clickOn(page, '.vp-menu .menu-item:last-of-type');
    await page.waitForSelector('.dialog:not(.out) input');
    await page.keyboard.type('Spring moodboard');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => /Couldn’t add/.test(n.textContent)));
    await page.waitForFunction(() => S.collections.some((c) => c.name === 'Spring moodboard'));
    assert.equal((await calls(page, 'create_collection')).length, 1);
    assert.deepEqual(await page.evaluate(() => ColHistory.ids()), before);
    assert.deepEqual(errors, []);
  });
});

describe('a viewer opened from the palette’s results', () => {
  test('Ctrl+Backspace goes on within the results, never into the gallery; the last one closes it', async () => {
    const r = await openGallery(h);
    const { page, errors } = r;
    await page.evaluate(() => {
      window.__calls = [];
      const call = JorvaMock.call.bind(JorvaMock);
      JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
    });
    // A title word that a few saves share: the results are a short list.
    const { q, hits } = await page.evaluate(async () => {
      for (const word of ['ceramics', 'sunset', 'pattern', 'poster', 'editorial', 'brutalist', 'moodboard']) {
        const l = await JorvaMock.call('list_items', { query: { view: 'all', sort: 'newest', search: word } });
        if (l.length >= 2 && l.length <= 5) return { q: word, hits: l.map((it) => it.id) };
      }
      return { q: null, hits: [] };
    });
    assert.ok(q, 'a word with two to five saves');
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await page.keyboard.type(q);
    await page.waitForFunction((n) => Palette.el && !Palette.timer && Palette.drawn === Palette.seq
      && Palette.items.filter((x) => x.kind === 'img').length === n, hits.length);
    await clickOn(page, '.pal-wrap:not(.out) .pal-pic[data-i="0"]');
    await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item);
    await idle(page);
    const seen = () => page.evaluate(() => ({
      id: Viewer.item.id,
      list: Viewer.list.map((it) => it.id),
      pos: document.querySelector('.viewer-hint .vh-pos') ? document.querySelector('.viewer-hint .vh-pos').textContent : null,
    }));
    for (let k = 0; k < hits.length; k++) {
      const left = hits.slice(k);
      assert.deepEqual(await seen(), { id: left[0], list: left, pos: left.length > 1 ? `1 / ${left.length}` : null });
      await page.keyboard.press('Control+Backspace');
      await page.waitForFunction((id) => !Viewer.removing.size && window.__calls.some((c) => c[0] === 'trash_items' && c[1].ids[0] === id)
        && (!Viewer.isOpen || (Viewer.item.id !== id && Viewer.panelItem === Viewer.item)), left[0]);
      await idle(page);
    }
    assert.equal(await page.evaluate(() => Viewer.isOpen), false);
    // Only the saves the user saw went to Trash, one by one.
    assert.deepEqual(await calls(page, 'trash_items'), hits.map((id) => ({ ids: [id] })));
    assert.deepEqual(errors, []);
  });
});

// A tag added with Enter is on its way (its answer held); the user types the
// next one and presses Enter again, or leaves the field by stepping on or
// closing the viewer.
describe('a tag typed while the one before is still being added', () => {
  const then = [
    { name: 'Enter is pressed', act: (page) => page.keyboard.press('Enter') },
    { name: 'the user steps on by the next arrow', act: (page) => clickOn(page, '#viewer [data-va="next"]'), leaves: true },
    { name: 'the user closes the viewer by its button', act: (page) => clickOn(page, '#viewer [data-va="close"]'), leaves: true },
  ];
  for (const t of then) {
    test(`is added to its save when ${t.name}`, async () => {
      const { page, errors } = await viewer(0);
      const id = await shownId(page);
      await tagHeld(page, 'first');
      await page.keyboard.type('second');
      await t.act(page);
      if (t.leaves) await page.waitForFunction((i) => !Viewer.isOpen || (Viewer.item.id !== i && Viewer.panelItem === Viewer.item), id);
      await page.evaluate(() => JorvaMock.release('add_tag'));
      // The first add's answer read back: whatever waited for it was sent.
      await page.waitForFunction((i) => window.__calls.some((c) => c[0] === 'get_item' && c[1].id === i), id);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.deepEqual((await calls(page, 'add_tag')).map((c) => [c.itemIds, c.name]), [[[id], 'first'], [[id], 'second']]);
      assert.deepEqual(errors, []);
    });
  }
});
