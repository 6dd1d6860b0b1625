// Settings and the clipboard link card in the real window, against the native
// half: workspaces created, renamed, switched and deleted from the sheet (each
// keeps its own saves), the app icon, the trash sweep on the real database,
// and a link copied to the real clipboard and served from 127.0.0.1.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { missing, pause, restartsForSuite, rows, run, screenshot, sql, until, windowForSuite, xdo } from './lib/window-app.mjs';

const libs = (s) => run(s, "return (await window.__ZELVO__.invoke('list_libraries')).map((l) => [l.name, l.count, l.current]);");
// Sets a field's text and sends a key to it, as typing would end.
const typeInto = (s, sel, text, key) => run(s, `
  const f = document.querySelector(args[0]);
  f.value = args[1];
  f.dispatchEvent(new Event('input', { bubbles: true }));
  f.dispatchEvent(new KeyboardEvent('keydown', { key: args[2], bubbles: true, cancelable: true }));
  return true;`, sel, text, key);
const click = (s, sel) => run(s, 'document.querySelector(args[0]).click(); return true;', sel);
// The open sheet's page: one closed just before fades out for a moment and
// may still be in the page, showing the same page.
const shown = (s, page) => until(s, `!!Settings.body && Settings.body.dataset.page === '${page}'`);

describe('settings in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('workspaces from the sheet: create, rename, switch and delete, each with its own saves', async () => {
    const { s, home } = app;
    const folder = path.join(home.root, 'pictures');
    fs.mkdirSync(folder, { recursive: true });
    for (const f of ['empty-1.jpg', 'empty-2.jpg']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    await run(s, "await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] }); await refreshAll(); return true;", folder);
    const first = (await libs(s))[0];
    assert.equal(first[1], 2);

    await click(s, '#btn-settings');
    await until(s, "!!document.querySelector('#menu .menu-item')");
    await run(s, "[...document.querySelectorAll('#menu .menu-item')].find((b) => b.textContent === 'Settings').click(); return true;");
    await shown(s, 'general');
    assert.equal(await s.eval("document.querySelector('.set-lib.current .set-lib-label').textContent"), first[0]);
    await screenshot(s, 'window-settings-workspaces');

    // Create: the dialog, then the new workspace is current and empty.
    await click(s, '.set-page [data-act="create"]');
    await until(s, "!!document.querySelector('#modal .dialog-field')");
    await typeInto(s, '#modal .dialog-field', 'Second space', 'Enter');
    await until(s, "document.querySelector('.set-lib.current .set-lib-label')?.textContent === 'Second space'");
    assert.deepEqual(await libs(s), [[first[0], 2, false], ['Second space', 0, true]]);

    // Rename it in place.
    await click(s, '.set-lib.current [data-act="rename"]');
    await typeInto(s, '.set-rename', '  Moodboards ', 'Enter');
    await until(s, "document.querySelector('.set-lib.current .set-lib-label')?.textContent === 'Moodboards'");
    assert.deepEqual(await libs(s), [[first[0], 2, false], ['Moodboards', 0, true]]);
    assert.equal(await s.eval('S.items.length'), 0);

    // Open the first again: its two saves are there; then delete the second.
    await click(s, '.set-lib:not(.current) [data-act="open"]');
    await until(s, `document.querySelector('.set-lib.current .set-lib-label')?.textContent === ${JSON.stringify(first[0])}`);
    await until(s, 'S.items.length === 2');
    assert.deepEqual(await libs(s), [[first[0], 2, true], ['Moodboards', 0, false]]);
    await click(s, '.set-lib:not(.current) [data-act="delete"]');
    await until(s, "!!document.querySelector('#modal .dialog-btn.confirm')");
    assert.equal(await s.eval("document.querySelector('#modal .dialog-title').textContent"), 'Delete “Moodboards”?');
    await click(s, '#modal .dialog-btn.confirm');
    await until(s, "document.querySelectorAll('.set-lib').length === 1");
    assert.deepEqual(await libs(s), [[first[0], 2, true]]);
    await run(s, 'Settings.close(); return true;');
  });

  test('the trash sweep deletes, in the database, only saves trashed before the cut-off', async () => {
    const { s } = app;
    const ids = await run(s, 'return S.items.map((it) => it.id).sort((a, b) => a - b);');
    await run(s, "await window.__ZELVO__.invoke('trash_items', { ids: args[0] }); return true;", ids);
    const DAY = 86400000;
    const now = Date.now();
    await sql(s, `UPDATE items SET deleted_at = ${now - 8 * DAY} WHERE id = '${ids[0]}'`);
    await sql(s, `UPDATE items SET deleted_at = ${now - 6 * DAY} WHERE id = '${ids[1]}'`);
    const n = await run(s, "trashDaysKept.set('7'); return sweepTrash();");
    assert.equal(n, 1);
    assert.deepEqual(await rows(s, 'SELECT id FROM items ORDER BY id'), [{ id: ids[1] }]);
    // "Never" sweeps nothing.
    assert.equal(await run(s, "trashDaysKept.set('0'); return sweepTrash();"), 0);
    assert.deepEqual(await rows(s, 'SELECT id FROM items ORDER BY id'), [{ id: ids[1] }]);
  });

  test('the app icon is chosen on the Appearance page and stored', async () => {
    const { s } = app;
    await run(s, "await Settings.open('appearance'); return true;");
    await shown(s, 'appearance');
    await until(s, "[...document.querySelectorAll('.set-appicon img')].every((i) => i.complete && i.naturalWidth === 192)");
    await click(s, '.set-appicon[data-icon="text-dark"]');
    assert.equal(await s.eval("localStorage.getItem('app-icon')"), 'text-dark');
    await pause(300);
    // The window's icon is set through the native command; the page is still well.
    assert.equal(await s.eval("document.querySelector('.set-appicon.on span').textContent"), 'Ink');
    await screenshot(s, 'window-settings-appearance');
    await click(s, '.set-appicon[data-icon="default"]');
    assert.equal(await s.eval("localStorage.getItem('app-icon')"), null);
    await run(s, 'Settings.close(); return true;');
  });

  test('a colour scheme picked cross-fades the window over 0.4 s', async () => {
    const { s } = app;
    // The sheet closed by the test before is still fading out, on this page
    // too and ahead in the document: the choice is made on the open one.
    await run(s, "await Settings.open('appearance'); return true;");
    await shown(s, 'appearance');
    assert.equal(await s.eval("typeof document.startViewTransition"), 'function');
    await run(s, `const start = document.startViewTransition.bind(document);
      document.startViewTransition = (fn) => { window.__vt = start(fn); return window.__vt; };
      Settings.body.querySelector('.set-theme[data-mode="dark"]').click(); return true;`);
    const fades = await run(s, `await window.__vt.ready;
      return [...new Set(document.documentElement.getAnimations({ subtree: true })
        .filter((a) => /view-transition-(old|new)\\(root\\)/.test(a.effect.pseudoElement || ''))
        .map((a) => a.effect.pseudoElement + ' ' + a.effect.getComputedTiming().duration))].sort();`);
    assert.deepEqual(fades, ['::view-transition-new(root) 400', '::view-transition-old(root) 400']);
    await pause(150);
    await screenshot(s, 'window-theme-cross-fade');
    await run(s, "await window.__vt.finished; document.querySelector('.set-theme[data-mode=\"system\"]').click(); await window.__vt.finished; Settings.close(); return true;");
  });

  test('the Rediscover page opened over a plan beyond its limits stores nothing and shows no notice', async () => {
    const { s } = app;
    const stored = '{"kind":"every","n":100000,"unit":"month"}';
    await run(s, "localStorage.setItem('rd-plan', args[0]); await Settings.open('rediscover'); return true;", stored);
    await shown(s, 'rediscover');
    const page = await s.eval(`({ plan: localStorage.getItem('rd-plan'), label: document.querySelector('.set-page [data-act="plan"]').textContent,
      err: document.querySelector('.set-err').hidden ? '' : document.querySelector('.set-err').textContent })`);
    assert.deepEqual(page, { plan: stored, label: 'Every 100000 months', err: '' });
    await run(s, "localStorage.removeItem('rd-plan'); Settings.close(); return true;");
  });

  test('a link copied to the clipboard, served on 127.0.0.1, is offered with its page’s title and picture', async () => {
    const { s } = app;
    const png = fs.readFileSync(path.join(ROOT, 'ui', 'assets', 'app-icons', 'blur.png'));
    const asked = [];
    const server = http.createServer((req, res) => {
      asked.push(req.url);
      if (req.url === '/pic.png') {
        res.writeHead(200, { 'content-type': 'image/png' }).end(png);
        return;
      }
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(`<!doctype html><html><head>
        <title>Fallback</title>
        <meta property="og:title" content="&lt;img src=x onerror=&quot;window.__pwn=1&quot;&gt; Lamp">
        <meta property="og:image" content="http://127.0.0.1:${server.address().port}/pic.png"></head><body>hi</body></html>`);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const link = `http://127.0.0.1:${server.address().port}/lamp`;
    try {
      await run(s, "await window.__ZELVO__.invoke('copy_text', { text: args[0] }); return true;", link);
      // The window must have focus, as when the user comes back to it.
      const win = xdo('search', '--name', '^zelvo$').trim().split('\n')[0];
      try { xdo('windowfocus', '--sync', win); } catch (e) { /* no window manager: focus as it is */ }
      await until(s, 'document.hasFocus()', 10_000);
      await run(s, 'await ClipOffer.check(); return true;');
      await until(s, "!!document.querySelector('.clip-offer')", 20_000);
      await until(s, "document.querySelector('.clip-offer .co-thumb img')?.complete || document.querySelector('.co-thumb.none')", 10_000);
      const c = await s.eval(`(() => {
        const c = document.querySelector('.clip-offer');
        const img = c.querySelector('.co-thumb img');
        return { title: c.querySelector('.co-title').textContent, site: c.querySelector('.co-site').textContent,
          img: img && img.getAttribute('src'), loaded: img && img.naturalWidth, markup: c.querySelectorAll('.co-title *').length };
      })()`);
      assert.deepEqual([c.title, c.markup], ['<img src=x onerror="window.__pwn=1"> Lamp', 0]);
      // The native preview fetched the page's picture and hands it over as a
      // data: URL, so the card shows it without a request of its own.
      assert.deepEqual([c.img && c.img.slice(0, 22), c.loaded], ['data:image/png;base64,', 192], 'server asked for: ' + asked.join(' '));
      assert.match(c.site, /^127\.0\.0\.1/);
      assert.ok(asked.includes('/lamp') && asked.includes('/pic.png'), asked.join(' '));
      assert.equal(await s.eval("localStorage.getItem('clip-offered')"), link);
      await pause(500);
      await screenshot(s, 'window-clip-offer');
      // The sub-line's text sits 4 px up into the head's box.
      assert.equal(await s.eval(`(() => {
        const c = document.querySelector('.clip-offer');
        const head = c.querySelector('.co-head');
        const sub = c.querySelector('.co-sub');
        return sub.offsetTop + parseFloat(getComputedStyle(sub).paddingTop) - (head.offsetTop + head.offsetHeight);
      })()`), -4);
      // The same link again: no second card.
      await run(s, 'ClipOffer.hide(); await new Promise((r) => setTimeout(r, 300)); await ClipOffer.check(); return true;');
      assert.equal(await s.eval("!!document.querySelector('.clip-offer')"), false);
      assert.equal(await s.eval('window.__pwn'), null);
    } finally {
      server.close();
    }
  });
});

// Starts that follow each other in one home folder, as a user quits and comes
// back: what the page keeps, and the desktop's colour preference.
describe('settings across restarts of the real window', { skip: missing }, () => {
  const win = restartsForSuite();
  const home = () => win.home();
  const start = (h, fn) => win.harness.withApp(h, async (s) => {
    await until(s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller')");
    await s.cmd('POST', '/timeouts', { script: 120_000 });
    return fn(s);
  });
  const open = async (s, page) => {
    await run(s, 'await Settings.open(args[0]); return true;', page);
    await shown(s, page);
  };
  const on = (s, sel, key) => s.eval(`document.querySelector(${JSON.stringify(sel)})?.dataset.${key} ?? null`);
  // GTK's own settings file: what a desktop's dark or light choice writes.
  const desktop = (h, dark) => {
    const dir = path.join(h.env.XDG_CONFIG_HOME, 'gtk-3.0');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'settings.ini'), `[Settings]\ngtk-application-prefer-dark-theme=${dark ? 1 : 0}\n`);
  };
  const scheme = (s) => s.eval(`({ theme: document.documentElement.getAttribute('data-theme'), now: currentTheme(),
    system: matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light', stored: localStorage.getItem('theme') })`);

  test('the app icon chosen on the Appearance page is the one chosen after a restart, and so is the default', async () => {
    const h = home();
    try {
      await start(h, async (s) => {
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-appicon.on', 'icon'), 'default');
        await click(s, '.set-appicon[data-icon="text-dark"]');
        assert.equal(await s.eval("localStorage.getItem('app-icon')"), 'text-dark');
        await pause(300);
      });
      await start(h, async (s) => {
        assert.equal(await s.eval('AppIcon.current()'), 'text-dark');
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-appicon.on', 'icon'), 'text-dark');
        assert.equal(await s.eval("document.querySelector('.set-appicon.on span').textContent"), 'Ink');
        await click(s, '.set-appicon[data-icon="default"]');
        await pause(300);
      });
      await start(h, async (s) => {
        assert.equal(await s.eval("localStorage.getItem('app-icon')"), null);
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-appicon.on', 'icon'), 'default');
      });
    } finally {
      h.cleanup();
    }
  });

  test('"Match system" follows the desktop’s dark or light preference; a scheme chosen instead holds across a restart', async () => {
    const h = home();
    desktop(h, true);
    try {
      await start(h, async (s) => {
        assert.deepEqual(await scheme(s), { theme: null, now: 'dark', system: 'dark', stored: null });
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-theme.on', 'mode'), 'system');
        await screenshot(s, 'window-settings-appearance-system-dark');
        await click(s, '.set-theme[data-mode="light"]');
        await until(s, "document.documentElement.getAttribute('data-theme') === 'light'");
      });
      await start(h, async (s) => {
        assert.deepEqual(await scheme(s), { theme: 'light', now: 'light', system: 'dark', stored: 'light' });
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-theme.on', 'mode'), 'light');
        await click(s, '.set-theme[data-mode="system"]');
        await until(s, "!document.documentElement.hasAttribute('data-theme')");
        assert.deepEqual(await scheme(s), { theme: null, now: 'dark', system: 'dark', stored: null });
      });
      desktop(h, false);
      await start(h, async (s) => {
        assert.deepEqual(await scheme(s), { theme: null, now: 'light', system: 'light', stored: null });
        await open(s, 'appearance');
        assert.equal(await on(s, '.set-theme.on', 'mode'), 'system');
      });
    } finally {
      h.cleanup();
    }
  });
});
