// A folder holding a named pipe called like a picture, imported in the real
// window (zelvo-e2e under Xvfb), then the window closed: the pipe fails by its
// name, the pictures beside it are imported, and the program ends. (A program
// left waiting on the pipe is ended with the WebDriver session.)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { closeByWindowManager, dbFile, missing, pause, run, sqlIn, windowForSuite, writeFolder, zelvoProgram } from './lib/window-app.mjs';

describe('a named pipe among the pictures, then the close', { skip: missing }, () => {
  const app = windowForSuite();

  test('the pipe fails alone by its name, the rest is imported, and the program ends at the close', async () => {
    const { s } = app;
    const dir = writeFolder(app, 'with a pipe', [['a.png', png(20, 20, [200, 30, 30])], ['c.png', png(22, 20, [30, 160, 60])]]);
    const fifo = path.join(dir, 'b.heic');
    execFileSync('mkfifo', [fifo]);
    const db = await dbFile(s);
    await run(s, `window.__ZELVO__.invoke('import_paths', { paths: [args[0]] }).then((r) => { window.__result = r; });
      return true;`, dir);
    let result = null;
    for (const end = Date.now() + 20_000; !result && Date.now() < end; await pause(100)) result = await s.eval('window.__result || null');
    const program = zelvoProgram();
    closeByWindowManager(program.win);
    const ended = await program.ended(30_000).then(() => true, () => false);
    // Within 20 s, and 30 s after the close; both told at once.
    assert.deepEqual({ answered: !!result, ended }, { answered: true, ended: true });
    assert.deepEqual(result.added.map((i) => i.title), ['a', 'c']);
    assert.deepEqual(result.failed, ['b.heic: not a regular file']);
    assert.deepEqual(JSON.parse(sqlIn(db, 'SELECT title FROM items ORDER BY title')).map((r) => r.title), ['a', 'c']);
  });
});
