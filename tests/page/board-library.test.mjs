// The whiteboard's library panel in Chromium against the mock: opening with
// ticks on placed saves, search and filter, Escape, clicks that place or
// find, drags onto the canvas (and not onto the toolbar), and a list of
// 100,000 saves of which only the part in view is in the document.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
let errors;
before(async () => {
  h = await startPage();
  ({ page, context, errors } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
});

async function openBoard() {
  await page.evaluate(async () => {
    await setView({ kind: 'boards' });
    await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
  });
  await page.waitForFunction(() => Board.root && Board.items.length);
}

async function openLib() {
  await page.keyboard.press('i');
  await page.waitForFunction(() => Board.lib && document.querySelector('.blib-tile'));
  // The panel slides in: positions are read once it stands still.
  await page.waitForFunction(() => Board.lib.el.getAnimations().every((a) => a.playState === 'finished'));
}

const state = () => page.evaluate(() => ({
  items: Board.items.map((b) => b.item.id),
  selected: [...Board.selected],
  ticks: [...document.querySelectorAll('.blib-tile.on')].map((t) => t.dataset.id),
  shown: [...document.querySelectorAll('.blib-tile')].map((t) => t.dataset.id),
  count: document.querySelector('.blib-count') && document.querySelector('.blib-count').textContent,
}));
const tile = (id) => page.locator(`.blib-tile[data-id="${id}"]`);
// The first save in the panel that is not on the board, scrolled into sight.
const freeTile = () => page.evaluate(() => {
  const on = new Set(Board.items.map((b) => b.item.id));
  const i = Board.lib.list.findIndex((it) => !on.has(it.id));
  const g = document.querySelector('.blib-grid');
  const colW = document.querySelector('.blib-space').clientWidth / 2;
  g.scrollTop = Math.max(0, Board.lib.layout.y[i] * colW - 10);
  Board.drawLibTiles();
  return String(Board.lib.list[i].id);
});

describe('library panel', () => {
  beforeEach(async () => {
    await openBoard();
    await openLib();
  });

  test('opens from I with every save counted, ticks exactly on the placed ones, and closes from its button', async () => {
    const s = await state();
    const all = await page.evaluate(async () => (await JorvaMock.call('list_items', { query: { view: 'all' } })).length);
    assert.equal(s.count, `${all} saves`);
    assert.ok(s.ticks.length > 0);
    const placed = new Set(s.items.map(String));
    for (const id of s.shown) assert.equal(s.ticks.includes(id), placed.has(id), `tick of ${id}`);
    assert.ok(await page.$('.tb-photos.open'));
    await shot(page, 'board-library-panel');
    await page.click('.blib [data-lib="close"]');
    await page.waitForFunction(() => !document.querySelector('.blib'));
    assert.equal(await page.$('.tb-photos.open'), null);
  });

  test('a click on a free save places it in the middle of the view, selected and ticked; a click on a placed one finds it', async () => {
    const id = await freeTile();
    const before = await state();
    await tile(id).click();
    await page.waitForFunction((n) => Board.items.length === n + 1, before.items.length);
    const s = await state();
    assert.equal(String(s.items.at(-1)), id);
    assert.equal(s.selected.length, 1);
    assert.ok(s.ticks.includes(id));
    const mid = await page.evaluate(() => {
      const b = Board.boxOf([...Board.selected][0]);
      const c = Board.viewCenter();
      return [b.x + b.w / 2 - c.x, b.y + b.h / 2 - c.y];
    });
    assert.ok(Math.abs(mid[0]) < 1 && Math.abs(mid[1]) < 1, `centred on the view: ${mid}`);
    // A second click finds it: nothing added, the picture selected and panned 170 px right of the middle.
    await page.evaluate(() => Board.setSel([]));
    await tile(id).click();
    await page.waitForFunction(() => Board.selected.size === 1);
    const s2 = await state();
    assert.equal(s2.items.length, s.items.length);
    assert.deepEqual(s2.selected, s.selected);
    const off = await page.evaluate(() => {
      const b = Board.boxOf([...Board.selected][0]);
      const r = Board.rect();
      return [Board.pan.x + (b.x + b.w / 2) * Board.zoom - r.width / 2, Board.pan.y + (b.y + b.h / 2) * Board.zoom - r.height / 2];
    });
    assert.ok(Math.abs(off[0] - 170) < 1 && Math.abs(off[1]) < 1, `found at ${off}`);
  });

  test('three saves in one call lie side by side, 20 apart, centred on the view', async () => {
    const ids = await page.evaluate(async () => {
      const on = new Set(Board.items.map((b) => b.item.id));
      return Board.lib.list.filter((it) => !on.has(it.id)).slice(0, 3).map((it) => it.id);
    });
    await page.evaluate((x) => Board.addImages(x), ids);
    const boxes = await page.evaluate(() => [...Board.selected].map((k) => Board.boxOf(k)));
    assert.equal(boxes.length, 3);
    assert.ok(Math.abs(boxes[1].x - (boxes[0].x + boxes[0].w) - 20) < 0.01);
    assert.ok(Math.abs(boxes[2].x - (boxes[1].x + boxes[1].w) - 20) < 0.01);
    const c = await page.evaluate(() => Board.viewCenter());
    assert.ok(Math.abs((boxes[0].x + boxes[2].x + boxes[2].w) / 2 - c.x) < 0.01);
  });

  test('search, filter and Escape: no match, Unsorted with text, cleared, closed; typed keys stay in the field', async () => {
    await page.click('.blib-search input');
    await page.keyboard.type('hzvqx');
    await page.waitForFunction(() => document.querySelector('.blib-empty'));
    assert.equal(await page.textContent('.blib-empty'), 'No saves match.');
    assert.equal(await page.evaluate(() => Board.tool), 'select', 'h typed in the field is not the hand tool');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelectorAll('.blib-tile').length);
    // Unsorted, then a word from the title of one unsorted save.
    await page.click('.blib-filter');
    await page.click('#menu .menu-item:has-text("Unsorted")');
    await page.waitForFunction(() => document.querySelector('.blib-filter span').textContent === 'Unsorted');
    const unsorted = await page.evaluate(async () => JorvaMock.call('list_items', { query: { view: 'unsorted' } }));
    await page.waitForFunction((n) => document.querySelector('.blib-count').textContent.startsWith(n + ' '), unsorted.length);
    const word = unsorted[0].title.split(/\s+/)[0];
    const want = unsorted.filter((it) => it.title.toLowerCase().includes(word.toLowerCase())).length;
    await page.fill('.blib-search input', word);
    await page.waitForFunction((n) => document.querySelector('.blib-count').textContent === (n === 1 ? '1 save' : n + ' saves'), want);
    await page.keyboard.press('Escape');
    await page.waitForFunction((n) => document.querySelector('.blib-count').textContent.startsWith(n + ' '), unsorted.length);
    assert.equal(await page.inputValue('.blib-search input'), '');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Board.lib);
    await page.evaluate(() => { Board.libFilter = { view: 'all', label: 'All saves' }; });
  });

  test('a 5-pixel drag is a click; a drag onto the canvas places at the drop point; over the toolbar adds nothing; a placed save moves', async () => {
    let id = await freeTile();
    let box = await tile(id).boundingBox();
    let n = (await state()).items.length;
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 25, box.y + 20);
    await page.mouse.up();
    await page.waitForFunction((k) => Board.items.length === k + 1, n);

    // Dropped over the toolbar: the card fades, nothing is added.
    id = await freeTile();
    box = await tile(id).boundingBox();
    n = (await state()).items.length;
    const bar = await page.locator('.btools').boundingBox();
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + 40, { steps: 3 });
    assert.ok(await page.$('.live-stack'), 'the card is shown');
    assert.ok(await page.$('.blib-tile.dragging'));
    await page.mouse.move(bar.x + 30, bar.y + bar.height / 2, { steps: 5 });
    await page.mouse.up();
    await page.waitForTimeout(300);
    assert.equal((await state()).items.length, n);

    // Dropped on the canvas: placed with its centre at the drop point.
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(700, 300, { steps: 8 });
    await page.mouse.up();
    await page.waitForFunction((k) => Board.items.length === k + 1, n);
    const got = await page.evaluate(() => {
      const b = Board.boxOf([...Board.selected][0]);
      const p = Board.toCanvas(700, 300);
      return [b.x + b.w / 2 - p.x, b.y + b.h / 2 - p.y];
    });
    assert.ok(Math.abs(got[0]) < 0.5 && Math.abs(got[1]) < 0.5, `centred at the drop: ${got}`);

    // A save already on the board dragged in again moves there, as an undo step.
    const undo = await page.evaluate(() => Board.undoStack.length);
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(800, 420, { steps: 8 });
    await page.mouse.up();
    await page.waitForFunction((u) => Board.undoStack.length === u + 1, undo);
    const moved = await page.evaluate(() => {
      const b = Board.boxOf([...Board.selected][0]);
      const p = Board.toCanvas(800, 420);
      return { d: [b.x + b.w / 2 - p.x, b.y + b.h / 2 - p.y], n: Board.items.length, undo: Board.undoStack.length };
    });
    assert.equal(moved.n, n + 1);
    assert.equal(moved.undo, undo + 1);
    assert.ok(Math.abs(moved.d[0]) < 0.5 && Math.abs(moved.d[1]) < 0.5);
  });

  test('a save placed while the board\'s list then fails to load: an error card says so', async () => {
    const r = await page.evaluate(async () => {
      const on = new Set(Board.items.map((b) => b.item.id));
      const free = (await api.call('list_items', { query: { view: 'all', sort: 'newest' } })).find((it) => !on.has(it.id));
      JorvaMock.override('board_items', () => { throw new Error('disk I/O error'); });
      try {
        await Board.addImages([free.id]);
      } finally {
        JorvaMock.override('board_items', null);
      }
      return [...document.querySelectorAll('.note.error .note-title')].map((t) => t.textContent);
    });
    assert.deepEqual(r, ['Couldn’t show the added saves']);
  });

  test('a list failure leaves the panel empty', async () => {
    await page.evaluate(() => JorvaMock.override('list_items', () => { throw new Error('disk I/O error'); }));
    await page.fill('.blib-search input', 'x');
    await page.waitForFunction(() => document.querySelector('.blib-empty'));
    assert.equal(await page.$$eval('.blib-tile', (t) => t.length), 0);
    await page.evaluate(() => JorvaMock.restore && JorvaMock.restore('list_items'));
  });
});

describe('library panel with 100,000 saves', () => {
  test('draws only the tiles near the view, also after a filter and a scroll', async () => {
    const r = await h.open({});
    const p = r.page;
    await p.waitForFunction(() => document.querySelector('#view > .scroller'));
    await p.evaluate(async () => {
      const items = Array.from({ length: 100000 }, (_, i) => ({ id: 'b' + i, title: 'Save ' + i, width: 1200, height: 800 + (i % 7) * 100, thumbExt: 'jpg', ext: 'jpg' }));
      JorvaMock.override('list_items', ({ query }) => (query.search ? items.filter((it) => it.title.includes(query.search)) : items));
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
    });
    await p.waitForFunction(() => Board.root);
    await p.keyboard.press('i');
    await p.waitForFunction(() => document.querySelector('.blib-count') && document.querySelector('.blib-count').textContent === '100,000 saves');
    const n1 = await p.$$eval('.blib-tile', (t) => t.length);
    assert.ok(n1 > 4 && n1 < 80, `${n1} tiles in the document`);
    await p.evaluate(() => { const g = document.querySelector('.blib-grid'); g.scrollTop = g.scrollHeight / 2; });
    await p.waitForFunction(() => [...document.querySelectorAll('.blib-tile')].every((t) => Number(t.dataset.i) > 40000));
    const mid = await p.$$eval('.blib-tile', (t) => t.map((x) => Number(x.dataset.i)));
    assert.ok(mid.length < 80 && Math.min(...mid) > 40000, `tiles ${Math.min(...mid)}…`);
    await p.fill('.blib-search input', 'Save 9');
    await p.waitForFunction(() => document.querySelector('.blib-count').textContent === '11,111 saves');
    assert.ok((await p.$$eval('.blib-tile', (t) => t.length)) < 80);
    await r.context.close();
  });
});

test('no page errors', () => assert.deepEqual(errors, []));
