#!/usr/bin/env node
// A tile dragged over a shelf of many folders in Chromium against the mock:
// frame times while the pile follows the pointer across the folder cards
// (each one it passes grows under it), and what the page spends per frame:
// its own scripts, style, layout (Chromium's own counters) and the hottest
// functions of a CPU profile.
//
//   node bench/page-tile-drag.mjs [--folders 100] [--saves 2000] [--reps 3] [--moves 240] [--probe-css '...']
//
// The pointer moves through Chromium's input (CDP mouse events), one move a
// frame: up from a tile to the shelf, then back and forth along it. Headless
// Chromium, software drawing, a 1320 × 860 window like the application's.
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';

const FOLDERS = Number(arg('folders', '100'));
const SAVES = Number(arg('saves', '2000'));
const REPS = Number(arg('reps', '3'));
const MOVES = Number(arg('moves', '240'));
// A diagnosis aid, never for the reported figures: a style sheet added to the
// page before measuring, to see what a style costs (printed with the figures).
const PROBE_CSS = arg('probe-css', '');

function fixture(n, folders) {
  window.__mockReady = (m) => {
    const pool = [];
    for (let i = 0; i < 24; i++) {
      const c = document.createElement('canvas');
      c.width = 400;
      c.height = 300 + (i % 5) * 50;
      const g = c.getContext('2d');
      const grad = g.createLinearGradient(0, 0, c.width, c.height);
      grad.addColorStop(0, `hsl(${(i * 37) % 360} 60% 55%)`);
      grad.addColorStop(1, `hsl(${(i * 37 + 60) % 360} 55% 30%)`);
      g.fillStyle = grad;
      g.fillRect(0, 0, c.width, c.height);
      const bytes = Uint8Array.from(atob(c.toDataURL('image/jpeg', 0.8).split(',')[1]), (ch) => ch.charCodeAt(0));
      pool.push({ url: URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' })), ratio: c.height / c.width });
    }
    const hex = (i) => '#' + ((0x336699 + i * 977) % 0xffffff).toString(16).padStart(6, '0');
    const items = Array.from({ length: n }, (_, i) => ({
      id: 'b' + i, title: 'Save ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1600, height: Math.round(1600 * pool[i % 24].ratio),
      sizeBytes: 1e6, palette: [hex(i), hex(i + 1), hex(i + 2), hex(i + 3)], note: '', sourceUrl: '', favorite: false,
      createdAt: n - i, deletedAt: null, tags: [], reviewedAt: null, sorted: false,
    }));
    const cols = Array.from({ length: folders }, (_, i) => ({
      id: 'c' + i, name: 'Folder ' + (i + 1), count: 3 + i, covers: ['b' + i + '.jpg', 'b' + (i + 1) + '.jpg', 'b' + (i + 2) + '.jpg'],
      palettes: [items[i].palette, items[i + 1].palette], parent: null, subs: 0, cover: 'b' + i + '.jpg', coverItem: null,
      coverPalette: items[i].palette, stickers: [], layout: [],
    }));
    m.override('list_items', () => items);
    m.override('list_collections', () => cols);
    m.override('counts', () => ({ all: n, favorites: 0, untagged: n, unsorted: n, trash: 0 }));
    m.thumb = (it) => pool[Number(String(it.id).slice(1)) % 24].url;
    m.cover = (file) => pool[Number(String(file).replace(/\D/g, '')) % 24].url;
  };
}

const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  const mean = xs.reduce((a, b) => a + b, 0) / xs.length;
  return `mean ${mean.toFixed(1)} ms (${(1000 / mean).toFixed(0)} fps), p95 ${q(0.95).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms, `
    + `${xs.filter((d) => d > 1000 / 60 + 2).length} of ${xs.length} over 18.7 ms`;
};

const h = await startPage();
try {
  const { page, context } = await h.open({ init: `(${fixture})(${SAVES}, ${FOLDERS})` });
  await page.setViewportSize({ width: 1320, height: 860 });
  await page.waitForFunction((k) => typeof Grid !== 'undefined' && S.items.length === k
    && document.querySelectorAll('.shelf [data-col]').length > 0, SAVES, { timeout: 120_000 });
  if (PROBE_CSS) await page.addStyleTag({ content: PROBE_CSS });
  await page.waitForTimeout(2000);
  const cards = await page.evaluate(() => document.querySelectorAll('.shelf [data-col]').length);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));

  const all = [];
  const spent = [];
  let top = [];
  for (let r = 0; r < REPS; r++) {
    // A tile in view below the shelf, and the shelf's visible band.
    const geo = await page.evaluate(() => {
      const sh = document.querySelector('.shelf').getBoundingClientRect();
      const tile = [...document.querySelectorAll('.tile')].find((t) => {
        const b = t.getBoundingClientRect();
        return b.top > sh.bottom && b.top + b.height / 2 < innerHeight - 60 && b.left > 100;
      });
      const b = tile.getBoundingClientRect();
      return { tx: b.left + b.width / 2, ty: b.top + b.height / 2, sy: sh.top + sh.height / 2, sl: Math.max(sh.left, 0) + 20,
        sr: Math.min(sh.right, innerWidth) - 20 };
    });
    await page.mouse.move(geo.tx, geo.ty);
    await page.mouse.down();
    await page.evaluate(() => {
      window.__deltas = [];
      window.__over = new Set();
      let last = 0;
      const step = (t) => {
        if (last) window.__deltas.push(t - last);
        last = t;
        const on = document.querySelector('.drop-target');
        if (on) window.__over.add(on.dataset.col);
        if (!window.__stop) requestAnimationFrame(step);
      };
      window.__stop = false;
      requestAnimationFrame(step);
    });
    const m0 = await metrics();
    await cdp.send('Profiler.start');
    // One move a frame: up to the shelf, then along it and back.
    const path = [];
    const up = 30;
    for (let i = 1; i <= up; i++) path.push([geo.tx + ((geo.sl - geo.tx) * i) / up, geo.ty + ((geo.sy - geo.ty) * i) / up]);
    const along = MOVES - up;
    for (let i = 0; i < along; i++) {
      const phase = (i / along) * 2;
      const f = phase < 1 ? phase : 2 - phase;
      path.push([geo.sl + (geo.sr - geo.sl) * f, geo.sy + Math.sin(i / 9) * 12]);
    }
    const t0 = Date.now();
    for (const [x, y] of path) {
      await page.mouse.move(x, y);
      await page.evaluate(() => new Promise((res) => requestAnimationFrame(() => res())));
    }
    const wall = Date.now() - t0;
    const { profile: p } = await cdp.send('Profiler.stop');
    const m1 = await metrics();
    const res = await page.evaluate(() => {
      window.__stop = true;
      return { deltas: window.__deltas, over: window.__over.size };
    });
    await page.mouse.up();
    await page.waitForTimeout(1200);
    const frames = res.deltas.length;
    const d = (k) => ((m1[k] - m0[k]) * 1000) / frames;
    let pageMs = 0;
    const byFn = new Map();
    const node = new Map(p.nodes.map((nd) => [nd.id, nd.callFrame]));
    for (let i = 0; i < p.samples.length; i++) {
      const cf = node.get(p.samples[i]);
      const dt = (p.timeDeltas[i + 1] || 0) / 1000;
      if (!/\/app\.js/.test(cf.url)) continue;
      pageMs += dt;
      const name = `${cf.functionName || '(anon)'}:${cf.lineNumber + 1}`;
      byFn.set(name, (byFn.get(name) || 0) + dt);
    }
    top = [...byFn].sort((a, b) => b[1] - a[1]).slice(0, 5).map(([n, ms]) => `${n} ${(ms / frames).toFixed(2)}`);
    all.push(...res.deltas);
    spent.push({ script: d('ScriptDuration'), style: d('RecalcStyleDuration'), layout: d('LayoutDuration'), task: d('TaskDuration'),
      page: pageMs / frames, over: res.over, frames, wall });
  }
  const med = (k) => spent.map((s) => s[k]).sort((a, b) => a - b)[Math.floor(spent.length / 2)].toFixed(2);
  console.log(`chromium, ${SAVES.toLocaleString('en-US')} saves, ${FOLDERS} folders (${cards} cards on the shelf); `
    + `${REPS} drags of ${MOVES} moves, one a frame, over ${spent.map((s) => s.over).join('/')} folders each`);
  if (PROBE_CSS) console.log(`  (probe style added: ${PROBE_CSS})`);
  console.log(`  frames: ${stats(all)}`);
  console.log(`  per frame (medians of the drags): main thread busy ${med('task')} ms: scripts ${med('script')} ms `
    + `(the page's own code ${med('page')} ms), style ${med('style')} ms, layout ${med('layout')} ms`);
  console.log(`  the page's hottest functions (ms a frame, last drag): ${top.join('; ')}`);
} finally {
  await h.close();
}
