// The viewer's details panel in the real window, through xdotool's pointer,
// wheel and keys, the database read after: Escape in the link or note field
// stores nothing; the wheel over the panel scrolls it and never pages; a tag
// typed and not entered goes to its own save when the wheel over the picture
// pages on.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { clickElement, missing, pause, rows, run, screenCentre, until, windowForSuite, writeFolder, xdo } from './lib/window-app.mjs';

describe('viewer panel edits in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let first;
  let second;
  const stored = async (id) => (await rows(app.s, `SELECT title, note, source_url FROM items WHERE id = '${id}'`))[0];
  const tagsOf = async (id) => (await rows(app.s, `SELECT t.name FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE it.item_id = '${id}'`))
    .map((r) => r.name);
  const pointAt = async (expr) => {
    const [x, y] = await screenCentre(app.s, expr);
    xdo('mousemove', x, y, 'sleep', 0.2);
  };
  // Opens the viewer on the first save with its panel drawn.
  const openFirst = async () => {
    const { s } = app;
    await run(s, 'Viewer.close(true); await refreshAll(); Viewer.open(S.items, S.items.findIndex((it) => it.id === args[0]), (it) => Grid.tiles.get(it.id)); return true;', first);
    await until(s, 'Viewer.isOpen && Viewer.panelItem === Viewer.item && !!document.querySelector(".viewer-panel .vp")');
    await pause(700);
  };

  test('two saves imported, the first with a link and a note', async () => {
    const { s } = app;
    const dir = writeFolder(app, 'two', [['red.png', png(300, 200, [200, 30, 30])], ['teal.png', png(200, 300, [20, 150, 140])]]);
    await run(s, 'await importPaths([args[0]]); return true;', dir);
    await until(s, 'S.items.length === 2 && Grid.tiles.size === 2');
    [first, second] = await s.eval('S.items.map((it) => it.id)');
    await run(s, "await api.call('update_item', { id: args[0], patch: { sourceUrl: 'https://example.com/good' } });"
      + " await api.call('update_item', { id: args[0], patch: { note: 'Kept as it was' } }); return true;", first);
  });

  for (const f of [{ name: 'link', sel: '.vp-url', col: 'source_url', start: 'https://example.com/good' },
    { name: 'note', sel: '.vp-note', col: 'note', start: 'Kept as it was' }]) {
    test(`Escape in the ${f.name} field puts back what is stored and stores nothing`, async () => {
      const { s } = app;
      await openFirst();
      await clickElement(s, `document.querySelector('${f.sel}')`);
      await until(s, `document.activeElement === document.querySelector('${f.sel}')`);
      // One burst, well within the note's pause before it saves.
      xdo('key', '--delay', 20, 'ctrl+a', 'w', 'r', 'o', 'n', 'g', 'Escape');
      await pause(1500);
      assert.equal(await s.eval('Viewer.isOpen'), true, 'the key stays in the field');
      assert.equal(await s.eval(`document.querySelector('${f.sel}').value`), f.start);
      await run(s, 'Viewer.close(); return true;');
      await pause(1000);
      assert.equal((await stored(first))[f.col], f.start);
    });
  }

  test('the wheel over the panel scrolls it, sideways never pages; a tag typed goes to its own save when the picture pages on', async () => {
    const { s } = app;
    // A panel longer than the window: 40 tags and a note of 60 lines.
    await run(s, "await api.call('update_item', { id: args[0], patch: { note: Array.from({ length: 60 }, (_, i) => 'Line ' + i).join('\\n') } });"
      + " for (let i = 0; i < 40; i++) await api.call('add_tag', { itemIds: [args[0]], name: 'longer-tag-' + i }); return true;", first);
    await openFirst();
    assert.ok(await s.eval("(() => { const p = document.querySelector('.vp-scroll'); return p.scrollHeight > p.clientHeight + 200; })()"));
    await pointAt("document.querySelector('.vp-scroll')");
    for (let i = 0; i < 6; i++) xdo('click', 5);
    await until(s, "document.querySelector('.vp-scroll').scrollTop > 0", 5000).catch(() => {});
    assert.ok(await s.eval("document.querySelector('.vp-scroll').scrollTop") > 0, 'the panel scrolled');
    assert.equal(await s.eval('Viewer.zoom.s'), 1);

    // "inspiration" typed in the tag field and not entered.
    await run(s, "document.querySelector('[data-chip=\"+t\"]').scrollIntoView({ block: 'center' }); return true;");
    await pause(300);
    await clickElement(s, "document.querySelector('[data-chip=\"+t\"]')");
    await until(s, "document.activeElement && document.activeElement.classList.contains('vp-tag-field')");
    xdo('type', '--delay', 10, 'inspiration');
    await until(s, "document.querySelector('.vp-tag-field').value === 'inspiration'");
    // Sideways over the panel: no step.
    await pointAt("document.querySelector('.vp-scroll')");
    for (let i = 0; i < 8; i++) xdo('click', 7);
    await pause(800);
    assert.equal(await s.eval('Viewer.item.id'), first, 'no step over the panel');
    assert.equal(await s.eval("document.querySelector('.vp-tag-field').value"), 'inspiration');
    // Sideways over the picture: the next save, and the tag on the first.
    await pointAt('Viewer.img');
    for (let i = 0; i < 8 && (await s.eval('Viewer.item.id')) === first; i++) {
      xdo('click', 7);
      await pause(100);
    }
    await until(s, `Viewer.item.id === '${second}' && Viewer.panelItem === Viewer.item`, 5000);
    await until(s, `Viewer.item.id === '${second}' && !Viewer.tagRun`, 5000);
    await pause(800);
    assert.ok((await tagsOf(first)).includes('inspiration'), 'the tag is on the save it was typed for');
    assert.deepEqual(await tagsOf(second), []);
    await run(s, 'Viewer.close(); return true;');
  });
});
