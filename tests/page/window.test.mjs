// The page in the real window: zelvo-e2e driven by WebKitWebDriver under its
// own Xvfb server. It boots against the native half (no mock), marks itself
// in-app, leaves room for the window buttons, shows a card, and screenshots
// of the window are saved in both themes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { SHOTS } from './lib/browser.mjs';
import { missing, windowForSuite } from './lib/window-app.mjs';

describe('page in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  // The whole X screen (the window with its native buttons) and the page alone.
  async function screenshots(name) {
    fs.mkdirSync(SHOTS, { recursive: true });
    const png = await app.s.cmd('GET', '/screenshot');
    fs.writeFileSync(path.join(SHOTS, `window-${name}-page.png`), Buffer.from(png, 'base64'));
    spawnSync('import', ['-display', app.display, '-window', 'root', path.join(SHOTS, `window-${name}.png`)]);
  }

  test('boots against the native half with in-app set and no mock', async () => {
    const state = await app.s.eval(`({
      inApp: document.documentElement.classList.contains('in-app'),
      mock: typeof window.JorvaMock,
      placeholders: document.querySelectorAll('.ico[data-i]').length,
      scripts: [...document.scripts].map((x) => x.getAttribute('src')).filter(Boolean),
    })`);
    assert.deepEqual(state, { inApp: true, mock: 'undefined', placeholders: 0, scripts: ['emoji-data.js', 'app.js'] });
    // A round trip through the page's own bridge.
    assert.deepEqual(await app.s.run("return api.call('e2e_echo', { text: 'through api' });"), { ok: true, value: 'through api' });
    assert.deepEqual(await app.s.run("return api.call('no_such_command');"), { ok: false, error: 'Command no_such_command not found' });
  });

  test('the brand button stays clear of the window buttons at 22, 22', async () => {
    const r = await app.s.eval(`(() => {
      const b = document.querySelector('#btn-settings').getBoundingClientRect();
      return { left: b.left, top: b.top, bottom: b.bottom };
    })()`);
    // The native buttons take about x 22..82, y 22..34. The in-app top bar keeps
    // them clear: the brand sits in the bar (106 px tall) and never under them.
    const overlapsButtons = r.left < 82 && r.top < 34;
    assert.ok(!overlapsButtons, JSON.stringify(r));
    assert.ok(r.left >= 22 && r.bottom <= 106, JSON.stringify(r));
  });

  test('a card is shown; screenshots in light and dark', async () => {
    await app.s.eval("(setTheme('light'), toast('Hello from zelvo', { sub: 'The page runs in its window.' }), true)");
    await new Promise((r) => setTimeout(r, 700));
    const card = await app.s.eval(`(() => {
      const n = document.querySelector('#toasts .note');
      const stack = document.querySelector('#toasts').getBoundingClientRect();
      return { title: n.querySelector('.note-title').textContent, right: Math.round(innerWidth - stack.right), visible: n.offsetWidth > 0 };
    })()`);
    assert.deepEqual(card, { title: 'Hello from zelvo', right: 22, visible: true });
    await screenshots('light');
    await app.s.eval("(setTheme('dark'), true)");
    assert.equal(await app.s.eval("getComputedStyle(document.documentElement).getPropertyValue('--bg').trim()"), '#121212');
    // Let the 0.3 s cross-fade finish before the pictures are taken.
    for (let i = 0; i < 50; i++) {
      if (await app.s.eval('getComputedStyle(document.body).backgroundColor') === 'rgb(18, 18, 18)') break;
      await new Promise((r) => setTimeout(r, 100));
    }
    await screenshots('dark');
    await app.s.eval("(setTheme('system'), true)");
  });

  test('Ctrl+/ typed on a German and a French keyboard opens the keyboard shortcuts', async () => {
    const xkb = (layout) => spawnSync('setxkbmap', ['-display', app.display, layout]);
    try {
      // "/" is Shift+7 on the German layout, Shift and the key right of ";" on the French one
      for (const [layout, keys] of [['de', 'ctrl+shift+7'], ['fr', 'ctrl+shift+colon']]) {
        assert.equal(xkb(layout).status, 0, layout);
        spawnSync('xdotool', ['key', keys], { env: { ...process.env, DISPLAY: app.display } });
        const deadline = Date.now() + 10_000;
        while (!(await app.s.eval("!!Settings.el && !!document.querySelector('.set-key-row')")) && Date.now() < deadline) {
          await new Promise((r) => setTimeout(r, 100));
        }
        assert.equal(await app.s.eval("!!Settings.el && !!document.querySelector('.set-key-row')"), true, layout);
        await app.s.eval('(Settings.close(), true)');
        await new Promise((r) => setTimeout(r, 300));
      }
    } finally {
      xkb('us');
    }
  });
});
