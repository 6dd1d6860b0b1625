// Whiteboard export in Chromium against the mock: the file name, the frame,
// hostile board, note and connector texts escaped, no script but our own fit and no outside
// address, and the written page opened in Chromium from its file: title,
// every picture decoded, elements where the board had them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
let errors;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvo-export-'));
before(async () => {
  h = await startPage();
  ({ page, context, errors } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

const EVIL = '<img src=x onerror="window.pwned=1">&"\'</title><script>window.pwned=2</script>';
const DOC = [
  { id: 'nNote', t: 'note', x: 100, y: 500, w: 200, h: 200, z: 10, text: EVIL, color: '#fff1a8' },
  { id: 'nRect', t: 'shape', x: 800, y: 500, w: 160, h: 160, z: 12, text: 'Box', color: '#ffffff', shape: 'rect' },
  { id: 'nLine', t: 'line', z: 15, a: { k: 'nRect', side: 'e' }, b: { x: 1200, y: 900 }, route: 'straight', cap1: 'line', label: EVIL },
];

// Exports the open board; answers {name, contents} of the file the dialog would write.
async function exportBoard(name) {
  return page.evaluate(async (n) => {
    let file = null;
    JorvaMock.override('save_text_file', (a) => { file = a; return true; });
    await Board.exportHtml(n);
    return file;
  }, name);
}

async function openBoard(doc) {
  await page.evaluate(async (d) => {
    await setView({ kind: 'boards' });
    await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
    await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
  }, doc);
  await page.waitForFunction(() => Board.root && Board.items.length);
}

describe('export as a web page', () => {
  test('file names: forbidden runs become one space; nothing left gives Whiteboard', async () => {
    const names = await page.evaluate(() => ['a/b:c', '  x<>|y  ', '/:*?"<>|\\', ''].map(exportFileName));
    assert.deepEqual(names, ['a b c.html', 'x y.html', 'Whiteboard.html', 'Whiteboard.html']);
  });

  test('an empty board is a 560 × 460 frame; a board at positive places still starts 80 before the origin', async () => {
    const f = await page.evaluate(() => [exportFrame([]), exportFrame([{ x: 100, y: 200, w: 500, h: 400 }])]);
    assert.deepEqual(f[0], { x0: -80, y0: -80, W: 560, H: 460 });
    assert.deepEqual(f[1], { x0: -80, y0: -80, W: 760, H: 760 });
  });

  test('hostile texts are escaped, there is no script but our own fit and no outside address, and the page opens as the board looked', async () => {
    await openBoard(DOC);
    await page.evaluate((n) => { S.boards.find((b) => b.id === 1).name = n; }, EVIL);
    const file = await exportBoard(EVIL);
    assert.ok(file, 'save_text_file was called');
    assert.equal(file.name, 'img src=x onerror= window.pwned=1 & \' title script window.pwned=2 script.html');
    const html = file.contents;
    assert.ok(html.startsWith('<!doctype html><html lang="en">'));
    // One script, the frame's fit, at the end of the page: no text of the board made another.
    assert.equal((html.match(/<script/gi) || []).length, 1);
    assert.match(html, /<script>\(function\(\)\{var w=document\.getElementById\("w"\);[^<]*<\/script><\/body><\/html>$/);
    assert.doesNotMatch(html, /<img src=x/i);
    assert.doesNotMatch(html, /\b(?:https?|jorva|zelvo|file|blob):/i, 'no outside address');
    const toast = await page.waitForSelector('.note-title:has-text("Web page saved")');
    assert.ok(toast);

    const file1 = path.join(dir, 'board.html');
    fs.writeFileSync(file1, html);
    const view = await h.browser.newContext({ viewport: { width: 1400, height: 1000 }, javaScriptEnabled: true });
    const p = await view.newPage();
    const outside = [];
    p.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) outside.push(r.url()); });
    await p.goto('file://' + file1);
    await p.waitForLoadState('load');
    assert.equal(await p.title(), EVIL);
    assert.equal(await p.evaluate(() => window.pwned), undefined);
    const fitText = await page.evaluate(() => { const f = exportFrame(Board.contentBoxes()); return exportFitScript(f.W, f.H); });
    const active = await p.evaluate((fit) => ({
      scripts: [...document.scripts].map((x) => x.textContent === fit),
      handlers: [...document.querySelectorAll('*')].flatMap((el) => [...el.attributes].filter((a) => /^on/i.test(a.name)).map((a) => a.name)),
    }), fitText);
    assert.deepEqual(active, { scripts: [true], handlers: [] });
    assert.equal(await p.textContent('h1'), EVIL);
    const pics = await p.$$eval('img.i', (imgs) => imgs.map((i) => ({ ok: i.complete && i.naturalWidth > 0, src: i.src.slice(0, 11) })));
    const n = await page.evaluate(() => Board.items.length);
    assert.equal(pics.length, n);
    assert.ok(pics.every((x) => x.ok && x.src === 'data:image/'), JSON.stringify(pics));
    // Positions: the page's elements relative to its frame, in board units, match the board.
    const want = await page.evaluate(() => {
      const f = exportFrame(Board.contentBoxes());
      const b = Board.items[0];
      return { pic: [b.x - f.x0, b.y - f.y0, b.w], note: [100 - f.x0, 500 - f.y0], W: f.W, H: f.H };
    });
    const got = await p.evaluate(() => {
      const w = document.getElementById('w');
      const s = w.getBoundingClientRect().width / w.offsetWidth;
      const r0 = w.getBoundingClientRect();
      const rel = (el) => { const r = el.getBoundingClientRect(); return [(r.left - r0.left) / s, (r.top - r0.top) / s, r.width / s]; };
      return { pic: rel(document.querySelector('img.i')), note: rel(document.querySelector('.bn-note')).slice(0, 2), W: w.offsetWidth, H: w.offsetHeight, s,
        noteText: document.querySelector('.bn-note .btext').textContent, label: document.querySelector('.t').textContent, paths: document.querySelectorAll('svg.l path').length };
    });
    assert.deepEqual([got.W, got.H], [want.W, want.H]);
    for (let i = 0; i < 3; i++) assert.ok(Math.abs(got.pic[i] - want.pic[i]) < 0.6, `picture ${got.pic} vs ${want.pic}`);
    for (let i = 0; i < 2; i++) assert.ok(Math.abs(got.note[i] - want.note[i]) < 0.6, `note ${got.note} vs ${want.note}`);
    assert.equal(got.noteText, EVIL);
    assert.equal(got.label, EVIL);
    assert.ok(got.paths >= 1, 'the connector is drawn');
    assert.ok(got.s <= 1 && got.s > 0.3, `fitted to the window: ${got.s}`);
    assert.deepEqual(outside, []);
    await p.screenshot({ path: path.join(path.dirname(await shotPath()), 'board-export-page.png') });
    await view.close();
  });

  test('a dark page exports a light page; an unreadable picture gives an empty image; a failed save shows the error', async () => {
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await page.evaluate(() => { JorvaMock.thumbWas = JorvaMock.thumb; });
    const html = (await page.evaluate(async () => {
      const real = api.thumb;
      let first = true;
      api.thumb = (it) => { if (first) { first = false; return 'data:text/plain,nope'; } return real(it); };
      try {
        let file = null;
        JorvaMock.override('save_text_file', (a) => { file = a; return true; });
        await Board.exportHtml('Board');
        return file;
      } finally { api.thumb = real; }
    })).contents;
    assert.match(html, /background:#f6f5f2/);
    assert.match(html, /<img class="i[^"]*" alt="" src=""/);
    await page.evaluate(() => document.documentElement.removeAttribute('data-theme'));
    await page.evaluate(() => JorvaMock.override('save_text_file', () => { throw new Error('Permission denied (os error 13)'); }));
    await page.evaluate(() => Board.exportHtml('Board'));
    await page.waitForSelector('.note.error .note-title:has-text("zelvo can’t write to that folder")');
    // Cancelled: no toast of success.
    await page.evaluate(() => JorvaMock.override('save_text_file', () => false));
    assert.equal(await page.evaluate(() => Board.exportHtml('Board')), false);
  });

  test('the share popover: its rows, and exporting the saves of a board without pictures', async () => {
    await page.click('.bshare');
    const rows = await page.$$eval('.bshare-pop b', (b) => b.map((x) => x.textContent));
    assert.deepEqual(rows, ['Publish to web', 'Export as web page', 'Export the saves']);
    assert.match(await page.textContent('.bshare-head'), /^Share “/);
    await page.click('.bshare');
    assert.equal(await page.$('.bshare-pop'), null);
    await page.evaluate(() => { Board.items = []; Board.exportSaves(); });
    await page.waitForSelector('.note-title:has-text("This whiteboard has no saves yet")');
  });
});

async function shotPath() {
  const { SHOTS } = await import('./lib/browser.mjs');
  return path.join(SHOTS, 'x.png');
}

test('no page errors', () => assert.deepEqual(errors, []));
