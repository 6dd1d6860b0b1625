#!/usr/bin/env node
// list_items of every save through the real window's __ZELVO__.invoke, beside
// `sqlite3 -json` printing the saves of the same database file, over a fixture
// library of N saves (default 20,000, 50,000 and 100,000), and how the time
// grows per save.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" \
//     env ZELVO_E2E_BINARY=build-x/src/main/zelvo-e2e node bench/shell_bridge_list_items.mjs [--sizes 20000,50000,100000] [--reps 3]
//     [--keep DIR]
//
// --keep DIR keeps each fixture home in DIR/<N> and uses it again on the next
// run (building 100,000 saves takes longer than timing them), so old and new
// binaries can be alternated over the same file.
//
// To compare with answers carried in the script-message reply, run it against
// a build from before large answers were fetched (ZELVO_E2E_BINARY).
//
// The fixture: the program imports one real picture of our own (a page asset)
// through import_paths; then, with the program closed, sqlite3 repeats that
// save to N rows (new ids and hashes) and the thumbnail file is hard-linked for
// each. The page's own first listing and grid are let finish before timing.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { homeEnv, tempHome, withApp } from '../tests/e2e/webdriver.mjs';
import { arg, median, pause } from './lib/figures.mjs';
import { until } from './lib/window.mjs';

// Like Session.run, with a request timeout to match a slow answer's.
async function longRun(s, body, ...args) {
  const script = `const done = arguments[arguments.length - 1];
    (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
      .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: typeof e === 'string' ? e : String(e && e.message || e) }));`;
  return s.driver.request('POST', `/session/${s.id}/execute/async`, { script, args }, 900_000);
}

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SIZES = arg('sizes', '20000,50000,100000').split(',').map(Number);
const REPS = Number(arg('reps', '3'));
const KEEP = arg('keep', '');

// A fixture home kept in KEEP/<n> between runs (with its own XDG folders, as
// tempHome makes them), or a temporary one.
function fixtureHome(n) {
  if (!KEEP) return { home: tempHome(), built: false };
  const root = path.resolve(KEEP, String(n));
  const env = homeEnv(root);
  const marker = path.join(root, 'fixture-db');
  const built = fs.existsSync(marker);
  if (!built) {
    fs.rmSync(root, { recursive: true, force: true });
    fs.mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  }
  return { home: { root, env, cleanup: () => {}, marker }, built };
}

async function buildFixture(home, n) {
  const folder = path.join(home.root, 'pictures');
  fs.mkdirSync(folder, { recursive: true });
  fs.copyFileSync(path.join(ROOT, 'ui', 'assets', 'empty-1.jpg'), path.join(folder, 'empty-1.jpg'));
  const lib = await withApp(home, async (s) => {
    await until(s, "typeof S !== 'undefined' && document.querySelector('#view > .scroller')", 60_000);
    const r = await s.run(`
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      return (await window.__ZELVO__.invoke('library_stats')).path;`, folder);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  });
  const db = path.join(lib, 'fyx.sqlite');
  const sqlite = (sql) => execFileSync('sqlite3', [db], { input: sql, maxBuffer: 1 << 28 }).toString();
  const [sid, sext] = sqlite('SELECT id, thumb_ext FROM items;').trim().split('|');
  sqlite(`
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n - 1})
    INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, note, source_url, favorite, created_at, deleted_at)
    SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'Fixture ' || i || ' é ✓', s.ext, s.thumb_ext, s.width, s.height, s.size_bytes,
           'fixture-' || i, s.palette, '', '', 0, s.created_at - i * 1000, NULL
    FROM n, items s WHERE s.id = '${sid}';`);
  const thumbs = path.join(lib, 'thumbs');
  // A file takes at most 65,000 links: a fresh copy is linked every 50,000 saves.
  let source;
  for (let i = 1; i < n; i++) {
    const id = `${i.toString(16).padStart(8, '0')}-0000-4000-8000-${i.toString(16).padStart(12, '0')}`;
    if (i % 50_000 === 1) {
      source = path.join(thumbs, `${id}.${sext}`);
      fs.copyFileSync(path.join(thumbs, `${sid}.${sext}`), source);
    } else {
      fs.linkSync(source, path.join(thumbs, `${id}.${sext}`));
    }
  }
  return db;
}

const rows = [];
for (const n of SIZES) {
  const { home, built } = fixtureHome(n);
  try {
    let db;
    if (built) {
      db = fs.readFileSync(home.marker, 'utf8');
    } else {
      db = await buildFixture(home, n);
      if (home.marker) fs.writeFileSync(home.marker, db);
    }
    const dumpSql = 'SELECT * FROM items WHERE deleted_at IS NULL ORDER BY created_at DESC;';
    const dump = [];
    let dumpBytes = 0;
    for (let r = 0; r < REPS; r++) {
      const t = process.hrtime.bigint();
      const out = spawnSync('sqlite3', ['-readonly', '-json', db, dumpSql], { maxBuffer: 1 << 30 });
      dump.push(Number(process.hrtime.bigint() - t) / 1e6);
      dumpBytes = out.stdout.length;
    }
    await withApp(home, async (s) => {
      await s.cmd('POST', '/timeouts', { script: 900_000 });
      // The page's own first listing and grid finish before the timing.
      await until(s, `typeof Grid !== 'undefined' && Grid.el && S.items.length === ${n} && !!document.querySelector('#view .tile')`, 900_000);
      await pause(1000);
      const got = await longRun(s, `
        const query = { view: 'all', collectionId: null, tag: null, search: null, color: null, sort: 'newest' };
        const times = [];
        let count = 0, bytes = 0;
        for (let r = 0; r < args[0]; r++) {
          const t = performance.now();
          const items = await window.__ZELVO__.invoke('list_items', { query });
          times.push(performance.now() - t);
          count = items.length;
          if (!r) bytes = new TextEncoder().encode(JSON.stringify(items)).length;
        }
        // One more call split in its hops: the native half and the reply (a
        // key for a value already pushed and parsed, or a token), then, for a
        // token, the answer's fetch with its parse.
        const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
        let t = performance.now();
        const reply = await post(JSON.stringify({ cmd: 'list_items', args: { query } }));
        const replyMs = performance.now() - t;
        if (reply[0] === 'p') return { times, count, bytes, hops: { 'native, push and parse, then reply': replyMs } };
        t = performance.now();
        const response = await fetch('zelvo://localhost/__zelvo__/answer/' + reply.slice(1));
        const buffer = await response.arrayBuffer();
        const fetchMs = performance.now() - t;
        t = performance.now();
        const text = new TextDecoder().decode(buffer);
        const decodeMs = performance.now() - t;
        t = performance.now();
        JSON.parse(text);
        const parseMs = performance.now() - t;
        return { times, count, bytes, hops: { reply: replyMs, fetch: fetchMs, decode: decodeMs, parse: parseMs } };`, REPS);
      if (!got.ok) throw new Error(got.error);
      const invokeMs = median(got.value.times);
      const dumpMs = median(dump);
      rows.push({ saves: got.value.count, answer_MB: +(got.value.bytes / 1e6).toFixed(1), invoke_ms: Math.round(invokeMs),
                  invoke_runs_ms: got.value.times.map(Math.round).join(' '), sqlite3_json_ms: Math.round(dumpMs),
                  sqlite3_MB: +(dumpBytes / 1e6).toFixed(1), ratio: +(invokeMs / dumpMs).toFixed(2),
                  invoke_us_per_save: +(invokeMs * 1000 / got.value.count).toFixed(2),
                  hops_ms: Object.entries(got.value.hops).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ') });
      console.error(JSON.stringify(rows.at(-1)));
    });
  } finally {
    home.cleanup();
  }
}
console.table(rows);
