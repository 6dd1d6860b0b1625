// What the X screen shows of the real window (zelvo-e2e under Xvfb) after
// each of a tour of interactions, against what it shows once the whole window
// has been drawn afresh: WebKit repaints only the layers and tiles that
// changed (and, with its damage-based compositing, composites only those), so
// a part it missed would stay on screen with its old pixels. The fresh drawing comes from a resize by one pixel and back, which makes WebKit
// composite the whole window again. Every state is compared once the screen
// has stopped changing; the differing pixels of each are printed, and the
// captures of a differing state are kept under the screenshots folder.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { ROOT, SHOTS } from './lib/browser.mjs';
import { missing, pause, run, until, windowForSuite } from './lib/window-app.mjs';

// A width × height picture of a diagonal gradient whose colours depend on
// `seed`, so every picture is a different save and its stale pixels show. A
// channel that runs past the range folds back rather than wrapping round: a
// hard edge inside a picture comes out differently each time it is scaled
// down, and would read as stale.
const fold = (v) => {
  const m = ((Math.round(v) % 510) + 510) % 510;
  return m > 255 ? 510 - m : m;
};
const gradient = (width, height, seed) => png(width, height, (x, y) => {
  const t = (x + y) / (width + height);
  return [fold(seed * 53 + t * 200), fold(seed * 97 + 40 + y), fold(seed * 29 + 220 - t * 180)];
});

const key = (value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }];
const keys = (s, list) => s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: list }] });
const typed = (text) => [...text].flatMap(key);
const ARROW_RIGHT = '\uE014';
const ESCAPE = '\uE00C';
const BACKSPACE = '\uE003';

describe('the screen after each interaction is the window drawn afresh', { skip: missing }, () => {
  const app = windowForSuite();
  const dir = path.join(SHOTS, 'redraw');

  // The whole X screen as a PNG file (there is no window manager: the window
  // is all there is on it).
  const capture = (file) => execFileSync('import', ['-display', app.display, '-window', 'root', file]);
  // How many pixels of two captures differ.
  const differing = (a, b) => {
    const r = spawnSync('compare', ['-metric', 'AE', a, b, 'null:']);
    if (r.status === 2) throw new Error('compare failed: ' + r.stderr);
    return Number(String(r.stderr).trim().split(/\s/)[0]);
  };
  // Captures the screen until two captures in a row are the same, once the
  // page has drawn two more frames: the state has settled.
  async function settled(file) {
    await run(app.s, 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;');
    const other = file + '.prev.png';
    capture(other);
    for (let i = 0; i < 40; i++) {
      await pause(250);
      capture(file);
      if (differing(file, other) === 0) {
        fs.rmSync(other);
        return file;
      }
      fs.renameSync(file, other);
    }
    throw new Error('the screen kept changing: ' + file);
  }

  // Drawn afresh, a blurred backdrop or a scaled-down picture may come out a
  // few levels apart from its first drawing (its tiles or its scaling quality
  // differ), and the edge of a rotated picture may fall a pixel or two over
  // (its antialiasing is sampled again); a stale part shows other content, far
  // apart in colour from anything near it. A few such pixels are let pass.
  const FAR = 10;
  const FEW = 16;
  const rgb = (file) => execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
  // How many pixels of one capture lie more than FAR percent, in some
  // channel, outside the colours of the 5 × 5 pixels around the same place in
  // the other: an edge drawn a pixel or two over is not stale (the layer of a
  // rotated picture that has just moved may be drawn at another scale first).
  function farApart(a, b) {
    const [w, h] = String(execFileSync('identify', ['-format', '%w %h', a])).split(' ').map(Number);
    const A = rgb(a);
    const B = rgb(b);
    const limit = (FAR / 100) * 255;
    const outside = (P, Q, x, y) => {
      for (let c = 0; c < 3; c++) {
        let lo = 255;
        let hi = 0;
        for (let yy = Math.max(0, y - 2); yy <= Math.min(h - 1, y + 2); yy++) {
          for (let xx = Math.max(0, x - 2); xx <= Math.min(w - 1, x + 2); xx++) {
            const v = Q[(yy * w + xx) * 3 + c];
            lo = Math.min(lo, v);
            hi = Math.max(hi, v);
          }
        }
        const v = P[(y * w + x) * 3 + c];
        if (v < lo - limit || v > hi + limit) return true;
      }
      return false;
    };
    let n = 0;
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 3;
        if ([0, 1, 2].every((c) => Math.abs(A[i + c] - B[i + c]) <= limit)) continue;
        if (outside(A, B, x, y) || outside(B, A, x, y)) n++;
      }
    }
    return n;
  }
  const results = [];
  // Compares the settled screen with the screen after the window was drawn
  // afresh; records the differing pixels under `name`.
  async function check(name) {
    fs.mkdirSync(dir, { recursive: true });
    const shown = await settled(path.join(dir, name + '.shown.png'));
    const rect = await app.s.windowRect();
    await app.s.setWindowRect({ width: rect.width + 1, height: rect.height + 1 });
    await pause(300);
    await app.s.setWindowRect({ width: rect.width, height: rect.height });
    const fresh = await settled(path.join(dir, name + '.fresh.png'));
    const all = differing(shown, fresh);
    const far = farApart(shown, fresh);
    if (all) spawnSync('compare', [shown, fresh, path.join(dir, name + '.diff.png')]);
    else for (const f of [shown, fresh]) fs.rmSync(f);
    results.push([name, far]);
    console.log(`${name}: ${all} pixels differ, ${far} of them by more than ${FAR}%`);
  }

  test('a tour of the gallery, viewer, settings, menu, toast, board and cover flow leaves no stale pixels', async () => {
    const { s, home } = app;
    fs.rmSync(dir, { recursive: true, force: true });
    const folder = path.join(home.root, 'redraw-pictures');
    fs.mkdirSync(folder, { recursive: true });
    for (let i = 0; i < 90; i++) fs.writeFileSync(path.join(folder, `pic-${String(i).padStart(3, '0')}.png`), gradient(320 + (i % 4) * 40, 240 - (i % 3) * 30, i));
    for (const f of ['empty-1.jpg', 'empty-2.jpg', 'logo.png']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    const made = await run(s, `
      const r = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      for (let i = 0; i < 40; i++) await window.__ZELVO__.invoke('add_tag', { itemIds: [items[i].id], name: ['print', 'poster', 'photo', 'ui'][i % 4] + '-' + i });
      for (let c = 0; c < 6; c++) {
        const id = await window.__ZELVO__.invoke('create_collection', { name: 'Shelf ' + c });
        await window.__ZELVO__.invoke('add_to_collection', { id, itemIds: items.slice(c * 3, c * 3 + 3).map((it) => it.id) });
      }
      const board = await window.__ZELVO__.invoke('create_board', { name: 'Tour' });
      await window.__ZELVO__.invoke('add_to_board', { id: board, itemIds: items.slice(0, 12).map((it) => it.id) });
      const placed = await window.__ZELVO__.invoke('board_items', { id: board });
      await window.__ZELVO__.invoke('update_board_items', { updates: placed.map((b, i) => ({ id: b.id, x: (i % 4) * 260, y: Math.floor(i / 4) * 220, w: 220, z: i + 1, r: 0 })) });
      await refreshAll();
      return { added: r.added.length, board };`, folder);
    assert.equal(made.added, 93);
    // The pictures on screen have loaded (those below it load lazily).
    const shownLoaded = "[...document.querySelectorAll('#view .tile img')].filter((i) => i.getBoundingClientRect().top < innerHeight).every((i) => i.complete)";
    await until(s, `S.items.length === 93 && document.querySelectorAll('#view .tile img').length >= 8 && ${shownLoaded}`);
    await check('gallery');

    // The grid scrolled by the wheel's steps, then back to the top.
    await run(s, 'for (let i = 0; i < 12; i++) { Grid.scroller.scrollTop += 90; await new Promise((r) => requestAnimationFrame(r)); } return true;');
    await check('grid-scrolled');
    await run(s, 'for (let i = 0; i < 12; i++) { Grid.scroller.scrollTop -= 90; await new Promise((r) => requestAnimationFrame(r)); } return true;');
    await check('grid-back');

    // The viewer: open from a tile, step with the details panel shown, hide
    // it, step again, fly back.
    await run(s, "Viewer.showPanel = true; openFromGrid(S.items[1].id); return true;");
    await until(s, 'Viewer.img.getAttribute("src") === api.orig(Viewer.item) && Viewer.img.complete && !Viewer.busy');
    await check('viewer-open');
    for (let i = 0; i < 2; i++) {
      await keys(s, key(ARROW_RIGHT));
      await until(s, `Viewer.item.id === S.items[${2 + i}].id && !Viewer.busy && Viewer.img.complete`);
      await check(`viewer-step-${i + 1}-panel`);
    }
    await keys(s, key('i'));
    await until(s, '!Viewer.showPanel');
    await check('viewer-panel-hidden');
    await keys(s, key(ARROW_RIGHT));
    await until(s, 'Viewer.item.id === S.items[4].id && !Viewer.busy && Viewer.img.complete');
    await check('viewer-step-no-panel');
    await keys(s, key('i'));
    await until(s, 'Viewer.showPanel');
    await keys(s, key(ESCAPE));
    await until(s, 'Viewer.el.hidden');
    await check('viewer-closed');

    // Settings on Tags: type into the filter, then clear it.
    await run(s, "await Settings.open('tags'); return true;");
    await until(s, "!!document.querySelector('.set-page[data-page=\"tags\"] .set-tag')");
    await run(s, "document.querySelector('.set-search input').focus(); return true;");
    await keys(s, typed('print-1'));
    await until(s, "document.querySelector('.set-search input').value === 'print-1'");
    await run(s, 'document.activeElement.blur(); return true;');
    await check('settings-typed');
    await run(s, "document.querySelector('.set-search input').focus(); return true;");
    await keys(s, Array.from({ length: 7 }, () => key(BACKSPACE)).flat());
    await until(s, "document.querySelector('.set-search input').value === ''");
    await run(s, 'document.activeElement.blur(); return true;');
    await check('settings-cleared');
    await run(s, 'Settings.close(); return true;');
    await check('settings-closed');

    // A menu opens and closes.
    await run(s, "const t = document.querySelectorAll('#view .tile')[3].getBoundingClientRect(); Menu.open(t.left + 20, t.top + 20, [{ label: 'First', act: () => {} }, { label: 'Second', act: () => {} }]); return true;");
    await check('menu-open');
    await run(s, 'Menu.close(); return true;');
    await check('menu-closed');

    // A toast comes and goes.
    await run(s, "window.__dismiss = toast('Moved 1 save to Trash', { timeout: 600000 }); return true;");
    await pause(800);
    await check('toast-shown');
    await run(s, 'window.__dismiss(); return true;');
    await until(s, "!document.querySelector('#toasts .note')", 20_000);
    await check('toast-gone');

    // The board: open it, drag a picture with the pointer, undo.
    await run(s, "await setView({ kind: 'board', id: args[0], name: 'Tour' }); return true;", made.board);
    await until(s, 'Board.root && Board.items.length === 12');
    await check('board-open');
    const at = await run(s, "const r = Board.els.get(picKey(Board.items[5])).getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];");
    const moves = Array.from({ length: 20 }, (_, i) => ({ type: 'pointerMove', duration: 16, origin: 'viewport', x: at[0] + 9 * (i + 1), y: at[1] + 6 * (i + 1) }));
    await s.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'm', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, origin: 'viewport', x: at[0], y: at[1] }, { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }] }] });
    await check('board-dragged');
    await run(s, 'Board.undo(); Board.setSel([]); return true;');
    await check('board-undone');

    // Collections' cover flow, stepped by the arrow key.
    await run(s, "await setView({ kind: 'collections' }); return true;");
    await until(s, 'typeof Coverflow !== "undefined" && Coverflow.list && Coverflow.list.length === 6');
    await check('coverflow');
    for (let i = 0; i < 3; i++) {
      await keys(s, key(ARROW_RIGHT));
      await check(`coverflow-step-${i + 1}`);
    }

    const stale = results.filter(([, n]) => n > FEW);
    assert.deepEqual(stale, [], 'states whose screen differs from the window drawn afresh (captures in ' + dir + ')');
  });
});
