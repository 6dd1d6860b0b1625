// Undo and redo on a whiteboard in the real window, with real pointer and
// keys (xdotool) and the library's database read after: the board's newest
// picture, its save moved to the Trash from the gallery before the board was
// opened and brought back after a move (the card's Undo, or the same file
// imported again), keeps its placement through Ctrl+Z and Ctrl+Shift+Z.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { clickElement, missing, pause, rows, run as runIn, screenCentre, screenshot, until as untilIn, windowForSuite, xdo } from './lib/window-app.mjs';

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
});
