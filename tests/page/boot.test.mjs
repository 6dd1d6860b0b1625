// The page booting in Chromium: on the mock, against a stand-in shell, with a
// stored theme, with a workspace that cannot be read, and its screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

describe('boot', () => {
  test('boots on the mock in a plain browser', async () => {
    const { page, context, errors } = await h.open();
    const state = await page.evaluate(() => ({
      mock: typeof window.JorvaMock === 'object' && api.bridge === window.JorvaMock,
      inApp: document.documentElement.classList.contains('in-app'),
      placeholders: document.querySelectorAll('.ico[data-i]').length,
      icons: document.querySelectorAll('.ico svg').length,
      sortIco: !!document.querySelector('#sort-ico svg'),
      theme: currentTheme(),
      themeTitle: document.querySelector('#btn-theme').title,
      font: getComputedStyle(document.body).fontFamily,
    }));
    assert.deepEqual(state, {
      mock: true,
      inApp: false,
      placeholders: 0,
      icons: state.icons,
      sortIco: true,
      theme: 'light',
      themeTitle: 'Switch to dark mode (Ctrl+Shift+D)',
      font: state.font,
    });
    assert.ok(state.icons > 10);
    assert.match(state.font, /^Geist/);
    assert.ok(await page.evaluate(() => document.fonts.check('13px Geist')));
    assert.deepEqual(errors, []);
    await shot(page, 'boot-light');
    await context.close();
  });

  test('the stored dark theme is there before the first paint', async () => {
    const seen = () => {
      document.addEventListener('DOMContentLoaded', () => {
        window.__firstLook = {
          theme: document.documentElement.getAttribute('data-theme'),
          bg: getComputedStyle(document.body).backgroundColor,
        };
      });
    };
    const { page, context } = await h.open({ storage: { theme: 'dark' }, colorScheme: 'light', init: seen });
    assert.deepEqual(await page.evaluate(() => window.__firstLook), { theme: 'dark', bg: 'rgb(18, 18, 18)' });
    assert.equal(await page.evaluate(() => document.querySelector('#btn-theme').title), 'Switch to light mode (Ctrl+Shift+D)');
    await shot(page, 'boot-dark');
    await context.close();
  });

  test('the theme button switches and remembers; the system theme is followed while nothing is chosen', async () => {
    const { page, context } = await h.open({ colorScheme: 'dark' });
    const look = () => page.evaluate(() => ({
      attr: document.documentElement.getAttribute('data-theme'),
      stored: localStorage.getItem('theme'),
      current: currentTheme(),
      bg: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
      label: document.querySelector('#btn-theme').getAttribute('aria-label'),
    }));
    assert.deepEqual(await look(), { attr: null, stored: null, current: 'dark', bg: '#121212', label: 'Switch to light mode (Ctrl+Shift+D)' });
    await page.click('#btn-theme');
    assert.deepEqual(await look(), { attr: 'light', stored: 'light', current: 'light', bg: '#f8f8f6', label: 'Switch to dark mode (Ctrl+Shift+D)' });
    assert.ok(await page.evaluate(() => document.querySelector('#btn-theme .ico').classList.contains('theme-in')));
    await page.click('#btn-theme');
    assert.equal((await look()).stored, 'dark');
    await page.reload();
    await page.waitForFunction(() => document.querySelector('#btn-theme svg'));
    assert.equal((await look()).attr, 'dark');
    await page.evaluate(() => setTheme('system'));
    assert.deepEqual(await look(), { attr: null, stored: null, current: 'dark', bg: '#121212', label: 'Switch to light mode (Ctrl+Shift+D)' });
    // An explicit theme keeps applying when the system changes; the icon follows.
    await page.evaluate(() => setTheme('light'));
    await page.emulateMedia({ colorScheme: 'light' });
    assert.equal((await look()).current, 'light');
    await context.close();
  });

  test('inside the window: in-app is set, the mock is never loaded, calls go to the shell', async () => {
    const shell = () => {
      window.__calls = [];
      window.__ZELVO__ = {
        invoke: (cmd, args) => { window.__calls.push([cmd, args]); return Promise.resolve(null); },
        invokeRaw: () => Promise.resolve(null),
        listen: () => Promise.resolve(() => {}),
        version: '0.1.0',
      };
    };
    const { page, context, errors } = await h.open({ init: shell, storage: { 'app-icon': 'flower-dark' } });
    const requests = [];
    page.on('request', (r) => requests.push(r.url()));
    const state = await page.evaluate(() => ({
      inApp: document.documentElement.classList.contains('in-app'),
      mock: typeof window.JorvaMock,
      calls: window.__calls.filter((c) => c[0] === 'set_app_icon'),
      scripts: [...document.scripts].map((s) => s.getAttribute('src')).filter(Boolean),
    }));
    assert.deepEqual(state, {
      inApp: true,
      mock: 'undefined',
      calls: [['set_app_icon', { id: 'flower-dark', bundle: false }]],
      scripts: ['emoji-data.js', 'app.js'],
    });
    // The brand button leaves room for the window buttons at 22, 22.
    const left = await page.evaluate(() => document.querySelector('#btn-settings').getBoundingClientRect().left);
    assert.ok(left >= 80, String(left));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the default application icon is not sent at boot', async () => {
    const spy = () => {
      window.__iconCalls = [];
      window.__mockReady = (m) => m.override('set_app_icon', (args) => { window.__iconCalls.push(args); });
    };
    for (const storage of [{}, { 'app-icon': 'default' }]) {
      const { page, context } = await h.open({ init: spy, storage });
      await page.waitForTimeout(100);
      assert.deepEqual(await page.evaluate(() => window.__iconCalls), []);
      await context.close();
    }
    const { page, context } = await h.open({ init: spy, storage: { 'app-icon': 'blur' } });
    await page.waitForFunction(() => window.__iconCalls.length);
    assert.deepEqual(await page.evaluate(() => window.__iconCalls), [{ id: 'blur', bundle: false }]);
    await context.close();
  });

  test('the first view\'s saves are asked for alongside the counts, and drawn only after them', async () => {
    const slowCounts = () => {
      window.__log = [];
      window.__mockReady = (m) => {
        const call = m.call.bind(m);
        m.call = async (cmd, args) => {
          if (cmd === 'list_items') window.__log.push('list_items');
          if (cmd !== 'counts') return call(cmd, args);
          window.__log.push('counts asked');
          await new Promise((resolve) => { window.__answerCounts = resolve; });
          window.__log.push('counts answered');
          return call(cmd, args);
        };
      };
    };
    const { page, context, errors } = await h.open({ init: slowCounts });
    await page.waitForFunction(() => window.__log.includes('list_items') && window.__answerCounts);
    await page.waitForTimeout(150);
    // The listing has answered by now, but the grid waits for the counts and lists.
    assert.equal(await page.locator('#view .tile').count(), 0);
    await page.evaluate(() => window.__answerCounts());
    await page.waitForSelector('#view .tile');
    assert.deepEqual(await page.evaluate(() => window.__log), ['list_items', 'counts asked', 'counts answered']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a workspace that cannot be read shows the chrome and one card for ten seconds', async () => {
    // The counts are the first thing boot asks for; make them fail.
    const failing = () => {
      window.__mockReady = (m) => m.override('counts', () => { throw new Error('database disk image is malformed'); });
      if (typeof window.refreshMeta !== 'function') window.refreshMeta = () => api.call('counts');
    };
    const { page, context } = await h.open({ init: failing, clock: true });
    // Move the clock in small steps until the card is there.
    while (!(await page.$('.note'))) await page.clock.runFor(100);
    const card = await page.evaluate(() => {
      const n = document.querySelector('.note');
      return {
        count: document.querySelectorAll('.note').length,
        title: n.querySelector('.note-title').textContent,
        sub: n.querySelector('.note-sub').textContent,
        plain: n.classList.contains('plain'),
        tile: !!n.querySelector('.note-tile'),
      };
    });
    assert.deepEqual(card, {
      count: 1,
      title: 'Couldn’t read this workspace',
      sub: 'Some of its data can’t be opened. Restart zelvo and try again.',
      plain: true,
      tile: false,
    });
    assert.ok(await page.isVisible('#segments'));
    await page.clock.runFor(9850);
    assert.equal(await page.locator('.note:not(.out)').count(), 1);
    await page.clock.runFor(200);
    assert.equal(await page.locator('.note:not(.out)').count(), 0);
    await context.close();
  });

  test('a stray file drop never navigates the page away', async () => {
    const { page, context } = await h.open();
    const prevented = await page.evaluate(() => {
      const ev = (type) => {
        const e = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() });
        document.querySelector('#view').dispatchEvent(e);
        return e.defaultPrevented;
      };
      return [ev('dragover'), ev('drop')];
    });
    assert.deepEqual(prevented, [true, true]);
    await context.close();
  });
});

describe('mock in the browser', () => {
  test('draws its pictures and refuses what it does not answer', async () => {
    const { page, context } = await h.open();
    const r = await page.evaluate(async () => {
      const [it] = await api.call('list_items', { query: { view: 'all' } });
      const img = new Image();
      img.src = api.thumb(it);
      await img.decode();
      let err = null;
      try { await api.call('link_preview', { url: 'https://x.example/' }); } catch (e) { err = e.message; }
      return { src: api.thumb(it).slice(0, 23), w: img.naturalWidth, expected: Math.round(it.width / 4), cover: api.cover(it.id + '.jpg') === api.thumb(it), err };
    });
    assert.deepEqual(r, { src: 'data:image/jpeg;base64,', w: r.expected, expected: r.expected, cover: true, err: 'mock: unknown command link_preview' });
    await context.close();
  });
});

describe('sounds', () => {
  test('outside the window every sound plays through an audio element, and never when turned off', async () => {
    const spy = () => {
      window.__soundCalls = [];
      window.__mockReady = (m) => {
        m.override('sound_load', (a) => { window.__soundCalls.push(['sound_load', a.name]); });
        m.override('sound_play', (a) => { window.__soundCalls.push(['sound_play', a.name]); });
      };
    };
    const { page, context } = await h.open({ init: spy });
    await page.waitForTimeout(1700);
    const on = await page.evaluate(() => {
      Sound.play('delete');
      Sound.play('delete');
      return { calls: window.__soundCalls, els: [...Sound.els.keys()], src: Sound.els.get('delete').src, ready: Sound.ready.size };
    });
    assert.deepEqual(on.calls, []);
    assert.deepEqual(on.els, ['delete']);
    assert.match(on.src, /\/assets\/sounds\/delete\.wav$/);
    assert.equal(on.ready, 0);
    const off = await page.evaluate(() => {
      Sound.on = false;
      Sound.play('add');
      showError('boom');
      return { stored: localStorage.getItem('sound-fx'), els: [...Sound.els.keys()], on: Sound.on };
    });
    assert.deepEqual(off, { stored: '0', els: ['delete'], on: false });
    await context.close();
  });

  test('inside the window the sounds are handed over once and then played natively', async () => {
    const shell = () => {
      window.__calls = [];
      window.__ZELVO__ = {
        invoke: (cmd, args) => { window.__calls.push([cmd, args && args.name, args && args.wav ? args.wav.length : null]); return Promise.resolve(null); },
        invokeRaw: () => Promise.resolve(null),
        listen: () => Promise.resolve(() => {}),
        version: '0.1.0',
      };
    };
    const { page, context } = await h.open({ init: shell });
    // Looked for on a timer, not on frames, which a busy machine may not draw for seconds.
    await page.waitForFunction(() => Sound.ready.size === 6, null, { timeout: 10000, polling: 50 });
    const calls = await page.evaluate(() => { Sound.play('add'); return window.__calls.filter((c) => c[0].startsWith('sound_')); });
    assert.deepEqual(calls.map((c) => c[1]), ['delete', 'empty', 'add', 'keep', 'complete', 'error', 'add']);
    assert.ok(calls.slice(0, 6).every((c) => c[0] === 'sound_load' && c[2] > 44));
    assert.deepEqual(calls[6], ['sound_play', 'add', null]);
    await context.close();
  });
});
