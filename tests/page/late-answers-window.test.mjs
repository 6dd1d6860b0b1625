// Answers that come while the user goes on, in the real window (zelvo-e2e
// under WebKitWebDriver and its own Xvfb, keys and pointer through xdotool):
// Enter in the palette before the search's answer, typing in the details
// panel while a tag's answer redraws it, and the buttons of a progress card
// pressed while its progress moves. The page holds the native answers back
// where the user has to be quicker than they are.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { drawn, missing, pageOrigin, pause, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('late answers in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  // A real click at a page point, or on the middle of a page element.
  const click = async (x, y) => {
    const [ox, oy] = await pageOrigin(app.s);
    xdo('mousemove', Math.round(ox + x), Math.round(oy + y), 'sleep', 0.15, 'click', 1);
  };
  const middle = (selector) => app.s.eval(`(() => { const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return [b.left + b.width / 2, b.top + b.height / 2]; })()`);
  const clickOn = async (selector) => {
    const r = await middle(selector);
    await click(r[0], r[1]);
  };
  // A press held for a quarter of a second, as a hand clicks.
  const pressOn = async (selector) => {
    const [x, y] = await middle(selector);
    const [ox, oy] = await pageOrigin(app.s);
    xdo('mousemove', Math.round(ox + x), Math.round(oy + y), 'sleep', 0.15, 'mousedown', 1, 'sleep', 0.25, 'mouseup', 1);
  };
  // Holds the page's calls of one command (those `when` picks) until let go.
  const hold = (cmd, when = 'true') => run(app.s, `
    const real = window.__realCall || api.call;
    window.__realCall = real;
    window.__held = [];
    api.call = (c, a) => (c === ${JSON.stringify(cmd)} && (${when})
      ? new Promise((go) => window.__held.push(go)).then(() => real(c, a)) : real(c, a));
    return true;`);
  const letGo = () => run(app.s, 'api.call = window.__realCall; for (const go of window.__held) go(); return window.__held.length;');

  test('two saves imported', async () => {
    const { s, home } = app;
    const dir = path.join(home.root, 'late');
    fs.mkdirSync(dir);
    for (const [name, w, hgt, rgb] of [['harbour', 300, 200, [200, 30, 30]], ['meadow', 200, 300, [20, 150, 140]]]) {
      fs.writeFileSync(path.join(dir, name + '.png'), png(w, hgt, rgb));
    }
    await run(s, 'await importPaths([args[0]]); return true;', dir);
    await until(s, 'S.items.length === 2 && Grid.tiles.size === 2');
  });

  test('Enter typed before the search answers opens the save found, not the first row shown before', async () => {
    const { s } = app;
    await hold('list_items', 'a && a.query && a.query.search');
    xdo('key', 'ctrl+k');
    await until(s, 'Palette.isOpen && document.activeElement === Palette.input && Palette.drawn === Palette.seq');
    xdo('type', '--delay', 30, 'harbour');
    xdo('key', 'Return');
    await until(s, "window.__held.length > 0");
    await pause(300);
    // Nothing ran on the rows shown before: the palette waits for the answer.
    assert.deepEqual(await s.eval("({ open: Palette.isOpen, viewer: Viewer.isOpen, dialogs: document.querySelectorAll('.dialog:not(.out)').length })"),
      { open: true, viewer: false, dialogs: 0 });
    await letGo();
    await until(s, "!Palette.isOpen && Viewer.isOpen && Viewer.item.title === 'harbour'");
    await until(s, "document.querySelector('.viewer-panel .vp')");
    await drawn(s, 'Viewer.el');
  });

  test('the title typed while a tag\'s answer redraws the panel keeps the focus: Space types', async () => {
    const { s } = app;
    await clickOn('[data-chip="+t"]');
    await until(s, "document.activeElement && document.activeElement.classList.contains('vp-tag-field')");
    await hold('add_tag');
    xdo('type', '--delay', 30, 'fresh');
    xdo('key', 'Return');
    await until(s, 'window.__held.length === 1');
    await clickOn('.vp-title');
    await until(s, "document.activeElement === document.querySelector('.vp-title')");
    xdo('key', 'ctrl+a', 'BackSpace');
    xdo('type', '--delay', 30, 'new na');
    await letGo();
    await until(s, "[...document.querySelectorAll('.vp-tag .vp-chip-name')].some((c) => c.textContent === '#fresh')");
    await pause(300);
    xdo('type', '--delay', 30, 'me here');
    await pause(300);
    assert.deepEqual(await s.eval("({ open: Viewer.isOpen, focused: document.activeElement === document.querySelector('.vp-title'), text: document.querySelector('.vp-title').textContent })"),
      { open: true, focused: true, text: 'new name here' });
    await screenshot(s, 'window-details-typing-kept');
    xdo('key', 'Return');
    await until(s, "Viewer.item.title === 'new name here'", 10_000);
    await run(s, 'Viewer.close(true); return true;');
  });

  test('Undo and ✕ of progress cards clicked while their progress moves every 80 ms', async () => {
    const { s } = app;
    // Two cards moving as a download and a batch move them.
    await run(s, `
      window.__undone = 0;
      window.__moving = [];
      const card = (title, actions) => {
        let p = 0;
        const c = notify({ title, sub: '0 of 100', progress: 0, percent: true, timeout: 0, actions });
        window.__moving.push(setInterval(() => { p = (p + 1) % 100; c.update({ progress: p / 100, sub: p + ' of 100' }); }, 80));
        return c;
      };
      window.__a = card('Downloading from link…', [{ label: 'Undo', fn: () => { window.__undone++; } }]);
      window.__b = card('Adding 100 saves…');
      return true;`);
    await until(s, "document.querySelectorAll('#toasts .note:not(.out)').length === 2");
    await pause(500);
    await screenshot(s, 'window-progress-cards');
    await pressOn('#toasts .note:not(.out) .note-btn');
    await pause(300);
    assert.equal(await s.eval('window.__undone'), 1);
    assert.equal(await s.eval("window.__a.el.classList.contains('out')"), true);
    await pressOn('#toasts .note:not(.out) .note-x');
    await pause(300);
    assert.equal(await s.eval("window.__b.el.classList.contains('out')"), true);
    await run(s, 'for (const t of window.__moving) clearInterval(t); return true;');
  });
});
