// A double click on something that opens an overlay opens it as one click
// does: the second click is not a click outside the overlay, nor a click on
// what opened under the pointer, nor a move of the focus away from it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Two frames after the last event: whatever the clicks start has started.
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const groupsNamed = (page, cmd, name) => page.evaluate(async ([c, n]) => (await JorvaMock.call(c)).filter((g) => g.name === n).length, [cmd, name]);

describe('a double click that opens an overlay', () => {
  test('on a gallery picture: the viewer opens and stays at its fitted size', async () => {
    const { page, context, errors } = await openGallery(h);
    const tile = page.locator('.tile').nth(1);
    await tile.dblclick();
    await frames(page);
    assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, Math.round(Viewer.zoom.s * 100)]), [true, 100]);
    // A later double click on the picture still zooms in, as before.
    await page.waitForFunction(() => Viewer.img && Viewer.img.getAnimations().every((a) => a.playState !== 'running'));
    await page.locator('#viewer .viewer-img').dblclick();
    await page.waitForFunction(() => Viewer.zoom.s > 1.001);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Buttons that ask for a name: the dialog stays, its field keeps the focus,
  // and the name typed is the one stored.
  const NAMED = [
    { what: 'Create collection', view: 'collections', button: '[data-new="collection"], .cf-create', cmd: 'list_collections' },
    { what: 'Create whiteboard', view: 'boards', button: '[data-new="board"]', cmd: 'list_boards' },
  ];
  for (const c of NAMED) {
    test(`on “${c.what}”: the name dialog stays and takes the name typed`, async () => {
      const { page, context, errors } = await openGallery(h);
      await page.evaluate((v) => setView({ kind: v }), c.view);
      const button = page.locator(c.button).first();
      await button.waitFor();
      await button.dblclick();
      await frames(page);
      assert.equal(await page.evaluate(() => !document.querySelector('#modal').hidden
        && !document.querySelector('#modal').classList.contains('closing')
        && document.activeElement === document.querySelector('#modal .dialog-field')), true);
      await page.keyboard.type('Double');
      await page.keyboard.press('Enter');
      await page.waitForFunction(([cmd]) => JorvaMock.call(cmd).then((l) => l.some((g) => g.name === 'Double')), [c.cmd]);
      assert.equal(await groupsNamed(page, c.cmd, 'Double'), 1);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('on “Delete all” in the Trash: “Empty Trash?” stays and empties it', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async () => {
      await JorvaMock.call('trash_items', { ids: S.items.slice(0, 2).map((it) => it.id) });
      await refreshMeta();
      await setView({ kind: 'trash' });
    });
    const button = page.locator('.sb-tool[data-sa="empty"]');
    // The bar slides in: the pointer goes where the button has come to rest.
    await button.click({ trial: true });
    // The dialog waits for the counts: it opens between the two presses, as
    // it does in the window.
    const box = await button.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('#modal .dialog-title')?.textContent === 'Empty Trash?');
    await page.mouse.down({ clickCount: 2 });
    await page.mouse.up({ clickCount: 2 });
    await frames(page);
    assert.equal(await page.evaluate(() => !document.querySelector('#modal').classList.contains('closing')), true);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => JorvaMock.call('counts').then((c) => c.trash === 0));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('on a menu’s button: the menu stays open', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.dblclick('#btn-settings');
    await frames(page);
    assert.equal(await page.isVisible('#menu'), true);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
