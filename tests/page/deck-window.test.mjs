// The rediscover deck in the real window: a save trashed with ← and brought
// back with Ctrl+Z, checked in the library's database at each step; the
// page's shortcuts over the summary, and no key of the gallery under it;
// back in the gallery, Ctrl+A moves no tool of the selection bar; text typed
// over the deck lands in no field of the viewer under it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { clickElement, drawn, importSamples, missing, pause, rows, run, screenCentre, screenPoint, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('rediscover deck in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('← trashes the top save, Ctrl+Z restores it and clears its review stamp', async () => {
    const { s } = app;
    await importSamples(app, 'deck', ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg']);
    await until(s, 'S.items.length === 4');
    await run(s, "document.querySelector('#btn-explore').click(); return true;");
    await until(s, "document.querySelector('.rd-card.top img.in')", 20_000);
    assert.equal(await s.eval("document.querySelector('.rd-count').textContent"), '1 of 4');
    await drawn(s, 'Rediscover.el');
    await screenshot(s, 'window-deck');
    const id = await s.eval('Rediscover.top().id');
    xdo('key', 'Left');
    await until(s, "!Rediscover.busy && document.querySelector('.rd-count').textContent === '2 of 4'", 10_000);
    await pause(300);
    let [row] = await rows(s, `SELECT deleted_at, reviewed_at FROM items WHERE id = '${id}'`);
    assert.ok(row.deleted_at > 0 && row.reviewed_at > 0, JSON.stringify(row));
    xdo('key', 'ctrl+z');
    await until(s, `!Rediscover.busy && Rediscover.top().id === '${id}'`, 10_000);
    await pause(300);
    [row] = await rows(s, `SELECT deleted_at, reviewed_at FROM items WHERE id = '${id}'`);
    assert.deepEqual(row, { deleted_at: null, reviewed_at: null });
  });

  test('over the summary, Ctrl+K opens the palette above the deck; its Escape is its own', async () => {
    const { s } = app;
    xdo('key', 'ctrl+k');
    await pause(400);
    assert.equal(await s.eval('Palette.isOpen'), false, 'the cards keep every key');
    xdo('key', 'Right');
    await until(s, "!Rediscover.busy && document.querySelector('.rd-count').textContent === '2 of 4'", 10_000);
    xdo('key', 'Escape');
    await until(s, "!!document.querySelector('.rd-summary')");
    xdo('key', 'ctrl+k');
    await until(s, 'Palette.isOpen && document.activeElement === Palette.input', 10_000);
    await pause(500);
    await screenshot(s, 'window-deck-summary-palette');
    xdo('key', 'Escape');
    await until(s, '!Palette.isOpen');
    assert.equal(await s.eval('Rediscover.isOpen'), true);
    xdo('key', 'Return');
    await until(s, '!Rediscover.isOpen');
  });

  // Delete, Ctrl+A, Ctrl+Backspace or Space on an end screen do nothing to
  // the save ticked in the gallery under it, by the database.
  test('keys on the summary never act on a save ticked in the gallery under it', async () => {
    const { s } = app;
    const id = await s.eval("document.querySelector('#view .tile').dataset.id");
    const [x, y] = await screenCentre(s, "document.querySelector('#view .tile')");
    xdo('mousemove', x, y, 'sleep', 0.15, 'keydown', 'ctrl', 'click', 1, 'keyup', 'ctrl');
    await until(s, 'S.selected.size === 1');
    xdo('key', 'ctrl+shift+r');
    await until(s, "document.querySelector('.rd-card.top, .rd-end')", 20_000);
    if (await s.eval("!!document.querySelector('.rd-card.top')")) {
      xdo('key', 'Right');
      await until(s, '!Rediscover.busy && Rediscover.log.length === 1', 10_000);
      xdo('key', 'Escape');
    }
    await until(s, "!!document.querySelector('.rd-end')");
    for (const k of ['Delete', 'BackSpace', 'ctrl+a', 'Delete', 'ctrl+BackSpace', 'space']) xdo('key', k);
    await pause(600);
    assert.deepEqual(await rows(s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL'), [{ n: 0 }]);
    assert.deepEqual(await s.eval('[Rediscover.isOpen, [...S.selected]]'), [true, [id]]);
    xdo('key', 'Return');
    await until(s, '!Rediscover.isOpen');
  });

  // Back in the gallery with that save ticked and the pointer resting on
  // Export: Ctrl+A hides "Select all", and a click there still opens the
  // export menu; nothing goes to the Trash.
  test('Ctrl+A moves no tool of the selection bar: a click where Export was exports', async () => {
    const { s } = app;
    await until(s, "S.selected.size === 1 && !!document.querySelector('#selbar.on [data-sa=\"all\"]')");
    await drawn(s, "document.querySelector('#selbar')");
    let at = await screenPoint(s, '#selbar [data-sa="export"]');
    xdo('mousemove', at[0], at[1]);
    await drawn(s, "document.querySelector('#selbar')");
    at = await screenPoint(s, '#selbar [data-sa="export"]');
    xdo('key', 'ctrl+a');
    await until(s, 'S.selected.size === 4');
    await drawn(s, "document.querySelector('#selbar')");
    // The middle is rounded to whole pixels: one that lies on a half rounds either way.
    const now = await screenPoint(s, '#selbar [data-sa="export"]');
    assert.ok(Math.abs(now[0] - at[0]) <= 1 && Math.abs(now[1] - at[1]) <= 1, `Export moved from ${at} to ${now}`);
    xdo('click', 1);
    await until(s, "!document.querySelector('#menu').hidden");
    assert.deepEqual(await s.eval("[...document.querySelectorAll('#menu .menu-label')].map((x) => x.textContent)"), ['Export 4 saves to folder…']);
    assert.deepEqual(await rows(s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL'), [{ n: 0 }]);
    xdo('key', 'Escape');
  });

  // The viewer's link field had the focus when the shortcut opened the deck
  // over it: what is typed while the deck is up goes nowhere, by the database.
  test('text typed over the deck goes into no field of the viewer under it', async () => {
    const { s } = app;
    xdo('key', 'Escape');
    await until(s, "S.selected.size === 0 && document.querySelector('#menu').hidden");
    const id = await s.eval("document.querySelector('#view .tile').dataset.id");
    await clickElement(s, "document.querySelector('#view .tile')");
    await until(s, `Viewer.isOpen && !Viewer.busy && Viewer.item.id === '${id}'`, 10_000);
    await drawn(s, "document.querySelector('.vp-url')");
    await clickElement(s, "document.querySelector('.vp-url')");
    await until(s, "document.activeElement === document.querySelector('.vp-url')");
    xdo('key', 'ctrl+shift+r');
    await until(s, "document.querySelector('.rd-card.top, .rd-end')", 20_000);
    xdo('type', '--delay', 40, 'sunset');
    await pause(600);
    assert.deepEqual(await s.eval("[document.querySelector('.vp-url').value, Rediscover.isOpen]"), ['', true]);
    xdo('key', await s.eval("document.querySelector('.rd-end') ? 'Return' : 'Escape'"));
    await until(s, '!Rediscover.isOpen');
    await pause(400);
    assert.deepEqual(await rows(s, `SELECT source_url FROM items WHERE id = '${id}'`), [{ source_url: '' }]);
  });
});
