// The Trash's "Delete all" in the real window: two clicks while the Trash's
// count is slow ask once; Escape closes the dialog for good, and the Enter and
// Space after it empty nothing (checked in the library's database).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { drawn, importSamples, holdCommand, letHeldGo, missing, pageOrigin, pause, rows, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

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
});
