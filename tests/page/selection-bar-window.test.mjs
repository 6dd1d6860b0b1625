// The selection bar in the real window: with the pointer resting on Export,
// Ctrl+A selects every save and hides "Select all", and a click there still
// opens the export menu; nothing goes to the Trash, by the database.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { drawn, importSamples, missing, rows, screenCentre, screenPoint, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('selection bar in the window', { skip: missing }, () => {
  const app = windowForSuite();

  test('Ctrl+A moves no tool: a click where Export was opens the export menu and trashes nothing', async () => {
    const { s } = app;
    await importSamples(app, 'bar', ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'logo.png']);
    await until(s, "S.items.length === 4 && document.querySelectorAll('#view .tile').length === 4");
    const [x, y] = await screenCentre(s, "document.querySelector('#view .tile')");
    xdo('mousemove', x, y, 'sleep', 0.15, 'keydown', 'ctrl', 'click', 1, 'keyup', 'ctrl');
    await until(s, "S.selected.size === 1 && !!document.querySelector('#selbar.on [data-sa=\"all\"]')");
    await drawn(s, "document.querySelector('#selbar')");
    let at = await screenPoint(s, '#selbar [data-sa="export"]');
    xdo('mousemove', at[0], at[1]);
    await drawn(s, "document.querySelector('#selbar')");
    at = await screenPoint(s, '#selbar [data-sa="export"]');
    xdo('key', 'ctrl+a');
    await until(s, 'S.selected.size === 4');
    await drawn(s, "document.querySelector('#selbar')");
    assert.deepEqual(await screenPoint(s, '#selbar [data-sa="export"]'), at);
    xdo('click', 1);
    await until(s, "!document.querySelector('#menu').hidden");
    assert.deepEqual(await s.eval("[...document.querySelectorAll('#menu .menu-label')].map((x) => x.textContent)"), ['Export 4 saves to folder…']);
    assert.deepEqual(await rows(s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL'), [{ n: 0 }]);
    xdo('key', 'Escape');
  });
});
