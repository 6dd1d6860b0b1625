// The details panel in the real window: the eyedropper reads the original
// through the picture server (cross-origin) and copies its colour; a note typed
// and the viewer stepped at once lands on the right save in the database; a
// note typed and the window closed at once is saved before the window goes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { drawn, missing, pageOrigin as origin, pause, rows, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

const CARDS = "[...document.querySelectorAll('#toasts .note:not(.out) .note-title')].map((n) => n.textContent)";

describe('details panel in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let ids;

  test('two saves imported and the viewer opened on the first', async () => {
    const { s, home } = app;
    const dir = path.join(home.root, 'two');
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'red.png'), png(300, 200, [200, 30, 30]));
    fs.writeFileSync(path.join(dir, 'teal.png'), png(200, 300, [20, 150, 140]));
    await run(s, 'await importPaths([args[0]]); return true;', dir);
    await until(s, 'S.items.length === 2 && Grid.tiles.size === 2');
    ids = await s.eval('S.items.map((it) => it.id)');
    const red = await s.eval("S.items.findIndex((it) => it.title === 'red')");
    await run(s, 'Viewer.open(S.items, args[0], (it) => Grid.tiles.get(it.id)); return true;', red);
    await until(s, "document.querySelector('.viewer-panel .vp') && Viewer.img.getAttribute('src') === api.orig(Viewer.item)");
    await drawn(s, 'Viewer.el');
    await screenshot(s, 'window-details-panel');
  });

  test('the eyedropper copies the colour of the original as #RRGGBB', async () => {
    const { s } = app;
    await run(s, "document.querySelector('[data-act=\"pick\"]').click(); return true;");
    await until(s, 'Viewer.picker !== null', 20_000);
    const r = await s.eval('(() => { const b = Viewer.img.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()');
    const [ox, oy] = await origin(s);
    xdo('mousemove', Math.round(ox + r[0]), Math.round(oy + r[1]), 'sleep', 0.3, 'mousemove', Math.round(ox + r[0]) + 2, Math.round(oy + r[1]), 'sleep', 0.3);
    assert.equal(await s.eval("document.querySelector('.viewer-loupe span').textContent"), '#C81E1E');
    xdo('click', 1);
    await until(s, `${CARDS}.includes('Copied #C81E1E')`, 10_000);
    assert.equal(await s.eval('Viewer.picker'), null);
  });

  test('a note typed and the viewer stepped at once is saved on its own save', async () => {
    const { s } = app;
    const first = await s.eval('Viewer.item.id');
    await run(s, "document.querySelector('.vp-add-note').click(); return true;");
    await until(s, "document.activeElement && document.activeElement.classList.contains('vp-note')");
    xdo('type', '--delay', 15, 'Bright red');
    await run(s, 'await Viewer.go(Viewer.index === 0 ? 1 : -1); return true;');
    const other = await s.eval('Viewer.item.id');
    assert.notEqual(other, first);
    await pause(1000);
    const notes = await rows(s, `SELECT id, note FROM items WHERE id IN ('${ids[0]}', '${ids[1]}')`);
    const byId = Object.fromEntries(notes.map((n) => [n.id, n.note]));
    assert.equal(byId[first], 'Bright red');
    assert.equal(byId[other], '');
  });

  test('a card sits left of the details panel, and down in the corner for the selection bar and the settings window', async () => {
    const { s } = app;
    // The card's distance from the window's right and bottom edges once the
    // stack has moved, and the details panel's left edge.
    const box = "(() => { const n = document.querySelector('#toasts .note:not(.out)').getBoundingClientRect();"
      + " const p = document.querySelector('.viewer-panel').getBoundingClientRect();"
      + ' return [Math.round(innerWidth - n.right), Math.round(innerHeight - n.bottom), Math.round(p.left - n.right)]; })()';
    const settled = async (right, bottom) => {
      await until(s, `(() => { const b = ${box}; return b[0] === ${right} && b[1] === ${bottom}; })()`, 10_000)
        .catch(async () => assert.fail(`card at ${JSON.stringify(await s.eval(box))}, not ${right}, ${bottom}`));
      return s.eval(box);
    };
    assert.equal(await s.eval("(() => { const cs = getComputedStyle(document.querySelector('#toasts'));"
      + " return cs.transitionDuration.split(', ')[cs.transitionProperty.split(', ').indexOf('bottom')]; })()"), '0.4s');
    await run(s, "if (!Viewer.showPanel) Viewer.togglePanel(); window.__card = notify({ title: 'Where am I', sub: 'Beside the details', timeout: 0 }); return true;");
    const beside = await settled(372, 22);
    assert.ok(beside[2] >= 0, 'the card covers the panel: ' + JSON.stringify(beside));
    await pause(600);
    await screenshot(s, 'window-card-beside-details');
    await run(s, 'Viewer.close(true); return true;');
    await settled(22, 92);
    await run(s, 'toggleSelect(S.items[0].id); return true;');
    await settled(22, 22);
    await pause(600);
    await screenshot(s, 'window-card-selection-bar');
    await run(s, 'clearSelection(); await Settings.open(); return true;');
    await settled(22, 22);
    await pause(600);
    await screenshot(s, 'window-card-settings');
    await run(s, 'Settings.close(); return true;');
    await settled(22, 92);
    await run(s, "window.__card.dismiss(); Viewer.open(S.items, 0, (it) => Grid.tiles.get(it.id)); return true;");
    await until(s, "document.querySelector('.viewer-panel .vp')");
  });

  test('a note typed and the window closed at once is saved before the window goes', async () => {
    const { s } = app;
    const id = await s.eval('Viewer.item.id');
    const lib = await run(s, "return (await window.__ZELVO__.invoke('library_stats')).path;");
    await run(s, "document.querySelector('.vp-add-note').click(); return true;");
    await until(s, "document.activeElement && document.activeElement.classList.contains('vp-note')");
    xdo('type', '--delay', 10, 'Last words');
    // The window's own close button (12 px at 22, 22 over the page): the
    // shell asks the page to flush before the window goes.
    const [ox, oy] = await origin(s);
    xdo('mousemove', Math.round(ox + 28), Math.round(oy + 28), 'click', 1);
    let note = '';
    for (let i = 0; i < 50; i++) {
      await pause(100);
      try {
        note = JSON.parse(execFileSync('sqlite3', ['-json', path.join(lib, 'fyx.sqlite'), `SELECT note FROM items WHERE id = '${id}'`]).toString().trim() || '[{}]')[0].note || '';
      } catch (e) { note = ''; }
      if (note) break;
    }
    assert.equal(note, 'Last words');
  });
});
