// The whiteboard's looks and motion in the real window (zelvo-e2e under
// WebKitWebDriver on its own Xvfb): the exported page fitted by its script in
// WebKit, "Add text" on an empty shape, entrances of new elements, the pad's
// curl drawn in steps, the ink outline shown in the bar and the panel, the
// toolbar's stacks under the real pointer, the stamp panel's tabs and the
// direction of the stamp's shine.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { missing, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

const DOC = [
  { id: 'nEmpty', t: 'shape', x: 100, y: 100, w: 160, h: 120, z: 10, text: '', color: '#ffffff', shape: 'rect', sw: 4 },
  { id: 'nPad', t: 'stack', x: 400, y: 100, w: 240, h: 275, z: 11, color: '#fff1a8' },
  { id: 'nTurned', t: 'note', x: 700, y: 100, w: 200, h: 200, z: 12, text: 'Turned', color: '#c9efc0', rot: 20 },
];

describe('whiteboard looks in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let origin;
  let boardId;
  before(async () => {
    boardId = await run(app.s, `
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Looks' });
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: args[0] });
      await refreshMeta();
      await setView({ kind: 'board', id, name: 'Looks' });
      return id;`, JSON.stringify(DOC));
    await until(app.s, 'Board.root && Board.nodes.length === 3 && Board.id === ' + boardId);
  });

  // Moves the real pointer to a point of the page.
  // With `sel`, the page has seen it once that element is hovered: what lies
  // deepest under the point can change as the element rises under a still
  // pointer, and the engine re-hovers only on the pointer's next move.
  const pointTo = async (x, y, sel) => {
    if (!origin) origin = await app.harness.pageOrigin(app.s);
    xdo('mousemove', Math.round(origin[0] + x), Math.round(origin[1] + y));
    // The page has seen the pointer there once what lies under it is hovered.
    if (sel) await until(app.s, `document.querySelector(${JSON.stringify(sel)}).matches(':hover')`);
    else await until(app.s, `(() => { const e = document.elementFromPoint(${x}, ${y}); return !e || e.matches(':hover'); })()`);
  };
  const centreOf = (sel) => run(app.s, 'const r = document.querySelector(args[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];', sel);

  test('the exported page is fitted by its script in WebKit: the right way up, at load and when the window changes size', async () => {
    const { s } = app;
    // The page as the export writes it, shown in a frame of the window's own engine.
    const fit = await run(s, `
      const f = document.createElement('iframe');
      f.id = 'export-probe';
      f.style.cssText = 'position:fixed;left:0;top:0;width:1320px;height:860px;border:0;z-index:99999999;background:#fff';
      document.body.appendChild(f);
      const loaded = new Promise((r) => f.addEventListener('load', r, { once: true }));
      f.srcdoc = boardPageHtml({ name: 'Fit', W: 1296, H: 1260 });
      await loaded;
      const read = () => {
        const w = f.contentDocument.getElementById('w');
        const m = new DOMMatrix(f.contentWindow.getComputedStyle(w).transform);
        return { a: m.a, b: m.b, c: m.c, d: m.d, vw: f.contentWindow.innerWidth, vh: f.contentWindow.innerHeight };
      };
      const first = read();
      f.style.width = '700px';
      f.style.height = '500px';
      const t0 = performance.now();
      while (read().vw !== 700 || Math.abs(read().a - first.a) < 1e-9) {
        if (performance.now() - t0 > 10000) break;
        await new Promise((r) => requestAnimationFrame(r));
      }
      return { first, resized: read() };`);
    const check = (m, s0) => {
      assert.ok(Math.abs(m.a - s0) < 1e-4 && Math.abs(m.d - s0) < 1e-4 && m.b === 0 && m.c === 0, `${JSON.stringify(m)}, not scale ${s0}`);
    };
    check(fit.first, Math.min(1, 1320 / 1296, 860 / 1260));
    check(fit.resized, Math.min(1, 700 / 1296, 500 / 1260));
    // A real board's page, looked at.
    const page = await run(s, `
      const f = document.getElementById('export-probe');
      f.style.width = '1320px';
      f.style.height = '860px';
      const loaded = new Promise((r) => f.addEventListener('load', r, { once: true }));
      f.srcdoc = await Board.buildPage('Looks');
      await loaded;
      const w = f.contentDocument.getElementById('w');
      const m = new DOMMatrix(f.contentWindow.getComputedStyle(w).transform);
      const r = f.contentDocument.querySelector('.bn-note').getBoundingClientRect();
      return { a: m.a, d: m.d, W: w.offsetWidth, H: w.offsetHeight, note: [r.left, r.top] };`);
    assert.ok(Math.abs(page.a - Math.min(1, 1320 / page.W, 860 / page.H)) < 1e-4 && page.d === page.a, JSON.stringify(page));
    assert.ok(page.note[0] > 0 && page.note[1] > 0, `the note is on the page, right way up: ${page.note}`);
    await screenshot(s, 'board-look-window-export');
    await run(s, "document.getElementById('export-probe').remove();");
  });

  test('an empty shape shows "Add text" at 0.4 under the pointer with the select tool and while written in', async () => {
    const { s } = app;
    await run(s, 'Board.pan = { x: 60, y: 120 }; Board.zoom = 1; Board.apply(false); Board.setTool("select");');
    const opacity = () => run(s, "return getComputedStyle(Board.els.get('nEmpty').querySelector('.btext'), '::before').opacity;");
    await pointTo(20, 700);
    const rest = await opacity();
    const [x, y] = await centreOf('[data-k="nEmpty"]');
    await pointTo(x, y);
    const hover = await opacity();
    await pointTo(20, 700);
    await run(s, "Board.editText(Board.node('nEmpty'));");
    const editing = await opacity();
    await screenshot(s, 'board-look-window-add-text');
    await run(s, 'document.activeElement.blur();');
    assert.deepEqual({ rest, hover, editing, after: await opacity() }, { rest: '0', hover: '0.4', editing: '0.4', after: '0' });
  });

  test('new elements pop in with the entrance, copies keeping their turn', async () => {
    const { s } = app;
    const seen = await run(s, `
      const read = (k) => {
        const el = Board.els.get(k);
        const a = el.getAnimations().find((x) => x.animationName);
        if (!a) return null;
        a.pause();
        a.currentTime = 0;
        const m = new DOMMatrix(getComputedStyle(el).transform);
        const out = { name: a.animationName, ms: a.effect.getTiming().duration, opacity: getComputedStyle(el).opacity, turn: Math.round(Math.atan2(m.b, m.a) * 180 / Math.PI) };
        a.finish();
        return out;
      };
      Board.setTool('note');
      const r = Board.rect();
      Board.toolPress({ clientX: r.left + 300, clientY: r.top + 600, buttons: 1 });
      const note = read([...Board.selected][0]);
      document.activeElement.blur();
      Board.setSel(['nTurned']);
      await Board.duplicateSelected();
      const copy = read([...Board.selected][0]);
      return { note, copy };`);
    assert.deepEqual(seen, {
      note: { name: 'board-in', ms: 350, opacity: '0', turn: 0 },
      copy: { name: 'board-in', ms: 350, opacity: '0', turn: 20 },
    });
    await until(s, "!document.querySelector('.bcanvas .entering')");
  });

  test('the pad\'s curl is drawn in steps between rest and lifted, and back', async () => {
    const { s } = app;
    // Every frame's drawing while the pointer is on the pad and after it left.
    // The page's clock moves 16 ms a frame meanwhile: a busy machine may draw
    // a frame only after the whole 460 ms, which would show no step between.
    const frames = await run(s, `
      const art = () => Board.els.get('nPad').querySelector('.bpad-art');
      const seen = [];
      let clock = performance.now();
      performance.now = () => clock;
      const rec = async (ms) => {
        for (let t = 0; t < ms; t += 16) {
          await new Promise((r) => requestAnimationFrame(r));
          clock += 16;
          seen.push(art().querySelector('.pad-curl').getAttribute('d'));
        }
      };
      try {
        Board.padHover('nPad');
        await rec(700);
        const up = seen.splice(0);
        Board.padHover(null);
        await rec(700);
        return { up, down: seen, rest: padPaths(0).curl, lifted: padPaths(1).curl };
      } finally {
        delete performance.now;
      }`);
    const between = (list) => new Set(list.filter((d) => d !== frames.rest && d !== frames.lifted)).size;
    assert.equal(frames.up.at(-1), frames.lifted);
    assert.equal(frames.down.at(-1), frames.rest);
    // Its timing is checked on a clock of the test's own in Chromium; here, that it moves in steps at all.
    assert.ok(between(frames.up) >= 1, `lifting drew ${between(frames.up)} steps between`);
    assert.ok(between(frames.down) >= 1, `settling drew ${between(frames.down)} steps between`);
  });

  test('a shape that stores no outline colour: the bar\'s swatch and the panel\'s mark show its ink', async () => {
    const { s } = app;
    await run(s, "Board.setSel(['nEmpty']); document.querySelector('.bctx [data-pop=\"stroke\"]').click();");
    await until(s, "!!document.querySelector('.bcpop .cp-rainbow')");
    const seen = await run(s, `
      const sw = document.querySelector('.bctx [data-pop="stroke"] .bctx-sw');
      const rb = document.querySelector('.bcpop .cp-rainbow');
      return {
        drawn: Board.els.get('nEmpty').querySelector('.bshape [stroke]').getAttribute('stroke'),
        ring: getComputedStyle(sw).boxShadow.includes('rgb(29, 29, 27)'),
        marked: [...document.querySelectorAll('.bcpop .cp-dot.on:not(.cp-rainbow)')].length,
        rainbow: rb.classList.contains('on') && getComputedStyle(rb).backgroundImage.includes('rgb(29, 29, 27)'),
        picker: rb.querySelector('input').value,
      };`);
    await screenshot(s, 'board-look-window-stroke');
    await run(s, 'Board.closeCpop(); Board.setSel([]);');
    assert.deepEqual(seen, { drawn: '#1d1d1b', ring: true, marked: 0, rainbow: true, picker: '#1d1d1b' });
  });

  test('the toolbar\'s stacks sit cut by its edge and rise and fan out under the real pointer', async () => {
    const { s } = app;
    const pieces = () => run(s, `
      const bar = document.querySelector('.btools').getBoundingClientRect();
      const read = (sel) => [...document.querySelectorAll(sel)].map((el) => {
        for (const a of el.getAnimations()) a.finish();
        const r = el.getBoundingClientRect();
        const m = new DOMMatrix(getComputedStyle(el).transform);
        return { below: r.bottom - bar.bottom, top: r.top - bar.top, turn: Math.atan2(m.b, m.a) * 180 / Math.PI };
      });
      return { photos: read('.btools .tb-photos img'), notes: read('.btools .tb-notes-art rect') };`);
    const spread = (list) => Math.max(...list.map((p) => p.turn)) - Math.min(...list.map((p) => p.turn));
    await pointTo(20, 500);
    const rest = await pieces();
    for (const kind of ['photos', 'notes']) for (const p of rest[kind]) assert.ok(p.below >= 4, `${kind} reach below the toolbar: ${JSON.stringify(p)}`);
    await screenshot(s, 'board-look-window-toolbar-rest');
    for (const kind of ['photos', 'notes']) {
      const [x, y] = await centreOf(`.btools .tb-${kind}`);
      await pointTo(x, y, `.btools .tb-${kind}`);
      const now = await pieces();
      await screenshot(s, `board-look-window-toolbar-${kind}`);
      for (let i = 0; i < 3; i++) assert.ok(rest[kind][i].top - now[kind][i].top >= 8, `${kind} ${i} rose`);
      assert.ok(spread(now[kind]) >= spread(rest[kind]) + 8, `${kind} fanned out`);
    }
    await pointTo(20, 500);
  });

  test('the stamp panel marks a clicked tab at once, also after clearing the search', async () => {
    const { s } = app;
    const r = await run(s, `
      Board.openPop('stamp', document.querySelector('.btools [data-pop="stamp"]'));
      const input = document.querySelector('.bpop-stamp input');
      input.value = 'heart';
      input.dispatchEvent(new Event('input'));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      document.querySelector('.bpop-tabs [data-tab="3"]').click();
      const marked = () => [...document.querySelectorAll('.bpop-tabs button.on')].map((b) => b.dataset.tab).join();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const soon = [input.value, marked()];
      const g = document.querySelector('.bpop-grid');
      const target = g.querySelector('[data-sec="3"]').offsetTop;
      const t0 = performance.now();
      while (Math.abs(g.scrollTop - target) >= 1 && performance.now() - t0 < 10000) await new Promise((r) => requestAnimationFrame(r));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { soon, there: marked() };`);
    await run(s, 'Board.closePop();');
    assert.deepEqual(r, { soon: ['', '3'], there: '3' });
  });

  test('a new emoji stamp\'s shine sweeps from the bottom-right corner to the top-left one', async () => {
    const { s } = app;
    const band = await run(s, `
      Board.opts.stamp = '🎉';
      Board.setTool('stamp');
      const r = Board.rect();
      Board.toolPress({ clientX: r.left + 900, clientY: r.top + 600, buttons: 1 });
      Board.setTool('select');
      const shine = document.querySelector('.bstamp-shine');
      const a = shine.getAnimations()[0];
      a.pause();
      const at = (ms) => {
        a.currentTime = ms;
        const cs = getComputedStyle(shine);
        const pos = (cs.maskPosition || cs.webkitMaskPosition).split(' ').map(parseFloat);
        const size = (cs.maskSize || cs.webkitMaskSize).split(' ').map(parseFloat);
        return pos.map((p, i) => Math.round(((1 - size[i] / 100) * (p / 100) + size[i] / 200) * 100) / 100);
      };
      const out = { start: at(0), end: at(1050 * 0.85) };
      a.finish();
      return out;`);
    assert.ok(band.start[0] > 1 && band.start[1] > 1, `starts past the bottom-right corner: ${band.start}`);
    assert.ok(band.end[0] < 0 && band.end[1] < 0, `ends past the top-left corner: ${band.end}`);
  });
});
