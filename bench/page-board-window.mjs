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
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pct, pause } from './lib/figures.mjs';
import { until, run, PICTURES } from './lib/window.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const REPS = Number(arg('reps', '3'));
const FRAMES = Number(arg('frames', '180'));
const SHOT = arg('shot', '');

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

    const opens = [];
    for (let r = 0; r < REPS; r++) {
      opens.push(await run(s, `
        await Board.teardown();
        localStorage.removeItem('board:' + args[0]);
        S.view = { kind: 'board', id: args[0], name: 'Bench' };
        const t0 = performance.now();
        await Board.open(args[0]);
        await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
        return performance.now() - t0;`, boardId));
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

    const drag = await run(s, `
      Board.zoom = 0.5;
      Board.pan = { x: 40, y: -1200 };
      Board.apply(false);
      const keys = Board.items.slice(0, 25).map(picKey).concat(Board.nodes.filter((n) => n.t !== 'line').slice(0, 25).map((n) => n.id));
      Board.setSel(keys);
      const el = Board.els.get(keys[30]);
      const r = el.getBoundingClientRect();
      const x0 = r.left + 10;
      const y0 = r.top + 10;
      const ev = (type, x, y) => new PointerEvent(type, { clientX: x, clientY: y, button: 0, buttons: type === 'pointerup' ? 0 : 1, bubbles: true, cancelable: true, pointerId: 1 });
      el.dispatchEvent(ev('pointerdown', x0, y0));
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
      return JSON.stringify({ gaps: gaps.map((v) => Math.round(v * 100) / 100), work: work.map((v) => Math.round(v * 100) / 100) });`, FRAMES).then(JSON.parse);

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

    const mean = drag.gaps.reduce((a, b) => a + b, 0) / drag.gaps.length;
    console.log(`webkitgtk window, board of 300 pictures and 300 document elements`);
    console.log(`  open (Board.open to the next frame), ${REPS} runs: median ${median(opens).toFixed(0)} ms (runs ${opens.map((v) => v.toFixed(0)).join(', ')})`);
    console.log(`  drag of 50 elements, ${FRAMES} frames: ${(1000 / mean).toFixed(1)} fps mean, frame p95 ${pct(drag.gaps, 0.95).toFixed(1)} ms, `
      + `handler median ${median(drag.work).toFixed(2)} ms (p95 ${pct(drag.work, 0.95).toFixed(2)} ms)`);
    console.log(`  autosave main thread, 20 runs: worst ${save.worst.toFixed(2)} ms, median ${save.median.toFixed(2)} ms (${save.bytes} bytes)`);
  });
} finally {
  home.cleanup();
}
