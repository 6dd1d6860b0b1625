// Workspaces in the real window: a start whose current workspace has a
// damaged database opens another one, names the damaged one on a card, and
// leaves its file as it was.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { BIN, clickElement, failOnce, missing, pageOrigin, pause, rows, run, screenshot, startXvfb, until, windowForSuite, xdo } from './lib/window-app.mjs';

const HARNESS = '../e2e/webdriver.mjs';

describe('a damaged workspace at start in the real window', { skip: missing }, () => {
  let xvfb;
  let home;
  let harness;
  after(() => {
    if (home) home.cleanup();
    if (xvfb) {
      xvfb.proc.kill('SIGTERM');
      xvfb.proc.stdio[3].destroy();
    }
  });

  async function withWindow(fn) {
    const driver = await harness.Driver.start(home.env);
    let s;
    try {
      s = await driver.newSession(BIN);
      await s.ready();
      await until(s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller')");
      return await fn(s);
    } finally {
      if (s) await s.close().catch(() => {});
      await driver.stop();
    }
  }

  test('the default workspace opens instead, a card names "Trips", and its database is untouched', async () => {
    harness = await import(HARNESS);
    xvfb = await startXvfb();
    process.env.DISPLAY = xvfb.display;
    home = harness.tempHome();
    home.env.DISPLAY = xvfb.display;

    const db = await withWindow((s) => run(s, `
      const id = await window.__ZELVO__.invoke('create_library', { name: 'Trips' });
      await window.__ZELVO__.invoke('switch_library', { id });
      return (await window.__ZELVO__.invoke('library_stats')).path + '/fyx.sqlite';`));
    assert.ok(fs.existsSync(db), db);
    // Written over with what is not a database, as a failing disk can leave it.
    const damaged = Buffer.alloc(8192, 'not a database ');
    fs.writeFileSync(db, damaged);
    for (const extra of ['-wal', '-shm']) fs.rmSync(db + extra, { force: true });

    await withWindow(async (s) => {
      await until(s, "[...document.querySelectorAll('#toasts .note-title')].some((t) => t.textContent === 'Couldn’t open “Trips”')", 20_000);
      const seen = await s.eval(`(() => {
        const n = [...document.querySelectorAll('#toasts .note')].find((x) => x.querySelector('.note-title').textContent === 'Couldn’t open “Trips”');
        return { sub: n.querySelector('.note-sub').textContent, current: S.libraries.filter((l) => l.current).map((l) => l.name) };
      })()`);
      assert.deepEqual(seen, {
        sub: 'Its data can’t be read, so zelvo opened “Library” instead. Its files were left as they are.',
        current: ['Library'],
      });
      await screenshot(s, 'window-damaged-workspace');
    });
    assert.ok(fs.readFileSync(db).equals(damaged), 'the damaged file is left byte for byte');
  });
});

// A switch whose first read fails once at the bridge, as on a share that drops
// for a moment: the window keeps nothing of the workspace left, says the read
// failed, and an attempt on what the old view offered touches nothing in the
// workspace opened, whose collection has the same id.
describe('a workspace switch whose first read fails, in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('the old view goes, an error card shows, and the collection with the same id survives an attempt', async () => {
    const { s } = app;
    const [kept, mine] = await run(s, `
      const other = await api.call('create_library', { name: 'Other' });
      await switchLibrary({ id: other, name: 'Other', current: false });
      const kept = await api.call('create_collection', { name: 'Keep me (B)' });
      await switchLibrary(S.libraries.find((l) => l.name === 'Library'));
      const mine = await api.call('create_collection', { name: 'Concepts (A)' });
      await refreshMeta();
      await setView({ kind: 'collection', id: mine, name: 'Concepts (A)' });
      return [kept, mine];`);
    assert.equal(kept, mine, 'the two collections share an id');
    await until(s, "document.querySelector('#tabs .crumb-cur')?.textContent === 'Concepts (A)'");
    // Where the title's menu button was, for the attempt after the switch.
    const more = await s.eval(`(() => { const r = document.querySelector('#tabs [data-crumb="more"]').getBoundingClientRect();
      return { left: r.left + r.width / 2, top: r.top + r.height / 2 }; })()`);

    await failOnce(s, 'list_tags', 'Input/output error (os error 5)');
    await clickElement(s, "document.querySelector('#btn-settings')");
    await until(s, "document.querySelector('.ws-menu') && Menu.el.getAnimations({ subtree: true }).every((a) => a.playState !== 'running')");
    await clickElement(s, "[...document.querySelectorAll('.ws-menu .ws-row')].find((r) => r.textContent.includes('Other'))");
    const failed = 'Couldn’t read “Other”';
    await until(s, `window.__failed === 1 && [...document.querySelectorAll('#toasts .note-title')].some((t) => t.textContent === ${JSON.stringify(failed)})`);
    assert.deepEqual(await s.eval(`(() => ({
      current: S.libraries.filter((l) => l.current).map((l) => l.name),
      view: S.view.kind,
      title: document.querySelector('#tabs .crumb-cur')?.textContent ?? null,
      shown: document.querySelector('#view').childElementCount,
      collections: S.collections.length,
      card: [...document.querySelectorAll('#toasts .note.error')].map((n) => [n.querySelector('.note-title').textContent,
        n.querySelector('.note-sub').textContent, [...n.querySelectorAll('.note-btn')].map((b) => b.textContent)]),
    }))()`), {
      current: ['Other'],
      view: 'all',
      title: null,
      shown: 0,
      collections: 0,
      card: [[failed, 'Its saves, collections and whiteboards couldn’t be read. Try again.', ['Try again']]],
    });
    await screenshot(s, 'window-switch-read-failed');

    // The attempt: a click where the title's menu button was; a menu that
    // opens there is asked to delete the collection, and Enter confirms.
    await pause(600);
    const [ox, oy] = await pageOrigin(s);
    xdo('mousemove', Math.round(ox + more.left), Math.round(oy + more.top), 'sleep', 0.15, 'click', 1);
    await pause(600);
    const menu = await s.eval("!Menu.el.hidden && [...document.querySelectorAll('#menu .menu-item')].some((m) => m.textContent.includes('Delete collection'))");
    if (menu) {
      await clickElement(s, "[...document.querySelectorAll('#menu .menu-item')].find((m) => m.textContent.includes('Delete collection'))");
      await until(s, "document.querySelector('#modal .dialog .confirm')");
      await pause(400);
      xdo('key', 'Return');
      await pause(1000);
    }
    assert.deepEqual(await rows(s, `SELECT id, name FROM collections WHERE id = ${kept}`), [{ id: kept, name: 'Keep me (B)' }]);
    assert.equal(menu, false, 'no menu of the old collection opened');
  });
});
