// Whiteboard faults found by reading the page for what goes wrong: text
// retyped to its old value, local settings that cross workspaces and reused
// ids, saves that "Try again" must really retry, a picture's removal that
// fails, a name typed when the window closes, a save placed twice, exports
// and the ⌘D step of connectors. Real pointer and keys where the fault lives
// in the input path; the mock's answers failed or held back where that is
// the trigger.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
before(async () => {
  h = await startPage();
  ({ page, context } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
});

const SHAPE = { t: 'shape', w: 160, h: 160, color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' };
const NOTE = { t: 'note', w: 200, h: 200, color: '#fff1a8', font: 'sans', fs: 18, align: 'left', tcolor: '#1d1d1b' };

// Opens board `id` of the current workspace with document `doc` (a function
// of the board's picture keys may build it), local storage of boards cleared
// first unless `keep`.
async function openBoard({ id = 1, doc = [], storage = {}, keep = false } = {}) {
  await page.evaluate(async ({ id, doc, storage, keep }) => {
    await setView({ kind: 'boards' });
    for (const k of Object.keys(localStorage)) if (!keep && k.startsWith('board')) localStorage.removeItem(k);
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    for (const cmd of ['save_board_doc', 'update_board_items', 'remove_board_items', 'add_to_board', 'export_items', 'rename_board']) JorvaMock.override(cmd, null);
    if (doc !== null) await JorvaMock.call('save_board_doc', { id, doc: JSON.stringify(doc) });
    await setView({ kind: 'board', id, name: 'Board' });
  }, { id, doc, storage, keep });
  await page.waitForFunction((i) => Board.root && Board.loadedId === i, id);
}

// Screen point of a board point.
const screen = (p) => page.evaluate(({ x, y }) => {
  const r = Board.rect();
  return { x: r.left + Board.pan.x + x * Board.zoom, y: r.top + Board.pan.y + y * Board.zoom };
}, p);
const view = (pan, zoom = 0.5) => page.evaluate(({ pan, zoom }) => { Board.pan = pan; Board.zoom = zoom; Board.apply(false); }, { pan, zoom });
const pics = () => page.evaluate(() => Board.items.map((b) => ({ k: 'i' + b.id, id: b.id, save: b.item.id, x: b.x, y: b.y, w: b.w })));
const node = (id) => page.evaluate((i) => JSON.parse(JSON.stringify(Board.node(i))), id);
const storedDoc = (id = 1) => page.evaluate(async (i) => JSON.parse(await JorvaMock.call('board_doc', { id: i })), id);
// Every call of a command from now on, with its arguments; the command
// answers with `fail` thrown while that is set.
async function record(cmd) {
  await page.evaluate((c) => {
    window.__calls = window.__calls || {};
    window.__fail = window.__fail || {};
    window.__calls[c] = [];
    JorvaMock.override(c, (args) => {
      window.__calls[c].push(JSON.parse(JSON.stringify(args)));
      if (window.__fail[c]) throw new Error(window.__fail[c]);
      return COMMANDS[c](args);
    });
  }, cmd);
}
const calls = (cmd) => page.evaluate((c) => window.__calls[c], cmd);
const failing = (cmd, msg) => page.evaluate(({ c, m }) => { window.__fail[c] = m; }, { c: cmd, m: msg });
const clickPic = async (k, mods = []) => {
  const c = await page.evaluate((key) => { const r = Board.els.get(key).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; }, k);
  for (const m of mods) await page.keyboard.down(m);
  await page.mouse.click(c.x, c.y);
  for (const m of mods) await page.keyboard.up(m);
  return c;
};

describe('writing', () => {
  test('a shape\'s text cleared and typed again to what it was keeps the whole text, drawn and stored', async () => {
    await openBoard({ doc: [{ id: 'nYes', ...SHAPE, x: 100, y: 600, z: 20, text: 'Yes' }] });
    await view({ x: 40, y: -200 }, 0.8);
    const c = await screen({ x: 180, y: 680 });
    await page.mouse.dblclick(c.x, c.y);
    await page.waitForFunction(() => Board.editingEl());
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('Yes');
    await page.keyboard.press('Escape');
    assert.equal((await node('nYes')).text, 'Yes');
    // A redraw draws the model's text; the next save stores it.
    await page.evaluate(() => Board.renderAll());
    assert.equal(await page.evaluate(() => Board.els.get('nYes').querySelector('.btext').textContent), 'Yes');
    await page.evaluate(() => Board.flushAll());
    assert.equal((await storedDoc()).find((n) => n.id === 'nYes').text, 'Yes');
  });
});
