// The shell in Chromium, on the mock: the workspace menu in a short window,
// cards over an open dialog, letter shortcuts with Caps Lock on, the grid's
// keys after the column slider, and keys typed as a dialog appears.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { until } from './lib/clock.mjs';
import { centreSteady, clickSteady, restOn } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

describe('shell', () => {
  test('a tall workspace menu in the smallest window stays inside it and scrolls to its last row', async () => {
    const { page, errors } = await openGallery(h);
    await page.setViewportSize({ width: 820, height: 540 });
    await page.evaluate(() => {
      const libs = Array.from({ length: 12 }, (_, i) => ({ id: 'w' + i, name: 'Workspace ' + (i + 1), count: 3, covers: [], current: i === 0 }));
      JorvaMock.override('list_libraries', () => libs);
      window.__created = 0;
      JorvaMock.override('create_library', () => { window.__created++; return 'new'; });
    });
    await page.click('#btn-settings');
    await page.waitForSelector('#menu.ws-menu:not([hidden])');
    const box = await page.evaluate(() => {
      const r = document.querySelector('#menu').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, rows: document.querySelectorAll('#menu .ws-row').length };
    });
    assert.equal(box.rows, 12);
    assert.ok(box.top >= 0, `the menu starts ${box.top}px above the window`);
    assert.ok(box.bottom <= 540, `the menu ends at ${box.bottom}px, below the window`);
    // The head row and Settings are under the pointer where they are drawn.
    for (const sel of ['#menu .ws-head', '#menu .menu-item:has-text("Settings")']) {
      const r = await page.locator(sel).first().boundingBox();
      const hit = await page.evaluate(([x, y, s]) => document.querySelector(s).contains(document.elementFromPoint(x, y)),
        [r.x + r.width / 2, r.y + r.height / 2, sel.replace(':has-text("Settings")', '')]);
      assert.ok(hit, sel + ' is not reachable');
    }
    // The wheel brings the last row into the window, and it takes a click.
    const m = await page.locator('#menu').boundingBox();
    await page.mouse.move(m.x + m.width / 2, m.y + m.height / 2);
    await page.mouse.wheel(0, 2000);
    await page.waitForFunction(() => {
      const r = [...document.querySelectorAll('#menu .menu-item')].pop().getBoundingClientRect();
      return r.bottom <= innerHeight && r.top >= 0;
    });
    await page.locator('#menu .menu-item:has-text("Create workspace")').click();
    await page.waitForSelector('#modal .dialog-field');
    assert.deepEqual(errors, []);
  });

  test('an error card shown over an open dialog is on top and takes the click', async () => {
    const { page, errors } = await openGallery(h);
    await page.keyboard.press('Control+n');
    await page.waitForSelector('#modal:not([hidden]) .dialog-field');
    await page.evaluate(() => {
      window.__retried = 0;
      showError('disk full', 'Couldn’t save', { retry: () => { window.__retried++; } });
    });
    const btn = page.locator('.note:has-text("Couldn’t save") button:has-text("Try again")');
    await btn.waitFor();
    // The card slides in; measure it where it comes to rest. The pointer on
    // it keeps it up however slowly the machine runs.
    await restOn(page, btn);
    const p = await centreSteady(page, btn);
    await page.mouse.move(p.x, p.y);
    const top = await page.evaluate(([x, y]) => {
      const el = document.elementFromPoint(x, y);
      return el && el.closest('.note-btn') ? 'button' : el && el.id || (el && el.className) || null;
    }, [p.x, p.y]);
    assert.equal(top, 'button');
    await page.mouse.click(p.x, p.y);
    assert.equal(await page.evaluate(() => window.__retried), 1);
    assert.deepEqual(errors, []);
  });

  test('letter shortcuts work with Caps Lock on', async () => {
    const { page, errors } = await openGallery(h);
    // With Caps Lock on and no Shift, the browser names the letter in capitals.
    const caps = (letter) => page.evaluate((l) => {
      document.body.dispatchEvent(new KeyboardEvent('keydown', {
        key: l, code: 'Key' + l, ctrlKey: true, bubbles: true, cancelable: true,
        modifierCapsLock: true,
      }));
    }, letter);
    await caps('K');
    await page.waitForFunction(() => Palette.isOpen);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Palette.isOpen);
    await caps('N');
    await page.waitForSelector('#modal:not([hidden]) .dialog-field');
    assert.match(await page.textContent('#modal .dialog-title'), /collection/i);
    assert.deepEqual(errors, []);
  });

  test('after a drag of the column slider the grid takes its keys again', async () => {
    const { page, errors } = await openGallery(h);
    const slider = await page.locator('#tile-size').boundingBox();
    const y = slider.y + slider.height / 2;
    await page.mouse.move(slider.x + slider.width * 0.3, y);
    await page.mouse.down();
    await page.mouse.move(slider.x + slider.width * 0.7, y, { steps: 5 });
    await page.mouse.up();
    const cols = await page.evaluate(() => S.cols);
    // A grid key: Ctrl+A selects every tile of the view.
    await page.keyboard.press('Control+a');
    const sel = await page.evaluate(() => ({ n: S.selected.size, all: S.items.length }));
    assert.ok(sel.all > 0);
    assert.equal(sel.n, sel.all);
    // The slider still takes its own arrow keys when the user tabs to it.
    await page.focus('#tile-size');
    await page.keyboard.press('ArrowLeft');
    assert.notEqual(await page.evaluate(() => S.cols), cols);
    assert.deepEqual(errors, []);
  });

  // On a busy machine the page's timers run late; the keys typed meanwhile
  // belong to the dialog on screen, not to the gallery behind it.
  test('keys typed as a dialog appears go into it, however late the page\'s timers run', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    const cases = [
      {
        // The tag picker of the save under the pointer.
        open: async () => {
          await clickSteady(page, '#view .tile', { clock: true, button: 'right' });
          await until(page, () => document.querySelector('#menu:not([hidden]) .menu-item'));
          await page.click('#menu .menu-item >> text=/^Add tag/');
        },
        typed: 'sunset',
        done: () => S.items[0].tags.includes('sunset'),
      },
      { open: () => page.keyboard.press('Control+n'), typed: 'Trips', done: () => S.collections.some((c) => c.name === 'Trips') },
    ];
    for (const c of cases) {
      await c.open();
      await page.waitForSelector('#modal:not([hidden]) .dialog-field');
      // No timer of the page runs from here to the Enter.
      await page.keyboard.type(c.typed);
      await page.keyboard.press('Enter');
      await until(page, c.done);
      await until(page, () => document.querySelector('#modal').hidden);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});
