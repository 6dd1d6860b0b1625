// A whiteboard in the real window, with real pointer and keys (xdotool) and
// the library's database read after: Select all and Delete take the rest and
// keep a locked picture, and Ctrl+Z brings back the note they took; Ctrl+D of
// a connector held at both ends stores copies that lie apart from it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { carded, HELLO_NOTE as NOTE } from './lib/board-page.mjs';
import { ROOT } from './lib/browser.mjs';
import { clickElement, missing, pause, rows, run as runIn, screenCentre, until as untilIn, windowForSuite, xdo } from './lib/window-app.mjs';

describe('what a sweeping key leaves on a whiteboard in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  const until = (expr, ms = 20_000) => untilIn(app.s, expr, ms);
  const run = (body, ...args) => runIn(app.s, body, ...args);
  const shown = (title) => `(${carded})(${JSON.stringify(title)})`;

  test('Select all and Delete keep it, stored, and say so; the note goes and Ctrl+Z brings it back', async () => {
    const dir = path.join(app.home.root, 'locked');
    fs.mkdirSync(dir, { recursive: true });
    for (const f of ['empty-1.jpg', 'empty-2.jpg']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(dir, f));
    const board = await run(`
      const r = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Locked' });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: r.added.map((i) => i.id) });
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify([args[1]]) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Locked' });
      return id;`, dir, NOTE);
    await until('Board.root && Board.items.length === 2 && Board.els.size === 3');
    await run('Board.pan = { x: 200, y: 100 }; Board.zoom = 0.5; Board.apply(false); return true;');
    const placements = async () => (await rows(app.s, `SELECT id FROM board_items WHERE board_id = ${board} ORDER BY id`)).map((r) => r.id);
    const doc = async () => JSON.parse((await rows(app.s, `SELECT doc FROM boards WHERE id = ${board}`))[0].doc);
    const a = await run('const b = Board.items[0]; return { k: "i" + b.id, id: b.id };');

    // Locked with the bar's lock, once the bar stands still.
    await clickElement(app.s, `Board.els.get("${a.k}")`);
    await until(`Board.selected.has("${a.k}") && Board.selected.size === 1`);
    const lock = 'document.querySelector(\'.bctx [data-c="lock"]\')';
    await until(`!!${lock} && ${lock}.closest('.bctx').getAnimations({ subtree: true }).every((x) => x.playState !== 'running')`);
    await clickElement(app.s, lock);
    await until(`Board.isLocked("${a.k}")`);

    // A note laid with the note tool, right of the first one, and written in.
    xdo('key', 's');
    await until('Board.tool === "note"');
    const [nx, ny] = await screenCentre(app.s, `Board.els.get("${NOTE.id}")`);
    xdo('mousemove', nx + 250, ny, 'sleep', 0.15, 'click', 1);
    await until('Board.nodes.length === 2 && !!Board.editingEl()');
    xdo('type', '--delay', 40, 'Scratch');
    xdo('key', 'Escape');
    await until('!Board.editingEl() && Board.nodes[1].text === "Scratch"');
    const made = await run('return Board.nodes[1].id;');
    await run('await Board.flushAll(); return true;');
    assert.ok((await doc()).some((n) => n.id === made));

    xdo('key', 'ctrl+a');
    await until('Board.selected.size === 4');
    xdo('key', 'Delete');
    await until(`!Board.node("${made}") && Board.items.length <= 1`);
    const told = await run(`return ${shown('1 locked item was kept')};`);
    // The removal of the other picture has time to land.
    await pause(1500);
    await run('await Board.flushAll(); return true;');
    assert.deepEqual(await placements(), [a.id], 'the locked picture\'s placement is stored');
    assert.equal(await run(`return !!Board.item("${a.k}") && Board.els.has("${a.k}") && Board.isLocked("${a.k}");`), true);
    assert.equal(told, true, 'a card says the locked picture was kept');
    assert.deepEqual((await doc()).map((n) => n.id), []);

    xdo('key', 'ctrl+z');
    await until(`!!Board.node("${made}")`);
    await run('await Board.flushAll(); return true;');
    assert.deepEqual((await doc()).map((n) => n.id).sort(), [NOTE.id, made].sort());
    assert.deepEqual(await placements(), [a.id]);
  });

  test('Ctrl+D twice of a connector from a note to a picture stores two free copies, each apart from it', async () => {
    const board = await run(`
      const [save] = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Joined' });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: [save.id] });
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify([args[0]]) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Joined' });
      return id;`, { ...NOTE, x: 800, y: 0 });
    await until('Board.root && Board.items.length === 1 && Board.els.size === 2');
    await run('Board.pan = { x: 100, y: 100 }; Board.zoom = 0.5; Board.apply(false); return true;');
    const k = await run('return "i" + Board.items[0].id;');
    // Drawn with the line tool from the note to the picture.
    xdo('key', 'l');
    await until('Board.tool === "shape"');
    const [fx, fy] = await screenCentre(app.s, `Board.els.get("${NOTE.id}")`);
    const [tx, ty] = await screenCentre(app.s, `Board.els.get("${k}")`);
    xdo('mousemove', fx, fy, 'sleep', 0.15, 'mousedown', 1);
    for (let i = 1; i <= 6; i++) xdo('mousemove', Math.round(fx + ((tx - fx) * i) / 6), Math.round(fy + ((ty - fy) * i) / 6), 'sleep', 0.05);
    xdo('mouseup', 1);
    await until(`Board.lines().length === 1 && Board.lines()[0].b.k === "${k}" && Board.selected.size === 1`);
    xdo('key', 'v');
    const line = await run('return Board.lines()[0].id;');
    xdo('key', 'ctrl+d');
    await until('Board.lines().length === 2');
    xdo('key', 'ctrl+d');
    await until('Board.lines().length === 3');
    await run('await Board.flushAll(); return true;');
    const kept = JSON.parse((await rows(app.s, `SELECT doc FROM boards WHERE id = ${board}`))[0].doc).filter((n) => n.t === 'line');
    assert.equal(kept.length, 3);
    const original = kept.find((n) => n.id === line);
    assert.deepEqual([original.a.k, original.b.k], [NOTE.id, k]);
    const copies = kept.filter((n) => n !== original);
    // Where each lies as drawn from what is stored.
    const places = await run('return args[0].map((id) => Board.ends(Board.node(id)).map((p) => [Math.round(p.x), Math.round(p.y)]));', kept.map((n) => n.id));
    assert.equal(new Set(places.map((p) => JSON.stringify(p))).size, 3, JSON.stringify(places));
    for (const c of copies) assert.deepEqual([c.a.k, c.b.k], [undefined, undefined], 'a copy holds nothing');
  });
});
