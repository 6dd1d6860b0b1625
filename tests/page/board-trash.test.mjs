// Pictures of a whiteboard whose saves go to the Trash and come back, or are
// deleted forever: undo and redo keep a picture that came back, a save
// deleted forever takes its pictures' lock, frame and corners with it and
// frees the connector ends they held, and the library panel drops such saves
// and never places one of them. Real pointer and keys; the page on a stopped
// clock, so no card goes before it is pressed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ask, carded, centreOf, deleteTile, dragNote, dressPicture, HELLO_NOTE as NOTE, trashFromViewer } from './lib/board-page.mjs';
import { startPage } from './lib/browser.mjs';
import { clickAtRest, clickCentre, until as clockUntil } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });


let page;
let context;
const until = (fn, arg) => clockUntil(page, fn, arg);
const placed = async (id) => (await ask(page, 'board_items', { id: 1 })).some((b) => b.id === id);

// A fresh page with board 1 open showing `doc`, seen at zoom 0.5 from the top
// left; answers its first picture ({ k, id, save }).
async function boardOpen(doc) {
  ({ page, context } = await h.open({ clock: true, wait: false }));
  await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  await page.evaluate((d) => {
    window.__open = false;
    (async () => {
      await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify(d) });
      await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
      window.__open = true;
    })();
  }, doc);
  await until(() => window.__open && Board.root && Board.items.length > 0 && Board.nodes.length > 0);
  return page.evaluate(() => {
    Board.pan = { x: 40, y: 60 };
    Board.zoom = 0.5;
    Board.apply(false);
    const b = Board.items.find((x) => x.x === 0);
    return { k: 'i' + b.id, id: b.id, save: b.item.id };
  });
}


// The gallery shown from the open board, with the pointer.
async function toGallery() {
  await clickCentre(page, '.bback');
  await until(() => S.view.kind === 'boards' && !Board.root);
  await clickCentre(page, '[data-sec="library"]');
  await until(() => S.view.kind === 'all' && document.querySelector('#view .tile'));
}

// Ways a picture's save goes to the Trash before the step: from the board's
// viewer, or in the gallery before the board is opened (the board has never
// shown the picture when it comes back).
const TRASHED = {
  'from the board\'s viewer': (p) => trashFromViewer(page, p),
  'in the gallery before the board was opened': async (p) => {
    await toGallery();
    await deleteTile(page, p.save);
    await until(carded, 'Moved 1 save to Trash');
    await page.evaluate(() => { settle(setView({ kind: 'board', id: 1, name: 'Spring campaign' })); });
    await until(() => Board.root && Board.loadedId === 1 && Board.els.has('nNote'));
  },
};

describe('undo and redo after a picture came back from the Trash', () => {
  for (const how of Object.keys(TRASHED)) test(`trashed ${how}: Ctrl+Z after Undo on "Moved 1 save to Trash" keeps the picture on the board and stored; Ctrl+Shift+Z too`, async () => {
    try {
      const p = await boardOpen([NOTE]);
      await TRASHED[how](p);
      assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), false, 'the picture is hidden');
      const moved = await dragNote(page, 80, 0);
      assert.ok(moved > NOTE.x + 100, 'the note moved');
      await clickCentre(page, '#toasts .note:has-text("Moved 1 save to Trash") .note-btn');
      await until((k) => !!Board.item(k) && Board.els.has(k), p.k);
      await page.keyboard.press('Control+z');
      await until((x) => Board.node('nNote').x === x, NOTE.x);
      // The removal a step taken back would send has time to land.
      await page.clock.runFor(500);
      assert.equal(await page.evaluate((k) => !!Board.item(k) && Board.els.has(k), p.k), true, 'the picture stays on the board');
      assert.equal(await placed(p.id), true, 'and stored');
      await page.keyboard.press('Control+Shift+z');
      await until((x) => Board.node('nNote').x === x, moved);
      await page.clock.runFor(500);
      assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), true);
      assert.equal(await placed(p.id), true);
      // A copy made after it is a picture of the step: Ctrl+Z takes it off.
      const c = await centreOf(page, p.k);
      await page.mouse.click(c.x, c.y);
      await until((k) => Board.selected.has(k), p.k);
      await page.keyboard.press('Control+d');
      await until((n) => Board.items.length === n + 1 && !Board.dupBusy, await page.evaluate(() => Board.items.length));
      const copy = await page.evaluate(() => Board.items.reduce((a, b) => (b.id > a.id ? b : a)).id);
      assert.ok(copy > p.id && await placed(copy));
      await page.keyboard.press('Control+z');
      await until((id) => !Board.items.some((b) => b.id === id), copy);
      await page.clock.runFor(500);
      assert.deepEqual([await placed(copy), await placed(p.id)], [false, true]);
    } finally {
      await context.close();
    }
  });
});

describe('a save deleted forever', () => {
  const DAY = 86400000;
  const confirmed = async (card) => {
    await until(() => document.querySelector('#modal:not([hidden]) .dialog-btn.confirm'));
    await clickCentre(page, '#modal .dialog-btn.confirm');
    await until(carded, card);
  };
  // Each way a save in the Trash is deleted forever, from the gallery's Trash.
  const PATHS = {
    'Delete in the Trash': async (p) => {
      await deleteTile(page, p.save);
      await confirmed('Deleted 1 save forever');
    },
    'Empty Trash from the palette': async () => {
      await page.keyboard.press('Control+k');
      await until(() => Palette.isOpen);
      await page.keyboard.type('Empty Trash');
      await until(() => { const x = Palette.items[Palette.sel]; return x && x.cmd && x.cmd.id === 'empty'; });
      await page.keyboard.press('Enter');
      await confirmed('Emptied Trash');
    },
    'the automatic emptying': async () => {
      // Eight days on, with a week chosen, zelvo opens: the sweep runs.
      await page.evaluate(() => localStorage.setItem('trash-days:default', '7'));
      await page.clock.fastForward(8 * DAY);
      await page.evaluate(() => { window.__swept = sweepTrash(); });
      await until(() => S.counts.trash === 0);
    },
  };

  // Board 1 with picture p locked, framed, with round corners, and a
  // connector held on it; p's save then trashed from the board's viewer.
  async function heldPictureTrashed() {
    const p = await boardOpen([NOTE]);
    await dressPicture(page, p.k);
    p.at = await page.evaluate((k) => {
      Board.nodes.push({ id: 'nLine', t: 'line', z: 30, a: { k, side: 'e' }, b: { x: 1600, y: 900 }, route: 'straight', cap1: 'line' });
      Board.renderAll();
      Board.saveDoc();
      const b = Board.boxOf(k);
      return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
    }, p.k);
    await trashFromViewer(page, p);
    await toGallery();
    await clickCentre(page, '#tabs [data-tab="trash"]');
    await until((s) => S.view.kind === 'trash' && document.querySelector(`#view .tile[data-id="${s}"]`), p.save);
    return p;
  }

  // What board 1 keeps for picture key k: on the page, on this machine, and
  // the connector's end, shown and stored.
  const kept = async (k) => {
    await page.evaluate(() => { window.__stored = Board.flushAll().then(() => JorvaMock.call('board_doc', { id: 1 })); });
    await page.clock.runFor(100);
    return page.evaluate(async (key) => {
      const local = (kind) => localStorage.getItem(`${kind}:default:1`) || '';
      const stored = JSON.parse(await window.__stored).find((n) => n.id === 'nLine');
      const line = Board.node('nLine');
      return {
        page: [Board.isLocked(key), Board.frames.has(key), Board.radiusOf(key)],
        local: ['board-locks', 'board-frames', 'board-radius'].map((kind) => local(kind).includes(`"${key}"`)),
        shown: [line.a.k, line.a.x, line.a.y],
        stored: [stored.a.k, stored.a.x, stored.a.y],
      };
    }, k);
  };

  const reopen = async () => {
    await page.evaluate(() => { settle(setView({ kind: 'board', id: 1, name: 'Spring campaign' })); });
    await until(() => Board.root && Board.loadedId === 1 && Board.node('nLine'));
    // The board's reads and what follows them, on the page's clock.
    await page.clock.runFor(1000);
  };

  test('a save only in the Trash keeps its picture\'s lock, frame, corners and connector end for when it comes back', async () => {
    try {
      const p = await heldPictureTrashed();
      await reopen();
      const k = await kept(p.k);
      assert.deepEqual([k.page, k.local, k.shown[0], k.stored[0]], [[true, true, 40], [true, true, true], p.k, p.k]);
    } finally {
      await context.close();
    }
  });

  for (const [how, reused] of [['Delete in the Trash', false], ['Empty Trash from the palette', true], ['the automatic emptying', false], ['Delete in the Trash', true]]) {
    test(`${how}${reused ? ', its placement id then given to another save' : ''}: the picture's lock, frame and corners go and its connector end is freed where it lay`, async () => {
      try {
        const p = await heldPictureTrashed();
        await PATHS[how](p);
        if (reused) {
          // The store gives the gone placement's id to another save, placed elsewhere.
          await page.evaluate((id) => {
            const inner = api.call.bind(api);
            api.call = async (name, args) => {
              const answer = await inner(name, args);
              if (name === 'board_items' && args.id === 1) {
                const it = (await inner('list_items', { query: { view: 'all', sort: 'newest' } })).find((x) => !answer.some((b) => b.item.id === x.id));
                answer.push({ id, x: 2400, y: 1200, w: 300, z: 99, r: 0, item: it });
              }
              return answer;
            };
          }, p.id);
        }
        await reopen();
        if (reused) assert.notEqual(await page.evaluate((k) => Board.item(k) && Board.item(k).item.id, p.k), p.save, 'the id shows another save');
        else assert.equal(await page.evaluate((k) => !!Board.item(k), p.k), false);
        assert.deepEqual(await kept(p.k), {
          page: [false, false, 12],
          local: [false, false, false],
          shown: [undefined, p.at.x, p.at.y],
          stored: [undefined, p.at.x, p.at.y],
        });
        if (reused) assert.equal(await page.evaluate((k) => Board.els.get(k).classList.contains('framed'), p.k), false);
      } finally {
        await context.close();
      }
    });
  }
});

describe('the library panel and saves that go while it is open', () => {
  const tile = (save) => `.blib-tile[data-id="${save}"]`;
  // The panel's tiles and count, and the pictures of save s on the board and in the store.
  const panel = () => page.evaluate(() => ({ n: Board.lib.list.length, count: document.querySelector('.blib-count').textContent }));
  const pictures = async (s) => [await page.evaluate((save) => Board.items.filter((b) => b.item.id === save).length, s),
    (await ask(page, 'board_items', { id: 1 })).filter((b) => b.item.id === s).length];

  // Board 1 with the note and the library panel open on all saves; answers
  // the board's first picture.
  async function panelOpen() {
    const p = await boardOpen([NOTE]);
    // The picture right of the panel.
    await page.evaluate(() => { Board.pan = { x: 420, y: 60 }; Board.apply(false); });
    await page.keyboard.press('i');
    await until((s) => Board.lib && document.querySelector(`.blib-tile[data-id="${s}"].on`), p.save);
    return p;
  }

  const GONE = {
    'moved to the Trash from the board\'s viewer': (p) => trashFromViewer(page, p),
    'deleted forever by Empty Trash from the palette': async (p) => {
      await trashFromViewer(page, p);
      await page.keyboard.press('Control+k');
      await until(() => Palette.isOpen);
      await page.keyboard.type('Empty Trash');
      await until(() => { const x = Palette.items[Palette.sel]; return x && x.cmd && x.cmd.id === 'empty'; });
      await page.keyboard.press('Enter');
      await until(() => document.querySelector('#modal:not([hidden]) .dialog-btn.confirm'));
      await clickAtRest(page, '#modal .dialog-btn.confirm');
      await until(carded, 'Emptied Trash');
    },
  };

  for (const how of Object.keys(GONE)) test(`a save ${how} leaves the panel`, async () => {
    try {
      const p = await panelOpen();
      const had = await panel();
      await GONE[how](p);
      // The page's reads after it, on its clock.
      await page.clock.runFor(1000);
      assert.equal(await page.evaluate((sel) => !!document.querySelector(sel), tile(p.save)), false, 'its tile is gone');
      assert.deepEqual(await panel(), { n: had.n - 1, count: `${had.n - 1} saves` });
    } finally {
      await context.close();
    }
  });

  test('a click on a save moved to the Trash before the panel read its list again: a card says it is in the Trash, nothing is placed, and restored it shows once', async () => {
    try {
      const p = await panelOpen();
      // The panel's next read of its list waits.
      await page.evaluate(() => JorvaMock.hold('list_items'));
      await trashFromViewer(page, p);
      await clickAtRest(page, tile(p.save));
      await page.clock.runFor(1000);
      assert.equal((await pictures(p.save))[0], 0, 'nothing shown');
      await until(carded, 'Couldn’t add to “Spring campaign”');
      const sub = await page.evaluate(() => [...document.querySelectorAll('#toasts .note:not(.out)')]
        .find((n) => n.querySelector('.note-title').textContent.startsWith('Couldn’t add')).querySelector('.note-sub').textContent);
      assert.match(sub, /in the Trash/);
      await page.evaluate(() => JorvaMock.release('list_items'));
      await until((sel) => !document.querySelector(sel), tile(p.save));
      await clickAtRest(page, '#toasts .note:has-text("Moved 1 save to Trash") .note-btn');
      await until((k) => !!Board.item(k) && Board.els.has(k), p.k);
      await page.clock.runFor(1000);
      // A hidden placement made by the click would show now.
      assert.deepEqual(await pictures(p.save), [1, 1], 'shown once, stored once');
      assert.equal(await page.evaluate((sel) => !!document.querySelector(sel + '.on'), tile(p.save)), true, 'its tile back, ticked');
    } finally {
      await context.close();
    }
  });
});
