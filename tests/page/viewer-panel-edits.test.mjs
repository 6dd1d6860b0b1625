// The viewer's details panel against the mock, through real pointer, wheel
// and keys: a save taken out of the open view from the panel is gone from it
// once the viewer closes; Escape in a field gives the edit up; the wheel over
// the panel scrolls it and never pages or zooms; text typed and not yet
// entered goes to its own save when the wheel pages on.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The gallery on `view` (after `setup`, run in the page), the commands the
// page sends recorded, and the viewer opened by a click on tile `index`.
async function viewer({ index = 0, view = null, setup = null } = {}) {
  const r = await openGallery(h);
  const { page } = r;
  if (setup) await page.evaluate(setup);
  if (view) await page.evaluate((v) => setView(v), view);
  await page.waitForFunction((i) => !Grid.pending && S.items.length > i && Grid.tiles.has(S.items[i].id), index);
  await page.evaluate(() => {
    window.__calls = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
  });
  const id = await page.evaluate((i) => S.items[i].id, index);
  await clickOn(page, `#view .tile[data-id="${id}"]`);
  await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item && document.querySelector('.viewer-panel .vp'));
  await idle(page);
  return r;
}
const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
const stored = (page, id) => page.evaluate((i) => JorvaMock.call('get_item', { id: i }), id);
const idle = (page) => page.waitForFunction(() => !Viewer.busy && Viewer.img.getAnimations().every((a) => a.playState !== 'running')
  && Viewer.panel.getAnimations({ subtree: true }).every((a) => a.playState !== 'running'));
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
async function clickOn(page, selector) {
  const target = page.locator(selector).first();
  await target.waitFor();
  await target.scrollIntoViewIfNeeded();
  const box = await target.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}
async function pointAt(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}

// What the gallery shows and acts on: its tiles (not those leaving), the
// crumb's count, and what Ctrl+A selects.
const shown = (page) => page.evaluate(() => ({
  tiles: [...document.querySelectorAll('#view .tile:not(.leaving)')].map((t) => t.dataset.id).sort(),
  crumb: (document.querySelector('#tabs .crumb-count') || {}).textContent || null,
}));

describe('a save the panel takes out of the open view', () => {
  // Each: the view, how the save leaves it from the panel, and the crumb it
  // has (the library tabs have none).
  const cases = [
    {
      name: 'the × of the open collection’s chip',
      view: { kind: 'collection', id: 1, name: 'Concepts' },
      crumb: true,
      act: (page) => clickOn(page, '.vp-col[data-chip="c:1"] .vp-chip-x'),
      done: (page) => page.waitForFunction(() => !document.querySelector('.vp-col[data-chip="c:1"]')),
    },
    {
      name: 'the × of the open tag’s chip',
      setup: () => JorvaMock.call('add_tag', { itemIds: S.items.slice(0, 3).map((it) => it.id), name: 'mood' }),
      view: { kind: 'tag', name: 'mood' },
      crumb: true,
      act: (page) => clickOn(page, '[data-untag="mood"]'),
      done: (page) => page.waitForFunction(() => !document.querySelector('[data-untag="mood"]')),
    },
    {
      name: 'filing it into a collection from Unsorted',
      view: { kind: 'unsorted' },
      crumb: false,
      act: async (page) => {
        await page.waitForFunction(() => Viewer.colsOf === Viewer.item.id);
        await clickOn(page, '[data-chip="+c"]');
        await page.waitForSelector('.vp-menu:not([hidden]) .menu-item:not([disabled])');
        await clickOn(page, '.vp-menu .menu-item:has(.menu-label:text-is("Web"))');
      },
      done: (page) => page.waitForSelector('.vp-col[data-chip="c:2"]'),
    },
  ];
  for (const c of cases) {
    test(`${c.name}: once the viewer closes, its tile, count and Ctrl+A leave it out`, async () => {
      const { page, context, errors } = await viewer({ index: 1, view: c.view, setup: c.setup });
      const was = await shown(page);
      const id = await page.evaluate(() => Viewer.item.id);
      await c.act(page);
      await c.done(page);
      await idle(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => Viewer.el.hidden);
      const want = was.tiles.filter((x) => x !== id);
      await page.waitForFunction((n) => document.querySelectorAll('#view .tile:not(.leaving)').length === n, want.length, { timeout: 3000 })
        .catch(() => {});
      const now = await shown(page);
      assert.deepEqual(now.tiles, want);
      if (c.crumb) assert.equal(now.crumb, String(want.length));
      await page.keyboard.press('Control+a');
      const selected = await page.evaluate(() => [...S.selected].sort());
      assert.deepEqual(selected, want);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('an edit that has not answered when the viewer closes still takes the save out once it answers', async () => {
    const { page, context, errors } = await viewer({ index: 2, view: { kind: 'collection', id: 1, name: 'Concepts' } });
    const was = await shown(page);
    const id = await page.evaluate(() => Viewer.item.id);
    await page.evaluate(() => JorvaMock.hold('remove_from_collection'));
    await clickOn(page, '.vp-col[data-chip="c:1"] .vp-chip-x');
    await page.waitForFunction(() => JorvaMock.waiting('remove_from_collection') === 1);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Viewer.el.hidden);
    await page.evaluate(() => JorvaMock.release('remove_from_collection'));
    const want = was.tiles.filter((x) => x !== id);
    await page.waitForFunction((n) => document.querySelectorAll('#view .tile:not(.leaving)').length === n, want.length, { timeout: 3000 })
      .catch(() => {});
    assert.deepEqual(await shown(page), { tiles: want, crumb: String(want.length) });
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('Escape in a field of the panel', () => {
  // Each: a field, what the save holds there, how to reach it, and what the
  // field reads.
  const fields = [
    { name: 'the title', sel: '.vp-title', start: 'Sea view', read: (page) => page.textContent('.vp-title') },
    { name: 'the link', sel: '.vp-url', start: 'https://example.com/good', read: (page) => page.inputValue('.vp-url') },
    { name: 'the note', sel: '.vp-note', start: 'Kept as it was', read: (page) => page.inputValue('.vp-note') },
    { name: 'the tag field', sel: '[data-chip="+t"]', start: '', read: (page) => page.inputValue('.vp-tag-field') },
  ];
  for (const f of fields) {
    test(`${f.name}: puts back what is stored, stores nothing, and leaves the viewer open`, async () => {
      const { page, context, errors } = await viewer({
        setup: async () => {
          const patch = { title: 'Sea view', sourceUrl: 'https://example.com/good', note: 'Kept as it was' };
          await JorvaMock.call('update_item', { id: S.items[0].id, patch });
          await refreshAll();
        },
      });
      const id = await page.evaluate(() => Viewer.item.id);
      await clickOn(page, f.sel);
      await page.waitForFunction(() => document.activeElement && document.activeElement.closest('.viewer-panel'));
      // The note saves a pause after typing: the clock stands still from here,
      // so the Escape comes within it however slow the machine is.
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 60_000);
      await page.keyboard.press('Control+a');
      await page.keyboard.type('https://wrong.example');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => Viewer.isOpen), true, 'the key stays in the field');
      assert.equal(await f.read(page), f.start);
      await page.clock.runFor(2000);
      // The viewer closed commits what the panel holds: nothing.
      await page.evaluate(() => Viewer.close(true));
      // The mock answers on the page's timers too.
      await page.clock.resume();
      await page.waitForTimeout(500);
      assert.deepEqual(await calls(page, 'update_item'), []);
      assert.deepEqual(await calls(page, 'add_tag'), []);
      const it = await stored(page, id);
      assert.deepEqual([it.title, it.sourceUrl, it.note], ['Sea view', 'https://example.com/good', 'Kept as it was']);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('the wheel in the viewer', () => {
  // A save whose panel is longer than the window: 40 tags and a note of 60 lines.
  const long = async () => {
    const id = S.items[0].id;
    await JorvaMock.call('update_item', { id, patch: { note: Array.from({ length: 60 }, (_, i) => 'Line ' + i).join('\n') } });
    for (let i = 0; i < 40; i++) await JorvaMock.call('add_tag', { itemIds: [id], name: 'longer-tag-' + i });
    await refreshAll();
  };

  test('over the panel scrolls the panel and the note, and neither pages nor zooms; over the picture it pages', async () => {
    const { page, context, errors } = await viewer({ setup: long });
    const id = await page.evaluate(() => Viewer.item.id);
    const at = () => page.evaluate(() => ({
      id: Viewer.item.id,
      scale: Viewer.zoom.s,
      panel: Math.round(document.querySelector('.vp-scroll').scrollTop),
      note: Math.round(document.querySelector('.vp-note').scrollTop),
    }));
    assert.ok(await page.evaluate(() => { const s = document.querySelector('.vp-scroll'); return s.scrollHeight > s.clientHeight + 200; }));
    await pointAt(page, '.vp-scroll');
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, 100);
    await page.waitForFunction(() => document.querySelector('.vp-scroll').scrollTop > 0, null, { timeout: 2000 }).catch(() => {});
    let now = await at();
    assert.ok(now.panel > 0, 'the panel scrolled: ' + JSON.stringify(now));
    // The note scrolls within itself.
    await page.evaluate(() => document.querySelector('.vp-note').scrollIntoView({ block: 'center' }));
    await pointAt(page, '.vp-note');
    await page.mouse.wheel(0, 60);
    await page.waitForFunction(() => document.querySelector('.vp-note').scrollTop > 0, null, { timeout: 2000 }).catch(() => {});
    now = await at();
    assert.ok(now.note > 0, 'the note scrolled: ' + JSON.stringify(now));
    // Sideways, as a touchpad swipe or a tilt wheel gives, over the panel.
    await pointAt(page, '.vp-scroll');
    for (let i = 0; i < 4; i++) await page.mouse.wheel(120, 0);
    // Ctrl + wheel over the panel is no pinch of the picture.
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    await frames(page);
    await idle(page);
    now = await at();
    assert.equal(now.id, id, 'no step');
    assert.equal(now.scale, 1, 'no zoom');
    // Over the picture, sideways still pages.
    await pointAt(page, '.viewer-img');
    for (let i = 0; i < 3; i++) await page.mouse.wheel(60, 0);
    await page.waitForFunction((i) => Viewer.item.id !== i, id);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Each: a field, how to type into it, and the command that stores it.
  const typed = [
    {
      name: 'a tag typed and not entered',
      type: async (page) => { await clickOn(page, '[data-chip="+t"]'); await page.keyboard.type('inspiration'); },
      sent: (page) => calls(page, 'add_tag'),
      want: (id) => [{ itemIds: [id], name: 'inspiration' }],
    },
    {
      name: 'a title being edited',
      type: async (page) => { await clickOn(page, '.vp-title'); await page.keyboard.type('Renamed here'); },
      sent: (page) => calls(page, 'update_item'),
      want: (id) => [{ id, patch: { title: 'Renamed here' } }],
    },
  ];
  for (const t of typed) {
    test(`${t.name} goes to its own save when the wheel over the picture pages on`, async () => {
      const { page, context, errors } = await viewer();
      const [a, b] = await page.evaluate(() => [S.items[0].id, S.items[1].id]);
      await t.type(page);
      await pointAt(page, '.viewer-img');
      for (let i = 0; i < 3; i++) await page.mouse.wheel(60, 0);
      await page.waitForFunction((i) => Viewer.item.id === i && Viewer.panelItem === Viewer.item, b);
      await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'add_tag' || c[0] === 'update_item'), null, { timeout: 3000 })
        .catch(() => {});
      await idle(page);
      assert.deepEqual(await t.sent(page), t.want(a));
      assert.equal(await page.evaluate(() => (document.querySelector('.vp-tag-field') || {}).value || ''), '', 'nothing handed to the next save');
      assert.ok(!(await stored(page, b)).tags.includes('inspiration'));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
