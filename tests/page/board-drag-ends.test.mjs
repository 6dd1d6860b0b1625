// A whiteboard drag that ends without its release, against the mock with a
// real pointer and real keys: a key that leaves the board while a note is
// dragged keeps the move, as a release would; a drag whose release went
// elsewhere (a move with no button held, a lost pointer capture) stops where
// it was, stored, instead of following the pointer.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, galleryForFile, INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';

const g = galleryForFile();

// The note's x stored for board 1, once it is `want` (or the last read after 3 s).
async function storedNoteX(want) {
  const read = () => g.page.evaluate(async () => JSON.parse(await JorvaMock.call('board_doc', { id: 1 })).find((n) => n.id === 'nNote').x);
  const end = Date.now() + 3000;
  let x = await read();
  while (x !== want && Date.now() < end) {
    await new Promise((r) => setTimeout(r, 100));
    x = await read();
  }
  return x;
}

// The note (board x 100, zoom 0.6) pressed and dragged 90 px to the right
// (150 on the board), the button still held; Ctrl held while it moves, so no
// guide snaps it.
const MOVED_X = 100 + 90 / 0.6;
async function holdNoteDragged() {
  const from = await boardPoint(g.page, 200, 600);
  await g.page.mouse.move(from.x, from.y);
  await g.page.mouse.down();
  await g.page.keyboard.down('Control');
  await g.page.mouse.move(from.x + 90, from.y, { steps: 4 });
  await g.page.keyboard.up('Control');
  return from;
}

describe('a key that leaves the board during a drag', () => {
  beforeEach(() => openBoardDoc(g.page, INPUT_DOC));

  const cases = [
    ['Control+1', 'all'],
    ['Control+2', 'collections'],
    ['Control+3', 'boards'],
    // The new whiteboard is named and opened with the button still held.
    ['Control+Shift+N', 'board', async () => {
      await g.page.waitForSelector('.dialog-field');
      await g.page.keyboard.type('Moodboard');
      await g.page.keyboard.press('Enter');
      await g.page.waitForFunction(() => S.view.kind === 'board' && S.view.id !== 1 && Board.id === S.view.id);
    }],
  ];
  for (const [key, view, then] of cases) {
    test(`${key} keeps the move the drag made`, async () => {
      await holdNoteDragged();
      await g.page.keyboard.press(key);
      if (then) await then();
      await g.page.waitForFunction((v) => S.view.kind === v && Board.id !== 1, view);
      await g.page.mouse.up();
      assert.equal(await storedNoteX(MOVED_X), MOVED_X);
      assert.equal(await g.page.evaluate(() => Board.op), null);
    });
  }
});

describe('a drag whose release went elsewhere', () => {
  beforeEach(() => openBoardDoc(g.page, INPUT_DOC));

  const noteX = () => g.page.evaluate(() => Board.node('nNote').x);
  const cases = [
    // What the page sees once the window manager took the release: the
    // pointer moving on with no button held.
    ['a move with no button held', async (from) => {
      const cdp = await g.context.newCDPSession(g.page);
      for (const dx of [150, 200]) {
        await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: from.x + dx, y: from.y + 40, button: 'none', buttons: 0 });
      }
      await cdp.detach();
    }],
    ['a lost pointer capture', async (from) => {
      await g.page.evaluate(() => Board.root.dispatchEvent(new PointerEvent('lostpointercapture', { pointerId: 1, bubbles: true })));
      await g.page.mouse.move(from.x + 200, from.y + 40, { steps: 3 });
    }],
  ];
  for (const [name, lose] of cases) {
    test(`${name}: the note stays where the drag left it, stored`, async () => {
      const from = await holdNoteDragged();
      assert.equal(await noteX(), MOVED_X);
      await lose(from);
      assert.equal(await noteX(), MOVED_X);
      assert.equal(await g.page.evaluate(() => Board.op), null);
      assert.equal(await storedNoteX(MOVED_X), MOVED_X);
      // The button Playwright still holds is let go: nothing more moves.
      await g.page.mouse.up();
      assert.equal(await noteX(), MOVED_X);
    });
  }
});

describe('a pan of the board held with the middle button', () => {
  beforeEach(() => openBoardDoc(g.page, INPUT_DOC));

  // Pressed on the canvas and dragged 90 px to the right, still held.
  async function holdPan() {
    const from = await boardPoint(g.page, 1300, 1000);
    await g.page.mouse.move(from.x, from.y);
    await g.page.mouse.down({ button: 'middle' });
    await g.page.mouse.move(from.x + 90, from.y, { steps: 4 });
    assert.equal(await g.page.evaluate(() => Board.pan.x), 40 + 90);
    return from;
  }

  test('a move with no button held ends it where it stands', async () => {
    const from = await holdPan();
    const cdp = await g.context.newCDPSession(g.page);
    await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: from.x + 200, y: from.y + 40, button: 'none', buttons: 0 });
    await cdp.detach();
    assert.deepEqual(await g.page.evaluate(() => [Board.pan.x, Board.pan.y, Board.held()]), [130, -150, false]);
    await g.page.mouse.up({ button: 'middle' });
  });

  test('Ctrl+1 pressed during it keeps the view it reached for the board', async () => {
    await holdPan();
    await g.page.keyboard.press('Control+1');
    await g.page.waitForFunction(() => S.view.kind === 'all' && Board.id !== 1);
    await g.page.mouse.up({ button: 'middle' });
    assert.deepEqual(await g.page.evaluate(() => Board.storedView(1)), { pan: { x: 130, y: -150 }, zoom: 0.6 });
  });
});
