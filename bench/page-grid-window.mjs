#!/usr/bin/env node
// The gallery grid in the real window (zelvo-e2e, WebKitGTK) over fixture
// libraries of 10,000 and 100,000 saves: the time from the page's start to
// the first tiles (the page marks "zelvo:first-tiles" when it first puts tiles
// in the document, and the frame after the one that drew them), the time
// from loadView to the tiles placed (and to the next painted frame) split into
// list_items and the grid's own render, frame times while scrolling, "select
// all" to the next painted frame, and the memory of the web process.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/page-grid-window.mjs [--sizes 10000,100000] [--reps 3] [--shader-cache 1] [--settle 30]
//
// The fixture: the program imports seven real pictures of our own (the page's
// assets) through import_paths, which writes its database, originals and
// thumbnails; then, with the program closed, the saves are repeated to N rows
// with sqlite3 on that database (new ids and hashes, the same shapes,
// palettes and thumbnail files, hard-linked).
import fs from 'node:fs';

import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pct, pause } from './lib/figures.mjs';
import { addStyle, buildFixture, until } from './lib/window.mjs';

const SIZES = arg('sizes', '10000,100000').split(',').map(Number);
const REPS = Number(arg('reps', '3'));
const FRAMES = Number(arg('frames', '240'));
// A diagnosis aid, never for the reported figures: a style sheet added to the
// page before measuring, to see what a style costs (printed with the figures).
const PROBE_CSS = arg('probe-css', '');
// With --shader-cache 1, Mesa's shader cache is kept in the fixture's home, so
// the measured start (the fixture's import was the first) is a warm one, like
// every start after a user's first; without it every start compiles afresh.
const SHADER_CACHE = arg('shader-cache', '') === '1';
// With --settle S, the web process's memory is read again after S idle
// seconds: right after the steps above much of it is garbage not yet
// collected, which the collector and the allocator give back when idle.
const SETTLE = Number(arg('settle', '0'));
// With --smaps 1, the web process's largest mappings by resident size are
// printed beside the totals, to see which heap holds the memory.
const SMAPS = arg('smaps', '') === '1';

const mb = (b) => (b / 1048576).toFixed(1) + ' MB';

// Resident memory of the web processes started for this home folder: all of
// it, and its anonymous part (the JS heap, malloc, backing stores) and file
// part (mapped libraries and fonts, shared with every other WebKit process).
function webRss(home) {
  const rss = { all: 0, anon: 0, file: 0 };
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('WebKitWebProcess')) continue;
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'utf8').includes('HOME=' + home + '\0')) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const kb = (name) => Number((status.match(new RegExp(`${name}:\\s+(\\d+) kB`)) || [0, 0])[1]) * 1024;
      rss.all += kb('VmRSS');
      rss.anon += kb('RssAnon');
      rss.file += kb('RssFile');
    } catch (e) { /* the process went away */ }
  }
  return rss;
}

// The web process's mappings for this home folder, largest resident first:
// their size, resident and private dirty kilobytes, and name ("anon" for an
// anonymous one; "[heap]" is the C library's main allocator arena).
function webMappings(home, top = 12) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) continue;
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'utf8').includes('HOME=' + home + '\0')) continue;
      let cur = null;
      for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
        const head = line.match(/^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/);
        if (head) {
          cur = { size: (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024, rss: 0, dirty: 0, name: head[3] || 'anon' };
          out.push(cur);
          continue;
        }
        const f = line.match(/^(Rss|Private_Dirty):\s+(\d+) kB/);
        if (f && cur) cur[f[1] === 'Rss' ? 'rss' : 'dirty'] = Number(f[2]);
      }
    } catch (e) { /* the process went away */ }
  }
  const byName = new Map();
  for (const m of out) {
    const key = m.name.startsWith('/') ? 'files' : m.name;
    const g = byName.get(key) || { rss: 0, dirty: 0, n: 0 };
    g.rss += m.rss; g.dirty += m.dirty; g.n += 1;
    byName.set(key, g);
  }
  const kb = (v) => (v / 1024).toFixed(1) + ' MB';
  const groups = [...byName].sort((a, b) => b[1].rss - a[1].rss)
    .map(([k, g]) => `${k} ×${g.n}: rss ${kb(g.rss)}, private dirty ${kb(g.dirty)}`);
  const largest = out.filter((m) => !m.name.startsWith('/')).sort((a, b) => b.rss - a.rss).slice(0, top)
    .map((m) => `${m.name} size ${kb(m.size)} rss ${kb(m.rss)}`);
  return '    by kind: ' + groups.join('; ') + '\n    largest: ' + largest.join('; ');
}

for (const n of SIZES) {
  const home = tempHome({ shaderCache: SHADER_CACHE });
  try {
    const count = await buildFixture(home, n);
    await withApp(home, async (s) => {
      // A large library takes longer than WebDriver's 30 s script limit to scroll.
      await s.cmd('POST', '/timeouts', { script: 600_000 });
      await until(s, `typeof Grid !== 'undefined' && Grid.el && S.items.length === ${count} && !!document.querySelector('#view .tile')`, 600_000);
      await pause(2000);
      const start = await s.eval(`(() => {
        const at = (name) => { const e = performance.getEntriesByName(name)[0]; return e ? e.startTime : null; };
        return { tiles: at('zelvo:first-tiles'), painted: at('zelvo:first-tiles-painted') };
      })()`);
      if (PROBE_CSS) {
        await addStyle(s, PROBE_CSS);
        console.log('  (probe style added: ' + PROBE_CSS + ')');
      }
      const draws = [];
      for (let r = 0; r < REPS; r++) {
        const got = await s.run(`
          Grid.teardown();
          document.querySelector('#view').textContent = '';
          await new Promise((res) => setTimeout(res, 50));
          const t0 = performance.now();
          await loadView({ fresh: true });
          const placed = performance.now() - t0;
          await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
          return { placed, painted: performance.now() - t0, tiles: document.querySelectorAll('#view .tile').length };`);
        if (!got.ok) throw new Error(got.error);
        draws.push(got.value);
        await pause(1500);
      }
      const scroll = await s.run(`
        return await new Promise((res) => {
          const sc = Grid.scroller;
          const out = [];
          let last = 0;
          const step = (t) => {
            if (last) out.push(t - last);
            last = t;
            sc.scrollTop += 40;
            if (out.length < args[0]) requestAnimationFrame(step);
            else res(out);
          };
          requestAnimationFrame(step);
        });`, FRAMES);
      if (!scroll.ok) throw new Error(scroll.error);
      const deltas = scroll.value;
      const nodes = await s.eval("document.getElementsByTagName('*').length");
      const selects = [];
      for (let r = 0; r < REPS; r++) {
        const got = await s.run(`
          const t0 = performance.now();
          selectAll();
          const ran = performance.now() - t0;
          await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
          const painted = performance.now() - t0;
          const selected = S.selected.size;
          clearSelection();
          await new Promise((res) => setTimeout(res, 300));
          return { ran, painted, selected };`);
        if (!got.ok) throw new Error(got.error);
        selects.push(got.value);
      }
      const ph = await s.run(`
          const t0 = performance.now();
          const items = await api.call('list_items', { query: currentQuery() });
          const t1 = performance.now();
          Grid.teardown();
          document.querySelector('#view').textContent = '';
          const t2 = performance.now();
          Grid.render(items, { fresh: true });
          const t3 = performance.now();
          void document.body.offsetHeight;
          const t4 = performance.now();
          await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
          const t5 = performance.now();
          return { call: t1 - t0, render: t3 - t2, style: t4 - t3, frame: t5 - t4 };`);
      if (!ph.ok) throw new Error(ph.error);
      const rss = webRss(home.root);
      const mean = deltas.reduce((a, b) => a + b, 0) / deltas.length;
      const ms = (v) => (v == null ? 'n/a' : v.toFixed(0) + ' ms');
      console.log(`webkitgtk window, ${count.toLocaleString('en-US')} saves (${draws[0].tiles} tiles in the document)${SHADER_CACHE ? ", shader cache kept" : ""}`);
      console.log(`  page start → first tiles in the document: ${ms(start.tiles)}, → the frame after they were drawn: ${ms(start.painted)}`);
      console.log(`  loadView → last tile placed: median ${median(draws.map((d) => d.placed)).toFixed(0)} ms `
        + `(runs ${draws.map((d) => d.placed.toFixed(0)).join(', ')}); → next painted frame: median ${median(draws.map((d) => d.painted)).toFixed(0)} ms`);
      console.log(`  one loadView split: list_items ${ph.value.call.toFixed(0)} ms, Grid.render ${ph.value.render.toFixed(0)} ms, `
        + `style and layout ${ph.value.style.toFixed(0)} ms, to the painted frame ${ph.value.frame.toFixed(0)} ms`);
      console.log(`  scrolling ${deltas.length} frames at 40 px a frame: mean ${mean.toFixed(1)} ms, p95 ${pct(deltas, 0.95).toFixed(1)} ms, `
        + `max ${Math.max(...deltas).toFixed(1)} ms, ${deltas.filter((d) => d > 1000 / 60 + 2).length} frames over 18.7 ms (${(1000 / mean).toFixed(0)} fps)`);
      console.log(`  select all (${selects[0].selected}): median ${median(selects.map((x) => x.ran)).toFixed(1)} ms to run, `
        + `${median(selects.map((x) => x.painted)).toFixed(1)} ms to the next painted frame (runs ${selects.map((x) => x.painted.toFixed(0)).join(', ')})`);
      const split = (r) => `${mb(r.all)} (anonymous ${mb(r.anon)}, mapped files ${mb(r.file)})`;
      console.log(`  memory: web process RSS ${split(rss)}, elements ${nodes}`);
      if (SMAPS) console.log(webMappings(home.root));
      if (SETTLE > 0) {
        await pause(SETTLE * 1000);
        console.log(`  memory after ${SETTLE} s idle: web process RSS ${split(webRss(home.root))}`);
        if (SMAPS) console.log(webMappings(home.root));
      }
    });
  } finally {
    home.cleanup();
  }
}
