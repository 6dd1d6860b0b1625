// The gallery in the real window: pictures imported through the native
// pipeline are listed by the page, laid out as tiles and loaded through
// jorva://; the view switches and the column change work against the native
// half. A screenshot is kept under the build folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { Driver, e2eBinary, tempHome } from './webdriver.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// Screenshots go to the build folder of the binary under test (build/src/main/zelvo-e2e).
const BUILD = process.env.ZELVO_BUILD_DIR ? path.resolve(ROOT, process.env.ZELVO_BUILD_DIR)
  : process.env.ZELVO_E2E_BINARY ? path.resolve(process.env.ZELVO_E2E_BINARY, '../../..') : path.join(ROOT, 'build');
const SHOTS = process.env.ZELVO_SCREENSHOTS || path.join(BUILD, 'page-screenshots');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

describe('gallery in the window', () => {
  const home = tempHome();
  let driver;
  let s;

  before(async () => {
    driver = await Driver.start(home.env);
    s = await driver.newSession(e2eBinary());
    await s.ready();
  });
  after(async () => {
    if (s) await s.close().catch(() => {});
    if (driver) await driver.stop();
    home.cleanup();
  });

  async function until(expr, ms = 15_000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const v = await s.eval(expr);
      if (v) return v;
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
      await pause(100);
    }
  }

  test('imported pictures show as tiles with their thumbnails', async () => {
    // Real picture files of our own: the page's empty-state photos and bins.
    const folder = path.join(home.root, 'pictures');
    fs.mkdirSync(folder, { recursive: true });
    const files = ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg', 'bin-full.png', 'empty-trash.png', 'logo.png'];
    for (const f of files) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));

    // The first view of an empty library: the gallery's empty state.
    await until("document.querySelector('#view .empty h2')");
    assert.equal(await s.eval("document.querySelector('#view .empty h2').textContent"), 'Start your gallery');

    const got = await s.run(`
      const result = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      await refreshAll();
      return { added: result.added.length, failed: result.failed, items: S.items.length, counts: S.counts.all };`, folder);
    assert.equal(got.ok, true, got.error);
    assert.deepEqual(got.value, { added: files.length, failed: [], items: files.length, counts: files.length });

    // Every tile placed, every thumbnail loaded from the picture server.
    await until(`[...document.querySelectorAll('#view .tile img')].length === ${files.length}
      && [...document.querySelectorAll('#view .tile img')].every((i) => i.complete && i.naturalWidth > 0 && i.classList.contains('loaded'))`);
    const tiles = await s.eval(`[...document.querySelectorAll('#view .tile')].map((t) => ({
      src: t.querySelector('img').getAttribute('src'),
      w: t._w, h: t._h, x: t._x, y: t._y,
    }))`);
    assert.equal(tiles.length, files.length);
    for (const t of tiles) {
      assert.match(t.src, /^jorva:\/\/localhost\/thumb\/[0-9a-f-]{36}\.(jpg|png)$/);
      assert.ok(t.w > 100 && t.h > 40, JSON.stringify(t));
    }
    // The photos are portrait (444 / 372 = 1.19), the logo square.
    const shapes = await s.eval(`S.items.map((it) => [it.title, Math.round(Grid.tiles.get(it.id)._h / Grid.tiles.get(it.id)._w * 100) / 100])`);
    const byTitle = Object.fromEntries(shapes);
    assert.equal(byTitle['empty-1'], 1.19);
    assert.equal(byTitle.logo, 1);
    assert.equal(await s.eval("document.querySelector('#view .empty')"), null);
    assert.equal(await s.eval('document.title'), 'Gallery — zelvo');

    await pause(1200);
    const png = await s.cmd('GET', '/screenshot');
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.writeFileSync(path.join(SHOTS, 'e2e-gallery.png'), Buffer.from(png, 'base64'));
  });

  test('views, sorts and columns against the native half', async () => {
    const got = await s.run(`
      const out = {};
      await setView({ kind: 'trash' });
      out.trash = [S.items.length, document.querySelector('#view .empty h2').textContent];
      await setView({ kind: 'unsorted' });
      out.unsorted = S.items.length;
      S.sort = 'title';
      await loadView();
      out.titles = S.items.map((it) => it.title);
      setColumns(2);
      out.columns = new Set([...Grid.tiles.values()].map((t) => t._x)).size;
      await searchFor('logo');
      out.search = [S.view.kind, S.items.map((it) => it.title), document.querySelector('#tabs .crumb-text').textContent];
      await searchFor('');
      return out;`);
    assert.equal(got.ok, true, got.error);
    assert.deepEqual(got.value, {
      trash: [0, 'Trash is empty'],
      unsorted: 7,
      titles: ['bin-full', 'empty-1', 'empty-2', 'empty-3', 'empty-4', 'empty-trash', 'logo'],
      columns: 2,
      // A search covers the whole library: it moves the gallery to All.
      search: ['all', ['logo'], 'Results for “logo”'],
    });
    await pause(900);
    const png = await s.cmd('GET', '/screenshot');
    fs.writeFileSync(path.join(SHOTS, 'e2e-gallery-2-columns.png'), Buffer.from(png, 'base64'));
  });
});
