// The rediscover deck in Chromium against the mock: keys, the collection
// picker, Undo (also behind a slow decision), leaving, the end screens; and
// its drag rules in a table.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { loadSections } from './lib/sections.mjs';

describe('drag rules', () => {
  const { get } = loadSections(['bridge', 'helpers', 'errors', 'state', 'schedule', 'deck']);
  test('intent by distance and throw', () => {
    const rows = [
      [[129, 0, 0, 0], 'right', 129 / 130],
      [[130, 0, 0, 0], 'right', 1],
      [[40, 0, 0.8, 0], 'right', 1], // a flick
      [[25, 0, 0.8, 0], 'right', 25 / 130], // too short to count as a throw
      [[-40, 0, 0.8, 0], 'left', 40 / 130], // thrown the other way
      [[8, 0, 0, 0], null, 0],
      [[40, -60, 0, 0], 'up', 60 / 110], // |dx| ≤ 0.8 |dy| counts as up
      [[0, -110, 0, 0], 'up', 1],
      [[0, -40, 0, -0.7], 'up', 1],
      [[0, 60, 0, 0], null, 0],
    ];
    for (const [args, dir, p] of rows) {
      const r = get('rdIntent')(...args);
      assert.equal(r.dir, dir, JSON.stringify(args));
      assert.ok(Math.abs(r.p - p) < 1e-9, JSON.stringify(args) + ' ' + r.p);
    }
  });
  test('tilt by grab height, card size by window', () => {
    assert.ok(Math.abs(get('rdTilt')(90, -1) - 10) < 1e-9);
    assert.ok(Math.abs(get('rdTilt')(90, 1) + 10) < 1e-9);
    assert.equal(get('rdTilt')(9000, 0), 24);
    assert.deepEqual({ ...get('rdCardSize')({ width: 1000, height: 500 }, 1100, 720) }, { w: 396, h: 198 });
    assert.deepEqual({ ...get('rdCardSize')({ width: 500, height: 1000 }, 1100, 720) }, { w: 200, h: 400 });
    assert.deepEqual({ ...get('rdCardSize')({ width: 0, height: 0 }, 1100, 720) }, { w: 396, h: 396 });
    assert.deepEqual({ ...get('rdCardSize')({ width: 500, height: 1000 }, 1100, 380) }, { w: 60, h: 120 });
  });
});

describe('the deck', () => {
  let h;
  before(async () => { h = await startPage(); });
  after(async () => { await h.close(); });

  // The deck opened from the gallery, or with explore false only the gallery.
  async function deck(setup, explore = true) {
    const r = await openGallery(h);
    await r.page.evaluate(() => {
      window.__calls = [];
      const call = JorvaMock.call.bind(JorvaMock);
      JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
      // The library becomes these saves and the gallery reads it again, as
      // after any change the page hears of.
      window.__library = async (items) => {
        JorvaMock.override('list_items', () => items);
        JorvaMock.override('counts', () => ({
          all: items.length, favorites: 0, untagged: items.length, unsorted: items.filter((it) => !it.sorted).length, trash: 0,
        }));
        await refreshAll();
      };
    });
    if (setup) await r.page.evaluate(setup);
    if (!explore) return r;
    await r.page.click('#btn-explore');
    await r.page.waitForSelector('.rd');
    return r;
  }
  const count = (page) => page.textContent('.rd-count');
  const topId = (page) => page.evaluate(() => Rediscover.top() && Rediscover.top().id);
  const idle = (page) => page.waitForFunction(() => !Rediscover.busy);
  // Filing from the picker first waits for the save's memberships: the picker
  // closes and the card flies only then.
  const filed = (page) => page.waitForFunction(() => !Rediscover.picker && !Rediscover.busy);
  const item = (page, id) => page.evaluate((i) => JorvaMock.call('get_item', { id: i }), id);

  test('← trashes, Ctrl+Z brings it back; → keeps; a held key decides one card', async () => {
    const { page, context, errors } = await deck();
    assert.equal(await count(page), '1 of 30');
    assert.equal(await page.$$eval('.rd-card', (l) => l.length), 3);
    await page.waitForTimeout(600);
    await shot(page, 'deck');
    const first = await topId(page);
    await page.keyboard.press('ArrowLeft');
    await idle(page);
    assert.equal(await count(page), '2 of 30');
    assert.ok((await item(page, first)).deletedAt);
    await page.keyboard.press('Control+z');
    await idle(page);
    await page.waitForFunction((id) => Rediscover.top().id === id, first);
    const back = await item(page, first);
    assert.equal(back.deletedAt, null);
    assert.equal(back.reviewedAt, null);
    assert.equal(await count(page), '1 of 30');

    await page.keyboard.press('ArrowRight');
    await idle(page);
    assert.deepEqual((await page.evaluate(() => window.__calls.filter((c) => c[0] === 'mark_viewed'))).map((c) => c[1]), [{ id: first }]);
    assert.ok((await item(page, first)).reviewedAt > 0);
    // A key that repeats decides nothing more.
    await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', repeat: true, bubbles: true })));
    await page.waitForTimeout(100);
    assert.equal(await count(page), '2 of 30');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Undo waits for a slow trash before restoring', async () => {
    const { page, context } = await deck(() => {
      window.__trashDone = false;
      // The trash answers only when the test lets it.
      JorvaMock.override('trash_items', async ({ ids }) => {
        await new Promise((r) => { window.__letTrash = r; });
        JorvaMock.override('trash_items', null);
        await JorvaMock.call('trash_items', { ids });
        window.__trashDone = true;
      });
    });
    const first = await topId(page);
    await page.keyboard.press('ArrowLeft');
    await idle(page);
    await page.waitForFunction(() => window.__letTrash);
    assert.equal(await page.evaluate(() => window.__trashDone), false, 'the trash is still on its way');
    await page.keyboard.press('Control+z');
    // Undo holds back while the trash is on its way.
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate((id) => Rediscover.top()?.id === id && !Rediscover.busy, first), false);
    await page.evaluate(() => window.__letTrash());
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, first);
    assert.equal(await page.evaluate(() => window.__trashDone), true);
    assert.equal((await item(page, first)).deletedAt, null, 'the undone trash leaves the save live');
    await context.close();
  });

  test('↑ files into a collection through the picker; Undo takes it out only when it was not there', async () => {
    const { page, context } = await deck();
    const first = await topId(page);
    await page.keyboard.press('ArrowUp');
    await page.waitForSelector('.rd-picker .rd-row');
    assert.deepEqual(await page.$$eval('.rd-row .rd-name', (l) => l.map((x) => x.textContent)), ['Concepts', 'Web']);
    await page.keyboard.type('we');
    assert.deepEqual(await page.$$eval('.rd-row .rd-name', (l) => l.map((x) => x.textContent)), ['Web', 'Create “we”']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.textContent('.rd-row.hi .rd-name'), 'Web', 'the highlight wraps');
    await page.keyboard.press('Enter');
    await filed(page);
    assert.equal(await count(page), '2 of 30');
    assert.deepEqual(await page.evaluate((id) => JorvaMock.call('item_collections', { id }), first), [2]);
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, first);
    assert.deepEqual(await page.evaluate((id) => JorvaMock.call('item_collections', { id }), first), []);

    // Already in the collection: Undo leaves it there.
    await page.evaluate((id) => JorvaMock.call('add_to_collection', { id: 2, itemIds: [id] }), first);
    await page.keyboard.press('ArrowUp');
    await page.waitForSelector('.rd-row .ico');
    await page.keyboard.type('Web');
    await page.keyboard.press('Enter');
    await filed(page);
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, first);
    assert.deepEqual(await page.evaluate((id) => JorvaMock.call('item_collections', { id }), first), [2]);

    // A new name makes the collection; Escape closes the picker and decides nothing.
    await page.keyboard.press('ArrowUp');
    await page.keyboard.type('Mood <b>');
    assert.equal(await page.textContent('.rd-row.rd-create .rd-name'), 'Create “Mood <b>”');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Rediscover.picker);
    assert.equal(await count(page), '1 of 30');
    assert.equal(await page.evaluate(() => Rediscover.isOpen), true);
    await context.close();
  });

  test('leaving: at once before any decision, a summary after one, Keep going resumes', async () => {
    let { page, context } = await deck();
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Rediscover.isOpen);
    await context.close();

    ({ page, context } = await deck());
    await page.keyboard.press('ArrowLeft');
    await idle(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary');
    assert.equal(await page.textContent('.rd-summary h2'), 'Good progress');
    assert.equal(await page.textContent('.rd-summary p'), 'You went through 1 of 30 saves.');
    assert.deepEqual(await page.$$eval('.rd-btn', (l) => l.map((b) => b.textContent)), ['Empty Trash (1)', 'Keep going', 'Done']);
    await page.waitForTimeout(700);
    await shot(page, 'deck-summary');
    await page.click('[data-do="more"]');
    assert.equal(await count(page), '2 of 30');
    await page.keyboard.press('Escape');
    await page.click('[data-do="empty"]');
    await page.click('.dialog-btn.confirm');
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'delete_forever'));
    await page.waitForFunction(() => document.querySelector('.rd-pile[data-act="trash"] .rd-pile-name').textContent === 'Deleted');
    assert.equal(await page.$('[data-do="empty"]'), null);
    // Enter belongs to the summary once the confirmation has gone.
    await page.waitForSelector('#modal', { state: 'hidden' });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !Rediscover.isOpen);
    await context.close();
  });

  // The gallery's list serves the deck only when it is the deck's own answer
  // (All, newest first, no search or colour) and agrees with the counts.
  test('the deck takes the saves from the gallery or lists them itself', async () => {
    const { page, context, errors } = await deck();
    const listed = () => page.evaluate(() => window.__calls.filter((c) => c[0] === 'list_items').map((c) => c[1]));
    const reopen = async () => {
      await page.evaluate(() => { Rediscover.remove(); window.__calls = []; });
      await page.waitForFunction(() => !document.querySelector('.rd'));
      await page.click('#btn-explore');
      await page.waitForSelector('.rd-card.top');
    };
    // Opened over the All view: no second listing.
    assert.deepEqual(await listed(), []);
    assert.equal(await count(page), '1 of 30');

    // A save filed while the list is not read again (counts only): the deck
    // lists the library itself and the filed save is no longer fresh.
    const filed = await page.evaluate(async () => {
      const id = S.items.find((it) => !it.sorted).id;
      await api.call('add_to_collection', { id: S.collections[0].id, itemIds: [id] });
      await refreshMeta();
      return id;
    });
    await reopen();
    assert.deepEqual(await listed(), [{ query: { view: 'all', sort: 'newest' } }]);
    assert.equal(await count(page), '1 of 29');
    assert.equal(await page.evaluate((id) => Rediscover.items.some((it) => it.id === id), filed), false);

    // The gallery read again agrees: not listed; another sort, a search, a
    // colour or another view: listed.
    for (const set of ['', "S.sort = 'oldest'", "S.search = 'a'", "S.color = '#336699'", "S.view = { kind: 'unsorted' }"]) {
      await page.evaluate(async (code) => {
        S.view = { kind: 'all' };
        await refreshAll();
        new Function(code)();
      }, set);
      await reopen();
      assert.deepEqual(await listed(), set ? [{ query: { view: 'all', sort: 'newest' } }] : [], set);
      assert.equal(await count(page), '1 of 29', set);
    }
    await page.evaluate(() => { S.view = { kind: 'all' }; S.color = null; });

    // A tile dropped on a folder files its save in the gallery's list as a
    // relist would: the deck still takes that list, and the save is not fresh.
    const dropped = await page.evaluate(async () => {
      S.sort = 'newest';
      S.search = '';
      await refreshAll();
      const it = Rediscover.items.find((x) => !x.sorted && !x.reviewedAt);
      await TileDrag.dropInto(document.querySelector('#view [data-col]'), [it.id]);
      return it.id;
    });
    await reopen();
    assert.deepEqual(await listed(), []);
    assert.equal(await count(page), '1 of 28');
    assert.equal(await page.evaluate((id) => Rediscover.items.some((it) => it.id === id), dropped), false);
    assert.equal(await page.evaluate(() => S.items.filter((it) => !it.sorted).length === S.counts.unsorted), true);

    // Listing fails: the error, and no deck.
    await page.evaluate(() => {
      Rediscover.remove();
      // Another sort and a search, so the deck lists the library itself.
      S.sort = 'oldest';
      S.search = 'a';
      JorvaMock.override('list_items', () => { throw new Error('database is locked'); });
    });
    await page.waitForFunction(() => !document.querySelector('.rd'));
    await page.click('#btn-explore');
    await page.waitForFunction(() => [...document.querySelectorAll('#toasts .note-title')].some((t) => t.textContent === 'Couldn’t load your saves'));
    assert.equal(await page.evaluate(() => Rediscover.isOpen), false);
    assert.deepEqual(errors.filter((e) => !/database is locked/.test(e)), []);
    await context.close();
  });

  // The end screens, by what the library holds.
  const screens = [
    ['an empty library', () => window.__library([]), 'Nothing to rediscover yet', ['Add saves']],
    ['nothing due', () => {
      const now = Date.now();
      return window.__library([1, 2, 3].map((n) => ({ id: 'x' + n, title: '', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10, createdAt: now - n * 86400000, sorted: true, reviewedAt: now, tags: [], palette: [] })));
    }, 'All caught up', ['Go through all 3 saves', 'Done']],
    ['nothing due under the plan Never', () => {
      localStorage.setItem('rd-plan', JSON.stringify({ kind: 'off' }));
      return window.__library([{ id: 'x1', title: '', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10, createdAt: 1, sorted: true, reviewedAt: null, tags: [], palette: [] }]);
    }, 'All caught up', ['Done']],
    ['nothing due under a plan of a billion years', () => {
      localStorage.setItem('rd-plan', JSON.stringify({ kind: 'every', n: 1e9, unit: 'year' }));
      return window.__library([{ id: 'x1', title: '', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10, createdAt: 1, sorted: true, reviewedAt: null, tags: [], palette: [] }]);
    }, 'All caught up', ['Go through all 1 save', 'Done']],
  ];
  for (const [name, setup, title, buttons] of screens) {
    test('the screen for ' + name, async () => {
      const { page, context } = await deck(setup);
      assert.equal(await page.textContent('.rd-end h2'), title);
      assert.deepEqual(await page.$$eval('.rd-btn', (l) => l.map((b) => b.textContent)), buttons);
      if (name === 'nothing due') {
        assert.match(await page.textContent('.rd-end p'), /the next on \d{1,2} [A-Z][a-z]+\.$/);
      }
      // a date past what a Date holds is not written
      if (name.includes('billion')) {
        assert.equal(await page.textContent('.rd-end p'), 'Add new saves, or come back later. Your older saves return over time.');
      }
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !Rediscover.isOpen);
      await context.close();
    });
  }

  // Over the cards the deck keeps every key; over an end screen only Enter
  // and Escape, and the page's shortcuts work behind it.
  test('the page\'s shortcuts pass an end screen, not the cards', async () => {
    const { page, context, errors } = await deck();
    const state = () => page.evaluate(() => ({ view: S.view.kind, palette: Palette.isOpen, settings: !!Settings.el, deck: Rediscover.isOpen }));
    for (const k of ['Control+k', 'Control+,', 'Control+2']) await page.keyboard.press(k);
    await page.waitForTimeout(200);
    assert.deepEqual(await state(), { view: 'all', palette: false, settings: false, deck: true });
    await page.keyboard.press('ArrowRight');
    await idle(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary');
    const screens = [
      ['summary', null],
      ['empty screen', () => window.__library([])],
    ];
    for (const [name, setup] of screens) {
      if (setup) {
        await page.evaluate(setup);
        await page.evaluate(() => Rediscover.open());
        await page.waitForSelector('.rd-end');
      }
      await page.keyboard.press('Control+2');
      await page.waitForFunction(() => S.view.kind === 'collections');
      await page.keyboard.press('Control+k');
      await page.waitForFunction(() => Palette.isOpen);
      // the palette's Escape and Enter are its own, not the deck's
      await page.keyboard.type('>gallery');
      await page.waitForFunction(() => !Palette.timer && Palette.drawn === Palette.seq && Palette.items[Palette.sel]
        && Palette.items[Palette.sel].cmd && Palette.items[Palette.sel].cmd.id === 'go-all');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !Palette.isOpen && S.view.kind === 'all');
      await page.keyboard.press('Control+,');
      await page.waitForFunction(() => !!Settings.el);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !Settings.el);
      await page.keyboard.press('Control+3');
      await page.waitForFunction(() => S.view.kind === 'boards');
      assert.deepEqual(await state(), { view: 'boards', palette: false, settings: false, deck: true }, name);
      await page.keyboard.press('Control+1');
      await page.waitForFunction(() => S.view.kind === 'all');
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !Rediscover.isOpen);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Whatever the deck shows, what it covers takes no key: a save ticked in the
  // gallery or open in the viewer stays as it was.
  test('keys on an end screen never reach the gallery or the viewer under it', async () => {
    const screens = [
      ['summary', null, async (page) => {
        await page.keyboard.press('ArrowRight');
        await idle(page);
        await page.keyboard.press('Escape');
      }],
      ['caught-up screen', () => {
        localStorage.setItem('rd-plan', JSON.stringify({ kind: 'every', n: 1e9, unit: 'year' }));
        return window.__library(['x1', 'x2'].map((id) => ({ id, title: '', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10,
          createdAt: 1, sorted: true, reviewedAt: Date.now(), tags: [], palette: [] })));
      }, async () => {}],
    ];
    const under = [
      ['a save ticked', (page) => page.click('#view .tile >> nth=1', { modifiers: ['Control'] })],
      ['the viewer open', async (page) => {
        await page.click('#view .tile >> nth=1');
        await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
      }],
    ];
    for (const [screen, setup, reach] of screens) {
      for (const [what, put] of under) {
        const { page, context, errors } = await deck(setup, false);
        await put(page);
        await page.keyboard.press('Control+Shift+r');
        await page.waitForSelector('.rd');
        await reach(page);
        await page.waitForSelector('.rd-end');
        const look = () => page.evaluate(() => ({
          selected: [...S.selected], viewer: Viewer.isOpen && Viewer.item.id, deck: Rediscover.isOpen,
          acted: window.__calls.filter((c) => /trash|delete/.test(c[0])).length,
        }));
        const was = await look();
        for (const k of ['Delete', 'Backspace', 'Control+a', 'Delete', 'Control+Backspace', 'ArrowRight', ' ', 'i']) {
          await page.keyboard.press(k);
        }
        await page.waitForTimeout(300);
        assert.deepEqual(await look(), was, `${what}, ${screen}`);
        assert.deepEqual(errors, []);
        await context.close();
      }
    }
  });

  test('text typed while the deck is up goes into no field under it, on the cards or an end screen', async () => {
    for (const end of [false, true]) {
      const { page, context, errors } = await deck(null, false);
      // The viewer's link field has the focus when the shortcut opens the deck over it.
      await page.click('#view .tile >> nth=1');
      await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
      await page.click('.vp-url');
      const link = await page.inputValue('.vp-url');
      await page.keyboard.press('Control+Shift+r');
      await page.waitForSelector('.rd-card');
      if (end) {
        await page.keyboard.press('ArrowRight');
        await idle(page);
        await page.keyboard.press('Escape');
        await page.waitForSelector('.rd-end');
      }
      await page.keyboard.type('sunset');
      await page.waitForTimeout(300);
      assert.deepEqual(await page.evaluate(() => [$('.vp-url').value, Rediscover.isOpen]), [link, true], end ? 'end screen' : 'cards');
      assert.deepEqual(errors, []);
      await context.close();
    }
  });

  test('a pass to its end: complete summary; a drag of 130 px keeps, 60 px settles back', async () => {
    const { page, context } = await deck(async () => {
      const two = (await JorvaMock.call('list_items', { query: { view: 'all' } })).filter((it) => !it.sorted).slice(0, 2);
      await window.__library(two);
    });
    assert.equal(await count(page), '1 of 2');
    const box = await page.$eval('.rd-card.top', (c) => { const r = c.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
    // The drag's pace is read from the page's clock: it stands still while
    // the pointer moves and steps 30 ms a move, so a busy machine handling
    // the moves in a bunch cannot make a slow drag look like a throw.
    // A busy machine may pass the chosen moment to stop at before the call
    // arrives; then it picks a later one.
    await page.clock.install();
    const pause = async () => {
      for (let ahead = 500; ; ahead *= 2) {
        const at = await page.evaluate((ms) => Date.now() + ms, ahead);
        try { await page.clock.pauseAt(at); return; } catch (e) {
          if (!/past/.test(String(e)) || ahead > 16000) throw e;
        }
      }
    };
    const drag = async (dx) => {
      await pause();
      await page.mouse.move(box.x, box.y);
      await page.mouse.down();
      for (let k = 1; k <= 10; k++) { await page.mouse.move(box.x + (dx * k) / 10, box.y); await page.clock.runFor(30); }
      await page.clock.runFor(150);
      await page.mouse.up();
      await page.clock.resume();
    };
    await drag(60);
    await page.waitForTimeout(300);
    assert.equal(await count(page), '1 of 2');
    await drag(135);
    await page.waitForSelector('.rd-card.top');
    await page.waitForFunction(() => document.querySelector('.rd-count').textContent === '2 of 2');
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('.rd-summary');
    assert.equal(await page.textContent('.rd-summary h2'), 'Rediscover complete');
    assert.deepEqual(await page.$$eval('.rd-pile-name', (l) => l.map((x) => x.textContent)), ['Kept']);
    assert.deepEqual(await page.$$eval('.rd-btn', (l) => l.map((b) => b.textContent)), ['Done']);
    await context.close();
  });
});
