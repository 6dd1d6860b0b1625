// The whiteboard never scrolls under the pointer, in Chromium against the mock
// with a real mouse and keys: writing in a note at the window's edge, or in
// one partly off screen, or in a connector's label whose middle is past the
// edge, leaves the board where it is, and an element made afterwards lands
// where it was clicked.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, galleryForFile, INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';

const g = galleryForFile();

// How far the board's root has scrolled, and where the Back button stands.
const scrolled = () => g.page.evaluate(() => ({
  left: Board.root.scrollLeft,
  top: Board.root.scrollTop,
  back: Math.round(Board.root.querySelector('.bback').getBoundingClientRect().left),
}));

// The window centre of the newest note's element, once its entrance has played.
async function newestNoteCentre() {
  const box = () => {
    const n = Board.nodes.filter((x) => x.t === 'note').at(-1);
    const el = Board.els.get(n.id);
    if (el.classList.contains('entering')) return null;
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  };
  return (await g.page.waitForFunction(box)).jsonValue();
}

// A note made with the note tool by a click at (x, y).
async function noteAt(x, y) {
  await g.page.keyboard.press('s');
  await g.page.mouse.click(x, y);
  await g.page.waitForFunction(() => !!Board.editingEl());
}

const LONG = 'a long line typed at the edge of the window '.repeat(3);

// A connector below the others, 600 long.
const DOC = [...INPUT_DOC, { id: 'nEdge', t: 'line', z: 20, a: { x: 0, y: 1500 }, b: { x: 600, y: 1500 }, route: 'straight', cap1: 'line' }];

// Pans so that board point (x, y) is at window point (left, top).
const panTo = (x, y, left, top) => g.page.evaluate(([bx, by, l, t]) => {
  const r = Board.rect();
  Board.pan = { x: l - r.left - bx * Board.zoom, y: t - r.top - by * Board.zoom };
  Board.apply(false);
}, [x, y, left, top]);

describe('writing near the window\'s edge', () => {
  beforeEach(() => openBoardDoc(g.page, DOC, { zoom: 1.5 }));

  const start = [
    ['a note made 60 px from the right edge', async () => {
      const w = await g.page.evaluate(() => window.innerWidth);
      await noteAt(w - 60, 300);
    }],
    ['a note partly off screen, opened for writing by a double click', async () => {
      // The note's left part is on screen, most of it past the right edge.
      const w = await g.page.evaluate(() => window.innerWidth);
      await panTo(100, 600, w - 80, 300);
      await g.page.mouse.dblclick(w - 35, 300);
      await g.page.waitForFunction(() => Board.editingEl() && Board.editingEl().closest('[data-k="nNote"]'));
      await g.page.keyboard.press('End');
    }],
    ['a connector\'s label, its middle past the right edge', async () => {
      const w = await g.page.evaluate(() => window.innerWidth);
      await panTo(0, 1500, w - 100, 300);
      await g.page.mouse.dblclick(w - 60, 300);
      await g.page.waitForFunction(() => document.activeElement.matches('.blabel.editing'));
    }],
  ];

  for (const [name, begin] of start) {
    test(`${name}: the board stays put and the next note lands under the click`, async () => {
      await begin();
      await g.page.keyboard.type(LONG);
      // The first ends the writing, the second the selection.
      await g.page.keyboard.press('Escape');
      await g.page.keyboard.press('Escape');
      assert.deepEqual(await scrolled(), { left: 0, top: 0, back: 18 }, 'after typing');
      await noteAt(400, 300);
      assert.deepEqual(await newestNoteCentre(), { x: 400, y: 300 });
      await g.page.keyboard.press('Escape');
      assert.deepEqual(await scrolled(), { left: 0, top: 0, back: 18 }, 'after the second note');
    });
  }
});
