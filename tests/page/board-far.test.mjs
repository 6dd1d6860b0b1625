// A whiteboard of many elements zoomed far out, in Chromium against the mock:
// fitted on its first open or by the fit button, its notes, pictures, pad and
// stamps are drawn without their blurred shadows (too small to see, and slow
// to paint in software by the thousand); zoomed back in, they look as at 100 %.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { centreOf, dressPicture, galleryForFile, openBoardDoc } from './lib/board-page.mjs';

const g = galleryForFile();

// 400 notes below the mock's pictures, a pad and an emoji stamp.
const DOC = [
  ...Array.from({ length: 400 }, (_, i) => ({ id: 'n' + i, t: 'note', x: (i % 25) * 260, y: 800 + Math.floor(i / 25) * 260, w: 200, h: 200, z: 10 + i,
    text: 'Note ' + i, color: '#fff1a8' })),
  { id: 'nPad', t: 'stack', x: 0, y: 5200, w: 240, h: 275, z: 500, color: '#c9efc0' },
  { id: 'nStamp', t: 'stamp', x: 400, y: 5200, w: 72, h: 72, z: 501, stamp: '🎉' },
];

// What each kind of element draws around itself, and the zoom.
const looks = () => g.page.evaluate(() => {
  const style = (sel) => getComputedStyle(document.querySelector(sel));
  return {
    zoom: Board.zoom,
    note: style('.bn-note[data-k="n200"]').boxShadow,
    picture: style('.bitem:not(.framed) img').boxShadow,
    framed: style('.bitem.framed').boxShadow,
    pad: style('.bn-stack .bpad').boxShadow,
    stamp: style('.bn-stamp .bemoji').filter,
  };
});

// Far out: no blur anywhere; a framed picture and the pad keep their hairline ring.
const PLAIN = {
  note: 'none',
  picture: 'none',
  framed: 'rgba(0, 0, 0, 0.07) 0px 0px 0px 1px',
  pad: 'rgba(0, 0, 0, 0.06) 0px 0px 0px 1px',
  stamp: 'none',
};

test('fitted far out, a big board draws its elements without blurred shadows; zoomed back in, they look as at 100 %', async () => {
  const { page, errors } = g;
  await openBoardDoc(page, DOC, { name: 'Many notes', pan: { x: 40, y: 40 }, zoom: 1 });
  await dressPicture(page, await page.evaluate(() => picKey(Board.items[1])));
  await page.evaluate(() => Board.renderAll());
  const { zoom, ...near } = await looks();
  assert.equal(zoom, 1);
  for (const [k, v] of Object.entries(near)) assert.notEqual(v, PLAIN[k], `${k} at 100 %`);
  assert.match(near.note, /18px/);

  // The fit button.
  await page.click('.bzoom [data-act="fit"]');
  const fitted = await looks();
  assert.ok(fitted.zoom < 0.2, `fitted at ${fitted.zoom}`);
  assert.deepEqual({ ...fitted, zoom: 0 }, { ...PLAIN, zoom: 0 });

  // Zoomed in with the button until the elements are big enough to show
  // their shadows: the look of 100 %.
  let back;
  for (let i = 0; i < 12; i++) {
    await page.click('.bzoom [data-act="zoom-in"]');
    back = await looks();
    if (back.note !== 'none') break;
  }
  assert.ok(back.zoom >= 0.25 && back.zoom < 0.32, `shadows came back at ${back.zoom}`);
  assert.deepEqual({ ...back, zoom: 0 }, { ...near, zoom: 0 });

  // Ctrl with the wheel zooms back out past it, about the pointer.
  await page.mouse.move(550, 360);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, 60);
  await page.keyboard.up('Control');
  await page.waitForFunction(() => Board.zoom < 0.25);
  assert.deepEqual({ ...(await looks()), zoom: 0 }, { ...PLAIN, zoom: 0 });

  // Opened afresh with no remembered view, the board is fitted and drawn plainly from its first frame.
  await page.click('.bback');
  await page.waitForFunction(() => !Board.root);
  await page.evaluate(() => { for (const k of Object.keys(localStorage)) if (k.startsWith('board:')) localStorage.removeItem(k); });
  await page.evaluate(() => setView({ kind: 'board', id: 1, name: 'Many notes' }));
  await page.waitForFunction(() => Board.root && Board.nodes.length === 402);
  const opened = await looks();
  assert.ok(opened.zoom < 0.2, `opened at ${opened.zoom}`);
  assert.deepEqual({ ...opened, zoom: 0 }, { ...PLAIN, zoom: 0 });
  assert.deepEqual(errors, []);
});

// What the canvas draws on layers of its own: the canvas, its connectors, the
// element being dragged and a dragged picture's lean.
const layers = () => g.page.evaluate(() => {
  const style = (el) => getComputedStyle(el);
  const dragged = document.querySelector('.bcanvas .dragged');
  const lifted = document.querySelector('.bitem.lifted img');
  return {
    canvas: style(Board.canvas).willChange,
    lines: style(document.querySelector('.bl-layer')).willChange,
    dragged: dragged ? style(dragged).willChange : null,
    lean3d: lifted ? /matrix3d|perspective/.test(style(lifted).transform) || style(lifted).willChange !== 'auto' : null,
  };
});

// A picture pressed and dragged part way: what is on layers meanwhile; then
// released, and the selection dropped with Escape.
async function midDrag(k) {
  const { page } = g;
  const c = await centreOf(page, k);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + 40, c.y + 25, { steps: 4 });
  await page.waitForFunction(() => document.querySelector('.bcanvas .dragged'));
  const seen = await layers();
  await page.mouse.up();
  await page.keyboard.press('Escape');
  return seen;
}

test('far out, nothing on the canvas is a layer of its own: no layered canvas or connectors, dragged element or 3D lean, animated zoom or pop-in; from half size up they come back', async () => {
  const { page, errors } = g;
  await openBoardDoc(page, DOC, { name: 'Many notes', pan: { x: 40, y: 40 }, zoom: 1 });
  const pic = await page.evaluate(() => picKey(Board.items[0]));
  assert.deepEqual(await layers(), { canvas: 'transform', lines: 'transform', dragged: null, lean3d: null });
  assert.deepEqual(await midDrag(pic), { canvas: 'transform', lines: 'transform', dragged: 'transform', lean3d: true });

  await page.click('.bzoom [data-act="fit"]');
  assert.ok(await page.evaluate(() => Board.zoom < 0.2 && !Board.canvas.classList.contains('smooth')), 'the fit far out jumps');
  assert.deepEqual(await layers(), { canvas: 'auto', lines: 'auto', dragged: null, lean3d: null });
  assert.deepEqual(await midDrag(pic), { canvas: 'auto', lines: 'auto', dragged: 'auto', lean3d: false });
  // The release laid the picture down flat at once, not by an animated settle.
  assert.equal(await page.evaluate((key) => getComputedStyle(Board.els.get(key).querySelector('img')).transitionDuration, pic), '0s');

  // A note made with the key and a click appears without its entrance.
  const at = await page.evaluate(() => { const r = Board.rect(); return { x: r.left + r.width - 120, y: r.top + r.height / 2 }; });
  await page.mouse.move(at.x, at.y);
  await page.keyboard.press('s');
  await page.mouse.click(at.x, at.y);
  assert.deepEqual(await page.evaluate(() => [Board.nodes.length, document.querySelectorAll('.bcanvas .entering').length]), [403, 0]);
  await page.keyboard.press('Escape');

  // Zoomed in with the button: each step jumps while either end is below half size.
  let z;
  for (let i = 0; i < 20; i++) {
    await page.click('.bzoom [data-act="zoom-in"]');
    z = await page.evaluate(() => ({ zoom: Board.zoom, smooth: Board.canvas.classList.contains('smooth') }));
    if (z.zoom >= 0.5) break;
    assert.equal(z.smooth, false, `animated at ${z.zoom}`);
  }
  assert.ok(z.zoom >= 0.5 && z.zoom < 0.65, `zoomed to ${z.zoom}`);
  assert.deepEqual(await layers(), { canvas: 'transform', lines: 'transform', dragged: null, lean3d: null });
  await page.click('.bzoom [data-act="zoom-in"]');
  assert.equal(await page.evaluate(() => Board.canvas.classList.contains('smooth')), true, 'animated above half size');
  assert.deepEqual(errors, []);
});
