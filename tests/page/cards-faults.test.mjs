// Progress cards whose numbers move while the user presses their buttons: a
// download's Undo and a batch card's ✕ pressed while progress comes in.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Presses the element, lets `between` run (progress arriving), releases.
async function pressAcross(page, selector, between) {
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
