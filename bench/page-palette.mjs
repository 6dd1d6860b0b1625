#!/usr/bin/env node
// The command palette over a large library in Chromium against the mock: the
// time from a keystroke to its results drawn (and to the next painted frame),
// for one key pressed after a pause and for words typed at a steady pace; and
// where that time goes: the list's answer (the mock's search and its copy of
// the answer, standing in for the native query and the bridge) against what
// the page itself spends (the palette's handlers, its rows and its drawing),
// read from a CPU profile of the page.
//
//   node bench/page-palette.mjs [--saves 100000] [--reps 5]
//
// The mock answers list_items over N generated saves with the search rules of
// the native query (every word in title, note and tags; "#word" a tag prefix),
// newest first, after its usual 20 ms wait and copy. Thumbnails come from
// a pool of 24 drawn JPEGs. Headless Chromium, software drawing.
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg, median } from './lib/figures.mjs';

const SAVES = Number(arg('saves', '100000'));
const REPS = Number(arg('reps', '5'));

// Runs in the page before the app: the library, and a clock around the mock's
// answer to list_items (its search and the copy of its answer; its fixed 20 ms
// wait is taken off).
function fixture(n) {
  window.__bridge = { ms: 0 };
  window.__mockReady = (m) => {
    const TITLES = ['Poster', 'Interface', 'Type study', 'Packaging', 'Moodboard', 'Ceramics', 'Landing page',
      'Brutalist', 'Sunset', 'Editorial', 'Pattern', 'Logo sketch'];
    const TAGS = Array.from({ length: 300 }, (_, i) => ['ui', 'print', 'color', 'type', 'brand', 'motion'][i % 6] + (i < 6 ? '' : '-' + i));
    const pool = [];
    for (let i = 0; i < 24; i++) {
      const c = document.createElement('canvas');
      c.width = 160;
      c.height = 120 + (i % 5) * 20;
      const g = c.getContext('2d');
      g.fillStyle = `hsl(${(i * 37) % 360} 60% 55%)`;
      g.fillRect(0, 0, c.width, c.height);
      const bytes = Uint8Array.from(atob(c.toDataURL('image/jpeg', 0.8).split(',')[1]), (ch) => ch.charCodeAt(0));
      pool.push(URL.createObjectURL(new Blob([bytes], { type: 'image/jpeg' })));
    }
    const items = Array.from({ length: n }, (_, i) => ({
      id: 'b' + i, title: TITLES[i % TITLES.length] + ' ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1600, height: 1200,
      sizeBytes: 1e6, palette: ['#' + ((0x336699 + i * 977) % 0xffffff).toString(16).padStart(6, '0')],
      note: i % 7 === 0 ? 'found on a walk' : '', sourceUrl: '', favorite: false, createdAt: n - i, deletedAt: null,
      tags: i % 3 === 0 ? [TAGS[(i / 3) % TAGS.length]] : [], reviewedAt: null, sorted: false,
    }));
    const hay = items.map((it) => (it.title + it.note + it.tags.join(' ')).toLowerCase());
    const tags = TAGS.map((name, i) => ({ id: i + 1, name, count: items.filter((it) => it.tags.includes(name)).length, usedAt: i }));
    m.override('list_items', ({ query }) => {
      const terms = String(query.search || '').toLowerCase().split(/\s+/).filter(Boolean);
      const out = terms.length
        ? items.filter((it, i) => terms.every((t) => (t.startsWith('#')
          ? it.tags.some((tag) => tag.startsWith(t.slice(1)))
          : hay[i].includes(t))))
        : items;
      return out;
    });
    const call = m.call.bind(m);
    m.call = async (cmd, args) => {
      if (cmd !== 'list_items') return call(cmd, args);
      const t0 = performance.now();
      try {
        return await call(cmd, args);
      } finally {
        window.__bridge.ms += Math.max(0, performance.now() - t0 - 20);
      }
    };
    m.override('list_tags', () => tags);
    m.override('counts', () => ({ all: n, favorites: 0, untagged: n, unsorted: n, trash: 0 }));
    m.thumb = (it) => pool[Number(String(it.id).slice(1)) % pool.length];
  };
}

const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(0)} ms, p90 ${q(0.9).toFixed(0)} ms, max ${s[s.length - 1].toFixed(0)} ms`;
};

// In the page: clocks on every keystroke into the palette's field and on
// every drawing of its results.
function instrument() {
  window.__keys = [];
  window.__draws = [];
  const render = Palette.render;
  Palette.render = function (pq, r) {
    const out = render.call(this, pq, r);
    const at = performance.now();
    const d = { q: this.input.value, at, framed: 0 };
    window.__draws.push(d);
    requestAnimationFrame(() => { d.framed = performance.now(); });
    return out;
  };
  document.addEventListener('keydown', (e) => {
    if (e.target.classList && e.target.classList.contains('pal-input')) {
      // The field's text once this key has gone in.
      setTimeout(() => window.__keys.push({ at: e.timeStamp, q: e.target.value }), 0);
    }
  }, true);
}

// For each keystroke: the first drawing of its own text (or of a later one's)
// after it, and the frame after that drawing.
function answerTimes(keys, draws) {
  return keys.map((k, i) => {
    const later = new Set(keys.slice(i).map((x) => x.q));
    const d = draws.find((x) => x.at >= k.at && later.has(x.q));
    return d ? { drawn: d.at - k.at, framed: (d.framed || d.at) - k.at, own: d.q === k.q } : null;
  }).filter(Boolean);
}

const h = await startPage();
try {
  const { page, context } = await h.open({ init: `(${fixture})(${SAVES})` });
  await page.setViewportSize({ width: 1320, height: 860 });
  await page.waitForFunction(() => document.querySelector('#view > .scroller') && S.items.length > 0, null, { timeout: 120_000 });
  await page.waitForTimeout(1500);
  await page.evaluate(instrument);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });

  const settled = () => page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq
    && window.__draws.length && window.__draws[window.__draws.length - 1].framed, null, { timeout: 60_000 });
  const openPalette = async () => {
    await page.evaluate(() => Palette.close());
    await page.waitForTimeout(250);
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await settled();
  };
  const reset = () => page.evaluate(() => {
    window.__keys = [];
    window.__draws = [];
    window.__bridge.ms = 0;
  });
  const profile = async (fn) => {
    await cdp.send('Profiler.start');
    await fn();
    const { profile: p } = await cdp.send('Profiler.stop');
    // Self time by where the code lives: the page's app.js, the mock, the rest.
    const total = { page: 0, mock: 0, gc: 0, other: 0 };
    const byFn = new Map();
    const kind = new Map(p.nodes.map((nd) => {
      const u = nd.callFrame.url || '';
      const k = /\/app\.js/.test(u) ? 'page' : /mock\.js/.test(u) ? 'mock' : nd.callFrame.functionName === '(garbage collector)' ? 'gc'
        : nd.callFrame.functionName === '(idle)' || nd.callFrame.functionName === '(program)' ? 'idle' : 'other';
      return [nd.id, { k, name: `${nd.callFrame.functionName || '(anon)'} ${u.split('/').pop()}:${nd.callFrame.lineNumber + 1}` }];
    }));
    for (let i = 0; i < p.samples.length; i++) {
      const dt = (p.timeDeltas[i + 1] || 0) / 1000;
      const { k, name } = kind.get(p.samples[i]);
      if (k === 'idle') continue;
      total[k] += dt;
      byFn.set(name, (byFn.get(name) || 0) + dt);
    }
    const top = [...byFn].sort((a, b) => b[1] - a[1]).slice(0, 6).map(([n, ms]) => `${n} ${ms.toFixed(0)}`);
    return { total, top };
  };

  // One key after a pause: the field holds the prefix, settled, then one key.
  const single = [
    ['', 'e', 'a word in most titles'],
    ['poste', 'r', 'one title in twelve'],
    ['poster 120', '0', 'a handful'],
    ['#prin', 't', 'a tag prefix'],
    ['>', 's', 'commands only'],
  ];
  await openPalette();
  for (const [prefix, key, what] of single) {
    const times = [];
    const pageMs = [];
    const bridgeMs = [];
    let matches = 0;
    let top = [];
    for (let r = 0; r < REPS; r++) {
      await page.fill('.pal-wrap:not(.out) .pal-input', prefix);
      await settled();
      await page.waitForTimeout(150);
      await reset();
      const prof = await profile(async () => {
        await page.keyboard.press(key);
        await page.waitForFunction((q) => window.__draws.some((d) => d.q === q && d.framed), prefix + key, { timeout: 60_000 });
      });
      const res = await page.evaluate(() => ({ keys: window.__keys, draws: window.__draws, bridge: window.__bridge.ms,
        total: Palette.items.find((x) => x.kind === 'all')?.total ?? Palette.items.filter((x) => x.kind === 'img').length }));
      const [t] = answerTimes(res.keys, res.draws);
      times.push(t);
      pageMs.push(prof.total.page);
      bridgeMs.push(res.bridge);
      matches = res.total;
      top = prof.top;
    }
    console.log(`"${prefix + key}" (${what}, ${matches.toLocaleString('en-US')} saves found): key → drawn ${stats(times.map((t) => t.drawn))}; `
      + `→ next frame ${stats(times.map((t) => t.framed))}`);
    console.log(`    page's own code ${median(pageMs).toFixed(1)} ms, mock's answer beyond its 20 ms wait (search + copy) ${median(bridgeMs).toFixed(1)} ms (medians); `
      + `hottest (last run, ms): ${top.join('; ')}`);
  }

  // Words typed at a steady pace: every keystroke's answer (its own, or a
  // later keystroke's that replaced it) and the last one's.
  for (const pace of [150, 80, 30]) {
    const all = [];
    const last = [];
    let stale = 0;
    const pageMs = [];
    for (let r = 0; r < REPS; r++) {
      await page.fill('.pal-wrap:not(.out) .pal-input', '');
      await settled();
      await page.waitForTimeout(150);
      await reset();
      const word = ['poster 42', 'landing page 7', 'sunset'][r % 3];
      const prof = await profile(async () => {
        await page.keyboard.type(word, { delay: pace });
        await page.waitForFunction((q) => window.__draws.some((d) => d.q === q && d.framed), word, { timeout: 60_000 });
        await page.waitForTimeout(300);
      });
      const res = await page.evaluate(() => ({ keys: window.__keys, draws: window.__draws }));
      const t = answerTimes(res.keys, res.draws);
      all.push(...t.map((x) => x.drawn));
      last.push(t[t.length - 1].drawn);
      pageMs.push(prof.total.page);
      // A draw of an older text after a newer one was drawn would be a fault.
      const order = res.keys.map((k) => k.q);
      let best = -1;
      for (const d of res.draws) {
        const at = order.lastIndexOf(d.q);
        if (at < best) stale++;
        best = Math.max(best, at);
      }
    }
    console.log(`typing at ${pace} ms a key: each key → its answer drawn ${stats(all)}; last key → drawn ${stats(last)}; `
      + `page's own code ${median(pageMs).toFixed(0)} ms a word; older answers drawn over newer: ${stale}`);
  }
} finally {
  await h.close();
}
