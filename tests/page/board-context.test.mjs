// The whiteboard's context bar against the mock, with a real pointer and real
// keys on a stopped clock: a font size typed for one element goes to that
// element when the selection changes before the size is confirmed, and a
// popover of the bar closes when the selection it was opened for changes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { boardPoint, galleryForFile, openBoardDoc, storedDoc } from './lib/board-page.mjs';
import { clickCentre } from './lib/clock.mjs';

const g = galleryForFile({ clock: true });

// Two shapes with text, side by side, at 16 px.
const shape = (id, x, z) => ({ id, t: 'shape', x, y: 500, w: 200, h: 160, z, text: id, color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' });
const DOC = [shape('A', 100, 1), shape('B', 600, 2)];

const sizes = () => g.page.evaluate(() => ['A', 'B'].map((k) => Board.node(k).fs));
const click = async (x, y) => {
  const p = await boardPoint(g.page, x, y);
  await g.page.mouse.click(p.x, p.y);
  await g.page.clock.runFor(100);
};

describe('a font size typed in the context bar', () => {
  // Where the press goes after 40 is typed for A, and what is selected then.
  const CASES = [
    { what: 'a click on another shape', x: 700, y: 580, selected: ['B'] },
    { what: 'a click on the empty board', x: 400, y: 1100, selected: [] },
  ];
  for (const c of CASES) {
    test(`then ${c.what}, then Enter: the size goes to the shape it was typed for`, async () => {
      await openBoardDoc(g.page, DOC, { clock: true });
      await click(200, 580);
      await clickCentre(g.page, '.bctx .bctx-fs');
      await g.page.keyboard.press('Control+a');
      await g.page.keyboard.type('40');
      await click(c.x, c.y);
      await g.page.keyboard.press('Enter');
      await g.page.clock.runFor(1000);
      assert.deepEqual(await g.page.evaluate(() => [...Board.selected]), c.selected);
      assert.deepEqual(await sizes(), [40, 16]);
      assert.deepEqual((await storedDoc(g.page)).map((n) => n.fs), [40, 16]);
      if (c.selected.length) assert.equal(await g.page.inputValue('.bctx:not(.out) .bctx-fs'), '16');
      // One undo step takes it back (the Enter, with the field left, may have
      // started writing in the shape selected: Escape ends that).
      await g.page.keyboard.press('Escape');
      await g.page.keyboard.press('Control+z');
      assert.deepEqual(await sizes(), [16, 16]);
      assert.deepEqual(g.errors, []);
    });
  }

  test('a popover of the bar closes when the selection changes by a key', async () => {
    await openBoardDoc(g.page, DOC, { clock: true });
    await click(200, 580);
    await clickCentre(g.page, '.bctx [data-pop="font"]');
    assert.equal(await g.page.locator('.bcpop').count(), 1);
    await g.page.keyboard.press('Control+a');
    await g.page.clock.runFor(100);
    assert.deepEqual(await g.page.evaluate(() => ['A', 'B'].map((k) => Board.selected.has(k))), [true, true]);
    assert.equal(await g.page.locator('.bcpop').count(), 0);
    assert.deepEqual(g.errors, []);
  });
});
