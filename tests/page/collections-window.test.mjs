// Collections in the real window: one created from the shelf, renamed in the
// breadcrumb (too long, so the database cuts it), given a cover in the cover
// chooser and deleted while open; the database is checked after each step.
// Last, a name typed in the breadcrumb with real keys when the window
// manager closes the window is in the database after the window has gone.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { closedByWindowManager, dbFile, drawn, missing, pageOrigin, pause, rows, run, screenshot, sql, sqlIn, until, windowForSuite, xdo } from './lib/window-app.mjs';

const XSS = '<img src=x onerror=window.__x=1>';
const LONG = 'B'.repeat(58) + '  tail';
const KEPT = 'B'.repeat(58);

describe('collections in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let id;
  let saves;

  test('created from the shelf with a hostile name, shown as text', async () => {
    const { s, home } = app;
    const dir = path.join(home.root, 'pics');
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'blue.png'), png(300, 200, [40, 80, 200]));
    fs.writeFileSync(path.join(dir, 'green.png'), png(200, 300, [40, 170, 90]));
    await run(s, 'await importPaths([args[0]]); return true;', dir);
    await until(s, 'S.items.length === 2');
    saves = await s.eval('S.items.map((it) => it.id)');

    await run(s, "document.querySelector('.shelf [data-new=\"collection\"]').click(); return true;");
    await until(s, "document.querySelector('#modal .dialog-field')");
    await run(s, `const f = document.querySelector('#modal .dialog-field'); f.value = args[0];
      document.querySelector('#modal .dialog-btn.primary').click(); return true;`, XSS);
    await until(s, "S.view.kind === 'collection'");
    const db = await rows(s, 'SELECT id, name, parent_id, cover_item FROM collections');
    assert.equal(db.length, 1);
    assert.deepEqual({ ...db[0], id: 0 }, { id: 0, name: XSS, parent_id: null, cover_item: null });
    id = db[0].id;
    assert.equal(await s.eval('S.view.id'), id);
    assert.deepEqual(await s.eval("[document.querySelector('#tabs .crumb-cur').textContent, document.querySelectorAll('#tabs img').length, document.title, window.__x === undefined]"),
      [XSS, 0, XSS + ' — zelvo', true]);
    await run(s, 'await api.call("add_to_collection", { id: args[0], itemIds: args[1] }); await refreshAll(); return true;', id, saves);
    await until(s, 'S.items.length === 2');
  });

  test('renamed in the breadcrumb: the database keeps 60 characters and the page shows them', async () => {
    const { s } = app;
    await run(s, `const t = document.querySelector('#tabs .crumb-cur'); t.focus(); t.textContent = args[0];
      t.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })); return true;`, LONG);
    await until(s, `document.title === ${JSON.stringify(KEPT + ' — zelvo')}`);
    assert.deepEqual(await rows(s, `SELECT name FROM collections WHERE id = ${id}`), [{ name: KEPT }]);
    assert.deepEqual(await s.eval("[S.view.name, document.querySelector('#tabs .crumb-cur').textContent]"), [KEPT, KEPT]);
  });

  test('covered in the cover chooser, where a save with no size has a square cell', async () => {
    const { s } = app;
    // The newest save loses its size, as one the library could not measure.
    await sql(s, `UPDATE items SET width = 0, height = 0 WHERE id = '${saves[0]}'`);
    await run(s, 'chooseCover(S.collections.find((c) => c.id === args[0])); return true;', id);
    await until(s, "document.querySelectorAll('.cover-sheet .cover-opt img').length === 2");
    assert.equal(await s.eval("document.querySelector('.cover-opt.chosen').textContent"), 'Most recent');
    const cells = await run(s, `return [...document.querySelectorAll('.cover-sheet .cover-opt img')].map((i) => ({
      id: S.items.find((it) => i.src === api.thumb(it)).id, w: i.parentNode.offsetWidth, h: i.parentNode.offsetHeight }));`);
    const bare = cells.find((c) => c.id === saves[0]);
    assert.ok(bare.w > 50 && bare.h === bare.w, JSON.stringify(cells));
    await drawn(s, "document.querySelector('.kb-sheet-wrap')");
    await screenshot(s, 'window-cover-chooser');
    // The older save (second, newest first) becomes the cover.
    await run(s, "document.querySelectorAll('.cover-sheet .cover-opt')[2].click(); return true;");
    await until(s, "!document.querySelector('.kb-sheet-wrap')");
    const chosen = await s.eval('S.items[1].id');
    assert.deepEqual(await rows(s, `SELECT cover_item FROM collections WHERE id = ${id}`), [{ cover_item: chosen }]);
    const listed = await run(s, 'return (await api.call("list_collections")).find((c) => c.id === args[0]);', id);
    assert.equal(listed.coverItem, chosen);
    assert.equal(listed.cover, await s.eval('S.items[1].id + "." + S.items[1].thumbExt'));
    assert.equal(await s.eval('S.collections[0].coverItem'), chosen);
  });

  test('deleted while open: back on the collections page, gone from the database and the cover flow', async () => {
    const { s } = app;
    await run(s, "settle(deleteGroup('collection', S.collections.find((c) => c.id === args[0]))); return true;", id);
    await until(s, "document.querySelector('#modal .dialog-btn.confirm')");
    await run(s, "document.querySelector('#modal .dialog-btn.confirm').click(); return true;");
    await until(s, "S.view.kind === 'collections' && document.querySelector('.cf-page')");
    assert.deepEqual(await rows(s, 'SELECT id FROM collections'), []);
    assert.deepEqual(await rows(s, 'SELECT count(*) AS n FROM items'), [{ n: 2 }]);
    assert.deepEqual(await s.eval("[document.querySelectorAll('.cf-card').length, !!document.querySelector('.cf-empty')]"), [0, true]);
    await pause(500);
    await screenshot(s, 'window-coverflow-empty');
  });

  test('a name typed in the breadcrumb when the window manager closes the window is stored', async () => {
    const { s } = app;
    const made = await run(s, "const c = await api.call('create_collection', { name: 'Before' }); await refreshMeta(); await setView({ kind: 'collection', id: c, name: 'Before' }); return c;");
    await until(s, "document.querySelector('#tabs .crumb-cur') && document.querySelector('#tabs .crumb-cur').textContent === 'Before'");
    const p = await run(s, "const r = document.querySelector('#tabs .crumb-cur').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };");
    const [ox, oy] = await pageOrigin(s);
    xdo('mousemove', Math.round(ox + p.x), Math.round(oy + p.y));
    await pause(150);
    xdo('click', 1);
    await until(s, "document.activeElement === document.querySelector('#tabs .crumb-cur')");
    xdo('key', 'ctrl+a');
    xdo('type', '--delay', 30, 'After the close');
    await until(s, "document.querySelector('#tabs .crumb-cur').textContent === 'After the close'");
    const db = await dbFile(s);
    await closedByWindowManager();
    assert.deepEqual(JSON.parse(sqlIn(db, `SELECT name FROM collections WHERE id = ${made}`)), [{ name: 'After the close' }]);
  });
});
