// Undo and redo on a whiteboard in the real window, with real pointer and
// keys (xdotool) and the library's database read after: the board's newest
// picture, its save moved to the Trash from the gallery before the board was
// opened and brought back after a move (the card's Undo, or the same file
// imported again), keeps its placement through Ctrl+Z and Ctrl+Shift+Z; text
// written in a note stays through them; and the library panel drops a save
// moved to the Trash meanwhile and never places one.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { clickElement, drawn, holdCommand, letHeldGo, missing, pageOrigin, pause, rows, run as runIn, screenCentre, screenshot, until as untilIn, windowForSuite, xdo } from './lib/window-app.mjs';

const NOTE = { id: 'nNote', t: 'note', x: 100, y: 700, w: 200, h: 200, z: 10, text: 'Hello', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' };
const card = (title) => `[...document.querySelectorAll('#toasts .note:not(.out)')].find((n) => n.querySelector('.note-title').textContent.startsWith(${JSON.stringify(title)}))`;

describe('undo on a whiteboard in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  const until = (expr, ms = 20_000) => untilIn(app.s, expr, ms);
  const run = (body, ...args) => runIn(app.s, body, ...args);
  const copyTo = (name, files) => {
    const dir = path.join(app.home.root, name);
    fs.mkdirSync(dir, { recursive: true });
    for (const f of files) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(dir, f));
    return dir;
  };
  const placements = async (board) => (await rows(app.s, `SELECT id FROM board_items WHERE board_id = ${board} ORDER BY id`)).map((r) => r.id);

  // A board `name` with the pictures `files` (imported from a folder of their
  // own) and the note; the newest picture's save moved to the Trash from the
  // gallery with Ctrl+click and Delete, the pointer left on the card, and the
  // board opened. Answers { board, k, id, save }.
  async function newestTrashedThenOpened(name, files) {
    const dir = copyTo(name, files);
    // One file at a time, so the last one's save is placed last.
    const p = await run(`
      const saves = [];
      for (const f of args[0]) saves.push((await window.__ZELVO__.invoke('import_paths', { paths: [f] })).added[0].id);
      const board = await window.__ZELVO__.invoke('create_board', { name: args[1] });
      await window.__ZELVO__.invoke('add_to_board', { id: board, itemIds: saves });
      await window.__ZELVO__.invoke('save_board_doc', { id: board, doc: JSON.stringify([args[2]]) });
      const newest = (await window.__ZELVO__.invoke('board_items', { id: board })).reduce((a, b) => (b.id > a.id ? b : a));
      await refreshAll();
      await setView({ kind: 'all' });
      return { board, k: 'i' + newest.id, id: newest.id, save: newest.item.id };`, files.map((f) => path.join(dir, f)), name, NOTE);
    const tile = `document.querySelector('#view .tile[data-id="${p.save}"]')`;
    await until(`!!${tile}`);
    await run(`${tile}.scrollIntoView({ block: 'center' }); return true;`);
    const [x, y] = await screenCentre(app.s, tile);
    xdo('mousemove', x, y, 'sleep', 0.2, 'keydown', 'ctrl', 'click', 1, 'keyup', 'ctrl');
    await until(`S.selected.has(${JSON.stringify(p.save)}) && S.selected.size === 1`);
    xdo('key', 'Delete');
    await until(`!!${card('Moved 1 save to Trash')}`);
    // The pointer on the card keeps it up while the board is opened.
    await until(`${card('Moved 1 save to Trash')}.getAnimations().every((a) => a.playState !== 'running')`);
    const [cx, cy] = await screenCentre(app.s, `${card('Moved 1 save to Trash')}.querySelector('.note-title')`);
    xdo('mousemove', cx, cy);
    await run('await setView({ kind: "board", id: args[0], name: args[1] }); return true;', p.board, name);
    await until(`Board.root && Board.loadedId === ${p.board} && Board.els.has("nNote")`);
    await run('Board.pan = { x: 200, y: 100 }; Board.zoom = 0.5; Board.apply(false); return true;');
    assert.equal(await run(`return !!Board.item("${p.k}");`), false, 'the picture is hidden');
    return p;
  }

  // The note dragged about 160 board points to the right with the real
  // pointer; answers where it lies.
  async function dragNote() {
    const [x, y] = await screenCentre(app.s, 'Board.els.get("nNote")');
    xdo('mousemove', x, y, 'sleep', 0.15, 'mousedown', 1);
    for (let i = 1; i <= 4; i++) xdo('mousemove', x + 20 * i, y, 'sleep', 0.05);
    xdo('mouseup', 1);
    await until(`!Board.op && Board.node("nNote").x > ${NOTE.x + 100}`);
    return run('return Board.node("nNote").x;');
  }

  // Ways the save comes back after the move; each answers the placements the
  // page made meanwhile, which Ctrl+Z takes off.
  const BACK = {
    'the card\'s Undo': async (p) => {
      await clickElement(app.s, `${card('Moved 1 save to Trash')}.querySelector('.note-btn')`);
      await until(`!!Board.item("${p.k}") && Board.els.has("${p.k}")`);
      return [];
    },
    // As a drop does: the file's path imported onto the open board.
    'the same file imported again': async (p, files) => {
      const had = await placements(p.board);
      const dir = copyTo(`again-${p.board}`, [files.at(-1)]);
      await run('await importPaths([args[0]]); return true;', dir);
      await until(`!!${card('Already in your gallery')}`);
      // The store held the hidden placement too: one more now.
      await until(`!!Board.item("${p.k}") && Board.items.length === ${had.length + 1}`);
      return (await placements(p.board)).filter((id) => !had.includes(id) && id !== p.id);
    },
  };
  const FILES = [['empty-1.jpg', 'empty-2.jpg'], ['empty-3.jpg', 'empty-4.jpg']];

  Object.keys(BACK).forEach((how, i) => test(`the newest picture back by ${how}: Ctrl+Z and Ctrl+Shift+Z keep its placement stored`, async () => {
    const files = FILES[i];
    const p = await newestTrashedThenOpened(`Undo ${i + 1}`, files);
    const moved = await dragNote();
    const made = await BACK[how](p, files);
    const before = await placements(p.board);
    assert.ok(before.includes(p.id), 'its placement is stored');
    // A placing is a step of its own, taken back before the move.
    if (made.length) {
      xdo('key', 'ctrl+z');
      await until(`!Board.items.some((b) => ${JSON.stringify(made)}.includes(b.id))`);
    }
    xdo('key', 'ctrl+z');
    await until(`Board.node("nNote").x === ${NOTE.x}`);
    // A removal sent by the step taken back has time to land.
    await pause(1500);
    await run('await Board.flushAll(); return true;');
    assert.deepEqual(await placements(p.board), before.filter((id) => !made.includes(id)), 'stored: all but the picture placed after the move');
    assert.equal(await run(`return !!Board.item("${p.k}") && Board.els.has("${p.k}");`), true, 'the picture stays on the board');
    await screenshot(app.s, `board-undo-${i + 1}-undone`);
    xdo('key', 'ctrl+shift+z');
    await until(`Board.node("nNote").x === ${moved}`);
    await pause(1500);
    await run('await Board.flushAll(); return true;');
    assert.equal(await run(`return !!Board.item("${p.k}");`), true);
    assert.deepEqual(await placements(p.board), before.filter((id) => !made.includes(id)));
  }));

  // A point of the open board on the screen, for xdotool.
  const screenAt = async (x, y) => {
    const [ox, oy] = await pageOrigin(app.s);
    const p = await run('const r = Board.rect(); return { x: r.left + Board.pan.x + args[0] * Board.zoom, y: r.top + Board.pan.y + args[1] * Board.zoom };', x, y);
    return [Math.round(ox + p.x), Math.round(oy + p.y)];
  };
  const doc = async (board) => JSON.parse((await rows(app.s, `SELECT doc FROM boards WHERE id = ${board}`))[0].doc);
  const noteIn = async (board, id) => (await doc(board)).find((n) => n.id === id);

  test('text written into a note after a move and made bold while writing stays through Ctrl+Z and Ctrl+Shift+Z, and is stored', async () => {
    const A = { ...NOTE, id: 'nA', text: 'Alpha' };
    const B = { ...NOTE, id: 'nB', x: 500, text: 'B' };
    const board = await run(`
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Writing' });
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify(args[0]) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Writing' });
      return id;`, [A, B]);
    await until('Board.root && Board.els.has("nA") && Board.els.has("nB")');
    await run('Board.pan = { x: 100, y: -250 }; Board.zoom = 0.8; Board.apply(false); return true;');
    // Note B dragged to the right.
    const [bx, by] = await screenAt(B.x + 100, B.y + 100);
    xdo('mousemove', bx, by, 'sleep', 0.15, 'mousedown', 1);
    for (let i = 1; i <= 4; i++) xdo('mousemove', bx + 20 * i, by, 'sleep', 0.05);
    xdo('mouseup', 1);
    await until(`!Board.op && Board.node("nB").x > ${B.x + 50}`);
    const moved = await run('return Board.node("nB").x;');
    // Note A written in: a double click, words, Ctrl+B, more words, Escape.
    const [ax, ay] = await screenAt(A.x + 100, A.y + 100);
    xdo('mousemove', ax, ay, 'sleep', 0.15, 'click', '--repeat', 2, '--delay', 80, 1);
    await until('Board.editingEl() && Board.editingEl().closest(\'[data-k="nA"]\')');
    xdo('key', 'End');
    xdo('type', '--delay', 15, ' Beta gamma');
    xdo('key', 'ctrl+b');
    await until('Board.node("nA").bold === true');
    xdo('type', '--delay', 15, ' delta');
    xdo('key', 'Escape');
    const written = 'Alpha Beta gamma delta';
    await until(`!Board.editingEl() && Board.node("nA").text === ${JSON.stringify(written)}`);
    const seen = () => run('const a = Board.node("nA"); return [a.text, !!a.bold, Board.node("nB").x];');
    xdo('key', 'ctrl+z');
    await until('!Board.node("nA").bold');
    assert.deepEqual(await seen(), [written, false, moved], 'the bold taken back');
    xdo('key', 'ctrl+z');
    await until(`Board.node("nB").x === ${B.x}`);
    assert.deepEqual(await seen(), [written, false, B.x], 'the move taken back');
    xdo('key', 'ctrl+shift+z');
    await until(`Board.node("nB").x === ${moved}`);
    xdo('key', 'ctrl+shift+z');
    await until('Board.node("nA").bold === true');
    assert.deepEqual(await seen(), [written, true, moved], 'both redone');
    await run('await Board.flushAll(); return true;');
    const stored = await noteIn(board, 'nA');
    assert.deepEqual([stored.text, stored.bold, (await noteIn(board, 'nB')).x], [written, true, moved]);
  });

  // A board `name` with pictures of `n` files of their own (a sample with
  // bytes after its end, so no earlier import holds them), the first
  // `placed` of their saves placed on it, opened with the pictures right of
  // where the library panel comes. Answers { board, saves, keys }.
  async function boardOfOwn(name, n, placed) {
    const dir = path.join(app.home.root, name);
    fs.mkdirSync(dir);
    const sample = fs.readFileSync(path.join(ROOT, 'ui', 'assets', 'empty-1.jpg'));
    const files = [];
    for (let i = 1; i <= n; i++) {
      files.push(path.join(dir, `${name}-${i}.jpg`));
      fs.writeFileSync(files.at(-1), Buffer.concat([sample, Buffer.from(`${name} ${i}`)]));
    }
    const p = await run(`
      const saves = [];
      for (const f of args[0]) saves.push((await window.__ZELVO__.invoke('import_paths', { paths: [f] })).added[0].id);
      const board = await window.__ZELVO__.invoke('create_board', { name: args[1] });
      await window.__ZELVO__.invoke('add_to_board', { id: board, itemIds: saves.slice(0, args[2]) });
      await refreshAll();
      await setView({ kind: 'board', id: board, name: args[1] });
      return { board, saves };`, files, name, placed);
    await until(`Board.root && Board.loadedId === ${p.board} && Board.items.length === ${placed}`);
    await run('Board.pan = { x: 520, y: 120 }; Board.zoom = 0.5; Board.apply(false); return true;');
    p.keys = await run('return args[0].map((s) => { const b = Board.items.find((x) => x.item.id === s); return b && "i" + b.id; });', p.saves);
    await drawn(app.s, 'Board.root');
    return p;
  }
  // Picture `k` dragged by (dx, 0) on the screen with the real pointer.
  async function dragPicture(k, dx) {
    const x0 = await run(`return Board.item("${k}").x;`);
    const [x, y] = await screenCentre(app.s, `Board.els.get("${k}")`);
    xdo('mousemove', x, y, 'sleep', 0.15, 'mousedown', 1);
    for (let i = 1; i <= 4; i++) xdo('mousemove', x + (dx * i) / 4, y, 'sleep', 0.05);
    xdo('mouseup', 1);
    await until(`!Board.op && Board.item("${k}").x !== ${x0}`);
    return run(`return Board.item("${k}").x;`);
  }
  const stored = async (board) => rows(app.s, `SELECT id, item_id, x, y FROM board_items WHERE board_id = ${board} ORDER BY id`);
  const button = (act) => `Board.root.querySelector('.bhist [data-act="${act}"]')`;

  test('a picture placed from the library panel after an Undo stays placed and stored through Redo, Ctrl+Y and Ctrl+Shift+Z', async () => {
    const p = await boardOfOwn('redo', 2, 1);
    const [a] = p.keys;
    const c = p.saves[1];
    const at = await run(`return Board.item("${a}").x;`);
    await dragPicture(a, 80);
    await clickElement(app.s, button('undo'));
    await until(`Board.item("${a}").x === ${at}`);
    const tile = `document.querySelector('.blib-tile[data-id="${c}"]')`;
    xdo('key', 'i');
    await until(`Board.lib && !!${tile}`);
    await drawn(app.s, 'Board.lib.el');
    await clickElement(app.s, tile);
    await until(`Board.items.some((b) => b.item.id === "${c}") && !Board.placing.size`);
    await pause(1000);
    await run('await Board.flushAll(); return true;');
    const placed = await stored(p.board);
    assert.deepEqual(placed.map((r) => r.item_id), p.saves, 'C placed and stored');
    await clickElement(app.s, button('redo'));
    xdo('key', 'ctrl+y');
    xdo('key', 'ctrl+shift+z');
    await pause(1500);
    await run('await Board.flushAll(); return true;');
    assert.deepEqual([await stored(p.board), await run(`return [Board.items.length, Board.item("${a}").x];`)], [placed, [2, at]], 'C still placed, A where the Undo put it');
    await screenshot(app.s, 'board-redo-after-placing');
  });

  test('a picture moved twice, Undo clicked once, another picture clicked: Enter undoes nothing more, and the store keeps the first move', async () => {
    const p = await boardOfOwn('enter', 2, 2);
    const [a, b] = p.keys;
    await dragPicture(a, 80);
    const first = await run(`return Board.item("${a}").x;`);
    await dragPicture(a, 80);
    await clickElement(app.s, button('undo'));
    await until(`Board.item("${a}").x === ${first}`);
    await clickElement(app.s, `Board.els.get("${b}")`);
    await until(`Board.selected.size === 1 && Board.selected.has("${b}")`);
    xdo('key', 'Return');
    xdo('key', 'space');
    await pause(1000);
    await run('await Board.flushAll(); return true;');
    const row = (await stored(p.board)).find((r) => 'i' + r.id === a);
    assert.deepEqual([await run(`return [Board.item("${a}").x, Board.undoStack.length];`), row.x], [[first, 1], first]);
  });

  test('the library panel drops a save moved to the Trash from the viewer; a click on its tile before that is refused with a card, and nothing is placed', async () => {
    // Two pictures of their own: a sample with bytes after its end, so no
    // earlier import holds it.
    const dir = path.join(app.home.root, 'panel');
    fs.mkdirSync(dir);
    const sample = fs.readFileSync(path.join(ROOT, 'ui', 'assets', 'empty-1.jpg'));
    for (const n of [1, 2]) fs.writeFileSync(path.join(dir, `panel-${n}.jpg`), Buffer.concat([sample, Buffer.from(`panel ${n}`)]));
    const p = await run(`
      const saves = [];
      for (const f of args[0]) saves.push((await window.__ZELVO__.invoke('import_paths', { paths: [f] })).added[0].id);
      const board = await window.__ZELVO__.invoke('create_board', { name: 'Panel' });
      await window.__ZELVO__.invoke('add_to_board', { id: board, itemIds: saves });
      await refreshAll();
      await setView({ kind: 'board', id: board, name: 'Panel' });
      return { board, save: saves[0] };`, [1, 2].map((n) => path.join(dir, `panel-${n}.jpg`)));
    await until(`Board.root && Board.loadedId === ${p.board} && Board.items.length === 2`);
    // The pictures right of where the panel comes.
    await run('Board.pan = { x: 520, y: 120 }; Board.zoom = 0.5; Board.apply(false); return true;');
    const k = await run('return "i" + Board.items.find((b) => b.item.id === args[0]).id;', p.save);
    const tile = `document.querySelector('.blib-tile[data-id="${p.save}"]')`;
    xdo('key', 'i');
    await until(`Board.lib && !!${tile} && ${tile}.classList.contains('on')`);
    // The panel in its place before the viewer covers the board: an entrance
    // still running then starts over when the viewer leaves, off the screen.
    await drawn(app.s, 'Board.lib.el');
    const listed = await run('return Board.lib.list.length;');
    // The panel's next read of its list waits; the save goes to the Trash from the viewer.
    await holdCommand(app.s, 'list_items');
    const [px, py] = await screenCentre(app.s, `Board.els.get("${k}")`);
    xdo('mousemove', px, py, 'sleep', 0.15, 'click', '--repeat', 2, '--delay', 80, 1);
    await until(`Viewer.isOpen && Viewer.item && Viewer.item.id === "${p.save}"`);
    xdo('key', 'ctrl+BackSpace');
    await until(`!!${card('Moved 1 save to Trash')}`);
    xdo('key', 'Escape');
    await until(`!Viewer.isOpen && !Board.item("${k}")`);
    await until(`${tile}.getAnimations().every((a) => a.playState !== 'running')`);
    await clickElement(app.s, tile);
    await until(`!!${card('Couldn’t add to “Panel”')}`);
    assert.match(await run(`return ${card('Couldn’t add to “Panel”')}.querySelector('.note-sub').textContent;`), /in the Trash/);
    const placed = async () => (await rows(app.s, `SELECT id FROM board_items WHERE board_id = ${p.board} AND item_id = '${p.save}'`)).length;
    assert.equal(await placed(), 1, 'no hidden placement made');
    await letHeldGo(app.s);
    await until(`Board.lib && !${tile} && Board.lib.list.length === ${listed - 1}`);
    await screenshot(app.s, 'board-panel-trashed');
    // Back from the Trash, as its Restore does: one picture, shown and stored.
    await run('await restoreItems([args[0]]); return true;', p.save);
    await until(`!!Board.item("${k}") && !!${tile}`);
    await pause(1000);
    assert.deepEqual([await run('return Board.items.filter((b) => b.item.id === args[0]).length;', p.save), await placed()], [1, 1]);
  });
});
