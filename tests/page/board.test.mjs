// The whiteboard in Chromium, on the mock: a board drawn from its pictures and
// document, connectors that hold their ends, zoom steps, undo and redo, batched
// and coalesced saving, the read-only board whose document could not be read.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { centreSteady, clickSteady, waitSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// A document with one element of every kind, connectors among them; "PIC" is
// replaced by the key of the board's first picture.
const DOC = [
  { id: 'nnote', t: 'note', x: 100, y: 420, w: 200, h: 200, z: 50, text: 'Plan the shoot', color: '#c6e2ff' },
  { id: 'nshape', t: 'shape', shape: 'ellipse', x: 420, y: 440, w: 200, h: 140, z: 51, text: 'Ideas', color: '#1e1e1e', stroke: '#757575', sw: 4 },
  { id: 'nrect', t: 'shape', shape: 'rect', x: 700, y: 600, w: 160, h: 100, z: 52, color: '#f8cd5c', sw: 0, radius: 16 },
  { id: 'ndia', t: 'shape', shape: 'diamond', x: 420, y: 650, w: 160, h: 120, z: 53, strokeMode: 'dashed', stroke: '#e2553b', sw: 4, radius: 8 },
  { id: 'nstamp', t: 'stamp', stamp: 'star', x: 700, y: 440, w: 52, h: 52, z: 54 },
  { id: 'nemoji', t: 'stamp', stamp: '🎉', x: 780, y: 430, w: 72, h: 72, z: 55, rot: 12 },
  { id: 'ntext', t: 'text', x: 100, y: 660, w: 0, h: 0, text: 'Moodboard', z: 56 },
  { id: 'npad', t: 'stack', x: 900, y: 420, w: 240, h: 240, z: 57, color: '#fff1a8' },
  { id: 'nl1', t: 'line', route: 'elbow', a: { k: 'nnote', side: 'e' }, b: { k: 'nshape', side: 'w' }, cap1: 'arrow' },
  { id: 'nl2', t: 'line', route: 'curve', a: { k: 'nshape' }, b: { k: 'PIC' }, cap1: 'triangle', color: '#3e63dd', label: 'see this' },
  { id: 'nl3', t: 'line', a: { k: 'nrect' }, b: { x: 1000, y: 800 }, arrow: true, dash: true, sw: 6 },
];

async function openBoard(opts = {}) {
  const r = await openGallery(h, opts);
  const { page } = r;
  await page.evaluate(async (doc) => {
    const items = await api.call('board_items', { id: 1 });
    const text = JSON.stringify(doc).replace('"PIC"', JSON.stringify('i' + items[0].id));
    await api.call('save_board_doc', { id: 1, doc: text });
    window.__calls = [];
    const real = api.call.bind(api);
    api.call = (cmd, args) => {
      window.__calls.push([cmd, JSON.parse(JSON.stringify(args || {}))]);
      return real(cmd, args);
    };
  }, opts.doc || DOC);
  await page.evaluate(() => setView({ kind: 'board', id: 1, name: 'Spring campaign' }));
  await page.waitForFunction(() => Board.root && document.querySelectorAll('.board .bitem').length === Board.items.length && Board.items.length);
  return r;
}

const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c), cmd);

// The page's clock made to stand still, moving only as the test moves it, so
// a busy machine cannot stretch a quiet time or an answer's delay.
async function pauseClock(page) {
  await page.clock.install();
  for (let ahead = 1000; ; ahead *= 2) {
    const at = await page.evaluate((ms) => Date.now() + ms, ahead);
    try { await page.clock.pauseAt(at); break; } catch (e) {
      if (!/past/.test(String(e)) || ahead > 16000) throw e;
    }
  }
}
const linePath = (page, k) => page.evaluate((key) => document.querySelector(`.bline[data-k="${key}"] .bl-hit`).getAttribute('d'), k);

describe('whiteboard drawing', () => {
  test('a board opens with its pictures and every kind of element, in light and dark', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const { page, context, errors } = await openBoard({ colorScheme });
      const seen = await page.evaluate(() => {
        const el = (k) => Board.els.get(k);
        const css = (k, p) => el(k).style.getPropertyValue(p);
        const first = Board.items[0];
        return {
          body: document.body.classList.contains('board-mode'),
          title: document.querySelector('.btitle').textContent,
          pics: document.querySelectorAll('.bitem img').length,
          thumb: el('i' + first.id).querySelector('img').src === api.thumb(first.item),
          noteColor: css('nnote', '--c'),
          shapeText: css('nshape', '--tc'),
          rectText: css('nrect', '--tc'),
          rectEdge: el('nrect').querySelector('.bshape path').getAttribute('stroke'),
          dashed: !!el('ndia').querySelector('[stroke-dasharray]'),
          padH: Board.node('npad').h,
          textW: Board.node('ntext').w,
          emojiTurn: el('nemoji').style.transform,
          stampDisc: el('nstamp').querySelector('circle').getAttribute('fill'),
          lines: document.querySelectorAll('.bl-lines .bline').length,
          label: document.querySelector('.blabel').textContent,
          nan: /NaN/.test(document.querySelector('.bl-layer').innerHTML),
          zoom: document.querySelector('.bzoom-val').textContent,
        };
      });
      assert.deepEqual(seen, {
        body: true, title: 'Spring campaign', pics: await page.evaluate(() => Board.items.length), thumb: true,
        noteColor: '#c6e2ff', shapeText: '#ffffff', rectText: '#1d1d1b', rectEdge: 'none', dashed: true,
        padH: 275, textW: 0, emojiTurn: 'rotate(12deg)', stampDisc: '#f5b301', lines: 3, label: 'see this', nan: false,
        zoom: seen.zoom,
      });
      // No stored view: the content is fitted, so the label shows a fitted zoom.
      assert.notEqual(seen.zoom, '100%');
      await page.waitForTimeout(500);
      await shot(page, `board-${colorScheme}`);
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  test('a note 100 wide has half the font size and padding; overflowing text shrinks to fit', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(() => {
      const n = Board.node('nnote');
      Object.assign(n, { w: 100, h: 100 });
      Board.drawNode(n);
      const st = Board.els.get('nnote').style;
      const half = [st.getPropertyValue('--fs'), st.getPropertyValue('--np')];
      Object.assign(n, { w: 200, h: 200, text: 'word '.repeat(120) });
      Board.drawNode(n);
      const box = Board.els.get('nnote').querySelector('.btext');
      const shrunk = parseFloat(box.style.fontSize);
      n.text = '';
      Board.drawNode(n);
      return { half, shrunk, cleared: box.style.fontSize };
    });
    assert.deepEqual(r.half, ['9px', '10px']);
    assert.ok(r.shrunk >= 6 && r.shrunk < 18, String(r.shrunk));
    assert.equal(r.cleared, '');
    await context.close();
  });
});

describe('connectors', () => {
  test('held ends follow their elements; an end whose picture is gone keeps its last point', async () => {
    const { page, context } = await openBoard();
    const before = await linePath(page, 'nl1');
    await page.evaluate(() => {
      Board.node('nshape').y += 200;
      Board.renderAll();
    });
    const after = await linePath(page, 'nl1');
    assert.notEqual(after, before);
    // The elbow's last point is 3 outside the shape's west side, at its middle.
    assert.match(after, /L417 710$/);

    const last = await page.evaluate(() => ({ ...Board.node('nl2').b }));
    await page.evaluate(() => {
      Board.items.shift();
      Board.renderAll();
    });
    const kept = await page.evaluate(() => ({
      end: Board.node('nl2').b,
      d: document.querySelector('.bline[data-k="nl2"] .bl-hit').getAttribute('d'),
      nan: /NaN/.test(document.querySelector('.bl-layer').innerHTML + JSON.stringify(Board.nodes)),
    }));
    assert.deepEqual(kept.end, last);
    assert.match(kept.d, new RegExp(`${last.x} ${last.y}$`));
    assert.equal(kept.nan, false);
    await context.close();
  });

  test('an end dropped near a side dot holds that side; away from elements it holds nothing', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(() => {
      Board.zoom = 1;
      Board.pan = { x: 0, y: 0 };
      Board.apply();
      const rr = Board.root.getBoundingClientRect();
      // The east dot of the note lies 12 screen pixels right of its east side.
      const n = Board.node('nnote');
      const x = rr.left + n.x + n.w + 20;
      const y = rr.top + n.y + n.h / 2 + 4;
      Board.showPorts('nnote');
      return {
        near: Board.attachAt(x, y, null, false),
        skip: Board.attachAt(x, y, 'nnote', false),
        empty: Board.attachAt(rr.left + 5, rr.top + 300, null, false),
        inside: Board.attachAt(rr.left + n.x + 60, rr.top + n.y + 60, null, false),
        pinned: Board.attachAt(rr.left + n.x + 50, rr.top + n.y + 100, null, true),
      };
    });
    assert.deepEqual(r, { near: { k: 'nnote', side: 'e' }, skip: null, empty: null, inside: { k: 'nnote' }, pinned: { k: 'nnote', fx: 0.25, fy: 0.5 } });
    await context.close();
  });

  test('restyling writes the route and marks out, drops the legacy fields and keeps the look for new connectors', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(() => {
      Board.selected = new Set(['nl3']);
      Board.setLine({ color: '#e5484d', dash: false });
      return { n: Board.node('nl3'), look: localStorage.getItem('board-line-style') };
    });
    assert.deepEqual(r.n, { id: 'nl3', t: 'line', a: r.n.a, b: { x: 1000, y: 800 }, sw: 6, route: 'straight', cap0: 'none', cap1: 'line', color: '#e5484d' });
    assert.deepEqual(JSON.parse(r.look), { color: '#e5484d' });
    await context.close();
  });
});

describe('view', () => {
  test('zoom steps, limits, fitting and the remembered view', async () => {
    const { page, context } = await openBoard();
    await page.evaluate(() => { Board.zoom = 1; Board.apply(); });
    for (let i = 0; i < 5; i++) await page.click('.bzoom [data-act="zoom-in"]');
    assert.equal(await page.textContent('.bzoom-val'), '305%');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+Equal');
    assert.equal(await page.textContent('.bzoom-val'), '400%');
    for (let i = 0; i < 40; i++) await page.click('.bzoom [data-act="zoom-out"]');
    assert.equal(await page.textContent('.bzoom-val'), '8%');
    await page.keyboard.press('Control+0');
    const fitted = await page.evaluate(() => Board.zoom);
    assert.ok(fitted > 0.08 && fitted <= 1.5);
    // The view is stored on a timer of the page's: its firing is waited for,
    // not a fixed time a busy machine can overrun.
    await page.waitForFunction(() => !Board.viewTimer);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('board:default:1')));
    assert.equal(stored.zoom, fitted);
    // A board opened again takes its stored view as it is.
    await page.evaluate(async () => {
      localStorage.setItem('board:default:1', JSON.stringify({ pan: { x: 11, y: 22 }, zoom: 0.5 }));
      await setView({ kind: 'boards' });
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
    });
    assert.deepEqual(await page.evaluate(() => [Board.pan, Board.zoom, document.querySelector('.bcanvas').style.transform]),
      [{ x: 11, y: 22 }, 0.5, 'translate(11px, 22px) scale(0.5)']);
    await context.close();
  });

  test('ctrl with the wheel zooms about the pointer; the wheel alone pans', async () => {
    const { page, context } = await openBoard();
    await page.evaluate(() => { Board.zoom = 1; Board.pan = { x: 0, y: 0 }; Board.apply(); });
    await page.mouse.move(500, 400);
    const under = await page.evaluate(() => Board.toCanvas(500, 400));
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -50);
    await page.keyboard.up('Control');
    // The wheel event may reach the page after the call returns.
    await page.waitForFunction(() => Board.zoom !== 1);
    const r = await page.evaluate(() => ({ zoom: Board.zoom, still: Board.toCanvas(500, 400), pan: { ...Board.pan } }));
    assert.ok(Math.abs(r.zoom - Math.exp(0.5)) < 1e-6);
    assert.ok(Math.abs(r.still.x - under.x) < 1e-6 && Math.abs(r.still.y - under.y) < 1e-6);
    await page.mouse.wheel(30, 40);
    await page.waitForFunction((p) => Board.pan.x !== p.x || Board.pan.y !== p.y, r.pan);
    const pan = await page.evaluate(() => Board.pan);
    assert.deepEqual([Math.round(pan.x - r.pan.x), Math.round(pan.y - r.pan.y)], [-30, -40]);
    await context.close();
  });
});

describe('a whiteboard card\'s menu', () => {
  test('"Fit to screen" opens that board fitted to the window, every element in view', async () => {
    const { page, context, errors } = await openBoard();
    // Stored far off, at the largest zoom: as opened, nothing would show.
    await page.evaluate(async () => {
      await setView({ kind: 'boards' });
      localStorage.setItem('board:default:1', JSON.stringify({ pan: { x: 9000, y: 9000 }, zoom: 4 }));
    });
    const card = await centreSteady(page, '#view [data-board="1"]');
    await page.mouse.click(card.x, card.y, { button: 'right' });
    await clickSteady(page, '#menu:not([hidden]) .menu-item:has-text("Fit to screen")');
    await page.waitForFunction(() => S.view.kind === 'board' && S.view.id === 1 && Board.root && Board.loadedId === 1
      && document.querySelectorAll('.board .bitem').length === Board.items.length);
    await waitSteady(page, '.board');
    await page.waitForFunction(() => !Board.canvas.getAnimations().some((a) => a.playState === 'running'));
    const out = await page.evaluate(() => {
      const view = Board.root.getBoundingClientRect();
      const inView = (r) => r.left >= view.left - 1 && r.top >= view.top - 1 && r.right <= view.right + 1 && r.bottom <= view.bottom + 1;
      const els = [...document.querySelectorAll('.board .bitem'), ...Board.els.values()];
      return { n: els.length, out: els.filter((el) => !inView(el.getBoundingClientRect())).map((el) => el.dataset.k || el.className) };
    });
    assert.ok(out.n > 5, `${out.n} elements drawn`);
    assert.deepEqual(out.out, []);
    assert.ok(await page.evaluate(() => Board.zoom < 4));
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('undo and redo', () => {
  test('steps restore the document and pictures; 81 steps keep 80; a new step empties redo', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(async () => {
      const disabled = () => ['undo', 'redo'].map((a) => document.querySelector(`[data-act="${a}"]`).disabled);
      const start = disabled();
      Board.remember();
      Board.node('nnote').color = '#ffd6e0';
      const pic = Board.items[1];
      const x0 = pic.x;
      pic.x += 500;
      Board.renderAll();
      document.querySelector('[data-act="undo"]').click();
      const undone = [Board.node('nnote').color, Board.items[1].x === x0, disabled()];
      document.querySelector('[data-act="redo"]').click();
      const redone = [Board.node('nnote').color, Board.items[1].x === x0 + 500, disabled()];
      for (let i = 0; i < 81; i++) Board.remember();
      const depth = Board.undoStack.length;
      Board.undo();
      Board.remember();
      return { start, undone, redone, depth, redo: Board.redoStack.length };
    });
    assert.deepEqual(r, {
      start: [true, true],
      undone: ['#c6e2ff', true, [true, false]],
      redone: ['#ffd6e0', true, [false, true]],
      depth: 80,
      redo: 0,
    });
    await context.close();
  });

  test('undoing past a picture added later takes it off the board', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(async () => {
      Board.remember();
      const before = Board.items.map((b) => b.id);
      const all = await api.call('list_items', { query: { view: 'all', sort: 'newest' } });
      // Placed as the library panel places it: a picture that only appears is not one the page made.
      await Board.addImages([all[all.length - 1].id]);
      const added = Board.items.map((b) => b.id).filter((id) => !before.includes(id));
      await page_wait();
      Board.undo();
      return { added, left: Board.items.map((b) => b.id), before };
      function page_wait() { return new Promise((res) => setTimeout(res, 10)); }
    });
    assert.deepEqual(r.left, r.before);
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'remove_board_items'));
    assert.deepEqual((await calls(page, 'remove_board_items')).map((c) => c[1].ids), [r.added]);
    await context.close();
  });
});

describe('saving', () => {
  test('three moved pictures go in one update 250 ms after the last change', async () => {
    const { page, context } = await openBoard();
    await pauseClock(page);
    await page.evaluate(() => {
      for (const b of Board.items.slice(0, 3)) {
        b.x += 10;
        Board.queueSave(b);
      }
    });
    await page.clock.runFor(150);
    assert.equal((await calls(page, 'update_board_items')).length, 0);
    await page.clock.runFor(90);
    assert.equal((await calls(page, 'update_board_items')).length, 0);
    await page.clock.runFor(20);
    const sent = await calls(page, 'update_board_items');
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0][1].updates.map((u) => Object.keys(u)), Array(3).fill(['id', 'x', 'y', 'w', 'z', 'r']));
    await context.close();
  });

  test('the stored document holds only element keys, never what drawing works out', async () => {
    const { page, context } = await openBoard();
    const keys = await page.evaluate(async () => {
      Board.setSel(['nl2']);
      Board.node('nnote').text = 'changed';
      Board.saveDoc();
      Board.saveDocNow();
      await Board.teardown();
      const sent = window.__calls.filter((c) => c[0] === 'save_board_doc').pop();
      return JSON.parse(sent[1].doc).flatMap((n) => Object.keys(n)).filter((k) => k.startsWith('_'));
    });
    assert.deepEqual(keys, []);
    await context.close();
  });

  test('one document save per board in flight; edits made meanwhile land in the next, newest last', async () => {
    const { page, context } = await openBoard();
    await pauseClock(page);
    await page.evaluate(() => {
      window.__saved = { log: [], most: 0 };
      let inFlight = 0;
      JorvaMock.override('save_board_doc', async ({ doc }) => {
        inFlight++;
        window.__saved.most = Math.max(window.__saved.most, inFlight);
        await new Promise((res) => setTimeout(res, 600));
        window.__saved.log.push(JSON.parse(doc).find((n) => n.id === 'nnote').text);
        inFlight--;
      });
      window.__edit = (t) => { Board.node('nnote').text = t; Board.saveDoc(); };
      window.__edit('one');
    });
    await page.clock.runFor(450); // the first save is on its way
    await page.evaluate(() => window.__edit('two'));
    await page.clock.runFor(450); // a second save is due while the first is in flight
    const done = page.evaluate(async () => {
      window.__edit('three');
      Board.saveDocNow();
      await Board.teardown();
      return window.__saved;
    });
    await page.clock.runFor(3000);
    // teardown waited for the last save: "three" was written after "one".
    assert.deepEqual(await done, { log: ['one', 'three'], most: 1 });
    await context.close();
  });

  test('two failing saves show one notice; "Try again" sends the document', async () => {
    const { page, context } = await openBoard();
    await page.evaluate(() => {
      window.__fail = true;
      JorvaMock.override('save_board_doc', () => { if (window.__fail) throw new Error('No space left on device (os error 28)'); });
      Board.saveDoc();
      Board.saveDocNow();
    });
    await page.waitForFunction(() => document.querySelectorAll('.note').length === 1);
    await page.evaluate(async () => { Board.saveDoc(); await Board.saveDocNow(); });
    await page.waitForTimeout(100);
    assert.equal(await page.locator('.note').count(), 1);
    assert.match(await page.textContent('.note'), /Couldn’t save your changes.*Try again/s);
    await page.evaluate(() => { window.__fail = false; });
    await page.click('.note button:has-text("Try again")');
    await page.waitForFunction(() => !Board.docDirty && !Board.saveErr);
    await context.close();
  });
});

describe('a document that cannot be read', () => {
  test('a failed read opens the board read-only and never sends a save for it', async () => {
    const init = () => {
      window.__mockReady = (m) => m.override('board_doc', () => { throw new Error('database is locked'); });
    };
    const { page, context } = await openBoard({ init });
    const r = await page.evaluate(async () => {
      Board.nodes.push({ id: 'nnew', t: 'note', x: 0, y: 0, w: 200, h: 200, z: 1 });
      Board.saveDoc();
      await Board.saveDocNow();
      return {
        card: document.querySelector('.berror').textContent,
        readonly: Board.root.classList.contains('readonly'),
        sent: window.__calls.filter((c) => c[0] === 'save_board_doc').length,
      };
    });
    assert.deepEqual(r, {
      card: 'Couldn’t read this whiteboardIts notes, shapes and lines are kept as they are. Close it and open it again.',
      readonly: true,
      sent: 0,
    });
    // A later read that succeeds lifts it.
    await page.evaluate(async () => {
      JorvaMock.override('board_doc', null);
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
    });
    assert.deepEqual(await page.evaluate(() => [Board.readOnly, !!document.querySelector('.berror'), Board.nodes.length > 5]), [false, false, true]);
    await context.close();
  });

  test('a read-only board takes no edit from tools, keys, drags, the bar or the menu; pictures can still be placed', async () => {
    const init = () => {
      window.__mockReady = (m) => m.override('board_doc', () => { throw new Error('database is locked'); });
    };
    const { page, context, errors } = await openBoard({ init });
    // Window points of the first picture's centre and of empty canvas below everything.
    const spots = await page.evaluate(() => {
      const r = Board.rect();
      const b = Board.boxOf('i' + Board.items[0].id);
      const scr = (x, y) => ({ x: r.left + Board.pan.x + x * Board.zoom, y: r.top + Board.pan.y + y * Board.zoom });
      let low = 0;
      for (const it of Board.items) low = Math.max(low, Board.boxOf('i' + it.id).y + Board.boxOf('i' + it.id).h);
      Board.pan.y -= Math.max(0, Board.pan.y + low * Board.zoom + 200 - r.height);
      Board.apply(false);
      return { pic: scr(b.x + b.w / 2, b.y + b.h / 2), empty: { x: r.left + r.width / 2, y: r.top + r.height - 140 } };
    });
    const state = () => page.evaluate(() => ({
      nodes: Board.nodes.length,
      items: Board.items.map((b) => [b.id, b.x, b.y, b.w, b.r]),
      dirty: Board.docDirty,
      undo: Board.undoStack.length,
      editing: !!Board.editingEl(),
    }));
    const before = await state();
    // Tools: the note, text and stamp letters and the toolbar's shapes, then a press on the canvas.
    for (const key of ['s', 't', 'e', 'r', 'l']) {
      await page.keyboard.press(key);
      await page.mouse.click(spots.empty.x, spots.empty.y);
    }
    await page.click('.btools [data-tool="shape"]');
    assert.equal(await page.locator('.bpop').count(), 0);
    await page.mouse.click(spots.empty.x, spots.empty.y);
    assert.equal(await page.evaluate(() => Board.tool), 'select');
    // A double-click on empty canvas writes no text.
    await page.mouse.dblclick(spots.empty.x, spots.empty.y);
    // The picture: selected by a press, but neither moved nor turned, duplicated or deleted.
    await page.mouse.move(spots.pic.x, spots.pic.y);
    await page.mouse.down();
    await page.mouse.move(spots.pic.x + 120, spots.pic.y + 80, { steps: 4 });
    await page.mouse.up();
    const picKey = await page.evaluate(() => 'i' + Board.items[0].id);
    assert.deepEqual(await page.evaluate(() => [...Board.selected]), [picKey]);
    assert.deepEqual(await page.evaluate(() => ['turnable', 'single', 'roundable'].filter((c) => document.querySelector('.bsel').classList.contains(c))), []);
    await page.keyboard.press('Control+d');
    await page.keyboard.press('Backspace');
    // The bar offers only export and copy; the menu only opening and showing in Files.
    await page.waitForSelector('.bctx:not(.out)');
    assert.deepEqual(await page.$$eval('.bctx button', (bs) => bs.map((b) => b.dataset.c)), ['export', 'copy']);
    await shot(page, 'board-readonly');
    await page.mouse.click(spots.pic.x, spots.pic.y, { button: 'right' });
    assert.deepEqual(await page.$$eval('#menu .menu-item .menu-label', (l) => l.map((e) => e.textContent.trim())), ['Open', 'Show in Files']);
    await page.keyboard.press('Escape');
    assert.deepEqual(await state(), before);
    assert.equal((await calls(page, 'remove_board_items')).length, 0);
    assert.equal((await calls(page, 'add_to_board')).length, 0);
    // Placing a save still works: the picture is stored natively.
    const placed = await page.evaluate(async () => {
      const on = new Set(Board.items.map((b) => b.item.id));
      const free = (await api.call('list_items', { query: { view: 'all', sort: 'newest' } })).find((it) => !on.has(it.id));
      const n = Board.items.length;
      await Board.addImages([free.id]);
      return Board.items.length - n;
    });
    assert.equal(placed, 1);
    assert.equal((await calls(page, 'save_board_doc')).length, 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('text that does not parse is kept aside before the next save replaces it', async () => {
    const { page, context } = await openGallery(h);
    const r = await page.evaluate(async () => {
      await api.call('save_board_doc', { id: 1, doc: '[{"id":"n1", broken' });
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
      const kept = localStorage.getItem('board-doc-backup:1');
      Board.nodes.push({ id: 'nfresh', t: 'note', x: 0, y: 0, w: 200, h: 200, z: 1 });
      Board.saveDoc();
      await Board.saveDocNow();
      return { kept, stored: await api.call('board_doc', { id: 1 }), empty: Board.readOnly };
    });
    assert.equal(r.kept, '[{"id":"n1", broken');
    assert.match(r.stored, /"nfresh"/);
    assert.equal(r.empty, false);
    await context.close();
  });
});

describe('leaving', () => {
  test('text still being written goes with the close-time flush and with a teardown, without the page losing the focus', async () => {
    const cases = [
      ['nnote', 'text', 'Plan the shoot and more'],
      ['nshape', 'text', 'Ideas and more'],
      ['ntext', 'text', 'Moodboard and more'],
      ['nl1', 'label', 'and more'],
    ];
    for (const leave of ['close', 'teardown']) {
      for (const [k, field, want] of cases) {
        const { page, context } = await openBoard();
        await page.evaluate((key) => {
          const n = Board.node(key);
          if (n.t === 'line') Board.editLabel(n);
          else Board.editText(n, false);
        }, k);
        if (k === 'nl1') await page.keyboard.type('and more');
        else await page.keyboard.type(' and more');
        const doc = await page.evaluate(async (leave) => {
          if (leave === 'close') await window.__zelvoBeforeClose();
          else await Board.teardown();
          const sent = window.__calls.filter((c) => c[0] === 'save_board_doc').pop();
          return sent ? JSON.parse(sent[1].doc) : [];
        }, leave);
        const n = doc.find((x) => x.id === k);
        assert.equal(n && n[field], want, `${leave}: ${k}`);
        await context.close();
      }
    }
  });

  test('teardown sends pending placements and the document at once; opening the same board again keeps unsaved edits', async () => {
    const { page, context } = await openBoard();
    const r = await page.evaluate(async () => {
      Board.node('nnote').text = 'kept in the page';
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
      const same = Board.node('nnote').text;
      const b = Board.items[0];
      b.x += 7;
      Board.queueSave(b);
      Board.saveDoc();
      await Board.teardown();
      return {
        same,
        sent: window.__calls.filter((c) => ['update_board_items', 'save_board_doc'].includes(c[0])).map((c) => c[0]),
        root: Board.root, id: Board.id, body: document.body.classList.contains('board-mode'),
      };
    });
    assert.deepEqual(r, { same: 'kept in the page', sent: ['update_board_items', 'save_board_doc'], root: null, id: null, body: false });
    await context.close();
  });
});
