#!/usr/bin/env node
// The whiteboard in Chromium against the mock: opening a board of 300 pictures
// and 300 document elements (time from Board.open to the next painted frame),
// dragging a selection of 50 elements through the pointer handlers (frames
// per second and handler time per frame), and the main-thread time of one
// autosave (the document and a batch of placements handed to the bridge).
//
//   node bench/page-board.mjs [--reps 5] [--frames 180] [--trace drag.json] [--shots DIR] [--probe-css CSS]
//
// --shots DIR writes screenshots of fixed board states, light and dark
// (bench/lib/board-shots.mjs) for before/after pixel diffs; --probe-css CSS
// adds a style sheet and --probe-js CODE runs a page script before the drag, to see what a frame's time goes to.
//
// --trace writes Chromium's trace of the drag step (load it in the Performance
// panel) and prints the busiest trace events of each thread.
//
// Chromium runs headless with software drawing in a 1320 × 860 window. The
// pictures reuse the mock library's drawn thumbnails (data: URLs).
import fs from 'node:fs';
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';
import { startTrace } from './lib/trace.mjs';
import { DRAG_PRESS, SHOT_STEPS } from './lib/board-shots.mjs';

const REPS = Number(arg('reps', '5'));
const FRAMES = Number(arg('frames', '180'));
const TRACE = arg('trace', '');
const SHOTS_DIR = arg('shots', '');
const PROBE_CSS = arg('probe-css', '');
const PROBE_JS = arg('probe-js', '');
// Chromium's trace of one bench step through the DevTools protocol, written
// to a file, with a summary of where each thread's time went.
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'cc', 'viz',
  'blink', 'v8.execute', 'disabled-by-default-devtools.timeline.frame', 'benchmark', 'gpu'];

async function startBoardTrace(page) {
  const trace = await startTrace(page, CATEGORIES);
  return {
    // Writes the trace and prints, per thread, the events with the most time
    // (complete events only, nested time counted in each), and the longest
    // events named `longest` (e.g. 'RunTask').
    async stop(file, longest = '') {
      const events = await trace.stop();
      fs.writeFileSync(file, JSON.stringify({ traceEvents: events }));
      const names = new Map();
      for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
      const per = new Map();
      for (const e of events) {
        if (e.ph !== 'X' || !e.dur) continue;
        const t = names.get(`${e.pid}:${e.tid}`) || `${e.pid}:${e.tid}`;
        if (!per.has(t)) per.set(t, new Map());
        const m = per.get(t);
        m.set(e.name, (m.get(e.name) || 0) + e.dur / 1000);
      }
      console.log(`trace: ${file}`);
      for (const [t, m] of per) {
        const top = [...m].sort((a, b) => b[1] - a[1]).slice(0, 12);
        if (!top.length || top[0][1] < 5) continue;
        console.log(`  ${t}: ` + top.map(([n, ms]) => `${n} ${ms.toFixed(0)}`).join(', '));
      }
      if (longest) {
        const long = events.filter((e) => e.ph === 'X' && e.name === longest && e.dur > 4000).sort((a, b) => b.dur - a.dur).slice(0, 5);
        for (const e of long) {
          const inside = events.filter((x) => x.ph === 'X' && x.tid === e.tid && x.pid === e.pid && x.ts >= e.ts && x.ts + (x.dur || 0) <= e.ts + e.dur && x !== e && x.dur > 500);
          console.log(`  long ${longest} ${(e.dur / 1000).toFixed(1)} ms on ${names.get(`${e.pid}:${e.tid}`)}: ` + inside.map((x) => `${x.name} ${(x.dur / 1000).toFixed(1)}`).join(', '));
        }
      }
    },
  };
}

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

const h = await startPage();
const { page, context } = await h.open();
await page.setViewportSize({ width: 1320, height: 860 });
await page.waitForFunction(() => document.querySelector('#view > .scroller'));

// A board of 300 pictures and a document of 300 elements (a sixth connectors).
const boardId = await page.evaluate(async () => {
  const id = await api.call('create_board', { name: 'Bench' });
  const items = await api.call('list_items', { query: { view: 'all', sort: 'newest' } });
  const ids = Array.from({ length: 300 }, (_, i) => items[i % items.length].id);
  await api.call('add_to_board', { id, itemIds: ids });
  const placed = await api.call('board_items', { id });
  const nodes = [];
  const kinds = ['note', 'shape', 'text', 'stamp', 'shape'];
  for (let i = 0; i < 250; i++) {
    const t = kinds[i % kinds.length];
    const x = (i % 25) * 260;
    const y = 3000 + Math.floor(i / 25) * 260;
    const n = { id: 'nb' + i, t, x, y, w: 200, h: t === 'shape' ? 140 : 200, z: 400 + i };
    if (t === 'note') Object.assign(n, { text: 'Note ' + i + ' with a few words on it', color: '#fff1a8' });
    if (t === 'shape') Object.assign(n, { shape: ['rect', 'ellipse', 'diamond', 'triangle'][i % 4], text: 'Shape ' + i, color: '#5fa9f6', stroke: '#1e1e1e', sw: 4, strokeMode: i % 3 ? 'solid' : 'dashed', radius: 10 });
    if (t === 'text') Object.assign(n, { text: 'Heading ' + i, w: 0, h: 0 });
    if (t === 'stamp') Object.assign(n, { stamp: i % 2 ? 'star' : '🎉', w: 60, h: 60 });
    nodes.push(n);
  }
  for (let i = 0; i < 50; i++) {
    const route = ['straight', 'elbow', 'curve'][i % 3];
    const b = i % 2 ? { k: 'i' + placed[i * 3].id } : { k: 'nb' + (i * 5 + 1) };
    nodes.push({ id: 'nl' + i, t: 'line', route, a: { k: 'nb' + i * 5, side: 'e' }, b, cap1: 'arrow', label: i % 5 ? undefined : 'label ' + i });
  }
  await api.call('save_board_doc', { id, doc: JSON.stringify(nodes) });
  return id;
});

// Opening: from Board.open to the frame after the board is drawn.
const opens = [];
for (let r = 0; r < REPS; r++) {
  const ms = await page.evaluate(async (id) => {
    await Board.teardown();
    localStorage.removeItem(`board:${id}`);
    S.view = { kind: 'board', id, name: 'Bench' };
    const t0 = performance.now();
    await Board.open(id);
    await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
    return performance.now() - t0;
  }, boardId);
  opens.push(ms);
}
const counts = await page.evaluate(() => ({ pictures: Board.items.length, nodes: Board.nodes.length, dom: document.querySelectorAll('*').length }));

if (SHOTS_DIR) {
  fs.mkdirSync(SHOTS_DIR, { recursive: true });
  for (const theme of ['light', 'dark']) {
    for (const [name, body] of SHOT_STEPS) {
      await page.evaluate(`(async (args) => {${body}\n})([${JSON.stringify(theme)}])`);
      await page.screenshot({ path: `${SHOTS_DIR}/chromium-${theme}-${name}.png` });
    }
  }
  await page.evaluate(() => document.documentElement.removeAttribute('data-theme'));
  console.log(`screenshots in ${SHOTS_DIR}`);
}
if (PROBE_JS) {
  await page.evaluate(PROBE_JS);
  console.log(`probe script: ${PROBE_JS}`);
}
if (PROBE_CSS) {
  await page.addStyleTag({ content: PROBE_CSS });
  console.log(`probe style: ${PROBE_CSS}`);
}

// Dragging 50 elements (25 pictures, 25 nodes held by connectors) through the
// board's own pointer handlers: the selection is made, a press lands on one of
// its elements and each animation frame brings one pointer move, as a mouse
// does. Frame intervals and the time of each move's handler are measured.
const tracing = TRACE ? await startBoardTrace(page) : null;
const drag = await page.evaluate(`(async (frames) => {${DRAG_PRESS}
  let script = 0;
  let worst = 0;
  const times = [];
  await new Promise((done) => {
    let i = 0;
    const step = (ts) => {
      times.push(ts);
      const t0 = performance.now();
      Board.root.dispatchEvent(ev('pointermove', x0 + 2 * (i + 1), y0 + (i + 1)));
      const dt = performance.now() - t0;
      script += dt;
      worst = Math.max(worst, dt);
      if (++i < frames) requestAnimationFrame(step);
      else done();
    };
    requestAnimationFrame(step);
  });
  Board.root.dispatchEvent(ev('pointerup', x0 + 2 * frames, y0 + frames));
  const span = times[times.length - 1] - times[0];
  return { fps: ((times.length - 1) * 1000) / span, scriptPerFrame: script / frames, worst };
})(${FRAMES})`);
if (tracing) await tracing.stop(TRACE);

// Autosave: the synchronous part of saveDocNow (serialising 300 elements and
// handing them to the bridge) and of a flush of 50 placements.
const saveTracing = TRACE ? await startBoardTrace(page) : null;
const save = await page.evaluate(async () => {
  const doc = [];
  const flush = [];
  for (let i = 0; i < 20; i++) {
    Board.nodes[0].text = 'edit ' + i;
    Board.docDirty = true;
    let t0 = performance.now();
    const p = Board.saveDocNow();
    doc.push(performance.now() - t0);
    await p;
    for (const b of Board.items.slice(0, 50)) Board.queueSave(b);
    t0 = performance.now();
    const q = Board.flush();
    flush.push(performance.now() - t0);
    await q;
  }
  return { doc: Math.max(...doc), flush: Math.max(...flush), bytes: JSON.stringify(Board.nodes).length };
});
if (saveTracing) await saveTracing.stop(TRACE.replace(/(\.json)?$/, '-save.json'), 'RunTask');

console.log(`board: ${counts.pictures} pictures, ${counts.nodes} document elements, ${counts.dom} DOM nodes`);
console.log(`open (Board.open to the next frame), ${REPS} runs: median ${median(opens).toFixed(0)} ms, max ${Math.max(...opens).toFixed(0)} ms`);
console.log(`drag of 50 elements, ${FRAMES} frames: ${drag.fps.toFixed(1)} fps, script ${drag.scriptPerFrame.toFixed(2)} ms per frame (worst ${drag.worst.toFixed(2)} ms)`);
console.log(`autosave main thread, worst of 20: document ${save.doc.toFixed(2)} ms (${save.bytes} bytes), 50 placements ${save.flush.toFixed(2)} ms`);
await context.close();
await h.close();
