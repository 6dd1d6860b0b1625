// Undo and redo on a whiteboard take off only pictures the page placed after
// the step: the board's newest picture, whose save went to the Trash before
// the board was opened and came back after the step (the card's Undo, or the
// same file imported again), stays on the board and stored. Real pointer and
// keys; the page on a stopped clock, so no card goes before it is pressed.
// Nor do they take back text written in a note, text, shape or connector.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ask, boardPoint, carded, centreOf, deleteTile, dragBy, dragNote, dressPicture, HELLO_NOTE as NOTE, INPUT_DOC, openBoardDoc, trashFromViewer } from './lib/board-page.mjs';
import { startPage } from './lib/browser.mjs';
import { clickAtRest, clickCentre, until as clockUntil } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const BOARD = { kind: 'board', id: 1, name: 'Spring campaign' };

let page;
let context;
const until = (fn, arg) => clockUntil(page, fn, arg);
const stored = async () => (await ask(page, 'board_items', { id: 1 })).map((b) => b.id).sort((a, b) => a - b);
const removals = () => page.evaluate(() => window.__removed.flat());

// Board 1 with the note, opened on a fresh page until `shown` holds; every
// remove_board_items the page sends is logged.
async function openLogged(shown) {
  ({ page, context } = await h.open({ clock: true, wait: false }));
  await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  await page.evaluate((b) => {
    window.__removed = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => {
      if (cmd === 'remove_board_items') window.__removed.push(args.ids);
      return call(cmd, args);
    };
    window.__open = false;
    (async () => {
      await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify([b.note]) });
      await setView(b.board);
      window.__open = true;
    })();
  }, { note: NOTE, board: BOARD });
  await until(shown);
}

// The board seen at zoom 0.5 from the top left.
const fromTopLeft = () => page.evaluate(() => {
  Board.pan = { x: 40, y: 60 };
  Board.zoom = 0.5;
  Board.apply(false);
});

// The board's newest picture: { k, id, save, x, y, w }.
const newest = () => page.evaluate(() => {
  const b = Board.items.reduce((a, x) => (x.id > a.id ? x : a));
  return { k: 'i' + b.id, id: b.id, save: b.item.id, x: b.x, y: b.y, w: b.w };
});

// Board 1 with the note, its newest picture's save moved to the Trash from
// the gallery (Ctrl+click, Delete), and the board opened again while the
// card is up; removals logged. Answers the picture.
async function newestTrashedThenOpened() {
  await openLogged(() => window.__open && Board.root && Board.items.length > 0 && Board.nodes.length > 0);
  const p = await newest();
  await clickCentre(page, '.bback');
  await until(() => S.view.kind === 'boards' && !Board.root);
  await clickCentre(page, '[data-sec="library"]');
  await until((s) => S.view.kind === 'all' && document.querySelector(`#view .tile[data-id="${s}"]`), p.save);
  await deleteTile(page, p.save);
  await until(carded, 'Moved 1 save to Trash');
  await page.evaluate((b) => { settle(setView(b)); }, BOARD);
  await until(() => Board.root && Board.loadedId === 1 && Board.els.has('nNote'));
  await fromTopLeft();
  return p;
}

// The file imported again through native command `cmd`, started by `send`,
// is a duplicate of the trashed save: as the native import does, it brings
// the save back and answers it as a duplicate, and the board it was imported
// onto gets a new picture of it.
const importedAgain = (cmd, send) => async (p) => {
  await page.evaluate(([c, s]) => JorvaMock.override(c, async () => {
    await JorvaMock.call('restore_items', { ids: [s] });
    return { added: [], duplicates: [s], failed: [] };
  }), [cmd, p.save]);
  const had = await stored();
  await send();
  await until(carded, 'Already in your gallery');
  await until(([k, n]) => !!Board.item(k) && Board.items.length === n, [p.k, had.length + 2]);
  return (await stored()).filter((id) => !had.includes(id) && id !== p.id);
};

// Ways the trashed save comes back after the step. Each answers the
// placements the page made meanwhile (the ones a Ctrl+Z takes off).
const BACK = {
  'the card\'s Undo': async (p) => {
    await clickCentre(page, '#toasts .note:has-text("Moved 1 save to Trash") .note-btn');
    await until((k) => !!Board.item(k) && Board.els.has(k), p.k);
    return [];
  },
  'the same file imported again (Ctrl+O)': importedAgain('pick_and_import', () => page.keyboard.press('Control+o')),
  'the same file dropped again': importedAgain('import_paths', () => page.evaluate(() => JorvaMock.emit('drag-drop', { paths: ['/p/again.jpg'], position: { x: 400, y: 300 } }))),
};

describe('the board\'s newest picture back from the Trash after a step', () => {
  for (const how of Object.keys(BACK)) test(`back by ${how}: Ctrl+Z and Ctrl+Shift+Z keep it on the board and stored, and take off only what the page placed`, async () => {
    try {
      const p = await newestTrashedThenOpened();
      assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), false, 'the picture is hidden');
      const moved = await dragNote(page, 80);
      assert.ok(moved > NOTE.x + 100, 'the note moved');
      const made = await BACK[how](p);
      // A placing is a step of its own, taken back before the move.
      if (made.length) await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+z');
      await until((x) => Board.node('nNote').x === x, NOTE.x);
      // The removal a step taken back would send has time to land.
      await page.clock.runFor(500);
      assert.deepEqual(await removals(), made, 'removals sent');
      assert.equal(await page.evaluate((k) => !!Board.item(k) && Board.els.has(k), p.k), true, 'the picture stays on the board');
      assert.equal((await stored()).includes(p.id), true, 'and stored');
      await page.keyboard.press('Control+Shift+z');
      await until((x) => Board.node('nNote').x === x, moved);
      await page.clock.runFor(500);
      assert.deepEqual(await removals(), made, 'no removal on redo');
      assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), true);
      assert.equal((await stored()).includes(p.id), true);
      for (const id of made) assert.equal((await stored()).includes(id), false, 'the picture placed after the step is gone');
    } finally {
      await context.close();
    }
  });
});

// Board 1 with the note, opened afresh; removals logged as above.
async function boardWithNote() {
  await openLogged(() => window.__open && Board.root && Board.items.length > 0 && Board.els.has('nNote'));
  await fromTopLeft();
}

// Each way the page places pictures after a step (a move of the note, or
// the ⌥-drag that copies, itself the step).
const PLACED = {
  'a click in the library panel': async () => {
    assert.ok(await dragNote(page, 80) > NOTE.x + 50, 'the note moved');
    // The panel opens over the note's side of the window.
    await page.keyboard.press('Escape');
    await page.keyboard.press('i');
    await until(() => Board.lib && document.querySelector('.blib-tile:not(.on)'));
    const id = await page.evaluate(() => document.querySelector('.blib-tile:not(.on)').dataset.id);
    await clickAtRest(page, `.blib-tile[data-id="${id}"]`);
  },
  'Ctrl+V': async () => {
    assert.ok(await dragNote(page, 80) > NOTE.x + 50, 'the note moved');
    await page.keyboard.press('Control+v');
    await until(carded, 'Added 3 saves');
  },
  'a ⌥-drag of a picture': async () => {
    const k = await page.evaluate(() => 'i' + Board.items[0].id);
    await dragBy(page, await centreOf(page, k), 60, 200, { key: 'Alt', steps: 4 });
  },
};

describe('pictures the page placed after a step', () => {
  for (const how of Object.keys(PLACED)) test(`placed by ${how}: Ctrl+Z takes them off the board and the store, Ctrl+Shift+Z sends nothing more`, async () => {
    try {
      await boardWithNote();
      const had = await stored();
      await PLACED[how]();
      await until((n) => Board.items.length > n && !Board.dupBusy, had.length);
      await page.clock.runFor(500);
      const made = (await stored()).filter((id) => !had.includes(id));
      assert.ok(made.length > 0, 'pictures placed');
      await page.keyboard.press('Control+z');
      await until((ids) => !Board.items.some((b) => ids.includes(b.id)), made);
      await page.clock.runFor(500);
      assert.deepEqual([(await removals()).sort((a, b) => a - b), await stored()], [made, had]);
      await page.keyboard.press('Control+Shift+z');
      await page.clock.runFor(500);
      assert.deepEqual([(await removals()).sort((a, b) => a - b), await stored()], [made, had]);
    } finally {
      await context.close();
    }
  });
});

// A placing after an undo is a change of its own: it ends the redo steps,
// so no redo, however asked for, takes off what it placed.
describe('pictures placed after an undo', () => {
  const PLACE = {
    'a click in the library panel': async () => {
      await page.keyboard.press('i');
      await until(() => Board.lib && document.querySelector('.blib-tile:not(.on)'));
      const id = await page.evaluate(() => document.querySelector('.blib-tile:not(.on)').dataset.id);
      await clickAtRest(page, `.blib-tile[data-id="${id}"]`);
    },
    'Ctrl+V': async () => {
      await page.keyboard.press('Control+v');
      await until(carded, 'Added 3 saves');
    },
  };
  const REDO = {
    'the Redo button': () => clickAtRest(page, '[data-act="redo"]'),
    'Ctrl+Y': () => page.keyboard.press('Control+y'),
    'Ctrl+Shift+Z': () => page.keyboard.press('Control+Shift+z'),
  };
  // Picture `k`'s place on the board and in the store.
  const placeOf = async (k) => {
    const row = (await ask(page, 'board_items', { id: 1 })).find((b) => 'i' + b.id === k);
    return page.evaluate(([key, r]) => ({ shown: [Board.item(key).x, Board.item(key).y], stored: [r.x, r.y] }), [k, row]);
  };

  for (const how of Object.keys(PLACE)) test(`placed by ${how} after a move taken back: Redo, Ctrl+Y and Ctrl+Shift+Z keep them on the board and stored; Ctrl+Z takes off that placing alone`, async () => {
    try {
      await boardWithNote();
      const a = await page.evaluate(() => 'i' + Board.items[0].id);
      const at = await placeOf(a);
      await dragBy(page, await centreOf(page, a), 80, 40);
      await until(([k, x]) => Board.item(k).x !== x, [a, at.shown[0]]);
      await clickAtRest(page, '[data-act="undo"]');
      await until(([k, x]) => Board.item(k).x === x, [a, at.shown[0]]);
      const had = await stored();
      await PLACE[how]();
      await until((n) => Board.items.length > n && !Board.placing.size, had.length);
      await page.clock.runFor(500);
      const made = (await stored()).filter((id) => !had.includes(id));
      assert.ok(made.length > 0, 'pictures placed');
      for (const [name, redo] of Object.entries(REDO)) {
        await redo();
        await page.clock.runFor(500);
        const on = await page.evaluate((ids) => ids.filter((id) => Board.item('i' + id)), made);
        assert.deepEqual([await removals(), on, (await stored()).filter((id) => made.includes(id)), await placeOf(a)], [[], made, made, at], `after ${name}`);
      }
      assert.equal(await page.evaluate(() => document.querySelector('[data-act="redo"]').disabled), true, 'nothing to redo');
      await page.keyboard.press('Control+z');
      await until((ids) => !Board.items.some((b) => ids.includes(b.id)), made);
      await page.clock.runFor(500);
      assert.deepEqual([(await removals()).sort((x, y) => x - y), await stored(), await placeOf(a)], [made, had, at], 'Ctrl+Z takes off the placing, and only it');
    } finally {
      await context.close();
    }
  });
});

describe('a placing whose read finds a picture come back from the Trash', () => {
  test('the picture that came back keeps its place, lock, frame and corners; only the placed one is laid out', async () => {
    try {
      await boardWithNote();
      const p = await newest();
      await dressPicture(page, p.k);
      await trashFromViewer(page, p);
      // The board's read after the card's Undo is slow: it answers last.
      await page.evaluate(() => {
        const inner = api.call.bind(api);
        window.__reread = null;
        api.call = (name, args) => {
          if (name !== 'board_items' || window.__reread) return inner(name, args);
          window.__reread = new Promise((go) => { window.__letReread = go; }).then(() => inner(name, args));
          return window.__reread;
        };
      });
      await clickCentre(page, '#toasts .note:has-text("Moved 1 save to Trash") .note-btn');
      await until(() => !!window.__reread);
      await page.keyboard.press('i');
      await until(() => Board.lib && document.querySelector('.blib-tile:not(.on)'));
      const id = await page.evaluate(() => document.querySelector('.blib-tile:not(.on)').dataset.id);
      await clickAtRest(page, `.blib-tile[data-id="${id}"]`);
      await until((s) => Board.items.some((b) => b.item.id === s) && !Board.placing.size, id);
      await page.evaluate(() => window.__letReread());
      await until((k) => !!Board.item(k) && Board.els.has(k), p.k);
      await page.clock.runFor(500);
      const shown = await page.evaluate((k) => {
        const b = Board.item(k);
        return { x: b.x, y: b.y, w: b.w, dressed: [Board.isLocked(k), Board.frames.has(k), Board.radiusOf(k)], selected: [...Board.selected].includes(k) };
      }, p.k);
      const row = (await ask(page, 'board_items', { id: 1 })).find((b) => b.id === p.id);
      assert.deepEqual([shown, { x: row.x, y: row.y, w: row.w }], [{ x: p.x, y: p.y, w: p.w, dressed: [true, true, 40], selected: false }, { x: p.x, y: p.y, w: p.w }]);
    } finally {
      await context.close();
    }
  });
});

// Writing is no undo step: Ctrl+Z and Ctrl+Shift+Z of the steps around it
// leave what was written in an element that is still there, and a step taken
// while writing holds the text written so far.
describe('text written on the board and the steps around it', () => {
  // A second note to move, and a connector to write on.
  const DOC = [...INPUT_DOC,
    { id: 'nB', t: 'note', x: 1100, y: 500, w: 200, h: 200, z: 15, text: 'B', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' },
    { id: 'nEdge', t: 'line', z: 16, a: { x: 0, y: 1150 }, b: { x: 600, y: 1150 }, route: 'straight', cap1: 'line' }];
  const field = (k) => page.evaluate((key) => {
    const n = Board.node(key);
    return n ? { text: n.t === 'line' ? n.label : n.text, bold: !!n.bold, x: n.x } : null;
  }, k);
  const stored = (k) => page.evaluate(async (key) => {
    await Board.saveDocNow();
    const n = JSON.parse(await api.call('board_doc', { id: 1 })).find((x) => x.id === key);
    return n && (n.t === 'line' ? n.label : n.text);
  }, k);
  const key = async (k) => {
    await page.keyboard.press(k);
    await page.waitForFunction(() => !Board.op);
  };

  before(async () => { ({ page, context } = await h.open()); });
  after(async () => { await context.close(); });

  // Where a double click starts the writing, and whether Ctrl+B is a step
  // that can be taken while writing there.
  const ELEMENTS = {
    'a note': { k: 'nNote', at: () => centreOf(page, 'nNote'), bold: true },
    'a text': { k: 'nText', at: () => centreOf(page, 'nText'), bold: true },
    'a shape': { k: 'nRect', at: () => centreOf(page, 'nRect'), bold: true },
    'a connector': { k: 'nEdge', at: () => boardPoint(page, 150, 1150), bold: false },
  };

  for (const [name, el] of Object.entries(ELEMENTS)) test(`${name} written after a move${el.bold ? ' and made bold while writing' : ''}: undo and redo keep the text`, async () => {
    await openBoardDoc(page, DOC);
    const bx = (await field('nB')).x;
    await dragBy(page, await centreOf(page, 'nB'), 60, 0);
    const moved = (await field('nB')).x;
    assert.ok(moved > bx + 50, 'note B moved');
    const at = await el.at();
    await page.mouse.dblclick(at.x, at.y);
    await page.waitForFunction(() => !!document.activeElement.closest('.btext.editing, .blabel.editing, [contenteditable="plaintext-only"]'));
    await page.keyboard.press('End');
    await page.keyboard.type(' Beta gamma');
    if (el.bold) await page.keyboard.press('Control+b');
    await page.keyboard.type(' delta');
    await key('Escape');
    const written = (await field(el.k)).text;
    assert.match(written, /Beta gamma delta$/);
    if (el.bold) {
      assert.equal((await field(el.k)).bold, true);
      await key('Control+z');
      assert.deepEqual([(await field(el.k)).text, (await field(el.k)).bold], [written, false], 'the bold taken back, the text kept');
    }
    await key('Control+z');
    assert.equal((await field('nB')).x, bx, 'the move taken back');
    assert.equal((await field(el.k)).text, written, 'the text kept');
    await key('Control+Shift+z');
    assert.equal((await field('nB')).x, moved, 'the move redone');
    assert.equal((await field(el.k)).text, written, 'the text kept on redo');
    if (el.bold) {
      await key('Control+Shift+z');
      assert.deepEqual([(await field(el.k)).text, (await field(el.k)).bold], [written, true]);
    }
    assert.equal(await stored(el.k), written, 'and stored');
  });

  test('a new note: typed, Ctrl+B, typed, Escape; Ctrl+Z, Ctrl+Z, Ctrl+Shift+Z, Ctrl+Shift+Z and a move keep all of its text', async () => {
    await openBoardDoc(page, DOC);
    const spot = await boardPoint(page, 400, 1250);
    await page.keyboard.press('Escape');
    await page.keyboard.press('s');
    await page.mouse.click(spot.x, spot.y);
    await page.waitForFunction(() => !!Board.editingEl());
    const k = await page.evaluate(() => Board.nodes.at(-1).id);
    await page.keyboard.type('Shopping list: milk eggs');
    await page.keyboard.press('Control+b');
    await page.keyboard.type(' bread butter');
    await key('Escape');
    const written = 'Shopping list: milk eggs bread butter';
    assert.deepEqual([(await field(k)).text, (await field(k)).bold], [written, true]);
    await key('Control+z');
    assert.deepEqual([(await field(k)).text, (await field(k)).bold], [written, false], 'the bold taken back, the text kept');
    await key('Control+z');
    assert.equal(await field(k), null, 'the note taken back');
    await key('Control+Shift+z');
    assert.deepEqual([(await field(k)).text, (await field(k)).bold], [written, false], 'the note back with its text');
    await key('Control+Shift+z');
    assert.deepEqual([(await field(k)).text, (await field(k)).bold], [written, true]);
    await dragBy(page, await centreOf(page, 'nB'), 60, 0);
    await key('Control+z');
    assert.equal((await field(k)).text, written);
    assert.equal(await stored(k), written, 'and stored');
  });
});
