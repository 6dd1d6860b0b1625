// Two link downloads at once, each with its own card: the progress events of
// one download move only that download's card.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Add from link… run from the palette (the first card covers the add button),
// the link typed and sent with Enter. The keys reach the palette only once the
// dialog before has gone, and its field only once it has the focus.
async function addFromLink(page, link) {
  await page.waitForSelector('#modal', { state: 'hidden' });
  await page.keyboard.press('Control+k');
  await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
  await page.keyboard.type('Add from link');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.dialog-field');
  await page.keyboard.type(link);
  await page.keyboard.press('Enter');
}

// The subtitles of the download cards, oldest first (the newest card is drawn on top).
const cardSubs = (page) => page.$$eval('#toasts .note:not(.out)', (l) => l
  .filter((n) => n.querySelector('.note-title').textContent === 'Downloading from link…')
  .map((n) => n.querySelector('.note-sub').textContent).reverse());

test('each download card takes only the progress of its own link', async () => {
  const { page, context, errors } = await openGallery(h);
  await page.evaluate(() => {
    window.__held = [];
    JorvaMock.override('import_url', (args) => new Promise((r) => { window.__held.push({ args, finish: r }); }));
  });
  await addFromLink(page, 'https://a.example/one.png');
  await page.waitForFunction(() => window.__held.length === 1);
  await addFromLink(page, 'https://b.example/two.png');
  await page.waitForFunction(() => window.__held.length === 2);
  assert.deepEqual(await cardSubs(page), ['one.png', 'two.png']);

  const tokens = await page.evaluate(() => window.__held.map((c) => c.args.token));
  const emit = (payload) => page.evaluate((p) => JorvaMock.emit('link-progress', p), payload);

  await emit({ done: 1500000, total: 3000000, token: tokens[0] });
  assert.deepEqual(await cardSubs(page), ['1.5 MB of 3.0 MB', 'two.png']);
  assert.notEqual(tokens[0], tokens[1], 'each download has its own token');
  await emit({ done: 400 * 1024, total: null, token: tokens[1] });
  assert.deepEqual(await cardSubs(page), ['1.5 MB of 3.0 MB', '410 KB']);
  // An event that names no download, or another one, moves no card.
  await emit({ done: 2500000, total: 3000000 });
  await emit({ done: 2500000, total: 3000000, token: 'someone else' });
  assert.deepEqual(await cardSubs(page), ['1.5 MB of 3.0 MB', '410 KB']);

  await page.evaluate(() => window.__held[1].finish({ added: [], duplicates: [], failed: ['this page has no image to save'] }));
  await page.waitForFunction(() => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')]
    .some((n) => n.textContent === 'Couldn’t find an image at this link'));
  await emit({ done: 3000000, total: 3000000, token: tokens[0] });
  assert.deepEqual(await cardSubs(page), ['3.0 MB of 3.0 MB'], 'the first card goes on after the second ended');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the mock sends the progress of import_url with the token of the call', async () => {
  const { page, context } = await openGallery(h);
  const seen = await page.evaluate(async () => {
    const seen = [];
    const off = await JorvaMock.on('link-progress', ({ payload }) => seen.push(payload));
    await JorvaMock.call('import_url', { url: 'https://a.example/one.png', collectionId: null, token: 'link-9' });
    await JorvaMock.call('import_url', { url: 'https://a.example/two.png', collectionId: null });
    off();
    return seen;
  });
  assert.deepEqual(seen, [{ done: 1, total: 1, token: 'link-9' }, { done: 1, total: 1, token: null }]);
  await context.close();
});
