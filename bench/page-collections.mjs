#!/usr/bin/env node
// Collections with many groups in Chromium against the mock: the time to draw
// the gallery's shelf and the cover flow (to the last card in the page, and to
// the next painted frame), and frame times in the cover flow while stepping
// with the arrow key held (key repeat every 33 ms).
//
//   node bench/page-collections.mjs [--count 500] [--reps 3] [--seconds 4] [--trace 1]
//
// --trace 1 records a Chromium trace of the held key and prints where each
// frame's time went: the display compositor's drawing (its root pass, where
// the 3-D covers are drawn onto the window, and its offscreen passes),
// tile raster on the worker threads, and the page's main thread; then, from a
// short trace of its own, how many offscreen images (render surfaces) the
// compositor keeps and why.
//
// The mock answers list_collections with N collections, each with two covers
// and palettes; every collection's cover is a picture of its own, at a short
// http address of the page's server (one of the page's own JPEG assets with a
// query of its own, so each is fetched and decoded apart, as the app's
// picture server gives each cover its own address). Chromium runs headless
// with software drawing, in a 1320 × 860 window like the application's.
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg, median, pct } from './lib/figures.mjs';
import { startTrace } from './lib/trace.mjs';

const COUNT = Number(arg('count', '500'));
const REPS = Number(arg('reps', '3'));
const SECONDS = Number(arg('seconds', '4'));
const TRACE = arg('trace', '0') === '1';

// Per-frame figures of a trace: milliseconds per drawn frame on each thread.
function budget(events) {
  const names = {};
  for (const e of events) if (e.name === 'thread_name') names[`${e.pid}:${e.tid}`] = e.args.name;
  const x = events.filter((e) => e.ph === 'X' && e.dur != null);
  const ms = (f) => x.filter(f).reduce((a, e) => a + e.dur, 0) / 1000;
  const frames = x.filter((e) => e.name === 'DirectRenderer::DrawFrame').length || 1;
  const passes = x.filter((e) => e.name === 'DirectRenderer::DrawRenderPass');
  const draw = ms((e) => e.name === 'DirectRenderer::DrawFrame');
  const root = ms((e) => e.name === 'DirectRenderer::DrawRenderPass' && e.args.id === 1);
  const per = (v) => (v / frames).toFixed(1);
  return `${frames} drawn frames; per frame: compositor drawing ${per(draw)} ms (root pass ${per(root)}, offscreen passes ${per(draw - root)}; `
    + `${(passes.length / frames).toFixed(1)} passes, ${(x.filter((e) => e.name === 'SoftwareRenderer::DoDrawQuad').length / frames).toFixed(0)} quads), `
    + `tile raster ${per(ms((e) => e.name === 'DisplayItemList::Raster'))} ms on workers, picture decode ${per(ms((e) => e.name === 'Decode Image'))} ms, `
    + `page main thread ${per(ms((e) => names[`${e.pid}:${e.tid}`] === 'CrRendererMain' && e.name === 'ThreadControllerImpl::RunTask'))} ms`;
}

function fixture(n) {
  window.__mockReady = (m) => {
    const files = ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg'];
    const url = (i) => new URL(`assets/${files[i % files.length]}?p=${i}`, location.href).href;
    const palette = (i) => ['#' + ((0x3366cc + i * 0x1f3a7) % 0xffffff).toString(16).padStart(6, '0')];
    const list = Array.from({ length: n }, (_, i) => {
      const b = (i * 7 + 3) % n;
      return {
        id: 1000 + i, name: 'Collection ' + (i + 1), count: 10 + (i % 40),
        covers: [`p${i}.jpg`, `p${b}.jpg`], palettes: [palette(i), palette(b)],
        parent: null, subs: i % 9 === 0 ? 2 : 0, cover: `p${i}.jpg`, coverItem: null, coverPalette: palette(i),
        stickers: [], layout: [],
      };
    });
    m.override('list_collections', () => list);
    m.cover = (file) => url(Number(String(file).slice(1).split('.')[0]));
  };
}

const runs = (xs, key) => xs.map((d) => d[key].toFixed(0)).join(', ');

const h = await startPage();
try {
  const { page, context } = await h.open({ init: `(${fixture})(${COUNT})` });
  await page.setViewportSize({ width: 1320, height: 860 });
  await page.waitForFunction((k) => typeof S !== 'undefined' && S.collections.length === k && Grid.el, COUNT, { timeout: 120_000 });
  await page.waitForTimeout(1500);

  const shelf = [];
  for (let r = 0; r < REPS; r++) {
    shelf.push(await page.evaluate(async () => {
      Grid.shelf.textContent = '';
      Grid.shelfHtml = null;
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      const t0 = performance.now();
      Grid.renderShelf();
      const drawn = performance.now() - t0;
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      return { drawn, painted: performance.now() - t0, cards: Grid.shelf.children.length };
    }));
    await page.waitForTimeout(1000);
  }

  await page.evaluate(() => setView({ kind: 'collections' }));
  await page.waitForTimeout(1500);
  const flow = [];
  for (let r = 0; r < REPS; r++) {
    flow.push(await page.evaluate(async () => {
      document.querySelector('#view').textContent = '';
      Coverflow.el = null;
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      const t0 = performance.now();
      Coverflow.render();
      const drawn = performance.now() - t0;
      await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
      return { drawn, painted: performance.now() - t0, cards: Coverflow.cards.length };
    }));
    await page.waitForTimeout(1000);
  }

  // Every cover near the front shows its picture (a bench of blank covers measures nothing).
  await page.waitForTimeout(1000);
  const pics = await page.evaluate(() => {
    const imgs = [...document.querySelectorAll('.cf-img')];
    return `${imgs.filter((i) => i.naturalWidth).length}/${imgs.length}`;
  });

  // The arrow key held: a keydown every 33 ms, frame times recorded meanwhile.
  const tracing = TRACE ? await startTrace(page, ['viz', 'cc', 'toplevel', 'disabled-by-default-devtools.timeline']) : null;
  const deltas = await page.evaluate((secs) => new Promise((res) => {
    const out = [];
    let last = 0;
    const end = performance.now() + secs * 1000;
    const key = setInterval(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', repeat: true, bubbles: true })), 33);
    const frame = (t) => {
      if (last) out.push(t - last);
      last = t;
      if (t < end) requestAnimationFrame(frame);
      else {
        clearInterval(key);
        res(out);
      }
    };
    requestAnimationFrame(frame);
  }), SECONDS);
  const stepped = await page.evaluate(() => Math.round(Coverflow.target));
  const events = tracing ? await tracing.stop() : [];
  // Why the compositor draws offscreen: its count of render surfaces by
  // reason, over two steps taken apart (recorded alone: the figures above
  // stay free of this extra tracing).
  let surfaces = '';
  if (TRACE) {
    const apart = await startTrace(page, ['disabled-by-default-cc.debug.cdp-perf']);
    await page.evaluate(() => new Promise((res) => {
      for (const k of [0, 1]) setTimeout(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })), k * 150);
      setTimeout(res, 600);
    }));
    const counts = {};
    let n = 0;
    for (const e of await apart.stop()) {
      if (e.name !== 'RenderSurfaceReasonCount' || !e.args) continue;
      for (const [k, v] of Object.entries(e.args)) {
        if (k === 'total') n++;
        else counts[k] = Math.max(counts[k] || 0, v);
      }
    }
    surfaces = n ? Object.entries(counts).map(([k, v]) => `${k} ${v}`).join(', ') : 'not reported by this Chromium';
  }

  const mean = deltas.reduce((a, b) => a + b, 0) / deltas.length;
  console.log(`chromium, ${COUNT} collections with covers`);
  console.log(`  shelf (${shelf[0].cards} cards): drawn median ${median(shelf.map((d) => d.drawn)).toFixed(0)} ms (runs ${runs(shelf, 'drawn')}); `
    + `→ next painted frame median ${median(shelf.map((d) => d.painted)).toFixed(0)} ms (runs ${runs(shelf, 'painted')})`);
  console.log(`  cover flow (${flow[0].cards} covers, ${pics} pictures near the front loaded): drawn median ${median(flow.map((d) => d.drawn)).toFixed(0)} ms (runs ${runs(flow, 'drawn')}); `
    + `→ next painted frame median ${median(flow.map((d) => d.painted)).toFixed(0)} ms (runs ${runs(flow, 'painted')})`);
  console.log(`  arrow key held ${SECONDS} s (${stepped} covers stepped): ${deltas.length} frames, mean ${mean.toFixed(1)} ms, `
    + `p95 ${pct(deltas, 0.95).toFixed(1)} ms, max ${Math.max(...deltas).toFixed(1)} ms, `
    + `${deltas.filter((d) => d > 1000 / 60 + 2).length} frames over 18.7 ms (${(1000 / mean).toFixed(0)} fps)`);
  if (TRACE) console.log(`  traced: ${budget(events)}\n  render surfaces (most at once, by reason): ${surfaces}`);
  await context.close();
} finally {
  await h.close();
}
