#!/usr/bin/env node
// A folder of 200 pictures dropped on the real window (zelvo-e2e, WebKitGTK):
// the time from the page hearing the drop to the batch card's first progress
// on screen, and to the result card. The drop is a real X drag from a small
// GTK program (zelvo-drag-source) driven by xdotool.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e \
//     ZELVO_DRAG_SOURCE=build-x/tests/e2e/zelvo-drag-source node bench/page-import.mjs [--count 200] [--reps 3]
//
// Each repetition drops a new folder (the pictures' bytes differ, so none is a
// duplicate) on the same window; the pictures are the page's own JPEG assets.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Driver, e2eBinary, tempHome } from '../tests/e2e/webdriver.mjs';
import { arg, median, pause } from './lib/figures.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const COUNT = Number(arg('count', '200'));
const REPS = Number(arg('reps', '3'));
const SOURCE = process.env.ZELVO_DRAG_SOURCE;
const SOURCE_AT = [1560, 120];
const xdo = (...a) => execFileSync('xdotool', a.map(String)).toString();

if (!SOURCE || !fs.existsSync(SOURCE)) throw new Error('set ZELVO_DRAG_SOURCE to the zelvo-drag-source executable');
const PICS = ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg'].map((f) => fs.readFileSync(path.join(ROOT, 'ui', 'assets', f)));

function folder(root, rep) {
  const dir = path.join(root, `drop ${rep}`);
  fs.mkdirSync(dir, { recursive: true });
  for (let i = 0; i < COUNT; i++) {
    // Bytes after the JPEG's end: a different file each time, the same picture.
    const tail = Buffer.from(`zelvo-bench ${rep} ${i}`);
    fs.writeFileSync(path.join(dir, `p${String(i).padStart(3, '0')}.jpg`), Buffer.concat([PICS[i % PICS.length], tail]));
  }
  return dir;
}

async function until(s, expr, ms = 300_000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await s.eval(expr);
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + expr);
    await pause(50);
  }
}

const home = tempHome();
const driver = await Driver.start(home.env);
try {
  const s = await driver.newSession(e2eBinary());
  await s.ready();
  await until(s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller')");
  const rect = await s.windowRect();
  const runs = [];
  for (let rep = 0; rep < REPS; rep++) {
    const dir = folder(home.root, rep);
    await s.run(`
      window.__bench = { drop: 0, card: 0, result: 0 };
      await window.__ZELVO__.listen('drag-drop', () => { if (!window.__bench.drop) window.__bench.drop = performance.now(); });
      const mo = new MutationObserver(() => {
        for (const t of document.querySelectorAll('#toasts .note-title')) {
          if (!window.__bench.card && /^Adding /.test(t.textContent)) window.__bench.card = performance.now();
          if (!window.__bench.result && /^Added /.test(t.textContent)) { window.__bench.result = performance.now(); mo.disconnect(); }
        }
      });
      mo.observe(document.querySelector('#toasts'), { childList: true, subtree: true, characterData: true });
      return true;`);
    const child = spawn(SOURCE, [...SOURCE_AT, 'uri', pathToFileURL(dir).href], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    for (let i = 0; i < 200 && !out.includes('ready'); i++) await pause(50);
    await pause(200);
    const [sx, sy] = [SOURCE_AT[0] + 60, SOURCE_AT[1] + 60];
    const [tx, ty] = [Math.round(rect.width / 2), 400];
    xdo('mousemove', sx, sy, 'sleep', 0.3, 'mousedown', 1, 'sleep', 0.3, 'mousemove', sx - 4, sy, 'sleep', 0.2,
      'mousemove', sx - 20, sy, 'sleep', 0.2, 'mousemove', tx, ty, 'sleep', 0.4, 'mousemove', tx + 20, ty + 10, 'sleep', 0.4, 'mouseup', 1);
    await until(s, 'window.__bench.result > 0');
    child.kill('SIGTERM');
    const b = await s.eval('window.__bench');
    runs.push({ first: b.card - b.drop, all: b.result - b.drop });
    console.log(`drop ${rep + 1}: first progress ${(b.card - b.drop).toFixed(0)} ms after the drop, result after ${(b.result - b.drop).toFixed(0)} ms`);
    await clearCards(s);
    await pause(1000);
  }
  console.log(`${COUNT} pictures dropped: first progress ${median(runs.map((r) => r.first)).toFixed(0)} ms (median of ${runs.length}), `
    + `all imported ${median(runs.map((r) => r.all)).toFixed(0)} ms`);
  await s.close().catch(() => {});
} finally {
  await driver.stop();
  home.cleanup();
}

async function clearCards(s) {
  await s.run("document.querySelector('#toasts').textContent = ''; return true;");
}
