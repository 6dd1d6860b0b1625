// The whiteboard in the real window (zelvo-e2e under WebKitWebDriver and its
// own Xvfb): a board built through native commands, edited on the page, the
// window closed inside the save debounce, the program started again and the
// board read back natively; a workspace switch inside the debounce, with
// both databases checked; and a note being written when the window manager
// closes the window.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT, SHOTS } from './lib/browser.mjs';
import { BIN, closedByWindowManager, missing, pause, startXvfb, zelvoProgram } from './lib/window-app.mjs';

const HARNESS = path.join(ROOT, 'tests', 'e2e', 'webdriver.mjs');

describe('whiteboard in the real window', { skip: missing }, () => {
  let xvfb;
  let home;
  let W;
  let driver;
  let s;

  async function launch() {
    driver = await W.Driver.start(home.env);
    s = await driver.newSession(BIN);
    await s.ready();
    await until('typeof Board === "object" && S.libraries.length > 0');
  }
  async function stop() {
    if (s) await s.close().catch(() => {});
    if (driver) await driver.stop();
    s = null;
    driver = null;
  }
  async function until(expr, ms = 20_000) {
    const deadline = Date.now() + ms;
    for (;;) {
      const v = await s.eval(expr);
      if (v) return v;
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
      await pause(100);
    }
  }
  async function run(body, ...args) {
    const r = await s.run(body, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  }
  const invoke = (cmd, args) => run('return window.__ZELVO__.invoke(args[0], args[1]);', cmd, args);

  // Real pictures of our own, imported natively; a board with all of them.
  async function buildBoard(name) {
    const folder = path.join(home.root, 'pictures');
    if (!fs.existsSync(folder)) {
      fs.mkdirSync(folder, { recursive: true });
      for (const f of ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    }
    return run(`
      await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: args[1] });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: items.map((i) => i.id) });
      await refreshAll();
      return id;`, folder, name);
  }

  before(async () => {
    W = await import(HARNESS);
    process.env.ZELVO_E2E_BINARY = BIN;
    xvfb = await startXvfb();
    home = W.tempHome();
    home.env.DISPLAY = xvfb.display;
    // xdotool runs from this process.
    process.env.DISPLAY = xvfb.display;
  });
  after(async () => {
    await stop();
    if (home) home.cleanup();
    if (xvfb) {
      xvfb.proc.kill('SIGTERM');
      xvfb.proc.stdio[3].destroy();
    }
  });

  test('edits on the page reach the database, also when the window closes inside the debounce', async () => {
    await launch();
    const id = await buildBoard('Trip');
    await run('await setView({ kind: "board", id: args[0], name: "Trip" });', id);
    await until('Board.root && document.querySelectorAll(".bitem img").length === 4 && [...document.querySelectorAll(".bitem img")].every((i) => i.complete && i.naturalWidth > 0)');
    const edit = await run(`
      const b = Board.items[0];
      Board.remember();
      b.x = 1234.5; b.r = 15; Board.queueSave(b);
      const z = Board.topZ();
      Board.nodes.push(
        { id: 'nwin1', t: 'note', x: -300, y: 0, w: 200, h: 200, z: z + 1, text: 'from the window', color: '#ffd2e0' },
        { id: 'nwin2', t: 'shape', shape: 'rect', x: -300, y: 300, w: 200, h: 120, z: z + 2, text: 'Box', color: '#5fa9f6', radius: 12 },
        { id: 'nwin3', t: 'line', route: 'elbow', a: { k: 'nwin1', side: 's' }, b: { k: 'nwin2', side: 'n' }, cap1: 'arrow' },
        { id: 'nwin4', t: 'line', route: 'curve', a: { k: 'nwin1', side: 'e' }, b: { k: 'i' + b.id }, cap1: 'line', label: 'idea' });
      Board.renderAll();
      Board.fit(false);
      Board.saveDoc();
      return { placement: b.id, nan: /NaN/.test(document.querySelector('.bl-layer').innerHTML) };`);
    assert.equal(edit.nan, false);
    // WebKit draws a picture only once its decode for drawing is done; on a
    // busy machine that may come after a fixed pause, and the shot showed
    // empty frames.
    await run("await Promise.all([...document.querySelectorAll('img')].map((i) => i.decode().catch(() => null)));");
    await pause(500);
    fs.mkdirSync(SHOTS, { recursive: true });
    const shot = await s.cmd('GET', '/screenshot');
    fs.writeFileSync(path.join(SHOTS, 'board-window.png'), Buffer.from(shot, 'base64'));
    // A second edit, and the window closed at once by its own close button:
    // the shell lets the page flush before the window goes.
    await run(`
      Board.node('nwin1').text = 'written at close';
      Board.saveDoc();
      const b = Board.items[0]; b.y = -777; Board.queueSave(b);`);
    const [ox, oy] = await W.pageOrigin(s);
    const program = zelvoProgram();
    W.xdotool('mousemove', Math.round(ox + 28), Math.round(oy + 28), 'click', 1);
    await program.ended();
    await stop();

    await launch();
    const back = await run(`
      const doc = JSON.parse(await window.__ZELVO__.invoke('board_doc', { id: args[0] }));
      const items = await window.__ZELVO__.invoke('board_items', { id: args[0] });
      return { doc, placed: items.find((x) => x.id === args[1]) };`, id, edit.placement);
    assert.deepEqual(back.doc.map((n) => n.id), ['nwin1', 'nwin2', 'nwin3', 'nwin4']);
    assert.equal(back.doc[0].text, 'written at close');
    assert.deepEqual([back.placed.x, back.placed.y, back.placed.r], [1234.5, -777, 15]);
    // And the page draws it again from the database.
    await run('await setView({ kind: "board", id: args[0], name: "Trip" });', id);
    await until('Board.root && document.querySelectorAll(".bl-lines .bline").length === 2 && Board.nodes.length === 4');
  });

  test('a workspace switch inside the debounce writes the old board into its own workspace only', async () => {
    if (!s) await launch();
    const libA = await run('return S.libraries.find((l) => l.current).id;');
    // Workspace B gets a board with the same ids as A's first board.
    const libB = await invoke('create_library', { name: 'Other' });
    await invoke('switch_library', { id: libB });
    const boardB = await buildBoard('Other board');
    const beforeB = { doc: await invoke('board_doc', { id: boardB }), items: await invoke('board_items', { id: boardB }) };
    await invoke('switch_library', { id: libA });
    await run('await refreshAll();');
    const boardA = boardB;
    await run('await setView({ kind: "board", id: args[0], name: "Trip" });', boardA);
    await until('Board.root && Board.items.length === 4');
    const moved = await run(`
      const b = Board.items.find((x) => x.id === args[0]);
      b.x = 4321; Board.queueSave(b);
      Board.node('nwin2').text = 'switched away';
      Board.saveDoc();
      const target = S.libraries.find((l) => l.id === args[1]);
      await switchLibrary(target);
      return b.id;`, beforeB.items[0].id, libB);
    assert.equal(moved, beforeB.items[0].id);
    // B: nothing of A's board arrived.
    assert.equal(await run('return S.libraries.find((l) => l.current).id;'), libB);
    assert.equal(await invoke('board_doc', { id: boardB }), beforeB.doc);
    assert.deepEqual(await invoke('board_items', { id: boardB }), beforeB.items);
    // A: the edits made just before the switch are there.
    await invoke('switch_library', { id: libA });
    const docA = JSON.parse(await invoke('board_doc', { id: boardA }));
    assert.equal(docA.find((n) => n.id === 'nwin2').text, 'switched away');
    const itemsA = await invoke('board_items', { id: boardA });
    assert.equal(itemsA.find((x) => x.id === moved).x, 4321);
    await run('await refreshAll();');
  });

  test('a note being written when the window manager closes the window keeps its text', async () => {
    if (!s) await launch();
    const id = await run(`
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Closing' });
      const doc = [{ id: 'nclose', t: 'note', x: 0, y: 0, w: 200, h: 200, z: 1, text: '', color: '#fff1a8' }];
      await window.__ZELVO__.invoke('save_board_doc', { id, doc: JSON.stringify(doc) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Closing' });
      return id;`);
    await until('Board.root && Board.els.has("nclose")');
    await run('Board.editText(Board.node("nclose"));');
    await until('document.activeElement && document.activeElement.classList.contains("btext")');
    W.xdotool('type', '--delay', 15, 'Typed, never blurred');
    await until('Board.els.get("nclose").querySelector(".btext").textContent === "Typed, never blurred"');
    // The shell lets the page flush, then the program ends.
    await closedByWindowManager();
    await stop();

    await launch();
    const doc = JSON.parse(await invoke('board_doc', { id }));
    assert.equal(doc[0].text, 'Typed, never blurred');
  });
});
