// A gallery search and the Trash in the real window (zelvo-e2e under Xvfb):
// with "#art" searched through the palette, "Go to Trash" shows the whole
// Trash, and "Restore all" restores in the database exactly the saves the bar
// counted and the card named.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { CTRL, drawn, ENTER, keys, missing, pause, press, rows, run, screenshot, typed, until, windowForSuite, writeFolder } from './lib/window-app.mjs';

const click = (s, x, y) => s.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'm', parameters: { pointerType: 'mouse' }, actions: [
  { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) }, { type: 'pointerMove', duration: 100, origin: 'viewport', x: Math.round(x) + 1, y: Math.round(y) },
  { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
const CARDS = "[...document.querySelectorAll('#toasts .note:not(.out)')]";

describe('a gallery search and the Trash in the window', { skip: missing }, () => {
  const app = windowForSuite();

  test('"#art" searched, then "Go to Trash": the bar counts the saves shown, and "Restore all" restores them all', async () => {
    const { s } = app;
    const dir = writeFolder(app, 'art', Array.from({ length: 17 }, (_, i) => [`pic-${i}.png`, png(60, 40, [10 + 14 * i, 200 - 9 * i, 90])]));
    await run(s, 'await importPaths([args[0]]); return true;', dir);
    await until(s, 'S.items.length === 17 && Grid.tiles.size === 17');
    // 16 tagged "art"; two of them and the untagged one in the Trash.
    const trashed = await run(s, `const ids = S.items.map((it) => it.id).sort();
      await window.__ZELVO__.invoke('add_tag', { itemIds: ids.slice(0, 16), name: 'art' });
      const out = [ids[0], ids[1], ids[16]];
      await window.__ZELVO__.invoke('trash_items', { ids: out });
      await refreshAll();
      return out.sort();`);

    await keys(s, press(CTRL, 'k'));
    await until(s, 'Palette.isOpen && document.activeElement === Palette.input');
    await keys(s, typed('#art'));
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items[Palette.sel] && Palette.items[Palette.sel].kind === 'all'");
    assert.equal(await s.eval("Palette.items.find((x) => x.kind === 'all').total"), 14);
    await keys(s, press(ENTER));
    await until(s, "S.search === '#art' && S.view.kind === 'all' && S.items.length === 14 && !Palette.isOpen");

    await keys(s, press(CTRL, 'k'));
    await until(s, 'Palette.isOpen && document.activeElement === Palette.input');
    await keys(s, typed('>go to trash'));
    await until(s, "Palette.drawn === Palette.seq && !Palette.timer && Palette.items[Palette.sel] && Palette.items[Palette.sel].cmd && Palette.items[Palette.sel].cmd.id === 'go-trash'");
    await keys(s, press(ENTER));
    await until(s, "S.view.kind === 'trash' && !Palette.isOpen && !Grid.pending && Grid.tiles.size === S.items.length && !!document.querySelector('#selbar.on [data-sa=\"restore-all\"]')");
    await drawn(s, "document.querySelector('#selbar')");
    const before = await s.eval(`({ shown: document.querySelectorAll('#view .tile:not(.leaving)').length,
      counted: document.querySelector('#selbar .sb-count').textContent, search: S.search })`);
    await screenshot(s, 'window-trash-after-search');

    const b = await s.eval("(() => { const r = document.querySelector('#selbar [data-sa=\"restore-all\"]').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    await click(s, b[0], b[1]);
    await until(s, `${CARDS}.some((n) => n.querySelector('.note-title').textContent === 'Restored to gallery')`, 20_000);
    const said = await s.eval(`${CARDS}.find((n) => n.querySelector('.note-title').textContent === 'Restored to gallery').querySelector('.note-sub').textContent`);
    await pause(300);
    const left = (await rows(s, 'SELECT id FROM items WHERE deleted_at IS NOT NULL')).map((r) => r.id);
    const back = (await rows(s, `SELECT id FROM items WHERE deleted_at IS NULL AND id IN (${trashed.map((id) => `'${id}'`).join(', ')})`)).map((r) => r.id).sort();
    assert.deepEqual({ ...before, said, left, back },
      { shown: 3, counted: '3 in Trash', search: '', said: '3 saves', left: [], back: trashed });
  });
});
