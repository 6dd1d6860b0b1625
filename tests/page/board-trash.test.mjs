// Pictures of a whiteboard whose saves go to the Trash and come back, or are
// deleted forever: undo and redo keep a picture that came back, and a save
// deleted forever takes its pictures' lock, frame and corners with it and
// frees the connector ends they held. Real pointer and keys; the page on a
// stopped clock, so no card goes before it is pressed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPage } from './lib/browser.mjs';
import { clickCentre, until as clockUntil } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const NOTE = { id: 'nNote', t: 'note', x: 100, y: 700, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' };
const carded = (title) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((t) => t.textContent.startsWith(title));

let page;
let context;
const until = (fn, arg) => clockUntil(page, fn, arg);
// The mock's answer to a call made now; it comes as the clock moves.
const ask = async (cmd, args) => {
  await page.evaluate(([c, a]) => { window.__asked = JorvaMock.call(c, a); }, [cmd, args]);
  await page.clock.runFor(50);
  return page.evaluate(() => window.__asked);
};
const placed = async (id) => (await ask('board_items', { id: 1 })).some((b) => b.id === id);

// A fresh page with board 1 open showing `doc`, seen at zoom 0.5 from the top
// left; answers its first picture ({ k, id, save }).
async function boardOpen(doc) {
  ({ page, context } = await h.open({ clock: true, wait: false }));
  await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  await page.evaluate((d) => {
    window.__open = false;
    (async () => {
      await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
      window.__open = true;
    })();
  }, doc);
  await until(() => window.__open && Board.root && Board.items.length > 0 && Board.nodes.length > 0);
  return page.evaluate(() => {
    Board.pan = { x: 40, y: 60 };
    Board.zoom = 0.5;
    Board.apply(false);
    const b = Board.items.find((x) => x.x === 0);
    return { k: 'i' + b.id, id: b.id, save: b.item.id };
  });
}

const centreOf = (k) => page.evaluate((key) => {
  const r = Board.els.get(key).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}, k);

// The picture opened in the viewer by a double click and moved to the Trash with ⌘⌫.
async function trashFromViewer(p) {
  const c = await centreOf(p.k);
  await page.mouse.dblclick(c.x, c.y);
  await until((s) => Viewer.isOpen && Viewer.item && Viewer.item.id === s, p.save);
  await page.keyboard.press('Control+Backspace');
  await until(carded, 'Moved 1 save to Trash');
  await page.keyboard.press('Escape');
  await until((k) => !Viewer.isOpen && Viewer.el.hidden && !Board.item(k), p.k);
}

async function dragNote(dx, dy) {
  const c = await centreOf('nNote');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + dx / 2, c.y + dy / 2, { steps: 3 });
  await page.mouse.move(c.x + dx, c.y + dy, { steps: 3 });
  await page.mouse.up();
  return page.evaluate(() => Board.node('nNote').x);
}

describe('undo and redo after a picture came back from the Trash', () => {
  test('Ctrl+Z after Undo on "Moved 1 save to Trash" keeps the picture on the board and stored; Ctrl+Shift+Z too', async () => {
    try {
      const p = await boardOpen([NOTE]);
      await trashFromViewer(p);
      const moved = await dragNote(80, 0);
      assert.ok(moved > NOTE.x + 100, 'the note moved');
      await clickCentre(page, '#toasts .note:has-text("Moved 1 save to Trash") .note-btn');
      await until((k) => !!Board.item(k) && Board.els.has(k), p.k);
      await page.keyboard.press('Control+z');
      await until((x) => Board.node('nNote').x === x, NOTE.x);
      // The removal a step taken back would send has time to land.
      await page.clock.runFor(500);
      assert.equal(await page.evaluate((k) => !!Board.item(k) && Board.els.has(k), p.k), true, 'the picture stays on the board');
      assert.equal(await placed(p.id), true, 'and stored');
      await page.keyboard.press('Control+Shift+z');
      await until((x) => Board.node('nNote').x === x, moved);
      await page.clock.runFor(500);
      assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), true);
      assert.equal(await placed(p.id), true);
      // A copy made after it is a picture of the step: Ctrl+Z takes it off.
      const c = await centreOf(p.k);
      await page.mouse.click(c.x, c.y);
      await until((k) => Board.selected.has(k), p.k);
      await page.keyboard.press('Control+d');
      await until((n) => Board.items.length === n + 1 && !Board.dupBusy, await page.evaluate(() => Board.items.length));
      const copy = await page.evaluate(() => Board.items.reduce((a, b) => (b.id > a.id ? b : a)).id);
      assert.ok(copy > p.id && await placed(copy));
      await page.keyboard.press('Control+z');
      await until((id) => !Board.items.some((b) => b.id === id), copy);
      await page.clock.runFor(500);
      assert.deepEqual([await placed(copy), await placed(p.id)], [false, true]);
    } finally {
      await context.close();
    }
  });
});
