// Real double clicks (xdotool) in the real window on things that open an
// overlay: the overlay stays, its field keeps the keys, and what is typed is
// what the library's database stores. And a workspace name typed in Settings
// while an earlier rename's refresh lands is stored whole. Last, entries of the
// whiteboard's toolbar popovers double-clicked: picked, and nothing is made
// where they lay.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { drawn, importSamples, holdCommand, letHeldGo, missing, pause, rows, run, screenPoint, until, windowForSuite, xdo } from './lib/window-app.mjs';

// A double click as the desktop sends one, 80 ms between the clicks.
async function doubleClick(s, sel) {
  const [x, y] = await screenPoint(s, sel);
  xdo('mousemove', x, y);
  await pause(100);
  xdo('click', '--repeat', 2, '--delay', 80, 1);
}
// No overlay left from a test before: each starts on a bare page.
async function bare(s) {
  await run(s, 'if (closeShown) closeShown(null); if (Viewer.isOpen) Viewer.close(); Menu.close(); if (Settings.el) Settings.close(); return true;');
  await until(s, "document.querySelector('#modal').hidden && !Viewer.isOpen && !document.querySelector('.set-backdrop')", 10_000);
}
// The dialog open, not on its way out, with its field focused.
const DIALOG_TAKES_KEYS = `!document.querySelector('#modal').hidden && !document.querySelector('#modal').classList.contains('closing')
  && document.activeElement === document.querySelector('#modal .dialog-field')`;

describe('double clicks that open an overlay, in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('a picture opens in the viewer and stays at its fitted size', async () => {
    const { s } = app;
    await importSamples(app, 'pics', ['empty-1.jpg', 'empty-2.jpg']);
    await run(s, 'await setView({ kind: "all" }); return true;');
    await until(s, "S.items.length === 2 && document.querySelectorAll('.tile').length === 2");
    await drawn(s, "document.querySelector('#view')");
    await doubleClick(s, '.tile');
    await until(s, 'Viewer.isOpen', 10_000);
    // Past the double-click time and the opening's animations.
    await pause(600);
    await drawn(s, "document.querySelector('#viewer')");
    assert.deepEqual(await s.eval('[Viewer.isOpen, Math.round(Viewer.zoom.s * 100)]'), [true, 100]);
    xdo('key', 'Escape');
    await until(s, '!Viewer.isOpen', 10_000);
  });

  const NAMED = [
    { what: 'Create collection', view: 'collections', button: '[data-new="collection"], .cf-create', table: 'collections', name: 'Double collection' },
    { what: 'Create whiteboard', view: 'boards', button: '[data-new="board"]', table: 'boards', name: 'Double board' },
  ];
  for (const c of NAMED) {
    test(`“${c.what}”: the name typed after the double click is stored`, async () => {
      const { s } = app;
      await bare(s);
      await run(s, 'await setView({ kind: args[0] }); return true;', c.view);
      await until(s, `[...document.querySelectorAll('${c.button}')].some((x) => x.getBoundingClientRect().width > 0)`);
      const sel = await run(s, `const b = [...document.querySelectorAll(args[0])].find((x) => x.getBoundingClientRect().width > 0);
        b.dataset.dbl = '1'; return '[data-dbl="1"]';`, c.button);
      await drawn(s, `document.querySelector('${sel}')`);
      await doubleClick(s, sel);
      await until(s, DIALOG_TAKES_KEYS, 10_000);
      await pause(600);
      assert.equal(await s.eval(DIALOG_TAKES_KEYS), true);
      xdo('type', '--delay', 30, c.name);
      xdo('key', 'Return');
      await until(s, "document.querySelector('#modal').hidden", 10_000);
      const found = await rows(s, `SELECT name FROM ${c.table} WHERE name = '${c.name}'`);
      assert.deepEqual(found, [{ name: c.name }]);
    });
  }

  test('“Delete all” in the Trash: “Empty Trash?” stays and empties it', async () => {
    const { s } = app;
    await bare(s);
    // The two pictures imported for the viewer, from the gallery (the name
    // tests left a new, empty whiteboard open).
    await run(s, "await setView({ kind: 'all' }); return true;");
    await until(s, "S.view.kind === 'all' && S.items.length === 2");
    await run(s, `await trashItems(S.items.map((it) => it.id)); await setView({ kind: 'trash' }); return true;`);
    await until(s, "S.view.kind === 'trash' && !!document.querySelector('#selbar [data-sa=\"empty\"]')");
    await drawn(s, "document.querySelector('#selbar')");
    await doubleClick(s, '#selbar [data-sa="empty"]');
    await until(s, "document.querySelector('#modal .dialog-title')?.textContent === 'Empty Trash?'", 10_000);
    await pause(600);
    assert.equal(await s.eval("!document.querySelector('#modal').hidden && !document.querySelector('#modal').classList.contains('closing')"), true);
    xdo('key', 'Return');
    await until(s, "document.querySelector('#modal').hidden", 10_000);
    await until(s, "S.counts.trash === 0", 10_000);
    const [{ n }] = await rows(s, 'SELECT count(*) AS n FROM items');
    assert.equal(n, 0);
  });

  test('Settings: a workspace name typed while the last rename’s refresh lands is stored whole', async () => {
    const { s } = app;
    await bare(s);
    await run(s, "await window.__ZELVO__.invoke('create_library', { name: 'Other' }); await Settings.open('general'); return true;");
    await until(s, "!!Settings.body && Settings.body.dataset.page === 'general' && document.querySelectorAll('.set-lib').length === 2");
    // The workspace list the refresh reads answers when the test lets it.
    await holdCommand(s, 'list_libraries');
    await drawn(s, 'Settings.el');
    // Clicks a row's rename button and types over the name once the field has the focus.
    const rename = async (row, text) => {
      const [x, y] = await screenPoint(s, `${row} [data-act="rename"]`);
      xdo('mousemove', x, y);
      xdo('click', 1);
      await until(s, `document.activeElement?.classList.contains('set-rename') && !!document.activeElement.closest('${row}')`, 10_000);
      xdo('key', 'ctrl+a');
      xdo('type', '--delay', 30, text);
      await until(s, `document.activeElement?.value === '${text}'`, 10_000);
    };
    await rename('.set-lib.current', 'First');
    xdo('key', 'Return');
    await until(s, 'window.__held.length >= 1', 10_000);
    await rename('.set-lib:not(.current)', 'Seco');
    await letHeldGo(s);
    await until(s, "S.libraries.some((l) => l.name === 'First')", 10_000);
    xdo('type', '--delay', 30, 'nd');
    xdo('key', 'Return');
    await until(s, "!document.querySelector('.set-rename') && [...document.querySelectorAll('.set-lib-label')].map((l) => l.textContent).join() === 'First,Second'", 10_000);
    const names = await run(s, "return (await window.__ZELVO__.invoke('list_libraries')).map((l) => l.name);");
    assert.deepEqual(names, ['First', 'Second']);
  });

  test('whiteboard toolbar popovers: a note colour, a stamp and the rectangle are picked, and nothing is made where they lay', async () => {
    const { s } = app;
    await bare(s);
    const id = await run(s, `const id = await api.call('create_board', { name: 'Popovers' }); await refreshMeta();
      await setView({ kind: 'board', id, name: 'Popovers' }); return id;`);
    await until(s, `Board.root && Board.loadedId === ${id} && !!document.querySelector('.btools')`);
    await drawn(s, "document.querySelector('.btools')");
    for (const [pop, entry] of [['note', '.bpop .bpop-dot:nth-child(2)'], ['stamp', '.bpop-grid .bpop-emoji'], ['shape', '.bpop [data-shape="rect"]']]) {
      const [x, y] = await screenPoint(s, `.btools [data-pop="${pop}"]`);
      xdo('mousemove', x, y);
      xdo('click', 1);
      await until(s, `!!document.querySelector('${entry}')`, 10_000);
      await pause(600);
      await doubleClick(s, entry);
      await until(s, "!document.querySelector('.bpop')", 10_000);
      await pause(600);
      assert.deepEqual(await s.eval('[Board.nodes.length, Board.tool, !!Board.editingEl()]'), [0, pop, false], pop);
    }
    await run(s, 'await Board.flushAll(); return true;');
    const [{ doc }] = await rows(s, `SELECT doc FROM boards WHERE id = ${id}`);
    assert.deepEqual(JSON.parse(doc || '[]'), []);
  });
});

// A desktop whose double-click time is shorter than the page's own guess:
// what it counts as two single clicks at one place are two clicks.
describe('two single clicks at one place, as the desktop counts them', { skip: missing }, () => {
  const app = windowForSuite({ gtk: { 'gtk-double-click-time': 150 } });

  test('“Create collection” pressed again 250 ms later: the second press lands on the name dialog’s backdrop and closes it', async () => {
    const { s } = app;
    await run(s, "await setView({ kind: 'collections' }); return true;");
    await until(s, "[...document.querySelectorAll('[data-new=\"collection\"], .cf-create')].some((x) => x.getBoundingClientRect().width > 0)");
    // The count the desktop gave the last press the page let through.
    await run(s, `const b = [...document.querySelectorAll('[data-new="collection"], .cf-create')].find((x) => x.getBoundingClientRect().width > 0);
      b.dataset.twice = '1';
      window.__count = 0;
      document.addEventListener('mousedown', (e) => { window.__count = e.detail; }, true);
      return true;`);
    await drawn(s, "document.querySelector('[data-twice=\"1\"]')");
    const [x, y] = await screenPoint(s, '[data-twice="1"]');
    // A first click for the desktop; a second for a 500 ms guess. (Double
    // clicks the desktop counts are the block above.)
    xdo('mousemove', x, y, 'sleep', 0.15, 'click', 1, 'sleep', 0.25, 'click', 1);
    await until(s, 'window.__count > 0', 10_000);
    await pause(600);
    const open = await s.eval("!document.querySelector('#modal').hidden && !document.querySelector('#modal').classList.contains('closing')");
    assert.deepEqual([await s.eval('window.__count'), open], [1, false]);
  });
});
