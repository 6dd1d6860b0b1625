// A paste or an import asked while another still runs: each press reads the
// clipboard as it is then, each import request opens its own file dialog, and
// a pasted link shows its download as "Add from link…" does.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { callCount, countCalls, noteCards, openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const LINK = 'https://slow.example/photos/harbour.jpg';
const waitCard = (page, title) => page.waitForFunction((t) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')]
  .some((n) => n.textContent === t), title);
// Waits a while for what a test then asserts, so that a wait that never ends
// fails on the assertion that says what was missing.
const awhile = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 3000 }).catch(() => {});
const dialogsAsked = (page) => page.evaluate(() => JorvaMock.waiting('pick_and_import'));

// A gallery whose clipboard holds a link to a slow server, pasted with Ctrl+V.
async function pastingSlowLink() {
  const r = await openGallery(h);
  await countCalls(r.page);
  await r.page.evaluate((l) => { JorvaMock.holdLinks(); JorvaMock.setClipboard(l); }, LINK);
  await r.page.keyboard.press('Control+v');
  await r.page.waitForFunction(() => JorvaMock.linksWaiting() === 1);
  return r;
}

test('a pasted link shows the Downloading card while it downloads', async () => {
  const { page, context, errors } = await pastingSlowLink();
  await awhile(page, () => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')]
    .some((n) => n.textContent === 'Downloading from link…'));
  const card = (await noteCards(page)).find((c) => c.title === 'Downloading from link…');
  assert.deepEqual(card && { sub: card.sub, bar: card.bar, actions: card.actions }, { sub: 'harbour.jpg', bar: true, actions: ['Undo'] });
  await page.evaluate(() => JorvaMock.releaseLinks());
  await waitCard(page, 'Added 1 save');
  assert.equal((await noteCards(page)).some((c) => c.title === 'Downloading from link…'), false, 'the download card is gone');
  assert.deepEqual(errors, []);
  await context.close();
});

test('Ctrl+V again while a pasted link downloads pastes what is copied then', async () => {
  const { page, context, errors } = await pastingSlowLink();
  await page.evaluate(() => JorvaMock.setClipboard({ image: true }));
  await page.keyboard.press('Control+v');
  await awhile(page, () => window.__n.paste_clipboard === 2);
  assert.equal(await callCount(page, 'paste_clipboard'), 2, 'the second press is asked of the clipboard');
  // The picture lands while the link still downloads.
  await waitCard(page, 'Added 1 save');
  await page.evaluate(() => JorvaMock.releaseLinks());
  await page.waitForFunction((l) => S.items.some((it) => it.sourceUrl === l) && S.items.some((it) => it.title === 'Pasted image'), LINK);
  const saves = await page.evaluate(async (l) => (await JorvaMock.call('list_items', { query: { view: 'all', sort: 'newest' } }))
    .filter((it) => it.sourceUrl === l || it.title === 'Pasted image').length, LINK);
  assert.equal(saves, 2, 'both pastes are saved');
  assert.deepEqual(errors, []);
  await context.close();
});

test('Ctrl+O or “Import into …” while an import runs opens the file dialog at once', async () => {
  const { page, context, errors } = await openGallery(h);
  await page.evaluate(() => JorvaMock.hold('pick_and_import'));
  await page.keyboard.press('Control+o');
  await page.waitForFunction((n) => JorvaMock.waiting('pick_and_import') === n, 1);
  await page.keyboard.press('Control+o');
  await awhile(page, (n) => JorvaMock.waiting('pick_and_import') === n, 2);
  assert.equal(await dialogsAsked(page), 2, 'Ctrl+O asks for a second dialog');

  // In a collection, from the add menu, with the pointer.
  await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
  await page.waitForFunction(() => S.view.kind === 'collection');
  const fab = await page.locator('#fab').boundingBox();
  await page.mouse.click(fab.x + fab.width / 2, fab.y + fab.height / 2);
  const item = page.locator('#menu .menu-item', { hasText: 'Import into “Concepts”…' });
  await item.waitFor();
  const box = await item.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await awhile(page, (n) => JorvaMock.waiting('pick_and_import') === n, 3);
  assert.equal(await dialogsAsked(page), 3, 'the menu asks for a third dialog');

  await page.evaluate(() => JorvaMock.release('pick_and_import'));
  await waitCard(page, 'Added 3 saves to “Concepts”');
  assert.deepEqual(errors, []);
  await context.close();
});
