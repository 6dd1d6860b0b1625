// The workspace menu in Chromium, on the mock: listing, switching, creating,
// a failed switch, and names another workspace has.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { noteCards, openGallery, shot, startPage } from './lib/browser.mjs';
import { showPage } from './lib/settings-page.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

describe('workspaces', () => {
  test('the gear menu lists workspaces; switching and creating show their cards in order', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    const menu = await page.evaluate(() => ({
      open: document.querySelector('#btn-settings').classList.contains('open'),
      head: document.querySelector('#menu .ws-head').textContent,
      rows: [...document.querySelectorAll('#menu .ws-row')].map((r) => r.textContent + (r.querySelector('.ico') ? '✓' : '')),
      heading: document.querySelector('#menu .menu-heading').textContent,
      last: document.querySelector('#menu > :last-child').textContent,
      stacks: [...document.querySelectorAll('#menu .lib-stack')].map((s) => [s.classList.contains('blank'), s.querySelectorAll('img').length]),
    }));
    const n = await page.evaluate(() => S.counts.all);
    assert.deepEqual(menu, {
      open: true, head: `Library${n} saves`, rows: ['Library✓', 'Photo gallery'], heading: 'Workspaces', last: 'Create workspace',
      stacks: [[false, 3], [false, 3], [true, 0]],
    });
    await shot(page, 'gallery-workspace-menu');
    // A second click closes it.
    await page.click('#btn-settings');
    assert.equal(await page.evaluate(() => document.querySelector('#menu').hidden), true);
    assert.equal(await page.evaluate(() => document.querySelector('#btn-settings').classList.contains('open')), false);

    // Switching: a whiteboard's teardown is awaited before the switch is asked.
    await page.evaluate(() => {
      window.__order = [];
      const real = Board.teardown;
      window.__restoreTeardown = () => { Board.teardown = real; };
      Board.teardown = () => new Promise((res) => setTimeout(() => { window.__order.push('teardown'); res(); }, 80));
      JorvaMock.override('switch_library', ({ id }) => { window.__order.push('switch ' + id); });
      S.search = 'x';
    });
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    await page.click('#menu .ws-row:has-text("Photo gallery")');
    await page.waitForFunction(() => document.querySelector('.note-title') && S.view.kind === 'all' && S.search === '');
    assert.deepEqual(await page.evaluate(() => window.__order.slice(0, 2)), ['teardown', 'switch photos']);
    assert.equal(await page.evaluate(() => document.querySelector('.note-title').textContent), 'Switched to “Photo gallery”');
    await page.evaluate(() => { JorvaMock.override('switch_library', null); window.__restoreTeardown(); });

    // Creating: a name, then the switch card and then the creation card.
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    await page.click('#menu .menu-item:has-text("Create workspace")');
    await page.waitForSelector('#modal .dialog-field');
    const dlg = await page.evaluate(() => ({
      title: document.querySelector('#modal .dialog-title').textContent,
      note: document.querySelector('#modal .dialog-note').textContent,
      max: document.querySelector('#modal .dialog-field').maxLength,
      placeholder: document.querySelector('#modal .dialog-field').placeholder,
    }));
    assert.deepEqual(dlg, {
      title: 'Create workspace',
      note: 'Up to 60 characters. Each workspace keeps its own saves, collections, and whiteboards.',
      max: 60,
      placeholder: 'Name',
    });
    await page.fill('#modal .dialog-field', 'Moodboards <b>&</b>');
    await page.click('#modal .dialog-btn.primary');
    // The earlier switch card may already have gone on a busy machine: wait for the creation's own.
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent.startsWith('Created workspace')));
    const titles = await page.evaluate(() => [...document.querySelectorAll('.note-title')].map((t) => t.textContent));
    // The newest card is first in the stack.
    assert.deepEqual(titles.slice(0, 2), ['Created workspace “Moodboards <b>&</b>”', 'Switched to “Moodboards <b>&</b>”']);
    assert.equal(await page.evaluate(() => S.libraries.find((l) => l.current).name), 'Moodboards <b>&</b>');
    assert.equal(await page.evaluate(() => document.querySelector('#toasts b:not(.note-title)')), null);
    // The new name is text in the menu too.
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    assert.deepEqual(await page.evaluate(() => ({
      head: document.querySelector('#menu .ws-head b').textContent,
      rows: [...document.querySelectorAll('#menu .ws-name')].map((n) => n.textContent),
      markup: document.querySelectorAll('#menu .ws-name *, #menu .ws-head b *').length,
    })), { head: 'Moodboards <b>&</b>', rows: ['Library', 'Photo gallery', 'Moodboards <b>&</b>'], markup: 0 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a name another workspace has is refused on creating and renaming; alike names already listed read apart', async () => {
    const { page, context, errors } = await openGallery(h);
    const listed = () => page.evaluate(async () => (await JorvaMock.call('list_libraries')).map((l) => l.name));
    const lastCard = async () => (await noteCards(page))[0];
    const openMenu = async () => {
      await page.click('#btn-settings');
      await page.waitForSelector('#menu.ws-menu:not([hidden])');
    };

    // From the switcher: no new workspace, no switch.
    await openMenu();
    await page.click('#menu .menu-item:has-text("Create workspace")');
    await page.waitForSelector('#modal .dialog-field');
    await page.keyboard.type('photo GALLERY');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.note.error');
    assert.deepEqual(await lastCard(), {
      title: 'Couldn’t create the workspace',
      sub: 'A workspace called “photo GALLERY” already exists. Choose a different name.',
      error: true, bar: false, actions: [], thumbs: 0,
    });
    assert.deepEqual(await listed(), ['Library', 'Photo gallery']);
    assert.equal(await page.evaluate(() => S.libraries.find((l) => l.current).id), 'default');

    // Renaming in the settings: the row keeps its name; its own name in
    // another case is taken.
    await showPage(page, 'general');
    const rename = async (text) => {
      await page.click('.set-lib.current [data-act="rename"]');
      await page.fill('.set-rename', text);
      await page.keyboard.press('Enter');
    };
    await rename(' PHOTO gallery ');
    await page.waitForFunction(() => [...document.querySelectorAll('.note.error .note-title')].some((t) => t.textContent.includes('rename')));
    assert.deepEqual([(await lastCard()).title, (await lastCard()).sub],
      ['Couldn’t rename the workspace', 'A workspace called “PHOTO gallery” already exists. Choose a different name.']);
    assert.equal(await page.textContent('.set-lib.current .set-lib-label'), 'Library');
    assert.deepEqual(await listed(), ['Library', 'Photo gallery']);
    await rename('LIBRARY');
    await page.waitForFunction(() => document.querySelector('.set-lib.current .set-lib-label')?.textContent === 'LIBRARY');
    assert.deepEqual(await listed(), ['LIBRARY', 'Photo gallery']);

    // A list that already holds alike names numbers them in its order, in
    // the settings and in the switcher.
    await page.evaluate(() => {
      const lib = (id, name, current = false) => ({ id, name, count: 0, covers: [], current });
      JorvaMock.override('list_libraries', () => [lib('default', 'LIBRARY', true), lib('photos', 'Photo gallery'),
        lib('old1', 'photo gallery'), lib('old2', 'Trips')]);
      return Settings.refreshLibs();
    });
    assert.deepEqual(await page.$$eval('.set-lib-label', (ls) => ls.map((l) => l.textContent)),
      ['LIBRARY', 'Photo gallery (1)', 'photo gallery (2)', 'Trips']);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Settings.el);
    await openMenu();
    assert.deepEqual(await page.$$eval('#menu .ws-name', (ns) => ns.map((n) => n.textContent)),
      ['LIBRARY', 'Photo gallery (1)', 'photo gallery (2)', 'Trips']);
    await shot(page, 'gallery-workspace-menu-alike');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a failed switch shows its card and changes nothing', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(async () => {
      JorvaMock.override('switch_library', () => { throw new Error('library not found'); });
      await refreshMeta();
      const before = JSON.stringify(S.libraries);
      let failed = false;
      await switchLibrary(S.libraries[1]).catch(() => { failed = true; });
      return {
        failed,
        card: [...document.querySelectorAll('.note')].map((n) => [n.querySelector('.note-title').textContent, n.querySelector('.note-sub').textContent]),
        same: JSON.stringify(S.libraries) === before,
      };
    });
    assert.deepEqual(r, {
      failed: true,
      card: [['Couldn’t open “Photo gallery”', 'Its folder may have been moved or deleted. Check that it’s still on your computer.']],
      same: true,
    });
    await context.close();
  });
});
