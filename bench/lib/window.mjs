// What the real-window benches share: waiting on the page and running a script
// in it through a WebDriver session of tests/e2e/webdriver.mjs, and fixture
// libraries of many saves.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { withApp } from '../../tests/e2e/webdriver.mjs';
import { pause } from './figures.mjs';

// Polls a page expression until it is true; a bench that waits longer has lost.
export async function until(s, expr, ms = 120_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await s.eval(expr)) return;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
    await pause(100);
  }
}

// Runs an async script body in the page and gives its value, or throws its error.
export async function run(s, body, ...args) {
  const got = await s.run(body, ...args);
  if (!got.ok) throw new Error(got.error);
  return got.value;
}

// Adds a style sheet to the page: a bench's probe of what a style costs.
export async function addStyle(s, css) {
  await run(s, `
    const st = document.createElement('style');
    st.textContent = args[0];
    document.head.append(st);`, css);
}

// Seven real pictures of our own (the page's assets) that the window benches import.
export const PICTURES = ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg', 'bin-full.png', 'empty-trash.png', 'logo.png'];

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// Copies PICTURES into a folder of the home and answers the folder.
export function ourPictures(home) {
  const folder = path.join(home.root, 'pictures');
  fs.mkdirSync(folder, { recursive: true });
  for (const f of PICTURES) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
  return folder;
}

// Starts the program on the home, imports the folder through import_paths
// and answers how many saves it added and the library's folder.
export async function importFolder(home, folder) {
  return withApp(home, async (s) => {
    await until(s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller')");
    return run(s, `
      const result = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      return { added: result.added.length, path: (await window.__ZELVO__.invoke('library_stats')).path };`, folder);
  });
}

// With the program closed, repeats the library's saves to n rows with sqlite3
// (new ids and hashes, the same shapes and palettes), hard-linking their
// thumbnails, and their originals too when asked. Answers the row count.
export function repeatSaves(libPath, n, { originals = false } = {}) {
  const db = path.join(libPath, 'fyx.sqlite');
  const sqlite = (sql) => execFileSync('sqlite3', [db], { input: sql, maxBuffer: 1 << 26 }).toString();
  // The imported saves, oldest first; fixture row i copies save i modulo their number.
  const sources = sqlite('SELECT id, ext, thumb_ext FROM items ORDER BY created_at;').trim().split('\n').map((l) => l.split('|'));
  sqlite(`
    CREATE TEMP TABLE src AS SELECT *, row_number() OVER (ORDER BY created_at) - 1 AS k FROM items;
    WITH RECURSIVE n(i) AS (SELECT ${sources.length} UNION ALL SELECT i + 1 FROM n WHERE i < ${n - 1})
    INSERT INTO items (id, title, ext, thumb_ext, width, height, size_bytes, hash, palette, note, source_url, favorite, created_at, deleted_at)
    SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'Fixture ' || i, s.ext, s.thumb_ext, s.width, s.height, s.size_bytes,
           'fixture-' || i, s.palette, '', '', 0, s.created_at - i * 1000, NULL
    FROM n JOIN src s ON s.k = i % ${sources.length};`);
  // The first 8 characters of a fixture id are its row number in hexadecimal.
  for (const line of sqlite("SELECT id, ext, thumb_ext FROM items WHERE hash LIKE 'fixture-%';").trim().split('\n')) {
    const [id, ext, thumbExt] = line.split('|');
    const [sid, sext, sthumb] = sources[parseInt(id.slice(0, 8), 16) % sources.length];
    if (originals) fs.linkSync(path.join(libPath, 'originals', `${sid}.${sext}`), path.join(libPath, 'originals', `${id}.${ext}`));
    fs.linkSync(path.join(libPath, 'thumbs', `${sid}.${sthumb}`), path.join(libPath, 'thumbs', `${id}.${thumbExt}`));
  }
  return Number(sqlite('SELECT count(*) FROM items;').trim());
}

// A library of n saves made of PICTURES; answers its row count.
export async function buildFixture(home, n) {
  const lib = await importFolder(home, ourPictures(home));
  return repeatSaves(lib.path, n);
}

// CPU time (ms) of every thread of the program (ZELVO_E2E_BINARY) and its
// child processes, by process and thread name, read from /proc.
export function threadTimes() {
  const bin = fs.realpathSync(process.env.ZELVO_E2E_BINARY);
  const procs = [];
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      let exe = '';
      try { exe = fs.readlinkSync(`/proc/${d}/exe`); } catch { /* another user's */ }
      procs.push({ pid: Number(d), ppid, exe });
    } catch { /* gone */ }
  }
  const app = procs.filter((p) => p.exe === bin).map((p) => p.pid);
  const ours = procs.filter((p) => app.includes(p.pid) || app.includes(p.ppid));
  const tick = 1000 / 100;
  const out = new Map();
  for (const p of ours) {
    const pname = path.basename(p.exe);
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${p.pid}/task`); } catch { continue; }
    for (const t of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${p.pid}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const key = `${pname}/${name}`;
        out.set(key, (out.get(key) || 0) + (Number(f[11]) + Number(f[12])) * tick);
      } catch { /* gone */ }
    }
  }
  return out;
}
