// Closing the real window while Empty Trash holds the library: the window
// leaves the screen at once, and the process stays until the note typed just
// before the close and the emptying are both stored; a second close meanwhile
// changes nothing. The database is read once the process has ended.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';
import { closeByWindowManager, importSamples, missing, pause, run, until, windowForSuite, xdo, zelvoProgram } from './lib/window-app.mjs';

// Enough saves that emptying the Trash holds the library for seconds.
const TRASHED = 200_000;

const onScreen = () => {
  try {
    return !!xdo('search', '--onlyvisible', '--name', '^zelvo$').trim();
  } catch {
    return false;
  }
};

describe('closing the real window while a long command holds the library', { skip: missing }, () => {
  const app = windowForSuite();

  test('a note typed while the Trash empties and the window closed: the note and the emptying are both stored', async () => {
    const { s } = app;
    await importSamples(app, 'one', ['logo.png']);
    await until(s, 'S.items.length === 1 && Grid.tiles.size === 1');
    const id = await s.eval('S.items[0].id');
    const lib = await run(s, "return (await window.__ZELVO__.invoke('library_stats')).path;");
    const sqlite = (query) => execFileSync('sqlite3', [path.join(lib, 'fyx.sqlite'), query]).toString().trim();
    sqlite(`WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${TRASHED})
      INSERT INTO items (id, ext, width, height, size_bytes, hash, created_at, deleted_at)
      SELECT printf('trashed-%06d', i), 'jpg', 10, 10, 100, printf('trashed-%06d', i), 1700000000000, 1700000000000 FROM n;`);
    await run(s, 'Viewer.open(S.items, 0, (it) => Grid.tiles.get(it.id)); return true;');
    await until(s, "!!document.querySelector('.viewer-panel .vp-add-note')");
    // Empty Trash, confirmed in its dialog with the keyboard.
    await run(s, 'emptyTrash(); return true;');
    await until(s, "document.querySelector('#modal .dialog-title')?.textContent === 'Empty Trash?'", 20_000);
    await pause(600);
    xdo('key', 'Return');
    await until(s, "document.querySelector('#modal').hidden", 20_000);
    await run(s, "document.querySelector('.vp-add-note').click(); return true;");
    await until(s, "document.activeElement && document.activeElement.classList.contains('vp-note')");
    xdo('type', '--delay', 10, 'Last words');
    await until(s, "document.activeElement.value === 'Last words'");
    assert.equal(sqlite('SELECT count(*) FROM items WHERE deleted_at IS NOT NULL'), String(TRASHED), 'the Trash is still emptying');

    const program = zelvoProgram();
    closeByWindowManager(program.win);
    for (const end = Date.now() + 20_000; onScreen(); await pause(100))
      if (Date.now() > end) throw new Error('the window stayed on the screen');
    // A second close while the program waits for the library.
    try {
      closeByWindowManager(program.win);
    } catch {
      // The program ended meanwhile and its window with it.
    }
    await program.ended();

    const stored = { note: sqlite(`SELECT note FROM items WHERE id = '${id}'`), trashed: sqlite('SELECT count(*) FROM items WHERE deleted_at IS NOT NULL') };
    assert.deepEqual(stored, { note: 'Last words', trashed: '0' });
  });
});
