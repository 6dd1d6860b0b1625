// Notification cards in Chromium: stacking, timing, hover, tiles, progress,
// actions, and outside text kept as text.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
before(async () => {
  h = await startPage();
  ({ page, context } = await h.open());
  // Timers run only when a test moves the clock on.
  await page.clock.install();
  await page.clock.pauseAt(new Date('2031-01-01T00:00:00Z'));
});
after(async () => {
  await context.close();
  await h.close();
});
beforeEach(async () => {
  await page.mouse.move(5, 300);
  await page.evaluate(() => { document.querySelector('#toasts').textContent = ''; });
});

const cards = () => page.evaluate(() => [...document.querySelectorAll('#toasts .note')].map((n) => ({
  title: n.querySelector('.note-title').textContent,
  out: n.classList.contains('out'),
})));

describe('cards', () => {
  test('the newest card sits lowest', async () => {
    await page.evaluate(() => { toast('First'); toast('Second'); toast('Third'); });
    const ys = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.note')]
      .map((n) => [n.querySelector('.note-title').textContent, n.getBoundingClientRect().top])));
    assert.ok(ys.Third > ys.Second && ys.Second > ys.First, JSON.stringify(ys));
    assert.deepEqual((await cards()).map((c) => c.title), ['Third', 'Second', 'First']);
  });

  test('a toast leaves after 3.8 s, a card after 4.2 s, and is gone 320 ms later', async () => {
    await page.evaluate(() => { toast('Short'); notify({ title: 'Card' }); });
    await page.clock.runFor(3700);
    assert.deepEqual(await cards(), [{ title: 'Card', out: false }, { title: 'Short', out: false }]);
    await page.clock.runFor(200);
    assert.deepEqual(await cards(), [{ title: 'Card', out: false }, { title: 'Short', out: true }]);
    await page.clock.runFor(400);
    assert.deepEqual(await cards(), [{ title: 'Card', out: true }]);
    await page.clock.runFor(400);
    assert.deepEqual(await cards(), []);
  });

  test('timeout 0 stays until an update gives it a time', async () => {
    await page.evaluate(() => { window.__h = notify({ title: 'Adding 4 saves…', timeout: 0 }); });
    await page.clock.runFor(120000);
    assert.deepEqual(await cards(), [{ title: 'Adding 4 saves…', out: false }]);
    await page.evaluate(() => window.__h.update({ title: 'Added 4 saves', timeout: 1000 }));
    await page.clock.runFor(900);
    assert.deepEqual(await cards(), [{ title: 'Added 4 saves', out: false }]);
    await page.clock.runFor(450);
    assert.deepEqual(await cards(), []);
  });

  test('hovering holds a card; leaving gives it half its time, at least 1.8 s', async () => {
    await page.evaluate(() => { notify({ title: 'Hover me' }); });
    // The entrance animation runs on real time: its end is waited for, so the
    // card is measured where it comes to rest.
    await page.waitForFunction(() => document.querySelector('.note').getAnimations().length === 0);
    const box = await page.locator('.note').boundingBox();
    const over = () => page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await over();
    await page.clock.runFor(60000);
    assert.deepEqual(await cards(), [{ title: 'Hover me', out: false }]);
    await page.mouse.move(5, 300);
    await page.clock.runFor(2050);
    assert.deepEqual(await cards(), [{ title: 'Hover me', out: false }]);
    await over();
    await page.clock.runFor(10000);
    await page.mouse.move(5, 300);
    await page.clock.runFor(1750);
    assert.deepEqual(await cards(), [{ title: 'Hover me', out: false }]);
    await page.clock.runFor(100);
    assert.deepEqual(await cards(), [{ title: 'Hover me', out: true }]);
  });

  test('tiles: a fanned pair, art, the error glyph, no tile', async () => {
    const tiles = await page.evaluate(() => {
      const a = api.thumb({ id: 'mock-1' });
      const b = api.thumb({ id: 'mock-2' });
      const c = api.thumb({ id: 'mock-3' });
      const look = (handle) => {
        const t = handle.el.querySelector('.note-tile');
        if (!t) return { tile: false, plain: handle.el.classList.contains('plain') };
        return {
          cls: t.className,
          imgs: [...t.querySelectorAll('img')].map((i) => i.getAttribute('src')).map((s) => (s === a ? 'a' : s === b ? 'b' : s)),
          svg: t.querySelector('svg') ? t.querySelector('svg').getAttribute('class') : null,
        };
      };
      return {
        pair: look(notify({ title: 'two', thumbs: [a, b, c], timeout: 0 })),
        one: look(notify({ title: 'one', thumbs: [b], timeout: 0 })),
        bin: look(notify({ title: 'bin', art: 'binFull', timeout: 0 })),
        folder: look(notify({ title: 'folder', art: 'folder', timeout: 0 })),
        sheet: look(notify({ title: 'sheet', art: 'sheet:IMAGE', timeout: 0 })),
        error: look(notify({ title: 'error', art: 'binFull', error: true, timeout: 0 })),
        glyph: look(notify({ title: 'glyph', glyph: 'trash', timeout: 0 })),
        none: look(notify({ title: 'none', art: 'none', timeout: 0 })),
      };
    });
    // The first address is drawn last, so it lies on top.
    assert.deepEqual(tiles.pair, { cls: 'note-tile stack', imgs: ['b', 'a'], svg: null });
    assert.deepEqual(tiles.one, { cls: 'note-tile', imgs: ['b'], svg: null });
    assert.deepEqual(tiles.bin, { cls: 'note-tile art', imgs: ['assets/bin-full.png'], svg: null });
    assert.deepEqual(tiles.folder, { cls: 'note-tile art', imgs: [], svg: 'art-folder' });
    assert.deepEqual(tiles.sheet, { cls: 'note-tile art', imgs: [], svg: 'art-sheet' });
    assert.deepEqual(tiles.error, { cls: 'note-tile glyph', imgs: [], svg: null });
    assert.deepEqual(tiles.glyph, { cls: 'note-tile glyph', imgs: [], svg: null });
    assert.deepEqual(tiles.none, { tile: false, plain: true });
    const bins = await page.evaluate(async () => {
      const imgs = [...document.querySelectorAll('.note-tile.art img')];
      await Promise.all(imgs.map((i) => i.decode()));
      return imgs.map((i) => [i.naturalWidth, i.naturalHeight, i.offsetHeight]);
    });
    assert.deepEqual(bins, [[106, 132, 40]]);
    const sheetLabel = await page.evaluate(() => document.querySelector('.art-sheet text').textContent);
    assert.equal(sheetLabel, 'IMAGE');
  });

  test('progress: a percentage in place of the time and a bar of that width', async () => {
    const r = await page.evaluate(() => {
      const p = notify({ title: 'Downloading', progress: 0.2, percent: true, timeout: 0 });
      p.update({ progress: 0.5 });
      const q = notify({ title: 'Adding', progress: 0.25, timeout: 0 });
      const bar = p.el.querySelector('.note-bar');
      return {
        time: p.el.querySelector('.note-time').textContent,
        ratio: Math.round(bar.querySelector('i').getBoundingClientRect().width / bar.getBoundingClientRect().width * 100),
        quiet: q.el.querySelector('.note-time').textContent,
      };
    });
    assert.deepEqual(r, { time: '50%', ratio: 50, quiet: '' });
  });

  test('the time reads "just now", then minutes', async () => {
    await page.evaluate(() => { window.__t = notify({ title: 'Old', timeout: 0 }); });
    assert.equal(await page.textContent('.note-time'), 'just now');
    await page.clock.runFor(44000);
    await page.evaluate(() => window.__t.update({}));
    assert.equal(await page.textContent('.note-time'), 'just now');
    await page.clock.runFor(136000);
    await page.evaluate(() => window.__t.update({}));
    assert.equal(await page.textContent('.note-time'), '3m ago');
  });

  test('an action runs and closes its card at once; the cross closes it', async () => {
    await page.evaluate(() => {
      window.__undone = 0;
      toast('Moved 2 saves to Trash', { art: 'binFull', action: { label: 'Undo', fn: () => { window.__undone += 1; } } });
      toast('Other');
    });
    await page.click('.note-btn.primary');
    assert.equal(await page.evaluate(() => window.__undone), 1);
    assert.deepEqual(await cards(), [{ title: 'Other', out: false }, { title: 'Moved 2 saves to Trash', out: true }]);
    await page.click('.note:not(.out) .note-x');
    assert.deepEqual((await cards()).map((c) => c.out), [true, true]);
  });

  test('outside text in titles, lines and actions stays text', async () => {
    const hostile = '<img src=x onerror="window.__pwned=1">';
    await page.evaluate((t) => {
      toast(t, { sub: t, action: { label: t, fn() {} } });
      showError('<img src=y onerror="window.__pwned=2">.jpg: failed to decode', 'Couldn’t add “' + t + '”');
      notify({ title: 'x', thumbs: ['javascript:window.__pwned=3', 'file:///etc/passwd'], timeout: 0 });
    }, hostile);
    await page.clock.runFor(50);
    const r = await page.evaluate(() => ({
      pwned: window.__pwned,
      imgs: [...document.querySelectorAll('#toasts img')].map((i) => i.getAttribute('src')),
      titles: [...document.querySelectorAll('.note-title')].map((n) => n.textContent),
      sub: document.querySelector('.note:last-child .note-sub').textContent,
    }));
    assert.equal(r.pwned, undefined);
    assert.deepEqual(r.imgs, ['', '']);
    assert.deepEqual(r.titles, ['x', 'Couldn’t add “' + hostile + '”', hostile]);
    assert.equal(r.sub, hostile);
  });

  test('the stack rises over the add button, and stays down under a dialog', async () => {
    // Where the stack's edge is headed, without its 0.4 s move.
    await page.addStyleTag({ content: '#toasts { transition: none !important; }' });
    const bottom = () => page.evaluate(() => getComputedStyle(document.querySelector('#toasts')).bottom);
    assert.equal(await bottom(), '92px');
    await page.evaluate(() => document.querySelector('#fab').classList.add('away'));
    assert.equal(await bottom(), '22px');
    await page.evaluate(() => { document.querySelector('#fab').classList.remove('away'); askText({ title: 'Name' }); });
    assert.equal(await bottom(), '22px');
    await page.keyboard.press('Escape');
    await page.clock.runFor(300);
    assert.equal(await bottom(), '92px');
  });

  test('the stack stays down for the selection bar and the settings window, and moves left of the details panel', async () => {
    const r = await openGallery(h);
    const p = r.page;
    // its bottom edge moves in 0.4 s; below, only where it is headed counts
    const moves = await p.evaluate(() => {
      const cs = getComputedStyle(document.querySelector('#toasts'));
      const props = cs.transitionProperty.split(', ');
      return cs.transitionDuration.split(', ')[props.indexOf('bottom')];
    });
    assert.equal(moves, '0.4s');
    await p.addStyleTag({ content: '#toasts { transition: none !important; }' });
    const place = () => p.evaluate(() => {
      const cs = getComputedStyle(document.querySelector('#toasts'));
      return cs.right + ' ' + cs.bottom;
    });
    assert.equal(await place(), '22px 92px');
    // the selection bar: the add button shrinks away for it
    await p.evaluate(() => toggleSelect(S.items[0].id));
    assert.equal(await place(), '22px 22px');
    await p.evaluate(() => clearSelection());
    assert.equal(await place(), '22px 92px');
    // the settings window, while it is shown
    await p.evaluate(() => Settings.open('general'));
    assert.equal(await place(), '22px 22px');
    await p.evaluate(() => Settings.close());
    await p.waitForFunction(() => !document.querySelector('.set-backdrop'));
    assert.equal(await place(), '22px 92px');
    // the viewer's details panel: beside it, down in the corner; without it, as in the gallery
    await p.evaluate(() => { store.set('panel', '1'); Viewer.showPanel = true; openFromGrid(S.items[1].id); });
    assert.equal(await place(), '372px 22px');
    await p.evaluate(() => Viewer.togglePanel());
    assert.equal(await place(), '22px 92px');
    await p.evaluate(() => Viewer.togglePanel());
    assert.equal(await place(), '372px 22px');
    await p.evaluate(() => Viewer.close(true));
    assert.equal(await place(), '22px 92px');
    assert.deepEqual(r.errors, []);
    await r.context.close();
  });

  test('screenshots of a stack of cards in both themes', async () => {
    await page.evaluate(() => {
      const a = api.thumb({ id: 'mock-4' });
      const b = api.thumb({ id: 'mock-5' });
      notify({ title: 'Added 3 saves', sub: 'To “Concepts”', thumbs: [a, b], actions: [{ label: 'Undo', fn() {}, primary: true }], timeout: 0 });
      notify({ title: 'Moved 2 saves to Trash', art: 'binFull', actions: [{ label: 'Undo', fn() {}, primary: true }], timeout: 0 });
      notify({ title: 'Downloading image', sub: 'photo.jpg', art: 'sheet:IMAGE', progress: 0.62, percent: true, timeout: 0 });
      notify({ title: 'Emptied Trash', art: 'binEmpty', timeout: 0 });
      showError('No space left on device (os error 28)', 'Couldn’t save the change');
    });
    await page.waitForTimeout(700);
    await shot(page, 'cards-light');
    await page.evaluate(() => setTheme('dark'));
    await page.waitForTimeout(400); // the colours cross-fade in real time
    await shot(page, 'cards-dark');
    await page.evaluate(() => setTheme('light'));
  });
});
