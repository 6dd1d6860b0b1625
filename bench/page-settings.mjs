#!/usr/bin/env node
// The settings window in Chromium against the mock: the time from
// Settings.open to its page drawn (and to the next painted frame), for the
// Workspaces page and for a Tags page of N tags; and the tag manager's search,
// the time of one keystroke's redraw (and to the next frame) over N tags.
//
//   node bench/page-settings.mjs [--tags 5000] [--reps 20]
//
// The mock answers every command after its usual 20 ms wait; that wait is
// part of the opening figures. Headless Chromium, software drawing.
// --probe-css CSS adds a style sheet before everything, to see where a
// keystroke's frame goes (e.g. the blurs turned off); --shots DIR writes
// screenshots of the Tags page, light and dark, with and without a search,
// for before/after pixel diffs.
import fs from 'node:fs';
import path from 'node:path';
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';
import { TAG_SEARCH_KEYS, TAGS_PAGE_STATE } from './lib/settings-keys.mjs';
import { TAG_LIST_SCROLL } from './lib/settings-scroll.mjs';

const TAGS = Number(arg('tags', '5000'));
const REPS = Number(arg('reps', '20'));
const PROBE_CSS = arg('probe-css', '');
const SHOTS_DIR = arg('shots', '');

function fixture(n) {
  window.__mockReady = (m) => {
    const words = ['print', 'ui', 'type', 'poster', 'color', 'brand', 'motion', 'photo', 'retro', 'grid'];
    const tags = Array.from({ length: n }, (_, i) => ({
      id: i + 1, name: words[i % words.length] + '-' + i.toString(36), count: (i * 7919) % 97, usedAt: i,
    }));
    m.override('list_tags', () => tags);
  };
}

const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(1)} ms, p90 ${q(0.9).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms`;
};

const h = await startPage();
try {
  const { page } = await h.open({ init: `(${fixture.toString()})(${TAGS})` });
  await page.waitForFunction(() => document.querySelector('#view > .scroller'));
  if (PROBE_CSS) {
    await page.addStyleTag({ content: PROBE_CSS });
    console.log(`probe style: ${PROBE_CSS}`);
  }
  if (SHOTS_DIR) {
    fs.mkdirSync(SHOTS_DIR, { recursive: true });
    for (const theme of ['light', 'dark']) {
      for (const [name, text] of [['all', ''], ['search', 'print-1']]) {
        await page.evaluate(`(async (theme, text) => {${TAGS_PAGE_STATE}})(${JSON.stringify(theme)}, ${JSON.stringify(text)})`);
        await page.screenshot({ path: path.join(SHOTS_DIR, `chromium-${theme}-${name}.png`) });
      }
    }
    await page.evaluate(async () => {
      document.documentElement.removeAttribute('data-theme');
      Settings.close();
      await new Promise((res) => setTimeout(res, 400));
    });
    console.log(`screenshots in ${SHOTS_DIR}`);
  }
  const openTimes = async (id) => {
    const drawn = [];
    const framed = [];
    for (let r = 0; r < REPS; r++) {
      const t = await page.evaluate(async (id) => {
        const t0 = performance.now();
        const p = Settings.open(id);
        await p;
        while (!document.querySelector(`.set-page[data-page="${id}"]`)) await new Promise((res) => setTimeout(res, 0));
        const t1 = performance.now();
        await new Promise((res) => requestAnimationFrame(() => res()));
        const t2 = performance.now();
        Settings.close();
        await new Promise((res) => setTimeout(res, 250));
        return [t1 - t0, t2 - t0];
      }, id);
      drawn.push(t[0]);
      framed.push(t[1]);
    }
    console.log(`open on ${id}: drawn ${stats(drawn)}; to next frame ${stats(framed)}`);
  };
  await openTimes('general');
  await openTimes('tags');

  await page.evaluate(() => Settings.open('tags'));
  await page.waitForSelector('.set-page[data-page="tags"] .set-tag');
  const keys = await page.evaluate(`(async (reps) => {${TAG_SEARCH_KEYS}
    // Clearing the field over a long list: until the rows in the document
    // stop changing (a list drawn in parts adds them after the first frame),
    // the longest frame meanwhile is how long a keystroke typed then may wait.
    const whole = [];
    const longest = [];
    let rows = 0;
    for (let r = 0; r < reps; r++) {
      input.value = 'print';
      input.dispatchEvent(new Event('input'));
      await new Promise((res) => setTimeout(res, 300));
      const t0 = performance.now();
      input.value = '';
      input.dispatchEvent(new Event('input'));
      let last = t0;
      let long = 0;
      let settled = t0;
      let still = 0;
      rows = document.querySelectorAll('.set-tag').length;
      while (still < 30 && performance.now() - t0 < 60000) {
        await new Promise((res) => requestAnimationFrame(() => res()));
        const now = performance.now();
        long = Math.max(long, now - last);
        last = now;
        const n = document.querySelectorAll('.set-tag').length;
        if (n !== rows) {
          rows = n;
          settled = now;
          still = 0;
        } else {
          still++;
        }
      }
      whole.push(settled - t0);
      longest.push(long);
    }
    return { sync, frame, whole, longest, rows };
  })(${Math.max(1, Math.round(REPS / 4))})`);
  // Then the whole list scrolled, with the sheet still open on it.
  Object.assign(keys, await page.evaluate(`(async () => {${TAG_LIST_SCROLL}
    return { scroll, lastRow };
  })()`));
  console.log(`tag search over ${TAGS} tags, ${keys.sync.length} keystrokes: redraw ${stats(keys.sync)}; to next frame ${stats(keys.frame)}`);
  console.log(`  field cleared: ${keys.rows} rows in the document, settled after ${stats(keys.whole)}; the longest frame meanwhile ${stats(keys.longest)}`);
  console.log(`  scrolled 40 screens a frame, then to the end (${keys.scroll.length} frames, last row ${keys.lastRow}): ${stats(keys.scroll)}`);
} finally {
  await h.close();
}
