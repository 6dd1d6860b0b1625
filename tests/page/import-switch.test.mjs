// Imports that a workspace switch comes during, in Chromium against the mock,
// on the page's clock: the old batch's progress ends at the switch, a batch of
// the new workspace still shows its own, and the result says that the switch
// stopped it and which workspace the files were for.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { noteCards, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const SWITCHED = 'the workspace was switched during the import';

describe('an import across a workspace switch', () => {
  let page;
  let context;
  let errors;
  // Moves the page's clock on in small steps until fn is true in the page.
  async function until(fn, arg, step = 20) {
    for (let i = 0; !(await page.evaluate(fn, arg)); i++) {
      if (i === 400) throw new Error('never came: ' + fn);
      await page.clock.runFor(step);
    }
  }
  const cards = () => noteCards(page);
  const cardTitled = (t) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((n) => n.textContent === t);
  const line = () => page.$eval('#progress', (p) => (p.classList.contains('on') ? p.firstElementChild.style.width : 'off'));
  const progress = (done, total) => page.evaluate(([d, t]) => JorvaMock.emit('import-progress', { done: d, total: t }), [done, total]);

  beforeEach(async () => {
    ({ page, context, errors } = await h.open({ clock: true, wait: false }));
    await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo', null, 50);
  });
  afterEach(async () => { await context.close(); });

  // Switches to the workspace named `name` through the gear menu, by pointer.
  async function switchTo(name) {
    await page.click('#btn-settings');
    await until(() => document.querySelector('#menu.ws-menu:not([hidden])'));
    await page.click(`#menu .ws-row:has-text("${name}")`);
    await until(cardTitled, `Switched to “${name}”`);
    await until(() => S.view.kind === 'all' && S.libraries.find((l) => l.current));
  }

  // Every import command the page sends waits until the test answers it.
  async function holdImports() {
    await page.evaluate(() => {
      window.__held = [];
      const hold = (args) => new Promise((resolve) => window.__held.push({ args, resolve }));
      for (const cmd of ['import_paths', 'import_url']) JorvaMock.override(cmd, hold);
    });
  }
  // Answers held call `i` as the clock moves on; `added` new saves are made
  // by the mock's own import.
  async function answer(i, { added = 0, failed = [] }) {
    await page.evaluate(([at, n, f]) => {
      (async () => {
        const items = [];
        while (items.length < n) items.push(...(await JorvaMock.call('pick_and_import', {})).added);
        window.__held[at].resolve({ added: items.slice(0, n), duplicates: [], failed: f });
      })();
    }, [i, added, failed]);
  }

  test('a batch stopped by the switch: its progress ends there, and its one failure line names the switch and the workspace', async () => {
    await holdImports();
    const paths = Array.from({ length: 34 }, (_, i) => `/scans/s${i}.tif`);
    await page.evaluate((p) => JorvaMock.emit('drag-drop', { paths: p, position: { x: 400, y: 300 } }), paths);
    await until(() => window.__held.length === 1);
    await progress(0, 34);
    await progress(16, 34);
    assert.deepEqual((await cards()).map((c) => [c.title, c.sub]), [['Adding 34 saves…', '16 of 34']]);

    await switchTo('Photo gallery');
    const afterSwitch = await cards();
    assert.ok(!afterSwitch.some((c) => c.title.startsWith('Adding')), JSON.stringify(afterSwitch));
    assert.equal(await line(), 'off');
    // An event of the old batch still on its way changes nothing here.
    await progress(17, 34);
    assert.ok(!(await cards()).some((c) => c.title.startsWith('Adding')));
    assert.equal(await line(), 'off');

    // A batch begun in this workspace shows its own progress meanwhile.
    await page.evaluate(() => JorvaMock.emit('drag-drop', { paths: ['/b/1.jpg', '/b/2.jpg', '/b/3.jpg'], position: { x: 400, y: 300 } }));
    await until(() => window.__held.length === 2);
    await progress(1, 3);
    assert.ok((await cards()).some((c) => c.title === 'Adding 3 saves…' && c.sub === '1 of 3'));
    assert.equal(await line(), '33.3333%');

    // The old batch answers: 16 added in “Library”, the other 18 in one line.
    await answer(0, { added: 16, failed: [`18 files: ${SWITCHED}`] });
    await until(() => document.querySelector('#toasts .note.error:not(.out)'));
    const result = (await cards()).find((c) => c.error);
    // No Undo and no thumbnails: those saves are in the workspace left.
    assert.deepEqual(result, {
      title: 'Couldn’t add 18 of 34 files to “Library”',
      sub: 'The workspace was switched during the import. The other 16 were added.',
      error: true, bar: false, actions: [], thumbs: 0,
    });
    // The new workspace's batch card is still its own.
    assert.ok((await cards()).some((c) => c.title === 'Adding 3 saves…'));
    assert.equal(await line(), '33.3333%');

    await progress(3, 3);
    await answer(1, { added: 3 });
    await until(cardTitled, 'Added 3 saves');
    assert.ok(!(await cards()).some((c) => c.title.startsWith('Adding')));
    assert.equal(await line(), 'off');
    assert.deepEqual(errors, []);
  });

  // Each row: what the answer after the switch holds, and the card it gives.
  const rows = [
    ['a link', () => downloadLink('https://example.com/a.png'), [SWITCHED],
      ['Couldn’t add this save to “Library”', 'The workspace was switched during the import.']],
    ['a batch answered file by file', () => importPaths(['/p/a.png', '/p/b.png']), [`a.png: ${SWITCHED}`, `b.png: ${SWITCHED}`],
      ['Couldn’t add 2 files to “Library”', 'The workspace was switched during the import.']],
    ['a batch of one file left', () => importPaths(['/p/a.png', '/p/b.png']), [`1 file: ${SWITCHED}`, 'a.png: unsupported type'],
      ['Couldn’t add 2 files to “Library”', 'The workspace was switched during the import.']],
  ];
  for (const [name, start, failed, [title, sub]] of rows) {
    test(`nothing added from ${name}: the card says the switch stopped it`, async () => {
      await holdImports();
      await page.evaluate(`void settle((${start})())`);
      await until(() => window.__held.length === 1);
      await switchTo('Photo gallery');
      await answer(0, { failed });
      await until(() => document.querySelector('#toasts .note.error:not(.out)'));
      const card = (await cards()).find((c) => c.error);
      assert.deepEqual([card.title, card.sub, card.actions], [title, sub, []]);
    });
  }
});
