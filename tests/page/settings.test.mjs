// The settings window in Chromium, on the mock: the sheet and its pages
// (workspaces, storage and the trash sweep, appearance, sounds, rediscover,
// tags, shortcuts), their messages and their failures.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { showPage } from './lib/settings-page.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const texts = (page, sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.trim()));
const noteTitles = (page) => texts(page, '.note-title');
// Every card title from now on, whether or not it is still on screen.
const recordToasts = (page) => page.evaluate(() => {
  window.__toasts = [];
  const orig = window.toast;
  window.toast = (m, o) => { window.__toasts.push(m); return orig(m, o); };
});
const toastsSeen = (page) => page.evaluate(() => window.__toasts);
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe('the sheet', () => {
  test('opening, switching pages, quick switches, Escape and the gear menu', async () => {
    const { page, errors } = await openGallery(h);
    await page.click('#btn-settings');
    await page.click('#menu .menu-item:has-text("Settings")');
    await page.waitForSelector('.set-page[data-page="general"]');
    assert.deepEqual(await texts(page, '.set-nav-row'),
      ['Workspaces', 'Tags', 'Storage and data', 'Appearance', 'Sounds', 'Rediscover', 'Keyboard shortcuts', 'Updates', 'About']);
    assert.deepEqual(await texts(page, '.set-group'), ['Workspace', 'App']);
    assert.equal(await page.$$eval('.set-rule', (r) => r.length), 2);
    assert.equal(await page.textContent('.set-nav-row.active'), 'Workspaces');

    // Opening again switches the page inside the same sheet.
    const sheet = await page.$('.set-backdrop');
    await showPage(page, 'about');
    assert.equal(await page.$$eval('.set-backdrop', (b) => b.length), 1);
    assert.equal(await sheet.evaluate((el) => el.isConnected), true);
    assert.match(await page.textContent('.set-about'), /^zelvoVersion 0\.1\.0$/);

    // A slow page asked for first never replaces the one asked for after it.
    await page.evaluate(() => {
      window.__statsAnswered = false;
      JorvaMock.override('library_stats', () => new Promise((r) => setTimeout(() => {
        r({ images: 1, thumbs: 1, total: 2 });
        // A task later, once all that waited for the answer has run.
        setTimeout(() => { window.__statsAnswered = true; });
      }, 300)));
    });
    await page.evaluate(() => { Settings.open('data'); Settings.open('updates'); });
    await page.waitForFunction(() => window.__statsAnswered);
    assert.equal(await page.getAttribute('.set-page', 'data-page'), 'updates');
    assert.equal(await page.textContent('.set-nav-row.active'), 'Updates');
    assert.equal(await page.$$eval('.set-page', (p) => p.length), 1);
    await page.evaluate(() => JorvaMock.override('library_stats', null));

    // Updates: its link is not there yet.
    assert.match(await page.textContent('.set-page'), /Current versionzelvo 0\.1\.0/);
    await page.click('.set-page [data-act="check"]');
    await page.waitForFunction(() => document.querySelector('.note-title'));
    assert.equal((await noteTitles(page))[0], 'Link coming soon');

    // Escape closes a menu first, then the sheet; the last page is kept.
    await showPage(page, 'data');
    await page.click('.set-page [data-act="trash-days"]');
    await page.waitForSelector('#menu.set-menu:not([hidden])');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => [document.querySelector('#menu').hidden, !!Settings.el]).then(String), 'true,true');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => Settings.el), null);
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    // The keyboard opens it again on the same page; a press on the backdrop closes it.
    await page.keyboard.press('Control+,');
    await page.waitForSelector('.set-page[data-page="data"]');
    await page.mouse.click(10, 10);
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    assert.deepEqual(errors, []);
  });

  test('the page card takes the mean tint of the first 24 live saves with a palette', async () => {
    const { page, errors } = await openGallery(h);
    const want = await page.evaluate(() => {
      const picks = S.items.filter((it) => !it.deletedAt && it.palette && it.palette.length).slice(0, 24);
      const sum = [0, 0, 0];
      for (const it of picks) hexRgb(tintOf(it.palette)).forEach((v, i) => { sum[i] += v; });
      return { n: picks.length, c: sum.map((v) => Math.round(v / picks.length)) };
    });
    assert.ok(want.n > 1);
    await showPage(page, 'general');
    const card = await page.evaluate(() => {
      const sheet = document.querySelector('.set-sheet');
      return { prop: getComputedStyle(sheet).getPropertyValue('--s-c').trim(), bg: getComputedStyle(document.querySelector('.set-card') || sheet.lastElementChild).backgroundColor };
    });
    assert.equal(card.prop, `rgb(${want.c.join(', ')})`);
    // The card's colour is the tint mixed into the light page colour, not the default grey's mix.
    const mix = (c, base) => c.map((v, i) => v * 0.09 + base[i] * 0.91);
    // Chromium writes a mixed colour as color(srgb r g b / a), channels from 0 to 1.
    const k = card.bg.startsWith('color(') ? 255 : 1;
    const [r, g, b] = card.bg.match(/[\d.]+/g).map((v) => Number(v) * k);
    const exp = mix(want.c, [0xfc, 0xfb, 0xf9]);
    assert.ok(Math.abs(r - exp[0]) <= 2 && Math.abs(g - exp[1]) <= 2 && Math.abs(b - exp[2]) <= 2, `${card.bg} vs ${exp}`);
    assert.deepEqual(errors, []);
  });

  test('a failed workspace list says "Couldn’t open settings" and opens nothing', async () => {
    const { page } = await openGallery(h);
    await page.evaluate(() => JorvaMock.override('list_libraries', () => { throw new Error('database is locked'); }));
    await page.keyboard.press('Control+,');
    await page.waitForFunction(() => document.querySelector('.note.error'));
    assert.equal(await page.textContent('.note.error .note-title'), 'Couldn’t open settings');
    assert.equal(await page.$('.set-backdrop'), null);
    assert.equal(await page.evaluate(() => Settings.el), null);
  });
});

describe('workspaces page', () => {
  test('rows, rename in place, Escape, open, create and delete; names stay text', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(() => JorvaMock.override('list_libraries', null));
    await page.evaluate(async () => {
      await JorvaMock.call('rename_library', { id: 'photos', name: '<img src=x onerror="window.__pwn=1">' });
    });
    await recordToasts(page);
    await showPage(page, 'general');
    const rows = await page.$$eval('.set-lib', (rs) => rs.map((r) => ({
      name: r.querySelector('.set-lib-label').textContent,
      badge: r.querySelector('.set-badge')?.textContent || '',
      acts: [...r.querySelectorAll('[data-act]')].map((b) => b.dataset.act),
    })));
    assert.deepEqual(rows, [
      { name: 'Library', badge: 'Current', acts: ['rename'] },
      { name: '<img src=x onerror="window.__pwn=1">', badge: '', acts: ['rename', 'delete', 'open'] },
    ]);
    await shot(page, 'settings-workspaces-light');

    // Escape in the field gives the old name back and leaves the sheet open.
    await page.click('.set-lib.current [data-act="rename"]');
    await page.fill('.set-rename', 'Renamed');
    await page.keyboard.press('Escape');
    assert.equal(await page.textContent('.set-lib.current .set-lib-label'), 'Library');
    assert.ok(await page.evaluate(() => !!Settings.el));
    // Enter renames it.
    await page.click('.set-lib.current [data-act="rename"]');
    await page.fill('.set-rename', '  Moodboards  ');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.set-lib.current .set-lib-label')?.textContent === 'Moodboards');
    assert.equal(await page.textContent('.set-ws b'), 'Moodboards');

    // Open: the switch waits for an open whiteboard's teardown first.
    await page.evaluate(() => {
      window.__order = [];
      window.__teardown = Board.teardown;
      Board.teardown = () => new Promise((r) => setTimeout(() => { window.__order.push('teardown'); r(); }, 80));
      JorvaMock.override('switch_library', async ({ id }) => {
        window.__order.push('switch ' + id);
        JorvaMock.override('switch_library', null);
        return JorvaMock.call('switch_library', { id });
      });
    });
    await page.click('.set-lib:not(.current) [data-act="open"]');
    await page.waitForFunction(() => document.querySelector('.set-lib.current .set-lib-label')?.textContent.startsWith('<img'));
    assert.deepEqual(await page.evaluate(() => window.__order.slice(0, 2)), ['teardown', 'switch photos']);
    await page.evaluate(() => { Board.teardown = window.__teardown; });
    assert.equal(await page.textContent('.set-ws b'), '<img src=x onerror="window.__pwn=1">');

    // Create: name dialog, then the new workspace is current.
    await page.click('.set-page [data-act="create"]');
    await page.fill('#modal .dialog-field', 'Travel');
    await page.click('#modal .dialog-btn.primary');
    await page.waitForFunction(() => document.querySelector('.set-lib.current .set-lib-label')?.textContent === 'Travel');
    assert.equal(await page.$$eval('.set-lib', (r) => r.length), 3);

    // Delete: confirmation, sound, card, and the row is gone.
    await page.evaluate(() => { window.__sounds = []; const p = Sound.play.bind(Sound); Sound.play = (n) => { window.__sounds.push(n); p(n); }; });
    await page.click('.set-lib:has-text("Moodboards") [data-act="delete"]');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete “Moodboards”?');
    assert.match(await page.textContent('#modal .dialog-msg'), /^Its \d+ saves, collections, and whiteboards will be moved to the Trash on your computer\.$/);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => document.querySelectorAll('.set-lib').length === 2);
    assert.ok((await toastsSeen(page)).includes('Moved “Moodboards” to Trash'));
    assert.deepEqual(await page.evaluate(() => window.__sounds), ['delete']);

    // A failed rename shows its card and keeps the name.
    await page.evaluate(() => JorvaMock.override('rename_library', () => { throw new Error('disk I/O error'); }));
    await page.click('.set-lib.current [data-act="rename"]');
    await page.fill('.set-rename', 'Nope');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.note.error'));
    assert.equal(await page.textContent('.note.error .note-title'), 'Couldn’t rename the workspace');
    assert.equal(await page.textContent('.set-lib.current .set-lib-label'), 'Travel');
    assert.equal(await page.evaluate(() => window.__pwn), undefined);
    assert.deepEqual(errors, []);
  });
});

describe('storage page and the trash sweep', () => {
  const DAY = 86400000;
  // A trash of three saves, deleted 8, 6 and 40 days ago; delete_forever is recorded.
  const fakeTrash = (m) => {
    const now = Date.now();
    window.__deleted = [];
    m.override('list_items', ({ query }) => (query.view === 'trash'
      ? [{ id: 901, deletedAt: now - 8 * 86400000 }, { id: 902, deletedAt: now - 6 * 86400000 }, { id: 903, deletedAt: now - 40 * 86400000 }]
      : []));
    m.override('delete_forever', ({ ids }) => { window.__deleted.push(ids); });
  };

  test('at start the sweep deletes only saves in the Trash longer than the chosen days', async () => {
    for (const [days, want] of [['7', [[901, 903]]], ['30', [[903]]], ['0', []], ['junk', []]]) {
      const { page } = await openGallery(h, {
        storage: { 'trash-days:default': days },
        init: `window.__mockReady = ${fakeTrash.toString()};`,
      });
      // The sweep runs after the first view is drawn: a busy machine may
      // take a while to get there, so a sweep that deletes is waited for.
      if (want.length) await page.waitForFunction(() => window.__deleted.length);
      else await page.waitForTimeout(150);
      assert.deepEqual(await page.evaluate(() => window.__deleted), want, days);
      await page.context().close();
    }
  });

  // Two workspaces whose choice of workspace survives a reload, as zelvo
  // opens the one it was quit in. Only "Photo gallery" has a save in the
  // Trash, for ten days; delete_forever is recorded across reloads.
  const twoTrashes = (m) => {
    const now = Date.now();
    const lib = () => sessionStorage.getItem('mock-lib') || 'default';
    const libs = [['default', 'Library'], ['photos', 'Photo gallery']];
    m.override('list_libraries', () => libs.map(([id, name]) => ({ id, name, count: 0, covers: [], current: id === lib() })));
    m.override('switch_library', ({ id }) => { sessionStorage.setItem('mock-lib', id); });
    m.override('list_items', ({ query }) => (query.view === 'trash' && lib() === 'photos' ? [{ id: 905, deletedAt: now - 10 * 86400000 }] : []));
    m.override('delete_forever', ({ ids }) => {
      sessionStorage.setItem('deleted', JSON.stringify([...JSON.parse(sessionStorage.getItem('deleted') || '[]'), ids]));
    });
  };
  const deletedForever = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem('deleted') || '[]'));
  // Settings opened by its key on "Storage and data", read and closed again.
  const trashChoiceShown = async (page) => {
    await page.keyboard.press('Control+,');
    await page.waitForSelector('.set-nav-row[data-page="data"]');
    await page.click('.set-nav-row[data-page="data"]');
    await page.waitForSelector('.set-page[data-page="data"] [data-act="trash-days"]');
    const label = await page.textContent('.set-page [data-act="trash-days"]');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    return label;
  };
  const switchTo = async (page, name) => {
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    await page.click(`#menu .ws-row:has-text("${name}")`);
    await page.waitForFunction((n) => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === `Switched to “${n}”`), name);
  };

  test('"After 7 days" chosen in one workspace deletes nothing in another at its next start', async () => {
    const { page, errors } = await openGallery(h, { init: `window.__mockReady = ${twoTrashes.toString()};` });
    await page.keyboard.press('Control+,');
    await page.waitForSelector('.set-nav-row[data-page="data"]');
    await page.click('.set-nav-row[data-page="data"]');
    await page.click('.set-page [data-act="trash-days"]');
    await page.click('#menu .menu-item:has-text("After 7 days")');
    // Nothing in Library's Trash is that old: nothing asked.
    await page.waitForFunction(() => document.querySelector('.set-page [data-act="trash-days"]').textContent === 'After 7 days');
    assert.equal(await page.evaluate(() => document.querySelector('#modal').hidden), true);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));

    await switchTo(page, 'Photo gallery');
    // zelvo quit and opened again in "Photo gallery", with the same storage.
    await page.reload();
    await page.waitForFunction(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    assert.equal(await page.evaluate(() => currentLibraryId()), 'photos');
    // The sweep runs once the first view is drawn; one that deletes does so within a few answers.
    await page.waitForTimeout(400);
    assert.deepEqual(await deletedForever(page), []);
    assert.equal(await trashChoiceShown(page), 'Never');
    // The choice stays with the workspace it was made in.
    await switchTo(page, 'Library');
    assert.equal(await trashChoiceShown(page), 'After 7 days');
    assert.deepEqual(await deletedForever(page), []);
    assert.deepEqual(errors, []);
    await page.context().close();
  });

  // A choice stored before each workspace kept its own, under "trash-days":
  // with one workspace it was made there and stays; among several its
  // workspace is not known, and it is dropped rather than given to one.
  for (const c of [
    { libs: [['default', 'Library'], ['photos', 'Photo gallery']], deleted: [], label: 'Never' },
    { libs: [['photos', 'Photo gallery'], ['default', 'Library']], deleted: [], label: 'Never' },
    { libs: [['default', 'Library']], deleted: [[905]], label: 'After 7 days' },
    { libs: [['lib9', 'Photo gallery']], deleted: [[905]], label: 'After 7 days' },
  ]) {
    test(`an old choice of 7 days with ${c.libs.length} workspace(s), ${c.libs[0][0]} open, ${c.deleted.length ? 'is kept' : 'is dropped'}`, async () => {
      // Every workspace's Trash holds a save trashed ten days ago; the first listed is open.
      const mock = `(m) => {
        const now = Date.now();
        const libs = ${JSON.stringify(c.libs)};
        m.override('list_libraries', () => libs.map(([id, name], i) => ({ id, name, count: 0, covers: [], current: i === 0 })));
        m.override('list_items', ({ query }) => (query.view === 'trash' ? [{ id: 905, deletedAt: now - 10 * 86400000 }] : []));
        m.override('delete_forever', ({ ids }) => {
          sessionStorage.setItem('deleted', JSON.stringify([...JSON.parse(sessionStorage.getItem('deleted') || '[]'), ids]));
        });
      }`;
      const { page, errors } = await openGallery(h, { storage: { 'trash-days': '7' }, init: `window.__mockReady = ${mock};` });
      if (c.deleted.length) await page.waitForFunction(() => sessionStorage.getItem('deleted'));
      else await page.waitForTimeout(400);
      assert.deepEqual(await deletedForever(page), c.deleted);
      assert.equal(await trashChoiceShown(page), c.label);
      // Dropped for good: it is not given to a workspace later either.
      assert.equal(await stored(page, 'trash-days'), null);
      assert.deepEqual(errors, []);
      await page.context().close();
    });
  }

  test('figures, the automatic emptying choice, the Trash button and export', async () => {
    const { page, errors } = await openGallery(h, { init: `window.__mockReady = ${fakeTrash.toString()};` });
    await page.evaluate(() => JorvaMock.override('counts', () => ({ all: 3, unsorted: 1, trash: 3 })));
    await showPage(page, 'data');
    const t = await page.textContent('.set-page');
    assert.match(t, /Workspace sizeSaves 7\.3 MB · thumbnails 510 KB7\.9 MB/);
    assert.match(t, /Empty Trash \(3 saves\)/);
    assert.equal(await page.textContent('.set-page [data-act="trash-days"]'), 'Never');
    await shot(page, 'settings-storage-light');

    await page.click('.set-page [data-act="trash-days"]');
    assert.deepEqual(await texts(page, '#menu .menu-item'), ['Never', 'After 7 days', 'After 30 days', 'After 90 days']);
    assert.deepEqual(await texts(page, '#menu .menu-check'), ['']);
    await page.click('#menu .menu-item:has-text("After 30 days")');
    // One save would go at once: asked first.
    await page.waitForSelector('#modal .dialog-btn.confirm');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete 1 save forever?');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => window.__deleted.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__deleted), [[903]]);
    assert.equal(await stored(page, 'trash-days:default'), '30');
    assert.equal(await page.textContent('.set-page [data-act="trash-days"]'), 'After 30 days');

    // Without figures and with an empty trash.
    await page.evaluate(() => {
      JorvaMock.override('library_stats', () => { throw new Error('no such file'); });
      JorvaMock.override('counts', () => ({ all: 0, unsorted: 0, trash: 0 }));
    });
    await showPage(page, 'data');
    assert.equal(await page.textContent('.set-figure'), '—');
    assert.equal(await page.textContent('.set-row .set-sub'), '');
    assert.match(await page.textContent('.set-page'), /Trash is empty\./);

    // Export with no live saves.
    await page.click('.set-page [data-act="export"]');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Nothing to export yet'));
    assert.deepEqual(errors, []);
  });
});

describe('appearance and sounds', () => {
  test('a scheme picked cross-fades the window over 0.4 s', async () => {
    const { page, errors } = await openGallery(h);
    await showPage(page, 'appearance');
    await page.evaluate(() => {
      const start = document.startViewTransition.bind(document);
      document.startViewTransition = (fn) => { window.__vt = start(fn); return window.__vt; };
    });
    await page.click('.set-theme[data-mode="dark"]');
    const fades = await page.evaluate(async () => {
      await window.__vt.ready;
      return document.documentElement.getAnimations({ subtree: true })
        .filter((a) => /view-transition-(old|new)\(root\)/.test(a.effect.pseudoElement || ''))
        .map((a) => a.effect.pseudoElement + ' ' + a.effect.getComputedTiming().duration);
    });
    // each picture may run more than one animation (its fade, its blending)
    assert.deepEqual([...new Set(fades)].sort(), ['::view-transition-new(root) 400', '::view-transition-old(root) 400']);
    await page.evaluate(() => window.__vt.finished);
    assert.deepEqual(errors, []);
  });

  test('theme cards, app icons, and the sounds switch by click, drag and key', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(() => {
      window.__icons = [];
      JorvaMock.override('set_app_icon', (a) => { window.__icons.push(a); });
    });
    await showPage(page, 'appearance');
    assert.deepEqual(await texts(page, '.set-theme'), ['Light', 'Dark', 'Match system']);
    assert.equal(await page.textContent('.set-theme.on'), 'Match system');
    assert.deepEqual(await texts(page, '.set-appicon'), ['Default', 'Meadow', 'Pearl', 'Midnight', 'Paper', 'Ink']);
    assert.equal(await page.textContent('.set-appicon.on'), 'Default');
    // Every preview picture loads.
    await page.waitForFunction(() => [...document.querySelectorAll('.set-appicon img')].every((i) => i.complete && i.naturalWidth === 192));
    await shot(page, 'settings-appearance-light');

    await page.click('.set-theme[data-mode="dark"]');
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal(await stored(page, 'theme'), 'dark');
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
    await shot(page, 'settings-appearance-dark');
    await page.click('.set-theme[data-mode="system"]');
    await page.waitForFunction(() => !document.documentElement.hasAttribute('data-theme'));
    assert.equal(await stored(page, 'theme'), null);

    await page.click('.set-appicon[data-icon="text-dark"]');
    await page.click('.set-appicon[data-icon="text-dark"]'); // the marked one: nothing
    await page.click('.set-appicon[data-icon="default"]');
    // The mock answers each command on a timer, which a busy machine runs late;
    // a second click on the marked icon would have come before the third.
    await page.waitForFunction(() => window.__icons.length >= 2);
    assert.deepEqual(await page.evaluate(() => window.__icons), [{ id: 'text-dark' }, { id: 'default' }]);
    assert.equal(await stored(page, 'app-icon'), null);
    await page.click('.set-appicon[data-icon="blur"]');
    assert.equal(await stored(page, 'app-icon'), 'blur');

    await showPage(page, 'sounds');
    await page.evaluate(() => { window.__sounds = []; Sound.play = (n) => window.__sounds.push(n); });
    const sw = '.set-switch';
    assert.equal(await page.getAttribute(sw, 'aria-checked'), 'true');
    await page.click(sw);
    assert.equal(await page.getAttribute(sw, 'aria-checked'), 'false');
    assert.equal(await stored(page, 'sound-fx'), '0');
    await page.click(sw);
    assert.equal(await stored(page, 'sound-fx'), '1');
    assert.deepEqual(await page.evaluate(() => window.__sounds), ['keep']);
    // A drag less than halfway leaves it on; a drag past half turns it off.
    const box = await page.locator(sw).boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 30, y);
    await page.mouse.down();
    await page.mouse.move(box.x + 24, y, { steps: 3 });
    await page.mouse.up();
    assert.equal(await stored(page, 'sound-fx'), '1');
    await page.mouse.move(box.x + 30, y);
    await page.mouse.down();
    await page.mouse.move(box.x + 14, y, { steps: 4 });
    await page.mouse.up();
    assert.equal(await stored(page, 'sound-fx'), '0');
    await page.focus(sw);
    await page.keyboard.press('Space');
    assert.equal(await page.getAttribute(sw, 'aria-checked'), 'true');
    assert.deepEqual(await page.evaluate(() => window.__sounds), ['keep', 'keep']);
    await shot(page, 'settings-sounds-light');
    assert.deepEqual(errors, []);
  });
});

describe('rediscover page', () => {
  const plan = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('rd-plan')));
  const err = (page) => page.evaluate(() => { const e = document.querySelector('.set-err'); return e.hidden ? '' : e.textContent; });

  test('presets, the custom editor, its checks and the maximum notice', async () => {
    const { page, errors } = await openGallery(h, { storage: { 'rd-plan': '{"kind":"off"}' } });
    await showPage(page, 'rediscover');
    assert.equal(await page.textContent('.set-page [data-act="plan"]'), 'Never');
    assert.equal(await page.$eval('.set-custom', (e) => e.hidden), true);
    assert.match(await page.textContent('.set-rd-status'), /^Older saves won’t come back on their own\. \d+ unsorted saves? still waits? in Rediscover\.$/);

    await page.click('.set-page [data-act="plan"]');
    assert.deepEqual(await texts(page, '#menu > *'), ['Every month', 'Every 3 months', 'Every 6 months', 'Every year', 'Custom…', '', 'Never']);
    await page.click('#menu .menu-item:has-text("Custom…")');
    assert.deepEqual(await plan(page), { kind: 'every', n: 2, unit: 'month' });
    assert.equal(await page.$eval('.set-custom', (e) => e.hidden), false);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'set-num');
    assert.equal(await page.textContent('.set-page [data-act="plan"]'), 'Every 2 months');

    await page.fill('.set-num', '60');
    assert.deepEqual(await plan(page), { kind: 'every', n: 60, unit: 'month' });
    await page.click('.set-page [data-act="unit"]');
    assert.deepEqual(await texts(page, '#menu .menu-item'), ['weeks', 'months', 'years']);
    await page.click('#menu .menu-item:has-text("years")');
    assert.deepEqual(await plan(page), { kind: 'every', n: 5, unit: 'year' });
    assert.equal(await err(page), 'Number is set to the maximum, 5 years.');
    assert.equal(await page.inputValue('.set-num'), '5');

    for (const [typed, msg] of [['0', 'Choose 1 or more.'], ['', 'Enter a number.'], ['9', 'Choose up to 5 years.']]) {
      await page.fill('.set-num', typed);
      assert.equal(await err(page), msg);
      assert.deepEqual(await plan(page), { kind: 'every', n: 5, unit: 'year' });
    }
    // Refused keys never reach the field.
    await page.fill('.set-num', '');
    await page.focus('.set-num');
    await page.keyboard.type('2e.,-+');
    assert.equal(await page.inputValue('.set-num'), '2');
    // "2" alone was a good number, so it is stored.
    assert.deepEqual(await plan(page), { kind: 'every', n: 2, unit: 'year' });
    await page.fill('.set-num', '0');
    // Leaving the field puts the stored number back.
    await page.click('.set-title');
    assert.equal(await page.inputValue('.set-num'), '2');
    assert.equal(await err(page), '');
    await page.fill('.set-num', '1');
    assert.equal(await page.textContent('.set-page [data-act="plan"]'), 'Every year');
    // A preset closes the editor.
    await page.click('.set-page [data-act="plan"]');
    await page.click('#menu .menu-item:has-text("Every 6 months")');
    assert.deepEqual(await plan(page), { kind: 'every', n: 6, unit: 'month' });
    assert.equal(await page.$eval('.set-custom', (e) => e.hidden), true);
    assert.match(await page.textContent('.set-rd-status'), /The next saves come back on \d{1,2} [A-Z][a-z]+ \d{4}\.$/);
    assert.deepEqual(errors, []);
  });

  test('opening the page stores nothing and shows no notice, whatever plan is stored; never an invalid date', async () => {
    for (const [stored, label] of [
      ['{"kind":"every","n":100000,"unit":"month"}', 'Every 100000 months'],
      ['{"kind":"every","n":"4","unit":"week"}', 'Every 4 weeks'],
      ['{"kind":"every","n":1e400,"unit":"day"}', 'Every 3 months'],
      ['{"kind":"every","n":7,"unit":"day"}', 'Every 7 days'],
    ]) {
      const { page, errors } = await openGallery(h, { storage: { 'rd-plan': stored } });
      await showPage(page, 'rediscover');
      assert.equal(await page.evaluate(() => localStorage.getItem('rd-plan')), stored);
      assert.equal(await err(page), '');
      assert.equal(await page.textContent('.set-page [data-act="plan"]'), label);
      assert.doesNotMatch(await page.textContent('.set-page'), /Invalid Date|NaN|Infinity/);
      if (stored.includes('"n":7,')) {
        // A plan in days offers days in the unit menu.
        await page.click('.set-page [data-act="unit"]');
        assert.deepEqual(await texts(page, '#menu .menu-item'), ['days', 'weeks', 'months', 'years']);
        await page.keyboard.press('Escape');
        await shot(page, 'settings-rediscover-light');
      }
      assert.deepEqual(errors, []);
      await page.context().close();
    }
  });

  test('with no saves (or a failed list) the status says there is nothing yet', async () => {
    const { page } = await openGallery(h);
    await page.evaluate(() => JorvaMock.override('list_items', () => { throw new Error('database is locked'); }));
    await showPage(page, 'rediscover');
    assert.equal(await page.textContent('.set-rd-status'), 'Nothing to bring back yet. Add a few saves to get started.');
  });
});

describe('tags page', () => {
  // Twelve tags with distinct counts, so "Most used" orders them t1…t12.
  const seedTags = (m) => {
    window.__tagCalls = [];
    let tags = Array.from({ length: 12 }, (_, i) => ({ id: i + 1, name: 't' + (i + 1), count: 40 - i, usedAt: 0 }));
    tags.push({ id: 50, name: 'Poster', count: 1, usedAt: 0 }, { id: 51, name: '<b>bold</b>', count: 1, usedAt: 0 });
    m.override('list_tags', () => tags);
    m.override('delete_tag', ({ id }) => { window.__tagCalls.push(['delete', id]); tags = tags.filter((t) => t.id !== id); });
    m.override('rename_tag', ({ id, name }) => { window.__tagCalls.push(['rename', id, name]); tags.find((t) => t.id === id).name = name; });
  };
  const shown = (page) => page.$$eval('.set-tag', (rs) => rs.map((r) => r.querySelector('.set-tag-label').textContent + (r.classList.contains('picked') ? '✓' : '')));

  test('search, ticks hidden by a search, shift ranges, bulk delete', async () => {
    const { page, errors } = await openGallery(h, { init: `window.__mockReady = ${seedTags.toString()};` });
    await recordToasts(page);
    await showPage(page, 'tags');
    assert.equal(await page.textContent('.set-count'), '14 tags');
    assert.equal(await page.textContent('.set-page [data-act="tag-sort"]'), 'Most used');
    // The order's label sits beside the hash icon and the chevron, inside the button's outline.
    assert.deepEqual(await page.$eval('.set-page [data-act="tag-sort"]', (b) => {
      const r = b.getBoundingClientRect();
      const label = b.querySelector('span:not(.ico)');
      const l = label.getBoundingClientRect();
      return [b.querySelectorAll('.ico svg').length, label.textContent, l.left > r.left && l.right < r.right];
    }), [2, 'Most used', true]);
    assert.ok((await shown(page)).includes('<b>bold</b>'));
    await shot(page, 'settings-tags-light');

    // Shift-click from a ticked anchor to four rows below ticks all five.
    await page.click('.set-tag[data-id="2"] .set-tag-name');
    await page.click('.set-tag[data-id="6"] .set-tag-name', { modifiers: ['Shift'] });
    assert.deepEqual((await shown(page)).filter((s) => s.endsWith('✓')), ['t2✓', 't3✓', 't4✓', 't5✓', 't6✓']);
    assert.equal(await page.textContent('.set-count > span'), '5 tags selected');
    await page.click('.set-page [data-act="clear"]');

    // Three ticked, a search hides one: two stay ticked and only they are deleted.
    for (const id of [2, 10, 11]) await page.click(`.set-tag[data-id="${id}"] .set-tag-name`);
    assert.equal(await page.textContent('.set-count > span'), '3 tags selected');
    await page.fill('.set-search input', '#t1');
    assert.deepEqual(await shown(page), ['t1', 't10✓', 't11✓', 't12']);
    assert.equal(await page.textContent('.set-count > span'), '2 tags selected');
    assert.equal(await page.isVisible('.set-page [data-act="all"]'), true);
    assert.equal(await page.textContent('.set-page [data-act="bulk"]'), 'Delete 2 tags');
    await page.fill('.set-search input', '');
    assert.deepEqual((await shown(page)).filter((x) => x.endsWith('✓')), ['t10✓', 't11✓']);
    await page.fill('.set-search input', 'x-nothing');
    assert.match(await page.textContent('.set-empty'), /^Hmm, no tags match “x-nothing”Try a different word or spelling\.$/);
    assert.equal(await page.textContent('.set-count'), '0 of 14 tags');
    await page.fill('.set-search input', 'T1');
    for (const id of [10, 11]) await page.click(`.set-tag[data-id="${id}"] .set-tag-name`);
    await page.click('.set-page [data-act="all"]');
    assert.equal(await page.isVisible('.set-page [data-act="all"]'), false);
    assert.equal(await page.textContent('.set-count > span'), '4 tags selected');
    await page.click('.set-page [data-act="clear"]');
    assert.equal(await page.textContent('.set-count'), '4 of 14 tags');
    for (const id of [2, 10, 11]) {
      await page.fill('.set-search input', id === 2 ? '' : 't1');
      await page.click(`.set-tag[data-id="${id}"] .set-tag-name`);
    }
    assert.deepEqual((await shown(page)).filter((x) => x.endsWith('✓')), ['t10✓', 't11✓']);
    await page.click('.set-page [data-act="bulk"]');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete 2 tags?');
    assert.equal(await page.textContent('#modal .dialog-msg'), 'They’ll be removed from every save that has them. The saves themselves stay.');
    assert.equal(await page.textContent('#modal .dialog-btn.confirm'), 'Delete 2 tags');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => window.__tagCalls.length === 2 && document.querySelectorAll('.set-tag').length === 2);
    assert.deepEqual(await page.evaluate(() => window.__tagCalls), [['delete', 10], ['delete', 11]]);
    assert.ok((await toastsSeen(page)).includes('Deleted 2 tags'));
    assert.equal(await page.textContent('.set-count'), '2 of 12 tags');
    assert.deepEqual(errors, []);
  });

  test('rename in place: conflicts, leaving, leading #s, row delete', async () => {
    const { page, errors } = await openGallery(h, { init: `window.__mockReady = ${seedTags.toString()};` });
    await recordToasts(page);
    await showPage(page, 'tags');
    const row = '.set-tag[data-id="3"]';
    await page.click(`${row} [data-act="rename"]`);
    await page.fill('.set-rename', 'POSTER');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('.set-tags .set-err'), 'A tag called #POSTER already exists. Choose a different name.');
    assert.equal(await page.isVisible('.set-rename'), true);
    await page.keyboard.type('S');
    assert.equal(await page.isVisible('.set-tags .set-err'), false);
    await page.fill('.set-rename', '');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('.set-tags .set-err'), 'Tag name can’t be empty.');
    // Leaving with a problem keeps the old name, quietly.
    await page.fill('.set-rename', 'poster');
    await page.click('.set-title');
    assert.equal(await page.$('.set-rename'), null);
    assert.equal(await page.textContent(`${row} .set-tag-label`), 't3');
    assert.deepEqual(await page.evaluate(() => window.__tagCalls), []);
    // Escape gives up and leaves the sheet open.
    await page.click(`${row} [data-act="rename"]`);
    await page.keyboard.press('Escape');
    assert.ok(await page.evaluate(() => !!Settings.el));
    assert.equal(await page.$('.set-rename'), null);
    // Leading #s are dropped.
    await page.click(`${row} [data-act="rename"]`);
    await page.fill('.set-rename', '##Moodboard');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__tagCalls.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__tagCalls), [['rename', 3, 'Moodboard']]);
    await page.waitForFunction(() => [...document.querySelectorAll('.set-tag-label')].some((l) => l.textContent === 'Moodboard'));
    assert.ok((await toastsSeen(page)).includes('Renamed to #Moodboard'));

    await page.click('.set-tag[data-id="51"] [data-act="delete"]');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete #<b>bold</b>?');
    assert.equal(await page.textContent('#modal .dialog-msg'), 'It’ll be removed from 1 save. The saves themselves stay.');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => !document.querySelector('.set-tag[data-id="51"]'));
    assert.ok((await toastsSeen(page)).includes('Deleted #<b>bold</b>'));
    assert.equal(await page.$('.set-tag b'), null);
    assert.deepEqual(errors, []);
  });
});

describe('deleting a tag with saves in the Trash', () => {
  // On the mock's own tags: "keepsake" on two saves in the gallery and three
  // in the Trash, "binned" only on one in the Trash.
  const seed = (page) => page.evaluate(async () => {
    await JorvaMock.call('add_tag', { itemIds: ['mock-1', 'mock-2', 'mock-3', 'mock-4', 'mock-5'], name: 'keepsake' });
    await JorvaMock.call('add_tag', { itemIds: ['mock-6'], name: 'binned' });
    await JorvaMock.call('trash_items', { ids: ['mock-3', 'mock-4', 'mock-5', 'mock-6'] });
    await refreshMeta();
  });
  const tagsOf = (page, id) => page.evaluate(async (id) => (await JorvaMock.call('get_item', { id })).tags, id);
  const asked = (page) => page.evaluate(() => [...document.querySelectorAll('#modal .dialog-title, #modal .dialog-msg')].map((e) => e.textContent));

  test('the question counts every save that loses the tag and says how many are in the Trash', async () => {
    const { page, errors } = await openGallery(h);
    await seed(page);
    await showPage(page, 'tags');
    const row = (name) => page.locator('.set-tag', { has: page.locator('.set-tag-label', { hasText: new RegExp(`^${name}$`) }) });
    // The list still counts the saves in the gallery.
    assert.equal(await row('keepsake').locator('.set-sub').textContent(), '2 saves');
    assert.equal(await row('binned').locator('.set-sub').textContent(), '0 saves');

    await row('binned').locator('[data-act="delete"]').click();
    assert.deepEqual(await asked(page), ['Delete #binned?', 'It’ll be removed from 1 save in the Trash. The saves themselves stay.']);
    await page.click('#modal .dialog-btn.confirm');
    await row('binned').waitFor({ state: 'detached' });
    assert.equal((await tagsOf(page, 'mock-6')).includes('binned'), false);
    // Ticked alone, the bar's delete asks the same.
    await row('keepsake').locator('.set-tag-name').click();
    await page.click('.set-page [data-act="bulk"]');
    assert.deepEqual(await asked(page),
      ['Delete #keepsake?', 'It’ll be removed from 5 saves, 3 of them in the Trash. The saves themselves stay.']);
    await page.click('#modal .dialog-btn.cancel');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Settings.el);

    // The tag's own view asks with the same count, and the deletion strips all five.
    await page.evaluate(() => setView({ kind: 'tag', name: 'keepsake' }));
    await page.click('#tabs .crumb-btn[data-crumb="more"]');
    await page.click('#menu .menu-item:has-text("Delete tag…")');
    assert.deepEqual(await asked(page),
      ['Delete #keepsake?', 'It’ll be removed from 5 saves, 3 of them in the Trash. The saves themselves stay.']);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => S.view.kind === 'tags');
    for (const id of ['mock-1', 'mock-2', 'mock-3', 'mock-4', 'mock-5']) assert.equal((await tagsOf(page, id)).includes('keepsake'), false, id);
    assert.deepEqual(errors, []);
    await page.context().close();
  });
});

describe('a long tag list', () => {
  // 5,000 tags whose counts fall with their ids, so "Most used" shows them by id.
  const seedMany = (m) => {
    window.__tagCalls = [];
    let tags = Array.from({ length: 5000 }, (_, i) => ({ id: i + 1, name: 'tag' + (i + 1), count: 5000 - i, usedAt: 0 }));
    m.override('list_tags', () => tags);
    m.override('delete_tag', ({ id }) => { window.__tagCalls.push(['delete', id]); tags = tags.filter((t) => t.id !== id); });
    m.override('rename_tag', ({ id, name }) => { window.__tagCalls.push(['rename', id, name]); tags.find((t) => t.id === id).name = name; });
  };
  const open = async () => {
    const r = await openGallery(h, { init: `window.__mockReady = ${seedMany.toString()};` });
    await showPage(r.page, 'tags');
    return r;
  };
  // Scrolls the card (to a fraction of its range, or to a tag's place) and
  // waits for the frames after it.
  const scrollTo = (page, where) => page.evaluate(async (where) => {
    const c = Settings.card;
    if (typeof where === 'number') {
      c.scrollTop = where * (c.scrollHeight - c.clientHeight);
    } else {
      const list = document.querySelector('.set-tags');
      const listY = list.getBoundingClientRect().top - c.getBoundingClientRect().top + c.scrollTop;
      c.scrollTop = listY + where.row * 44 - 100;
    }
    for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
  }, where);
  // The tags whose rows are inside the card's view, top to bottom, and how
  // many rows the document holds.
  const inView = (page) => page.evaluate(() => {
    const box = Settings.card.getBoundingClientRect();
    const rows = [...document.querySelectorAll('.set-tag')];
    const seen = rows.filter((r) => {
      const b = r.getBoundingClientRect();
      return b.bottom > box.top + 1 && b.top < box.bottom - 1;
    });
    return { labels: seen.map((r) => r.querySelector('.set-tag-label').textContent), rows: rows.length };
  });
  // The row for a tag sits where the whole list would have put it.
  const placeOf = (page, id) => page.evaluate((id) => {
    const list = document.querySelector('.set-tags');
    const row = list.querySelector(`.set-tag[data-id="${id}"]`);
    return row ? row.getBoundingClientRect().top - list.getBoundingClientRect().top : null;
  }, id);

  test('only the rows near the view are drawn, in order and in place, down to the last tag', async () => {
    const { page, errors } = await open();
    assert.equal(await page.textContent('.set-count'), '5,000 tags');
    const top = await inView(page);
    assert.ok(top.rows < 200, `${top.rows} rows in the document`);
    assert.deepEqual(top.labels.slice(0, 3), ['tag1', 'tag2', 'tag3']);
    // The list is as tall as all its rows, so the scroll bar is the whole list's.
    assert.equal(await page.$eval('.set-tags', (l) => l.getBoundingClientRect().height), 5000 * 44);

    for (const f of [0.5, 0.77, 1]) {
      await scrollTo(page, f);
      const { labels, rows } = await inView(page);
      assert.ok(rows < 200 && labels.length > 5, `${rows} rows, ${labels.length} in view at ${f}`);
      const first = Number(labels[0].slice(3));
      assert.deepEqual(labels, labels.map((_, i) => 'tag' + (first + i)));
      assert.equal(await placeOf(page, first), (first - 1) * 44);
    }
    const end = await inView(page);
    assert.equal(end.labels.at(-1), 'tag5000');
    assert.equal(await page.textContent('.set-tag[data-id="5000"] .set-sub'), '1 save');
    // Back to the top: the first rows again.
    await scrollTo(page, 0);
    assert.deepEqual((await inView(page)).labels.slice(0, 2), ['tag1', 'tag2']);
    assert.deepEqual(errors, []);
  });

  test('a search finds a tag far down; ticks and shift ranges reach rows not drawn', async () => {
    const { page, errors } = await open();
    await page.fill('.set-search input', '#tag4987');
    assert.deepEqual((await inView(page)).labels, ['tag4987']);
    assert.equal(await page.textContent('.set-count'), '1 of 5,000 tags');
    await page.fill('.set-search input', '');

    // A shift range from the top to a row far down ticks every tag between.
    await page.click('.set-tag[data-id="2"] .set-tag-name');
    await scrollTo(page, { row: 2999 });
    await page.click('.set-tag[data-id="3000"] .set-tag-name', { modifiers: ['Shift'] });
    assert.equal(await page.textContent('.set-count > span'), '2,999 tags selected');
    await scrollTo(page, { row: 1500 });
    assert.ok(await page.$eval('.set-tag[data-id="1500"]', (r) => r.classList.contains('picked')));
    await page.click('.set-page [data-act="clear"]');

    // One far down and one near the top ticked; a search hides the far one:
    // only the shown one is deleted.
    await scrollTo(page, 1);
    await page.click('.set-tag[data-id="4990"] .set-tag-name');
    await scrollTo(page, 0);
    await page.click('.set-tag[data-id="7"] .set-tag-name');
    assert.equal(await page.textContent('.set-count > span'), '2 tags selected');
    await page.fill('.set-search input', 'tag7');
    assert.equal(await page.textContent('.set-count > span'), '1 tag selected');
    await page.fill('.set-search input', '');
    await scrollTo(page, 1);
    assert.equal(await page.$eval('.set-tag[data-id="4990"]', (r) => r.classList.contains('picked')), false);
    await page.click('.set-page [data-act="bulk"]');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete #tag7?');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => window.__tagCalls.length === 1 && document.querySelector('.set-count').textContent === '4,999 tags');
    assert.deepEqual(await page.evaluate(() => window.__tagCalls), [['delete', 7]]);

    // "Select all" ticks rows drawn later too.
    await page.fill('.set-search input', 'tag4');
    await page.click('.set-tag[data-id="4"] .set-tag-name');
    await page.click('.set-page [data-act="all"]');
    assert.equal(await page.textContent('.set-count > span'), '1,111 tags selected');
    await scrollTo(page, 1);
    const last = await page.$$eval('.set-tag', (rs) => rs.slice(-3).map((r) => r.classList.contains('picked')));
    assert.deepEqual(last, [true, true, true]);
    assert.deepEqual(errors, []);
  });

  test('a row being renamed keeps its field and focus while the list scrolls', async () => {
    const { page, errors } = await open();
    await scrollTo(page, { row: 3999 });
    await page.click('.set-tag[data-id="4000"] [data-act="rename"]');
    await page.fill('.set-rename', 'TAG12');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('.set-tags .set-err'), 'A tag called #TAG12 already exists. Choose a different name.');
    // Far away and back: the field, its text, the focus and the error line stay.
    for (const where of [0, 1, { row: 3999 }]) {
      await scrollTo(page, where);
      assert.deepEqual(await page.evaluate(() => {
        const f = document.activeElement;
        return [f.className, f.value, f.closest('.set-tag').dataset.id, f.closest('.set-tag').nextElementSibling.textContent];
      }), ['set-rename', 'TAG12', '4000', 'A tag called #TAG12 already exists. Choose a different name.']);
    }
    assert.equal(await placeOf(page, 4001), 4000 * 44 + await page.$eval('.set-tags .set-err', (e) => e.getBoundingClientRect().height));
    await page.fill('.set-rename', 'far-down');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__tagCalls.length === 1 && !document.querySelector('.set-rename'));
    assert.deepEqual(await page.evaluate(() => window.__tagCalls), [['rename', 4000, 'far-down']]);
    assert.equal(await page.textContent('.set-tag[data-id="4000"] .set-tag-label'), 'far-down');
    assert.deepEqual(errors, []);
  });

  test('Tab goes on to the next tag after the view moved away, and taller rows keep the list whole', async () => {
    const { page, errors } = await open();
    await scrollTo(page, { row: 2499 });
    await page.focus('.set-tag[data-id="2500"] [data-act="delete"]');
    await scrollTo(page, 0);
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.dataset.act, document.activeElement.closest('.set-tag').dataset.id]),
      ['rename', '2501']);

    // Rows of another height (a font or the zoom) are measured again.
    await page.addStyleTag({ content: '.set-tag { min-height: 50px; }' });
    await scrollTo(page, 0);
    await scrollTo(page, 1);
    assert.equal(await page.$eval('.set-tags', (l) => l.getBoundingClientRect().height), 5000 * 50);
    assert.equal((await inView(page)).labels.at(-1), 'tag5000');
    assert.deepEqual(errors, []);
  });
});

describe('shortcuts and the rest, light and dark', () => {
  test('the shortcuts page shows every group with Ctrl on its key caps', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const { page, errors } = await openGallery(h, { colorScheme });
      await page.click('#btn-settings');
      await page.click('#menu .menu-item:has-text("Keyboard shortcuts")');
      await page.waitForSelector('.set-page[data-page="shortcuts"]');
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
      assert.deepEqual(await texts(page, '.set-kgroup'), ['General', 'Gallery', 'Viewer', 'Rediscover', 'Whiteboard']);
      assert.equal(await page.$$eval('.set-key-row', (r) => r.length), 31);
      const caps = await page.$$eval('.set-key-row', (rs) => Object.fromEntries(rs.map((r) => [r.firstChild.textContent, [...r.querySelectorAll('.kcap')].map((k) => k.textContent)])));
      assert.deepEqual(caps['Search or run a command'], ['Ctrl+K']);
      assert.deepEqual(caps['Create whiteboard'], ['Ctrl+Shift+N']);
      assert.deepEqual(caps['Go to Gallery / Collections / Whiteboard'], ['Ctrl+1', 'Ctrl+2', 'Ctrl+3']);
      assert.deepEqual(caps['Move to Trash'], ['Ctrl+Backspace']);
      assert.deepEqual(caps['Arrow / Line'], ['A', 'L']);
      assert.ok(!JSON.stringify(caps).includes('⌘'));
      await shot(page, 'settings-shortcuts-' + colorScheme);
      if (colorScheme === 'dark') {
        for (const p of ['general', 'tags', 'data', 'sounds', 'rediscover', 'updates', 'about']) {
          await showPage(page, p);
          await shot(page, `settings-${p === 'general' ? 'workspaces' : p === 'data' ? 'storage' : p}-dark`);
        }
      } else {
        for (const p of ['updates', 'about']) {
          await showPage(page, p);
          await shot(page, `settings-${p}-light`);
        }
      }
      assert.deepEqual(errors, []);
      await page.context().close();
    }
  });
});
