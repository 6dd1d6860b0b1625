#!/usr/bin/env node
// The settings window in the real window (zelvo-e2e, WebKitGTK under Xvfb):
// the time from Settings.open to its page drawn and to the next frame, for the
// Workspaces page and for a Tags page of N tags, then the tag list's call
// alone; and one keystroke of the tag search over N tags, to its redraw and
// to the next frame. The same figures
// as bench/page-settings.mjs, through the native bridge and WebKit's drawing.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e \
//       node bench/page-settings-window.mjs [--tags 5000] [--reps 10]
//
// The fixture: seven real pictures imported (the gallery behind the sheet),
// then N tags written with sqlite3, each on one of those saves.
//
// Where a keystroke's frame goes: --probes FILE (a JSON list of { name, css })
// times the keystrokes again with each probe's style sheet added, between
// plain passes (medians: the redraw, the redraw with style and layout forced,
// and to the next frame; and the CPU time per keystroke of the threads that
// spent most, from /proc, numbered threads of one name such as the software
// GL rasterizer's summed); --keys-only 1 leaves out the opens, the list call
// and the scroll; --probe-css CSS adds a style sheet before everything (the
// shots too); --shots DIR writes the driver's and the X screen's
// screenshots of the Tags page, light and dark, with and without a search.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { arg, median, pause } from './lib/figures.mjs';
import { TAG_SEARCH_KEYS, TAGS_PAGE_STATE } from './lib/settings-keys.mjs';
import { TAG_LIST_SCROLL } from './lib/settings-scroll.mjs';
import { addStyle, importFolder, ourPictures, run, threadTimes, until } from './lib/window.mjs';

const TAGS = Number(arg('tags', '5000'));
const REPS = Number(arg('reps', '10'));
const PROBES = arg('probes', '') ? JSON.parse(fs.readFileSync(arg('probes', ''), 'utf8')) : [];
const KEYS_ONLY = arg('keys-only', '') === '1';
const SHOTS_DIR = arg('shots', '');
const PROBE_CSS = arg('probe-css', '');

const spread = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return `median ${median(s).toFixed(1)} ms, p90 ${s[Math.min(s.length - 1, Math.floor(0.9 * s.length))].toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms`;
};

// Runs in the page: opens the sheet on a page REPS times, timed to the page
// drawn and to the frame after it.
const OPEN = `
  const [id, reps] = args;
  const drawn = [];
  const framed = [];
  for (let r = 0; r < reps; r++) {
    const t0 = performance.now();
    await Settings.open(id);
    while (!document.querySelector('.set-page[data-page="' + id + '"]')) await new Promise((res) => setTimeout(res, 0));
    const t1 = performance.now();
    await new Promise((res) => requestAnimationFrame(() => res()));
    drawn.push(t1 - t0);
    framed.push(performance.now() - t0);
    Settings.close();
    await new Promise((res) => setTimeout(res, 400));
  }
  return { drawn, framed };`;

// Runs in the page: the tag list through the native bridge alone, REPS times
// (the call until its answer is parsed in the page).
const LIST = `
  const [reps] = args;
  const times = [];
  for (let r = 0; r < reps; r++) {
    const t0 = performance.now();
    await api.call('list_tags');
    times.push(performance.now() - t0);
    await new Promise((res) => setTimeout(res, 100));
  }
  return times;`;

// Runs in the page: keystrokes of the tag search, each to its redraw and to
// the next frame.
const KEYS = `
  const [reps] = args;
  await Settings.open('tags');
  while (!document.querySelector('.set-page[data-page="tags"] .set-tag')) await new Promise((res) => setTimeout(res, 20));
  await new Promise((res) => setTimeout(res, 1500));
${TAG_SEARCH_KEYS}
  // Clearing the field over a long list: until the rows in the document stop
  // changing (a list drawn in parts adds them after the first frame), the
  // longest frame meanwhile is how long a keystroke typed then may wait.
  input.value = 'print';
  input.dispatchEvent(new Event('input'));
  await new Promise((res) => setTimeout(res, 1500));
  const list = document.querySelector('.set-tags');
  const c0 = performance.now();
  input.value = '';
  input.dispatchEvent(new Event('input'));
  let last = c0;
  let longest = 0;
  const count = () => list.querySelectorAll('.set-tag').length;
  let rows = count();
  let settled = c0;
  let still = 0;
  while (still < 30 && performance.now() - c0 < 60000) {
    await new Promise((res) => requestAnimationFrame(() => res()));
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (count() !== rows) {
      rows = count();
      settled = now;
      still = 0;
    } else {
      still++;
    }
  }
  const fill = { rows, whole: settled - c0, longest };
  return { sync, frame, fill };`;

// Runs in the page with the sheet open on the Tags page: one pass of the
// keystrokes with a probe style sheet added (none for a plain pass), each
// timed to its redraw, to its redraw with style and layout done, and to the
// next frame.
const PROBE_KEYS = `
  const [reps, css] = args;
  const probe = document.createElement('style');
  probe.textContent = css;
  document.head.append(probe);
  await new Promise((res) => setTimeout(res, 500));
${TAG_SEARCH_KEYS}
  probe.remove();
  await new Promise((res) => setTimeout(res, 300));
  const med = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
  return { sync: med(sync), laid: med(laid), frame: med(frame) };`;

// Runs in the page: the Tags page in a theme, with a search typed or none.
const SHOT_STATE = `
  const [theme, text] = args;
${TAGS_PAGE_STATE}`;

// Runs in the page, after KEYS with the sheet still open on the whole list:
// scrolling it, each frame's time; then closes the sheet.
const SCROLL = `${TAG_LIST_SCROLL}
  Settings.close();
  return { scroll, lastRow };`;

const { tempHome, withApp } = await import('../tests/e2e/webdriver.mjs');
const home = tempHome();
try {
  const lib = (await importFolder(home, ourPictures(home))).path;
  const words = ['print', 'ui', 'type', 'poster', 'color', 'brand', 'motion', 'photo', 'retro', 'grid'];
  execFileSync('sqlite3', [path.join(lib, 'fyx.sqlite')], { input: `
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${TAGS - 1})
    INSERT INTO tags (name) SELECT (CASE i % 10 ${words.map((w, k) => `WHEN ${k} THEN '${w}'`).join(' ')} END) || '-' || i FROM n;
    CREATE TEMP TABLE pics AS SELECT id, row_number() OVER (ORDER BY id) - 1 AS k FROM items;
    INSERT INTO item_tags (item_id, tag_id)
      SELECT p.id, t.id FROM tags t JOIN pics p ON p.k = t.id % (SELECT count(*) FROM pics);` });
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 600_000 });
    await until(s, `typeof Settings !== 'undefined' && !!document.querySelector('#view .tile')`);
    await pause(2000);
    const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.log(`load ${load()}`);
    if (PROBE_CSS) {
      await addStyle(s, PROBE_CSS);
      console.log(`probe style: ${PROBE_CSS}`);
    }
    if (SHOTS_DIR) {
      fs.mkdirSync(SHOTS_DIR, { recursive: true });
      for (const theme of ['light', 'dark']) {
        for (const [name, text] of [['all', ''], ['search', 'print-1']]) {
          await run(s, SHOT_STATE, theme, text);
          fs.writeFileSync(path.join(SHOTS_DIR, `window-${theme}-${name}.png`), Buffer.from(await s.cmd('GET', '/screenshot'), 'base64'));
          // The driver's screenshot paints the page again on its own; the X
          // screen shows what the compositor really put in the window.
          if (process.env.DISPLAY) execFileSync('import', ['-window', 'root', path.join(SHOTS_DIR, `screen-${theme}-${name}.png`)]);
        }
      }
      await run(s, "document.documentElement.removeAttribute('data-theme'); Settings.close(); await new Promise((res) => setTimeout(res, 400));");
      console.log(`screenshots in ${SHOTS_DIR}`);
    }
    if (PROBES.length) {
      await run(s, `await Settings.open('tags');
        while (!document.querySelector('.set-page[data-page="tags"] .set-tag')) await new Promise((res) => setTimeout(res, 20));
        await new Promise((res) => setTimeout(res, 1500));`);
      const passes = [];
      for (const p of PROBES) passes.push({ name: 'plain', css: '' }, p);
      passes.push({ name: 'plain', css: '' });
      for (const p of passes) {
        const reps = Math.max(1, Math.round(REPS / 4));
        const before = threadTimes();
        const r = await run(s, PROBE_KEYS, reps, p.css);
        const after = threadTimes();
        const keys = reps * 14;
        const spent = new Map();
        for (const [k, v] of after) {
          const name = k.replace(/-\d+$/, '-*');
          spent.set(name, (spent.get(name) || 0) + v - (before.get(k) || 0));
        }
        const used = [...spent].filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]).slice(0, 5);
        console.log(`  ${p.name.padEnd(24)} keystroke medians: redraw ${r.sync.toFixed(1)} ms, with style and layout ${r.laid.toFixed(1)} ms, to next frame ${r.frame.toFixed(1)} ms`);
        console.log(`  ${''.padEnd(24)} CPU per keystroke: ${used.map(([k, v]) => `${k} ${(v / keys).toFixed(1)} ms`).join(', ')}`);
      }
      await run(s, 'Settings.close(); await new Promise((res) => setTimeout(res, 400));');
    }
    if (KEYS_ONLY) {
      const k = await run(s, KEYS, Math.max(1, Math.round(REPS / 4)));
      await run(s, 'Settings.close(); await new Promise((res) => setTimeout(res, 400));');
      console.log(`tag search over ${TAGS} tags, ${k.sync.length} keystrokes: redraw ${spread(k.sync)}; to next frame ${spread(k.frame)}`);
      console.log(`load ${load()}`);
      return;
    }
    for (const id of ['general', 'tags']) {
      const r = await run(s, OPEN, id, REPS);
      console.log(`open on ${id}: drawn ${spread(r.drawn)}; to next frame ${spread(r.framed)}`);
    }
    console.log(`list_tags through the bridge: ${spread(await run(s, LIST, REPS))}`);
    const k = await run(s, KEYS, Math.max(1, Math.round(REPS / 4)));
    Object.assign(k, await run(s, SCROLL));
    console.log(`tag search over ${TAGS} tags, ${k.sync.length} keystrokes: redraw ${spread(k.sync)}; to next frame ${spread(k.frame)}`);
    console.log(`  field cleared: ${k.fill.rows} rows in the document, settled after ${k.fill.whole.toFixed(0)} ms, the longest frame meanwhile ${k.fill.longest.toFixed(0)} ms`);
    console.log(`  scrolled 40 screens a frame, then to the end (${k.scroll.length} frames, last row ${k.lastRow}): ${spread(k.scroll)}`);
    console.log(`load ${load()}`);
  });
} finally {
  home.cleanup();
}
