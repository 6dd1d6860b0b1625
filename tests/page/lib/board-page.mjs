// Whiteboards for page tests against the mock: board 1 opened with a given
// document (its stored view, locks and marks cleared first), and the window
// point of a board point.
import { after, before } from 'node:test';
import { openGallery, startPage } from './browser.mjs';
import { until } from './clock.mjs';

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
