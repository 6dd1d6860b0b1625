// A folder imported into a collection while the user switches workspace, in
// the real window: the pictures after the switch fail with their text, and the
// workspace switched to gets none of them, nor any filed into its collection
// of the same number.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { missing, run, windowForSuite } from './lib/window-app.mjs';

const PICTURES = 150;

describe('an import across a workspace switch in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('nothing of the batch lands in the workspace switched to', async () => {
    const { s, home } = app;
    const dir = path.join(home.root, 'trips');
    fs.mkdirSync(dir);
    for (let i = 0; i < PICTURES; i++) fs.writeFileSync(path.join(dir, `p${i}.png`), png(24, 16, [i, 255 - i, (i * 7) % 256]));
    const r = await run(s, `
      const call = (cmd, a) => window.__ZELVO__.invoke(cmd, a);
      const first = (await call('list_libraries')).find((l) => l.current).id;
      for (const name of ['Home', 'Work', 'Trips']) await call('create_collection', { name });
      const other = await call('create_library', { name: 'Other' });
      await call('switch_library', { id: other });
      for (const name of ['One', 'Two', 'Three']) await call('create_collection', { name });
      const otherDir = (await call('library_stats')).path;
      await call('switch_library', { id: first });
      let switched = null;
      await window.__ZELVO__.listen('import-progress', (e) => {
        if (!switched && e.payload.done >= 3) switched = call('switch_library', { id: other });
      });
      const result = await call('import_paths', { paths: [args[0]], collectionId: 3 });
      await switched;
      return { added: result.added.length, failed: result.failed, otherDir };`, dir);
    assert.ok(r.added >= 3, `added ${r.added}`);
    assert.ok(r.failed.length >= 1, 'the switch came after the batch had ended');
    assert.equal(r.added + r.failed.length, PICTURES);
    for (const f of r.failed) assert.match(JSON.stringify(f), /the workspace was switched during the import/);
    const other = path.join(r.otherDir, 'fyx.sqlite');
    const count = (sql) => Number(execFileSync('sqlite3', [other, sql]).toString().trim());
    assert.equal(count('SELECT count(*) FROM items'), 0);
    assert.equal(count('SELECT count(*) FROM collection_items'), 0);
  });
});
