// A collection deleted in the real window while a picture from a slow link
// is on its way into it: the picture is saved in the gallery, in no
// collection (read in the library's database), and the card says the
// collection was deleted, with no database text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { png } from '../e2e/png.mjs';
import { clickElement, missing, rows, run, screenshot, slowPictureServer, until, windowForSuite, xdo } from './lib/window-app.mjs';

describe('an import into a collection deleted meanwhile, in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('Add from link… into a collection deleted during the download keeps the picture in the gallery', async () => {
    const { s } = app;
    const { url, sendRest, close } = await slowPictureServer(png(300, 200, [200, 90, 40]), '/slow/orange.png');
    try {
      await run(s, `const id = await api.call('create_collection', { name: 'Moodboard' });
        await refreshAll(); await setView({ kind: 'collection', id, name: 'Moodboard' }); return true;`);
      await until(s, "S.view.kind === 'collection' && !!document.querySelector('#fab')");
      await clickElement(s, "document.querySelector('#fab')");
      const item = "[...document.querySelectorAll('#menu .menu-item')].find((m) => m.textContent.includes('Add from link'))";
      await until(s, `!!${item}`, 10_000);
      await clickElement(s, item);
      await until(s, "document.activeElement === document.querySelector('#modal .dialog-field')", 10_000);
      xdo('type', '--delay', 20, url);
      xdo('key', 'Return');
      // The server sends the first bytes and holds the rest: the download runs.
      await until(s, "[...document.querySelectorAll('#toasts .note:not(.out) .note-sub')].some((n) => / of /.test(n.textContent))", 30_000);

      await run(s, "settle(deleteGroup('collection', S.collections.find((c) => c.name === 'Moodboard'))); return true;");
      await until(s, "!!document.querySelector('#modal .dialog-btn.confirm') && document.activeElement === document.querySelector('#modal .dialog-btn.confirm')", 10_000);
      xdo('key', 'Return');
      await until(s, "!S.collections.some((c) => c.name === 'Moodboard')", 10_000);
      assert.deepEqual(await rows(s, 'SELECT count(*) AS n FROM collections'), [{ n: 0 }]);
      sendRest();

      // The import's own card: neither the download's nor the deletion's.
      const ended = "[...document.querySelectorAll('#toasts .note:not(.out)')].find((n) => !/^(Downloading|Deleted “)/.test(n.querySelector('.note-title').textContent))";
      await until(s, `!!${ended}`, 30_000);
      const card = await s.eval(`(() => { const n = ${ended}; return { title: n.querySelector('.note-title').textContent, sub: (n.querySelector('.note-sub') || {}).textContent || '' }; })()`);
      await screenshot(s, 'window-import-collection-deleted');
      const shown = await s.eval("[...document.querySelectorAll('#toasts .note')].map((n) => n.textContent).join(' | ')");
      assert.doesNotMatch(shown, /foreign key/i);
      assert.deepEqual(card, { title: 'Added 1 save', sub: 'The collection “Moodboard” was deleted, so it’s in your gallery.' });
      assert.deepEqual(await rows(s, `SELECT deleted_at, (SELECT count(*) FROM collection_items WHERE item_id = items.id) AS filed FROM items WHERE source_url = '${url}'`),
        [{ deleted_at: null, filed: 0 }], 'the picture is saved, in no collection');
    } finally {
      close();
    }
  });
});
