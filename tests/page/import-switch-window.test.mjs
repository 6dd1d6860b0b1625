// Imports across a workspace switch, in the real window. A folder imported
// into a collection: the pictures after the switch fail as one entry with the
// switch's text, its progress stops, and the workspace switched to gets none
// of them, nor any filed into its collection of the same number. A link
// whose download the switch comes during: it fails, and neither workspace
// gets it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { missing, run, slowPictureServer, until, windowForSuite, writeFolder } from './lib/window-app.mjs';

const PICTURES = 150;

describe('an import across a workspace switch in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('nothing of the batch lands in the workspace switched to', async () => {
    const { s } = app;
    const dir = writeFolder(app, 'trips', Array.from({ length: PICTURES }, (_, i) => [`p${i}.png`, png(24, 16, [i, 255 - i, (i * 7) % 256])]));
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
      let late = 0;
      await window.__ZELVO__.listen('import-progress', (e) => {
        if (window.__switchedAt) late++;
        if (!switched && e.payload.done >= 3) {
          switched = call('switch_library', { id: other }).then(() => { window.__switchedAt = true; });
        }
      });
      const result = await call('import_paths', { paths: [args[0]], collectionId: 3 });
      await switched;
      return { added: result.added.length, failed: result.failed, otherDir, late };`, dir);
    assert.ok(r.added >= 3, `added ${r.added}`);
    // The pictures the switch left are one entry with their number, and the
    // batch sends no progress once the switch is done (one may be on its way).
    assert.equal(r.failed.length, 1, JSON.stringify(r.failed));
    const left = /^(\d+) files?: the workspace was switched during the import$/.exec(r.failed[0]);
    assert.ok(left, r.failed[0]);
    assert.equal(r.added + Number(left[1]), PICTURES);
    assert.ok(r.late <= 1, `${r.late} progress events after the switch`);
    const other = path.join(r.otherDir, 'fyx.sqlite');
    const count = (sql) => Number(execFileSync('sqlite3', [other, sql]).toString().trim());
    assert.equal(count('SELECT count(*) FROM items'), 0);
    assert.equal(count('SELECT count(*) FROM collection_items'), 0);
  });

  test('a link downloading when the workspace is switched is stored in neither', async () => {
    const { s } = app;
    const { url, sendRest, close } = await slowPictureServer(png(300, 200, [20, 160, 90]), '/held/green.png');
    try {
      await run(s, `
        const call = (cmd, a) => window.__ZELVO__.invoke(cmd, a);
        const libraries = await call('list_libraries');
        const from = libraries.find((l) => l.current).id;
        const to = libraries.find((l) => !l.current)?.id ?? (await call('create_library', { name: 'Elsewhere' }));
        const fromDir = (await call('library_stats')).path;
        let switched = null;
        await window.__ZELVO__.listen('link-progress', (e) => {
          if (e.payload.token !== 'held' || switched) return;
          switched = call('switch_library', { id: to }).then(async () => {
            window.__toDir = (await call('library_stats')).path;
          });
        });
        window.__held = call('import_url', { url: args[0], token: 'held' }).then(async (result) => {
          await call('switch_library', { id: from });
          window.__heldDone = { result, fromDir, toDir: window.__toDir };
        });
        return true;`, url);
      // The rest of the picture is sent once the switch has ended.
      await until(s, 'window.__toDir', 30_000);
      sendRest();
      const r = await until(s, 'window.__heldDone', 30_000);
      assert.deepEqual(r.result.added, []);
      assert.deepEqual(r.result.failed, ['the workspace was switched during the import']);
      for (const dir of [r.fromDir, r.toDir]) {
        const saved = execFileSync('sqlite3', [path.join(dir, 'fyx.sqlite'), "SELECT count(*) FROM items WHERE source_url LIKE '%/held/green.png'"]);
        assert.equal(saved.toString().trim(), '0', dir);
      }
    } finally {
      close();
    }
  });
});
