// Whiteboard input faults in Chromium against the mock, with a real mouse and
// real keys: the text and note tools writing what is typed after the click
// that places them, undo and redo typed on a Cyrillic or Greek layout, the
// space-bar hand ended when the window loses the focus or is hidden, a click
// that changes nothing keeping the redo steps, and the shortcuts table naming
// the keys the board really takes.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, centreOf, galleryForFile, INPUT_DOC, openBoardDoc } from './lib/board-page.mjs';
import { clickSteady } from './lib/steady.mjs';

const g = galleryForFile();
const openBoard = () => openBoardDoc(g.page, INPUT_DOC);
const at = (x, y) => boardPoint(g.page, x, y);
const node = (id) => g.page.evaluate((i) => JSON.parse(JSON.stringify(Board.node(i) || null)), id);
const tool = () => g.page.evaluate(() => Board.tool);
// Ctrl held while it moves: a free move, no alignment guides.
const drag = async (from, dx, dy) => {
  await g.page.mouse.move(from.x, from.y);
  await g.page.mouse.down();
  await g.page.keyboard.down('Control');
  await g.page.mouse.move(from.x + dx, from.y + dy, { steps: 4 });
  await g.page.keyboard.up('Control');
  await g.page.mouse.up();
};
// The note 100 to the right, from a point inside it.
const dragNote = async () => drag(await at((await node('nNote')).x + 100, 600), 60, 0);

describe('the board\'s input', () => {
  beforeEach(openBoard);

  test('the text and note tools: a click places the element and what is typed next is written in it', async () => {
    for (const [key, type, x] of [['t', 'text', 1300], ['s', 'note', 1700]]) {
      const count = await g.page.evaluate(() => Board.nodes.length);
      await g.page.keyboard.press(key);
      const p = await at(x, 1000);
      await g.page.mouse.click(p.x, p.y);
      await g.page.keyboard.type('Hello');
      await g.page.keyboard.press('Escape');
      const made = await g.page.evaluate(() => JSON.parse(JSON.stringify(Board.nodes.at(-1))));
      assert.equal(await g.page.evaluate(() => Board.nodes.length), count + 1, type);
      assert.deepEqual([made.t, made.text], [type, 'Hello'], type);
      // No letter reached the board's keys: h, e, l and o would have picked tools.
      assert.equal(await tool(), 'select', type);
      assert.equal(await g.page.evaluate(() => !!Board.editingEl()), false, type);
    }
  });

  test('undo and redo typed on a Cyrillic and a Greek layout', async () => {
    const cdp = await g.context.newCDPSession(g.page);
    // What the keyboard sends there: the layout's own letter in key, the key's
    // place in code. Modifiers: 2 is Ctrl, 8 is Shift.
    const press = async (key, code, vk, modifiers) => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, modifiers });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers });
    };
    const x = async () => (await node('nNote')).x;
    for (const [layout, z, Z, y] of [['Russian', 'я', 'Я', 'н'], ['Greek', 'ζ', 'Ζ', 'υ']]) {
      const x0 = await x();
      await dragNote();
      await dragNote();
      assert.equal(await x(), x0 + 200, layout);
      await press(z, 'KeyZ', 90, 2);
      assert.equal(await x(), x0 + 100, layout + ' Ctrl+Z');
      await press(z, 'KeyZ', 90, 2);
      assert.equal(await x(), x0, layout + ' Ctrl+Z twice');
      await press(Z, 'KeyZ', 90, 10);
      assert.equal(await x(), x0 + 100, layout + ' Ctrl+Shift+Z');
      await press(y, 'KeyY', 89, 2);
      assert.equal(await x(), x0 + 200, layout + ' Ctrl+Y');
    }
    await cdp.detach();
  });

  test('the space-bar hand ends when the window loses the focus or is hidden, though the release came elsewhere', async () => {
    const p = await at(1300, 1100);
    const hides = {
      blur: () => window.dispatchEvent(new FocusEvent('blur')),
      hidden: () => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
        delete document.visibilityState;
        delete document.hidden;
      },
    };
    for (const [how, fn] of Object.entries(hides)) {
      await g.page.keyboard.down(' ');
      assert.equal(await g.page.evaluate(() => Board.spaceHand && Board.root.classList.contains('space-hand')), true, how);
      // Alt+Tab away: the release of Space goes to another window.
      await g.page.evaluate(fn);
      assert.equal(await g.page.evaluate(() => Board.spaceHand || Board.root.classList.contains('space-hand')), false, how);
      const pan0 = await g.page.evaluate(() => ({ ...Board.pan }));
      await drag(p, 50, 30);
      assert.deepEqual(await g.page.evaluate(() => ({ ...Board.pan })), pan0, how + ': a drag on empty canvas does not pan');
      // The keyboard's own state: Space let go (the page takes it as the end it already saw).
      await g.page.keyboard.up(' ');
    }
  });

  test('a click that changes nothing keeps the redo steps: on an element and on the notes pad', async () => {
    const pad = await g.page.$eval('[data-k="nPad"] .bpad-pad', (d) => { const r = d.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    const x = async () => (await node('nNote')).x;
    for (const [what, click] of [['the rectangle', await at(880, 580)], ['the pad', pad]]) {
      const x0 = await x();
      await dragNote();
      await dragNote();
      await g.page.keyboard.press('Control+z');
      await g.page.keyboard.press('Control+z');
      assert.equal(await x(), x0, what);
      const count = await g.page.evaluate(() => Board.nodes.length);
      await g.page.mouse.click(click.x, click.y);
      assert.equal(await g.page.evaluate(() => Board.nodes.length), count, what);
      assert.equal(await g.page.evaluate(() => Board.root.querySelector('[data-act="redo"]').disabled), false, what + ': Redo stays available');
      await g.page.keyboard.press('Control+Shift+Z');
      assert.equal(await x(), x0 + 100, what + ': the first move is redone');
      await g.page.keyboard.press('Control+Shift+Z');
      assert.equal(await x(), x0 + 200, what + ': the second move is redone');
    }
    // A click that did change something (a move) still ends the redo steps.
    const x0 = await x();
    await dragNote();
    await g.page.keyboard.press('Control+z');
    await drag(await at(880, 580), 30, 0);
    await g.page.keyboard.press('Control+Shift+Z');
    assert.equal(await x(), x0);
  });

  test('the shortcuts table names the keys the board takes for each tool it lists', async () => {
    const rows = await g.page.evaluate(() => SHORTCUTS.find((g) => g.group === 'Whiteboard').rows);
    // What each tool in the table's labels is on the board.
    const TOOLS = {
      Select: { tool: 'select' }, Hand: { tool: 'hand' }, 'Sticky note': { tool: 'note' }, Text: { tool: 'text' },
      Stamp: { tool: 'stamp' }, Shape: { tool: 'shape', shape: 'rect' }, Arrow: { tool: 'shape', shape: 'arrow' },
      Line: { tool: 'shape', shape: 'line' },
    };
    let checked = 0;
    for (const [label, keys] of rows) {
      const names = label.split(' / ');
      const caps = keys.split(/ {2,}/);
      if (!names.every((n) => TOOLS[n])) continue;
      assert.equal(caps.length, names.length, label);
      for (let i = 0; i < names.length; i++) {
        const m = /^(⇧?)([A-Z])$/.exec(caps[i]);
        assert.ok(m, label + ': ' + caps[i]);
        await g.page.keyboard.press('Escape');
        await g.page.keyboard.press('v');
        await g.page.keyboard.press((m[1] ? 'Shift+' : '') + m[2].toLowerCase());
        const got = await g.page.evaluate(() => ({ tool: Board.tool, shape: Board.tool === 'shape' ? Board.opts.shape : undefined }));
        assert.deepEqual(got, { shape: undefined, ...TOOLS[names[i]] }, `${label}: ${caps[i]}`);
        checked++;
      }
    }
    assert.equal(checked, 8);
  });
});

// A press on the canvas takes the focus from the button pressed before it,
// so Enter and Space act only as the board's keys say, never as that button.
describe('a button pressed before a press on the canvas', () => {
  beforeEach(openBoard);
  const page = () => g.page;
  const press = (sel) => clickSteady(page(), sel);
  const stored = () => page().evaluate(async () => {
    await Board.flushAll();
    return (await JorvaMock.call('board_items', { id: 1 })).map((b) => [b.id, b.x, b.y]).sort((p, q) => p[0] - q[0]);
  });

  test('a picture moved twice, Undo clicked once, another picture clicked: Enter and Space undo nothing more', async () => {
    // The pictures in view, above the notes.
    const [a, b] = await page().evaluate(() => {
      Board.pan = { x: 40, y: 60 };
      Board.apply(false);
      return Board.items.slice(0, 2).map((x) => 'i' + x.id);
    });
    const x = () => page().evaluate((k) => Board.item(k).x, a);
    const x0 = await x();
    const from = await centreOf(page(), a);
    await drag(from, 60, 0);
    await drag({ x: from.x + 60, y: from.y }, 60, 0);
    assert.equal(await x(), x0 + 200, 'moved twice');
    await press('[data-act="undo"]');
    assert.equal(await x(), x0 + 100, 'one move undone');
    const once = await stored();
    await press(`[data-k="${b}"]`);
    assert.deepEqual(await page().evaluate(() => [...Board.selected]), [b]);
    for (const key of ['Enter', ' ']) await page().keyboard.press(key);
    assert.deepEqual([await x(), await stored()], [x0 + 100, once], 'the second undo never came');
  });

  // Each button and what shows whether it acted again; the canvas pressed
  // with the left button or dragged with the middle one.
  // Empty canvas between the notes and the share popover; answers the point
  // once nothing else (a card, a panel) lies on it.
  const empty = async () => {
    const p = await at(900, 750);
    await page().waitForFunction(([x, y]) => !document.elementFromPoint(x, y).closest('#toasts, .blib, .bglass, .bhead, .bshare-pop, .bpop'), [p.x, p.y]);
    return p;
  };
  const BUTTONS = {
    'Saves (the library panel) clicked, then the canvas': { press: () => press('[data-pop="library"]') },
    'Zoom in clicked, then the canvas': { press: () => press('[data-act="zoom-in"]') },
    'Share clicked, then the canvas': { press: () => press('.bshare') },
    'the library panel\'s Import clicked, then the canvas': { press: async () => {
      await page().keyboard.press('i');
      await page().waitForFunction(() => Board.lib && document.querySelector('[data-lib="import"]'));
      const n = await page().evaluate(() => Board.items.length);
      await press('[data-lib="import"]');
      await page().waitForFunction((had) => Board.items.length > had && !document.querySelector('#toasts .note.busy'), n);
    } },
    'Zoom in clicked, then the canvas dragged with the middle button': { press: () => press('[data-act="zoom-in"]'), middle: true },
  };
  const state = () => page().evaluate(() => ({
    tool: Board.tool, pop: Board.pop && Board.pop.kind, lib: !!Board.lib, zoom: Board.zoom, pan: { ...Board.pan },
    nodes: Board.nodes.length, items: Board.items.length, steps: [Board.undoStack.length, Board.redoStack.length],
    share: !!document.querySelector('.bshare-pop'), menu: !Menu.el.hidden, selected: [...Board.selected],
  }));

  for (const [name, c] of Object.entries(BUTTONS)) test(`${name}: Enter and Space open and change nothing`, async () => {
    await c.press();
    const p = await empty();
    if (c.middle) {
      await page().mouse.move(p.x, p.y);
      await page().mouse.down({ button: 'middle' });
      await page().mouse.move(p.x + 30, p.y + 20, { steps: 3 });
      await page().mouse.up({ button: 'middle' });
    } else await page().mouse.click(p.x, p.y);
    const was = await state();
    for (const key of ['Enter', ' ']) {
      await page().keyboard.press(key);
      await page().evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
      assert.deepEqual(await state(), was, key === ' ' ? 'Space' : key);
    }
    assert.equal(await page().evaluate(() => !!document.activeElement.closest('.board button')), false, 'no button of the board keeps the focus');
  });

  // Space is the board's hand wherever the focus is, so only Enter presses a button.
  test('after a press on the canvas, Zoom in reached with Tab still takes Enter', async () => {
    const p = await empty();
    await page().mouse.click(p.x, p.y);
    for (let i = 0; i < 40 && !(await page().evaluate(() => document.activeElement.matches('[data-act="zoom-in"]'))); i++) await page().keyboard.press('Tab');
    const z0 = await page().evaluate(() => Board.zoom);
    await page().keyboard.press('Enter');
    assert.equal(await page().evaluate(() => Board.zoom), z0 * 1.25);
  });
});

test('no page errors', () => assert.deepEqual(g.errors, []));
