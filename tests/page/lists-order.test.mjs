// The lists the page reads again after each change (counts, collections,
// whiteboards, tags), when their answers come back out of order.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPage } from './lib/browser.mjs';
import { clickCentre, until } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// How many saves the tab row says the library tabs hold.
const tabTips = (page) => page.evaluate(() => ['all', 'unsorted', 'trash']
  .map((kind) => document.querySelector(`#tabs .tab[data-tab="${kind}"]`).title));

async function trashWithKeys(page, id) {
  await page.keyboard.down('Control');
  await clickCentre(page, `#view .tile[data-id="${id}"]`);
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
}

describe('lists read again out of order', () => {
  test('counts read after the first of two saves went to the Trash, answered last, do not replace those read after the second', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    // Counts answer what the library holds when they are asked; the first
    // answer from now on is held until the test lets it go.
    await page.evaluate(() => {
      let first = true;
      JorvaMock.override('counts', async () => {
        const n = async (view) => (await JorvaMock.call('list_items', { query: { view, sort: 'newest' } })).length;
        const answer = { all: await n('all'), unsorted: await n('unsorted'), trash: await n('trash') };
        if (first) {
          first = false;
          await new Promise((go) => { window.__letFirstGo = go; });
        }
        return answer;
      });
    });
    await trashWithKeys(page, 'mock-1');
    await until(page, () => typeof window.__letFirstGo === 'function');
    await trashWithKeys(page, 'mock-2');
    await until(page, () => document.querySelector('#tabs .tab[data-tab="trash"]')?.title === '2 saves');
    await page.evaluate(() => window.__letFirstGo());
    await page.clock.runFor(2000);
    // Both saves were in a collection: the unsorted ones stay as many.
    assert.deepEqual(await tabTips(page), ['34 saves', '30 saves', '2 saves']);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
