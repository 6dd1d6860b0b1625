// Whiteboards for page tests against the mock: board 1 opened with a given
// document (its stored view, locks and marks cleared first), the window
// point of a board point, and the pointer and keys on its pictures and notes.
import { after, before } from 'node:test';
import { openGallery, startPage } from './browser.mjs';
import { clickCentre, until } from './clock.mjs';

// A note below the mock's pictures, for boards whose pictures come and go.
export const HELLO_NOTE = { id: 'nNote', t: 'note', x: 100, y: 700, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' };

// In the page: whether a card whose title starts with `title` is up.
export const carded = (title) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((t) => t.textContent.startsWith(title));

// A note, a pad, a rectangle and a text below the mock's pictures.
export const INPUT_DOC = [
  { id: 'nNote', t: 'note', x: 100, y: 500, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' },
  { id: 'nPad', t: 'stack', x: 400, y: 500, w: 240, h: 275, z: 11, color: '#c9efc0' },
  { id: 'nRect', t: 'shape', x: 800, y: 500, w: 160, h: 160, z: 12, text: '', color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' },
  { id: 'nText', t: 'text', x: 100, y: 900, w: 0, h: 0, z: 14, text: 'Words', fs: 24 },
];

// Board 1 named `name` showing `doc`, seen from `pan` at `zoom`. On a page
// whose clock stands still (clock: true) the clock is moved until it is shown.
export async function openBoardDoc(page, doc, { name = 'Spring campaign', pan = { x: 40, y: -150 }, zoom = 0.6, clock = false } = {}) {
  await page.evaluate(([d, n]) => {
    window.__boardShown = false;
    setView({ kind: 'boards' }).then(async () => {
      for (const k of Object.keys(localStorage)) if (k.startsWith('board')) localStorage.removeItem(k);
      await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
      await setView({ kind: 'board', id: 1, name: n });
      window.__boardShown = true;
    });
  }, [doc, name]);
  const shown = () => window.__boardShown && Board.root && Board.items.length && Board.nodes.length;
  if (clock) await until(page, shown);
  else await page.waitForFunction(shown);
  await page.evaluate(([p, z]) => { Board.pan = p; Board.zoom = z; Board.apply(false); }, [pan, zoom]);
}

// The document the mock has stored for board 1, read on a stopped clock.
export async function storedDoc(page) {
  await page.evaluate(() => { window.__docRead = JorvaMock.call('board_doc', { id: 1 }); });
  await page.clock.runFor(30);
  return page.evaluate(async () => JSON.parse(await window.__docRead));
}

// The mock's answer to a call made now, on a stopped clock: it comes as the
// clock moves.
export async function ask(page, cmd, args) {
  await page.evaluate(([c, a]) => { window.__asked = JorvaMock.call(c, a); }, [cmd, args]);
  await page.clock.runFor(50);
  return page.evaluate(() => window.__asked);
}

// Picture key `k` of the open board locked, framed and with corners of 40,
// kept on this machine as a person's clicks would keep them.
export const dressPicture = (page, k) => page.evaluate((key) => {
  Board.radii[key] = 40;
  Board.saveRadii();
  Board.frames.add(key);
  Board.saveFrames();
  Board.locks.add(key);
  Board.saveLocks();
}, k);

// The window point of board point (x, y).
export const boardPoint = (page, x, y) => page.evaluate(([bx, by]) => {
  const r = Board.rect();
  return { x: r.left + Board.pan.x + bx * Board.zoom, y: r.top + Board.pan.y + by * Board.zoom };
}, [x, y]);

// The window point in the middle of board element `k` (a picture's or a node's key).
export const centreOf = (page, k) => page.evaluate((key) => {
  const r = Board.els.get(key).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
}, k);

// A real drag from window point `from` by (dx, dy) in `steps` moves, with
// `key` held down throughout when given.
export async function dragBy(page, from, dx, dy, { key = null, steps = 3 } = {}) {
  if (key) await page.keyboard.down(key);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx, from.y + dy, { steps });
  await page.mouse.up();
  if (key) await page.keyboard.up(key);
}

// The note nNote dragged by (dx, dy) from its middle, in two halves; answers
// its x then.
export async function dragNote(page, dx, dy = 0) {
  const c = await centreOf(page, 'nNote');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + dx / 2, c.y + dy / 2, { steps: 3 });
  await page.mouse.move(c.x + dx, c.y + dy, { steps: 3 });
  await page.mouse.up();
  return page.evaluate(() => Board.node('nNote').x);
}

// On a stopped clock: picture `p` ({ k, save }) of the open board opened in
// the viewer by a double click and moved to the Trash with ⌘⌫, the viewer
// closed again.
export async function trashFromViewer(page, p) {
  const c = await centreOf(page, p.k);
  await page.mouse.dblclick(c.x, c.y);
  await until(page, (s) => Viewer.isOpen && Viewer.item && Viewer.item.id === s, p.save);
  await page.keyboard.press('Control+Backspace');
  await until(page, carded, 'Moved 1 save to Trash');
  await page.keyboard.press('Escape');
  await until(page, (k) => !Viewer.isOpen && Viewer.el.hidden && !Board.item(k), p.k);
}

// On a stopped clock: the gallery's tile of save `save` taken into the
// selection with Ctrl+click, and Delete pressed.
export async function deleteTile(page, save) {
  await page.keyboard.down('Control');
  await clickCentre(page, `#view .tile[data-id="${save}"]`);
  await page.keyboard.up('Control');
  await until(page, (s) => S.selected.has(s), save);
  await page.keyboard.press('Delete');
}

// One gallery page for a whole file, opened before its tests (opts as for
// openGallery): its fields (page, context, errors) are set once the hook has run.
export function galleryForFile(opts = {}) {
  const g = { h: null, page: null, context: null, errors: null };
  before(async () => {
    g.h = await startPage();
    Object.assign(g, await openGallery(g.h, opts));
  });
  after(async () => {
    await g.context.close();
    await g.h.close();
  });
  return g;
}
