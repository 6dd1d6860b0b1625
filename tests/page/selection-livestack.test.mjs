// The live drag stack in Chromium: where cards start, the badge, the squeeze
// over a target, and that a release always removes the pile.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

describe('LiveStack', () => {
  test('cards start over the tiles they lift off, or at 70 % under the pointer; the badge counts every dragged save', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(() => {
      const srcs = S.items.slice(0, 3).map((it) => api.thumb(it));
      const st = new LiveStack({ srcs, count: 12, w: 120, h: 90, x: 400, y: 300, grab: { x: 10, y: -5 },
        from: [{ x: 100, y: 120, s: 0.5 }, { x: 200, y: 220, s: 0.5 }, { x: 300, y: 320, s: 0.5 }] });
      // before any frame: each card's visual centre is on its from point
      const centres = st.cards.map((c) => {
        const b = c.el.getBoundingClientRect();
        return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];
      });
      const out = {
        cards: st.el.querySelectorAll('.ls-card').length,
        badge: st.el.querySelector('.n').textContent,
        badgeOnTop: st.cards[2].el.contains(st.el.querySelector('.n')),
        pointer: getComputedStyle(st.el).pointerEvents,
        z: getComputedStyle(st.el).zIndex,
        centres,
        scales: st.cards.map((c) => c.s),
      };
      st.destroy();
      const plain = new LiveStack({ srcs: [null], count: 1, w: 100, h: 100, x: 50, y: 60 });
      out.plain = { s: plain.cards[0].s, x: plain.cards[0].x, y: plain.cards[0].y, blank: plain.cards[0].el.classList.contains('blank'), badge: !!plain.el.querySelector('.n') };
      plain.destroy();
      out.left = document.querySelectorAll('.live-stack').length;
      return out;
    });
    assert.equal(r.cards, 3);
    assert.equal(r.badge, '12');
    assert.equal(r.badgeOnTop, true);
    assert.equal(r.pointer, 'none');
    assert.equal(r.z, '120');
    assert.deepEqual(r.scales, [0.5, 0.5, 0.5]);
    // the rotations of the first frame are tiny; the centres sit within a pixel or two
    [[100, 120], [200, 220], [300, 320]].forEach(([x, y], i) => {
      assert.ok(Math.abs(r.centres[i][0] - x) <= 2 && Math.abs(r.centres[i][1] - y) <= 2, JSON.stringify(r.centres));
    });
    assert.deepEqual(r.plain, { s: 0.7, x: 50, y: 60, blank: true, badge: false });
    assert.equal(r.left, 0);
    await context.close();
  });

  test('the count badge is drawn whole where it sticks out of the top card\'s corner, while the picture keeps its rounded crop', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(async () => {
      const st = new LiveStack({ srcs: S.items.slice(0, 3).map((it) => api.thumb(it)), count: 12, w: 160, h: 120, x: 500, y: 360 });
      const badge = st.el.querySelector('.n');
      const card = st.cards[2].el;
      // How much of the badge the page draws, after every clip of its ancestors.
      const seen = await new Promise((done) => {
        const io = new IntersectionObserver(([e]) => { io.disconnect(); done(e.intersectionRatio); });
        io.observe(badge);
      });
      const b = badge.getBoundingClientRect();
      const c = card.getBoundingClientRect();
      const out = {
        seen, text: badge.textContent, size: [badge.offsetWidth, badge.offsetHeight],
        outside: [Math.round(b.right - c.right), Math.round(c.top - b.top)],
        crop: getComputedStyle(card.querySelector('i')).borderTopLeftRadius,
      };
      st.destroy();
      return out;
    });
    assert.ok(r.seen > 0.99, JSON.stringify(r));
    assert.equal(r.text, '12');
    assert.equal(r.size[1], 24);
    assert.ok(r.size[0] >= 24);
    assert.ok(r.outside[0] > 3 && r.outside[1] > 3, JSON.stringify(r));
    assert.equal(r.crop, '9px');
    await context.close();
  });

  test('over a target the pile closes up and shrinks to 92 % less 3 % per depth; release flies, fades and goes', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(async () => {
      const wait = (ms) => new Promise((res) => setTimeout(res, ms));
      const st = new LiveStack({ srcs: [null, null], count: 2, w: 100, h: 100, x: 300, y: 300 });
      st.setHover(true);
      // The squeeze eases in frame by frame; a busy machine draws fewer frames,
      // so wait for it to come to rest rather than for a fixed time.
      const target = [0.89, 0.92];
      for (let t = 0; t < 10000 && st.cards.some((c, i) => Math.abs(c.s - target[i]) > 0.0005); t += 100) await wait(100);
      const hovered = st.cards.map((c) => Math.round(c.s * 1000) / 1000);
      const gap = Math.hypot(st.cards[0].x - st.cards[1].x, st.cards[0].y - st.cards[1].y);
      const t0 = performance.now();
      await st.release({ x: 600, y: 100, s: 0.3 });
      const took = performance.now() - t0;
      return { hovered, gap, took, gone: !st.el.isConnected, top: [st.cards[1].x, st.cards[1].y] };
    });
    assert.deepEqual(r.hovered, [0.89, 0.92]);
    // the fanned offset (−6, 4) squeezed by 0.35
    assert.ok(Math.abs(r.gap - Math.hypot(6, 4) * 0.35) < 0.3, String(r.gap));
    assert.equal(r.gone, true);
    // It flies for its 320 ms at least, and never waits on for good.
    assert.ok(r.took >= 300 && r.took < 5000, String(r.took));
    await context.close();
  });

  test('a pile released while its animations stand still (a hidden window) is removed 440 ms later, 540 ms for "late"', async () => {
    // The page's clock stands still and moves only as the test moves it, so
    // the removal is timed on it however slow the machine is.
    const { page, context } = await openGallery(h);
    await page.clock.install();
    for (let ahead = 1000; ; ahead *= 2) {
      const at = await page.evaluate((ms) => Date.now() + ms, ahead);
      try { await page.clock.pauseAt(at); break; } catch (e) {
        if (!/past/.test(String(e)) || ahead > 16000) throw e;
      }
    }
    for (const [fade, ms] of [[true, 440], ['late', 540]]) {
      await page.evaluate((fade) => {
        const st = new LiveStack({ srcs: [null], count: 1, w: 80, h: 80, x: 100, y: 100 });
        st.el.animate = () => ({ finished: new Promise(() => {}) });
        st.el.classList.add('probe');
        window.__released = st.release({ fade }).then(() => 'settled');
      }, fade);
      await page.clock.runFor(ms - 20);
      assert.equal(await page.$$eval('.live-stack.probe', (l) => l.length), 1, `${fade}: still there at ${ms - 20} ms`);
      await page.clock.runFor(40);
      assert.equal(await page.$$eval('.live-stack.probe', (l) => l.length), 0, `${fade}: gone at ${ms + 20} ms`);
      assert.equal(await page.evaluate(() => window.__released), 'settled');
    }
    await context.close();
  });
});
