// The cover flow on the mock in Chromium: drawing, keys, pointer, wheel and
// drag, what is visible and clickable, the stored front cover, the ambient
// wash (drawn, never read back), opening with its flight, reduced motion,
// the empty tab, and screenshots of the shelf and the cover flow.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The mock's two collections, then n new top-level ones (the mock lists them
// in the order made), each holding three saves; then the Collections tab.
async function withCollections(page, n) {
  await page.evaluate(async (count) => {
    const items = S.items.slice();
    for (let k = 0; k < count; k++) {
      const id = await api.call('create_collection', { name: 'Shelf ' + (k + 1) });
      const ids = [0, 1, 2].map((j) => items[(k * 3 + j) % items.length].id);
      await api.call('add_to_collection', { id, itemIds: ids });
    }
    await refreshMeta();
    await setView({ kind: 'collections' });
  }, n);
  await page.waitForSelector('.cf-card');
  await settled(page);
}
// The spring runs in frame steps of at most 33 ms, so on a busy machine that
// draws two frames a second it takes far longer than the usual 30 s wait.
const settled = (page) => page.waitForFunction(() => !Coverflow.raf, null, { timeout: 180000 });
const state = (page) => page.evaluate(() => ({
  target: Coverflow.target,
  pos: Coverflow.pos,
  at: localStorage.getItem('cf-at:default'),
  front: Coverflow.list[Math.round(Coverflow.target)] && Coverflow.list[Math.round(Coverflow.target)].name,
}));
const cardBox = (page, i) => page.locator(`.cf-card[data-i="${i}"]`).boundingBox();

describe('cover flow', () => {
  test('drawn from the top-level collections; keys move it; Enter opens with the flight landing on the cover tile', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 6);
    const drawn = await page.evaluate(() => ({
      names: [...document.querySelectorAll('.cf-name')].map((n) => n.textContent),
      foot: document.querySelector('.cf-title').textContent,
      hint: document.querySelector('.cf-hint').textContent,
      mode: document.body.classList.contains('cf-mode'),
      crumb: document.querySelector('#tabs .crumb').textContent,
    }));
    assert.deepEqual(drawn.names, ['Concepts', 'Web', 'Shelf 1', 'Shelf 2', 'Shelf 3', 'Shelf 4', 'Shelf 5', 'Shelf 6']);
    assert.equal(drawn.foot, 'All collections (8)');
    assert.equal(drawn.hint, 'Use ←→ to browse, click a cover to open.');
    assert.equal(drawn.mode, true);
    assert.equal(drawn.crumb, 'All collections8');

    for (let k = 0; k < 4; k++) await page.keyboard.press('ArrowRight');
    await settled(page);
    const s = await state(page);
    assert.deepEqual([s.target, s.pos, s.front], [4, 4, 'Shelf 3']);
    assert.equal(s.at, String(await page.evaluate(() => Coverflow.list[4].id)));
    await page.keyboard.press('ArrowLeft');
    await settled(page);
    assert.equal((await state(page)).front, 'Shelf 2');

    // A redraw of an unchanged row keeps the same page element.
    assert.equal(await page.evaluate(() => { const el = Coverflow.el; Coverflow.render(); return el === Coverflow.el; }), true);

    // Enter: the flight starts from the card, the collection opens, the flight
    // lands on the tile that shows the cover and goes.
    await page.evaluate(() => { window.__flights = 0; new MutationObserver((m) => { for (const r of m) for (const n of r.addedNodes) if (n.classList && n.classList.contains('cf-flight')) window.__flights++; }).observe(document.body, { childList: true }); });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.name === 'Shelf 2');
    await page.waitForFunction(() => !document.querySelector('.cf-flight') && !Coverflow.opening);
    const after = await page.evaluate(() => {
      const c = S.collections.find((x) => x.name === 'Shelf 2');
      const it = S.items.find((i) => i.id + '.' + i.thumbExt === c.cover);
      return { flights: window.__flights, hidden: Grid.tiles.get(it.id).style.visibility, mode: document.body.classList.contains('cf-mode') };
    });
    assert.deepEqual(after, { flights: 1, hidden: '', mode: false });

    // Back on the tab, the stored cover is in front.
    await page.evaluate(() => setView({ kind: 'collections' }));
    await page.waitForSelector('.cf-card');
    assert.equal((await state(page)).front, 'Shelf 2');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('pointer: a side cover comes to the front, the front one opens; a 5 px move is still a click; drags spring back inside the row', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 3);
    const one = await cardBox(page, 1);
    await page.mouse.click(one.x + one.width / 2, one.y + one.height / 2);
    await settled(page);
    assert.equal((await state(page)).target, 1);
    assert.equal(await page.evaluate(() => S.view.kind), 'collections');

    // Press on cover 2, move 5 px, release: a click, so it comes to the front.
    const two = await cardBox(page, 2);
    await page.mouse.move(two.x + two.width / 2, two.y + two.height / 2);
    await page.mouse.down();
    await page.mouse.move(two.x + two.width / 2 + 5, two.y + two.height / 2);
    await page.mouse.up();
    await settled(page);
    assert.equal((await state(page)).target, 2);

    // A long drag to the left past the last cover: pulled at most 0.4 past it,
    // then back to the last one; the click after the drag does nothing.
    const W = await page.evaluate(() => Coverflow.W);
    const mid = await page.evaluate(() => [innerWidth / 2, innerHeight / 2]);
    await page.mouse.move(mid[0], mid[1]);
    await page.mouse.down();
    await page.mouse.move(mid[0] - 40, mid[1], { steps: 4 });
    await page.mouse.move(mid[0] - W * 6, mid[1], { steps: 4 });
    assert.equal(await page.evaluate(() => Coverflow.pos), 5 - 0.6);
    await page.mouse.up();
    await settled(page);
    const s = await state(page);
    assert.deepEqual([s.target, s.pos, await page.evaluate(() => S.view.kind)], [4, 4, 'collections']);

    // A click on the front cover opens it.
    const front = await cardBox(page, 4);
    await page.mouse.click(front.x + front.width / 2, front.y + front.height / 2);
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.name === 'Shelf 3');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('wheel: 40 and 40 within 160 ms move by one; 40, a pause, 40 do not', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 2);
    // Wheel events of dx, `gap` ms apart inside one turn of the page, so a busy
    // machine cannot stretch the gap past the 160 ms window.
    const wheels = (dxs, gap = 0) => page.evaluate(([ds, g]) => ds.map((d, i) => {
      if (i) for (const t = performance.now(); performance.now() - t < g;);
      const ev = new WheelEvent('wheel', { deltaX: d, deltaY: 0, bubbles: true, cancelable: true });
      document.querySelector('.cf-stage').dispatchEvent(ev);
      return ev.defaultPrevented;
    }), [dxs, gap]);
    assert.deepEqual(await wheels([40, 40], 50), [true, true]);
    await settled(page);
    assert.equal((await state(page)).target, 1);
    await wheels([40]);
    // The pause: the 160 ms window has closed and the sum is forgotten.
    await page.waitForFunction(() => Coverflow.acc === 0);
    await wheels([40]);
    assert.equal((await state(page)).target, 1);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('three covers each side are seen; the fourth is invisible and takes no clicks, nor one 3.6 away', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 6);
    const look = (i) => page.evaluate((k) => {
      const st = document.querySelector(`.cf-card[data-i="${k}"]`).style;
      return { opacity: st.opacity, events: st.pointerEvents, z: st.zIndex, off: st.getPropertyValue('--off') };
    }, i);
    assert.deepEqual(await look(0), { opacity: '1', events: '', z: '1000', off: '0.000' });
    assert.deepEqual(await look(3), { opacity: '1', events: '', z: '970', off: '1.000' });
    assert.deepEqual(await look(4), { opacity: '0', events: 'none', z: '960', off: '1.000' });
    await page.evaluate(() => { Coverflow.pos = 0.4; Coverflow.layout(); });
    const at36 = await look(4);
    assert.ok(Math.abs(Number(at36.opacity) - 0.4) < 1e-9, at36.opacity);
    assert.equal(at36.events, 'none');
    assert.equal((await look(3)).events, '');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('stepped far along the row and back: the covers near the front are shown with their own pictures and names, the rest are out of the page', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 14);
    // Per card: shown, has its pictures, the picture's address, the name.
    const row = () => page.evaluate(() => Coverflow.cards.map((card, i) => {
      const c = Coverflow.list[i];
      const img = card.querySelector('.cf-img');
      return {
        i,
        shown: getComputedStyle(card).display !== 'none',
        pics: card.querySelectorAll('.cf-img, .cf-blur').length,
        right: card.dataset.col === String(c.id) && card.querySelector('.cf-name').textContent === c.name
          && (!img || img.getAttribute('src') === api.cover(c.cover)),
        cover: !!c.cover,
      };
    }));
    const check = async (front) => {
      const cards = await row();
      assert.equal(cards.length, 16);
      for (const c of cards) {
        const a = Math.abs(c.i - front);
        assert.deepEqual([c.i, c.shown, c.pics, c.right], [c.i, a < 4.5, c.cover && a < 6.5 ? 2 : 0, true]);
      }
      // The cover in the middle of the stage is the front one, with its name.
      const hit = await page.evaluate(() => {
        const r = document.querySelector('.cf-stage').getBoundingClientRect();
        const card = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest('.cf-card');
        return [Number(card.dataset.i), card.querySelector('.cf-name').textContent];
      });
      assert.deepEqual(hit, [front, await page.evaluate((k) => Coverflow.list[k].name, front)]);
    };
    await check(0);
    for (let k = 0; k < 12; k++) await page.keyboard.press('ArrowRight');
    await settled(page);
    await check(12);
    await page.evaluate(() => Coverflow.go(2));
    await settled(page);
    await check(2);
    // Opening the front cover after the trip opens that collection.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.name === 'Shelf 1');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a stored cover that was deleted starts at the first; with one collection no hint and the keys keep it', async () => {
    const { page, context, errors } = await openGallery(h, { storage: { 'cf-at': '999' } });
    await page.evaluate(async () => { await api.call('delete_collection', { id: 2 }); await refreshMeta(); await setView({ kind: 'collections' }); });
    await page.waitForSelector('.cf-card');
    assert.equal((await state(page)).target, 0);
    assert.equal(await page.evaluate(() => !!document.querySelector('.cf-hint')), false);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    await settled(page);
    assert.equal((await state(page)).target, 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('no collections: the empty folder, the heading and the button; no footer', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async () => {
      await api.call('delete_collection', { id: 1 });
      await api.call('delete_collection', { id: 2 });
      await refreshMeta();
      await setView({ kind: 'collections' });
    });
    await page.waitForSelector('.cf-empty');
    const empty = await page.evaluate(() => ({
      art: !!document.querySelector('.cf-empty .ef'),
      h2: document.querySelector('.cf-empty h2').textContent,
      p: document.querySelector('.cf-empty p').textContent,
      button: document.querySelector('.cf-empty .cf-create').textContent,
      foot: document.querySelector('.cf-foot').hidden,
    }));
    assert.deepEqual(empty, {
      art: true,
      h2: 'Let’s get organized',
      p: 'Gather saves that belong together. One save can live in several collections.',
      button: 'Create collection',
      foot: true,
    });
    await shot(page, 'coverflow-empty');
    await page.click('.cf-empty .cf-create');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Create collection');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the ambient wash is drawn in the light theme, never read back, and not shown in the dark theme', async () => {
    const init = () => {
      window.__reads = 0;
      const real = CanvasRenderingContext2D.prototype.getImageData;
      CanvasRenderingContext2D.prototype.getImageData = function (...a) { window.__reads++; return real.apply(this, a); };
    };
    const { page, context, errors } = await openGallery(h, { init });
    await withCollections(page, 3);
    await page.waitForFunction(() => document.querySelectorAll('.cf-amb.on').length === 1);
    // Web has no cover: the wash fades out; Shelf 1 has one: it comes back.
    await page.keyboard.press('ArrowRight');
    await settled(page);
    await page.waitForFunction(() => Coverflow.ambAt === Coverflow.list[1].id && !document.querySelector('.cf-amb.on'));
    await page.keyboard.press('ArrowRight');
    await settled(page);
    await page.waitForFunction(() => Coverflow.ambAt === Coverflow.list[2].id && document.querySelectorAll('.cf-amb.on').length === 1);
    assert.equal(await page.evaluate(() => window.__reads), 0);
    await shot(page, 'coverflow-light');

    await page.click('#btn-theme');
    await page.keyboard.press('ArrowRight');
    await settled(page);
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.cf-amb')).display), 'none');
    await shot(page, 'coverflow-dark');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the wash follows the cover nearest the row on every layout, also in a fast spin, and changes only when that cover changes', async () => {
    const { page, context, errors } = await openGallery(h);
    await withCollections(page, 6);
    const r = await page.evaluate(() => {
      // Every change of wash clears the canvas it fades in.
      let changes = 0;
      const clear = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function (...a) {
        if (this.canvas.classList.contains('cf-amb')) changes++;
        return clear.apply(this, a);
      };
      const CF = Coverflow;
      const seen = [];
      // A spin towards the last cover, far ahead of the row; the frames are laid out by hand.
      CF.stop();
      CF.target = CF.list.length - 1;
      for (const p of [0.2, 0.4, 1.3, 1.45, 2.6, 3.2, 3.4]) {
        CF.pos = p;
        CF.layout();
        seen.push(CF.list.findIndex((c) => c.id === CF.ambAt));
      }
      CanvasRenderingContext2D.prototype.clearRect = clear;
      return { seen, changes };
    });
    assert.deepEqual(r.seen, [0, 0, 1, 1, 3, 3, 3]);
    assert.equal(r.changes, 2);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('with reduced motion, opening goes straight to the collection', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await withCollections(page, 1);
    await page.evaluate(() => { window.__flew = false; new MutationObserver(() => { if (document.querySelector('.cf-flight')) window.__flew = true; }).observe(document.body, { childList: true }); });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collection');
    assert.equal(await page.evaluate(() => window.__flew), false);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('screenshots', () => {
  for (const scheme of ['light', 'dark']) {
    test(`the shelf, ${scheme}`, async () => {
      const { page, context, errors } = await openGallery(h, { storage: { theme: scheme } });
      await page.evaluate(async () => {
        const items = S.items.slice();
        for (let k = 0; k < 5; k++) {
          const id = await api.call('create_collection', { name: ['Posters', 'Type', 'Packaging', 'Greys', 'Blue hour'][k] });
          await api.call('add_to_collection', { id, itemIds: [items[10 + k * 2].id, items[11 + k * 2].id] });
        }
        await refreshAll();
      });
      await page.waitForFunction(() => document.querySelectorAll('.shelf .folder-card').length === 7);
      await page.waitForTimeout(900);
      await page.hover('.shelf [data-col="1"]');
      await page.waitForTimeout(700);
      await shot(page, `shelf-${scheme}`);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
