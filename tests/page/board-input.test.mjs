// Whiteboard input in Chromium against the mock: the board's keys (tools,
// Escape's order, Delete, duplicate, select all, Space to pan, letters typed
// into a selected note), keys written in a note never reaching the board,
// pointer drags (move, marquee with Shift, resize, a note pulled off the
// pad, double-click on empty canvas) and the picture's context menu.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { boardPoint, dragBy, INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';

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

const openBoard = () => openBoardDoc(page, INPUT_DOC);
const sel = (keys) => page.evaluate((k) => Board.setSel(k), keys);
const selected = () => page.evaluate(() => [...Board.selected]);
const node = (id) => page.evaluate((i) => JSON.parse(JSON.stringify(Board.node(i))), id);
const tool = () => page.evaluate(() => Board.tool);
// The window point of a board point.
const at = (x, y) => boardPoint(page, x, y);

describe('keys', () => {
  beforeEach(openBoard);

  test('tool letters in either case, and Escape: tool, then selection, then the library panel', async () => {
    for (const [key, want] of [['h', 'hand'], ['s', 'note'], ['t', 'text'], ['e', 'stamp'], ['Shift+L', 'shape'], ['v', 'select']]) {
      await page.keyboard.press(key);
      assert.equal(await tool(), want, key);
    }
    await page.keyboard.press('Shift+L');
    assert.equal(await page.evaluate(() => Board.opts.shape), 'line');
    await page.keyboard.press('o');
    assert.equal(await page.evaluate(() => Board.opts.shape), 'ellipse');
    await page.keyboard.press('i');
    await page.waitForFunction(() => Board.lib);
    await page.keyboard.press('t');
    await sel(['nNote']);
    await page.keyboard.press('Escape');
    assert.equal(await tool(), 'select');
    assert.deepEqual(await selected(), ['nNote']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await selected(), []);
    assert.ok(await page.evaluate(() => !!Board.lib));
    await page.keyboard.press('Escape');
    assert.ok(await page.evaluate(() => !Board.lib));
  });

  test('a letter with a note selected is typed into it; with nothing selected it picks a tool', async () => {
    await sel(['nNote']);
    await page.keyboard.press('h');
    await page.keyboard.type('i!');
    assert.equal(await tool(), 'select');
    await page.evaluate(() => document.activeElement.blur());
    assert.equal((await node('nNote')).text, 'Helloh' + 'i!');
    await sel([]);
    await page.keyboard.press('h');
    assert.equal(await tool(), 'hand');
  });

  test('keys written in a note never reach the board: letters, Delete, Ctrl+A, Ctrl+D, Escape ends the edit', async () => {
    await page.evaluate(() => Board.editText(Board.node('nNote'), false));
    const before = await page.evaluate(() => ({ nodes: Board.nodes.length, undo: Board.undoStack.length }));
    await page.keyboard.type(' vhst');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Delete');
    await page.keyboard.press('Control+a');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Control+d');
    assert.equal(await tool(), 'select');
    assert.deepEqual(await selected(), ['nNote']);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => !!Board.editingEl()), false);
    const after = await page.evaluate(() => ({ nodes: Board.nodes.length, undo: Board.undoStack.length }));
    assert.deepEqual(after, before);
    assert.equal((await node('nNote')).text, 'Hello vhs');
    // Ctrl+B in the note is bold, one undo step.
    await page.evaluate(() => Board.editText(Board.node('nNote')));
    await page.keyboard.press('Control+b');
    assert.equal((await node('nNote')).bold, true);
    assert.equal(await page.evaluate(() => Board.undoStack.length), before.undo + 1);
    await page.keyboard.press('Escape');
  });

  test('Enter ends a text, Shift+Enter makes a new line; Enter on a selected text starts writing', async () => {
    await sel(['nText']);
    await page.keyboard.press('Enter');
    assert.ok(await page.evaluate(() => !!Board.editingEl()));
    await page.keyboard.type('A');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('B');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => !!Board.editingEl()), false);
    assert.equal((await node('nText')).text, 'WordsA\nB');
  });

  test('Delete, Ctrl+D, Ctrl+A, Ctrl+Z', async () => {
    await sel(['nRect']);
    await page.keyboard.press('Control+d');
    await page.waitForFunction(() => Board.nodes.length === 5);
    const copy = (await selected())[0];
    assert.notEqual(copy, 'nRect');
    assert.deepEqual([(await node(copy)).x, (await node(copy)).y], [824, 524]);
    await page.keyboard.press('Delete');
    assert.equal(await page.evaluate(() => Board.nodes.length), 4);
    await page.keyboard.press('Control+z');
    assert.equal(await page.evaluate(() => Board.nodes.length), 5);
    await page.keyboard.press('Control+a');
    assert.equal((await selected()).length, await page.evaluate(() => Board.items.length + Board.nodes.length));
  });

  test('Space held pans with the primary button, released it does not', async () => {
    const p = await at(1100, 1100);
    const pan0 = await page.evaluate(() => ({ ...Board.pan }));
    await dragBy(page, p, 50, 30, { key: ' ' });
    const pan1 = await page.evaluate(() => ({ ...Board.pan }));
    assert.deepEqual([pan1.x - pan0.x, pan1.y - pan0.y], [50, 30]);
    await dragBy(page, p, 50, 30);
    const pan2 = await page.evaluate(() => ({ ...Board.pan }));
    assert.deepEqual(pan2, pan1, 'without Space the drag is a marquee');
  });
});

describe('pointer', () => {
  beforeEach(openBoard);

  test('a press and drag moves an element as one undo step; a plain click raises it without a step; a second click on a sole note writes', async () => {
    const p = await at(800 + 80, 500 + 80);
    const undo = await page.evaluate(() => Board.undoStack.length);
    // Ctrl held: a free move, no alignment guides.
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.keyboard.down('Control');
    await page.mouse.move(p.x + 60, p.y + 30, { steps: 4 });
    await page.keyboard.up('Control');
    await page.mouse.up();
    const n = await node('nRect');
    assert.deepEqual([Math.round(n.x), Math.round(n.y)], [900, 550]);
    assert.equal(await page.evaluate(() => Board.undoStack.length), undo + 1);
    const q = await at(200, 600);
    await page.mouse.click(q.x, q.y);
    assert.deepEqual(await selected(), ['nNote']);
    assert.equal(await page.evaluate(() => Board.undoStack.length), undo + 1);
    assert.ok((await node('nNote')).z > n.z, 'raised to the front');
    assert.equal(await page.evaluate(() => !!Board.editingEl()), false);
    await page.mouse.click(q.x, q.y);
    assert.ok(await page.evaluate(() => Board.editingEl() && Board.editingEl().closest('[data-k]').dataset.k === 'nNote'));
  });

  test('a marquee with Shift adds what it touches to the selection', async () => {
    await sel(['nText']);
    const a = await at(700, 450);
    const b = await at(1000, 700);
    await page.keyboard.down('Shift');
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 4 });
    assert.ok(await page.$('.bmarquee'));
    await page.mouse.up();
    await page.keyboard.up('Shift');
    assert.deepEqual((await selected()).sort(), ['nRect', 'nText']);
    assert.equal(await page.$('.bmarquee'), null);
  });

  test('resizing: a note stays square from its south-east corner; a rectangle changes freely down to 40 × 30', async () => {
    await sel(['nNote']);
    let dot = await page.$eval('.bsel-rs[data-corner="se"]', (d) => { const r = d.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    await page.mouse.move(dot.x, dot.y);
    await page.mouse.down();
    await page.mouse.move(dot.x + 60, dot.y + 12, { steps: 3 });
    await page.mouse.up();
    let n = await node('nNote');
    assert.equal(Math.round(n.w), 300);
    assert.equal(Math.round(n.h), 300);
    assert.deepEqual([n.x, n.y], [100, 500]);
    await sel(['nRect']);
    dot = await page.$eval('.bsel-rs[data-corner="nw"]', (d) => { const r = d.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    await page.mouse.move(dot.x, dot.y);
    await page.mouse.down();
    await page.mouse.move(dot.x + 300, dot.y + 30, { steps: 3 });
    await page.mouse.up();
    n = await node('nRect');
    assert.equal(Math.round(n.w), 40);
    assert.equal(Math.round(n.h), 110, '30 px at zoom 0.6 is 50 units');
    assert.deepEqual([Math.round(n.x + n.w), Math.round(n.y + n.h)], [960, 660], 'the opposite corner stays');
  });

  test('a note pulled off the pad: a click puts it back and selects the pad; a drag keeps it and starts writing', async () => {
    const pad = await page.$eval('[data-k="nPad"] .bpad-pad', (d) => { const r = d.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    const undo = await page.evaluate(() => Board.undoStack.length);
    await page.mouse.click(pad.x, pad.y);
    assert.deepEqual(await selected(), ['nPad']);
    assert.equal(await page.evaluate(() => Board.nodes.length), 4);
    assert.equal(await page.evaluate(() => Board.undoStack.length), undo);
    await page.mouse.move(pad.x, pad.y);
    await page.mouse.down();
    await page.mouse.move(pad.x + 200, pad.y + 40, { steps: 5 });
    await page.mouse.up();
    const made = await page.evaluate(() => Board.nodes.at(-1));
    assert.equal(made.t, 'note');
    assert.equal(made.color, '#c9efc0');
    assert.equal(made.w, made.h);
    assert.equal(await page.evaluate(() => Board.undoStack.length), undo + 1);
    assert.ok(await page.evaluate(() => !!Board.editingEl()));
  });

  test('double-click on empty canvas makes a text that stays empty with its placeholder; with the hand tool nothing', async () => {
    const p = await at(1400, 1000);
    await page.mouse.dblclick(p.x, p.y);
    assert.equal(await page.evaluate(() => Board.nodes.length), 5);
    const t = await page.evaluate(() => Board.nodes.at(-1).id);
    await page.mouse.click(p.x + 300, p.y + 100);
    const n = await node(t);
    assert.equal(n.t, 'text');
    assert.equal(n.text || '', '');
    const ph = await page.$eval(`[data-k="${t}"] .btext`, (b) => getComputedStyle(b, '::before').content);
    assert.equal(ph, '"Write something"');
    await page.keyboard.press('h');
    await page.mouse.dblclick(p.x, p.y + 200);
    assert.equal(await page.evaluate(() => Board.nodes.length), 5);
  });

  test('a real double-click on a picture opens it in the viewer, and on a note starts writing', async () => {
    // The press captures the pointer on the board, so the double-click may be aimed at the board itself.
    const pic = await page.evaluate(() => {
      const k = 'i' + Board.items[0].id;
      const b = Board.boxOf(k);
      Board.pan = { x: 500 - b.x * Board.zoom, y: 400 - b.y * Board.zoom };
      Board.apply(false);
      const r = Board.els.get(k).getBoundingClientRect();
      return { id: Board.items[0].item.id, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.dblclick(pic.x, pic.y);
    await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
    assert.equal(await page.evaluate(() => Viewer.item.id), pic.id);
    await page.evaluate(() => Viewer.close());
    await page.waitForFunction(() => !Viewer.isOpen);
    await page.evaluate(() => { Board.pan = { x: 40, y: -150 }; Board.apply(false); });
    const p = await at(100 + 100, 500 + 100);
    // the viewer's copy flies back over the board first
    await page.waitForFunction((q) => !!document.elementFromPoint(q.x, q.y).closest('[data-k="nNote"]'), p);
    await page.mouse.dblclick(p.x, p.y);
    await page.waitForFunction(() => !!Board.editingEl());
    assert.equal(await page.evaluate(() => Board.editingEl().closest('[data-k]').dataset.k), 'nNote');
  });

  test('the picture\'s menu: its entries, Reset size as one step, Remove from whiteboard', async () => {
    await page.evaluate(() => { Board.pan = { x: 40, y: 200 }; Board.apply(false); });
    const k = await page.evaluate(() => 'i' + Board.items[0].id);
    const b = await page.evaluate((key) => Board.boxOf(key), k);
    const p = await at(b.x + b.w / 2, b.y + b.h / 2);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    const labels = await page.$$eval('#menu .menu-label', (l) => l.map((x) => x.textContent));
    assert.deepEqual(labels, ['Open', 'Bring to front', 'Send to back', 'Lock', 'Duplicate', 'Reset size', 'Show in Files', 'Remove from whiteboard']);
    assert.deepEqual(await selected(), [k]);
    await page.evaluate((key) => { Board.item(key).w = 120; }, k);
    await page.click('#menu .menu-item:has-text("Reset size")');
    assert.equal(await page.evaluate((key) => Board.item(key).w, k), 300);
    const n = await page.evaluate(() => Board.items.length);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await page.click('#menu .menu-item:has-text("Remove from whiteboard")');
    await page.waitForFunction((c) => Board.items.length === c - 1, n);
  });

  test('a note\'s menu recolours it from its colour dots', async () => {
    const p = await at(200, 600);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    assert.ok(await page.$('#menu .menu-heading:has-text("Color")'));
    await page.click('#menu .menu-dot[data-color="#ffd2e0"]');
    assert.equal((await node('nNote')).color, '#ffd2e0');
    assert.ok(await page.evaluate(() => Menu.el.hidden));
  });
});

test('no page errors', () => assert.deepEqual(errors, []));
