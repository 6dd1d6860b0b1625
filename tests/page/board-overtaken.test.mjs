// A whiteboard whose opening waits for the last board's save to land, and is
// overtaken meanwhile: by a click on Gallery, or by a switch to another
// workspace. The board never shows over the view gone to, and the keys then
// act on what is shown. Real pointer and keys; the mock's answers held on the
// page's stopped clock.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPage } from './lib/browser.mjs';
import { clickCentre, until as clockUntil, waitAtRest } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const NOTE = { id: 'nMove', t: 'note', x: 100, y: 500, w: 200, h: 200, z: 10, text: 'Move me', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' };

describe('a board opened while the last board\'s save is on its way', () => {
  let page;
  let context;
  const until = (fn, arg) => clockUntil(page, fn, arg);

  // Board 1 open with a note moved by the pointer, its save held; then the
  // board list, and a click on board `other`'s card: that opening waits for
  // the save. Answers the other board's id.
  async function openWhileSaving() {
    ({ page, context } = await h.open({ clock: true, wait: false }));
    await until(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    await page.evaluate((note) => {
      window.__other = null;
      (async () => {
        const id = await JorvaMock.call('create_board', { name: 'Moodboard' });
        await JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify([note]) });
        await refreshMeta();
        await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
        window.__other = id;
      })();
    }, NOTE);
    await until(() => window.__other && Board.root && Board.els.has('nMove'));
    await page.evaluate(() => {
      Board.pan = { x: 40, y: -150 };
      Board.zoom = 0.6;
      Board.apply(false);
      // Every board drawn from here on, with the view it was drawn under, and
      // every opening that has run to its end.
      window.__mounts = [];
      window.__opens = 0;
      const mount = Board.mount;
      Board.mount = function () {
        if (!this.root) window.__mounts.push({ view: S.view.kind, id: S.view.id, switching: switchingLibrary });
        return mount.call(this);
      };
      const open = Board.open;
      Board.open = async function (id) {
        try {
          return await open.call(this, id);
        } finally {
          window.__opens++;
        }
      };
    });
    const box = await page.evaluate(() => Board.els.get('nMove').getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 60, box.y + box.height / 2 + 40, { steps: 4 });
    await page.mouse.up();
    const moved = await page.evaluate(() => Board.node('nMove').x);
    assert.ok(moved > NOTE.x + 50, 'the note moved');
    await page.evaluate(() => JorvaMock.hold('save_board_doc'));
    await clickCentre(page, '.bback');
    await until(() => S.view.kind === 'boards' && JorvaMock.waiting('save_board_doc') === 1);
    const other = await page.evaluate(() => window.__other);
    await until((id) => document.querySelector(`#view [data-board="${id}"]`), other);
    await clickCentre(page, `#view [data-board="${other}"]`);
    await until((id) => S.view.kind === 'board' && S.view.id === id, other);
    return { other, moved };
  }

  // What #view shows is the gallery of S.view, with no board in or over it;
  // Ctrl+A selects the saves shown there and no others.
  async function galleryShown() {
    assert.deepEqual(await page.evaluate(() => ({
      view: S.view.kind,
      board: !!document.querySelector('#view .board') || !!Board.root,
      boardMode: document.body.classList.contains('board-mode'),
      mounts: window.__mounts,
    })), { view: 'all', board: false, boardMode: false, mounts: [] });
    await until(() => document.querySelectorAll('#view .tile').length > 0);
    await page.keyboard.press('Control+a');
    const sel = await page.evaluate(() => {
      const shown = new Set([...document.querySelectorAll('#view .tile')].map((t) => t.dataset.id));
      return { selected: S.selected.size, shown: [...S.selected].every((id) => shown.has(id)) };
    });
    assert.ok(sel.selected > 0 && sel.shown, `Ctrl+A selects the saves shown: ${JSON.stringify(sel)}`);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => S.selected.size), 0);
  }

  // Where board 1's stored document has the note (the mock answers as the clock moves).
  const storedNoteX = async () => {
    await page.evaluate(() => { window.__read = JorvaMock.call('board_doc', { id: 1 }); });
    await page.clock.runFor(50);
    return page.evaluate(async () => JSON.parse(await window.__read)[0].x);
  };

  test('Gallery clicked before the save lands: the gallery stays, board 1 is stored as moved', async () => {
    try {
      const { moved } = await openWhileSaving();
      await clickCentre(page, '[data-sec="library"]');
      await until(() => S.view.kind === 'all' && document.querySelectorAll('#view .tile').length > 0);
      await page.evaluate(() => JorvaMock.release('save_board_doc'));
      // The opening of the other board ends, whatever it then does.
      await until(() => window.__opens === 1 && !JorvaMock.waiting('save_board_doc'));
      assert.equal(await storedNoteX(), moved);
      await galleryShown();
    } finally {
      await context.close();
    }
  });

  test('a switch to another workspace before the save lands: the board of the workspace left never shows', async () => {
    try {
      const { moved } = await openWhileSaving();
      await page.evaluate(() => JorvaMock.hold('switch_library'));
      await clickCentre(page, '#btn-settings');
      await until(() => document.querySelector('.ws-menu .ws-row:not(.current)'));
      await page.clock.runFor(1000); // the save still waits
      await waitAtRest(page, '.ws-menu'); // the menu has come to rest
      await clickCentre(page, '.ws-menu .ws-row:not(.current)');
      await until(() => switchingLibrary);
      await page.evaluate(() => JorvaMock.release('save_board_doc'));
      // The switch is under way in the store; the opening has ended.
      await until(() => JorvaMock.waiting('switch_library') === 1 && window.__opens === 1);
      assert.deepEqual(await page.evaluate(() => ({ root: !!Board.root, mounts: window.__mounts })), { root: false, mounts: [] });
      await page.evaluate(() => JorvaMock.release('switch_library'));
      await until(() => !switchingLibrary && S.view.kind === 'all' && currentLibraryId() === 'photos');
      assert.equal(await storedNoteX(), moved);
      await galleryShown();
    } finally {
      await context.close();
    }
  });
});
