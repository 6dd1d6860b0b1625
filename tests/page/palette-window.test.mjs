// The command palette in the real window (zelvo-e2e under Xvfb): Ctrl+K
// typed through WebDriver finds a real save by its title through the native
// search, and Enter opens it in the viewer.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/paths.mjs';
import { CTRL, ENTER, keys, missing, pause, press, run, screenshot, typed, until, windowForSuite } from './lib/window-app.mjs';

describe('palette in the window', { skip: missing }, () => {
  const app = windowForSuite();

  test('Ctrl+K, a typed title: the real save is found and opens in the viewer; the tag list is the library\'s', async () => {
    const { s, home } = app;
    const folder = path.join(home.root, 'palette-pictures');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(ROOT, 'ui', 'assets', 'empty-1.jpg'), path.join(folder, 'harbour-morning.jpg'));
    fs.copyFileSync(path.join(ROOT, 'ui', 'assets', 'logo.png'), path.join(folder, 'logo.png'));
    const ids = await run(s, `
      const r = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const id = r.added.find((it) => it.title === 'harbour-morning').id;
      await window.__ZELVO__.invoke('add_tag', { itemIds: [id], name: 'sea side' });
      await refreshAll();
      return { id };`, folder);
    await keys(s, press(CTRL, 'k'));
    await until(s, "Palette.isOpen && document.activeElement === Palette.input");
    await keys(s, typed('harbour'));
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items.some((x) => x.kind === 'img')");
    const got = await run(s, `return {
      pics: Palette.items.filter((x) => x.kind === 'img').map((x) => x.it.id),
      src: Palette.body.querySelector('.pal-pic img').getAttribute('src'),
      title: Palette.body.querySelector('.pal-pic').dataset.tip || Palette.body.querySelector('.pal-pic').title, sel: Palette.sel };`);
    assert.deepEqual(got.pics, [ids.id]);
    assert.match(got.src, /^jorva:\/\/localhost\/thumb\//);
    assert.equal(got.sel, 0);
    await until(s, "Palette.body.querySelector('.pal-pic img').complete && Palette.body.querySelector('.pal-pic img').naturalWidth > 0");
    await pause(400);
    await screenshot(s, 'window-palette');
    // a tag with a blank is found by a word of it
    await run(s, "Palette.input.value = 'sea'; Palette.input.dispatchEvent(new Event('input'));");
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items.some((x) => x.kind === 'tag')");
    assert.equal(await s.eval("Palette.items.find((x) => x.kind === 'tag').tag.name"), 'sea side');
    await run(s, "Palette.input.value = 'harbour'; Palette.input.dispatchEvent(new Event('input'));");
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items[0] && Palette.items[0].kind === 'img'");
    await keys(s, press(ENTER));
    await until(s, `!Palette.isOpen && Viewer.isOpen && Viewer.item.id === ${JSON.stringify(ids.id)}`);
    assert.equal(JSON.parse(await s.eval("localStorage.getItem('recent-viewed:default')"))[0], ids.id);
  });

  test('the count of 1234 results reads "Saves 1234" and "View all 1234 results"', async () => {
    const { s } = app;
    // The search answer stands in for a library of 1234 matching saves.
    await run(s, `Viewer.close(true);
      const real = api.call;
      const one = (await real('list_items', { query: { view: 'all', sort: 'newest' } }))[0];
      const found = Array.from({ length: 1234 }, (_, i) => ({ ...one, id: one.id + '-' + i }));
      api.call = (cmd, a) => (cmd === 'list_items' && a.query && a.query.search ? Promise.resolve(found) : real(cmd, a));
      window.__realCall = real;
      Palette.open(); return true;`);
    await run(s, "Palette.input.value = 'many'; Palette.input.dispatchEvent(new Event('input'));");
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items.some((x) => x.kind === 'all')");
    // Read from the open palette only: the one closed by Enter above fades
    // out for a moment and may still be in the page, showing "Saves 1".
    const got = await s.eval(`({ sec: Palette.body.querySelector('.pal-sec').textContent,
      all: [...Palette.body.querySelectorAll('.pal-row .pal-label')].map((l) => l.textContent).find((t) => t.startsWith('View all')) })`);
    assert.deepEqual(got, { sec: 'Saves 1234', all: 'View all 1234 results' });
    await pause(400);
    await screenshot(s, 'window-palette-count');
    await run(s, 'api.call = window.__realCall; Palette.close(); return true;');
  });
});
