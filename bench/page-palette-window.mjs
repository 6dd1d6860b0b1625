#!/usr/bin/env node
// The command palette in the real window (zelvo-e2e, WebKitGTK) over a fixture
// library of 100,000 saves: the time from a search started after a pause (as
// by one typed key) to its results drawn and to the next painted frame,
// split into the native list_items answer (timed around the page's api.call)
// and the page's own part.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/page-palette-window.mjs [--saves 100000] [--reps 3]
//
// The fixture is bench/lib/window.mjs's buildFixture: seven real pictures imported by
// the program, then repeated to N rows with sqlite3 (titles "Fixture i").
import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median } from './lib/figures.mjs';
import { buildFixture, until, run } from './lib/window.mjs';

const SAVES = Number(arg('saves', '100000'));
const REPS = Number(arg('reps', '3'));

// In the page: clocks on the palette's drawing and on the native list_items.
const INSTRUMENT = `
  window.__pal = { draws: [], calls: [] };
  const render = Palette.render;
  Palette.render = function (pq, r) {
    const out = render.call(this, pq, r);
    const d = { q: this.input.value, at: performance.now(), framed: 0 };
    window.__pal.draws.push(d);
    requestAnimationFrame(() => { d.framed = performance.now(); });
    return out;
  };
  const call = api.call.bind(api);
  api.call = async (cmd, a) => {
    if (cmd !== 'list_items') return call(cmd, a);
    const t0 = performance.now();
    const out = await call(cmd, a);
    window.__pal.calls.push({ ms: performance.now() - t0, n: out.length });
    return out;
  };
  return true;`;

// One change of the field after a pause: from the prefix, settled, to the query.
const ONE = `
  const [prefix, q] = args;
  const settle = async () => {
    while (!(Palette.el && !Palette.timer && Palette.drawn === Palette.seq)) await new Promise((r) => setTimeout(r, 5));
  };
  const set = (v) => { Palette.input.value = v; Palette.input.dispatchEvent(new Event('input')); };
  set(prefix);
  await settle();
  await new Promise((r) => setTimeout(r, 300));
  window.__pal.draws = [];
  window.__pal.calls = [];
  // The search a key after a pause starts at once (without the field's event,
  // so a binary built before that rule is measured the same way).
  const t0 = performance.now();
  Palette.input.value = q;
  Palette.refresh();
  for (;;) {
    const d = window.__pal.draws.find((x) => x.q === q && x.framed);
    if (d) {
      const c = window.__pal.calls[window.__pal.calls.length - 1];
      return { drawn: d.at - t0, framed: d.framed - t0, call: c ? c.ms : 0, found: c ? c.n : 0 };
    }
    await new Promise((r) => setTimeout(r, 2));
  }`;

// A page busy with 100,000 saves may not answer WebDriver within its request
// time; such a request counts as "not yet".
async function untilBusy(s, expr, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      await until(s, expr, Math.max(1, deadline - Date.now()));
      return;
    } catch (e) {
      if (Date.now() > deadline || !/timeout|aborted/i.test(String(e && e.message))) throw e;
    }
  }
}

const home = tempHome();
try {
  const count = await buildFixture(home, SAVES);
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 600_000 });
    await untilBusy(s, `typeof Grid !== 'undefined' && Grid.el && S.items.length === ${count}`, 600_000);
    await run(s, INSTRUMENT);
    await run(s, 'Palette.open(); return true;');
    await until(s, 'Palette.el && Palette.drawn === Palette.seq');
    console.log(`webkitgtk window, ${count.toLocaleString('en-US')} saves; ${REPS} runs each, medians`);
    for (const [prefix, q] of [['', 'e'], ['fixture ', 'fixture 4'], ['fixture 424', 'fixture 4242'], ['', 'zzz']]) {
      const got = [];
      for (let r = 0; r < REPS; r++) got.push(await run(s, ONE, prefix, q));
      const m = (k) => median(got.map((g) => g[k])).toFixed(0);
      console.log(`  "${q}" (${got[0].found.toLocaleString('en-US')} found): search → drawn ${m('drawn')} ms `
        + `(runs ${got.map((g) => g.drawn.toFixed(0)).join(', ')}), → next painted frame ${m('framed')} ms; `
        + `of it list_items (native query, bridge and parse) ${m('call')} ms`);
    }
  });
} finally {
  home.cleanup();
}
