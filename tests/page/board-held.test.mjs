// A whiteboard while a drag is held, against the mock with a real pointer and
// real keys: a reload of the open board that lands during a resize, or inside
// a move's wait before it is stored, keeps what the pointer did; and keys that
// would change the board (undo, redo, delete, duplicate, paste, writing in a
// note) do nothing while any drag of the board is held.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';
import { startPage } from './lib/browser.mjs';
import { until as clockUntil } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const centreOf = (page, sel) => page.$eval(sel, (el) => {
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
});

describe('a reload of the open board during a drag', () => {
  let page;
  let context;
  let errors;
  const until = (fn, arg) => clockUntil(page, fn, arg);
  before(async () => {
    ({ page, context, errors } = await h.open({ clock: true, wait: false }));
    await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  });
  after(async () => { await context.close(); });

  // Board 1 at zoom 1 with its first picture near the top left, and a paste
  // pressed whose reload of the board is held at its read of the pictures:
  // `land()` lets the reload finish.
  async function boardWithReloadWaiting() {
    // The page's calls answer only as the clock moves: the opening is started, then waited for.
    await page.evaluate(() => {
      for (const k of Object.keys(localStorage)) if (k.startsWith('board')) localStorage.removeItem(k);
      window.__shown = false;
      setView({ kind: 'boards' }).then(() => setView({ kind: 'board', id: 1, name: 'Spring campaign' })).then(() => { window.__shown = true; });
    });
    await until(() => window.__shown && Board.root && Board.loadedId === 1 && Board.items.length > 0);
    const first = await page.evaluate(() => {
      const b = Board.items[0];
      Board.pan = { x: 150 - b.x, y: 150 - b.y };
      Board.zoom = 1;
      Board.apply(false);
      window.__opened = 0;
      if (!window.__realOpen) {
        window.__realOpen = Board.open;
        Board.open = async function (id) {
          await window.__realOpen.call(this, id);
          window.__opened++;
        };
      }
      JorvaMock.hold('board_items');
      return { k: 'i' + b.id, id: b.id, x: b.x, y: b.y, w: b.w, count: Board.items.length };
    });
    await page.keyboard.press('Control+v');
    await until(() => JorvaMock.waiting('board_items') === 1);
    const land = async () => {
      await page.evaluate(() => JorvaMock.release('board_items'));
      await until(() => window.__opened === 1);
    };
    return { first, land };
  }
  const pic = (id) => page.evaluate((i) => { const b = Board.items.find((x) => x.id === i); return { x: b.x, y: b.y, w: b.w }; }, id);
  const drawnWidth = (k) => page.evaluate((key) => Board.els.get(key).getBoundingClientRect().width, k);
  // What the mock has stored for a picture (its answer, too, comes with the clock).
  const stored = async (id) => {
    await page.evaluate(() => { window.__read = JorvaMock.call('board_items', { id: 1 }); });
    await page.clock.runFor(30);
    return page.evaluate(async (i) => { const b = (await window.__read).find((x) => x.id === i); return { x: b.x, y: b.y, w: b.w }; }, id);
  };

  // Once the wait is over the picture is stored as shown; a click on it then
  // stores what it shows, not the place or size from before the reload.
  async function storedThenClicked(first, shown) {
    await page.clock.runFor(300);
    assert.deepEqual(await stored(first.id), shown);
    const c = await centreOf(page, `[data-k="${first.k}"]`);
    await page.mouse.click(c.x, c.y);
    await page.clock.runFor(300);
    assert.deepEqual(await stored(first.id), shown);
    assert.deepEqual(await pic(first.id), shown);
  }

  test('a resize keeps its picture: the reload shows and later stores the width being dragged', async () => {
    const { first, land } = await boardWithReloadWaiting();
    const c = await centreOf(page, `[data-k="${first.k}"]`);
    await page.mouse.click(c.x, c.y);
    const dot = await centreOf(page, '.bsel-rs[data-corner="se"]');
    await page.mouse.move(dot.x, dot.y);
    await page.mouse.down();
    await page.mouse.move(dot.x + 60, dot.y + 20, { steps: 3 });
    assert.equal(await page.evaluate(() => Board.op && Board.op.kind), 'resize');
    await land();
    assert.ok(await page.evaluate((n) => Board.items.length > n, first.count), 'the pasted pictures are on the board');
    await page.mouse.move(dot.x + 120, dot.y + 40, { steps: 3 });
    await page.mouse.up();
    const now = await pic(first.id);
    assert.ok(now.w > first.w + 100, `the page holds the dragged width: ${now.w} from ${first.w}`);
    assert.ok(Math.abs((await drawnWidth(first.k)) - now.w) < 1, 'and shows it');
    await storedThenClicked(first, now);
  });

  test('a move inside its wait before it is stored is kept by the reload and stored', async () => {
    const { first, land } = await boardWithReloadWaiting();
    const c = await centreOf(page, `[data-k="${first.k}"]`);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.keyboard.down('Control');
    await page.mouse.move(c.x + 40, c.y + 30, { steps: 3 });
    await page.mouse.move(c.x + 90, c.y + 70, { steps: 3 });
    await page.keyboard.up('Control');
    await page.mouse.up();
    const moved = await pic(first.id);
    assert.ok(moved.x > first.x + 80, 'the picture moved');
    // The reload reads the pictures before the move is sent.
    await land();
    assert.equal(await page.evaluate(() => Board.saveQueue.size), 1, 'the move waits to be stored');
    assert.deepEqual(await pic(first.id), moved);
    await storedThenClicked(first, moved);
  });

  test('no page errors', () => assert.deepEqual(errors, []));
});

describe('keys while a drag of the board is held', () => {
  let page;
  let context;
  let errors;
  before(async () => {
    ({ page, context, errors } = await h.open());
    await page.waitForFunction(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    await page.evaluate(() => {
      window.__pastes = 0;
      const real = api.call.bind(api);
      api.call = (name, args) => {
        if (name === 'paste_clipboard') window.__pastes++;
        return real(name, args);
      };
    });
  });
  after(async () => { await context.close(); });

  const at = async (x, y) => page.evaluate(([bx, by]) => {
    const r = Board.rect();
    return { x: r.left + Board.pan.x + bx * Board.zoom, y: r.top + Board.pan.y + by * Board.zoom };
  }, [x, y]);
  // Everything a key could change: the document, the pictures, the history,
  // the pastes asked for.
  const state = () => page.evaluate(() => JSON.stringify({
    nodes: Board.nodes,
    items: Board.items.map((b) => [b.id, b.x, b.y, b.w, b.z]),
    undo: Board.undoStack.length,
    redo: Board.redoStack.length,
    pastes: window.__pastes,
  }));
  const click = async (p) => { await page.mouse.click(p.x, p.y); };

  // Each drag: how to get ready (a selection, a tool) and where it is pressed.
  const DRAGS = [
    { kind: 'draw-shape', ready: async () => { await page.keyboard.press('Escape'); await page.keyboard.press('r'); }, from: () => at(1250, 1050) },
    { kind: 'draw-line', ready: async () => { await page.keyboard.press('Escape'); await page.keyboard.press('a'); }, from: () => at(1250, 1050) },
    { kind: 'move', ready: async () => {}, from: () => at(180, 600) },
    { kind: 'resize', ready: async () => { await click(await at(180, 600)); }, from: () => centreOf(page, '.bsel-rs[data-corner="se"]') },
    { kind: 'rotate', ready: async () => { await click(await at(880, 580)); }, from: () => centreOf(page, '.bsel-turn[data-corner="se"]') },
    { kind: 'marquee', ready: async () => {}, from: () => at(1250, 1050) },
    { kind: 'pan', ready: async () => { await page.keyboard.press('Escape'); await page.keyboard.press('h'); }, from: () => at(1250, 1050) },
  ];
  // A letter or Enter with a note selected would start writing in it.
  const KEYS = ['Control+z', 'Control+Shift+Z', 'Control+y', 'Delete', 'Backspace', 'Control+d', 'Control+v', 'Enter', 'h'];

  for (const d of DRAGS) {
    test(`${d.kind}: undo, redo, delete, duplicate and paste change nothing until the release`, async () => {
      await openBoardDoc(page, INPUT_DOC);
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      await page.keyboard.press('v');
      // A step to undo and one to redo: the note moved twice, once undone.
      for (let i = 0; i < 2; i++) {
        const p = await at(150 + 40 * i, 650);
        await page.mouse.move(p.x, p.y);
        await page.mouse.down();
        await page.mouse.move(p.x + 24, p.y, { steps: 3 });
        await page.mouse.up();
      }
      await page.keyboard.press('Control+z');
      await d.ready();
      const from = await d.from();
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 50, from.y + 40, { steps: 3 });
      assert.equal(await page.evaluate(() => (Board.op ? Board.op.kind : Board.root.classList.contains('panning') && 'pan')), d.kind);
      const held = await state();
      for (const k of KEYS) {
        await page.keyboard.press(k);
        assert.equal(await state(), held, `${k} during ${d.kind}`);
      }
      await page.mouse.move(from.x + 90, from.y + 70, { steps: 3 });
      await page.mouse.up();
      // What is drawn is what the document holds, and each node is drawn once.
      const drawn = await page.evaluate(() => ({
        els: [...Board.canvas.querySelectorAll('.bnode')].map((el) => el.dataset.k).sort(),
        nodes: Board.nodes.filter((n) => n.t !== 'line').map((n) => n.id).sort(),
      }));
      assert.deepEqual(drawn.els, drawn.nodes, d.kind);
      assert.equal(await page.evaluate(() => window.__pastes), 0);
      // Released, the keys work again.
      const done = await state();
      await page.keyboard.press('Control+z');
      assert.notEqual(await state(), done, `undo after ${d.kind}`);
    });
  }

  test('no page errors', () => assert.deepEqual(errors, []));
});
