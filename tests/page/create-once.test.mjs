// Actions that create, add or place run once per press: a second Enter, a
// held key's repeats or the second click of a double click while the first
// run is still answered make nothing more.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { callCount, countCalls, openGallery, startPage } from './lib/browser.mjs';
import { INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const calls = callCount;
const named = (page, name) => page.evaluate(async (n) => (await JorvaMock.call('list_collections')).filter((c) => c.name === n).length, name);

describe('the deck picker’s Create row', () => {
  // Each way of pressing it twice while the first creation is held back.
  const PRESSES = {
    'Enter twice': async (page) => { await page.keyboard.press('Enter'); await page.keyboard.press('Enter'); },
    'a held Enter': async (page) => {
      await page.keyboard.down('Enter');
      await page.keyboard.down('Enter');
      await page.keyboard.down('Enter');
      await page.keyboard.up('Enter');
    },
    'a double click': async (page) => page.dblclick('.rd-row.rd-create'),
  };
  for (const [how, press] of Object.entries(PRESSES)) {
    test(`${how} makes one collection`, async () => {
      const { page, context, errors } = await openGallery(h);
      await page.click('#btn-explore');
      await page.waitForSelector('.rd');
      await page.keyboard.press('ArrowUp');
      await page.waitForSelector('.rd-picker .rd-row');
      await page.keyboard.type('Foo');
      await page.waitForSelector('.rd-row.rd-create.hi');
      await countCalls(page);
      await page.evaluate(() => JorvaMock.hold('create_collection'));
      await press(page);
      await page.waitForFunction(() => JorvaMock.waiting('create_collection') >= 1);
      await page.evaluate(() => JorvaMock.release('create_collection'));
      await page.waitForFunction(() => !Rediscover.picker && !Rediscover.busy);
      await page.waitForFunction(() => window.__n.add_to_collection >= 1);
      assert.equal(await calls(page, 'create_collection'), 1);
      assert.equal(await calls(page, 'add_to_collection'), 1);
      assert.equal(await named(page, 'Foo'), 1);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('held keys', () => {
  test('Ctrl+V held on a board pastes once', async () => {
    const { page, context, errors } = await openGallery(h);
    await openBoardDoc(page, INPUT_DOC);
    await countCalls(page);
    await page.keyboard.down('Control');
    for (let i = 0; i < 4; i++) await page.keyboard.down('v');
    await page.keyboard.up('v');
    await page.keyboard.up('Control');
    // Each paste asks for the clipboard as its key goes down; the first one
    // is waited for until it has placed its pictures on the board.
    await page.waitForFunction(() => window.__n.add_to_board >= 1);
    assert.equal(await calls(page, 'paste_clipboard'), 1);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
