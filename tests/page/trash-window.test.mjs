// The Trash's "Delete all" in the real window: two clicks while the Trash's
// count is slow ask once; Escape closes the dialog for good, and the Enter and
// Space after it empty nothing (checked in the library's database). "Delete
// forever" confirmed after its save came back to the gallery deletes nothing.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { clickElement, drawn, importSamples, holdCommand, letHeldGo, missing, pageOrigin, pause, rows, run, screenCentre, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('emptying the Trash in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('a double click on "Delete all" while the count is slow: one dialog, and after Escape nothing to confirm', async () => {
    const { s } = app;
    await importSamples(app, 'trash', ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg']);
    await until(s, 'S.items.length === 3');
    await run(s, `await trashItems(S.items.map((it) => it.id));
      await setView({ kind: 'trash' }); return true;`);
    await until(s, "S.view.kind === 'trash' && S.items.length === 3 && !!document.querySelector('#selbar [data-sa=\"empty\"]')");
    // The count the dialog waits for answers only when the test lets it.
    await holdCommand(s, 'counts');
    // The bar slides up into the window; measure it at rest.
    await drawn(s, "document.querySelector('#selbar')");
    const b = await run(s, `const r = document.querySelector('#selbar [data-sa="empty"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
    const [ox, oy] = await pageOrigin(s);
    xdo('mousemove', Math.round(ox + b.x), Math.round(oy + b.y));
    await pause(100);
    xdo('click', '--repeat', 2, '--delay', 80, 1);
    await until(s, 'window.__held.length >= 1', 10_000);
    await pause(300);
    await letHeldGo(s);
    await until(s, "!!document.querySelector('#modal .dialog-btn.confirm') && document.activeElement === document.querySelector('#modal .dialog-btn.confirm')", 10_000);
    await pause(300);
    assert.equal(await s.eval("document.querySelectorAll('#modal .dialog').length"), 1);
    await screenshot(s, 'window-empty-trash-dialog');
    xdo('key', 'Escape');
    await until(s, "document.querySelector('#modal').hidden", 10_000);
    xdo('key', 'Return');
    xdo('key', 'space');
    await pause(800);
    await screenshot(s, 'window-empty-trash-after-escape');
    assert.equal(await s.eval("document.querySelector('#modal').hidden"), true);
    const [{ n }] = await rows(s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL');
    assert.equal(n, 3, 'the Trash still holds its saves');
  });

  // "Delete forever" asks with the ids it was given; the Undo of "Moved 1 save
  // to Trash" pressed while it asks brings the save back to the gallery, and
  // the confirm after it must leave that save alone.
  test('Undo of "Moved 1 save to Trash" while "Delete forever?" asks keeps the save, in the database', async () => {
    const { s } = app;
    await importSamples(app, 'forever', ['empty-4.jpg']);
    await run(s, "await setView({ kind: 'all' }); return true;");
    const x = await until(s, "S.view.kind === 'all' && S.items.length >= 1 && S.items[0].title === 'empty-4' && S.items[0].id");
    const tile = `document.querySelector('#view .tile[data-id="${x}"]')`;
    const cardUp = (title) => `[...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((t) => t.textContent === ${JSON.stringify(title)})`;
    // Ctrl+click on the save's tile: it alone is selected.
    const selectTile = async () => {
      await drawn(s, tile);
      const [px, py] = await screenCentre(s, tile);
      xdo('mousemove', px, py, 'sleep', 0.15, 'keydown', 'ctrl', 'click', 1, 'keyup', 'ctrl');
      await until(s, `S.selected.size === 1 && S.selected.has(${JSON.stringify(x)})`, 10_000);
    };
    await selectTile();
    xdo('key', 'Delete');
    await until(s, cardUp('Moved 1 save to Trash'), 10_000);
    await clickElement(s, "document.querySelector('#tabs [data-tab=\"trash\"]')");
    await until(s, `S.view.kind === 'trash' && !!document.querySelector('#view .tile[data-id="${x}"]')`, 10_000);
    await selectTile();
    xdo('key', 'Delete');
    await until(s, "!document.querySelector('#modal').hidden && document.activeElement === document.querySelector('#modal .dialog-btn.confirm')", 10_000);
    assert.equal(await s.eval("document.querySelector('#modal .dialog-title').textContent"), 'Delete 1 save forever?');
    await clickElement(s, `[...document.querySelectorAll('#toasts .note:not(.out)')].find((n) => n.querySelector('.note-title').textContent === 'Moved 1 save to Trash').querySelector('.note-btn')`);
    await until(s, cardUp('Moved 1 save back'), 10_000);
    await clickElement(s, "document.querySelector('#modal .dialog-btn.confirm')");
    await until(s, "document.querySelector('#modal').hidden", 10_000);
    await until(s, `${cardUp('Nothing was deleted')} || ${cardUp('Deleted 1 save forever')}`, 10_000);
    await screenshot(s, 'window-delete-forever-after-undo');
    assert.deepEqual(await rows(s, `SELECT deleted_at FROM items WHERE id = '${x}'`), [{ deleted_at: null }], 'the save is in the gallery');
    assert.equal(await s.eval(cardUp('Nothing was deleted')), true);
  });
});
