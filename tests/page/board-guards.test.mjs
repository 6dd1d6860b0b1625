// What a whiteboard keeps from a sweeping key, in Chromium against the mock
// with a real pointer and real keys: a locked picture outlives Select all and
// Delete (the pictures it takes are not given back by undo), and a copy of a
// connector held at both ends lies apart from it instead of on it.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, carded, centreOf, dragBy, galleryForFile, HELLO_NOTE, openBoardDoc } from './lib/board-page.mjs';
import { clickSteady } from './lib/steady.mjs';

const g = galleryForFile();
let page;
beforeEach(() => {
  ({ page } = g);
});

const at = (x, y) => boardPoint(page, x, y);
const nodes = () => page.evaluate(() => JSON.parse(JSON.stringify(Board.nodes)));
const lines = async () => (await nodes()).filter((n) => n.t === 'line');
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
const storedLines = async () => (await storedDoc()).filter((n) => n.t === 'line');
// The window point a third of the way along connector `id`, away from the
// bend handle a selected one shows at its middle.
const onLine = async (id) => {
  const [a, b] = await drawnEnds(id);
  return at(a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3);
};
const drawnEnds = (id) => page.evaluate((k) => Board.ends(Board.node(k)).map((p) => [Math.round(p.x), Math.round(p.y)]), id);
// The pictures of the board, left to right: { k, id }.
const pictures = () => page.evaluate(() => [...Board.items].sort((a, b) => a.x - b.x).map((b) => ({ k: 'i' + b.id, id: b.id })));
const held = (end) => typeof end.k === 'string';

describe('a connector held at both ends', () => {
  // The note to the right of the rightmost picture, level with it: the
  // connector between them runs across, and a copy 24 lower lies beside it.
  const NOTE = { ...HELLO_NOTE, x: 1900, y: 0 };
  // Board 1 with the note joined to the rightmost picture by the line tool;
  // answers the picture and the connector, selected.
  async function joined() {
    await openBoardDoc(page, [NOTE], { pan: { x: 20, y: 200 }, zoom: 0.5, clock: false });
    const pic = (await pictures()).at(-1);
    await page.keyboard.press('l');
    const from = await centreOf(page, NOTE.id);
    const to = await centreOf(page, pic.k);
    await dragBy(page, from, to.x - from.x, to.y - from.y, { steps: 6 });
    await page.keyboard.press('v');
    const [line] = await lines();
    assert.ok(line && held(line.a) && held(line.b), 'the connector holds both');
    assert.deepEqual([line.a.k, line.b.k], [NOTE.id, pic.k]);
    assert.deepEqual(await page.evaluate(() => [...Board.selected]), [line.id]);
    return { pic, line };
  }

  test('Ctrl+D twice lays two free copies, each apart; the original deleted alone leaves them', async () => {
    const { line } = await joined();
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => Board.lines().length === 2);
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => Board.lines().length === 3);
    const all = await lines();
    const copies = all.filter((n) => n.id !== line.id);
    const places = await Promise.all(all.map((n) => drawnEnds(n.id)));
    assert.equal(new Set(places.map((e) => JSON.stringify(e))).size, 3, JSON.stringify(places));
    for (const c of copies) assert.ok(!held(c.a) && !held(c.b), 'a copy holds nothing');
    const kept = await storedLines();
    assert.equal(kept.length, 3);
    assert.equal(new Set(kept.map((n) => JSON.stringify([n.a, n.b]))).size, 3);

    // The original picked by a click on it, where no copy lies.
    const p = await onLine(line.id);
    await page.mouse.click(p.x, p.y);
    assert.deepEqual(await page.evaluate(() => [...Board.selected]), [line.id]);
    await page.keyboard.press('Delete');
    await page.waitForFunction((id) => !Board.node(id), line.id);
    assert.deepEqual((await lines()).map((n) => n.id).sort(), copies.map((n) => n.id).sort());
    assert.deepEqual((await storedLines()).map((n) => n.id).sort(), copies.map((n) => n.id).sort());
  });

  test('an Alt-drag of it, which cannot move it, leaves no copy on it', async () => {
    const { line } = await joined();
    await dragBy(page, await onLine(line.id), 80, 60, { key: 'Alt', steps: 5 });
    assert.deepEqual((await lines()).map((n) => n.id), [line.id]);
    assert.deepEqual((await storedLines()).map((n) => n.id), [line.id]);
  });
});

// Last: it takes every other picture off the board.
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
