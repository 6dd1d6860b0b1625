// The whiteboard never scrolls under the pointer in the real window (zelvo-e2e
// under WebKitWebDriver on its own Xvfb, keys and pointer through xdotool): a
// note made at 150 % near the right edge and written in leaves the board where
// it is, and the next note is drawn under its click and stored at the board
// point seen there.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { missing, pageOrigin, rows, run, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('the whiteboard under the pointer in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  const click = async (x, y) => {
    const [ox, oy] = await pageOrigin(app.s);
    xdo('mousemove', Math.round(ox + x), Math.round(oy + y), 'sleep', 0.15, 'click', 1);
  };
  // A note made with the note tool by a click at page point (x, y); answers
  // once it is open for writing.
  const noteAt = async (x, y) => {
    const count = await app.s.eval('Board.nodes.length');
    xdo('key', 's');
    await until(app.s, "Board.tool === 'note'", 10_000);
    await click(x, y);
    await until(app.s, `Board.nodes.length === ${count + 1} && !!Board.editingEl()`, 10_000);
  };
  // Ends the writing, then the selection.
  const done = async () => {
    xdo('key', 'Escape');
    await until(app.s, '!Board.editingEl()', 10_000);
    xdo('key', 'Escape');
    await until(app.s, 'Board.selected.size === 0', 10_000);
  };
  const scrolled = () => app.s.eval(`(() => ({
    left: Board.root.scrollLeft, top: Board.root.scrollTop,
    back: Math.round(Board.root.querySelector('.bback').getBoundingClientRect().left) }))()`);

  test('a note near the right edge written in at 150 %: the board stays put; the next note is drawn and stored under its click', async () => {
    const { s } = app;
    const boardId = await run(s, `
      const id = await api.call('create_board', { name: 'Edge' });
      await refreshMeta();
      await setView({ kind: 'board', id, name: 'Edge' });
      return id;`);
    await until(s, `Board.root && Board.id === ${boardId} && Board.docLoaded`);
    await run(s, 'Board.pan = { x: 0, y: 0 }; Board.zoom = 1.5; Board.apply(false); return true;');
    await until(s, "document.querySelector('.bzoom-val').textContent === '150%'");
    const width = await s.eval('Board.rect().width');

    await noteAt(width - 60, 300);
    xdo('type', '--delay', 15, 'a long line typed at the edge of the window '.repeat(3));
    await done();
    assert.deepEqual(await scrolled(), { left: 0, top: 0, back: 18 }, 'after typing');

    await noteAt(400, 300);
    await done();
    const id = await s.eval('Board.nodes.at(-1).id');
    await until(s, `!Board.els.get(${JSON.stringify(id)}).classList.contains('entering')`, 10_000);
    const drawnAt = await s.eval(`(() => { const r = Board.els.get(${JSON.stringify(id)}).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; })()`);
    assert.deepEqual(drawnAt, { x: 400, y: 300 }, 'drawn');

    await run(s, 'await Board.flushAll(); return true;');
    const [b] = await rows(s, `SELECT doc FROM boards WHERE id = ${boardId}`);
    const n = JSON.parse(b.doc).find((x) => x.id === id);
    // The board point shown at the click, from the view alone: at 150 % and no
    // pan, page point (400, 300) shows board point (266.7, 200).
    const r = await s.eval('(() => { const r = Board.rect(); return { left: r.left, top: r.top }; })()');
    const stored = { x: Math.round(r.left + (n.x + n.w / 2) * 1.5), y: Math.round(r.top + (n.y + n.h / 2) * 1.5) };
    assert.deepEqual(stored, { x: 400, y: 300 }, 'stored');
    assert.deepEqual(await scrolled(), { left: 0, top: 0, back: 18 }, 'at the end');
  });
});
