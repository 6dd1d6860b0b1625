#!/usr/bin/env node
// A whiteboard of many notes in the real window (zelvo-e2e, WebKitGTK): for
// boards of 300 and 3,000 elements (80 % notes, 20 % connectors between
// them), the open with no remembered view (so the board is fitted, the notes
// a few pixels wide) to the end of its first painted frame, and one note
// moved at that zoom (pressed, dragged over three frames, released) to the
// end of the frame after the release.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build/src/main/zelvo-e2e node bench/page-board-big-window.mjs [--sizes 300,3000] [--reps 3]
//
// "The end of a frame" is the second animation frame after the change: the
// first one's update (style, layout, painting) has finished by then.
import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median } from './lib/figures.mjs';
import { addStyle, until, run } from './lib/window.mjs';

const SIZES = arg('sizes', '300,3000').split(',').map(Number);
const REPS = Number(arg('reps', '3'));
// A style sheet added before the runs: a probe of what a style costs (e.g. '.bn-note { box-shadow: none }').
const PROBE_CSS = arg('probe-css', '');

// Page code: waits until the frame after the current one has begun, so the
// current one has been drawn.
const FRAME = 'const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));';

// Runs an async page body whose answer may take minutes (a frame of a slow
// board can block the page for one): started, then asked for until it is
// done, each request waiting as long as the page may be blocked.
const LONG_MS = 900_000;
async function long(s, body, ...args) {
  const ask = (script, a = []) => s.driver.request('POST', `/session/${s.id}/execute/sync`, { script, args: a }, LONG_MS);
  await ask(`window.__bench = null;
    (async (...args) => { ${body} })(...arguments).then((value) => { window.__bench = { ok: true, value }; },
      (e) => { window.__bench = { ok: false, error: String(e && e.message || e) }; });`, args);
  for (;;) {
    const got = await ask('return window.__bench;');
    if (got) {
      if (!got.ok) throw new Error(got.error);
      return got.value;
    }
    await new Promise((r) => setTimeout(r, 200));
  }
}

// On a loaded machine the window may take longer to start than the driver
// waits for a session: a start that timed out is tried again.
async function withWindow(home, fn) {
  for (let i = 1; ; i++) {
    let started = false;
    try {
      return await withApp(home, (s) => {
        started = true;
        return fn(s);
      });
    } catch (e) {
      if (started || i === 3 || e.name !== 'TimeoutError') throw e;
      console.log(`the window did not start in time (try ${i}); starting it again`);
    }
  }
}

const home = tempHome();
try {
  await withWindow(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: LONG_MS });
    await until(s, "typeof S !== 'undefined' && document.querySelector('#view > .scroller')");
    if (PROBE_CSS) {
      await addStyle(s, PROBE_CSS);
      console.log(`probe style: ${PROBE_CSS}`);
    }
    console.log('webkitgtk window, boards of notes (80 %) and connectors (20 %), opened fitted');
    for (const size of SIZES) {
      const notes = Math.round(size * 0.8);
      const id = await run(s, `
        const id = await window.__ZELVO__.invoke('create_board', { name: 'Big ' + args[0] });
        const nodes = [];
        const cols = Math.ceil(Math.sqrt(args[1] * 1.5));
        const colors = ['#fff1a8', '#c6e2ff', '#c9efc0', '#ffd1dc'];
        for (let i = 0; i < args[1]; i++) {
          nodes.push({ id: 'n' + i, t: 'note', x: (i % cols) * 260, y: Math.floor(i / cols) * 260, w: 200, h: 200, z: i + 1,
            text: 'Note ' + i + ' with a few words on it', color: colors[i % colors.length] });
        }
        for (let i = 0; nodes.length < args[0]; i++) {
          nodes.push({ id: 'l' + i, t: 'line', route: ['straight', 'elbow', 'curve'][i % 3], a: { k: 'n' + ((i * 4) % args[1]), side: 'e' },
            b: { k: 'n' + ((i * 4 + 1) % args[1]), side: 'w' }, cap1: 'arrow' });
        }
        await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify(nodes) });
        await refreshAll();
        // Not awaited: drawing the board may outlast one request.
        setView({ kind: 'board', id, name: 'Big ' + args[0] });
        return id;`, size, notes);
      await long(s, `while (!(Board.root && Board.nodes.length === args[0] && Board.els.size === args[1])) await new Promise((r) => setTimeout(r, 100));`, size, notes);
      const opens = [];
      const moves = [];
      for (let r = 0; r < REPS; r++) {
        // The open: no remembered view, so it fits the whole board.
        opens.push(await long(s, `${FRAME}
          await Board.teardown();
          store.del(\`board:\${currentLibraryId()}:\${args[0]}\`);
          store.del('board:' + args[0]);
          await frame();
          const t0 = performance.now();
          await Board.open(args[0]);
          const opened = performance.now() - t0;
          await frame();
          return { total: performance.now() - t0, opened, zoom: Board.zoom };`, id));
        // One note near the middle moved by a drag at the fitted zoom.
        moves.push(await long(s, `${FRAME}
          const n = Board.nodes[Math.floor(args[0] / 2)];
          const el = Board.els.get(n.id);
          const box = el.getBoundingClientRect();
          const x0 = box.left + box.width / 2;
          const y0 = box.top + box.height / 2;
          const ev = (type, x, y) => new PointerEvent(type, { clientX: x, clientY: y, button: 0, buttons: type === 'pointerup' ? 0 : 1,
            bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse' });
          const x1 = n.x;
          await frame();
          const t0 = performance.now();
          const frames = [];
          let t = t0;
          el.dispatchEvent(ev('pointerdown', x0, y0));
          for (let i = 1; i <= 3; i++) {
            Board.root.dispatchEvent(ev('pointermove', x0 + 10 * i, y0 + 6 * i));
            await frame();
            frames.push(performance.now() - t);
            t = performance.now();
          }
          Board.root.dispatchEvent(ev('pointerup', x0 + 30, y0 + 18));
          await frame();
          frames.push(performance.now() - t);
          const total = performance.now() - t0;
          if (n.x === x1) throw new Error('the note did not move');
          return { total, frames };`, notes));
      }
      const f = (xs) => xs.map((v) => v.toFixed(0)).join(', ');
      console.log(`  ${size} elements (${notes} notes, ${size - notes} connectors), fitted at ${(opens[0].zoom * 100).toFixed(0)} %:`);
      console.log(`    open to its first frame, ${REPS} runs: median ${median(opens.map((o) => o.total)).toFixed(0)} ms (runs ${f(opens.map((o) => o.total))})`);
      console.log(`      of which Board.open itself (reading and building the board): median ${median(opens.map((o) => o.opened)).toFixed(0)} ms (runs ${f(opens.map((o) => o.opened))})`);
      console.log(`    one note moved (press, 3 frames of drag, release, its frame): median ${median(moves.map((m) => m.total)).toFixed(0)} ms `
        + `(runs ${f(moves.map((m) => m.total))})`);
      console.log(`      its frames (press and first move, two moves, release): ${moves.map((m) => m.frames.map((v) => v.toFixed(0)).join('/')).join('; ')} ms`);
      await long(s, "await setView({ kind: 'boards' });");
    }
  });
} finally {
  home.cleanup();
}
