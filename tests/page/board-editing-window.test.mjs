// Whiteboard editing in the real window (zelvo-e2e under WebKitWebDriver on
// its own Xvfb): a sticker picked for a board card and operations on a
// selection (a note colour, duplicate, a colour from the colour input's change
// event alone, as WebKitGTK may send it) reach the library's database; a
// picture trashed while selected does not leave a turn stuck.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { missing, rows, run, screenshot, until, windowForSuite } from './lib/window-app.mjs';

describe('whiteboard editing in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  let boardId;

  test('a sticker picked for a board card is stored and shown on the card', async () => {
    const { s } = app;
    boardId = await run(s, `
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Edits' });
      await refreshMeta();
      await setView({ kind: 'boards' });
      chooseStickers(S.boards.find((b) => b.id === id));
      return id;`);
    await until(s, "!!document.querySelector('.st-sheet .st-emoji')");
    await screenshot(s, 'window-stickers');
    await run(s, `
      document.querySelector('.st-emoji[data-e="🍅"]').click();
      document.querySelector('.st-emoji[data-e="🐀"]').click();
      document.querySelector('[data-act="save"]').click();`);
    await until(s, "!document.querySelector('.kb-sheet-wrap')");
    const [b] = await rows(s, `SELECT stickers FROM boards WHERE id = ${boardId}`);
    assert.deepEqual(JSON.parse(b.stickers), ['🍅', '🐀']);
    await until(s, `document.querySelectorAll('.board-folder[data-board="${boardId}"] .fc-sticker').length === 2`);
  });

  test('a note colour, duplicate and a colour chosen in the colour dialog reach the stored document', async () => {
    const { s } = app;
    const doc = [
      { id: 'nA', t: 'note', x: 100, y: 100, w: 200, h: 200, z: 1, text: 'A', color: '#fff1a8' },
      { id: 'nS', t: 'shape', x: 400, y: 100, w: 160, h: 160, z: 2, text: '', color: '#ffffff', shape: 'rect', stroke: '#757575', sw: 4 },
    ];
    await run(s, `
      await window.__ZELVO__.invoke('save_board_doc', { id: ${boardId}, doc: ${JSON.stringify(JSON.stringify(doc))} });
      await setView({ kind: 'board', id: ${boardId}, name: 'Edits' });`);
    await until(s, 'Board.root && Board.nodes.length === 2');
    await run(s, `
      Board.setSel(['nA']);
      document.querySelector('.bctx [data-pop="fill"]').click();
      document.querySelector('.bcpop .cp-dot[data-v="#c9efc0"]').click();
      await Board.duplicateSelected();
      Board.setSel(['nS']);
      document.querySelector('.bctx [data-pop="fill"]').click();
      const i = document.querySelector('.bcpop input[type=color]');
      i.value = '#123456';
      i.dispatchEvent(new Event('change', { bubbles: true }));
      await Board.flushAll();`);
    // The board fades in and the bar and its panel pop in: the shot waits
    // until they are on screen and stand still.
    await until(s, `!!document.querySelector('.bctx:not(.out)') && !!document.querySelector('.bcpop') && !!document.querySelector('.bsel')
      && Board.root.getAnimations({ subtree: true }).every((a) => a.playState === 'finished')`);
    await run(s, 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    await screenshot(s, 'window-board-context');
    const [b] = await rows(s, `SELECT doc FROM boards WHERE id = ${boardId}`);
    const nodes = JSON.parse(b.doc);
    const notes = nodes.filter((n) => n.t === 'note');
    assert.equal(notes.length, 2);
    assert.ok(notes.every((n) => n.color === '#c9efc0'));
    assert.deepEqual(notes.map((n) => [n.x, n.y]).sort(), [[100, 100], [124, 124]]);
    assert.equal(nodes.find((n) => n.id === 'nS').color, '#123456');
  });

  test('a picture trashed while selected with a note leaves the selection; the note then turns and the board is not left busy', async () => {
    const { s } = app;
    const folder = path.join(app.home.root, 'turn-pictures');
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(path.join(ROOT, 'ui', 'assets', 'empty-1.jpg'), path.join(folder, 'empty-1.jpg'));
    const r = await run(s, `
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const [it] = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      await window.__ZELVO__.invoke('add_to_board', { id: ${boardId}, itemIds: [it.id] });
      await refreshAll();
      const pic = Board.items.find((b) => b.item.id === it.id);
      Board.setSel(['i' + pic.id, 'nA']);
      await trashItems([it.id]);
      await refreshAll();
      const selected = [...Board.selected];
      const box = Board.selBox();
      const rr = Board.rect();
      const G = { x: box.x + box.w / 2, y: box.y + box.h / 2 };
      const at = (deg) => ({
        clientX: rr.left + Board.pan.x + (G.x + 200 * Math.cos(deg * Math.PI / 180)) * Board.zoom,
        clientY: rr.top + Board.pan.y + (G.y + 200 * Math.sin(deg * Math.PI / 180)) * Board.zoom,
      });
      const op = Board.startTurn(at(0), 'ne');
      op.move(at(30));
      op.end();
      return { selected, rot: Board.node('nA').rot, busy: Board.root.classList.contains('busy'), bar: !!document.querySelector('.bctx:not(.out)') };`, folder);
    assert.deepEqual(r, { selected: ['nA'], rot: 30, busy: false, bar: true });
  });
});
