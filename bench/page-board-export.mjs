#!/usr/bin/env node
// Exporting a whiteboard of 100 pictures (and 40 notes, shapes and
// connectors) as one web page in Chromium against the mock: the time of
// exportHtml from its start to save_text_file being called, and the size of
// the page. Thumbnails are 24 drawn 480-pixel JPEGs at blob: addresses, read
// through fetch as the app reads its picture server.
//
//   node bench/page-board-export.mjs [--pictures 100] [--reps 5]
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';

const PICS = Number(arg('pictures', '100'));
const REPS = Number(arg('reps', '5'));
const med = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];

const h = await startPage();
try {
  const { page, context } = await h.open({});
  await page.waitForFunction(() => document.querySelector('#view > .scroller'));
  await page.evaluate(async (n) => {
    const pool = [];
    for (let i = 0; i < 24; i++) {
      const c = document.createElement('canvas');
      c.width = 480;
      c.height = 320 + (i % 4) * 60;
      const g = c.getContext('2d');
      for (let k = 0; k < 40; k++) {
        g.fillStyle = `hsl(${(i * 37 + k * 23) % 360} 55% ${40 + (k % 5) * 8}%)`;
        g.fillRect((k * 53) % 480, (k * 71) % c.height, 90, 70);
      }
      const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.82));
      pool.push(URL.createObjectURL(blob));
    }
    JorvaMock.thumb = (it) => pool[Math.abs([...String(it.id)].reduce((a, ch) => a * 31 + ch.charCodeAt(0), 7)) % pool.length];
    const all = await JorvaMock.call('list_items', { query: { view: 'all' } });
    const ids = Array.from({ length: n }, (_, i) => all[i % all.length].id);
    const made = await JorvaMock.call('create_board', { name: 'Bench export' });
    const id = made && typeof made === 'object' ? made.id : made;
    for (let i = 0; i < n; i += 10) await JorvaMock.call('add_to_board', { id, itemIds: ids.slice(i, i + 10) });
    const doc = [];
    for (let i = 0; i < 20; i++) doc.push({ id: 'n' + i, t: 'note', x: i * 240, y: 2000, w: 200, h: 200, z: i, text: 'Note ' + i, color: '#fff1a8' });
    for (let i = 0; i < 10; i++) doc.push({ id: 's' + i, t: 'shape', x: i * 240, y: 2300, w: 160, h: 160, z: 30 + i, text: 'S' + i, shape: 'rect' });
    for (let i = 0; i < 10; i++) doc.push({ id: 'l' + i, t: 'line', z: 50 + i, a: { k: 'n' + i, side: 's' }, b: { k: 's' + i, side: 'n' }, route: 'elbow', label: 'L' + i });
    await JorvaMock.call('save_board_doc', { id, doc: JSON.stringify(doc) });
    await refreshMeta();
    await setView({ kind: 'board', id, name: 'Bench export' });
  }, PICS);
  await page.waitForFunction((n) => Board.root && Board.items.length >= n, PICS);
  const runs = [];
  const reads = [];
  let size = 0;
  for (let r = 0; r < REPS; r++) {
    const res = await page.evaluate(async () => {
      let t1 = 0;
      let len = 0;
      JorvaMock.override('save_text_file', ({ contents }) => { t1 = performance.now(); len = contents.length; return true; });
      const t0 = performance.now();
      await Board.exportHtml('Bench export');
      const t2 = performance.now();
      await Promise.all(Board.items.map((b) => readDataUrl(api.thumb(b.item))));
      window.__read = performance.now() - t2;
      return [t1 - t0, len];
    });
    runs.push(res[0]);
    reads.push(await page.evaluate(() => window.__read));
    size = res[1];
  }
  const pics = await page.evaluate(() => Board.items.length);
  console.log(`${pics} pictures: export median ${med(runs).toFixed(0)} ms (max ${Math.max(...runs).toFixed(0)}), page ${(size / 1e6).toFixed(2)} MB; reading the thumbnails alone median ${med(reads).toFixed(0)} ms`);
  await context.close();
} finally {
  await h.close();
}
