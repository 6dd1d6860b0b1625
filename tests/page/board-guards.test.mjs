// What a whiteboard keeps from a sweeping key, in Chromium against the mock
// with a real pointer and real keys: a locked picture outlives Select all and
// Delete (the pictures it takes are not given back by undo).
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, carded, centreOf, galleryForFile, HELLO_NOTE, openBoardDoc } from './lib/board-page.mjs';
import { clickSteady } from './lib/steady.mjs';

const g = galleryForFile();
let page;
beforeEach(() => {
  ({ page } = g);
});

const at = (x, y) => boardPoint(page, x, y);
const nodes = () => page.evaluate(() => JSON.parse(JSON.stringify(Board.nodes)));
// What the mock has stored for board 1: its document, once the page's last
// change has landed, and its pictures' placement ids.
async function storedDoc() {
  const end = Date.now() + 10000;
  for (;;) {
    const [kept, shown] = await page.evaluate(async () => [await JorvaMock.call('board_doc', { id: 1 }), JSON.stringify(Board.nodes)]);
    if (kept === shown || Date.now() > end) return JSON.parse(kept);
    await new Promise((r) => setTimeout(r, 50));
  }
}
const storedPics = () => page.evaluate(async () => (await JorvaMock.call('board_items', { id: 1 })).map((b) => b.id));
// The pictures of the board, left to right: { k, id }.
const pictures = () => page.evaluate(() => [...Board.items].sort((a, b) => a.x - b.x).map((b) => ({ k: 'i' + b.id, id: b.id })));

describe('a locked picture', () => {
  test('Select all and Delete keep it and say so; the note goes and undo brings it back', async () => {
    await openBoardDoc(page, [HELLO_NOTE], { pan: { x: 40, y: 60 }, zoom: 0.4, clock: false });
    const [a, ...others] = await pictures();
    // Locked as a person locks it: the picture clicked, the bar's lock pressed.
    const c = await centreOf(page, a.k);
    await page.mouse.click(c.x, c.y);
    await clickSteady(page, '.bctx [data-c="lock"]');
    assert.ok(await page.evaluate((k) => Board.isLocked(k), a.k));
    // A note laid with the note tool.
    const count = (await nodes()).length;
    await page.keyboard.press('s');
    const p = await at(900, 800);
    await page.mouse.click(p.x, p.y);
    await page.keyboard.type('Scratch');
    await page.keyboard.press('Escape');
    const made = (await nodes()).at(-1);
    assert.deepEqual([(await nodes()).length, made.t, made.text], [count + 1, 'note', 'Scratch']);

    await page.keyboard.press('Control+a');
    assert.equal(await page.evaluate(() => Board.selected.size), others.length + 1 + count + 1);
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => Board.items.length <= 1);
    assert.deepEqual(await storedPics(), [a.id]);
    await page.waitForFunction(carded, '1 locked item was kept');
    assert.deepEqual(await page.evaluate(() => Board.items.map((b) => 'i' + b.id)), [a.k]);
    assert.ok(await page.evaluate((k) => Board.isLocked(k), a.k));
    assert.equal((await nodes()).some((n) => n.id === made.id), false);
    assert.equal((await storedDoc()).some((n) => n.id === made.id), false);

    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !!Board.node(id), made.id);
    assert.ok((await storedDoc()).some((n) => n.id === made.id));
    assert.deepEqual(await storedPics(), [a.id]);
  });
});

test('no page errors', () => assert.deepEqual(g.errors, []));
