// Progress cards whose numbers move while the user presses their buttons: a
// download's Undo and a batch card's ✕ pressed while progress comes in. Cards
// whose buttons act on a workspace the user has switched away from.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { atRest, clickCentre, until, waitAtRest } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Presses the element, lets `between` run (progress arriving), releases.
// The card is pressed once it has slid in, where it stays, not where it
// passes on a loaded machine.
async function pressAcross(page, selector, between) {
  await page.waitForFunction(atRest, selector);
  const box = await page.locator(selector).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await between();
  await page.mouse.up();
}

describe('progress cards', () => {
  test('Undo of a download pressed while its progress moves cancels it', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(() => {
      window.__calls = [];
      const call = JorvaMock.call.bind(JorvaMock);
      JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
      JorvaMock.hold('import_url');
      settle(downloadLink('https://example.com/a.png'));
    });
    await page.waitForFunction(() => JorvaMock.waiting('import_url') === 1);
    const token = await page.evaluate(() => window.__calls.find((c) => c[0] === 'import_url')[1].token);
    const progress = (done) => page.evaluate(([t, d]) => JorvaMock.emit('link-progress', { token: t, done: d, total: 1000 }), [token, done]);
    await progress(100);
    await pressAcross(page, '#toasts .note .note-btn', async () => {
      await progress(300);
      await progress(500);
    });
    // The release's click closes the card at once (a slow machine may already
    // have taken it out of the page after its fade).
    assert.equal(await page.evaluate(() => {
      const n = document.querySelector('#toasts .note');
      return !n || n.classList.contains('out');
    }), true);
    await page.evaluate(() => JorvaMock.release('import_url'));
    // The download lands and is taken back, unseen.
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'trash_items'));
    assert.deepEqual(errors, []);
  });

  test('✕ of the batch card pressed while files come in closes it; the bar and line move in place', async () => {
    const { page, errors } = await openGallery(h);
    const emit = (done) => page.evaluate((d) => JorvaMock.emit('import-progress', { done: d, total: 6 }), done);
    await emit(1);
    await page.waitForSelector('#toasts .note .note-bar');
    const first = await page.evaluate(() => {
      window.__bar = document.querySelector('#toasts .note .note-bar');
      return document.querySelector('#toasts .note .note-sub').textContent;
    });
    assert.equal(first, '1 of 6');
    await emit(2);
    const moved = await page.evaluate(() => ({
      same: document.querySelector('#toasts .note .note-bar') === window.__bar,
      sub: document.querySelector('#toasts .note .note-sub').textContent,
      width: Math.round(parseFloat(document.querySelector('#toasts .note .note-bar i').style.width)),
    }));
    await pressAcross(page, '#toasts .note .note-x', async () => {
      await emit(3);
    });
    const closed = await page.evaluate(() => {
      const n = document.querySelector('#toasts .note');
      return !n || n.classList.contains('out');
    });
    assert.deepEqual({ ...moved, closed }, { same: true, sub: '2 of 6', width: 33, closed: true });
    assert.deepEqual(errors, []);
  });
});

const shownCards = (page) => page.$$eval('#toasts .note:not(.out)', (l) => l.map((n) => ({
  title: n.querySelector('.note-title').textContent,
  actions: [...n.querySelectorAll('.note-btn')].map((b) => b.textContent),
})));
const carded = (title) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((t) => t.textContent.startsWith(title));

describe('cards across a workspace switch', () => {
  // The page on a stopped clock, so no card goes by itself while the test works.
  async function gallery(init) {
    const r = await h.open({ clock: true, init });
    await until(r.page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    return r;
  }

  // Through the gear menu, with the pointer.
  async function switchToPhotos(page) {
    await clickCentre(page, '#btn-settings');
    await until(page, () => document.querySelector('.ws-menu .ws-row:not(.current)'));
    await page.clock.runFor(400);
    await waitAtRest(page, '.ws-menu');
    await clickCentre(page, '.ws-menu .ws-row:not(.current)');
    await until(page, () => S.libraries.find((l) => l.current).id === 'photos' && document.querySelector('#view > .scroller'));
    await until(page, carded, 'Switched to');
  }

  test('a switch closes the cards whose buttons act on the workspace left; the switch\'s card and another workspace\'s failure stay', async () => {
    const unopened = () => {
      window.__mockReady = (m) => m.override('unopened_library', () => ({ name: 'Trips', error: 'file is not a database' }));
    };
    const { page, context, errors } = await gallery(unopened);
    const ids = await page.evaluate(() => S.items.slice(0, 3).map((it) => it.id));
    await page.evaluate((id) => { settle(addToCollection([id])); }, ids[0]);
    await until(page, () => document.querySelector('#modal .pick-row') && document.activeElement.matches('#modal input'));
    await page.keyboard.type('Web');
    await page.keyboard.press('Enter');
    await until(page, carded, 'Added 1 save');
    await until(page, () => document.querySelector('#modal').hidden);
    await page.evaluate((l) => { settle(trashItems(l)); }, ids.slice(1));
    await until(page, carded, 'Moved 2 saves to Trash');
    assert.deepEqual((await shownCards(page)).map((c) => c.actions), [['Undo'], ['Open collection'], []]);
    await switchToPhotos(page);
    await page.clock.runFor(400);
    assert.deepEqual(await shownCards(page), [
      { title: 'Switched to “Photo gallery”', actions: [] },
      { title: 'Couldn’t open “Trips”', actions: [] },
    ]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('an Undo pressed before a switch and answered after it does not say the saves moved back', async () => {
    const { page, context, errors } = await gallery();
    const ids = await page.evaluate(() => S.items.slice(0, 2).map((it) => it.id));
    await page.evaluate((l) => { settle(trashItems(l)); }, ids);
    await until(page, carded, 'Moved 2 saves to Trash');
    await page.evaluate(() => JorvaMock.hold('restore_items'));
    await clickCentre(page, '#toasts .note .note-btn');
    await until(page, () => JorvaMock.waiting('restore_items') === 1);
    await switchToPhotos(page);
    await page.evaluate(() => JorvaMock.release('restore_items'));
    // Time on the page's clock for the answer and anything it would show.
    for (let i = 0; i < 20; i++) await page.clock.runFor(50);
    assert.deepEqual((await shownCards(page)).map((c) => c.title), ['Switched to “Photo gallery”']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
