#!/usr/bin/env node
// Opening the rediscover deck over a large library: the time from the click
// on the explore button to the top card drawn (and to the next painted
// frame), split into the listing call, the queue (rdQueue) and the rest of
// the page's own work, and how much the deck builds (cards, pictures
// requested). Opened twice over: from the All view, whose list the deck
// takes, and from the Unsorted view, where the deck lists the library itself.
//
//   node bench/page-deck.mjs [--sizes 10000,100000] [--reps 5]
//       Chromium against the mock: list_items answers N generated saves
//       through the mock's usual 20 ms wait and deep copy.
//   xvfb-run -a -s "-screen 0 1920x1200x24" env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e \
//       node bench/page-deck.mjs --window [--sizes 100000]
//       The real window over a fixture library (seven real pictures imported,
//       then repeated to N rows with sqlite3), everything going through the
//       native bridge.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { arg, median, pause } from './lib/figures.mjs';
import { importFolder, ourPictures } from './lib/window.mjs';

const WINDOW = process.argv.includes('--window');
const SIZES = arg('sizes', WINDOW ? '100000' : '10000,100000').split(',').map(Number);
const REPS = Number(arg('reps', '5'));
const ms = (x) => x.toFixed(1) + ' ms';

// Runs in the page: one opening of the deck, timed by phase.
const OPEN = `
  const counts = { cards: 0, pictures: 0 };
  const call = api.call;
  const queue = rdQueue;
  let listed = 0;
  let queued = 0;
  rdQueue = (all) => {
    const t = performance.now();
    const r = queue(all);
    queued = performance.now() - t;
    return r;
  };
  api.call = async (cmd, a) => {
    const t = performance.now();
    const r = await call.call(api, cmd, a);
    if (cmd === 'list_items') listed = performance.now() - t;
    return r;
  };
  // Every picture the deck asks for is an <img> or a background it sets.
  const seen = new Set();
  const mo = new MutationObserver(() => {
    for (const img of document.querySelectorAll('.rd img')) seen.add(img);
  });
  mo.observe(document.body, { childList: true, subtree: true });
  const t0 = performance.now();
  document.querySelector('#btn-explore').click();
  await new Promise((res) => {
    const check = () => (document.querySelector('.rd-card.top') ? res() : requestAnimationFrame(check));
    check();
  });
  const drawn = performance.now() - t0;
  await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
  const painted = performance.now() - t0;
  counts.cards = document.querySelectorAll('.rd-card').length;
  counts.pictures = seen.size;
  const size = Rediscover.items.length;
  mo.disconnect();
  api.call = call;
  rdQueue = queue;
  Rediscover.remove();
  return { drawn, painted, listed, queued, cards: counts.cards, pictures: counts.pictures, size };`;

function report(n, from, runs) {
  const pick = (k) => median(runs.map((r) => r[k]));
  console.log(`${n.toLocaleString('en-US')} saves, from ${from}: top card drawn ${ms(pick('drawn'))} (painted ${ms(pick('painted'))}), `
    + `of which list_items ${ms(pick('listed'))}, rdQueue ${ms(pick('queued'))}, the rest of the page ${ms(pick('drawn') - pick('listed') - pick('queued'))}; `
    + `queue ${runs[0].size.toLocaleString('en-US')} saves, ${runs[0].cards} cards and ${runs[0].pictures} original pictures built (median of ${runs.length})`);
}

async function opens(runOnce, n, from) {
  const runs = [];
  for (let r = 0; r < REPS; r++) runs.push(await runOnce());
  report(n, from, runs);
}

async function chromium() {
  const { startPage } = await import('../tests/page/lib/browser.mjs');
  const h = await startPage();
  try {
    for (const n of SIZES) {
      const init = `window.__mockReady = (m) => {
        const now = Date.now();
        const items = Array.from({ length: ${n} }, (_, i) => ({
          id: 'd' + i, title: 'Save ' + i, ext: 'jpg', thumbExt: 'jpg', width: 1600, height: 1000 + (i % 7) * 100,
          sizeBytes: 1e6, palette: ['#336699'], note: '', sourceUrl: '', favorite: false,
          createdAt: now - i * 600000, deletedAt: null, tags: [], reviewedAt: i % 3 ? now - 1000 : null, sorted: i % 2 === 0,
        }));
        // The Unsorted view shows the first 60 unsorted saves.
        const unsorted = items.filter((it) => !it.sorted);
        const few = unsorted.slice(0, 60);
        m.override('list_items', ({ query }) => (query && query.view === 'unsorted' ? few : items));
        m.override('counts', () => ({ all: ${n}, favorites: 0, untagged: ${n}, unsorted: unsorted.length, trash: 0 }));
      };`;
      const { page, context } = await h.open({ init });
      await page.setViewportSize({ width: 1320, height: 860 });
      await page.waitForFunction((k) => typeof Rediscover !== 'undefined' && Grid.el && S.items.length === k
        && document.querySelector('#view .tile'), n, { timeout: 600_000 });
      await page.waitForTimeout(1500);
      const once = async () => {
        const got = await page.evaluate(`(async () => { ${OPEN} })()`);
        await page.waitForTimeout(400);
        return got;
      };
      await opens(once, n, 'the All view');
      await page.evaluate(() => setView({ kind: 'unsorted' }));
      await page.waitForTimeout(1000);
      await opens(once, n, 'the Unsorted view');
      await context.close();
    }
  } finally {
    await h.close();
  }
}

async function realWindow() {
  const { tempHome, withApp } = await import('../tests/e2e/webdriver.mjs');
  async function until(s, expr, limit = 600_000) {
    const end = Date.now() + limit;
    while (!(await s.eval(expr))) {
      if (Date.now() > end) throw new Error('timed out waiting for ' + expr);
      await pause(100);
    }
  }
  for (const n of SIZES) {
    const home = tempHome();
    try {
      const lib = (await importFolder(home, ourPictures(home))).path;
      const db = path.join(lib, 'fyx.sqlite');
      // Half the saves fresh (in no collection, never decided), the rest not due.
      execFileSync('sqlite3', [db], { input: `
        CREATE TEMP TABLE src AS SELECT *, row_number() OVER (ORDER BY created_at) - 1 AS k FROM items;
        WITH RECURSIVE n(i) AS (SELECT (SELECT count(*) FROM src) UNION ALL SELECT i + 1 FROM n WHERE i < ${n - 1})
        INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, note, source_url, favorite, created_at, deleted_at, reviewed_at)
        SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'Fixture ' || i, s.ext, s.thumb_ext, s.width, s.height, s.size_bytes,
               'fixture-' || i, s.palette, '', '', 0, s.created_at - i * 1000, NULL, CASE WHEN i % 2 = 0 THEN NULL ELSE s.created_at END
        FROM n JOIN src s ON s.k = i % (SELECT count(*) FROM src);` });
      await withApp(home, async (s) => {
        await s.cmd('POST', '/timeouts', { script: 600_000 });
        await until(s, `typeof Rediscover !== 'undefined' && Grid.el && S.items.length === ${n} && !!document.querySelector('#view .tile')`);
        await pause(2000);
        const once = async () => {
          const got = await s.run(OPEN);
          if (!got.ok) throw new Error(got.error);
          await pause(800);
          return got.value;
        };
        await opens(once, n, 'the All view');
        await s.run("await setView({ kind: 'unsorted' }); return true;");
        await pause(1000);
        await opens(once, n, 'the Unsorted view');
      });
    } finally {
      home.cleanup();
    }
  }
}

await (WINDOW ? realWindow() : chromium());
