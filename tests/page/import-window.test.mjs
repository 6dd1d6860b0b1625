// Imports in the real window (zelvo-e2e under Xvfb): a folder dropped through a
// real X drag from another application, a picture chosen in the file dialog,
// and a link downloaded from a local web server; each checked in the
// page and in the library's database.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { DRAG_SOURCE, missing, pause, rows, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

function folderOf(root, name, colours) {
  const dir = path.join(root, name);
  fs.mkdirSync(dir, { recursive: true });
  colours.forEach((c, i) => fs.writeFileSync(path.join(dir, `pic ${i + 1}.png`), png(24 + i, 16 + i, c)));
  return dir;
}

// Titles of the result cards on the page, newest first.
const CARDS = "[...document.querySelectorAll('#toasts .note:not(.out) .note-title')].map((n) => n.textContent)";

describe('imports in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('a folder dropped from another application shows the overlay and imports its pictures', { skip: !fs.existsSync(DRAG_SOURCE) && 'zelvo-drag-source is not built' }, async () => {
    const { s, home } = app;
    const dir = folderOf(home.root, 'dropped folder', [[200, 30, 30], [30, 160, 60], [40, 60, 210]]);
    const SOURCE_AT = [1560, 120];
    const child = spawn(DRAG_SOURCE, [...SOURCE_AT, 'uri', pathToFileURL(dir).href], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    try {
      for (let i = 0; i < 200 && !out.includes('ready'); i++) await pause(50);
      assert.ok(out.includes('ready'), 'the drag source did not show its window');
      await pause(200);
      const rect = await s.windowRect();
      const [sx, sy] = [SOURCE_AT[0] + 60, SOURCE_AT[1] + 60];
      // Press on the source, move past the drag threshold and into the page.
      xdo('mousemove', sx, sy, 'sleep', 0.3, 'mousedown', 1, 'sleep', 0.3,
        'mousemove', sx - 4, sy, 'sleep', 0.2, 'mousemove', sx - 20, sy, 'sleep', 0.2,
        'mousemove', Math.round(rect.width / 2), 300, 'sleep', 0.4, 'mousemove', Math.round(rect.width / 2) + 20, 320, 'sleep', 0.6);
      await until(s, "document.querySelector('#drop').classList.contains('on')", 10_000);
      assert.equal(await s.eval("document.querySelector('#drop-target').textContent"), 'Gallery');
      await pause(500);
      await screenshot(s, 'window-drop-overlay');
      xdo('mousemove', Math.round(rect.width / 2) + 40, 340, 'sleep', 0.4, 'mouseup', 1);
      await until(s, `${CARDS}.includes('Added 3 saves')`, 30_000);
      assert.equal(await s.eval("document.querySelector('#drop').classList.contains('on')"), false);
      assert.equal(await s.eval('location.href'), 'zelvo://localhost/');
      assert.equal(await s.eval("document.querySelector('#progress').classList.contains('on')"), false);
      const saved = await rows(s, "SELECT title, ext FROM items WHERE deleted_at IS NULL ORDER BY title");
      assert.deepEqual(saved.map((r) => r.title), ['pic 1', 'pic 2', 'pic 3']);
    } finally {
      child.kill('SIGTERM');
    }
  });

  test('a picture of a folder chosen in the file dialog', async () => {
    const { s, home } = app;
    const dir = folderOf(home.root, 'chosen', [[250, 200, 20], [10, 10, 10]]);
    const before = (await rows(s, "SELECT count(*) AS n FROM items WHERE title = 'pic 2'"))[0].n;
    await run(s, 'settle(importFromDialog()); return true;');
    let win = '';
    for (let i = 0; i < 100 && !win; i++) {
      try { win = xdo('search', '--onlyvisible', '--name', '^Import images$').trim().split('\n')[0]; } catch (e) { await pause(100); }
    }
    assert.ok(win, 'the file dialog did not open');
    await pause(800);
    xdo('windowfocus', '--sync', win);
    // A file of the folder typed into the location field and accepted.
    xdo('key', '--window', win, 'ctrl+l');
    await pause(400);
    xdo('type', '--delay', 20, path.join(dir, 'pic 2.png'));
    await pause(600);
    xdo('key', 'Return');
    await until(s, `${CARDS}.includes('Added 1 save')`, 30_000);
    const after = (await rows(s, "SELECT count(*) AS n FROM items WHERE title = 'pic 2' AND width = 25 AND height = 17"))[0].n;
    assert.equal(after, before + 1);
  });

  test('a link downloaded from a local web server, with its progress card', async () => {
    const { s } = app;
    const body = png(64, 48, [90, 20, 140]);
    const server = http.createServer((req, res) => {
      res.writeHead(200, { 'content-type': 'image/png', 'content-length': body.length });
      res.end(body);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const url = `http://127.0.0.1:${server.address().port}/pictures/violet_square.png`;
    try {
      await run(s, `
        // The card of the import before may still be up: only this link's counts.
        for (const n of document.querySelectorAll('#toasts .note')) n.remove();
        window.__linkSeen = [];
        await api.on('link-progress', (e) => window.__linkSeen.push(e.payload));
        settle(importFromLink());
        return true;`);
      await until(s, "document.querySelector('.dialog-field')");
      await run(s, `
        const f = document.querySelector('.dialog-field');
        f.value = args[0];
        document.querySelector('.dialog-btn.primary').click();
        return true;`, url);
      await until(s, `${CARDS}.includes('Added 1 save')`, 30_000);
      const seen = await s.eval('window.__linkSeen');
      assert.ok(seen.length >= 1, 'no link-progress event');
      assert.equal(seen.at(-1).total, body.length);
      const [saved] = await rows(s, "SELECT title, ext, width, height, source_url FROM items WHERE source_url LIKE 'http://127.0.0.1:%'");
      assert.deepEqual(saved, { title: 'violet square', ext: 'png', width: 64, height: 48, source_url: url });
    } finally {
      server.close();
    }
  });
});
