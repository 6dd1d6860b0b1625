#!/usr/bin/env node
// The viewer in the real window (zelvo-e2e, WebKitGTK) over a library of
// 10,000 saves: opening from a tile to the thumbnail drawn and to the
// original drawn, and a step once the neighbour's pictures have been shown
// before, with the details panel shown (the default) and hidden.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/page-viewer-window.mjs [--size 10000] [--reps 9]
//
// The fixture: eight photo-like JPEGs of 2400 × 1600 (ImageMagick's seeded
// plasma) imported natively through import_paths, which writes the database,
// originals and thumbnails; then, with the program closed, the saves are
// repeated to N rows with sqlite3 (new ids and hashes, the same shapes and
// palettes, original and thumbnail files hard-linked).
//
// Under Xvfb the composited path draws through Mesa's software GL; to compare
// with WebKit drawing without layers, run it with WEBKIT_DISABLE_COMPOSITING_MODE=1.
// With --threads 1 it also prints the CPU time the web process spent in each
// pass by kind of thread (Mesa's llvmpipe compositing, Skia's CPU painting,
// the main thread, WebKit's compositor thread), read from /proc.
// With --phases 1 it first splits the open, panel shown and hidden: the work
// inside Viewer.open, when the main thread is next free, the picture's load
// event and decode, and the animation frames after the click. With
// --probes FILE (a JSON list of { name, css, js }; js is an expression,
// evaluated once, that may give a function undoing it) it then repeats the split,
// panel shown, with each probe's style sheet added and script run, between
// passes without any, to see what a frame's cost comes from.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pause } from './lib/figures.mjs';
import { importFolder, repeatSaves } from './lib/window.mjs';

const SIZE = Number(arg('size', '10000'));
const REPS = Number(arg('reps', '9'));
const THREADS = arg('threads', '0') === '1';
const PHASES = arg('phases', '0') === '1';
const PROBES = arg('probes', '') ? JSON.parse(fs.readFileSync(arg('probes', ''), 'utf8')) : [];
const PICTURES = 8;

const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, worst ${Math.max(...xs).toFixed(1)} ms`;
const say = (text) => process.stderr.write(`[${new Date().toISOString().slice(11, 19)}] ${text}\n`);

// CPU ms by thread name (digits dropped) over the web processes started
// under this one.
function webCpu() {
  const parent = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const st = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      parent.set(Number(d), { ppid: Number(st.slice(st.lastIndexOf(')') + 2).split(' ')[1]), comm: st.slice(st.indexOf('(') + 1, st.lastIndexOf(')')) });
    } catch {}
  }
  const ours = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, v] of parent) if (!ours.has(p) && ours.has(v.ppid)) { ours.add(p); grew = true; }
  }
  const by = {};
  for (const p of ours) {
    if (!parent.get(p) || !parent.get(p).comm.startsWith('WebKitWebProc')) continue;
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${p}/task`); } catch {}
    for (const t of tasks) {
      try {
        const st = fs.readFileSync(`/proc/${p}/task/${t}/stat`, 'utf8');
        const name = st.slice(st.indexOf('(') + 1, st.lastIndexOf(')')).replace(/\d+/g, '#');
        const f = st.slice(st.lastIndexOf(')') + 2).split(' ');
        by[name] = (by[name] || 0) + (Number(f[11]) + Number(f[12])) * (1000 / 100);
      } catch {}
    }
  }
  return by;
}
const cpuSince = (a, b, per = 1) => Object.entries(b).map(([k, v]) => [k, (v - (a[k] || 0)) / per]).filter(([, v]) => v >= 20 / per)
  .sort((x, y) => y[1] - x[1]).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ');

async function until(s, expr, ms = 600_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await s.eval(expr)) return;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
    await pause(100);
  }
}

async function buildFixture(home, n) {
  const folder = path.join(home.root, 'pictures');
  fs.mkdirSync(folder, { recursive: true });
  for (let i = 0; i < PICTURES; i++) {
    execFileSync('convert', ['-seed', String(i + 1), '-size', i % 2 ? '1600x2400' : '2400x1600', 'plasma:fractal',
      '-blur', '0x1', '-quality', '88', path.join(folder, `photo-${i}.jpg`)]);
  }
  say('pictures drawn; importing');
  const lib = await importFolder(home, folder);
  if (lib.added !== PICTURES) throw new Error('imported ' + lib.added);
  say(`imported; repeating to ${n} saves`);
  return repeatSaves(lib.path, n, { originals: true });
}

// Runs in the page: opens on saves in view, to the thumbnail drawn (decoded,
// then the next painted frame) and to the original drawn; then steps through
// saves whose pictures were shown once already. A step has a 110 ms
// slide-out by design, so both the whole step and the part after it (new
// picture placed → drawn).
const RUN = `
  const reps = args[0];
  Viewer.showPanel = args[1];
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const open = { thumb: [], full: [] };
  for (let i = 0; i < reps; i++) {
    const t0 = performance.now();
    openFromGrid(S.items[i % 8].id);
    await Viewer.img.decode().catch(() => {});
    await frame();
    open.thumb.push(performance.now() - t0);
    await new Promise((r) => { const k = () => (Viewer.img.src === api.orig(Viewer.item) ? r() : setTimeout(k, 1)); k(); });
    await Viewer.img.decode().catch(() => {});
    await frame();
    open.full.push(performance.now() - t0);
    await new Promise((r) => setTimeout(r, 500));
    Viewer.close(true);
    await frame();
  }
  openFromGrid(S.items[100].id);
  const seen = async (d) => {
    await Viewer.go(d);
    await new Promise((r) => { const k = () => (Viewer.img.src === api.orig(Viewer.item) ? r() : setTimeout(k, 1)); k(); });
  };
  for (let i = 0; i < reps; i++) await seen(1);
  for (let i = 0; i < reps; i++) await seen(-1);
  const step = { whole: [], after: [] };
  const show = Viewer.showCurrent;
  let placed = 0;
  Viewer.showCurrent = function () { placed = performance.now(); return show.call(this); };
  for (let i = 0; i < reps; i++) {
    const t0 = performance.now();
    await Viewer.go(1);
    await Viewer.img.decode().catch(() => {});
    await frame();
    const t1 = performance.now();
    step.whole.push(t1 - t0);
    step.after.push(t1 - placed);
    await new Promise((r) => setTimeout(r, 300));
  }
  Viewer.showCurrent = show;
  Viewer.close(true);
  return { open, step };`;

// Times from the call to open, per phase, over `reps` opens.
const SPLIT = `
  const reps = args[0];
  Viewer.showPanel = args[1];
  const probe = document.createElement('style');
  probe.textContent = args[2] || '';
  document.head.append(probe);
  const unprobe = args[3] ? (0, eval)(args[3]) : null;
  const marks = {};
  const add = (k, v) => (marks[k] = marks[k] || []).push(v);
  const undo = [];
  for (const name of ['source', 'place', 'applyZoom', 'loadImage', 'renderHint', 'panelAfterFrame', 'attach', 'renderPanel']) {
    const f = Viewer[name];
    Viewer[name] = function (...a) {
      const t = performance.now();
      try { return f.apply(this, a); } finally { add('  ' + name, performance.now() - t); }
    };
    undo.push(() => { Viewer[name] = f; });
  }
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  for (let i = 0; i < reps; i++) {
    let loaded = 0;
    Viewer.img.addEventListener('load', () => { loaded = performance.now(); }, { once: true });
    const t0 = performance.now();
    openFromGrid(S.items[i % 8].id);
    const t1 = performance.now();
    add('Viewer.open returned', t1 - t0);
    add('img complete on return (1 = yes)', Viewer.img.complete ? 1 : 0);
    const free = new Promise((r) => setTimeout(() => r(performance.now()), 0));
    const rafs = [];
    const ticks = new Promise((r) => {
      const tick = () => {
        rafs.push(performance.now() - t0);
        if (rafs.length === 1) setTimeout(() => add('main thread free after frame 1', performance.now() - t0), 0);
        if (rafs.length < 6) requestAnimationFrame(tick); else r();
      };
      requestAnimationFrame(tick);
    });
    await Viewer.img.decode().catch(() => {});
    add('img decode() resolved', performance.now() - t0);
    await frame();
    add('drawn (decode + 2 frames, the bench measure)', performance.now() - t0);
    add('main thread free (setTimeout 0)', (await free) - t0);
    if (loaded) add('img load event', loaded - t0);
    await ticks;
    rafs.forEach((x, k) => add('animation frame ' + (k + 1), x));
    await new Promise((r) => setTimeout(r, 500));
    Viewer.close(true);
    await frame();
    await new Promise((r) => setTimeout(r, 200));
  }
  for (const u of undo) u();
  probe.remove();
  if (typeof unprobe === 'function') unprobe();
  return marks;`;

const WARM = 4;
const FIRST = `
  Viewer.showPanel = true;
  const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const out = [];
  for (let i = 0; i < args[0]; i++) {
    const t0 = performance.now();
    openFromGrid(S.items[i % 8].id);
    await Viewer.img.decode().catch(() => {});
    await frame();
    out.push(performance.now() - t0);
    await new Promise((r) => setTimeout(r, 500));
    Viewer.close(true);
    await frame();
  }
  return out;`;

const home = tempHome();
try {
  const count = await buildFixture(home, SIZE);
  say('fixture ready; opening the window');
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 600_000 });
    await until(s, `typeof Grid !== 'undefined' && Grid.el && S.items.length === ${count} && !!document.querySelector('#view .tile')`);
    await until(s, "[...document.querySelectorAll('#view .tile img')].every((i) => i.complete)");
    await pause(2000);
    console.log(`webkitgtk window, ${count.toLocaleString('en-US')} saves, pictures 2400 × 1600 JPEG, ${REPS} runs each`);
    // The first opens after the program starts pay once for the compositor's
    // first use (under Xvfb, Mesa's software GL compiling its shaders): shown
    // on their own, so they do not land in whichever pass runs first.
    const first = await s.run(FIRST, WARM);
    if (!first.ok) throw new Error(first.error);
    console.log(`  first ${WARM} opens after start, panel shown, open → thumbnail drawn: ${first.value.map((x) => x.toFixed(0)).join(', ')} ms`);
    if (PHASES) {
      for (const panel of [true, false]) {
        const got = await s.run(SPLIT, REPS, panel);
        if (!got.ok) throw new Error(got.error);
        console.log(`  the open split, panel ${panel ? 'shown' : 'hidden'} (ms from the call, medians; indented: time inside):`);
        for (const [k, xs] of Object.entries(got.value)) console.log(`    ${k.padEnd(48)} ${median(xs).toFixed(1)}  [${xs.map((x) => x.toFixed(0)).join(' ')}]`);
      }
    }
    if (PROBES.length) {
      const keys = ['Viewer.open returned', 'img decode() resolved', 'animation frame 1', 'main thread free after frame 1',
        'animation frame 2', 'animation frame 3', 'animation frame 6'];
      console.log(`  probes, panel shown, medians in ms from the call: ${keys.join(' | ')}`);
      for (const p of PROBES.flatMap((x) => [{ name: '(none)' }, x])) {
        const before = THREADS ? webCpu() : null;
        const got = await s.run(SPLIT, REPS, true, p.css || '', p.js || '');
        if (!got.ok) throw new Error(got.error);
        const used = THREADS ? `  CPU ms/open: ${cpuSince(before, webCpu(), REPS)}` : '';
        console.log(`    ${p.name.padEnd(28)} ${keys.map((k) => median(got.value[k]).toFixed(0).padStart(5)).join(' ')}${used}`);
      }
    }
    for (const panel of [true, false]) {
      const before = THREADS ? webCpu() : null;
      const got = await s.run(RUN, REPS, panel);
      if (!got.ok) throw new Error(got.error);
      const used = THREADS ? cpuSince(before, webCpu()) : '';
      const { open, step } = got.value;
      console.log(`  details panel ${panel ? 'shown' : 'hidden'}:`);
      console.log(`    open → thumbnail drawn:          ${fmt(open.thumb)}`);
      console.log(`    open → original drawn:           ${fmt(open.full)}`);
      console.log(`    step (shown before), whole:      ${fmt(step.whole)} (includes the 110 ms slide-out)`);
      console.log(`    step, new picture placed → drawn: ${fmt(step.after)}`);
      if (THREADS) console.log(`    web process CPU over the pass, ms by thread: ${used}`);
    }
  });
} finally {
  home.cleanup();
}
