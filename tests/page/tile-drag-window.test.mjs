// Tiles dragged onto a shelf folder in the real window (zelvo-e2e under
// Xvfb), with real pointer input through WebDriver: the saves reach the
// collection in the library's database.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/paths.mjs';
import { missing, pause, rows, run, screenshot, until, windowForSuite } from './lib/window-app.mjs';

const mouse = (s, steps) => s.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'm', parameters: { pointerType: 'mouse' }, actions: steps }] });
const at = (x, y, duration = 0) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration });

describe('tile drag in the window', { skip: missing }, () => {
  const app = windowForSuite();

  test('two selected tiles dropped on a folder are in that collection in the database', async () => {
    const { s, home } = app;
    const folder = path.join(home.root, 'drag-pictures');
    fs.mkdirSync(folder, { recursive: true });
    for (const f of ['empty-1.jpg', 'empty-2.jpg', 'logo.png']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    const got = await run(s, `
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const id = await window.__ZELVO__.invoke('create_collection', { name: 'Moodboard' });
      await refreshAll();
      return { id, items: S.items.map((it) => it.id) };`, folder);
    assert.equal(got.items.length, 3);
    await until(s, `!!document.querySelector('.shelf [data-col="${got.id}"]') && [...document.querySelectorAll('#view .tile img')].every((i) => i.complete)`);
    await pause(800);
    const geo = await run(s, `
      toggleSelect(args[0]); toggleSelect(args[1]);
      const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; };
      return { tile: box(Grid.tiles.get(args[1])), folder: box(document.querySelector('.shelf [data-col="' + args[2] + '"]')) };`,
    got.items[0], got.items[1], got.id);
    await mouse(s, [at(geo.tile.x, geo.tile.y), { type: 'pointerDown', button: 0 }, at(geo.tile.x + 20, geo.tile.y - 10, 100),
      at(geo.folder.x, geo.folder.y, 300)]);
    await until(s, "!!document.querySelector('.shelf .drop-target') && !!document.querySelector('.live-stack')");
    await pause(300);
    await screenshot(s, 'window-tile-drag');
    // The count badge sticks out of the top card and is drawn whole: nothing clips it.
    const badge = await run(s, `const n = document.querySelector('.live-stack .n');
      const seen = await new Promise((done) => { const io = new IntersectionObserver(([e]) => { io.disconnect(); done(e.intersectionRatio); }); io.observe(n); });
      return { seen, text: n.textContent };`);
    assert.ok(badge.seen > 0.99, JSON.stringify(badge));
    assert.equal(badge.text, '2');
    await mouse(s, [{ type: 'pointerUp', button: 0 }]);
    await until(s, "[...document.querySelectorAll('#toasts .note')].some((n) => /Added 2 saves to “Moodboard”/.test(n.textContent))");
    const inDb = await rows(s, `SELECT item_id FROM collection_items WHERE collection_id = ${Number(got.id)} ORDER BY item_id`);
    assert.deepEqual(inDb.map((r) => r.item_id), [got.items[0], got.items[1]].sort());
    await until(s, `S.collections.find((c) => c.id === ${Number(got.id)}).count === 2`);
    assert.equal(await s.eval('S.selected.size'), 0);
  });
});
