// The collection picker in the real window (zelvo-e2e under Xvfb), with
// Travel › 2024 and Work › 2024: pointer and keys through WebDriver actions
// open "Add to collection" from a tile's menu, the rows say where each 2024
// sits, and the save lands, by the database, in the one the user marked;
// "Create “2024”" makes a top-level 2024, after which typing "2024" offers
// no Create.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ENTER, importSamples, keys, missing, pause, press, rows, run, screenshot, typed, until, windowForSuite } from './lib/window-app.mjs';

const DOWN = '\uE015';
const mouse = (s, actions) => s.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'm', parameters: { pointerType: 'mouse' }, actions }] });

// A press of `button` on the middle of the element a page expression gives.
async function pressOn(s, expr, button = 0) {
  await until(s, expr);
  const [x, y] = await s.eval(`(() => { const r = (${expr}).getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()`);
  await mouse(s, [
    { type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
    { type: 'pause', duration: 120 },
    { type: 'pointerDown', button },
    { type: 'pointerUp', button },
  ]);
}

const rowTexts = (s) => s.eval("[...document.querySelectorAll('#modal .dialog:not(.out) .pick-row .pick-name')].map((n) => n.textContent)");
const marked = (s) => s.eval("(document.querySelector('#modal .dialog:not(.out) .pick-row.marked .pick-name') || {}).textContent");

describe('collection picker in the window', { skip: missing }, () => {
  const app = windowForSuite();
  let ids;
  let saves;

  // "Add to collection…" from the menu of the first tile, by the pointer.
  async function openPicker(s) {
    await pressOn(s, "document.querySelector('#view .tile')", 2);
    await pressOn(s, "[...document.querySelectorAll('#menu:not([hidden]) .menu-item')].find((b) => b.textContent === 'Add to collection…')");
    await until(s, "document.activeElement && document.activeElement.matches('#modal .dialog:not(.out) .dialog-field')");
  }
  const holders = (id) => rows(app.s, `SELECT c.name, c.parent_id FROM collection_items ci JOIN collections c ON c.id = ci.collection_id
    WHERE ci.item_id = '${id}' ORDER BY ci.added_at`);

  test('Travel › 2024 and Work › 2024 read apart; Return files into the marked one', async () => {
    const { s } = app;
    await importSamples(app, 'pics', ['empty-1.jpg', 'logo.png']);
    ids = await run(s, `const mk = (name, parent = null) => api.call('create_collection', { name, parent });
      const travel = await mk('Travel');
      const work = await mk('Work');
      const t24 = await mk('2024', travel);
      const w24 = await mk('2024', work);
      ColHistory.push(t24);
      ColHistory.push(w24);
      await refreshAll();
      return { travel, work, t24, w24 };`);
    await until(s, "S.items.length === 2 && document.querySelectorAll('#view .tile').length === 2");
    saves = await s.eval("[...document.querySelectorAll('#view .tile')].map((t) => t.dataset.id)");

    await openPicker(s);
    await keys(s, typed('2024'));
    await until(s, "document.querySelectorAll('#modal .pick-row').length === 3");
    assert.deepEqual(await rowTexts(s), ['Work › 2024', 'Travel › 2024', 'Create “2024”']);
    const look = await s.eval(`(() => { const r = document.querySelector('#modal .pick-row .glabel');
      return [getComputedStyle(r.querySelector('.glabel-path')).opacity, getComputedStyle(r.querySelector('.glabel-name')).opacity]; })()`);
    assert.ok(Number(look[0]) < Number(look[1]), 'the path is quieter than the name: ' + look);
    await pause(300);
    await screenshot(s, 'window-collection-picker');
    await keys(s, press(DOWN));
    assert.equal(await marked(s), 'Travel › 2024');
    await keys(s, press(ENTER));
    await until(s, "document.querySelector('#modal').hidden");
    await until(s, "[...document.querySelectorAll('#toasts .note-title')].some((n) => n.textContent.startsWith('Added 1 save'))");
    assert.deepEqual(await holders(saves[0]), [{ name: '2024', parent_id: ids.travel }]);
  });

  test('"Create “2024”" makes a top-level 2024; then typing "2024" offers no Create', async () => {
    const { s } = app;
    await openPicker(s);
    await keys(s, typed('2024'));
    await until(s, "document.querySelector('#modal .pick-row.create')");
    await pressOn(s, "document.querySelector('#modal .pick-row.create')");
    await until(s, "document.querySelector('#modal').hidden");
    await until(s, "S.collections.length === 5");
    assert.deepEqual(await holders(saves[0]), [{ name: '2024', parent_id: ids.travel }, { name: '2024', parent_id: null }]);
    assert.deepEqual(await rows(s, "SELECT count(*) AS n FROM collections WHERE name = '2024' AND parent_id IS NULL"), [{ n: 1 }]);

    await openPicker(s);
    await keys(s, typed('2024'));
    await until(s, "document.querySelectorAll('#modal .pick-row').length === 3");
    const texts = await rowTexts(s);
    assert.deepEqual(texts.slice().sort(), ['2024', 'Travel › 2024', 'Work › 2024'], JSON.stringify(texts));
    await keys(s, press('\uE00C'));
    await until(s, "document.querySelector('#modal').hidden");
  });

  // The name typed in full is the one meant, though another holding it was
  // used later: "Logo" files into Logo, not "Logo ideas"; "art" tags #art,
  // not #artwork.
  test('a name typed in full is marked first and Return takes it, in the collection and the tag picker', async () => {
    const { s } = app;
    const made = await run(s, `const logo = await api.call('create_collection', { name: 'Logo' });
      const ideas = await api.call('create_collection', { name: 'Logo ideas' });
      ColHistory.push(logo);
      ColHistory.push(ideas);
      await api.call('add_tag', { itemIds: [${JSON.stringify(saves[1])}], name: 'art' });
      await new Promise((r) => setTimeout(r, 20));
      await api.call('add_tag', { itemIds: [${JSON.stringify(saves[1])}], name: 'artwork' });
      await refreshAll();
      return { logo, ideas };`);
    // The text typed, the two rows and the marked one read, and Return.
    const take = async (text, want) => {
      await keys(s, typed(text));
      await until(s, "document.querySelectorAll('#modal .pick-row').length === 2");
      assert.deepEqual([await rowTexts(s), await marked(s)], [want, want[0]]);
      await keys(s, press(ENTER));
      await until(s, "document.querySelector('#modal').hidden");
      await pause(300);
    };
    await openPicker(s);
    await take('logo', ['Logo', 'Logo ideas']);
    assert.deepEqual((await holders(saves[0])).map((r) => r.name), ['2024', '2024', 'Logo']);
    assert.deepEqual(await rows(s, `SELECT count(*) AS n FROM collection_items WHERE collection_id = ${made.ideas}`), [{ n: 0 }]);

    await pressOn(s, "document.querySelector('#view .tile')", 2);
    await pressOn(s, "[...document.querySelectorAll('#menu:not([hidden]) .menu-item')].find((b) => b.textContent.startsWith('Add tag'))");
    await until(s, "document.activeElement && document.activeElement.matches('#modal .dialog:not(.out) .dialog-field')");
    await take('art', ['#art', '#artwork']);
    assert.deepEqual(await rows(s, `SELECT t.name FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE it.item_id = '${saves[0]}'`), [{ name: 'art' }]);
  });
});
