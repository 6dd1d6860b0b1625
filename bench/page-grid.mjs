#!/usr/bin/env node
// The gallery grid with large libraries in Chromium against the mock: the time
// from the page's start to the first tiles painted, the longest task the page
// ran while starting, the time from loadView to the tiles placed (and to the
// next painted frame), frame times while scrolling, "select all" to the next
// painted frame, and memory (JS heap, DOM nodes, the page's process).
//
//   node bench/page-grid.mjs [--sizes 10000,100000] [--reps 3] [--frames 240]
//                            [--trace 1] [--probe-css CSS]
//
// --trace 1 scrolls once more under Chromium's compositor trace and prints
// where a drawn frame's time goes: render passes per frame, the root pass's
// CPU time and the costliest quads drawn into it (a pass drawn over the page
// with a backdrop filter is one quad there). --probe-css adds a style sheet
// before the steps, to see what a look costs (e.g. a filter turned off).
//
// The mock answers list_items with N generated saves (shapes and colours of a
// real library, thumbnails from a pool of 24 drawn JPEGs at short blob: addresses) through its usual
// 20 ms wait and deep copy. Chromium runs headless with software drawing,
// in a 1320 × 860 window like the application's.
import fs from 'node:fs';
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg, median, pct } from './lib/figures.mjs';
import { startTrace } from './lib/trace.mjs';

const SIZES = arg('sizes', '10000,100000').split(',').map(Number);
const REPS = Number(arg('reps', '3'));
const FRAMES = Number(arg('frames', '240'));
const TRACE = arg('trace', '') === '1';
const PROBE_CSS = arg('probe-css', '');

// Runs in the page before the app: a library of n saves with drawn thumbnails.
function fixture(n) {
  // The first frame that shows a tile, and every long task from the start.
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, ms: e.duration });
  }).observe({ type: 'longtask', buffered: true });
  const watch = () => {
    // Seen at one frame's start, painted by the next one's.
    if (document.querySelector('#view .tile')) requestAnimationFrame(() => { window.__firstTiles = performance.now(); });
    else requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  window.__mockReady = (m) => {
    const RATIOS = [0.56, 0.75, 1, 1.25, 1.5, 0.66, 1.9, 0.42];
    const pool = [];
    for (let i = 0; i < 24; i++) {
      const c = document.createElement('canvas');
      const ratio = RATIOS[i % RATIOS.length];
      c.width = 400;
      c.height = Math.round(400 * ratio);
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, c.width, c.height);
      grad.addColorStop(0, `hsl(${i * 37 % 360} 60% 55%)`);
      grad.addColorStop(1, `hsl(${(i * 37 + 60) % 360} 55% 30%)`);
      g.fillStyle = grad;
      g.fillRect(0, 0, c.width, c.height);
      for (let k = 0; k < 6; k++) {
        g.fillStyle = `hsl(${(i * 53 + k * 40) % 360} 50% 75% / 0.8)`;
        g.beginPath();
        g.arc((k * 97) % c.width, (k * 131) % c.height, 20 + k * 12, 0, Math.PI * 2);
        g.fill();
      }
      // A short address per picture, as the app's picture server gives.
      const bytes = Uint8Array.from(atob(c.toDataURL('image/jpeg', 0.8).split(',')[1]), (ch) => ch.charCodeAt(0));
      pool.push({ url: URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' })), ratio });
    }
    const items = Array.from({ length: n }, (_, i) => {
      const p = i % pool.length;
      return {
        id: 'b' + i, title: 'Save ' + i, ext: i % 11 === 0 ? 'gif' : 'jpg', thumbExt: 'jpg', width: 1600,
        height: Math.round(1600 * pool[p].ratio), sizeBytes: 1e6, palette: ['#' + ((0x336699 + i * 977) % 0xffffff).toString(16).padStart(6, '0')],
        note: '', sourceUrl: '', favorite: false, createdAt: n - i, deletedAt: null, tags: [], reviewedAt: null, sorted: false,
      };
    });
    m.override('list_items', () => items);
    m.override('counts', () => ({ all: n, favorites: 0, untagged: n, unsorted: n, trash: 0 }));
    m.thumb = (it) => pool[Number(String(it.id).slice(1)) % pool.length].url;
  };
}

const mb = (b) => (b / 1048576).toFixed(1) + ' MB';

async function rendererRss(browser) {
  try {
    const cdp = await browser.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    let rss = 0;
    for (const p of processInfo.filter((x) => x.type === 'renderer')) {
      const m = fs.readFileSync(`/proc/${p.id}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/);
      if (m) rss = Math.max(rss, Number(m[1]) * 1024);
    }
    return rss;
  } catch (e) {
    return 0;
  }
}

// Scrolls once more under the compositor's trace; medians per drawn frame.
// Thread (CPU) times where the trace has them, so a busy machine's waits
// are left out.
async function traceScroll(page, scroll) {
  const tr = await startTrace(page, ['viz']);
  await scroll(120);
  const events = (await tr.stop()).filter((e) => e.ph === 'X');
  const cpu = (e) => (e.tdur ?? e.dur) / 1000;
  const named = (name) => events.filter((e) => e.name === name);
  const within = (list, o) => list.filter((e) => e.tid === o.tid && e.ts >= o.ts && e.ts <= o.ts + o.dur);
  const passes = named('DirectRenderer::DrawRenderPass');
  const quads = named('SoftwareRenderer::DoDrawQuad');
  const rows = [];
  for (const f of named('DirectRenderer::DrawFrame')) {
    const mine = within(passes, f);
    const root = mine[mine.length - 1];
    if (!root) continue;
    const q = within(quads, root).map(cpu).sort((a, b) => b - a);
    rows.push({ frame: cpu(f), passes: mine.length, root: cpu(root), quads: q.length, top: q.slice(0, 3) });
  }
  const m = (key) => median(rows.map((r) => r[key]));
  return { frames: rows.length, frame: m('frame'), passes: m('passes'), root: m('root'), quads: m('quads'),
    top: [0, 1, 2].map((i) => median(rows.map((r) => r.top[i] || 0))) };
}

const h = await startPage();
try {
  for (const n of SIZES) {
    const { page, context } = await h.open({ init: `(${fixture})(${n})` });
    await page.setViewportSize({ width: 1320, height: 860 });
    await page.waitForFunction((k) => typeof Grid !== 'undefined' && Grid.el && S.items.length === k
      && document.querySelector('#view .tile'), n, { timeout: 600_000 });
    await page.waitForTimeout(1500);
    if (PROBE_CSS) {
      await page.addStyleTag({ content: PROBE_CSS });
      console.log(`probe style: ${PROBE_CSS}`);
    }
    const start = await page.evaluate(() => {
      const first = window.__firstTiles;
      const long = window.__longTasks;
      const worst = long.reduce((a, b) => (b.ms > a.ms ? b : a), { start: 0, ms: 0 });
      const after = long.filter((t) => t.start > first).reduce((a, b) => Math.max(a, b.ms), 0);
      return { first, worst, after, count: long.length };
    });

    const draws = [];
    for (let r = 0; r < REPS; r++) {
      draws.push(await page.evaluate(async () => {
        Grid.teardown();
        document.querySelector('#view').textContent = '';
        await new Promise((res) => setTimeout(res, 50));
        const t0 = performance.now();
        await loadView({ fresh: true });
        const placed = performance.now() - t0;
        await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        return { placed, painted: performance.now() - t0, tiles: document.querySelectorAll('#view .tile').length };
      }));
      await page.waitForTimeout(1500);
    }

    const scroll = (frames) => page.evaluate((count) => new Promise((res) => {
      const sc = Grid.scroller;
      const out = [];
      let last = 0;
      const step = (t) => {
        if (last) out.push(t - last);
        last = t;
        sc.scrollTop += 40;
        if (out.length < count) requestAnimationFrame(step);
        else res(out);
      };
      requestAnimationFrame(step);
    }), frames);
    const deltas = await scroll(FRAMES);
    const drawn = TRACE ? await traceScroll(page, scroll) : null;

    const selects = [];
    for (let r = 0; r < REPS; r++) {
      selects.push(await page.evaluate(async () => {
        const t0 = performance.now();
        selectAll();
        const ran = performance.now() - t0;
        await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        const painted = performance.now() - t0;
        const selected = S.selected.size;
        clearSelection();
        await new Promise((res) => setTimeout(res, 300));
        return { ran, painted, selected };
      }));
    }

    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const metric = (name) => (metrics.find((m) => m.name === name) || {}).value;
    const rss = await rendererRss(h.browser);

    const slow = deltas.filter((d) => d > 1000 / 60 + 2).length;
    console.log(`chromium, ${n.toLocaleString('en-US')} saves (${draws[0].tiles} tiles in the document)`);
    console.log(`  page start → first tiles painted: ${start.first.toFixed(0)} ms; longest task ${start.worst.ms.toFixed(0)} ms `
      + `(at ${start.worst.start.toFixed(0)} ms), longest after the first tiles ${start.after.toFixed(0)} ms, ${start.count} tasks over 50 ms`);
    console.log(`  loadView → last tile placed: median ${median(draws.map((d) => d.placed)).toFixed(0)} ms `
      + `(runs ${draws.map((d) => d.placed.toFixed(0)).join(', ')}); → next painted frame: median ${median(draws.map((d) => d.painted)).toFixed(0)} ms`);
    console.log(`  scrolling ${deltas.length} frames at 40 px a frame: mean ${(deltas.reduce((a, b) => a + b, 0) / deltas.length).toFixed(1)} ms, `
      + `p95 ${pct(deltas, 0.95).toFixed(1)} ms, max ${Math.max(...deltas).toFixed(1)} ms, ${slow} frames over 18.7 ms `
      + `(${(1000 / (deltas.reduce((a, b) => a + b, 0) / deltas.length)).toFixed(0)} fps)`);
    if (drawn) {
      console.log(`  drawn frames (trace, ${drawn.frames} frames): ${drawn.passes} render passes a frame; `
        + `frame drawn in ${drawn.frame.toFixed(1)} ms, root pass ${drawn.root.toFixed(1)} ms CPU (${drawn.quads} quads); `
        + `costliest quads ${drawn.top.map((q) => q.toFixed(1)).join(' / ')} ms`);
    }
    console.log(`  select all (${selects[0].selected}): median ${median(selects.map((x) => x.ran)).toFixed(1)} ms to run, `
      + `${median(selects.map((x) => x.painted)).toFixed(1)} ms to the next painted frame (runs ${selects.map((x) => x.painted.toFixed(0)).join(', ')})`);
    console.log(`  memory: JS heap ${mb(metric('JSHeapUsedSize'))}, DOM nodes ${metric('Nodes')}, renderer RSS ${rss ? mb(rss) : 'n/a'}`);
    await context.close();
  }
} finally {
  await h.close();
}
