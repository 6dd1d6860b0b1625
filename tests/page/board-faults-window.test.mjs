// Whiteboard faults shown in the real window with real keys and pointer
// (xdotool): a shape's text typed again to what it was, a board name typed
// when the window manager closes the window, and a second workspace's board
// with the same ids as the first one's.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { BIN, closeByWindowManager, missing, pageOrigin, pause, run as runIn, screenshot, until as untilIn, windowForSuite, xdo } from './lib/window-app.mjs';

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

  test('a workspace\'s board with the same ids as another\'s opens with none of its locks or view', async () => {
    const libA = await run('return S.libraries.find((l) => l.current).id;');
    const a = await makeBoard('First', []);
    await until('Board.root && Board.items.length === 2 && Board.els.size === 2');
    await run('Board.pan = { x: 200, y: 150 }; Board.zoom = 0.5; Board.apply(false);');
    const k = await run('return "i" + Board.items[0].id;');
    await pointAt(centre(`Board.els.get("${k}")`));
    xdo('click', 1);
    await until(`Board.selected.has("${k}") && document.querySelector('.bctx [data-c="lock"]')`);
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

  test('a board name being typed when the window manager closes the window is stored', async () => {
    const id = await makeBoard('Before', []);
    await until('Board.root && document.querySelector(".btitle").textContent === "Before"');
    await pointAt(centre('document.querySelector(".btitle")'));
    xdo('click', 1);
    await until('document.activeElement === document.querySelector(".btitle")');
    xdo('key', 'ctrl+a');
    xdo('type', '--delay', 30, 'After the close');
    await until('document.querySelector(".btitle").textContent === "After the close"');
    closeByWindowManager();
    const deadline = Date.now() + 20_000;
    for (;;) {
      try {
        xdo('search', '--onlyvisible', '--name', '^zelvo$');
      } catch (e) {
        break;
      }
      if (Date.now() > deadline) throw new Error('the window did not close');
      await pause(100);
    }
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
