// The whiteboard's looks and motion in Chromium against the mock: the empty
// shape's "Add text", the entrance of new elements, the pad's curl on the
// page clock, the outline colour of a shape that stores none, the toolbar's
// stacks, the stamp panel's tabs, the stamp's shine and the exported page
// fitted to the window by its script.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage, SHOTS } from './lib/browser.mjs';
import { openBoardDoc } from './lib/board-page.mjs';

let h;
let page;
let context;
let errors;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvo-look-'));
before(async () => {
  h = await startPage();
  ({ page, context, errors } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Below the mock's pictures: an empty shape that stores no outline colour, a
// bare shape that stores no colours at all, a shape with a palette outline,
// a pad and a turned note.
const DOC = [
  { id: 'nEmpty', t: 'shape', x: 100, y: 600, w: 160, h: 120, z: 10, text: '', color: '#ffffff', shape: 'rect', sw: 4 },
  { id: 'nBare', t: 'shape', x: 300, y: 600, w: 160, h: 120, z: 11, text: '', shape: 'ellipse' },
  { id: 'nRed', t: 'shape', x: 500, y: 600, w: 160, h: 120, z: 12, text: 'Red', color: '#ffffff', shape: 'rect', stroke: '#e2553b', sw: 4 },
  { id: 'nPad', t: 'stack', x: 700, y: 600, w: 240, h: 275, z: 13, color: '#fff1a8' },
  { id: 'nTurned', t: 'note', x: 1000, y: 600, w: 200, h: 200, z: 14, text: 'Turned', color: '#c9efc0', rot: 20 },
];

const openBoard = (p = page, doc = DOC) => openBoardDoc(p, doc, { name: 'Looks', pan: { x: 40, y: -400 }, zoom: 0.8 });

// The centre of an element on screen.
const centre = (sel, p = page) => p.$eval(sel, (el) => {
  const r = el.getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
});

describe('free elements', () => {
  before(() => openBoard());

  test('an empty shape shows "Add text" at 0.4 while the select tool hovers it or while it is written in, else not', async () => {
    const opacity = () => page.$eval('[data-k="nEmpty"] .btext', (b) => {
      const s = getComputedStyle(b, '::before');
      return [s.content, s.opacity];
    });
    await page.mouse.move(5, 300);
    const seen = { rest: await opacity() };
    const [x, y] = await centre('[data-k="nEmpty"]');
    await page.mouse.move(x, y);
    seen.hover = await opacity();
    await page.evaluate(() => Board.setTool('note'));
    seen.noteTool = await opacity();
    await page.evaluate(() => Board.setTool('select'));
    await page.mouse.move(5, 300);
    await page.evaluate(() => Board.editText(Board.node('nEmpty')));
    seen.editing = await opacity();
    await page.evaluate(() => document.activeElement.blur());
    seen.after = await opacity();
    assert.deepEqual(seen, {
      rest: ['"Add text"', '0'], hover: ['"Add text"', '0.4'], noteTool: ['"Add text"', '0'], editing: ['"Add text"', '0.4'], after: ['"Add text"', '0'],
    });
  });

  test('new elements pop in (0.35 s, pictures 0.45 s) keeping their turn; a board opened afresh appears still', async () => {
    // Opened afresh: nothing enters.
    assert.equal(await page.evaluate(() => document.querySelectorAll('.bcanvas .entering').length), 0);
    // The page's animation clock stands still, so each entrance is read as it starts.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Animation.enable');
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
    const press = (tool, x, y) => page.evaluate(({ tool, x, y }) => {
      Board.setTool(tool);
      const r = Board.rect();
      const ev = { clientX: r.left + Board.pan.x + x * Board.zoom, clientY: r.top + Board.pan.y + y * Board.zoom, buttons: 1 };
      const op = Board.toolPress(ev);
      if (op) op.end(ev);
      document.activeElement.blur();
      return [...Board.selected][0];
    }, { tool, x, y });
    const made = {};
    made.note = await press('note', 200, 1000);
    made.text = await press('text', 500, 1000);
    made.stamp = await press('stamp', 700, 1000);
    await page.evaluate(() => Board.pickShape('rect'));
    made.shape = await press('shape', 900, 1000);
    made.pad = await page.evaluate(() => {
      Board.setTool('select');
      Board.openPop('note', document.querySelector('.btools [data-pop="note"]'));
      document.querySelector('.bpop [data-pad]').click();
      return [...Board.selected][0];
    });
    made.copy = await page.evaluate(async () => {
      Board.setSel(['nTurned']);
      await Board.duplicateSelected();
      return [...Board.selected][0];
    });
    // A picture from the library panel.
    await page.evaluate(() => Board.openLib());
    await page.waitForFunction(() => Board.lib && document.querySelector('.blib-tile'));
    const before = await page.evaluate(() => Board.items.length);
    await page.evaluate(() => {
      const on = new Set(Board.items.map((b) => b.item.id));
      const i = Board.lib.list.findIndex((it) => !on.has(it.id));
      const g = document.querySelector('.blib-grid');
      g.scrollTop = Math.max(0, Board.lib.layout.y[i] * (document.querySelector('.blib-space').clientWidth / 2) - 10);
      Board.drawLibTiles();
      document.querySelector(`.blib-tile[data-id="${Board.lib.list[i].id}"]`).click();
    });
    await page.waitForFunction((n) => Board.items.length === n + 1, before);
    made.picture = await page.evaluate(() => 'i' + Board.items.at(-1).id);
    await page.evaluate(() => Board.closeLib());

    const entrances = await page.evaluate((keys) => Object.fromEntries(Object.entries(keys).map(([kind, k]) => {
      const el = Board.els.get(k);
      const a = el.getAnimations().find((x) => x.animationName);
      if (!a) return [kind, null];
      const m = new DOMMatrix(getComputedStyle(el).transform);
      return [kind, { name: a.animationName, ms: a.effect.getTiming().duration, opacity: getComputedStyle(el).opacity, turn: Math.round((Math.atan2(m.b, m.a) * 180) / Math.PI) }];
    })), made);
    const want = (ms, turn = 0) => ({ name: 'board-in', ms, opacity: '0', turn });
    assert.deepEqual(entrances, {
      note: want(350), text: want(350), stamp: want(350), shape: want(350), pad: want(350), copy: want(350, 20), picture: want(450),
    });
    // Once played, the entrance is gone and never plays again.
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 1 });
    await cdp.detach();
    await page.evaluate((keys) => { for (const k of Object.values(keys)) for (const a of Board.els.get(k).getAnimations()) a.finish(); }, made);
    await page.waitForFunction(() => !document.querySelector('.bcanvas .entering'));
  });

  test('a shape that stores no outline colour is drawn in ink, and the bar and the panel show that colour', async () => {
    const seen = [];
    for (const [k, kind] of [['nEmpty', 'stroke'], ['nBare', 'fill'], ['nBare', 'stroke'], ['nRed', 'stroke']]) {
      await page.evaluate((key) => Board.setSel([key]), k);
      await page.locator(`.bctx [data-pop="${kind}"]`).click();
      await page.waitForSelector('.bcpop');
      seen.push(await page.evaluate(({ key, kind }) => {
        const fig = Board.els.get(key).querySelector('.bshape [stroke]');
        const sw = document.querySelector(`.bctx [data-pop="${kind}"] .bctx-sw`);
        const rb = document.querySelector('.bcpop .cp-rainbow');
        return {
          key, kind,
          drawn: kind === 'stroke' ? fig.getAttribute('stroke') : fig.getAttribute('fill'),
          bar: getComputedStyle(sw).getPropertyValue('--sw').trim(),
          marked: [...document.querySelectorAll('.bcpop .cp-dot.on:not(.cp-rainbow)')].map((d) => d.dataset.v),
          rainbow: rb.classList.contains('on') ? getComputedStyle(rb).getPropertyValue('--sw').trim() : null,
          picker: rb.querySelector('input').value,
        };
      }, { key: k, kind }));
      await page.evaluate(() => Board.closeCpop());
    }
    assert.deepEqual(seen, [
      { key: 'nEmpty', kind: 'stroke', drawn: '#1d1d1b', bar: '#1d1d1b', marked: [], rainbow: '#1d1d1b', picker: '#1d1d1b' },
      { key: 'nBare', kind: 'fill', drawn: '#ffffff', bar: '#ffffff', marked: ['#ffffff'], rainbow: null, picker: '#ffffff' },
      { key: 'nBare', kind: 'stroke', drawn: '#1d1d1b', bar: '#1d1d1b', marked: [], rainbow: '#1d1d1b', picker: '#1d1d1b' },
      { key: 'nRed', kind: 'stroke', drawn: '#e2553b', bar: '#e2553b', marked: ['#e2553b'], rainbow: null, picker: '#e2553b' },
    ]);
    // The panel as a user sees it: the rainbow marked, ink in its middle.
    await page.evaluate(() => Board.setSel(['nEmpty']));
    await page.locator('.bctx [data-pop="stroke"]').click();
    const bar = await page.locator('.bctx').boundingBox();
    await page.screenshot({ path: path.join(SHOTS, 'board-look-stroke-panel.png'), clip: { x: Math.max(0, bar.x - 20), y: Math.max(0, bar.y - 10), width: 480, height: 260 } });
    await page.evaluate(() => { Board.closeCpop(); Board.setSel([]); });
  });
});

describe('the pad\'s curl, on the page clock', () => {
  test('it lifts over 460 ms easing out while the pointer is on the pad, and settles over 460 ms × the distance, at least 0.35 of it', async () => {
    const { page: p, context: c } = await openGallery(h);
    await openBoard(p);
    // The page's clock stands still and moves only as the test moves it.
    await p.clock.install();
    for (let ahead = 1000; ; ahead *= 2) {
      const at = await p.evaluate((ms) => Date.now() + ms, ahead);
      try { await p.clock.pauseAt(at); break; } catch (e) {
        if (!/past/.test(String(e)) || ahead > 16000) throw e;
      }
    }
    // The curl's t as drawn: the range of t whose sheet and curl outlines are
    // the ones on the page. Outlines are rounded to 0.1, so one pose can span
    // less than a 1/10000 step of t: a step whose two ends enclose every drawn
    // number is searched again 1/10^7 apart.
    const drawn = () => p.evaluate(() => {
      const art = Board.els.get('nPad').querySelector('.bpad-art');
      const sheet = art.querySelector('.pad-sheet').getAttribute('d');
      const curl = art.querySelector('.pad-curl').getAttribute('d');
      const nums = (q) => (q.sheet + q.curl).match(/-?[\d.]+/g).map(Number);
      const want = nums({ sheet, curl });
      const hits = [];
      let before = null;
      for (let i = 0; i <= 10000; i++) {
        const now = nums(padPaths(i / 10000));
        if (before && want.every((w, j) => Math.min(before[j], now[j]) <= w && w <= Math.max(before[j], now[j]))) {
          for (let s = 0; s <= 1000; s++) {
            const t = (i - 1) / 10000 + s / 1e7;
            const q = padPaths(t);
            if (q.sheet === sheet && q.curl === curl) hits.push(t);
          }
        }
        before = now;
      }
      return hits.length ? [Math.min(...hits), Math.max(...hits)] : null;
    });
    // The drawn pose is t when t lies in its range of matching poses.
    const is = (got, t, what) => assert.ok(got && got[0] <= t && t <= got[1], `${what}: drawn ${got}, not ${t}`);
    const ease = (x) => 1 - (1 - Math.min(1, x)) ** 3;
    // Frames come every 16 ms: after `ms` the last one drew at ms − 16 … ms.
    const near = (got, from, to, ms, dur, what) => {
      const a = from + (to - from) * ease((ms - 17) / dur);
      const b = from + (to - from) * ease(ms / dur);
      assert.ok(got && got[1] >= Math.min(a, b) - 0.002 && got[0] <= Math.max(a, b) + 0.002, `${what}: drawn ${got}, not within ${a}…${b}`);
      return (got[0] + got[1]) / 2;
    };
    const [x, y] = await centre('[data-k="nPad"] .bpad-pad', p);
    const away = async () => p.mouse.move(x, y - 260);
    await away();
    is(await drawn(), 0, 'at rest');
    await p.mouse.move(x, y);
    await p.clock.runFor(100);
    near(await drawn(), 0, 1, 100, 460, 'lifting');
    await p.clock.runFor(400);
    is(await drawn(), 1, 'lifted');
    await away();
    await p.clock.runFor(100);
    const half = near(await drawn(), 1, 0, 100, 460, 'settling');
    // Back on the pad half way down: the rest of the way takes 460 ms × what is left.
    await p.mouse.move(x, y);
    await p.clock.runFor(100);
    near(await drawn(), half, 1, 100, 460 * (1 - half), 'lifting again');
    await p.clock.runFor(500);
    await away();
    await p.clock.runFor(500);
    is(await drawn(), 0, 'settled');
    // A short way still takes 0.35 of the full time.
    await p.mouse.move(x, y);
    await p.clock.runFor(20);
    const low = near(await drawn(), 0, 1, 20, 460, 'a short lift');
    await away();
    await p.clock.runFor(64);
    near(await drawn(), low, 0, 64, 460 * 0.35, 'settling a short way');
    await c.close();
  });
});

describe('tools', () => {
  before(() => openBoard());

  test('the photos and notes stacks sit cut by the toolbar\'s edge and rise and fan out on hover and while open', async () => {
    // Each piece of both stacks, its transition run to its end: how far it
    // reaches below the toolbar, its top and its turn.
    const pieces = () => page.evaluate(() => {
      const bar = document.querySelector('.btools').getBoundingClientRect();
      const read = (sel) => [...document.querySelectorAll(sel)].map((el) => {
        for (const a of el.getAnimations()) a.finish();
        const r = el.getBoundingClientRect();
        const cs = getComputedStyle(el);
        const m = new DOMMatrix(cs.transform);
        return { below: r.bottom - bar.bottom, top: r.top - bar.top, turn: (Math.atan2(m.b, m.a) * 180) / Math.PI, motion: `${cs.transitionDuration} ${cs.transitionTimingFunction}` };
      });
      return { photos: read('.btools .tb-photos img'), notes: read('.btools .tb-notes-art rect') };
    });
    const spread = (list) => Math.max(...list.map((p) => p.turn)) - Math.min(...list.map((p) => p.turn));
    const raised = (now, rest, what) => {
      for (let i = 0; i < rest.length; i++) assert.ok(rest[i].top - now[i].top >= 8, `${what} ${i} rose ${rest[i].top - now[i].top}`);
      assert.ok(spread(now) >= spread(rest) + 8, `${what} fanned from ${spread(rest)} to ${spread(now)}`);
    };
    const same = (now, rest, what) => assert.deepEqual(now.map((p) => Math.round(p.top)), rest.map((p) => Math.round(p.top)), what);
    await page.mouse.move(5, 300);
    const rest = await pieces();
    for (const kind of ['photos', 'notes']) {
      assert.equal(rest[kind].length, 3);
      for (const p of rest[kind]) {
        assert.ok(p.below >= 4, `${kind}: ${JSON.stringify(p)} reaches below the toolbar`);
        assert.equal(p.motion, '0.45s cubic-bezier(0.34, 1.4, 0.5, 1)');
      }
    }
    await page.hover('.btools .tb-photos');
    let now = await pieces();
    raised(now.photos, rest.photos, 'photos on hover');
    same(now.notes, rest.notes, 'the notes stay');
    await page.hover('.btools .tb-notes');
    now = await pieces();
    raised(now.notes, rest.notes, 'notes on hover');
    same(now.photos, rest.photos, 'the photos settle');
    // Open, with the pointer away.
    await page.mouse.move(5, 300);
    await page.evaluate(() => Board.openPop('note', document.querySelector('.btools .tb-notes')));
    raised((await pieces()).notes, rest.notes, 'notes while their popover is open');
    await page.evaluate(() => Board.closePop());
    same((await pieces()).notes, rest.notes, 'notes after the popover closed');
    await page.evaluate(() => Board.openLib());
    await page.waitForFunction(() => document.querySelector('.btools .tb-photos.open'));
    raised((await pieces()).photos, rest.photos, 'photos while the library is open');
    await page.evaluate(() => Board.closeLib());
    same((await pieces()).photos, rest.photos, 'photos after the library closed');
    const bar = await page.locator('.btools').boundingBox();
    await page.hover('.btools .tb-photos');
    await pieces();
    await page.screenshot({ path: path.join(SHOTS, 'board-look-toolbar-photos.png'), clip: { x: bar.x - 10, y: bar.y - 60, width: bar.width + 20, height: bar.height + 70 } });
    await page.mouse.move(5, 300);
    await pieces();
    await page.screenshot({ path: path.join(SHOTS, 'board-look-toolbar-rest.png'), clip: { x: bar.x - 10, y: bar.y - 60, width: bar.width + 20, height: bar.height + 70 } });
  });

  test('the stamp panel: a tab clears the search and is marked at once; marking by scroll waits for the scroll to end', async () => {
    await page.evaluate(() => Board.closePop());
    await page.locator('.btools [data-pop="stamp"]').click();
    const marked = () => page.evaluate(() => [...document.querySelectorAll('.bpop-tabs button.on')].map((b) => b.dataset.tab));
    await page.locator('.bpop-stamp input').fill('heart');
    // A tab with the search filled: the search clears, the tab is marked, and
    // the redraw's own marking after the next frames leaves it so.
    await page.locator('.bpop-tabs [data-tab="3"]').click();
    assert.equal(await page.locator('.bpop-stamp input').inputValue(), '');
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.deepEqual(await marked(), ['3']);
    await page.waitForFunction(() => {
      const g = document.querySelector('.bpop-grid');
      return Math.abs(g.scrollTop - g.querySelector('[data-sec="3"]').offsetTop) < 1
        && document.querySelector('.bpop-tabs button.on').dataset.tab === '3';
    });
    // A scroll that stops somewhere else while a tab's scroll was running:
    // once it has ended, the tab of where the grid stands is marked.
    await page.locator('.bpop-tabs [data-tab="6"]').click();
    await page.evaluate(() => {
      const g = document.querySelector('.bpop-grid');
      g.scrollTo({ top: g.querySelector('[data-sec="1"]').offsetTop + 20, behavior: 'instant' });
    });
    await page.waitForFunction(() => document.querySelector('.bpop-tabs button.on').dataset.tab === '1', null, { timeout: 5000 });
    // And scrolling by hand marks as it goes.
    await page.evaluate(() => {
      const g = document.querySelector('.bpop-grid');
      g.scrollTop = g.querySelector('[data-sec="4"]').offsetTop;
    });
    await page.waitForFunction(() => document.querySelector('.bpop-tabs button.on').dataset.tab === '4', null, { timeout: 5000 });
    await page.evaluate(() => Board.closePop());
  });

  test('a new emoji stamp\'s shine sweeps from the bottom-right corner to the top-left one', async () => {
    // Where the band of light stands, in fractions of the stamp, at a moment of the sweep.
    const band = await page.evaluate(() => {
      Board.opts.stamp = '🎉';
      Board.setTool('stamp');
      const r = Board.rect();
      const ev = { clientX: r.left + Board.pan.x + 400 * Board.zoom, clientY: r.top + Board.pan.y + 1200 * Board.zoom, buttons: 1 };
      Board.toolPress(ev);
      Board.setTool('select');
      const shine = document.querySelector('.bstamp-shine');
      const a = shine.getAnimations()[0];
      a.pause();
      const at = (ms) => {
        a.currentTime = ms;
        const cs = getComputedStyle(shine);
        const pos = (cs.maskPosition || cs.webkitMaskPosition).split(' ').map(parseFloat);
        const size = (cs.maskSize || cs.webkitMaskSize).split(' ').map(parseFloat);
        // A mask of size s% at position p% has its middle, where the band is, at (1 − s)·p + s/2 of the box.
        return pos.map((p, i) => Math.round(((1 - size[i] / 100) * (p / 100) + size[i] / 200) * 100) / 100);
      };
      const out = { start: at(0), end: at(1050 * 0.85) };
      a.currentTime = 1050 * 0.3;
      return out;
    });
    assert.ok(band.start[0] > 1 && band.start[1] > 1, `starts past the bottom-right corner: ${band.start}`);
    assert.ok(band.end[0] < 0 && band.end[1] < 0, `ends past the top-left corner: ${band.end}`);
    const box = await page.locator('.bstamp-shine').boundingBox();
    await page.screenshot({ path: path.join(SHOTS, 'board-look-shine.png'), clip: { x: box.x - 20, y: box.y - 20, width: box.width + 40, height: box.height + 40 } });
    await page.evaluate(() => { for (const a of document.querySelector('.bstamp-shine').getAnimations()) a.finish(); });
  });
});

describe('the exported page', () => {
  test('its own script fits the frame to the window at load and on every resize', async () => {
    await openBoard();
    const file = await page.evaluate(async () => {
      let f = null;
      JorvaMock.override('save_text_file', (a) => { f = a; return true; });
      await Board.exportHtml('Looks');
      return f;
    });
    assert.equal((file.contents.match(/<script/g) || []).length, 1, 'one script, our own');
    const target = path.join(dir, 'looks.html');
    fs.writeFileSync(target, file.contents);
    const view = await h.browser.newContext({ viewport: { width: 1320, height: 860 } });
    const p = await view.newPage();
    await p.goto('file://' + target);
    const fit = () => p.evaluate(() => {
      const w = document.getElementById('w');
      const m = new DOMMatrix(getComputedStyle(w).transform);
      return { s: m.a, flat: m.b === 0 && m.c === 0 && m.d === m.a, W: w.offsetWidth, H: w.offsetHeight, vw: innerWidth, vh: innerHeight };
    });
    const check = (f) => {
      assert.ok(f.flat, JSON.stringify(f));
      assert.ok(Math.abs(f.s - Math.min(1, f.vw / f.W, f.vh / f.H)) < 1e-6, JSON.stringify(f));
    };
    const first = await fit();
    check(first);
    assert.ok(first.s < 1, 'the board is larger than the window');
    await p.screenshot({ path: path.join(SHOTS, 'board-look-export-1320.png') });
    for (const [width, height] of [[700, 500], [1000, 1200], [4000, 3000]]) {
      await p.setViewportSize({ width, height });
      await p.waitForFunction(([w, hh]) => innerWidth === w && innerHeight === hh, [width, height]);
      await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      check(await fit());
    }
    assert.equal((await fit()).s, 1, 'never larger than the board');
    await view.close();
  });
});

test('no page errors', () => assert.deepEqual(errors, []));
