// Whiteboard faults shown in the real window with real keys and pointer
// (xdotool): a shape's text typed again to what it was, a board name typed
// when the window manager closes the window, a second workspace's board
// with the same ids as the first one's, an import that ends during a resize,
// undo or delete pressed while a shape is drawn, and a board opened while the
// last board's save is on its way, then left for the gallery.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { BIN, closedByWindowManager, holdCommand, letHeldGo, missing, pageOrigin, pause, rows, run as runIn, screenshot, until as untilIn, windowForSuite, xdo } from './lib/window-app.mjs';

describe('whiteboard faults in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  // The driver of a window opened again after the first one was closed.
  let again = null;
  after(async () => {
    if (again) await again.stop();
  });
  const until = (expr, ms = 20_000) => untilIn(app.s, expr, ms);
  const run = (body, ...args) => runIn(app.s, body, ...args);
  const invoke = (cmd, args) => run('return window.__ZELVO__.invoke(args[0], args[1]);', cmd, args);
  // Moves the real pointer to a page point (an expression answering {x, y}).
  async function pointAt(expr) {
    const p = await run(`return ${expr};`);
    const [ox, oy] = await pageOrigin(app.s);
    xdo('mousemove', Math.round(ox + p.x), Math.round(oy + p.y));
    await pause(150);
  }
  const centre = (sel) => `(() => { const r = ${sel}.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`;

  // A board of the current workspace with our own pictures and a document, opened.
  async function makeBoard(name, doc = []) {
    const folder = path.join(app.home.root, 'pictures');
    if (!fs.existsSync(folder)) {
      fs.mkdirSync(folder, { recursive: true });
      for (const f of ['empty-1.jpg', 'empty-2.jpg']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    }
    return run(`
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: args[1] });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: items.map((i) => i.id) });
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify(args[2]) });
      await refreshAll();
      await setView({ kind: 'board', id, name: args[1] });
      return id;`, folder, name, doc);
  }

  // A new board of our two pictures at zoom 0.5, its first picture clicked.
  async function firstPictureSelected(name) {
    const id = await makeBoard(name, []);
    await until('Board.root && Board.items.length === 2 && Board.els.size === 2');
    await run('Board.pan = { x: 200, y: 150 }; Board.zoom = 0.5; Board.apply(false);');
    const b = await run('const b = Board.items[0]; return { k: "i" + b.id, id: b.id, w: b.w };');
    await pointAt(centre(`Board.els.get("${b.k}")`));
    xdo('click', 1);
    await until(`Board.selected.has("${b.k}")`);
    return { id, k: b.k, b };
  }

  test('a workspace\'s board with the same ids as another\'s opens with none of its locks or view', async () => {
    const libA = await run('return S.libraries.find((l) => l.current).id;');
    const { id: a, k } = await firstPictureSelected('First');
    await until('!!document.querySelector(\'.bctx [data-c="lock"]\')');
    await pointAt(centre('document.querySelector(\'.bctx [data-c="lock"]\')'));
    xdo('click', 1);
    await until(`Board.isLocked("${k}")`);
    await run('Board.storeView();');
    // Another workspace, whose first board and pictures get the same ids.
    const libB = await invoke('create_library', { name: 'Other' });
    await run('await refreshMeta(); await switchLibrary(S.libraries.find((l) => l.id === args[0]));', libB);
    const b = await makeBoard('Second', []);
    assert.equal(b, a);
    await until(`Board.root && Board.loadedId === ${b} && Board.items.length === 2`);
    assert.equal(await run('return "i" + Board.items[0].id;'), k);
    assert.equal(await run(`return Board.isLocked("${k}");`), false);
    assert.notDeepEqual(await run('return [Board.pan, Board.zoom];'), [{ x: 200, y: 150 }, 0.5]);
    await screenshot(app.s, 'board-faults-second-workspace');
    // Back in the first one, its lock and view are as they were.
    await run('await switchLibrary(S.libraries.find((l) => l.id === args[0])); await setView({ kind: "board", id: args[1], name: "First" });', libA, a);
    await until(`Board.root && Board.loadedId === ${a} && Board.items.length === 2`);
    assert.equal(await run(`return Board.isLocked("${k}");`), true);
    assert.deepEqual(await run('return [Board.pan, Board.zoom];'), [{ x: 200, y: 150 }, 0.5]);
  });

  test('a shape\'s text cleared and typed again to what it said keeps the whole text', async () => {
    const shape = { id: 'nyes', t: 'shape', shape: 'rect', x: 0, y: 0, w: 200, h: 160, z: 50, text: 'Yes', color: '#ffffff', stroke: '#757575', sw: 4, radius: 0, font: 'sans', fs: 24, align: 'center' };
    const id = await makeBoard('Typing', [shape]);
    await until('Board.root && Board.els.has("nyes")');
    await run('Board.pan = { x: 300, y: 200 }; Board.zoom = 1; Board.apply(false);');
    await pointAt(centre('Board.els.get("nyes")'));
    xdo('click', '--repeat', 2, '--delay', 80, 1);
    await until('!!Board.editingEl()');
    xdo('key', 'ctrl+a', 'BackSpace');
    xdo('type', '--delay', 40, 'Yes');
    await until('Board.els.get("nyes").querySelector(".btext").textContent === "Yes"');
    xdo('key', 'Escape');
    await until('!Board.editingEl()');
    assert.equal(await run('return Board.node("nyes").text;'), 'Yes');
    // Drawn again and stored as it reads.
    await run('Board.renderAll(); await Board.flushAll();');
    assert.equal(await run('return Board.els.get("nyes").querySelector(".btext").textContent;'), 'Yes');
    await screenshot(app.s, 'board-faults-shape-retyped');
    assert.equal(JSON.parse(await invoke('board_doc', { id }))[0].text, 'Yes');
  });

  // Waits in node for a value of the library's database.
  async function stored(query, ok) {
    const end = Date.now() + 20_000;
    for (;;) {
      const r = await rows(app.s, query);
      if (ok(r)) return r;
      if (Date.now() > end) throw new Error('the database never held it: ' + JSON.stringify(r));
      await pause(100);
    }
  }

  test('an import into the board that ends during a resize keeps the width being dragged, shown and stored', async () => {
    const { id, b } = await firstPictureSelected('Resize');
    await until('!!document.querySelector(\'.bsel.single\')');
    await pointAt(centre('document.querySelector(\'.bsel-rs[data-corner="se"]\')'));
    xdo('mousedown', 1);
    xdo('mousemove_relative', '--', 20, 10);
    await until(`Board.op && Board.op.kind === 'resize' && Board.item("${b.k}").w > ${b.w}`);
    // A picture imported into the open board meanwhile: the board is read again.
    const folder = path.join(app.home.root, 'resize-import');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(ROOT, 'ui', 'assets', 'empty-3.jpg'), path.join(folder, 'empty-3.jpg'));
    await run('await importPaths([args[0]]);', folder);
    await until('Board.items.length === 3');
    xdo('mousemove_relative', '--', 60, 20);
    await until(`Board.els.get("${b.k}").getBoundingClientRect().width / Board.zoom > ${b.w + 100}`);
    xdo('mouseup', 1);
    await until('!Board.op');
    const w = await run(`return Board.item("${b.k}").w;`);
    assert.ok(w > b.w + 100, `the board holds the dragged width: ${w} from ${b.w}`);
    assert.ok(Math.abs(await run(`return Board.els.get("${b.k}").getBoundingClientRect().width / Board.zoom;`) - w) < 1);
    await stored(`SELECT w FROM board_items WHERE id = ${b.id}`, (r) => r.length === 1 && Math.abs(r[0].w - w) < 0.01);
    await screenshot(app.s, 'board-faults-resize-import');
    // A click on it stores what it shows.
    await pointAt(centre(`Board.els.get("${b.k}")`));
    xdo('click', 1);
    await until('!Board.op && Board.saveQueue.size === 0 && Board.flushing.size === 0');
    const [row] = await rows(app.s, `SELECT w FROM board_items WHERE id = ${b.id} AND board_id = ${id}`);
    assert.ok(Math.abs(row.w - w) < 0.01, `stored ${row.w}, shown ${w}`);
  });

  test('undo and delete pressed while a rectangle is drawn change nothing: the rectangle drawn is the one stored', async () => {
    // Left of the pictures, which the board places from 0 rightwards.
    const note = { id: 'nkeep', t: 'note', x: -1500, y: 0, w: 200, h: 200, z: 1, text: 'Keep', color: '#fff1a8' };
    const id = await makeBoard('Drawing', [note]);
    await until('Board.root && Board.els.has("nkeep")');
    await run(`Board.pan = { x: 900, y: 150 }; Board.zoom = 0.5; Board.apply(false);
      window.__keys = 0;
      document.addEventListener('keydown', (e) => { if (!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) window.__keys++; }, true);`);
    // The focus in the page first: a click on the note, then the rectangle tool.
    await pointAt(centre('Board.els.get("nkeep")'));
    xdo('click', 1);
    await until('Board.selected.has("nkeep") && !Board.op');
    xdo('key', 'Escape');
    await until('Board.selected.size === 0');
    xdo('key', 'r');
    await until('Board.tool === "shape" && Board.opts.shape === "rect"');
    const from = '(() => { const r = Board.rect(); return { x: r.left + Board.pan.x - 1000 * Board.zoom, y: r.top + Board.pan.y + 100 * Board.zoom }; })()';
    assert.equal(await run(`const p = ${from}; return Board.hitKeyAt(p.x, p.y);`), null, 'the rectangle starts on empty canvas');
    await pointAt(from);
    xdo('mousedown', 1);
    xdo('mousemove_relative', '--', 60, 40);
    await until('Board.op && Board.op.kind === "draw-shape" && Board.nodes.length === 2 && Board.nodes[1].w > 0');
    const held = await run('return JSON.stringify([Board.nodes, Board.undoStack.length]);');
    const keys = await run('return window.__keys;');
    xdo('key', 'ctrl+z', 'Delete', 'BackSpace', 'ctrl+d');
    await until(`window.__keys === ${keys + 4}`);
    assert.equal(await run('return JSON.stringify([Board.nodes, Board.undoStack.length]);'), held);
    xdo('mousemove_relative', '--', 40, 30);
    await until('Board.nodes[1].w > 0 && Board.op && Board.op.kind === "draw-shape"');
    xdo('mouseup', 1);
    await until('!Board.op');
    await run('await Board.flushAll();');
    const shown = await run('return { els: [...Board.canvas.querySelectorAll(".bnode")].map((e) => e.dataset.k).sort(), nodes: Board.nodes.map((n) => n.id).sort() };');
    assert.deepEqual(shown.els, shown.nodes);
    const [row] = await rows(app.s, `SELECT doc FROM boards WHERE id = ${id}`);
    const doc = JSON.parse(row.doc);
    assert.deepEqual(doc.map((n) => n.t), ['note', 'shape']);
    assert.deepEqual(doc.map((n) => n.id).sort(), shown.nodes);
    // Let go, undo works again: the rectangle goes.
    xdo('key', 'ctrl+z');
    await until('Board.nodes.length === 1 && !Board.els.has(' + JSON.stringify(doc[1].id) + ')');
  });

  test('a board opened while the last board\'s save is held, then Gallery clicked: the gallery shows, and Ctrl+A selects its saves', async () => {
    const note = { id: 'nmove', t: 'note', x: -1500, y: 0, w: 200, h: 200, z: 1, text: 'Move', color: '#fff1a8' };
    const other = await invoke('create_board', { name: 'Other' });
    const id = await makeBoard('Saving', [note]);
    await until('Board.root && Board.els.has("nmove")');
    const [{ saves, trashed }] = await rows(app.s, 'SELECT count(*) FILTER (WHERE deleted_at IS NULL) AS saves, count(*) FILTER (WHERE deleted_at IS NOT NULL) AS trashed FROM items');
    const [{ placed }] = await rows(app.s, `SELECT count(*) AS placed FROM board_items WHERE board_id = ${id}`);
    await run(`Board.pan = { x: 900, y: 150 }; Board.zoom = 0.5; Board.apply(false);
      window.__opens = 0;
      const open = Board.open;
      Board.open = async function (i) { try { return await open.call(this, i); } finally { window.__opens++; } };`);
    await holdCommand(app.s, 'save_board_doc');
    await pointAt(centre('Board.els.get("nmove")'));
    xdo('mousedown', 1);
    xdo('mousemove_relative', '--', 30, 20);
    xdo('mousemove_relative', '--', 60, 40);
    await until(`Board.node("nmove").x > ${note.x + 100}`);
    xdo('mouseup', 1);
    await until('!Board.op');
    const moved = await run('return Board.node("nmove").x;');
    await pointAt(centre('document.querySelector(".bback")'));
    xdo('click', 1);
    await until('S.view.kind === "boards" && window.__held.length === 1');
    await until(`!!document.querySelector('#view [data-board="${other}"]')`);
    await pointAt(centre(`document.querySelector('#view [data-board="${other}"]')`));
    xdo('click', 1);
    await until(`S.view.kind === "board" && S.view.id === ${other}`);
    await pointAt(centre('document.querySelector(\'[data-sec="library"]\')'));
    xdo('click', 1);
    await until(`S.view.kind === "all" && document.querySelectorAll("#view .tile").length === ${saves}`);
    await letHeldGo(app.s);
    await until('window.__opens === 1');
    await stored(`SELECT doc FROM boards WHERE id = ${id}`, (r) => r.length === 1 && JSON.parse(r[0].doc)[0].x === moved);
    await screenshot(app.s, 'board-faults-opened-then-gallery');
    assert.deepEqual(await run(`return { view: S.view.kind, board: !!document.querySelector('#view .board') || !!Board.root,
      boardMode: document.body.classList.contains('board-mode'), tiles: document.querySelectorAll('#view .tile').length };`),
    { view: 'all', board: false, boardMode: false, tiles: saves });
    // The keys act on the gallery shown: Ctrl+A selects its saves.
    xdo('key', 'ctrl+a');
    await until('S.selected.size > 0');
    assert.equal(await run('const shown = [...document.querySelectorAll("#view .tile")].map((t) => t.dataset.id); return [...S.selected].every((s) => shown.includes(s)) && S.selected.size === shown.length;'), true);
    xdo('key', 'Escape');
    await until('S.selected.size === 0');
    assert.deepEqual(await rows(app.s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL'), [{ n: trashed }]);
    assert.deepEqual(await rows(app.s, `SELECT count(*) AS n FROM board_items WHERE board_id = ${id}`), [{ n: placed }]);
  });

  test('a board name being typed when the window manager closes the window is stored', async () => {
    const id = await makeBoard('Before', []);
    await until('Board.root && document.querySelector(".btitle").textContent === "Before"');
    await pointAt(centre('document.querySelector(".btitle")'));
    xdo('click', 1);
    await until('document.activeElement === document.querySelector(".btitle")');
    xdo('key', 'ctrl+a');
    xdo('type', '--delay', 30, 'After the close');
    await until('document.querySelector(".btitle").textContent === "After the close"');
    await closedByWindowManager();
    // The same library opened again: the name is in it.
    await app.s.close().catch(() => {});
    again = await app.harness.Driver.start(app.home.env);
    app.s = await again.newSession(BIN);
    await app.s.ready();
    await until('typeof S === "object" && S.boards.length > 0');
    const boards = await invoke('list_boards', {});
    assert.equal(boards.find((g) => g.id === id).name, 'After the close');
  });
});
