#!/usr/bin/env node
// The viewer and the selection at 10,000 saves in Chromium against the mock:
// opening to the picture drawn, a step once the neighbour's pictures are in
// the cache (details panel shown, the default, and hidden), and "select all"
// to the next painted frame.
//
//   node bench/page-viewer.mjs [--size 10000] [--reps 15]
//
// The mock answers list_items with N generated saves whose thumbnails (400 px)
// and originals (1600 px) are drawn JPEGs at blob: addresses, as the picture
// server gives short addresses. Headless, software drawing, 1320 × 860.
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg, median } from './lib/figures.mjs';
import { startTrace } from './lib/trace.mjs';

const SIZE = Number(arg('size', '10000'));
const REPS = Number(arg('reps', '15'));

function fixture(n) {
  window.__mockReady = (m) => {
    const draw = (w, h, i) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, w, h);
      grad.addColorStop(0, `hsl(${i * 37 % 360} 60% 55%)`);
      grad.addColorStop(1, `hsl(${(i * 37 + 60) % 360} 55% 30%)`);
      g.fillStyle = grad;
      g.fillRect(0, 0, w, h);
      const bytes = Uint8Array.from(atob(c.toDataURL('image/jpeg', 0.85).split(',')[1]), (ch) => ch.charCodeAt(0));
      return URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' }));
    };
    const thumbs = [];
    const origs = [];
    for (let i = 0; i < 24; i++) {
      thumbs.push(draw(400, 300, i));
      origs.push(draw(1600, 1200, i));
    }
    const items = Array.from({ length: n }, (_, i) => ({
      id: 'b' + i, title: 'Save ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1600, height: 1200, sizeBytes: 1e6,
      palette: ['#' + ((0x336699 + i * 977) % 0xffffff).toString(16).padStart(6, '0')],
      note: '', sourceUrl: '', favorite: false, createdAt: n - i, deletedAt: null, tags: [], reviewedAt: null, sorted: false,
    }));
    m.override('list_items', () => items);
    m.override('counts', () => ({ all: n, favorites: 0, untagged: n, unsorted: n, trash: 0 }));
    m.thumb = (it) => thumbs[Number(String(it.id).slice(1)) % 24];
    m.orig = (it) => origs[Number(String(it.id).slice(1)) % 24];
  };
}

// When the first frame holding what the page changed at `ts` (trace µs) was
// on screen: the first commit after it, that tree's activation, the
// compositor frame drawn from it, and the display's next draw and swap once
// that frame has arrived. The page cannot see this moment: two
// requestAnimationFrames end at a later frame's start, which is late when
// the display keeps up and early when its drawing falls behind.
function presentedAfter(events, ts) {
  const by = (name, step) => events.filter((e) => e.ph === 'X' && e.name === name
    && (!step || (e.args && e.args.chrome_graphics_pipeline && e.args.chrome_graphics_pipeline.step === step)));
  const end = (e) => e.ts + (e.dur || 0);
  const first = (list, after) => list.filter((e) => e.ts >= after).sort((a, b) => a.ts - b.ts)[0];
  const commit = first(by('LayerTreeHostImpl::CommitComplete'), ts);
  const active = commit && first(by('LayerTreeHostImpl::ActivateSyncTree'), end(commit));
  const sent = active && first(by('Graphics.Pipeline', 'STEP_SUBMIT_COMPOSITOR_FRAME'), end(active));
  if (!sent) return null;
  const id = sent.args.chrome_graphics_pipeline.surface_frame_trace_id;
  const received = by('Graphics.Pipeline', 'STEP_RECEIVE_COMPOSITOR_FRAME').filter((e) => e.ts >= sent.ts);
  const got = first(received.filter((e) => e.args.chrome_graphics_pipeline.surface_frame_trace_id === id), sent.ts)
    || first(received, sent.ts);
  const swap = got && first(by('Display::DrawAndSwap'), end(got));
  return swap ? end(swap) : null;
}

const max = (xs) => Math.max(...xs);
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, worst ${max(xs).toFixed(1)} ms`;

const h = await startPage();
try {
  const { page, context } = await h.open({ init: `(${fixture})(${SIZE})` });
  await page.setViewportSize({ width: 1320, height: 860 });
  await page.waitForFunction((n) => typeof Grid !== 'undefined' && Grid.el && S.items.length === n
    && document.querySelector('#view .tile'), SIZE, { timeout: 300_000 });
  await page.waitForTimeout(1500);
  await page.evaluate(() => { Viewer.showPanel = false; });

  // The cost of two idle frames over the grid, for scale: on a loaded machine
  // every figure below carries it.
  const idle = await page.evaluate(async (reps) => {
    const out = [];
    for (let i = 0; i < reps; i++) {
      const t0 = performance.now();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      out.push(performance.now() - t0);
    }
    return out;
  }, REPS);

  // Open on a save in view, to the thumbnail drawn (the next frame after the
  // picture is decoded), then to the original; close instantly between runs.
  const open = await page.evaluate(async (reps) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const thumb = [];
    const full = [];
    for (let i = 0; i < reps; i++) {
      const t0 = performance.now();
      openFromGrid(S.items[i % 6].id);
      await Viewer.img.decode().catch(() => {});
      await frame();
      thumb.push(performance.now() - t0);
      await new Promise((r) => { const k = () => (Viewer.img.src === api.orig(Viewer.item) ? r() : setTimeout(k, 1)); k(); });
      await Viewer.img.decode().catch(() => {});
      full.push(performance.now() - t0);
      Viewer.close(true);
      await frame();
    }
    return { thumb, full };
  }, REPS);

  // Steps: a first pass loads the neighbours' pictures; the measured passes
  // walk the same saves again. A step has a 110 ms slide-out by design, so
  // both the whole step and the part after it (new picture placed → drawn):
  // as the page sees it (decoded, then two frames), and, in a second pass
  // under Chromium's trace, to the frame on screen.
  const steps = {};
  for (const panel of [true, false]) {
    const walk = (traced) => page.evaluate(async ({ reps, panel, traced }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      Viewer.showPanel = panel;
      openFromGrid(S.items[100].id);
      if (!traced) {
        for (let i = 0; i < reps; i++) await Viewer.go(1);
        for (let i = 0; i < reps; i++) await Viewer.go(-1);
      }
      await new Promise((r) => setTimeout(r, 800));
      const whole = [];
      const after = [];
      const marks = [];
      const show = Viewer.showCurrent;
      let placed = 0;
      Viewer.showCurrent = function () {
        placed = performance.now();
        performance.mark('viewer-placed');
        return show.call(this);
      };
      for (let i = 0; i < reps; i++) {
        const t0 = performance.now();
        await Viewer.go(1);
        marks.push(placed);
        if (!traced) {
          await Viewer.img.decode().catch(() => {});
          await frame();
          const t1 = performance.now();
          whole.push(t1 - t0);
          after.push(t1 - placed);
        }
        await new Promise((r) => setTimeout(r, 300));
      }
      Viewer.showCurrent = show;
      Viewer.close(true);
      Viewer.showPanel = false;
      await frame();
      return { whole, after };
    }, { reps: REPS, panel, traced });
    const seen = await walk(false);
    const trace = await startTrace(page, ['cc', 'viz', 'graphics.pipeline', 'blink.user_timing']);
    await walk(true);
    const events = await trace.stop();
    const onScreen = events.filter((e) => e.name === 'viewer-placed').sort((a, b) => a.ts - b.ts)
      .map((e) => { const t = presentedAfter(events, e.ts); return t == null ? null : (t - e.ts) / 1000; })
      .filter((x) => x != null);
    steps[panel ? 'shown' : 'hidden'] = { ...seen, onScreen };
  }

  const select = await page.evaluate(async (reps) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const out = [];
    const sync = [];
    for (let i = 0; i < reps; i++) {
      const t0 = performance.now();
      selectAll();
      sync.push(performance.now() - t0);
      await frame();
      out.push(performance.now() - t0);
      clearSelection();
      await frame();
    }
    return { out, sync };
  }, REPS);

  console.log(`Chromium, mock, ${SIZE.toLocaleString('en-US')} saves, ${REPS} runs each`);
  console.log(`  two idle frames over the grid:        ${fmt(idle)}`);
  console.log(`  viewer open → thumbnail drawn:        ${fmt(open.thumb)}`);
  console.log(`  viewer open → original drawn:         ${fmt(open.full)}`);
  for (const [panel, step] of Object.entries(steps)) {
    console.log(`  details panel ${panel}:`);
    console.log(`    step (neighbour cached), whole:     ${fmt(step.whole)} (includes the 110 ms slide-out)`);
    console.log(`    step, placed → decoded + 2 frames:  ${fmt(step.after)}`);
    console.log(`    step, placed → frame on screen:     ${fmt(step.onScreen)} (traced, ${step.onScreen.length} of ${REPS})`);
  }
  console.log(`  select all → painted frame:           ${fmt(select.out)} (script alone ${fmt(select.sync)})`);
  await context.close();
} finally {
  await h.close();
}
