// Whiteboard faults found by reading the page for what goes wrong: text
// retyped to its old value, local settings that cross workspaces and reused
// ids, saves that "Try again" must really retry, a picture's removal that
// fails, a name typed when the window closes, a save placed twice, exports
// and the ⌘D step of connectors. Real pointer and keys where the fault lives
// in the input path; the mock's answers failed or held back where that is
// the trigger.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { boardPoint, dressPicture, galleryForFile } from './lib/board-page.mjs';

const gallery = galleryForFile();
let page;
beforeEach(() => {
  ({ page } = gallery);
});

const SHAPE = { t: 'shape', w: 160, h: 160, color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 16, align: 'center' };
const NOTE = { t: 'note', w: 200, h: 200, color: '#fff1a8', font: 'sans', fs: 18, align: 'left', tcolor: '#1d1d1b' };

// Opens board `id` of the current workspace with document `doc` (a function
// of the board's picture keys may build it), local storage of boards cleared
// first unless `keep`.
async function openBoard({ id = 1, doc = [], storage = {}, keep = false } = {}) {
  await page.evaluate(async ({ id, doc, storage, keep }) => {
    await setView({ kind: 'boards' });
    for (const k of Object.keys(localStorage)) if (!keep && k.startsWith('board')) localStorage.removeItem(k);
    for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    // Nothing fails or waits that an earlier test set so.
    for (const m of [window.__fail, window.__hold, window.__late]) for (const c of Object.keys(m || {})) m[c] = false;
    if (doc !== null) await JorvaMock.call('save_board_doc', { id, doc: JSON.stringify(doc) });
    await setView({ kind: 'board', id, name: 'Board' });
  }, { id, doc, storage, keep });
  await page.waitForFunction((i) => Board.root && Board.loadedId === i, id);
}

const screen = (p) => boardPoint(page, p.x, p.y);
// A view at `zoom` with picture `b` (earlier tests may have moved it anywhere) near the top left.
const showPic = (b, zoom = 0.5) => view({ x: 100 - b.x * zoom, y: 150 - b.y * zoom }, zoom);
const view = (pan, zoom = 0.5) => page.evaluate(({ pan, zoom }) => { Board.pan = pan; Board.zoom = zoom; Board.apply(false); }, { pan, zoom });
const pics = () => page.evaluate(() => Board.items.map((b) => ({ k: 'i' + b.id, id: b.id, save: b.item.id, x: b.x, y: b.y, w: b.w, z: b.z })));
const node = (id) => page.evaluate((i) => JSON.parse(JSON.stringify(Board.node(i))), id);
const storedDoc = (id = 1) => page.evaluate(async (i) => JSON.parse(await JorvaMock.call('board_doc', { id: i })), id);
// Every call of a command from now on, with its arguments; the command
// fails with the message set by `failing`, and waits for the test while it is
// `holding` (in `__hold`: before the store runs it; in `__late`: the store has
// run it, its answer waits).
async function record(cmd) {
  await page.evaluate((c) => {
    if (!window.__calls) {
      Object.assign(window, { __calls: {}, __fail: {}, __hold: {}, __late: {}, __held: [] });
      const real = api.call.bind(api);
      api.call = (name, args) => {
        if (window.__calls[name]) window.__calls[name].push(JSON.parse(JSON.stringify(args || {})));
        if (window.__fail[name]) return Promise.reject(new Error(window.__fail[name]));
        if (window.__hold[name]) return new Promise((res) => window.__held.push(() => res(real(name, args))));
        if (window.__late[name]) {
          const answer = real(name, args);
          return new Promise((res) => window.__held.push(() => res(answer)));
        }
        return real(name, args);
      };
    }
    window.__calls[c] = [];
  }, cmd);
}
const calls = (cmd) => page.evaluate((c) => window.__calls[c], cmd);
const failing = (cmd, msg) => page.evaluate(({ c, m }) => { window.__fail[c] = m; }, { c: cmd, m: msg });
// A click on a picture, at its centre or at a fraction of its box.
const clickPic = async (k, mods = [], at = [0.5, 0.5]) => {
  const c = await page.evaluate(({ key, at }) => {
    const r = Board.els.get(key).getBoundingClientRect();
    return { x: r.left + r.width * at[0], y: r.top + r.height * at[1] };
  }, { key: k, at });
  for (const m of mods) await page.keyboard.down(m);
  await page.mouse.click(c.x, c.y);
  for (const m of mods) await page.keyboard.up(m);
  return c;
};

const switchTo = (id) => page.evaluate(async (i) => {
  await switchLibrary(S.libraries.find((l) => l.id === i));
}, id);

// The store gives the next placement removed picture `gone`'s id, as SQLite
// does: the mock's new id is shown to the page as the old one. A save not on
// the board (nor `gone`'s) is then placed from the library panel, which is
// left open; answers its save id.
async function placeWithId(gone) {
  await page.evaluate((pid) => {
    const inner = api.call;
    const known = new Set(Board.items.map((b) => b.id));
    let alias = null;
    api.call = async (name, args) => {
      let out = args;
      if (alias !== null && name === 'update_board_items') out = { updates: args.updates.map((u) => (u.id === pid ? { ...u, id: alias } : u)) };
      if (alias !== null && name === 'remove_board_items') out = { ids: args.ids.map((i) => (i === pid ? alias : i)) };
      const answer = await inner(name, out);
      if (name === 'board_items' && Array.isArray(answer)) {
        for (const b of answer) {
          if (alias === null && !known.has(b.id)) alias = b.id;
          if (b.id === alias) b.id = pid;
        }
      }
      return answer;
    };
  }, gone.id);
  await page.click('.tb-photos');
  await page.waitForSelector('.blib-tile');
  const placed = (await pics()).map((b) => b.save).concat(gone.save);
  const i = await page.$$eval('.blib-tile', (ts, on) => ts.findIndex((t) => !on.includes(t.dataset.id)), placed);
  const save = await page.locator('.blib-tile').nth(i).getAttribute('data-id');
  await page.locator('.blib-tile').nth(i).click();
  await page.waitForFunction((s) => Board.items.some((b) => b.item.id === s), save);
  const b = (await pics()).find((x) => x.save === save);
  assert.equal(b.id, gone.id);
  return save;
}

describe('writing', () => {
  test('a shape\'s text cleared and typed again to what it was keeps the whole text, drawn and stored', async () => {
    await openBoard({ doc: [{ id: 'nYes', ...SHAPE, x: 100, y: 600, z: 20, text: 'Yes' }] });
    await view({ x: 40, y: -200 }, 0.8);
    const c = await screen({ x: 180, y: 680 });
    await page.mouse.dblclick(c.x, c.y);
    await page.waitForFunction(() => Board.editingEl());
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('Yes');
    await page.keyboard.press('Escape');
    assert.equal((await node('nYes')).text, 'Yes');
    // A redraw draws the model's text; the next save stores it.
    await page.evaluate(() => Board.renderAll());
    assert.equal(await page.evaluate(() => Board.els.get('nYes').querySelector('.btext').textContent), 'Yes');
    await page.evaluate(() => Board.flushAll());
    assert.equal((await storedDoc()).find((n) => n.id === 'nYes').text, 'Yes');
  });
});

describe('saves that fail', () => {
  const NO_SPACE = 'No space left on device (os error 28)';
  const notice = '.note:has-text("Couldn’t save your changes")';
  // The notice under the pointer stays until it is answered, however slow the machine.
  const holdNotice = async () => {
    await page.locator(notice).last().waitFor();
    await page.locator(notice).last().hover();
  };
  const tryAgain = () => page.locator(`${notice} button:has-text("Try again")`).last().click();
  // Words typed at the end of the board's note.
  const writeOnNote = async (words) => {
    await page.locator('.bn-note').first().dblclick();
    await page.waitForFunction(() => Board.editingEl());
    await page.keyboard.press('Control+End');
    await page.keyboard.type(words);
    await page.keyboard.press('Escape');
  };

  test('a picture moved while its save fails is sent again by "Try again" and stays where it was put', async () => {
    await openBoard();
    await record('update_board_items');
    await failing('update_board_items', NO_SPACE);
    const [p] = await pics();
    await showPic(p);
    const c = await clickPic(p.k);
    await page.mouse.down();
    await page.mouse.move(c.x + 40, c.y + 30, { steps: 4 });
    await page.mouse.move(c.x + 80, c.y + 60, { steps: 4 });
    await page.mouse.up();
    const moved = (await pics())[0];
    assert.ok(moved.x > p.x + 100);
    // Until the move's own save has failed: on a slow machine the notice
    // comes from the click's save before it, the move's still waiting to go.
    await page.waitForFunction(({ id, x }) => !Board.flushing.size
      && window.__calls.update_board_items.some((c) => c.updates.some((u) => u.id === id && u.x === x)), moved);
    await holdNotice();
    await failing('update_board_items', '');
    await page.evaluate(() => { window.__calls.update_board_items = []; });
    await tryAgain();
    await page.waitForFunction(({ id, x }) => window.__calls.update_board_items.some((c) => c.updates.some((u) => u.id === id && u.x === x)), moved);
    const stored = await page.evaluate((id) => JorvaMock.call('board_items', { id: 1 }).then((l) => l.find((b) => b.id === id)), p.id);
    assert.deepEqual([stored.x, stored.y], [moved.x, moved.y]);
  });

  test('a newer move of the same picture is not overwritten by the failed one', async () => {
    await openBoard();
    await record('update_board_items');
    await failing('update_board_items', NO_SPACE);
    const [p] = await pics();
    // Two moves of one picture, the first failing while the second waits in the queue.
    await page.evaluate(async (id) => {
      const b = Board.items.find((x) => x.id === id);
      b.x = 1000;
      Board.queueSave(b);
      const first = Board.flush();
      b.x = 2000;
      Board.queueSave(b);
      await first;
    }, p.id);
    await holdNotice();
    await failing('update_board_items', '');
    await tryAgain();
    await page.waitForFunction(async (id) => !Board.saveQueue.size && !Board.flushing.size
      && (await JorvaMock.call('board_items', { id: 1 })).find((b) => b.id === id).x === 2000, p.id);
    const sent = (await calls('update_board_items')).map((c) => c.updates.map((u) => [u.id, u.x]));
    assert.deepEqual(sent[0], [[p.id, 1000]]);
    assert.deepEqual(sent.slice(1).flat(), sent.slice(1).map(() => [p.id, 2000]));
  });

  test('a note edited just before leaving its board, whose save fails: "Try again" stores it on that board', async () => {
    await openBoard({ doc: [{ id: 'nNote', ...NOTE, x: 100, y: 100, z: 20, text: 'Draft' }] });
    await view({ x: 40, y: 40 }, 1);
    await record('save_board_doc');
    await failing('save_board_doc', NO_SPACE);
    await writeOnNote(' two');
    await page.click('.bback');
    await holdNotice();
    // Another board is open when the notice is answered.
    const other = await page.evaluate(async () => {
      const id = await api.call('create_board', { name: 'Other' });
      await refreshMeta();
      await setView({ kind: 'board', id, name: 'Other' });
      return id;
    });
    await page.waitForFunction((i) => Board.loadedId === i, other);
    await failing('save_board_doc', '');
    await page.evaluate(() => { window.__calls.save_board_doc = []; });
    await tryAgain();
    await page.waitForFunction(() => window.__calls.save_board_doc.some((c) => c.id === 1 && c.doc.includes('Draft two')) && !Board.inflight().length);
    assert.equal((await storedDoc(1)).find((n) => n.id === 'nNote').text, 'Draft two');
    assert.equal(JSON.stringify(await storedDoc(other)).includes('Draft'), false);
  });

  test('a note edited and a picture moved just before leaving the board, both failing, unanswered: closing the window stores both', async () => {
    await openBoard({ doc: [{ id: 'nNote', ...NOTE, x: 100, y: 100, z: 20, text: 'Draft' }] });
    await view({ x: 40, y: 40 }, 1);
    await record('save_board_doc');
    await record('update_board_items');
    await failing('save_board_doc', NO_SPACE);
    await failing('update_board_items', NO_SPACE);
    await writeOnNote(' three');
    const p = (await pics()).reduce((a, b) => (b.z > a.z ? b : a));
    await showPic(p);
    const c = await clickPic(p.k);
    await page.mouse.down();
    await page.mouse.move(c.x + 50, c.y + 40, { steps: 4 });
    await page.mouse.up();
    const moved = (await pics()).find((b) => b.id === p.id);
    assert.ok(moved.x > p.x + 50);
    await page.click('.bback');
    await page.waitForFunction(() => window.__calls.save_board_doc.some((a) => a.doc.includes('Draft three')) && !Board.inflight().length);
    await failing('save_board_doc', '');
    await failing('update_board_items', '');
    // The failed-save notice is left unanswered; the shell awaits this before the window closes.
    await page.evaluate(() => window.__zelvoBeforeClose());
    assert.equal((await storedDoc(1)).find((n) => n.id === 'nNote').text, 'Draft three');
    const stored = await page.evaluate((id) => JorvaMock.call('board_items', { id: 1 }).then((l) => l.find((b) => b.id === id)), p.id);
    assert.deepEqual([stored.x, stored.y], [moved.x, moved.y]);
  });
});

describe('removing pictures', () => {
  test('a picture whose removal fails keeps its connector attached, on the page and stored', async () => {
    await openBoard({ doc: null });
    const [p] = await pics();
    const doc = [{ id: 'nLine', t: 'line', z: 30, a: { k: p.k, side: 'e' }, b: { x: 900, y: 900 }, route: 'straight', cap1: 'line' }];
    await openBoard({ doc });
    await showPic(p);
    await record('remove_board_items');
    await failing('remove_board_items', 'database is locked');
    await clickPic(p.k);
    await page.keyboard.press('Backspace');
    await page.locator('.note-title', { hasText: 'Couldn’t remove from the whiteboard' }).waitFor();
    assert.equal((await calls('remove_board_items')).length, 1);
    const held = (a) => [a.k, a.side];
    assert.deepEqual(held((await node('nLine')).a), [p.k, 'e']);
    await page.evaluate(() => Board.flushAll());
    assert.deepEqual(held((await storedDoc()).find((n) => n.id === 'nLine').a), [p.k, 'e']);
    // Once the removal goes through, the end stays where the picture was.
    await failing('remove_board_items', '');
    await clickPic(p.k);
    await page.keyboard.press('Backspace');
    await page.locator('.note-title', { hasText: 'Removed 1 save from whiteboard' }).waitFor();
    const a = (await node('nLine')).a;
    assert.equal(a.k, undefined);
    assert.ok(Number.isFinite(a.x) && Number.isFinite(a.y));
  });
});

describe('closing the window', () => {
  test('a board name being typed when the window closes is stored', async () => {
    await openBoard();
    await record('rename_board');
    await page.click('.btitle');
    await page.keyboard.type('Autumn plans');
    // What the shell awaits before it lets the window close.
    await page.evaluate(() => window.__zelvoBeforeClose());
    assert.deepEqual(await calls('rename_board'), [{ id: 1, name: 'Autumn plans' }]);
    assert.equal(await page.evaluate(() => S.boards.find((b) => b.id === 1).name), 'Autumn plans');
    await page.evaluate(async () => { await api.call('rename_board', { id: 1, name: 'Spring campaign' }); await refreshMeta(); });
  });
});

describe('the library panel', () => {
  test('a save clicked twice while its placing is on its way is placed once', async () => {
    await openBoard();
    await record('add_to_board');
    await page.evaluate(() => { window.__hold.add_to_board = true; });
    const n0 = (await pics()).length;
    await page.click('.tb-photos');
    await page.waitForSelector('.blib-tile');
    // The first save not yet on the board.
    const onBoard = new Set((await pics()).map((b) => b.save));
    const i = await page.$$eval('.blib-tile', (ts, placed) => ts.findIndex((t) => !placed.includes(t.dataset.id)), [...onBoard]);
    const tile = page.locator('.blib-tile').nth(i);
    await tile.click();
    await tile.click();
    await page.waitForFunction(() => window.__held.length >= 1);
    const held = await page.evaluate(() => { const n = window.__held.length; for (const f of window.__held) f(); return n; });
    await page.waitForFunction((n) => Board.items.length > n, n0);
    await page.evaluate(() => Board.flushAll());
    const after = await pics();
    assert.equal(held, 1);
    assert.equal(after.length, n0 + 1);
    assert.equal(new Set(after.map((b) => b.id)).size, after.length);
    assert.equal((await page.evaluate(() => JorvaMock.call('board_items', { id: 1 }))).length, n0 + 1);
    await page.evaluate(() => { window.__hold.add_to_board = false; Board.closeLib(); });
  });
});

describe('export and ⌘D', () => {
  test('a save on the board twice is exported once, from the share popover and from the context bar', async () => {
    await openBoard();
    await record('export_items');
    // The topmost picture: earlier tests may have laid others over the first.
    const p = (await pics()).reduce((a, b) => (b.z > a.z ? b : a));
    await showPic(p, 1);
    await clickPic(p.k);
    await page.keyboard.press('Control+D');
    await page.waitForFunction((n) => Board.items.filter((b) => b.item.id === n).length === 2, p.save);
    const saves = new Set((await pics()).map((b) => b.save));
    await page.click('.bshare');
    await page.click('[data-share="saves"]');
    await page.waitForFunction(() => window.__calls.export_items.length === 1);
    const [sent] = await calls('export_items');
    assert.deepEqual([...sent.ids].sort(), [...saves].sort());
    await page.locator('.note-title', { hasText: `Exported ${saves.size} saves` }).waitFor();
    // The picture and its copy (selected, lying over it 24 lower right), selected together.
    await clickPic(p.k, ['Shift'], [0.02, 0.5]);
    assert.equal(await page.evaluate(() => Board.selected.size), 2);
    await page.click('.bctx [data-c="export"]');
    await page.waitForFunction(() => window.__calls.export_items.length === 2);
    assert.deepEqual((await calls('export_items'))[1].ids, [p.save]);
  });

  test('⌘D of connectors alone steps from the first selected one: the second copy lands 24 on from the first', async () => {
    const l = (id, x, y) => ({ id, t: 'line', z: 30, a: { x, y }, b: { x: x + 200, y }, route: 'straight', cap1: 'line' });
    await openBoard({ doc: [l('nL1', 100, 700), l('nL2', 400, 900)] });
    await view({ x: 40, y: -300 }, 0.8);
    const at = (x, y) => screen({ x, y });
    const c2 = await at(500, 900);
    const c1 = await at(200, 700);
    await page.mouse.click(c2.x, c2.y);
    await page.keyboard.down('Shift');
    await page.mouse.click(c1.x, c1.y);
    await page.keyboard.up('Shift');
    assert.deepEqual(await page.evaluate(() => [...Board.selected]), ['nL2', 'nL1']);
    const firstA = async () => node(await page.evaluate(() => [...Board.selected][0])).then((n) => n.a);
    await page.keyboard.press('Control+D');
    await page.waitForFunction(() => !Board.selected.has('nL2'));
    const one = await firstA();
    await page.keyboard.press('Control+D');
    await page.waitForFunction((k) => Board.selected.size === 2 && !Board.lastDup.keys.includes(k), 'nL2');
    const two = await firstA();
    assert.deepEqual([one.x, one.y], [424, 924]);
    assert.deepEqual([two.x, two.y], [448, 948]);
  });
});

describe('settings kept on this machine', () => {
  const local = () => page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith('board')).map((k) => [k, JSON.parse(localStorage.getItem(k))])));

  test('board 1 of another workspace takes nothing of this one\'s: view and locks; those stored before workspaces go to the first one', async () => {
    await openBoard();
    const [p] = await pics();
    const old = { 'board-locks:1': JSON.stringify([p.k]), 'board:1': JSON.stringify({ pan: { x: 11, y: 22 }, zoom: 0.5 }) };
    await openBoard({ storage: old });
    assert.deepEqual(await page.evaluate(() => [[...Board.locks], Board.pan, Board.zoom]), [[p.k], { x: 11, y: 22 }, 0.5]);
    let s = await local();
    assert.deepEqual([s['board-locks:1'], s['board:1'], s['board-locks:default:1']], [undefined, undefined, [p.k]]);
    await switchTo('photos');
    await openBoard({ keep: true, doc: null });
    assert.deepEqual(await page.evaluate(() => [...Board.locks]), []);
    assert.notDeepEqual(await page.evaluate(() => [Board.pan, Board.zoom]), [{ x: 11, y: 22 }, 0.5]);
    // Locking here is this workspace's alone.
    const q = (await pics()).reduce((a, b) => (b.z > a.z ? b : a));
    await showPic(q, 1);
    await clickPic(q.k);
    await page.click('.bctx [data-c="lock"]');
    s = await local();
    assert.deepEqual([s['board-locks:photos:1'], s['board-locks:default:1']], [[q.k], [p.k]]);
    await switchTo('default');
    await openBoard({ keep: true, doc: null });
    assert.deepEqual(await page.evaluate(() => [...Board.locks]), [p.k]);
  });

  test('a picture placed with the id of one just removed arrives unlocked, unframed and square; undo leaves it where it was put', async () => {
    await openBoard();
    const a = (await pics()).reduce((x, y) => (y.id > x.id ? y : x));
    await showPic(a, 1);
    await dressPicture(page, a.k);
    await page.evaluate((k) => Board.setSel([k]), a.k);
    // Locked, it stays; unlocked, it goes with its frame and corners.
    await page.keyboard.press('Backspace');
    await page.locator('.note-title', { hasText: '1 locked item was kept' }).waitFor();
    assert.ok(await page.evaluate((k) => !!Board.item(k) && Board.selected.has(k), a.k));
    await page.evaluate(() => Board.toggleLock());
    await page.keyboard.press('Backspace');
    await page.locator('.note-title', { hasText: 'Removed 1 save from whiteboard' }).waitFor();
    await page.waitForFunction((id) => !Board.items.some((b) => b.id === id), a.id);
    const save = await placeWithId(a);
    const b = (await pics()).find((x) => x.save === save);
    assert.deepEqual(await page.evaluate((k) => [Board.isLocked(k), Board.frames.has(k), Board.radiusOf(k), Board.els.get(k).classList.contains('framed')], b.k),
      [false, false, 12, false]);
    const s = await local();
    assert.deepEqual([s['board-locks:default:1'].includes(b.k), s['board-frames:default:1'].includes(b.k), b.k in s['board-radius:default:1']], [false, false, false]);
    await page.evaluate(() => Board.closeLib());
    // The last step is the removal: taking it back does not put the new picture at the old one's place.
    await page.mouse.click(5, 400);
    await page.keyboard.press('Control+Z');
    await page.evaluate(() => Board.flushAll());
    assert.equal(await page.evaluate(({ save, x, y }) => Board.items.some((e) => e.item.id === save && e.x === x && e.y === y), { save, x: a.x, y: a.y }), false);
  });

  test('a deleted board\'s settings go with it; the same id in another workspace keeps its own', async () => {
    await openBoard();
    const id = await page.evaluate(async () => {
      const i = await api.call('create_board', { name: 'Short-lived' });
      await refreshMeta();
      return i;
    });
    const mine = [`board-locks:default:${id}`, `board:default:${id}`, `board-frames:${id}`];
    const theirs = `board-locks:photos:${id}`;
    await page.evaluate(({ keys, other }) => {
      for (const k of [...keys, other]) localStorage.setItem(k, '[]');
    }, { keys: mine, other: theirs });
    await page.evaluate((i) => { settle(deleteGroup('board', S.boards.find((b) => b.id === i))); }, id);
    await page.click('.dialog button:has-text("Delete whiteboard"), [role="dialog"] button:has-text("Delete whiteboard")');
    await page.locator('.note-title', { hasText: 'Deleted “Short-lived”' }).waitFor();
    const s = await local();
    assert.deepEqual(mine.filter((k) => k in s), []);
    assert.ok(theirs in s);
  });
});

describe('what a removed picture, a deleted collection or another workspace leaves behind', () => {
  const centre = (k) => page.evaluate((key) => {
    const b = Board.boxOf(key);
    return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
  }, k);
  const freeAt = (end) => [end.k, end.x, end.y];
  // A connector from picture p's right side to a point right of it (clear of the picture).
  const LINE = (p) => ({ id: 'nLine', t: 'line', z: 30, a: { k: p.k, side: 'e' }, b: { x: p.x + p.w + 600, y: p.y }, route: 'straight', cap1: 'line' });
  // The topmost picture: earlier tests may have laid others over the first.
  const topPic = async () => (await pics()).reduce((a, b) => (b.z > a.z ? b : a));
  // The picture that ⌘D of picture key `k` made, once it is selected.
  const newSelected = async (k) => {
    await page.waitForFunction((src) => Board.selected.size === 1 && !Board.selected.has(src) && Board.item([...Board.selected][0]), k);
    const sel = await page.evaluate(() => [...Board.selected][0]);
    return (await pics()).find((x) => x.k === sel);
  };
  const removeShown = async (p) => {
    await showPic(p, 0.5);
    await clickPic(p.k);
    await page.keyboard.press('Backspace');
    await page.waitForFunction((id) => !Board.items.some((b) => b.id === id), p.id);
  };

  test('⌘D of a picture placed with a removed copy\'s id steps 24 from it, not the step from the copy\'s source', async () => {
    await openBoard();
    const p = await topPic();
    await showPic(p, 0.5);
    await clickPic(p.k);
    await page.keyboard.press('Control+D');
    const copy = await newSelected(p.k);
    assert.deepEqual([copy.x - p.x, copy.y - p.y], [24, 24]);
    await removeShown(copy);
    await placeWithId(copy);
    await page.evaluate(() => Board.closeLib());
    const b = (await pics()).find((x) => x.id === copy.id);
    await showPic(b, 0.5);
    await clickPic(b.k);
    assert.deepEqual(await page.evaluate(() => [...Board.selected]), [b.k]);
    await page.keyboard.press('Control+D');
    const c2 = await newSelected(b.k);
    assert.deepEqual([c2.x - b.x, c2.y - b.y], [24, 24]);
  });

  test('undo of a picture\'s removal frees its connector\'s end where the picture lay; a picture given its id later is not held', async () => {
    await openBoard({ doc: null });
    const p = await topPic();
    await openBoard({ doc: [LINE(p)] });
    const at = await centre(p.k);
    await removeShown(p);
    const free = [undefined, at.x, at.y];
    assert.deepEqual(freeAt((await node('nLine')).a), free);
    await page.keyboard.press('Control+Z');
    await page.waitForFunction(() => Board.redoStack.length === 1);
    assert.deepEqual(freeAt((await node('nLine')).a), free);
    await placeWithId(p);
    await page.evaluate(() => Board.closeLib());
    assert.deepEqual(freeAt((await node('nLine')).a), free);
    await page.evaluate(() => Board.flushAll());
    assert.deepEqual(freeAt((await storedDoc()).find((n) => n.id === 'nLine').a), free);
  });

  for (const again of [false, true]) {
    test(`a picture whose removal answers after its board was left${again ? ' and opened again' : ''} frees its connector's end where the picture lay`, async () => {
      await openBoard({ doc: null });
      const p = await topPic();
      await openBoard({ doc: [LINE(p)] });
      const at = await centre(p.k);
      await record('remove_board_items');
      // The store takes the picture off the board; its answer comes late.
      await page.evaluate(() => { window.__held.length = 0; window.__late.remove_board_items = true; });
      await showPic(p, 0.5);
      await clickPic(p.k);
      await page.keyboard.press('Backspace');
      await page.waitForFunction(() => window.__held.length === 1);
      await page.click('.bback');
      await page.waitForFunction(() => !Board.root);
      if (again) await openBoard({ doc: null, keep: true });
      await page.evaluate(() => {
        window.__notes = new Set(document.querySelectorAll('.note'));
        for (const answer of window.__held.splice(0)) answer();
      });
      await page.waitForFunction(() => [...document.querySelectorAll('.note')].some((n) => !window.__notes.has(n) && n.textContent.includes('Removed 1 save')));
      if (!again) await openBoard({ doc: null, keep: true });
      const free = [undefined, at.x, at.y];
      assert.deepEqual(freeAt((await node('nLine')).a), free);
      await page.evaluate(() => Board.flushAll());
      assert.deepEqual(freeAt((await storedDoc()).find((n) => n.id === 'nLine').a), free);
    });
  }

  test('the library panel\'s collection filter stays in its workspace and goes with its deleted collection', async () => {
    const label = () => page.locator('.blib:not(.out) .blib-filter span').first().textContent();
    const openLib = async () => {
      await page.evaluate(() => { window.__calls.list_items = []; });
      await page.click('.tb-photos');
      await page.waitForFunction(() => window.__calls.list_items.length > 0);
      return (await calls('list_items'))[0].query;
    };
    const pick = async (name) => {
      await openLib();
      await page.click('.blib:not(.out) .blib-filter');
      await page.click(`#menu .menu-item:has-text("${name}")`);
      await page.waitForFunction((n) => document.querySelector('.blib:not(.out) .blib-filter span').textContent === n, name);
      await page.evaluate(() => Board.closeLib());
    };
    await openBoard();
    await record('list_items');
    const web = await page.evaluate(() => S.collections.find((c) => c.name === 'Web').id);
    await pick('Web');
    assert.deepEqual(await openLib(), { view: 'collection', sort: 'newest', collectionId: web });
    await page.evaluate(() => Board.closeLib());
    await switchTo('photos');
    await openBoard({ keep: true, doc: null });
    assert.deepEqual(await openLib(), { view: 'all', sort: 'newest' });
    assert.equal(await label(), 'All saves');
    await page.evaluate(() => Board.closeLib());
    await switchTo('default');
    await openBoard({ keep: true, doc: null });

    const gone = await page.evaluate(async () => {
      const id = await api.call('create_collection', { name: 'Short-lived' });
      await refreshMeta();
      return id;
    });
    await pick('Short-lived');
    await page.evaluate((i) => { settle(deleteGroup('collection', S.collections.find((c) => c.id === i))); }, gone);
    await page.click('.dialog button:has-text("Delete collection"), [role="dialog"] button:has-text("Delete collection")');
    await page.locator('.note-title', { hasText: 'Deleted “Short-lived”' }).waitFor();
    // The store gives the next collection the deleted one's id: the mock's
    // new id is shown to the page as the old one.
    await page.evaluate((old) => {
      const inner = api.call;
      let alias = null;
      api.call = async (name, args) => {
        const out = alias !== null && args && args.query && args.query.collectionId === old ? { ...args, query: { ...args.query, collectionId: alias } } : args;
        const answer = await inner(name, out);
        if (name === 'create_collection' && alias === null) {
          alias = answer;
          return old;
        }
        if (name === 'list_collections') for (const c of answer) if (c.id === alias) c.id = old;
        return answer;
      };
    }, gone);
    await page.evaluate(async () => { await api.call('create_collection', { name: 'Fresh' }); await refreshMeta(); });
    assert.equal(await page.evaluate((i) => S.collections.find((c) => c.id === i).name, gone), 'Fresh');
    await openBoard({ keep: true, doc: null });
    assert.deepEqual(await openLib(), { view: 'all', sort: 'newest' });
    assert.equal(await label(), 'All saves');
    await page.evaluate(() => Board.closeLib());
  });
});
