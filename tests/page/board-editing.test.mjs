// Whiteboard editing in Chromium against the mock: the selection box and
// the context bar for each kind of selection, the bar's actions and their
// undo steps, the context popover, operations on a selection, turning,
// the tools' popovers and what a press with a tool makes.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
before(async () => {
  h = await startPage();
  ({ page, context } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
});

// Nodes of the test board: a note, a pad, two shapes (one with text), a
// text, and a connector from the first shape to a free point.
const DOC = [
  { id: 'nNote', t: 'note', x: 100, y: 500, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left', tcolor: '#1d1d1b' },
  { id: 'nPad', t: 'stack', x: 400, y: 500, w: 240, h: 275, z: 11, color: '#fff1a8' },
  { id: 'nShapeA', t: 'shape', x: 800, y: 500, w: 160, h: 160, z: 12, text: '', color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' },
  { id: 'nShapeB', t: 'shape', x: 1100, y: 500, w: 160, h: 160, z: 13, text: 'B', color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center', bold: true },
  { id: 'nText', t: 'text', x: 100, y: 900, w: 0, h: 0, z: 14, text: 'Words', fs: 24 },
  { id: 'nLine', t: 'line', z: 15, a: { k: 'nShapeA', side: 'e' }, b: { x: 1000, y: 900 }, route: 'straight', cap1: 'line' },
];

async function openBoard(doc = DOC, storage = {}) {
  await page.evaluate(async ({ doc, storage }) => {
    await setView({ kind: 'boards' });
    for (const k of Object.keys(localStorage)) if (k.startsWith('board')) localStorage.removeItem(k);
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(doc) });
    await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
  }, { doc, storage });
  await page.waitForFunction(() => Board.root && Board.items.length && Board.nodes.length);
  // A view where everything of the test board is on screen.
  await page.evaluate(() => { Board.pan = { x: 40, y: -300 }; Board.zoom = 0.6; Board.apply(false); });
}

const sel = (keys) => page.evaluate((k) => Board.setSel(k), keys);
// Pictures of the mock board lie near the board origin; the nodes lower down.
const showPictures = () => page.evaluate(() => { Board.pan = { x: 40, y: 200 }; Board.apply(false); });
const showNodes = () => page.evaluate(() => { Board.pan = { x: 40, y: -300 }; Board.apply(false); });
const pics = () => page.evaluate(() => Board.items.map((b) => 'i' + b.id));
// The page's tooltip takes a button's title over (as data-tip) once the
// pointer has been on it, so a label is read from either.
const barTitles = () => page.$$eval('.bctx button', (bs) => bs.map((b) => (b.dataset.color ? 'dot' : b.title || b.dataset.tip)));
const barBtn = (label) => `.bctx [title="${label}"], .bctx [data-tip="${label}"]`;
const selClasses = () => page.$eval('.bsel', (b) => [...b.classList].sort().join(' '));
const node = (id) => page.evaluate((i) => JSON.parse(JSON.stringify(Board.node(i))), id);
const undoDepth = () => page.evaluate(() => Board.undoStack.length);

describe('context bar by selection', () => {
  before(() => openBoard());

  test('one picture: border, export, copy, front, back, lock, delete; two pictures: no copy, "images"', async () => {
    await showPictures();
    const [p1, p2] = await pics();
    await sel([p1]);
    assert.deepEqual(await barTitles(), ['Border', 'Export image', 'Copy image', 'Bring to front', 'Send to back', 'Lock', 'Delete  Backspace']);
    await sel([p1, p2]);
    assert.deepEqual(await barTitles(), ['Border', 'Export images', 'Bring to front', 'Send to back', 'Lock', 'Delete  Backspace']);
  });

  test('a note and a pad: the five note colours, front, back, lock, delete', async () => {
    await showNodes();
    await sel(['nNote', 'nPad']);
    assert.deepEqual(await barTitles(), ['dot', 'dot', 'dot', 'dot', 'dot', 'Bring to front', 'Send to back', 'Lock', 'Delete  Backspace']);
    assert.equal(await page.$eval('.bctx .bctx-dot.on', (d) => d.dataset.color), '#fff1a8');
  });

  test('a connector: colour, weight, text, start, route, end', async () => {
    await sel(['nLine']);
    assert.deepEqual(await barTitles(), ['Color', 'Stroke', 'Text', 'Start point', 'Line type', 'End point']);
  });

  test('texts: font and size, four styles, alignment, colour, More; a shape without text shows no text groups until it has some', async () => {
    await sel(['nText']);
    assert.deepEqual(await barTitles(), ['Font', 'Smaller', 'Larger', 'Bold  Ctrl+B', 'Italic  Ctrl+I', 'Underline  Ctrl+U',
      'Strikethrough  Shift+Ctrl+X', 'Align left', 'Align center', 'Align right', 'Text color', 'More']);
    await sel(['nShapeA']);
    assert.deepEqual(await barTitles(), ['Shape', 'Fill', 'Stroke', 'More']);
    await page.evaluate(() => { Board.els.get('nShapeA').querySelector('.btext').textContent = 'x'; Board.drawCtx(); });
    assert.ok((await barTitles()).includes('Bold  Ctrl+B'));
    await page.evaluate(() => { Board.els.get('nShapeA').querySelector('.btext').textContent = ''; });
  });

  test('a note: its text groups and the note colour', async () => {
    await sel(['nNote']);
    const t = await barTitles();
    assert.deepEqual(t.slice(-2), ['Note color', 'More']);
    assert.ok(t.includes('Font') && t.includes('Text color'));
  });

  test('a locked picture alone: no resize, radius or turn handles; the lock shows pressed with "Unlock"', async () => {
    await showPictures();
    const [p1] = await pics();
    await sel([p1]);
    assert.equal(await selClasses(), 'bsel roundable single turnable');
    await page.locator(barBtn('Lock')).click();
    assert.equal(await selClasses(), 'bsel');
    const visible = await page.$$eval('.bsel > div', (ds) => ds.filter((d) => getComputedStyle(d).display !== 'none').length);
    assert.equal(visible, 0);
    assert.equal(await page.$eval(barBtn('Unlock'), (b) => b.getAttribute('aria-pressed')), 'true');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('board-locks:default:1'))), [p1]);
    assert.ok(await page.locator('.note-title', { hasText: 'Locked' }).count());
    await page.locator(barBtn('Unlock')).click();
    assert.equal(await selClasses(), 'bsel roundable single turnable');
    await showNodes();
  });

  test('a selection near the top of the board puts the bar below it', async () => {
    await sel(['nNote']);
    const place = () => page.evaluate(() => {
      const b = document.querySelector('.bsel').getBoundingClientRect();
      const c = document.querySelector('.bctx').getBoundingClientRect();
      return { above: c.bottom <= b.top, below: c.top >= b.bottom };
    });
    await page.evaluate(() => { Board.pan = { x: 40, y: 0 }; Board.apply(false); });
    assert.deepEqual(await place(), { above: true, below: false });
    await page.evaluate(() => { Board.pan = { x: 40, y: -250 }; Board.apply(false); });
    assert.deepEqual(await place(), { above: false, below: true });
    await page.evaluate(() => { Board.pan = { x: 40, y: -300 }; Board.apply(false); });
  });
});

describe('context bar actions and their undo steps', () => {
  before(() => openBoard());

  test('bold on two shapes sets both to the opposite of the first one\'s value, as one undo step', async () => {
    await sel(['nShapeA', 'nShapeB']);
    const d0 = await undoDepth();
    await page.locator('.bctx [data-c="bold"]').click().catch(() => {});
    // The first shape has no text: no style buttons; give the bar a text-bearing first.
    await sel(['nShapeB', 'nShapeA']);
    await page.locator('.bctx [data-c="bold"]').click();
    assert.equal((await node('nShapeA')).bold, false);
    assert.equal((await node('nShapeB')).bold, false);
    assert.equal(await undoDepth(), d0 + 1);
    await page.evaluate(() => Board.undo());
    assert.equal((await node('nShapeB')).bold, true);
    assert.equal((await node('nShapeA')).bold, undefined);
  });

  test('the size field: 500 gives 240, empty gives 16; the steps go by one', async () => {
    await sel(['nText']);
    const field = page.locator('.bctx .bctx-fs');
    await field.fill('500');
    await field.press('Enter');
    assert.equal((await node('nText')).fs, 240);
    await field.fill('');
    await field.press('Enter');
    assert.equal((await node('nText')).fs, 16);
    await page.locator('.bctx [data-c="size-up"]').click();
    assert.equal((await node('nText')).fs, 17);
  });

  test('dragging the corner-radius slider from 0 to 40 makes one undo step', async () => {
    await sel(['nShapeA']);
    await page.locator('.bctx [data-pop="shape"]').click();
    const d0 = await undoDepth();
    await page.evaluate(() => {
      const r = document.querySelector('.bcpop input[type=range]');
      for (let v = 1; v <= 40; v++) { r.value = String(v); r.dispatchEvent(new Event('input', { bubbles: true })); }
    });
    assert.equal((await node('nShapeA')).radius, 40);
    assert.equal(await undoDepth(), d0 + 1);
    await page.evaluate(() => Board.undo());
    assert.equal((await node('nShapeA')).radius, 0);
    await page.evaluate(() => Board.closeCpop());
  });

  test('fill modes and colours; the system colour picker applies on input and on change alone, one step per open panel', async () => {
    await sel(['nShapeA']);
    await page.locator('.bctx [data-pop="fill"]').click();
    await page.locator('.bcpop [data-a="fillMode"][data-v="none"]').click();
    assert.equal((await node('nShapeA')).fillMode, 'none');
    assert.equal(await page.locator('.bcpop[data-kind="fill"]').count(), 1, 'opened again');
    await page.locator('.bcpop .cp-dot[data-v="#e2553b"]').click();
    let n = await node('nShapeA');
    assert.deepEqual([n.color, n.fillMode], ['#e2553b', 'solid']);
    assert.equal(await page.locator('.bcpop').count(), 0, 'a colour closes');
    await page.locator('.bctx [data-pop="fill"]').click();
    const d0 = await undoDepth();
    // WebKitGTK's dialog may send change only; Chromium sends input while moving.
    await page.evaluate(() => {
      const i = document.querySelector('.bcpop input[type=color]');
      i.value = '#123456';
      i.dispatchEvent(new Event('change', { bubbles: true }));
    });
    assert.equal((await node('nShapeA')).color, '#123456');
    await page.evaluate(() => {
      const i = document.querySelector('.bcpop input[type=color]');
      i.value = '#654321';
      i.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal((await node('nShapeA')).color, '#654321');
    assert.equal(await undoDepth(), d0 + 1);
    await page.evaluate(() => Board.closeCpop());
  });

  test('connector popovers restyle the connector and the look of new ones', async () => {
    await sel(['nLine']);
    await page.locator('.bctx [data-pop="route"]').click();
    await page.locator('.bcpop [data-v="elbow"]').click();
    assert.equal((await node('nLine')).route, 'elbow');
    await page.locator('.bctx [data-pop="lstyle"]').click();
    await page.locator('.bcpop [data-a="sw"][data-v="6"]').click();
    assert.equal((await node('nLine')).sw, 6);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('board-line-style')).sw), 6);
    await page.locator('.bctx [data-pop="cap0"]').click();
    await page.locator('.bcpop [data-a="cap0"][data-v="diamond"]').click();
    assert.equal((await node('nLine')).cap0, 'diamond');
  });

  test('the same popover button closes its panel; a press elsewhere closes it', async () => {
    await sel(['nText']);
    await page.locator('.bctx [data-pop="font"]').click();
    assert.equal(await page.locator('.bcpop').count(), 1);
    await page.locator('.bctx [data-pop="font"]').click();
    assert.equal(await page.locator('.bcpop').count(), 0);
    await page.locator('.bctx [data-pop="tcolor"]').click();
    await page.mouse.click(600, 120);
    assert.equal(await page.locator('.bcpop').count(), 0);
  });

  test('border on a picture toggles its frame outside the history', async () => {
    await showPictures();
    const [p1] = await pics();
    await sel([p1]);
    const d0 = await undoDepth();
    await page.locator(barBtn('Border')).click();
    assert.ok(await page.evaluate((k) => Board.els.get(k).classList.contains('framed'), p1));
    assert.equal(await page.$eval('.bctx [data-c="frame"]', (b) => b.title || b.dataset.tip), 'Remove border');
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('board-frames:default:1'))), [p1]);
    assert.equal(await undoDepth(), d0);
  });

  test('copy: "Save copied", or "Couldn’t copy" on failure', async () => {
    const [p1] = await pics();
    await sel([p1]);
    await page.evaluate(() => JorvaMock.override('copy_image', () => null));
    await page.locator(barBtn('Copy image')).click();
    await page.locator('.note-title', { hasText: 'Save copied' }).waitFor();
    await page.evaluate(() => JorvaMock.override('copy_image', () => { throw new Error('no clipboard'); }));
    await page.locator(barBtn('Copy image')).click();
    await page.locator('.note-title', { hasText: 'Couldn’t copy' }).waitFor();
    await page.evaluate(() => JorvaMock.override('copy_image', null));
  });
});

describe('selection operations', () => {
  before(() => openBoard());

  // Moving the copy 100 to the right makes the next ⌘D land 100 further right
  // than a plain one would: the step from the source to the moved copy.
  test('⌘D steps: 24 right and down, then the step from source to moved copy, again and again', async () => {
    await sel(['nNote']);
    await page.evaluate(() => Board.duplicateSelected());
    const c1 = await page.evaluate(() => [...Board.selected][0]);
    let n = await node(c1);
    assert.deepEqual([n.x, n.y, n.text], [124, 524, 'Hello']);
    await page.evaluate((k) => { const m = Board.node(k); m.x += 100; Board.drawNode(m); Board.drawSel(); }, c1);
    await page.evaluate(() => Board.duplicateSelected());
    const c2 = await page.evaluate(() => [...Board.selected][0]);
    n = await node(c2);
    assert.deepEqual([n.x, n.y], [348, 548]);
    await page.evaluate(() => Board.duplicateSelected());
    n = await node(await page.evaluate(() => [...Board.selected][0]));
    assert.deepEqual([n.x, n.y], [472, 572]);
  });

  test('⌘D of a shape with its connector: the copy holds the copy; a free end moves by the offset', async () => {
    await sel(['nShapeA', 'nLine']);
    await page.evaluate(() => Board.duplicateSelected());
    const copies = await page.evaluate(() => [...Board.selected]);
    const line = await node(copies[1]);
    assert.equal(line.a.k, copies[0]);
    assert.deepEqual([line.b.x, line.b.y], [1024, 924]);
    await page.evaluate(() => Board.undo());
  });

  test('⌘D of a picture whose board list then fails to load: an error card says so, no copy is drawn', async () => {
    const [p1] = await pics();
    await sel([p1]);
    const r = await page.evaluate(async () => {
      const n = Board.items.length;
      const shown = new Set(document.querySelectorAll('.note.error'));
      JorvaMock.override('board_items', () => { throw new Error('disk I/O error'); });
      try {
        await Board.duplicateSelected();
      } finally {
        JorvaMock.override('board_items', null);
      }
      const titles = [...document.querySelectorAll('.note.error')].filter((e) => !shown.has(e))
        .map((e) => e.querySelector('.note-title').textContent);
      // The card tells the truth: the copy is stored on the board. Taken off again for the next tests.
      const known = new Set(Board.items.map((b) => b.id));
      const stray = (await api.call('board_items', { id: Board.id })).filter((b) => !known.has(b.id)).map((b) => b.id);
      await api.call('remove_board_items', { ids: stray });
      return { titles, grew: Board.items.length - n, stored: stray.length };
    });
    assert.deepEqual(r, { titles: ['Couldn’t show the added saves'], grew: 0, stored: 1 });
  });

  test('deleting a shape that a connector holds leaves a free end at its centre; undo brings both back', async () => {
    await sel(['nShapeA']);
    const d0 = await undoDepth();
    await page.evaluate(() => Board.removeSelected());
    assert.equal(await node('nShapeA'), null);
    assert.deepEqual((await node('nLine')).a, { x: 880, y: 580 });
    assert.equal(await undoDepth(), d0 + 1);
    await page.evaluate(() => Board.undo());
    assert.equal((await node('nLine')).a.k, 'nShapeA');
  });

  test('deleting a picture takes it off the board natively with a toast', async () => {
    const [p1] = await pics();
    const before = (await pics()).length;
    await sel([p1]);
    await page.evaluate(() => Board.removeSelected());
    await page.locator('.note-title', { hasText: 'Removed 1 save from whiteboard' }).waitFor();
    await page.waitForFunction((n) => Board.items.length === n - 1, before);
  });

  test('sending A (selected first) and B to the back puts A lowest, both below everything else', async () => {
    await sel(['nText', 'nPad']);
    await page.evaluate(() => Board.toBack());
    const z = await page.evaluate(() => ({
      text: Board.node('nText').z, pad: Board.node('nPad').z,
      others: Math.min(...Board.items.map((b) => b.z), ...Board.nodes.filter((n) => !['nText', 'nPad'].includes(n.id)).map((n) => n.z)),
    }));
    assert.ok(z.text < z.pad && z.pad < z.others, JSON.stringify(z));
    await page.evaluate(() => Board.toFront());
    const top = await page.evaluate(() => Board.topZ());
    assert.deepEqual([(await node('nText')).z, (await node('nPad')).z], [top - 1, top]);
  });

  test('a quick copy to the right of a blocked side lands one step down, or up when that is blocked too', async () => {
    await openBoard([
      { id: 'q', t: 'note', x: 0, y: 3000, w: 200, h: 200, z: 1, text: 'q', color: '#fff1a8' },
      { id: 'r', t: 'note', x: 300, y: 3000, w: 200, h: 200, z: 2, color: '#fff1a8' },
    ]);
    await page.evaluate(() => Board.quickAdd('q', 'e'));
    let k = await page.evaluate(() => [...Board.selected][0]);
    let n = await node(k);
    assert.deepEqual([n.x, n.y, n.text], [300, 3240, '']);
    const line = await page.evaluate(() => JSON.parse(JSON.stringify(Board.nodes.find((x) => x.t === 'line'))));
    assert.deepEqual([line.a.k, line.a.side, line.b.k, line.b.side, line.route, line.cap1], ['q', 'e', k, 'w', 'elbow', 'line']);
    await page.evaluate(() => Board.quickAdd('q', 'e'));
    k = await page.evaluate(() => [...Board.selected][0]);
    n = await node(k);
    assert.deepEqual([n.x, n.y], [300, 2760]);
  });

  test('picking a note colour with a shape and a pad selected recolours both and takes the note tool', async () => {
    await openBoard();
    await sel(['nShapeA', 'nPad']);
    await page.locator('.btools [data-pop="note"]').click();
    await page.locator('.bpop [data-color="#c6e2ff"]').click();
    assert.deepEqual([(await node('nShapeA')).color, (await node('nPad')).color], ['#c6e2ff', '#c6e2ff']);
    assert.equal(await page.evaluate(() => Board.tool), 'note');
    assert.equal(await page.locator('.bpop').count(), 0);
  });
});

describe('turning', () => {
  before(() => openBoard());

  // keys null: the selection as it stands.
  const turnBy = (keys, corner, moves, shift) => page.evaluate(({ keys, corner, moves, shift }) => {
    if (keys) Board.setSel(keys);
    const r = Board.rect();
    const box = Board.selBox();
    const G = { x: box.x + box.w / 2, y: box.y + box.h / 2 };
    const at = (deg) => {
      const p = { x: G.x + 200 * Math.cos(deg * Math.PI / 180), y: G.y + 200 * Math.sin(deg * Math.PI / 180) };
      return { clientX: r.left + Board.pan.x + p.x * Board.zoom, clientY: r.top + Board.pan.y + p.y * Board.zoom, shiftKey: shift };
    };
    const op = Board.startTurn(at(0), corner);
    for (const d of moves) op.move(at(d));
    op.end();
  }, { keys, corner, moves, shift });

  test('with Shift one element starting at 10° stops on 15° steps; several turn by multiples of 15', async () => {
    await page.evaluate(() => { Board.node('nNote').rot = 10; Board.drawNode(Board.node('nNote')); });
    await turnBy(['nNote'], 'ne', [3], true);
    assert.equal((await node('nNote')).rot, 15);
    await turnBy(['nNote'], 'ne', [19], true);
    assert.equal((await node('nNote')).rot, 30);
    await turnBy(['nPad', 'nText'], 'ne', [37], true);
    assert.equal((await node('nPad')).rot, 30);
    assert.equal((await node('nText')).rot, 30);
  });

  test('a selected picture that left the board: the redraw drops its key, and a turn before that turns the rest', async () => {
    for (const redraw of [true, false]) {
      await openBoard();
      const left = await page.evaluate(async (redraw) => {
        const b = Board.items[0];
        Board.setSel(['i' + b.id, 'nNote']);
        if (redraw) {
          // Trashed in the viewer: the board is drawn again without it.
          await trashItems([b.item.id]);
          await refreshAll();
        } else Board.items = Board.items.filter((x) => x !== b);
        return { gone: !Board.item('i' + b.id), selected: [...Board.selected] };
      }, redraw);
      assert.equal(left.gone, true);
      if (redraw) assert.deepEqual(left.selected, ['nNote']);
      const d0 = await undoDepth();
      await turnBy(null, 'ne', [30], false);
      const after = await page.evaluate(() => ({
        rot: Board.node('nNote').rot,
        classes: ['busy', 'rotating'].filter((c) => Board.root.classList.contains(c)),
        bar: !!document.querySelector('.bctx:not(.out)'),
        turnable: document.querySelector('.bsel').classList.contains('turnable'),
      }));
      assert.deepEqual(after, { rot: 30, classes: [], bar: true, turnable: true }, `redraw ${redraw}`);
      assert.equal(await undoDepth(), d0 + 1);
    }
  });

  test('a turn zone pressed and released without moving leaves no undo step', async () => {
    const d0 = await undoDepth();
    await turnBy(['nNote'], 'nw', [], false);
    assert.equal(await undoDepth(), d0);
  });

  test('a connector\'s free end is carried around the centre; the held end follows its element', async () => {
    await openBoard();
    await turnBy(['nShapeA', 'nLine'], 'se', [90], false);
    const line = await node('nLine');
    assert.equal(line.a.k, 'nShapeA');
    // The free end (1000, 900) turned by 90° about the box around the shape.
    assert.equal((await node('nShapeA')).rot, 90);
    assert.ok(Math.abs(line.b.x - 560) < 1 && Math.abs(line.b.y - 700) < 1, JSON.stringify(line.b));
  });
});

describe('tools', () => {
  before(() => openBoard());

  test('the stamp panel: search, Escape clears then closes, a picked emoji heads the recent list once', async () => {
    await page.locator('.btools [data-pop="stamp"]').click();
    const input = page.locator('.bpop-stamp input');
    await input.fill('heart');
    const titles = await page.$$eval('.bpop-grid .bpop-emoji', (b) => b.map((x) => x.title || x.dataset.tip));
    assert.ok(titles.length > 5 && titles.every((t) => t.includes('heart')));
    await input.press('Escape');
    assert.equal(await input.inputValue(), '');
    assert.equal(await page.locator('.bpop-tabs [data-tab="recent"]').isHidden(), true);
    await input.press('Escape');
    assert.equal(await page.locator('.bpop').count(), 0);
    for (const e of ['🍅', '🐀', '🍅']) {
      await page.locator('.btools [data-pop="stamp"]').click();
      await page.locator(`.bpop-grid .bpop-emoji[data-e="${e}"]`).first().click();
    }
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('board-recent-emoji'))), ['🍅', '🐀']);
    assert.deepEqual(await page.evaluate(() => [Board.tool, Board.opts.stamp]), ['stamp', '🍅']);
    await page.locator('.btools [data-pop="stamp"]').click();
    assert.deepEqual(await page.$$eval('.bpop-sec[data-sec="recent"] .bpop-emoji', (b) => b.map((x) => x.dataset.e)), ['🍅', '🐀']);
    await page.locator('.btools [data-pop="stamp"]').click();
    assert.equal(await page.locator('.bpop').count(), 0, 'the same button closes it');
  });

  test('the shapes menu picks a kind; the pad row lays a pad at the view centre, selected', async () => {
    await page.locator('.btools [data-pop="shape"]').click();
    assert.deepEqual(await page.$$eval('.bpop-shape .bpop-row > span:not(.ico)', (s) => s.map((x) => x.textContent)),
      ['Line', 'Arrow', 'Elbow arrow', 'Curved arrow', 'Rectangle', 'Oval', 'Rhombus', 'Triangle']);
    await page.locator('.bpop [data-shape="ellipse"]').click();
    assert.deepEqual(await page.evaluate(() => [Board.tool, Board.opts.shape]), ['shape', 'ellipse']);
    await page.locator('.btools [data-pop="note"]').click();
    await page.locator('.bpop [data-pad]').click();
    const pad = await page.evaluate(() => JSON.parse(JSON.stringify(Board.node([...Board.selected][0]))));
    assert.equal(pad.t, 'stack');
    assert.equal(await page.evaluate(() => Board.tool), 'select');
  });

  const press = (x, y, moves = [], shift = false) => page.evaluate(({ x, y, moves, shift }) => {
    const r = Board.rect();
    const ev = (p) => ({ clientX: r.left + Board.pan.x + p[0] * Board.zoom, clientY: r.top + Board.pan.y + p[1] * Board.zoom, shiftKey: shift, buttons: 1 });
    const op = Board.toolPress(ev([x, y]));
    if (op) { for (const m of moves) op.move(ev(m)); op.end(ev(moves.at(-1) || [x, y])); }
  }, { x, y, moves, shift });

  test('a click with the rectangle tool lays 160 × 160 at the point; a drag up and left lays the dragged box', async () => {
    await page.evaluate(() => Board.pickShape('rect'));
    await press(2000, 2000);
    let n = await page.evaluate(() => JSON.parse(JSON.stringify(Board.node([...Board.selected][0]))));
    assert.deepEqual([n.t, n.x, n.y, n.w, n.h], ['shape', 2000, 2000, 160, 160]);
    assert.equal(await page.evaluate(() => Board.tool), 'select');
    await page.evaluate(() => Board.pickShape('rect'));
    await press(2500, 2500, [[2400, 2450], [2300, 2420]]);
    n = await page.evaluate(() => JSON.parse(JSON.stringify(Board.node([...Board.selected][0]))));
    assert.deepEqual([n.x, n.y, n.w, n.h].map(Math.round), [2300, 2420, 200, 80]);
  });

  test('a click with the arrow tool on empty canvas leaves nothing and keeps the tool; stamps keep their tool', async () => {
    await page.evaluate(() => Board.pickShape('arrow'));
    const count = await page.evaluate(() => Board.nodes.length);
    await press(3000, 3000);
    assert.equal(await page.evaluate(() => Board.nodes.length), count);
    assert.equal(await page.evaluate(() => Board.tool), 'shape');
    await page.evaluate(() => Board.setTool('stamp'));
    for (const x of [3000, 3100, 3200]) await press(x, 3000);
    assert.equal(await page.evaluate(() => Board.nodes.filter((n) => n.t === 'stamp').length), 3);
    assert.equal(await page.evaluate(() => Board.tool), 'stamp');
    await page.evaluate(() => Board.setTool('note'));
    await press(3000, 3300);
    assert.equal(await page.evaluate(() => Board.tool), 'select');
  });
});

describe('screenshots', () => {
  test('context bar with a popover, and the stamp panel, light and dark', async () => {
    for (const scheme of ['light', 'dark']) {
      await page.evaluate((s) => setTheme(s), scheme);
      await openBoard();
      await sel(['nShapeB']);
      await page.locator('.bctx [data-pop="fill"]').click();
      await shot(page, `board-context-${scheme}`);
      await page.evaluate(() => Board.closeCpop());
      await sel(['nNote']);
      await page.locator('.btools [data-pop="stamp"]').click();
      await shot(page, `board-stamps-${scheme}`);
      await page.evaluate(() => Board.closePop());
    }
    await page.evaluate(() => setTheme('light'));
  });
});
