// The whiteboard's library panel and export in the real window (zelvo-e2e
// under WebKitWebDriver and its own Xvfb): a save placed by a click in the
// panel, checked through board_items; a save dragged from the panel with the
// real pointer; and "Export as web page" written through save_text_file's
// save dialog (answered with xdotool) into a temporary folder, then opened in
// Chromium: title, every picture decoded, one script (the frame's fit), and
// in the window's own engine, fitted the right way up.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import { CHROMIUM, ROOT, SHOTS } from './lib/browser.mjs';
import { BIN, missing, pause, startXvfb } from './lib/window-app.mjs';

const HARNESS = path.join(ROOT, 'tests', 'e2e', 'webdriver.mjs');

const EVIL = 'Trip <b>&</b> "q"';

describe('whiteboard library panel and export in the real window', { skip: missing }, () => {
  let xvfb;
  let home;
  let W;
  let driver;
  let s;
  let boardId;

  async function until(expr, ms = 20_000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const v = await s.eval(expr);
      if (v) return v;
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
      await pause(100);
    }
  }
  async function run(body, ...args) {
    const r = await s.run(body, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  }

  before(async () => {
    if (missing) return;
    W = await import(HARNESS);
    process.env.ZELVO_E2E_BINARY = BIN;
    xvfb = await startXvfb();
    home = W.tempHome();
    home.env.DISPLAY = xvfb.display;
    process.env.DISPLAY = xvfb.display;
    driver = await W.Driver.start(home.env);
    s = await driver.newSession(BIN);
    await s.ready();
    await until('typeof Board === "object" && S.libraries.length > 0');
    const folder = path.join(home.root, 'pictures');
    fs.mkdirSync(folder, { recursive: true });
    for (const f of ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    boardId = await run(`
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: args[1] });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: [items[0].id] });
      await refreshAll();
      await setView({ kind: 'board', id, name: args[1] });
      return id;`, folder, EVIL);
    await until('Board.root && Board.items.length === 1');
  });
  after(async () => {
    if (s) await s.close().catch(() => {});
    if (driver) await driver.stop();
    if (home) home.cleanup();
    if (xvfb) {
      xvfb.proc.kill('SIGTERM');
      xvfb.proc.stdio[3].destroy();
    }
  });

  test('a click on a tile places the save; board_items has it; a dragged tile lands where it was dropped', async () => {
    await run('await Board.openLib(); return true;');
    await until('document.querySelectorAll(".blib-tile").length === 4 && document.querySelectorAll(".blib-tile.on").length === 1');
    await pause(500);
    const id = await run(`
      const t = [...document.querySelectorAll('.blib-tile')].find((x) => !x.classList.contains('on'));
      t.click();
      return Board.lib.list[Number(t.dataset.i)].id;`);
    await until('Board.items.length === 2 && document.querySelectorAll(".blib-tile.on").length === 2');
    await pause(400);
    const placed = await run('return await window.__ZELVO__.invoke("board_items", { id: args[0] });', boardId);
    assert.equal(placed.length, 2);
    const row = placed.find((b) => b.item.id === id);
    assert.ok(row, 'the save is on the board natively');
    const page = await run('const b = Board.items.find((x) => x.item.id === args[0]); return { x: b.x, y: b.y, w: b.w };', id);
    assert.deepEqual({ x: Math.round(row.x), y: Math.round(row.y), w: Math.round(row.w) }, { x: Math.round(page.x), y: Math.round(page.y), w: Math.round(page.w) });
    // The panel's pictures come through the picture server and decode.
    await until('[...document.querySelectorAll(".blib-tile img, .bitem img")].every((i) => i.complete && i.naturalWidth > 0)');
    await pause(300);
    fs.mkdirSync(SHOTS, { recursive: true });
    fs.writeFileSync(path.join(SHOTS, 'board-library-window.png'), Buffer.from(await s.cmd('GET', '/screenshot'), 'base64'));

    // The real pointer drags a free tile onto the canvas.
    const drag = await run(`
      const t = [...document.querySelectorAll('.blib-tile')].find((x) => !x.classList.contains('on'));
      const r = t.getBoundingClientRect();
      const b = Board.rect();
      return { id: Board.lib.list[Number(t.dataset.i)].id, x: r.left + 20, y: r.top + 20, tx: b.left + b.width * 0.65, ty: b.top + b.height * 0.45 };`);
    const [ox, oy] = await W.pageOrigin(s);
    W.xdotool('mousemove', Math.round(ox + drag.x), Math.round(oy + drag.y), 'mousedown', 1);
    for (let i = 1; i <= 8; i++) {
      W.xdotool('mousemove', Math.round(ox + drag.x + ((drag.tx - drag.x) * i) / 8), Math.round(oy + drag.y + ((drag.ty - drag.y) * i) / 8));
      await pause(40);
    }
    W.xdotool('mouseup', 1);
    await until('Board.items.length === 3');
    const d = await run(`
      const b = Board.items.find((x) => x.item.id === args[0]);
      const box = Board.boxOf('i' + b.id);
      const p = Board.toCanvas(args[1], args[2]);
      return [box.x + box.w / 2 - p.x, box.y + box.h / 2 - p.y];`, drag.id, drag.tx, drag.ty);
    assert.ok(Math.abs(d[0]) < 2 && Math.abs(d[1]) < 2, `dropped at ${d}`);
  });

  test('Export as web page writes through the save dialog; the file opens in Chromium with its title and pictures', async () => {
    const out = path.join(home.root, 'exported');
    fs.mkdirSync(out, { recursive: true });
    const target = path.join(out, 'board.html');
    await run('Board.closeLib(); Board.share(document.querySelector(".bshare")); document.querySelector("[data-share=html]").click(); return true;');
    // The GTK save dialog: its name field takes a whole path.
    let win = '';
    for (let i = 0; i < 100 && !win; i++) {
      await pause(200);
      try {
        win = W.xdotool('search', '--name', '^Save$').trim().split('\n')[0];
      } catch (e) { /* not shown yet */ }
    }
    assert.ok(win, 'the save dialog opened');
    await pause(600);
    W.xdotool('windowfocus', '--sync', win);
    W.xdotool('key', '--window', win, 'ctrl+a');
    W.xdotool('type', '--window', win, '--delay', '5', target);
    await pause(300);
    W.xdotool('key', '--window', win, 'Return');
    await until('!!document.querySelector(".note-title") && [...document.querySelectorAll(".note-title")].some((t) => t.textContent === "Web page saved")', 20_000);
    assert.ok(fs.existsSync(target), 'the file was written');
    const html = fs.readFileSync(target, 'utf8');
    assert.equal((html.match(/<script/gi) || []).length, 1);
    // The written file in the window's own engine: its script fits the frame the right way up.
    const fit = await run(`
      const f = document.createElement('iframe');
      f.style.cssText = 'position:fixed;left:0;top:0;width:1320px;height:860px;border:0;z-index:99999999';
      document.body.appendChild(f);
      const loaded = new Promise((r) => f.addEventListener('load', r, { once: true }));
      f.srcdoc = args[0];
      await loaded;
      const w = f.contentDocument.getElementById('w');
      const m = new DOMMatrix(f.contentWindow.getComputedStyle(w).transform);
      f.remove();
      return { a: m.a, b: m.b, c: m.c, d: m.d, W: w.offsetWidth, H: w.offsetHeight };`, html);
    const want = Math.min(1, 1320 / fit.W, 860 / fit.H);
    assert.ok(Math.abs(fit.a - want) < 1e-4 && fit.d === fit.a && fit.b === 0 && fit.c === 0, `${JSON.stringify(fit)}, not scale ${want}`);
    assert.doesNotMatch(html, /\b(?:https?|jorva|zelvo|file|blob):/i);

    const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
    try {
      const p = await (await browser.newContext({ viewport: { width: 1280, height: 860 } })).newPage();
      await p.goto('file://' + target);
      assert.equal(await p.title(), EVIL);
      const pics = await p.$$eval('img.i', (imgs) => imgs.map((i) => i.complete && i.naturalWidth > 0));
      assert.equal(pics.length, 3);
      assert.ok(pics.every(Boolean), 'every picture decoded: ' + pics);
      await p.screenshot({ path: path.join(SHOTS, 'board-export-window-page.png') });
    } finally {
      await browser.close();
    }
  });
});
