#!/usr/bin/env node
// Collections with many groups in the real window (zelvo-e2e, WebKitGTK): the
// time to draw the gallery's shelf and the cover flow (to the last card in the
// page, and to the next painted frame), and frame times in the cover flow while
// stepping with the arrow key held (key repeat every 33 ms).
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/page-collections-window.mjs [--count 500] [--reps 3] [--seconds 4]
//
// The fixture: the program imports seven real pictures of our own (the page's
// assets) through import_paths; then N collections are made through the
// program's own commands, each holding two of those saves, so every one has a
// cover and two pictures on its folder.
import path from 'node:path';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pct, pause } from './lib/figures.mjs';
import { until, run, PICTURES } from './lib/window.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const COUNT = Number(arg('count', '500'));
const REPS = Number(arg('reps', '3'));
const SECONDS = Number(arg('seconds', '4'));

const runs = (xs, key) => xs.map((d) => d[key].toFixed(0)).join(', ');

const home = tempHome();
try {
  const folder = path.join(home.root, 'pictures');
  fs.mkdirSync(folder, { recursive: true });
  for (const f of PICTURES) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 600_000 });
    await until(s, "typeof S !== 'undefined' && document.querySelector('#view > .scroller')");
    await run(s, `
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      await refreshAll();
      const ids = S.items.map((it) => it.id);
      for (let i = 0; i < args[1]; i++) {
        const id = await api.call('create_collection', { name: 'Collection ' + (i + 1) });
        await api.call('add_to_collection', { id, itemIds: [ids[i % ids.length], ids[(i * 3 + 1) % ids.length]] });
      }
      await refreshAll();
      return true;`, folder, COUNT);
    await until(s, `S.collections.length === ${COUNT} && Grid.el && document.querySelectorAll('.shelf [data-col]').length === ${COUNT}`);
    const covered = await s.eval('S.collections.filter((c) => c.cover).length');
    await pause(2000);

    const shelf = [];
    for (let r = 0; r < REPS; r++) {
      shelf.push(await run(s, `
        const frames = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        Grid.shelf.textContent = '';
        Grid.shelfHtml = null;
        await frames();
        const t0 = performance.now();
        Grid.renderShelf();
        const drawn = performance.now() - t0;
        await frames();
        return { drawn, painted: performance.now() - t0, cards: Grid.shelf.children.length };`));
      await pause(1000);
    }

    await run(s, "await setView({ kind: 'collections' }); return true;");
    await pause(1500);
    const flow = [];
    for (let r = 0; r < REPS; r++) {
      flow.push(await run(s, `
        const frames = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
        document.querySelector('#view').textContent = '';
        Coverflow.el = null;
        await frames();
        const t0 = performance.now();
        Coverflow.render();
        const drawn = performance.now() - t0;
        await frames();
        return { drawn, painted: performance.now() - t0, cards: Coverflow.list.length };`));
      await pause(1000);
    }

    // The arrow key held: a keydown every 33 ms, frame times recorded meanwhile.
    const deltas = await run(s, `
      return await new Promise((res) => {
        const out = [];
        let last = 0;
        const end = performance.now() + args[0] * 1000;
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
      });`, SECONDS);
    const stepped = await s.eval('Math.round(Coverflow.target)');

    const mean = deltas.reduce((a, b) => a + b, 0) / deltas.length;
    console.log(`webkitgtk window, ${COUNT} collections (${covered} with covers)`);
    console.log(`  shelf (${shelf[0].cards} cards): drawn median ${median(shelf.map((d) => d.drawn)).toFixed(0)} ms (runs ${runs(shelf, 'drawn')}); `
      + `→ next painted frame median ${median(shelf.map((d) => d.painted)).toFixed(0)} ms (runs ${runs(shelf, 'painted')})`);
    console.log(`  cover flow (${flow[0].cards} covers): drawn median ${median(flow.map((d) => d.drawn)).toFixed(0)} ms (runs ${runs(flow, 'drawn')}); `
      + `→ next painted frame median ${median(flow.map((d) => d.painted)).toFixed(0)} ms (runs ${runs(flow, 'painted')})`);
    console.log(`  arrow key held ${SECONDS} s (${stepped} covers stepped): ${deltas.length} frames, mean ${mean.toFixed(1)} ms, `
      + `p95 ${pct(deltas, 0.95).toFixed(1)} ms, max ${Math.max(...deltas).toFixed(1)} ms, `
      + `${deltas.filter((d) => d > 1000 / 60 + 2).length} frames over 18.7 ms (${(1000 / mean).toFixed(0)} fps)`);
  });
} finally {
  home.cleanup();
}
