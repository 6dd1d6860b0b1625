#!/usr/bin/env node
// Whiteboard editing in Chromium against the mock:
// - the context bar following a dragged selection of 50 notes: each frame
//   moves them by a step the way a move drag does (positions, node redraw,
//   alignment guides, connectors, selection box and bar placement), and the
//   frame intervals and the script time per frame are measured;
// - the sticker picker: time from chooseStickers() to the next painted frame;
// - its search: time of one keystroke's redraw, layout included.
//
//   node bench/page-board-editing.mjs [--frames 240] [--reps 10]
//
// Chromium runs headless with software drawing in a 1320 × 860 window.
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';

const FRAMES = Number(arg('frames', '240'));
const REPS = Number(arg('reps', '10'));

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p95: q(0.95), max: s[s.length - 1], mean: s.reduce((a, b) => a + b, 0) / s.length };
};
const ms = (v) => v.toFixed(2) + ' ms';

const h = await startPage();
const { page, context } = await h.open();
await page.setViewportSize({ width: 1320, height: 860 });
await page.waitForFunction(() => document.querySelector('#view > .scroller'));

// A board of 50 notes in a grid, with 20 other notes to catch on, all selected but those.
const doc = [];
for (let i = 0; i < 50; i++) doc.push({ id: 'm' + i, t: 'note', x: (i % 10) * 120, y: Math.floor(i / 10) * 120, w: 100, h: 100, z: i + 1, text: 'n' + i, color: '#fff1a8' });
for (let i = 0; i < 20; i++) doc.push({ id: 'o' + i, t: 'note', x: 1400 + (i % 5) * 150, y: Math.floor(i / 5) * 150, w: 100, h: 100, z: 100 + i, color: '#c9efc0' });
await page.evaluate(async (d) => {
  await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
  await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
}, doc);
await page.waitForFunction(() => Board.root && Board.nodes.length >= 70);

const drag = await page.evaluate((frames) => new Promise((resolve) => {
  Board.pan = { x: 60, y: 160 };
  Board.zoom = 0.5;
  Board.apply(false);
  Board.setSel(Board.nodes.filter((n) => n.id[0] === 'm').map((n) => n.id));
  const list = [...Board.selected].map((k) => { const n = Board.node(k); return { k, x: n.x, y: n.y, z: n.z }; });
  const op = { list };
  Board.snapPrep(op);
  Board.root.classList.add('busy');
  const gaps = [];
  const work = [];
  let last = 0;
  let i = 0;
  const step = (t) => {
    if (last) gaps.push(t - last);
    last = t;
    const t0 = performance.now();
    const raw = { dx: 3 * i, dy: 1.5 * i };
    const d = Board.snapMove(op, raw.dx, raw.dy, false);
    for (const m of list) {
      const n = Board.node(m.k);
      n.x = m.x + d.dx;
      n.y = m.y + d.dy;
      Board.drawNode(n);
    }
    Board.drawLines();
    Board.drawSel();
    void Board.ctxEl.offsetLeft;
    work.push(performance.now() - t0);
    if (++i < frames) requestAnimationFrame(step);
    else {
      Board.root.classList.remove('busy');
      Board.drawGuides(null);
      resolve({ gaps, work, barLeft: Board.ctxEl.style.left });
    }
  };
  requestAnimationFrame(step);
}), FRAMES);

await page.evaluate(() => setView({ kind: 'boards' }));
const opens = [];
for (let r = 0; r < REPS; r++) {
  opens.push(await page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    chooseStickers(S.boards[0]);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const t = performance.now() - t0;
      document.querySelectorAll('.kb-sheet-wrap').forEach((w) => w.remove());
      resolve(t);
    }));
  })));
}

const keys = await page.evaluate(() => {
  chooseStickers(S.boards[0]);
  const input = document.querySelector('.st-search input');
  const grid = document.querySelector('.st-grid');
  const out = {};
  for (const word of ['heart', 'flag', 'face']) {
    const times = [];
    for (let k = 1; k <= word.length; k++) {
      input.value = word.slice(0, k);
      const t0 = performance.now();
      input.dispatchEvent(new Event('input'));
      void grid.scrollHeight;
      times.push(performance.now() - t0);
    }
    input.value = '';
    const t0 = performance.now();
    input.dispatchEvent(new Event('input'));
    void grid.scrollHeight;
    times.push(performance.now() - t0);
    out[word] = times;
  }
  return out;
});

const g = stats(drag.gaps);
const w = stats(drag.work);
const o = stats(opens);
const allKeys = Object.values(keys).flat();
const k = stats(allKeys);
console.log(`context bar following 50 dragged notes (${FRAMES} frames, zoom 0.5, guides on):`);
console.log(`  frame interval  median ${ms(g.median)}  p95 ${ms(g.p95)}  max ${ms(g.max)}  (${(1000 / g.mean).toFixed(1)} fps mean)`);
console.log(`  script + layout per frame  median ${ms(w.median)}  p95 ${ms(w.p95)}  max ${ms(w.max)}`);
console.log(`sticker picker open to painted frame (${REPS} runs): median ${ms(o.median)}  max ${ms(o.max)}  (goal < 150 ms)`);
console.log(`sticker search, per keystroke incl. clearing (${allKeys.length} keys): median ${ms(k.median)}  p95 ${ms(k.p95)}  max ${ms(k.max)}  (goal < 16 ms)`);
for (const [word, t] of Object.entries(keys)) console.log(`  ${word}: ${t.map((v) => v.toFixed(1)).join(', ')} ms (last: back to the full grid)`);

await context.close();
await h.close();
