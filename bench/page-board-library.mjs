#!/usr/bin/env node
// The whiteboard's library panel with a large library in Chromium against the
// mock: the time from the I key to the panel's list drawn (count shown, tiles
// in place, next frame), and per keystroke of a search the time of the refill
// itself (list_items answer, layout, tiles in view, next frame; the 120 ms
// wait after the last key is not counted). Tiles in the document are counted.
//
//   node bench/page-board-library.mjs [--sizes 10000,100000] [--reps 5]
import { startPage } from '../tests/page/lib/browser.mjs';
import { arg } from './lib/figures.mjs';

const SIZES = arg('sizes', '10000,100000').split(',').map(Number);
const REPS = Number(arg('reps', '5'));
const med = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];

const h = await startPage();
try {
  for (const n of SIZES) {
    const { page, context } = await h.open({});
    await page.evaluate(async (count) => {
      const c = document.createElement('canvas');
      c.width = 200;
      c.height = 150;
      const g = c.getContext('2d');
      g.fillStyle = '#8a6';
      g.fillRect(0, 0, 200, 150);
      const url = c.toDataURL('image/jpeg', 0.7);
      const items = Array.from({ length: count }, (_, i) => ({
        id: 'b' + i, title: 'Save ' + i + ' ' + ['sunset', 'harbour', 'poster', 'chair'][i % 4], width: 1200,
        height: 700 + (i % 9) * 90, thumbExt: 'jpg', ext: 'jpg', createdAt: count - i,
      }));
      JorvaMock.override('list_items', ({ query }) => {
        const q = (query.search || '').toLowerCase();
        return q ? items.filter((it) => it.title.toLowerCase().includes(q)) : items;
      });
      JorvaMock.thumb = () => url;
      // The mock's answer (a deep copy of the whole list) is timed apart from the page's work.
      const call = api.call.bind(api);
      window.__answers = [];
      api.call = async (cmd, args) => {
        const t0 = performance.now();
        const v = await call(cmd, args);
        if (cmd === 'list_items') window.__answers.push(performance.now() - t0);
        return v;
      };
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
    }, n);
    await page.waitForFunction(() => Board.root);
    const opens = [];
    for (let r = 0; r < REPS; r++) {
      const t = await page.evaluate(async () => {
        if (Board.lib) Board.closeLib();
        await new Promise((res) => setTimeout(res, 250));
        const t0 = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'i', bubbles: true }));
        await new Promise((res) => {
          const tick = () => (Board.lib && Board.lib.list.length && document.querySelector('.blib-tile') ? res() : requestAnimationFrame(tick));
          tick();
        });
        await new Promise((res) => requestAnimationFrame(() => res()));
        return [performance.now() - t0, window.__answers.pop()];
      });
      opens.push(t);
    }
    const tiles = await page.$$eval('.blib-tile', (t) => t.length);
    const keys = [];
    for (const text of ['s', 'su', 'sun', 'suns', 'sunse', 'sunset', 'sunset 1', 'sunset 12']) {
      const t = await page.evaluate(async (q) => {
        Board.lib.input.value = q;
        const t0 = performance.now();
        await Board.fillLib();
        await new Promise((res) => requestAnimationFrame(() => res()));
        return [performance.now() - t0, window.__answers.pop()];
      }, text);
      keys.push(t);
    }
    const fig = (rows) => {
      const total = rows.map((r) => r[0]);
      const page = rows.map((r) => r[0] - r[1]);
      const ans = rows.map((r) => r[1]);
      return `total median ${med(total).toFixed(0)} ms, page part median ${med(page).toFixed(0)} ms (max ${Math.max(...page).toFixed(0)}), mock answer median ${med(ans).toFixed(0)} ms`;
    };
    console.log(`${n} saves, ${tiles} tiles in the document\n  open: ${fig(opens)}\n  refill per keystroke: ${fig(keys)}`);
    await context.close();
  }
} finally {
  await h.close();
}
