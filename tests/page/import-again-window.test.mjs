// A second paste or import while one still runs, in the real window
// (zelvo-e2e under Xvfb, keys through WebDriver): Ctrl+V on a link to a slow
// server, then Ctrl+V on a copied picture, each saved as copied at its press;
// Ctrl+O while an import is on its way opens the file dialog.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { CTRL, keys, missing, pause, press, rows, run, slowPictureServer, until, windowForSuite, xdo } from './lib/window-app.mjs';

// Titles of the cards on the page, newest first.
const CARDS = "[...document.querySelectorAll('#toasts .note:not(.out) .note-title')].map((n) => n.textContent)";

// Presses keys on the page itself, with no field holding the focus.
async function pressOnPage(s, ...k) {
  await run(s, 'if (document.activeElement) document.activeElement.blur(); return true;');
  await keys(s, press(...k));
}

function dialogWindow() {
  try {
    return xdo('search', '--onlyvisible', '--name', '^Import images$').trim().split('\n')[0];
  } catch (e) {
    return '';
  }
}

// The file dialog once it shows (or '' after 10 s).
async function dialogShown() {
  for (let i = 0; i < 100; i++) {
    const win = dialogWindow();
    if (win) return win;
    await pause(100);
  }
  return '';
}

// Escape in the dialog; answers whether it closed.
async function cancelDialog(win) {
  await pause(500);
  xdo('windowfocus', '--sync', win);
  xdo('key', '--window', win, 'Escape');
  for (let i = 0; i < 100 && dialogWindow(); i++) await pause(100);
  return !dialogWindow();
}

describe('a second paste or import while one runs, in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('Ctrl+V on a picture while a pasted link downloads saves both', async () => {
    const { s } = app;
    const { url: link, sendRest, close } = await slowPictureServer(png(52, 36, [20, 120, 200]), '/pictures/slow_harbour.png');
    try {
      await run(s, "for (const n of document.querySelectorAll('#toasts .note')) n.remove(); await window.__ZELVO__.invoke('copy_text', { text: args[0] }); return true;", link);
      await pressOnPage(s, CTRL, 'v');
      await until(s, `${CARDS}.includes('Downloading from link…')`, 20_000);

      // A picture made here, copied, its own save moved to the Trash so that
      // the paste is a new save.
      await run(s, `
        const canvas = document.createElement('canvas');
        canvas.width = 30; canvas.height = 20;
        const g = canvas.getContext('2d');
        g.fillStyle = '#c08020'; g.fillRect(0, 0, 30, 20);
        const bytes = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, 'image/png'))).arrayBuffer());
        const made = await window.__ZELVO__.invokeRaw('import_bytes', bytes, { 'x-ext': 'png', 'x-title': 'copied picture' });
        await window.__ZELVO__.invoke('trash_items', { ids: [made.added[0].id] });
        await window.__ZELVO__.invoke('copy_image', { id: made.added[0].id });
        return true;`);
      await pressOnPage(s, CTRL, 'v');
      await until(s, `${CARDS}.includes('Added 1 save')`, 20_000);
      const pasted = await rows(s, "SELECT title, width, height FROM items WHERE title = 'Pasted image' AND deleted_at IS NULL");
      assert.deepEqual(pasted, [{ title: 'Pasted image', width: 30, height: 20 }], 'the picture is saved while the link downloads');
      assert.deepEqual(await rows(s, `SELECT id FROM items WHERE source_url = '${link}'`), [], 'the link is still downloading');

      sendRest();
      for (let i = 0; i < 200 && !(await rows(s, `SELECT id FROM items WHERE source_url = '${link}'`)).length; i++) await pause(100);
      const saved = await rows(s, `SELECT title, width, height FROM items WHERE source_url = '${link}' AND deleted_at IS NULL`);
      assert.deepEqual(saved, [{ title: 'slow harbour', width: 52, height: 36 }]);
      assert.equal(await s.eval(`${CARDS}.includes('Downloading from link…')`), false, 'the download card is gone');
    } finally {
      close();
    }
  });

  test('Ctrl+O while an import is on its way opens the file dialog', async () => {
    const { s } = app;
    // The first request waits in the page, as an import whose dialog was
    // answered and whose files are still being read.
    await run(s, `const call = api.call.bind(api);
      window.__first = null;
      api.call = (c, a) => (c === 'pick_and_import' && !window.__first
        ? new Promise((r) => { window.__first = r; }).then(() => call(c, a)) : call(c, a));
      return true;`);
    await pressOnPage(s, CTRL, 'o');
    await until(s, 'window.__first');
    assert.equal(dialogWindow(), '', 'the first request is held in the page');
    await pressOnPage(s, CTRL, 'o');
    const second = await dialogShown();
    assert.ok(second, 'the second Ctrl+O opened no file dialog');
    assert.ok(await cancelDialog(second), 'the dialog closed');
    // The first request now opens its own dialog.
    await run(s, 'window.__first(); return true;');
    const first = await dialogShown();
    assert.ok(first, 'the first request opened its dialog once let go');
    assert.ok(await cancelDialog(first));
  });
});
