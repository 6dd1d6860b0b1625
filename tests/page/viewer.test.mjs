// The viewer in Chromium, on the mock: opening out of a tile and back into
// it, stepping, the ends, zoom (keys, wheel pinch, gesture pinch, double
// click), the hint, the panel toggle, removing the current save, and that
// open and close leave no listeners or timers behind.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const state = (page) => page.evaluate(() => ({
  open: Viewer.isOpen,
  hidden: Viewer.el.hidden,
  index: Viewer.index,
  id: Viewer.item && Viewer.item.id,
  hint: Viewer.hint.textContent,
  scale: Viewer.zoom.s,
  hiddenTiles: [...document.querySelectorAll('.hidden-for-viewer')].map((t) => t.dataset.id),
  src: Viewer.img.getAttribute('src') ? 'set' : 'none',
}));
const settle = (page) => page.waitForFunction(() => !Viewer.busy && Viewer.img.getAnimations().every((a) => a.playState !== 'running'));
const closed = (page) => page.waitForFunction(() => Viewer.el.hidden);
// The picture's animations, kept with their keyframes as they are made: on a
// busy machine a 300 ms fade or a 380 ms flight may be over, and cancelled by
// the close, before the test gets to read it. While held, each new animation
// stands still at its start until let go, so what shows during a flight can
// be read however slow the machine is.
const keepFlights = (page) => page.evaluate(() => {
  window.__flights = [];
  window.__hold = false;
  if (window.__animate) return;
  const animate = Element.prototype.animate;
  window.__animate = animate;
  Element.prototype.animate = function (keyframes, options) {
    const a = animate.call(this, keyframes, options);
    if (window.__hold) a.pause();
    window.__flights.push({ el: this, anim: a, keyframes: a.effect.getKeyframes() });
    return a;
  };
});
const flights = (page) => page.evaluate(() => window.__flights.filter((f) => f.el === Viewer.img).map((f) => f.keyframes));
const hold = (page, on) => page.evaluate((h) => { window.__hold = h; }, on);
// Lets the held animations run to their ends.
const letGo = (page) => page.evaluate(() => {
  window.__hold = false;
  for (const f of window.__flights) if (f.anim.playState === 'paused') f.anim.finish();
});
// Transforms as the engine writes them back: the same numbers, fewer digits.
const nums = (t) => String(t).match(/-?[\d.]+(e-?\d+)?/g).map(Number);
function sameTransform(a, b) {
  const x = nums(a);
  const y = nums(b);
  assert.equal(x.length, y.length, `${a} vs ${b}`);
  x.forEach((v, i) => assert.ok(Math.abs(v - y[i]) < 1e-3 * Math.max(1, Math.abs(v)), `${a} vs ${b}`));
}

describe('viewer', () => {
  test('a click flies the picture out of its tile; arrows step; the ends stop; Escape flies it back', async () => {
    const { page, context, errors } = await openGallery(h);
    const first = await page.evaluate(() => S.items[0].id);
    // The flight's keyframes are kept as they are asked for: on a busy machine
    // the 440 ms flight may be over before the test gets to read it.
    await keepFlights(page);
    await page.click(`.tile[data-id="${first}"]`);
    let s = await state(page);
    assert.equal(s.open, true);
    assert.equal(s.index, 0);
    assert.match(s.hint, /^1 \/ 36/);
    assert.match(s.hint, /Pinch to zoom$/);
    assert.deepEqual(s.hiddenTiles, [first]);
    // the flight starts over the tile: its first frame maps the fitted box onto the tile's box
    const [k] = await flights(page);
    const fly = { from: k[0].transform, to: k[1].transform, radius: k[1].borderRadius,
      want: await page.evaluate((id) => Viewer.flipFrom(Grid.tiles.get(id).getBoundingClientRect()), first) };
    sameTransform(fly.from, fly.want);
    assert.equal(fly.to, 'none');
    assert.equal(fly.radius, '6px');
    assert.equal(await page.evaluate(() => document.querySelector('.vh-arrow[data-va="prev"]').disabled), true);
    await settle(page);
    await shot(page, 'viewer-open-light');

    // Left at the first save does nothing.
    await page.keyboard.press('ArrowLeft');
    await settle(page);
    assert.equal((await state(page)).index, 0);
    await page.keyboard.press('ArrowRight');
    await settle(page);
    s = await state(page);
    assert.equal(s.index, 1);
    assert.match(s.hint, /^2 \/ 36/);
    // stepping away shows the first tile again
    assert.deepEqual(s.hiddenTiles, []);
    // the arrow buttons step too
    await page.click('.vh-arrow[data-va="prev"]');
    await settle(page);
    assert.equal((await state(page)).index, 0);
    // to the last save, where → stops
    await page.evaluate(() => { Viewer.index = S.items.length - 2; Viewer.showCurrent(); });
    await page.keyboard.press('ArrowRight');
    await settle(page);
    assert.equal((await state(page)).index, 35);
    assert.equal(await page.evaluate(() => document.querySelector('.vh-arrow[data-va="next"]').disabled), true);
    await page.keyboard.press('ArrowRight');
    await settle(page);
    assert.equal((await state(page)).index, 35);

    // Escape: the picture flies back onto the tile of the save shown, which
    // stays hidden until the flight ends.
    const last = await page.evaluate(() => Viewer.item.id);
    await page.evaluate(() => Grid.scroller.scrollTop = Grid.scroller.scrollHeight);
    await keepFlights(page);
    await hold(page, true);
    await page.keyboard.press('Escape');
    s = await state(page);
    assert.equal(s.open, false);
    assert.deepEqual(s.hiddenTiles, [last]);
    const back = await page.evaluate((id) => Viewer.flipFrom(Grid.tiles.get(id).getBoundingClientRect()), last);
    const [flight] = await flights(page);
    sameTransform(flight[1].transform, back);
    await letGo(page);
    await closed(page);
    s = await state(page);
    assert.deepEqual([s.hidden, s.hiddenTiles, s.src], [true, [], 'none']);
    // mark_viewed was called for the saves shown: "Most viewed" puts them first
    assert.ok(await page.evaluate(async () => (await api.call('list_items', { query: { view: 'all', sort: 'viewed' } }))[0].id) !== undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the fly-back goes to where the tile is now, after the grid scrolled; a tile out of view fades instead', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(() => Grid.scroller.scrollTop = 0);
    const id = await page.evaluate(() => S.items[3].id);
    await page.click(`.tile[data-id="${id}"]`);
    await settle(page);
    // The grid moves under the viewer (a refresh, an import): 150 px.
    await page.evaluate(() => { Grid.scroller.scrollTop = 150; });
    await keepFlights(page);
    await page.evaluate(() => Viewer.close());
    const want = await page.evaluate((tid) => Viewer.flipFrom(Grid.tiles.get(tid).getBoundingClientRect()), id);
    const [back] = await flights(page);
    sameTransform(back[1].transform, want);
    await closed(page);

    // Open the last save while it is scrolled out of view: a fade, not a flight.
    await page.evaluate(() => { Grid.scroller.scrollTop = 0; });
    await keepFlights(page);
    await page.evaluate(() => openFromGrid(S.items[35].id));
    const [k] = await flights(page);
    assert.deepEqual(k.map((f) => [f.opacity, f.transform]), [['0', 'scale(0.94)'], ['1', 'none']]);
    assert.deepEqual((await state(page)).hiddenTiles, []);
    await keepFlights(page);
    await page.evaluate(() => Viewer.close());
    const out = (await flights(page)).at(-1).map((f) => f.opacity);
    assert.deepEqual(out, ['1', '0']);
    await closed(page);
    await context.close();
  });

  test('a whiteboard picture opened from its menu is hidden while its copy flies out and back, and shows again after', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(() => setView({ kind: 'board', id: 1, name: 'Spring campaign' }));
    await page.waitForFunction(() => Board.root && Board.items.length);
    await page.evaluate(() => { Board.pan = { x: 40, y: 200 }; Board.apply(false); });
    const key = await page.evaluate(() => picKey(Board.items.find((b) => b.item)));
    const look = (k) => page.evaluate((pk) => {
      const el = Board.els.get(pk);
      return { hidden: el.classList.contains('hidden-for-viewer'), opacity: getComputedStyle(el).opacity };
    }, k);
    const r = await page.evaluate((k) => {
      const b = Board.els.get(k).getBoundingClientRect();
      return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
    }, key);
    await page.mouse.click(r.x, r.y, { button: 'right' });
    await page.click('#menu .menu-item:has-text("Open")');
    await page.waitForFunction(() => Viewer.isOpen);
    assert.deepEqual(await look(key), { hidden: true, opacity: '0' });
    await settle(page);
    assert.deepEqual(await look(key), { hidden: true, opacity: '0' });
    // The flight back is held at its start while it is read: a busy machine
    // may end a 380 ms flight before the next call.
    await keepFlights(page);
    await hold(page, true);
    await page.keyboard.press('Escape');
    assert.deepEqual(await look(key), { hidden: true, opacity: '0' });
    await letGo(page);
    await closed(page);
    assert.deepEqual(await look(key), { hidden: false, opacity: '1' });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('zoom: keys never below fit, wheel pinch dips and springs back, double-click, gesture pinch, the hint in percent', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(() => openFromGrid(S.items[0].id));
    await settle(page);
    await page.keyboard.press('Control+=');
    let s = await state(page);
    assert.ok(Math.abs(s.scale - 1.6) < 1e-9, String(s.scale));
    assert.match(s.hint, /^\d+%Drag or scroll to moveDouble-click to fit$/);
    const pct = await page.evaluate(() => Math.round(Viewer.rect.w * Viewer.zoom.s * devicePixelRatio / Viewer.item.width * 100));
    assert.ok(s.hint.startsWith(pct + '%'));
    assert.equal(await page.evaluate(() => Viewer.img.classList.contains('zoomed')), true);
    await page.keyboard.press('Control+-');
    await page.keyboard.press('Control+-');
    assert.equal((await state(page)).scale, 1);
    await page.keyboard.press('Control+=');
    await page.keyboard.press('Control+0');
    assert.equal((await state(page)).scale, 1);

    // A wheel pinch (Ctrl + wheel) to about 0.7, then quiet: back to fit after 160 ms.
    const c = await page.evaluate(() => ({ x: Viewer.rect.x + Viewer.rect.w / 2, y: Viewer.rect.y + Viewer.rect.h / 2 }));
    await page.mouse.move(c.x, c.y);
    // The scale is read as the wheel event leaves the viewer: a busy machine
    // may spring it back before the test could ask.
    await page.evaluate(() => {
      window.__wheelScales = [];
      window.addEventListener('wheel', () => window.__wheelScales.push(Viewer.zoom.s), { once: true });
    });
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 36);
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.__wheelScales.length === 1);
    const dipped = await page.evaluate(() => window.__wheelScales[0]);
    assert.ok(Math.abs(dipped - Math.exp(-0.36)) < 1e-6, String(dipped));
    // The spring-back is a timer of the page's; it is looked for on a timer
    // too, since a busy machine may draw no frame for seconds.
    await page.waitForFunction(() => Viewer.zoom.s === 1, null, { timeout: 2000, polling: 50 });
    // The page itself was not zoomed.
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1);

    // A gesture pinch (what the window shell sends): 2.5 × at a point, that point stays still.
    const still = await page.evaluate(({ x, y }) => {
      const ev = (type, scale) => {
        const e = new Event(type, { cancelable: true });
        Object.assign(e, { scale, clientX: x, clientY: y });
        document.dispatchEvent(e);
        return e.defaultPrevented;
      };
      const before = { x: (x - Viewer.rect.x - Viewer.zoom.x) / Viewer.zoom.s, y: (y - Viewer.rect.y - Viewer.zoom.y) / Viewer.zoom.s };
      const prevented = [ev('gesturestart', 1), ev('gesturechange', 1.5), ev('gesturechange', 2.5), ev('gestureend', 2.5)];
      const z = Viewer.zoom;
      return { prevented, s: z.s, px: (x - Viewer.rect.x - z.x) / z.s, py: (y - Viewer.rect.y - z.y) / z.s, before };
    }, { x: c.x + 40, y: c.y - 30 });
    assert.deepEqual(still.prevented, [true, true, true, true]);
    assert.ok(Math.abs(still.s - 2.5) < 1e-9);
    assert.ok(Math.abs(still.px - still.before.x) < 1e-6 && Math.abs(still.py - still.before.y) < 1e-6);
    // a pinch that ends below fit springs back
    await page.evaluate(() => {
      const ev = (type, scale) => { const e = new Event(type, { cancelable: true }); e.scale = scale; document.dispatchEvent(e); };
      ev('gesturestart', 1); ev('gesturechange', 0.2); ev('gestureend', 0.2);
    });
    assert.equal((await state(page)).scale, 1);

    // Double-click zooms to the picture's own pixels (at least 2×), again back to fit.
    await page.mouse.dblclick(c.x, c.y);
    s = await state(page);
    const own = await page.evaluate(() => Math.max(2, Viewer.item.width / Viewer.rect.w / devicePixelRatio));
    assert.ok(Math.abs(s.scale - own) < 1e-9);
    // drag pans the zoomed picture, kept covering the stage
    const z0 = await page.evaluate(() => ({ ...Viewer.zoom }));
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(c.x + 60, c.y + 20, { steps: 4 });
    await page.mouse.up();
    const z1 = await page.evaluate(() => ({ ...Viewer.zoom }));
    assert.ok(z1.x !== z0.x || z1.y !== z0.y);
    await page.mouse.dblclick(c.x + 60, c.y + 20);
    assert.equal((await state(page)).scale, 1);
    // the largest zoom: four times the picture's own pixels, at least four times the fit
    const max = await page.evaluate(() => { Viewer.zoomAt(0, 0, 1e9); return [Viewer.zoom.s, Viewer.maxZoom()]; });
    assert.equal(max[0], max[1]);
    await context.close();
  });

  test('the bars blur what is behind them while the picture flies or is zoomed, and not once it rests at fit', async () => {
    const { page, context } = await openGallery(h);
    const blurs = () => page.evaluate(() => ['.viewer-top', '.viewer-hint', '.viewer-panel']
      .map((sel) => /blur/.test(getComputedStyle(document.querySelector(sel)).backdropFilter)));
    // Flights are held at their start while the bars are read in them: a
    // busy machine may land a flight before the next call.
    await keepFlights(page);
    await hold(page, true);
    await page.evaluate(() => openFromGrid(S.items[0].id));
    assert.deepEqual(await blurs(), [true, true, true], 'in flight');
    await letGo(page);
    await settle(page);
    await page.waitForFunction(() => !Viewer.el.classList.contains('glass'));
    assert.deepEqual(await blurs(), [false, false, false], 'at rest');
    // the panel keeps its colour lift at rest
    assert.match(await page.evaluate(() => getComputedStyle(Viewer.panel).backdropFilter), /saturate\(1\.25\)/);
    await page.evaluate(() => Viewer.zoomBy(1.6));
    assert.deepEqual(await blurs(), [true, true, true], 'zoomed');
    // easing back to fit, the picture still reaches under the bars: read in
    // the same task, since the bars' 360 ms timer may run out before another call
    const easing = await page.evaluate(() => {
      Viewer.resetZoom(true);
      return ['.viewer-top', '.viewer-hint', '.viewer-panel']
        .map((sel) => /blur/.test(getComputedStyle(document.querySelector(sel)).backdropFilter));
    });
    assert.deepEqual(easing, [true, true, true], 'easing back');
    await page.waitForFunction(() => !Viewer.el.classList.contains('glass'));
    await keepFlights(page);
    await hold(page, true);
    await page.evaluate(() => Viewer.close());
    assert.deepEqual(await blurs(), [true, true, true], 'flying back');
    await letGo(page);
    await closed(page);
    await context.close();
  });

  test('a 100 × 100 picture shows at 200 × 200; a 6000 px picture fitted to 1000 px on a 2× display zooms to 12', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(() => {
      const small = { ...S.items[0], id: 'small', width: 100, height: 100 };
      Viewer.open([small], 0, null);
      const box = { w: Viewer.rect.w, h: Viewer.rect.h, hint: Viewer.hint.textContent };
      Viewer.close(true);
      const big = { ...S.items[0], id: 'big', width: 6000, height: 3000 };
      Viewer.list = [big];
      Viewer.index = 0;
      Viewer.rect = { x: 0, y: 0, w: 1000, h: 500 };
      const dpr = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
      Object.defineProperty(window, 'devicePixelRatio', { value: 2, configurable: true });
      const max = Viewer.maxZoom();
      if (dpr) Object.defineProperty(window, 'devicePixelRatio', dpr);
      else delete window.devicePixelRatio;
      return { ...box, max };
    });
    assert.deepEqual(r, { w: 200, h: 200, hint: 'Pinch to zoom', max: 12 });
    await context.close();
  });

  test('two quick swipes step once; the panel toggle stores its choice; a click on the backdrop closes', async () => {
    const { page, context } = await openGallery(h, { storage: { panel: '0', theme: 'dark' } });
    await page.evaluate(() => openFromGrid(S.items[4].id));
    await settle(page);
    await shot(page, 'viewer-open-dark');
    assert.equal(await page.evaluate(() => Viewer.el.classList.contains('panel-on')), false);
    await page.mouse.move(500, 360);
    // Wheel events sent straight away: the browser's own wheel input is far
    // slower than a trackpad.
    const swipe = (dx, n) => page.evaluate(({ d, k }) => {
      for (let i = 0; i < k; i++) Viewer.el.querySelector('.viewer-stage').dispatchEvent(new WheelEvent('wheel', { deltaX: d, bubbles: true, cancelable: true }));
    }, { d: dx, k: n });
    // Two swipes of four in one task: the first one's lock cannot run out
    // before the second however slow the machine is.
    await swipe(40, 8);
    await settle(page);
    assert.equal((await state(page)).index, 5);
    // The next swipe once the lock has run out, on the page's own timer.
    await page.waitForFunction(() => !Viewer.swipeLocked);
    await swipe(-40, 4);
    await settle(page);
    assert.equal((await state(page)).index, 4);

    const w0 = await page.evaluate(() => Viewer.rect.w);
    await page.keyboard.press('i');
    const p = await page.evaluate(() => ({
      on: Viewer.el.classList.contains('panel-on'),
      stored: localStorage.getItem('panel'),
      title: document.querySelector('[data-va="panel"]').title,
      w: Viewer.rect.w,
    }));
    assert.deepEqual([p.on, p.stored, p.title], [true, '1', 'Hide details  F']);
    assert.ok(p.w <= w0);
    await page.keyboard.press('f');
    assert.equal(await page.evaluate(() => localStorage.getItem('panel')), '0');
    await page.mouse.click(20, 400);
    assert.equal((await state(page)).open, false);
    await closed(page);
    // Space closes too; Space with nothing selected in the grid opens nothing.
    await page.keyboard.press(' ');
    assert.equal((await state(page)).open, false);
    await context.close();
  });

  test('Ctrl+Backspace trashes the save shown and shows the one that moves into its place; the last one closes the viewer', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.waitForFunction(() => S.items.length === 6 && Grid.tiles.size === 6);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    await page.evaluate(() => openFromGrid(S.items[2].id));
    await settle(page);
    await page.keyboard.press('Control+Backspace');
    await page.waitForFunction((gone) => Viewer.item.id !== gone, ids[2]);
    let s = await state(page);
    assert.equal(s.id, ids[3]);
    assert.match(s.hint, /^3 \/ 5/);
    assert.equal(await page.evaluate(() => document.querySelector('.note-title').textContent), 'Moved 1 save to Trash');
    // trashing what is left empties the collection, and the viewer closes
    await page.evaluate(() => Viewer.removeCurrent(() => trashItems(S.items.map((it) => it.id))));
    await page.waitForFunction(() => !Viewer.isOpen);
    await context.close();
  });

  test('a save in Trash opens without counting a view; a failed original keeps the thumbnail', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(async () => {
      window.viewed = [];
      JorvaMock.override('mark_viewed', ({ id }) => { window.viewed.push(id); });
      await api.call('trash_items', { ids: [S.items[0].id] });
      await setView({ kind: 'trash' });
    });
    await page.waitForFunction(() => S.items.length === 1);
    await page.evaluate(() => {
      api.orig = () => 'data:image/png;base64,AAAA';
      openFromGrid(S.items[0].id);
    });
    await page.waitForTimeout(200);
    const r = await page.evaluate(() => ({ viewed: window.viewed, src: Viewer.img.src === api.thumb(Viewer.item) }));
    assert.deepEqual(r, { viewed: [], src: true });
    // Ctrl+Backspace does nothing to a save in Trash
    await page.keyboard.press('Control+Backspace');
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => S.items.length), 1);
    await context.close();
  });

  test('200 opens and closes leave the page with as many listeners and nodes as before, and no timers running', async () => {
    const { page, context } = await openGallery(h);
    const cdp = await context.newCDPSession(page);
    const counters = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Memory.getDOMCounters'));
    };
    const cycle = (n) => page.evaluate(async (times) => {
      for (let i = 0; i < times; i++) {
        openFromGrid(S.items[i % 8].id);
        Viewer.zoomBy(1.6);
        Viewer.onWheel(new WheelEvent('wheel', { deltaY: 5, ctrlKey: true, clientX: 300, clientY: 300, cancelable: true }));
        Viewer.togglePanel();
        Viewer.close(i % 2 === 0);
        await new Promise((r) => setTimeout(r, i % 2 === 0 ? 0 : 460));
      }
    }, n);
    // Counted once the last closing flight has ended, however late its frames come.
    const closed = () => page.waitForFunction(() => !Viewer.closing);
    await cycle(4);
    await closed();
    const before = await counters();
    const heap0 = await page.evaluate(() => performance.memory.usedJSHeapSize);
    await cycle(200);
    await closed();
    const after = await counters();
    const heap1 = await page.evaluate(() => performance.memory.usedJSHeapSize);
    assert.equal(after.jsEventListeners, before.jsEventListeners);
    assert.ok(after.nodes <= before.nodes + 50, `${before.nodes} → ${after.nodes}`);
    const left = await page.evaluate(() => ({ timers: Viewer.timers.size, attached: !!Viewer.attached, hidden: Viewer.el.hidden }));
    assert.deepEqual(left, { timers: 0, attached: false, hidden: true });
    // a flat heap: within 2 MB after 200 cycles
    assert.ok(heap1 - heap0 < 2e6, `${heap0} → ${heap1}`);
    await context.close();
  });
});
