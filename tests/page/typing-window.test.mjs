// Typing in the real window (zelvo-e2e under WebKitWebDriver and its own
// Xvfb, keys and pointer through xdotool): a text placed with the text tool
// takes the letters typed after the click and is stored on the board; undo and
// redo typed on a Russian layout; a collection's name being typed in the
// breadcrumb while an import finishes stays in the field and is stored.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { missing, pageOrigin, pause, rows, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('typing in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let boardId;

  // A real click at a page point.
  const click = async (x, y) => {
    const [ox, oy] = await pageOrigin(app.s);
    xdo('mousemove', Math.round(ox + x), Math.round(oy + y), 'sleep', 0.15, 'click', 1);
  };

  test('the text tool: T, a click on the canvas, "Hello" typed and Escape; the board stores it', async () => {
    const { s } = app;
    boardId = await run(s, `
      const id = await api.call('create_board', { name: 'Typing' });
      await refreshMeta();
      await setView({ kind: 'board', id, name: 'Typing' });
      return id;`);
    await until(s, 'Board.root && Board.id === ' + boardId);
    await pause(300);
    const count = await s.eval('Board.nodes.length');
    xdo('key', 't');
    await until(s, "Board.tool === 'text'", 10_000);
    const p = await s.eval('(() => { const r = Board.rect(); return [r.left + r.width * 0.4, r.top + r.height * 0.4]; })()');
    await click(p[0], p[1]);
    await until(s, 'Board.nodes.length === ' + (count + 1), 10_000);
    xdo('type', '--delay', 40, 'Hello');
    xdo('key', 'Escape');
    await until(s, '!Board.editingEl()', 10_000);
    const made = await s.eval('(() => { const n = Board.nodes.at(-1); return { t: n.t, text: n.text, tool: Board.tool }; })()');
    assert.deepEqual(made, { t: 'text', text: 'Hello', tool: 'select' });
    await screenshot(s, 'window-text-tool-typed');
    // Stored in the board's document on disk.
    await until(s, `(async () => JSON.stringify(await window.__ZELVO__.invoke('board_doc', { id: ${boardId} })).includes('Hello'))()`, 10_000);
  });

  test('undo and redo typed on a Russian layout', async () => {
    const { s } = app;
    const xkb = (layout) => spawnSync('setxkbmap', ['-display', app.display, layout]);
    // Two notes, each one undo step.
    await run(s, "Board.create('note', { x: 100, y: 100 }); Board.create('note', { x: 500, y: 100 }); Board.saveDoc(); return true;");
    const n0 = await s.eval('Board.nodes.length');
    try {
      assert.equal(xkb('ru').status, 0);
      // я, Я and н lie on the Z and Y keys there.
      xdo('key', 'ctrl+Cyrillic_ya');
      await until(s, 'Board.nodes.length === ' + (n0 - 1), 10_000);
      xdo('key', 'ctrl+Cyrillic_ya');
      await until(s, 'Board.nodes.length === ' + (n0 - 2), 10_000);
      xdo('key', 'ctrl+shift+Cyrillic_YA');
      await until(s, 'Board.nodes.length === ' + (n0 - 1), 10_000);
      xdo('key', 'ctrl+Cyrillic_en');
      await until(s, 'Board.nodes.length === ' + n0, 10_000);
    } finally {
      xkb('us');
    }
  });

  test('a collection renamed in the breadcrumb while an import finishes: the name stays in the field, Backspace trashes nothing', async () => {
    const { s, home } = app;
    // A folder of plain pictures, each [width, height, colour].
    const folder = (name, pics) => {
      const dir = path.join(home.root, name);
      fs.mkdirSync(dir);
      pics.forEach(([w, hgt, rgb], i) => fs.writeFileSync(path.join(dir, `${name}-${i}.png`), png(w, hgt, rgb)));
      return dir;
    };
    const dir = folder('crumb', [[120, 80, [200, 30, 30]], [80, 120, [20, 150, 140]]]);
    const late = folder('late', [[100, 100, [240, 200, 20]]]);
    const colId = await run(s, `
      const id = await api.call('create_collection', { name: 'Trip' });
      await refreshMeta();
      await setView({ kind: 'collection', id, name: 'Trip' });
      await importPaths([args[0]]);
      return id;`, dir);
    await until(s, 'S.items.length === 2 && Grid.tiles.size === 2 && !!document.querySelector("#tabs .crumb-cur")');
    await run(s, 'toggleSelect(S.items[0].id); return true;');
    const r = await s.eval('(() => { const b = document.querySelector("#tabs .crumb-cur").getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()');
    await click(r[0], r[1]);
    await until(s, 'document.activeElement && document.activeElement.classList.contains("crumb-cur")', 10_000);
    // The window's engine puts the caret where the click was, after the focus selected the name.
    xdo('key', 'ctrl+a');
    xdo('type', '--delay', 40, 'Ideas');
    // The import ends while the name is being typed.
    await run(s, 'await importPaths([args[0]]); return true;', late);
    await until(s, 'S.items.length === 3', 20_000);
    xdo('type', '--delay', 40, ' and plans');
    xdo('key', 'BackSpace');
    await pause(300);
    const typing = await s.eval(`({
      focused: !!document.activeElement && document.activeElement.classList.contains('crumb-cur'),
      text: document.querySelector('#tabs .crumb-cur').textContent,
      trash: S.counts.trash || 0,
    })`);
    assert.deepEqual(typing, { focused: true, text: 'Ideas and plan', trash: 0 });
    await screenshot(s, 'window-crumb-rename-during-import');
    xdo('key', 'Return');
    await until(s, "S.view.name === 'Ideas and plan' && document.querySelector('#tabs .crumb-count').textContent === '3'", 10_000);
    const stored = await rows(s, `SELECT name FROM collections WHERE id = ${Number(colId)}`);
    assert.deepEqual(stored, [{ name: 'Ideas and plan' }]);
    assert.equal((await rows(s, 'SELECT id FROM items WHERE deleted_at IS NOT NULL')).length, 0);
  });
});
