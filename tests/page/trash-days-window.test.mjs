// "Empty Trash automatically" across restarts of the real window: a choice
// made in one workspace empties that workspace's Trash at a later start, and
// never the Trash of another workspace that zelvo opens in.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT } from './lib/browser.mjs';
import { clickElement, dbFile, missing, pause, restartsForSuite, run, screenCentre, sqlIn, until, xdo } from './lib/window-app.mjs';

const DAY = 86400000;

describe('automatic Trash emptying across restarts of the real window', { skip: missing }, () => {
  const win = restartsForSuite();
  let home;
  before(() => { home = win.home(); });
  after(() => { if (home) home.cleanup(); });

  // One start of zelvo in the same home: the same workspaces, databases and
  // WebKit storage as the start before.
  const start = (fn) => win.harness.withApp(home, async (s) => {
    await until(s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller') && S.listsRead");
    await s.cmd('POST', '/timeouts', { script: 120_000 });
    const out = await fn(s);
    // WebKit writes local storage a moment after it is set.
    await pause(500);
    return out;
  });
  const openWorkspace = (s) => s.eval('S.libraries.find((l) => l.current).name');
  // The element is there and every animation that ends has ended (the empty
  // page's pictures bob for ever).
  const settled = (s, sel) => until(s, `(() => { const el = document.querySelector(${JSON.stringify(sel)});
    return !!el && document.getAnimations().every((a) => a.effect.getComputedTiming().endTime === Infinity
      || (a.playState !== 'running' && a.playState !== 'pending')); })()`);
  // The gear menu's row of workspace `name`, with the pointer.
  async function switchTo(s, name) {
    await clickElement(s, "document.querySelector('#btn-settings')");
    await settled(s, '.ws-menu');
    await clickElement(s, `[...document.querySelectorAll('.ws-menu .ws-row')].find((r) => r.textContent.includes(${JSON.stringify(name)}))`);
    await until(s, `S.libraries.find((l) => l.current)?.name === ${JSON.stringify(name)} && !switchingLibrary && S.listsRead`);
  }
  // Imports one sample picture and moves it to the Trash, trashed ten days
  // ago as the database tells: its id.
  async function agedTrash(s, sample) {
    const folder = path.join(home.root, 'in-' + sample);
    fs.mkdirSync(folder);
    fs.copyFileSync(path.join(ROOT, 'ui', 'assets', sample), path.join(folder, sample));
    const id = await run(s, `
      const before = new Set((await api.call('list_items', { query: { view: 'all', sort: 'newest' } })).map((it) => it.id));
      await api.call('import_paths', { paths: [args[0]] });
      const made = (await api.call('list_items', { query: { view: 'all', sort: 'newest' } })).find((it) => !before.has(it.id));
      await api.call('trash_items', { ids: [made.id] });
      return made.id;`, folder);
    sqlIn(await dbFile(s), `UPDATE items SET deleted_at = deleted_at - ${10 * DAY} WHERE id = '${id}'`);
    return id;
  }
  const stillThere = (file, id) => sqlIn(file, `SELECT count(*) AS n FROM items WHERE id = '${id}'`) === '[{"n":1}]';
  // Whether the save is still in the database once it has gone, or after `ms`.
  async function stillThereAfter(file, id, ms) {
    const end = Date.now() + ms;
    while (stillThere(file, id) && Date.now() < end) await pause(200);
    return stillThere(file, id);
  }

  test('"After 7 days" chosen in one workspace leaves another\'s Trash alone at its next start', async () => {
    const seen = {};
    await start(async (s) => {
      seen.library = await dbFile(s);
      // A second workspace, "Trips", with a save that has been in its Trash ten days.
      await run(s, `const id = await api.call('create_library', { name: 'Trips' });
        await switchLibrary({ id, name: 'Trips', current: false }); return true;`);
      seen.trips = await dbFile(s);
      seen.tripsSave = await agedTrash(s, 'empty-1.jpg');
      await run(s, "await switchLibrary(S.libraries.find((l) => l.name === 'Library')); return true;");
      assert.equal(await openWorkspace(s), 'Library');

      // In "Library": Ctrl+, then "Storage and data", the choice's menu, "After 7 days".
      // Keys go to the window under the pointer (there is no window manager).
      xdo('mousemove', ...(await screenCentre(s, "document.querySelector('#view')")));
      xdo('key', 'ctrl+comma');
      await settled(s, '.set-nav-row[data-page="data"]');
      await clickElement(s, "document.querySelector('.set-nav-row[data-page=\"data\"]')");
      await settled(s, '.set-page[data-page="data"] [data-act="trash-days"]');
      await clickElement(s, "document.querySelector('.set-page [data-act=\"trash-days\"]')");
      await settled(s, '#menu.set-menu:not([hidden])');
      await clickElement(s, "[...document.querySelectorAll('#menu .menu-item')].find((m) => m.textContent === 'After 7 days')");
      await until(s, "document.querySelector('.set-page [data-act=\"trash-days\"]').textContent === 'After 7 days'");
      // Nothing in this Trash is that old: nothing is asked.
      assert.equal(await s.eval("document.querySelector('#modal').hidden"), true);
      xdo('key', 'Escape');
      await until(s, '!Settings.el');
      // Then a save of its own goes to its Trash, ten days ago.
      seen.librarySave = await agedTrash(s, 'empty-2.jpg');

      await switchTo(s, 'Trips');
    });

    // zelvo opens again in "Trips", which chose nothing.
    await start(async (s) => {
      assert.equal(await openWorkspace(s), 'Trips');
      // The sweep runs once the first view is drawn, and one that deletes
      // takes two answers: given ample time on a busy machine.
      assert.equal(await stillThereAfter(seen.trips, seen.tripsSave, 8000), true, 'the save trashed in "Trips" is still in its database');
      await switchTo(s, 'Library');
    });

    // And in "Library", where "After 7 days" was chosen, its old save goes.
    await start(async (s) => {
      assert.equal(await openWorkspace(s), 'Library');
      assert.equal(await stillThereAfter(seen.library, seen.librarySave, 30_000), false, 'the save trashed in "Library" ten days ago is deleted');
    });
    assert.equal(stillThere(seen.trips, seen.tripsSave), true);
  });
});
