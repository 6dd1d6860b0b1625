// Workspaces in the real window: a start whose current workspace has a
// damaged database opens another one, names the damaged one on a card, and
// leaves its file as it was.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { BIN, missing, run, screenshot, startXvfb, until } from './lib/window-app.mjs';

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
