// The viewer's details panel in Chromium against the mock: what it shows,
// edits saved onto the save they were typed for (also when stepping or
// closing at once), tags, a failed save read back, the Trash, the eyedropper.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

async function viewer(index = 0, setup) {
  const r = await openGallery(h);
  await r.page.evaluate(() => {
    window.__calls = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
  });
  if (setup) await r.page.evaluate(setup);
  await r.page.evaluate((i) => Viewer.open(S.items, i, (it) => Grid.tiles.get(it.id)), index);
  await r.page.waitForSelector('.viewer-panel .vp');
  return r;
}
const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
const stored = (page, id) => page.evaluate((i) => JorvaMock.call('get_item', { id: i }), id);

describe('details panel', () => {
  test('what it shows', async () => {
    const { page, context, errors } = await viewer(0, () => {
      const it = S.items[0];
      it.tags = ['ui', 'print'];
      it.note = 'Line one';
      it.sourceUrl = 'https://example.com/a';
    });
    await page.waitForSelector('.vp-col');
    const seen = await page.evaluate(() => ({
      title: document.querySelector('.vp-title').textContent,
      info: document.querySelector('.vp-info').dataset.tip.split('\n').map((l) => l.split('\t')[0]),
      swatches: document.querySelectorAll('.vp-sw').length,
      cols: [...document.querySelectorAll('.vp-col .vp-chip-name')].map((c) => c.textContent),
      tags: [...document.querySelectorAll('.vp-tag .vp-chip-name')].map((c) => c.textContent),
      link: document.querySelector('.vp-url').value,
      note: document.querySelector('.vp-note').value,
      actions: [...document.querySelectorAll('.vp-act')].map((b) => b.title),
    }));
    assert.deepEqual(seen.info, ['Format', 'Dimensions', 'File size', 'Added']);
    assert.equal(seen.swatches, 4);
    assert.deepEqual(seen.cols, ['Concepts']);
    assert.deepEqual(seen.tags, ['#ui', '#print']);
    assert.equal(seen.link, 'https://example.com/a');
    assert.equal(seen.note, 'Line one');
    assert.deepEqual(seen.actions, ['Copy palette', 'Pick a color', 'Download', 'Add to whiteboard', 'Move to Trash  Ctrl+Backspace']);
    await page.waitForTimeout(600);
    await shot(page, 'details-panel');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a note typed, then a step at once, is saved on the save it was typed for', async () => {
    const { page, context } = await viewer(0);
    const [a, b] = await page.evaluate(() => [S.items[0].id, S.items[1].id]);
    await page.click('.vp-add-note');
    await page.keyboard.insertText('Why this one');
    await page.evaluate(() => Viewer.go(1));
    await page.waitForFunction(() => !Viewer.busy);
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'update_item'));
    assert.deepEqual(await calls(page, 'update_item'), [{ id: a, patch: { note: 'Why this one' } }]);
    assert.equal((await stored(page, a)).note, 'Why this one');
    assert.equal((await stored(page, b)).note, '');
    // A title typed and the viewer closed at once.
    await page.click('.vp-title');
    await page.keyboard.type('Renamed');
    await page.evaluate(() => Viewer.close());
    await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'update_item').length === 2);
    assert.deepEqual((await calls(page, 'update_item'))[1], { id: b, patch: { title: 'Renamed' } });
    await page.waitForTimeout(500);
    assert.equal((await calls(page, 'update_item')).length, 2, 'nothing saved twice');
    await context.close();
  });

  test('the title: same text with extra blanks saves nothing; Escape puts it back; a machine title shows empty', async () => {
    const { page, context } = await viewer(0, () => { S.items[0].title = 'Sea  view'; S.items[1].title = '8f3e2a1b9c0d4e5f'; });
    await page.click('.vp-title');
    await page.keyboard.press('End');
    await page.keyboard.type('  ');
    await page.keyboard.press('Enter');
    await page.click('.vp-title');
    await page.keyboard.type('Other');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => Viewer.isOpen), true, 'Escape stays in the field');
    assert.equal(await page.textContent('.vp-title'), 'Sea view');
    assert.equal(await page.evaluate(() => Viewer.isOpen), true);
    await page.evaluate(() => Viewer.go(1));
    await page.waitForFunction(() => !Viewer.busy);
    assert.equal(await page.textContent('.vp-title'), '');
    await page.click('.vp-title');
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'update_item'));
    assert.deepEqual(await calls(page, 'update_item'), [{ id: await page.evaluate(() => S.items[0].id), patch: { title: 'Sea view' } }]);
    await context.close();
  });

  test('tags typed with commas and # are added one by one; the field opens again', async () => {
    const { page, context } = await viewer(2);
    const before = await page.$$eval('.vp-tag', (l) => l.length);
    await page.click('[data-chip="+t"]');
    await page.keyboard.insertText(' #one, two ,##three');
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => document.querySelectorAll('.vp-tag').length === n + 3, before);
    assert.deepEqual((await page.$$eval('.vp-tag .vp-chip-name', (l) => l.map((x) => x.textContent))).slice(-3), ['#one', '#two', '#three']);
    assert.deepEqual((await calls(page, 'add_tag')).map((c) => c.name), ['one', 'two', 'three']);
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('vp-tag-field'));
    // Removing the last chip folds it away.
    await page.click('.vp-tag:last-of-type .vp-chip-x');
    await page.waitForFunction((n) => document.querySelectorAll('.vp-tag').length === n + 2, before);
    assert.deepEqual(await calls(page, 'remove_tag'), [{ itemId: await page.evaluate(() => S.items[2].id), name: 'three' }]);
    await context.close();
  });

  test('a save that fails is read back; a link opens with https:// in front', async () => {
    const { page, context } = await viewer(0, () => JorvaMock.override('update_item', () => { throw new Error('database is locked'); }));
    const id = await page.evaluate(() => S.items[0].id);
    await page.fill('.vp-url', 'example.com/x');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Couldn’t save this change'));
    await page.waitForFunction((i) => window.__calls.some((c) => c[0] === 'get_item' && c[1].id === i), id);
    await page.waitForFunction(() => S.items[0].sourceUrl === '');
    assert.equal(await page.inputValue('.vp-url'), 'example.com/x', 'the field stays as typed');
    await page.click('.vp-open');
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'open_url'));
    assert.deepEqual(await calls(page, 'open_url'), [{ url: 'https://example.com/x' }]);
    await context.close();
  });

  test('in the Trash: nothing editable, no collections, Restore and Delete forever', async () => {
    const r = await openGallery(h);
    const { page, context } = r;
    await page.evaluate(async () => { await JorvaMock.call('trash_items', { ids: [S.items[0].id] }); await setView({ kind: 'trash' }); });
    await page.evaluate(() => Viewer.open(S.items, 0));
    await page.waitForSelector('.viewer-panel .vp');
    const seen = await page.evaluate(() => ({
      editable: document.querySelector('.vp-title').isContentEditable,
      cols: !!document.querySelector('[data-chip="+c"]'),
      adds: document.querySelectorAll('.vp-add').length,
      link: document.querySelector('.vp-url').disabled,
      actions: [...document.querySelectorAll('.vp-act')].map((b) => b.title),
    }));
    assert.deepEqual(seen, { editable: false, cols: false, adds: 0, link: true, actions: ['Restore', 'Delete forever'] });
    await context.close();
  });

  test('the eyedropper copies the colour under the pointer as #RRGGBB', async () => {
    const { page, context } = await viewer(0);
    await page.click('[data-act="pick"]');
    await page.waitForFunction(() => Viewer.picker && Viewer.el.classList.contains('picking'));
    assert.match(await page.textContent('.viewer-hint'), /Click to copy a color/);
    const box = await page.$eval('.viewer-img', (i) => { const r = i.getBoundingClientRect(); return { x: r.x + 3, y: r.y + 3 }; });
    await page.mouse.move(box.x, box.y);
    await page.mouse.move(box.x + 1, box.y + 1);
    await page.waitForFunction(() => !document.querySelector('.viewer-loupe').hidden);
    const want = await page.evaluate(([x, y]) => Viewer.sampleAt(x, y).toUpperCase(), [box.x + 1, box.y + 1]);
    await page.mouse.click(box.x + 1, box.y + 1);
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'copy_text'));
    const [{ text }] = await calls(page, 'copy_text');
    assert.match(text, /^#[0-9A-F]{6}$/);
    assert.equal(text, want);
    assert.equal(await page.evaluate(() => Viewer.picker), null);
    assert.equal(await page.$eval('[data-act="pick"]', (b) => b.classList.contains('on')), false);
    await context.close();
  });
});

// The collections menu right after a step, while the new save's memberships
// are on their way: it must not show or act on the save before's.
describe('the collections menu after a step', () => {
  const menu = (page) => page.evaluate(() => [...document.querySelectorAll('.vp-menu .menu-item')]
    .filter((b) => b.querySelector('.menu-label').textContent !== 'Create collection…')
    .map((b) => ({ name: b.querySelector('.menu-label').textContent, ticked: !!b.querySelector('.menu-check'), off: b.disabled })));
  // The menu opens moving: a row is pressed where it comes to rest.
  const clickRow = (page, name) => clickSteady(page, page.locator('.vp-menu .menu-item', { has: page.locator(`.menu-label:text-is("${name}")`) }));

  test('ticks nothing and decides nothing until they arrive, then shows and acts on the new save’s', async () => {
    // Save 5 is in Concepts, save 6 in no collection.
    const { page, context, errors } = await viewer(5);
    const [a, b] = await page.evaluate(() => [S.items[5].id, S.items[6].id]);
    await page.waitForSelector('.vp-col');
    await page.evaluate(() => JorvaMock.hold('item_collections'));
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((id) => Viewer.item.id === id && Viewer.panelItem === Viewer.item
      && JorvaMock.waiting('item_collections') === 1 && !Viewer.busy, b);
    await clickSteady(page, '[data-chip="+c"]');
    await page.waitForSelector('.vp-menu:not([hidden]) .menu-item');
    assert.deepEqual(await menu(page), [
      { name: 'Concepts', ticked: false, off: true },
      { name: 'Web', ticked: false, off: true },
    ]);
    // A click on the row the save before was in removes nothing from this one.
    await clickRow(page, 'Concepts');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await calls(page, 'remove_from_collection'), []);
    assert.deepEqual(await calls(page, 'add_to_collection'), []);

    // The answer comes while the menu is open: it shows this save's.
    await page.evaluate(() => JorvaMock.release('item_collections'));
    await page.waitForFunction(() => [...document.querySelectorAll('.vp-menu .menu-item')].every((x) => !x.disabled));
    assert.deepEqual(await menu(page), [
      { name: 'Concepts', ticked: false, off: false },
      { name: 'Web', ticked: false, off: false },
    ]);
    await clickRow(page, 'Concepts');
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'add_to_collection'));
    assert.deepEqual(await calls(page, 'add_to_collection'), [{ id: 1, itemIds: [b] }]);
    assert.deepEqual(await calls(page, 'remove_from_collection'), []);
    assert.notEqual(a, b);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
