// Whiteboards for page tests against the mock: board 1 opened with a given
// document (its stored view, locks and marks cleared first), and the window
// point of a board point.
import { after, before } from 'node:test';
import { openGallery, startPage } from './browser.mjs';

// A note, a pad, a rectangle and a text below the mock's pictures.
export const INPUT_DOC = [
  { id: 'nNote', t: 'note', x: 100, y: 500, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' },
  { id: 'nPad', t: 'stack', x: 400, y: 500, w: 240, h: 275, z: 11, color: '#c9efc0' },
  { id: 'nRect', t: 'shape', x: 800, y: 500, w: 160, h: 160, z: 12, text: '', color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' },
  { id: 'nText', t: 'text', x: 100, y: 900, w: 0, h: 0, z: 14, text: 'Words', fs: 24 },
];

// Board 1 named `name` showing `doc`, seen from `pan` at `zoom`.
export async function openBoardDoc(page, doc, { name = 'Spring campaign', pan = { x: 40, y: -150 }, zoom = 0.6 } = {}) {
  await page.evaluate(async ([d, n]) => {
    await setView({ kind: 'boards' });
    for (const k of Object.keys(localStorage)) if (k.startsWith('board')) localStorage.removeItem(k);
    await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
    await setView({ kind: 'board', id: 1, name: n });
  }, [doc, name]);
  await page.waitForFunction(() => Board.root && Board.items.length && Board.nodes.length);
  await page.evaluate(([p, z]) => { Board.pan = p; Board.zoom = z; Board.apply(false); }, [pan, zoom]);
}

// The window point of board point (x, y).
export const boardPoint = (page, x, y) => page.evaluate(([bx, by]) => {
  const r = Board.rect();
  return { x: r.left + Board.pan.x + bx * Board.zoom, y: r.top + Board.pan.y + by * Board.zoom };
}, [x, y]);

// One gallery page for a whole file, opened before its tests: its fields
// (page, context, errors) are set once the hook has run.
export function galleryForFile() {
  const g = { h: null, page: null, context: null, errors: null };
  before(async () => {
    g.h = await startPage();
    Object.assign(g, await openGallery(g.h));
  });
  after(async () => {
    await g.context.close();
    await g.h.close();
  });
  return g;
}
