#!/usr/bin/env node
// The whiteboard in the real window (zelvo-e2e, WebKitGTK): opening a board of
// 300 pictures and 300 document elements (Board.open to the next painted
// frame), dragging a selection of 50 elements through the board's pointer
// handlers (one pointer move per animation frame: frame intervals and handler
// time), and the main-thread time of an autosave of the document.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/page-board-window.mjs [--reps 3] [--frames 180]
//
// The fixture: the program imports seven real pictures of our own (the page's
// assets) through import_paths, then a board is made through the commands with
// 300 placements of them and a document of 250 elements and 50 connectors (the
// same board as bench/page-board.mjs). With --shot FILE a screenshot of the
// opened board is written, and the pictures' pixels are read back to tell a
// picture that decoded to white from one that was not painted.
//
// Probes for where an open's or a drag's frame goes: --probe-css CSS adds a
// style sheet before the opens and the drag (e.g. '.bl-layer { display: none
// }'), --probe-js CODE runs a page script before them, --idle 1 also counts
// frames with the selection held still, --passes N repeats the drag, and
// --shots DIR writes screenshots of fixed board states, light and dark
// (bench/lib/board-shots.mjs; the driver's and the X screen's) for
// before/after pixel diffs, and
// --threads 1 prints the CPU time each thread of the program's processes
// spent during the drags (from /proc).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pct, pause } from './lib/figures.mjs';
import { addStyle, until, run, threadTimes, PICTURES } from './lib/window.mjs';
import { DRAG_PRESS, SHOT_STEPS } from './lib/board-shots.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const REPS = Number(arg('reps', '3'));
const FRAMES = Number(arg('frames', '180'));
const SHOT = arg('shot', '');
const PROBE_CSS = arg('probe-css', '');
const PROBE_JS = arg('probe-js', '');
const IDLE = arg('idle', '') === '1';
const PASSES = Number(arg('passes', '1'));
const THREADS = arg('threads', '') === '1';
const SHOTS_DIR = arg('shots', '');

const home = tempHome();
try {
  const folder = path.join(home.root, 'pictures');
  fs.mkdirSync(folder, { recursive: true });
  for (const f of PICTURES) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 600_000 });
    await until(s, "typeof S !== 'undefined' && document.querySelector('#view > .scroller')");
    const boardId = await run(s, `
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Bench' });
      const ids = Array.from({ length: 300 }, (_, i) => items[i % items.length].id);
      for (let i = 0; i < ids.length; i += 50) await window.__ZELVO__.invoke('add_to_board', { id, itemIds: ids.slice(i, i + 50) });
      const placed = await window.__ZELVO__.invoke('board_items', { id });
      // Placements arrive stacked: spread them on a grid as a user would.
      await window.__ZELVO__.invoke('update_board_items', { updates: placed.map((b, i) => ({ id: b.id, x: (i % 20) * 260, y: Math.floor(i / 20) * 200, w: 220, z: i + 1, r: 0 })) });
      const nodes = [];
      const kinds = ['note', 'shape', 'text', 'stamp', 'shape'];
      for (let i = 0; i < 250; i++) {
        const t = kinds[i % kinds.length];
        const n = { id: 'nb' + i, t, x: (i % 25) * 260, y: 3000 + Math.floor(i / 25) * 260, w: 200, h: t === 'shape' ? 140 : 200, z: 400 + i };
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
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify(nodes) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Bench' });
      return id;`, folder);
    await until(s, 'Board.root && Board.items.length === 300 && Board.nodes.length === 300');
    await pause(1500);

    if (PROBE_CSS) {
      await addStyle(s, PROBE_CSS);
      console.log(`probe style: ${PROBE_CSS}`);
    }
    if (PROBE_JS) {
      await run(s, PROBE_JS);
      console.log(`probe script: ${PROBE_JS}`);
    }
    const opens = [];
    const phases = [];
    for (let r = 0; r < REPS; r++) {
      // Where an open goes: the commands' answers, the drawing of the model
      // (renderAll, its text fitting and connectors inside) and what is left
      // to the first frame (style, layout, painting).
      phases.push(await run(s, `
        await Board.teardown();
        localStorage.removeItem('board:' + args[0]);
        S.view = { kind: 'board', id: args[0], name: 'Bench' };
        const spent = { answers: 0, renderAll: 0, fitTexts: 0, drawLines: 0 };
        const wrap = (o, k, key) => {
          const f = o[k];
          o[k] = function (...a) {
            const t = performance.now();
            const r = f.apply(this, a);
            if (r && typeof r.then === 'function') return r.finally(() => { spent[key] += performance.now() - t; });
            spent[key] += performance.now() - t;
            return r;
          };
          return () => { o[k] = f; };
        };
        const undo = [wrap(Board, 'renderAll', 'renderAll'), wrap(Board, 'fitTexts', 'fitTexts'), wrap(Board, 'drawLines', 'drawLines')];
        const t0 = performance.now();
        const first = await Promise.all([api.call('board_items', { id: args[0] }), api.call('board_doc', { id: args[0] })]).then(() => performance.now() - t0);
        await Board.teardown();
        const t1 = performance.now();
        await Board.open(args[0]);
        const drawn = performance.now() - t1;
        await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
        const total = performance.now() - t1;
        undo.forEach((u) => u());
        return { total, answers: first, opened: drawn, ...spent };`, boardId));
      opens.push(phases[phases.length - 1].total);
      await pause(1000);
    }

    if (SHOT) {
      await run(s, `
        Board.zoom = 0.6; Board.pan = { x: 40, y: 60 }; Board.apply(false);
        const imgs = [...document.querySelectorAll('.bitem img')];
        await Promise.all(imgs.map((i) => (i.complete ? null : new Promise((res) => { i.onload = i.onerror = res; }))));`);
      await pause(1000);
      fs.writeFileSync(SHOT, Buffer.from(await s.cmd('GET', '/screenshot'), 'base64'));
      // The first picture's own pixels, drawn into a canvas: its mean colour.
      const px = await run(s, `
        const img = document.querySelector('.bitem img');
        const c = document.createElement('canvas');
        c.width = 16; c.height = 16;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0, 16, 16);
        let d;
        try {
          d = g.getImageData(0, 0, 16, 16).data;
        } catch (e) {
          return { src: img.currentSrc || img.src, w: img.naturalWidth, mean: ['unreadable: ' + e.name] };
        }
        let r = 0, gg = 0, b = 0;
        for (let i = 0; i < d.length; i += 4) { r += d[i]; gg += d[i + 1]; b += d[i + 2]; }
        const n = d.length / 4;
        return { src: img.currentSrc || img.src, w: img.naturalWidth, mean: [r / n, gg / n, b / n].map(Math.round) };`);
      console.log(`screenshot ${SHOT}; first picture ${px.src} ${px.w} px wide, mean colour of its pixels rgb(${px.mean.join(', ')})`);
      // The same view once every picture on the page has been decoded for drawing.
      await run(s, "await Promise.all([...document.querySelectorAll('img')].map((i) => i.decode().catch(() => null)));");
      await pause(1000);
      const second = SHOT.replace(/(\.png)?$/, '-decoded.png');
      fs.writeFileSync(second, Buffer.from(await s.cmd('GET', '/screenshot'), 'base64'));
      console.log(`screenshot after img.decode() of every picture: ${second}`);
    }

    if (SHOTS_DIR) {
      fs.mkdirSync(SHOTS_DIR, { recursive: true });
      for (const theme of ['light', 'dark']) {
        for (const [name, body] of SHOT_STEPS) {
          await run(s, body, theme);
          fs.writeFileSync(path.join(SHOTS_DIR, `window-${theme}-${name}.png`), Buffer.from(await s.cmd('GET', '/screenshot'), 'base64'));
          // The driver's screenshot paints the page again on its own; the X
          // screen shows what the compositor really put in the window.
          if (process.env.DISPLAY) execFileSync('import', ['-window', 'root', path.join(SHOTS_DIR, `screen-${theme}-${name}.png`)]);
        }
      }
      await run(s, "document.documentElement.removeAttribute('data-theme');");
      console.log(`screenshots in ${SHOTS_DIR}`);
    }

    let idle = null;
    if (IDLE) {
      idle = await run(s, `
        Board.zoom = 0.5;
        Board.pan = { x: 40, y: -1200 };
        Board.apply(false);
        const gaps = [];
        await new Promise((done) => {
          let last = 0;
          const step = (ts) => {
            if (last) gaps.push(ts - last);
            last = ts;
            if (gaps.length < args[0]) requestAnimationFrame(step);
            else done();
          };
          requestAnimationFrame(step);
        });
        return JSON.stringify(gaps.map((v) => Math.round(v * 100) / 100));`, FRAMES).then(JSON.parse);
    }
    const drags = [];
    const before = THREADS ? threadTimes() : null;
    for (let p = 0; p < PASSES; p++) {
      drags.push(await run(s, `${DRAG_PRESS}
      const gaps = [];
      const work = [];
      await new Promise((done) => {
        let i = 0;
        let last = 0;
        const step = (ts) => {
          if (last) gaps.push(ts - last);
          last = ts;
          const t0 = performance.now();
          Board.root.dispatchEvent(ev('pointermove', x0 + 2 * (i + 1), y0 + (i + 1)));
          work.push(performance.now() - t0);
          if (++i < args[0]) requestAnimationFrame(step);
          else done();
        };
        requestAnimationFrame(step);
      });
      Board.root.dispatchEvent(ev('pointerup', x0 + 2 * args[0], y0 + args[0]));
      // As text: WebKit's driver could not read the arrays back as a result.
      return JSON.stringify({ gaps: gaps.map((v) => Math.round(v * 100) / 100), work: work.map((v) => Math.round(v * 100) / 100) });`, FRAMES).then(JSON.parse));
      await run(s, 'Board.undo();');
      await pause(500);
    }
    if (THREADS) {
      const after = threadTimes();
      const used = [...after].map(([k, v]) => [k, v - (before.get(k) || 0)]).filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]);
      const frames = PASSES * FRAMES;
      console.log(`  CPU during the drags, per frame: ` + used.map(([k, v]) => `${k} ${(v / frames).toFixed(1)} ms`).join(', '));
    }
    const drag = drags.reduce((a, d) => ({ gaps: a.gaps.concat(d.gaps), work: a.work.concat(d.work) }), { gaps: [], work: [] });

    const save = await run(s, `
      const doc = [];
      for (let i = 0; i < 20; i++) {
        Board.nodes[0].text = 'edit ' + i;
        Board.docDirty = true;
        const t0 = performance.now();
        const p = Board.saveDocNow();
        doc.push(performance.now() - t0);
        await p;
      }
      return { worst: Math.max(...doc), median: doc.slice().sort((a, b) => a - b)[10], bytes: JSON.stringify(Board.nodes).length };`);

    const fps = (gaps) => 1000 / (gaps.reduce((a, b) => a + b, 0) / gaps.length);
    console.log(`webkitgtk window, board of 300 pictures and 300 document elements`);
    console.log(`  open (Board.open to the next frame), ${REPS} runs: median ${median(opens).toFixed(0)} ms (runs ${opens.map((v) => v.toFixed(0)).join(', ')})`);
    const ph = (k) => median(phases.map((p) => p[k])).toFixed(0);
    console.log(`    median parts: answers of board_items and board_doc ${ph('answers')} ms (asked on their own first), Board.open returned ${ph('opened')} ms, `
      + `renderAll ${ph('renderAll')} ms (fitTexts ${ph('fitTexts')}, drawLines ${ph('drawLines')}), to the next frame ${median(phases.map((p) => p.total - p.opened)).toFixed(0)} ms`);
    if (idle) console.log(`  held still, ${FRAMES} frames: ${fps(idle).toFixed(1)} fps mean, frame p95 ${pct(idle, 0.95).toFixed(1)} ms`);
    console.log(`  drag of 50 elements, ${PASSES} × ${FRAMES} frames: ${fps(drag.gaps).toFixed(1)} fps mean`
      + (PASSES > 1 ? ` (passes ${drags.map((d) => fps(d.gaps).toFixed(1)).join(', ')})` : '') + `, frame p95 ${pct(drag.gaps, 0.95).toFixed(1)} ms, `
      + `handler median ${median(drag.work).toFixed(2)} ms (p95 ${pct(drag.work, 0.95).toFixed(2)} ms)`);
    console.log(`  autosave main thread, 20 runs: worst ${save.worst.toFixed(2)} ms, median ${save.median.toFixed(2)} ms (${save.bytes} bytes)`);
  });
} finally {
  home.cleanup();
}
