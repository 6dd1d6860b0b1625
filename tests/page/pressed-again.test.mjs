// A slow action pressed again before it answers, and keys held over what
// their press started. Two presses further apart than a double click (the
// button again, the tile's menu, the Delete key) on the same saves, or on the
// same collection, tag or workspace, while the first command is held back
// send it once, with one card; a deck that is still loading is built once; a
// held key answers nothing its own press opened and deletes one selection.
// Chromium against the mock, on a stopped clock, with a real pointer and real
// keys.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { INPUT_DOC, boardPoint, openBoardDoc, storedDoc } from './lib/board-page.mjs';
import { callCount, countCalls, noteCards, openGallery, startPage } from './lib/browser.mjs';
import { centreAtRest, clickAtRest, until, waitAtRest } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The page on a stopped clock, every command it sends counted.
async function open(init = null) {
  const r = await openGallery(h, { clock: true, init });
  await countCalls(r.page);
  return r;
}
const calls = callCount;
const titles = async (page) => (await noteCards(page)).map((c) => c.title);
const dialogTitle = (page) => page.evaluate(() => {
  const m = document.querySelector('#modal');
  return !m.hidden && !m.inert ? m.querySelector('.dialog-title').textContent : null;
});

// Until fn holds in the page, with real time between clock steps, so the
// animations a step waits for (a card's flight, a dialog's entrance) run.
async function settled(page, fn, arg) {
  for (let i = 0; !(await page.evaluate(fn, arg)); i++) {
    if (i === 400) throw new Error('never came: ' + fn);
    await page.clock.runFor(50);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Ctrl-clicks the first n pictures of the gallery; the bar comes to rest.
async function selectFirst(page, n) {
  for (let i = 1; i <= n; i++) {
    const p = await centreAtRest(page, `#view .tile:nth-child(${i})`);
    await page.keyboard.down('Control');
    await page.mouse.click(p.x, p.y);
    await page.keyboard.up('Control');
  }
  await until(page, (k) => S.selected.size === k, n);
  await waitAtRest(page, '#selbar.on .sb-count');
}

// Saves sent to the Trash before the page is read again, and the Trash shown.
async function inTrash(page, n) {
  await page.evaluate(async (k) => {
    window.__ready = false;
    JorvaMock.call('trash_items', { ids: S.items.slice(0, k).map((it) => it.id) })
      .then(() => refreshMeta()).then(() => setView({ kind: 'trash' })).then(() => { window.__ready = true; });
  }, n);
  await until(page, () => window.__ready);
}

// One press of the action: a click, or the confirm of the dialog it opens.
async function pressAndConfirm(page, selector) {
  await clickAtRest(page, selector);
  await page.clock.runFor(50);
  if (await dialogTitle(page)) await clickAtRest(page, '#modal .dialog-btn.confirm');
}

// The deck opened, one save sent to the Trash in it, and its summary at rest.
async function deckSummaryOneTrashed(page) {
  await clickAtRest(page, '#btn-explore');
  await settled(page, () => Rediscover.isOpen && Rediscover.top() && !Rediscover.busy);
  await page.keyboard.press('ArrowLeft');
  await settled(page, () => !Rediscover.busy && window.__n.trash_items === 1);
  await page.keyboard.press('Escape');
  await waitAtRest(page, '.rd-summary [data-do="empty"]');
}

// The view of the first collection or of the tag #sky.
async function showView(page, kind) {
  await page.evaluate(async (k) => {
    window.__ready = false;
    const view = k === 'tag' ? { kind: 'tag', name: 'sky' } : { kind: k, id: S.collections[0].id, name: S.collections[0].name };
    const tagged = k === 'tag' ? api.call('add_tag', { itemIds: S.items.slice(0, 2).map((it) => it.id), name: 'sky' }).then(() => refreshMeta()) : Promise.resolve();
    tagged.then(() => setView(view)).then(() => { window.__ready = true; });
  }, kind);
  await until(page, () => window.__ready);
}

// The open view's menu, its Delete entry, and the question's confirm.
async function viewMenuDelete(page) {
  await clickAtRest(page, '[data-crumb="more"]');
  await pressAndConfirm(page, '#menu .menu-item.danger');
}

describe('a slow action pressed again on the same saves or the same thing', () => {
  const tileMenuTrash = async (page) => {
    const p = await centreAtRest(page, '#view .tile:nth-child(1)');
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await clickAtRest(page, '#menu .menu-item.danger');
  };
  const onBar = (sa) => (page) => clickAtRest(page, `#selbar [data-sa="${sa}"]`);
  const twoSelected = (page) => selectFirst(page, 2);
  const twoOfThreeInTrash = async (page) => {
    await inTrash(page, 3);
    await selectFirst(page, 2);
  };
  // A page of Settings shown, and a button on it that asks first.
  const inSettings = (id, button) => ({
    ready: async (page) => {
      await page.evaluate((p) => { settle(Settings.open(p)); }, id);
      await waitAtRest(page, `.set-page[data-page="${id}"] ${button}`);
    },
    press: (page) => pressAndConfirm(page, `.set-page[data-page="${id}"] ${button}`),
  });
  // ready: what shows before the first press; press: one press (again: the
  // second, when it is another); cmd: the command held back; after: the
  // card once it has answered.
  const CASES = [
    { what: 'the selection bar’s “Move to Trash”, twice', ready: twoSelected, press: onBar('trash'),
      cmd: 'trash_items', after: 'Moved 2 saves to Trash' },
    { what: 'the selection bar’s “Move to Trash”, then the Delete key', ready: twoSelected, press: onBar('trash'),
      again: (page) => page.keyboard.press('Delete'), cmd: 'trash_items', after: 'Moved 2 saves to Trash' },
    { what: 'a tile menu’s “Move to Trash”, twice', ready: async () => {}, press: tileMenuTrash,
      cmd: 'trash_items', after: 'Moved 1 save to Trash' },
    {
      what: 'the viewer panel’s “Move to Trash”, twice',
      ready: async (page) => {
        await clickAtRest(page, '#view .tile:nth-child(1)');
        await settled(page, () => Viewer.isOpen && Viewer.panelItem === Viewer.item && document.querySelector('.viewer-panel [data-act="trash"]'));
      },
      press: (page) => clickAtRest(page, '.viewer-panel [data-act="trash"]'),
      cmd: 'trash_items',
      after: 'Moved 1 save to Trash',
    },
    { what: 'the Trash’s “Restore”, twice', ready: twoOfThreeInTrash, press: onBar('restore'),
      cmd: 'restore_items', after: 'Restored to gallery' },
    {
      what: 'the Trash’s “Restore all”, twice',
      ready: (page) => inTrash(page, 3),
      press: onBar('restore-all'),
      cmd: 'restore_items',
      after: 'Restored to gallery',
    },
    { what: 'the Trash’s “Delete”, confirmed, twice', ready: twoOfThreeInTrash,
      press: (page) => pressAndConfirm(page, '#selbar [data-sa="delete"]'), cmd: 'delete_forever', after: 'Deleted 2 saves forever' },
    {
      what: 'a collection’s “Remove from this collection”, twice',
      ready: async (page) => {
        await page.evaluate(() => {
          window.__ready = false;
          setView({ kind: 'collection', id: S.collections[0].id, name: S.collections[0].name }).then(() => { window.__ready = true; });
        });
        await until(page, () => window.__ready && S.items.length >= 2);
        await selectFirst(page, 2);
      },
      press: onBar('uncollect'),
      cmd: 'remove_from_collection',
      after: /^Removed 2 saves from “.+”$/,
    },
    { what: 'a collection’s “Delete collection”, confirmed, twice', ready: (page) => showView(page, 'collection'),
      press: viewMenuDelete, cmd: 'delete_collection', after: /^Deleted “.+”$/ },
    { what: 'a tag’s “Delete tag”, confirmed, twice', ready: (page) => showView(page, 'tag'),
      press: viewMenuDelete, cmd: 'delete_tag', after: 'Deleted #sky' },
    { what: 'a tag’s delete in Settings › Tags, confirmed, twice', ...inSettings('tags', '.set-tag:first-child [data-act="delete"]'),
      cmd: 'delete_tag', after: /^Deleted #.+$/ },
    { what: 'Settings’ “Delete workspace”, confirmed, twice', ...inSettings('general', '.set-lib [data-act="delete"]'),
      cmd: 'delete_library', after: /^Moved “.+” to Trash$/ },
  ];
  for (const c of CASES) {
    test(`${c.what}, further apart than a double click: sent once, one card`, async () => {
      const { page, context, errors } = await open();
      await c.ready(page);
      await page.evaluate((cmd) => { window.__n = {}; JorvaMock.hold(cmd); }, c.cmd);
      await c.press(page);
      await until(page, (cmd) => JorvaMock.waiting(cmd) === 1, c.cmd);
      await page.clock.runFor(600);
      await (c.again || c.press)(page);
      await page.clock.runFor(600);
      await page.evaluate((cmd) => JorvaMock.release(cmd), c.cmd);
      await until(page, () => !S.selected.size && !document.querySelector('#modal:not([hidden]):not([inert])'));
      await page.clock.runFor(1000);
      const cards = await titles(page);
      assert.deepEqual({ sent: await calls(page, c.cmd), cards: cards.length }, { sent: 1, cards: 1 }, cards.join(' | '));
      assert.match(cards[0], c.after instanceof RegExp ? c.after : new RegExp('^' + c.after + '$'));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('the deck summary’s “Empty Trash”, confirmed, twice: deleted once, one card', async () => {
    const { page, context, errors } = await open();
    await deckSummaryOneTrashed(page);
    await page.evaluate(() => { window.__n = {}; JorvaMock.hold('delete_forever'); });
    await pressAndConfirm(page, '.rd-summary [data-do="empty"]');
    await until(page, () => JorvaMock.waiting('delete_forever') === 1);
    await page.clock.runFor(600);
    await pressAndConfirm(page, '.rd-summary [data-do="empty"]');
    await page.clock.runFor(600);
    await page.evaluate(() => JorvaMock.release('delete_forever'));
    await until(page, () => !document.querySelector('.rd-summary [data-do="empty"]') && !document.querySelector('#modal:not([hidden]):not([inert])'));
    await page.clock.runFor(1000);
    assert.deepEqual({ sent: await calls(page, 'delete_forever'), cards: await titles(page) }, { sent: 1, cards: ['Deleted forever'] });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('“Go through all” on the caught-up screen, double-clicked while the saves load: one deck, and a decision in it stays', async () => {
    const { page, context, errors } = await open();
    // Three saves all seen today: nothing is due. Outside the All view the
    // deck lists the library itself; each listing answers when let go.
    await page.evaluate(() => {
      const now = Date.now();
      const saves = [1, 2, 3].map((n) => ({
        id: 'x' + n, title: '', ext: 'jpg', thumbExt: 'jpg', width: 10, height: 10,
        createdAt: now - n * 86400000, sorted: true, reviewedAt: now, tags: [], palette: [],
      }));
      window.__lists = [];
      window.__slow = false;
      JorvaMock.override('list_items', () => (window.__slow ? new Promise((r) => window.__lists.push(() => r(saves))) : saves));
      window.__ready = false;
      setView({ kind: 'unsorted' }).then(() => { window.__ready = true; });
    });
    await until(page, () => window.__ready);
    await clickAtRest(page, '#btn-explore');
    await settled(page, () => document.querySelector('.rd-caught-up [data-do="all"]'));
    const p = await centreAtRest(page, '.rd-caught-up [data-do="all"]');
    await page.evaluate(() => { window.__slow = true; window.__n = {}; });
    await page.mouse.dblclick(p.x, p.y);
    await page.clock.runFor(300);
    // The first listing answers: the deck comes, and a save is kept.
    await page.evaluate(() => window.__lists.shift()());
    await settled(page, () => Rediscover.top() && !Rediscover.busy && document.querySelector('.rd-count').textContent === '1 of 3');
    await page.keyboard.press('ArrowRight');
    await settled(page, () => !Rediscover.busy && document.querySelector('.rd-count').textContent === '2 of 3');
    // Any other listing answers now.
    await page.evaluate(() => { for (const go of window.__lists.splice(0)) go(); });
    await page.clock.runFor(1000);
    assert.deepEqual({
      listed: await calls(page, 'list_items'),
      count: await page.textContent('.rd-count'),
      decks: await page.locator('.rd').count(),
    }, { listed: 1, count: '2 of 3', decks: 1 });
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('a held key', () => {
  // Space clicks a focused button as it comes up: held on a button that asks
  // first, its repeats and its release open the question once, which then
  // has the focus on its confirm and is not answered; a new press of Space
  // there answers it.
  const ASKS = [
    {
      what: 'the Trash’s “Delete all” in the selection bar',
      ready: async (page) => {
        await inTrash(page, 3);
        await waitAtRest(page, '#selbar.on [data-sa="empty"]');
        await page.focus('#selbar [data-sa="empty"]');
      },
      question: 'Empty Trash?',
      cmd: 'empty_trash',
      answered: () => S.counts.trash === 0,
    },
    {
      what: 'the deck summary’s “Empty Trash”',
      ready: async (page) => {
        await deckSummaryOneTrashed(page);
        await page.focus('.rd-summary [data-do="empty"]');
      },
      question: 'Delete 1 save forever?',
      cmd: 'delete_forever',
      answered: () => !document.querySelector('.rd-summary [data-do="empty"]'),
    },
  ];
  for (const c of ASKS) {
    test(`Space held on ${c.what}: the question comes once and stays; a new Space answers it`, async () => {
      // Counted ahead of the page's own listeners, which swallow a held key.
      const { page, context, errors } = await open(() => {
        window.__repeats = 0;
        window.addEventListener('keydown', (e) => { if (e.repeat && e.key === ' ') window.__repeats++; }, true);
      });
      await c.ready(page);
      await page.keyboard.down(' ');
      for (let i = 0; i < 4; i++) {
        await page.keyboard.down(' ');
        await page.clock.runFor(40);
      }
      await page.keyboard.up(' ');
      await settled(page, (q) => document.querySelector('#modal .dialog-title')?.textContent === q
        && document.querySelector('#modal .dialog-btn.confirm') === document.activeElement, c.question);
      await page.clock.runFor(500);
      assert.deepEqual({
        repeats: await page.evaluate(() => window.__repeats),
        question: await dialogTitle(page),
        dialogs: await page.locator('#modal .dialog').count(),
        sent: await calls(page, c.cmd),
      }, { repeats: 4, question: c.question, dialogs: 1, sent: 0 });
      await page.keyboard.press(' ');
      await settled(page, c.answered);
      assert.equal(await calls(page, c.cmd), 1);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('Delete held on a whiteboard deletes the selection it was pressed on, once', async () => {
    const { page, context, errors } = await open();
    await openBoardDoc(page, INPUT_DOC, { clock: true });
    const note = await page.evaluate(() => Board.node('nNote'));
    const p = await boardPoint(page, note.x + note.w / 2, note.y + note.h / 2);
    await page.mouse.click(p.x, p.y);
    await until(page, () => Board.selected.size === 1 && Board.selected.has('nNote'));
    const before = await page.evaluate(() => ({ nodes: Board.nodes.length, items: Board.items.length }));
    await page.keyboard.down('Delete');
    for (let i = 0; i < 4; i++) {
      await page.keyboard.down('Delete');
      await page.clock.runFor(40);
    }
    await page.keyboard.up('Delete');
    await page.clock.runFor(1000);
    const stored = (await storedDoc(page)).map((n) => n.id).sort();
    assert.deepEqual({
      nodes: await page.evaluate(() => Board.nodes.map((n) => n.id).sort()),
      items: await page.evaluate(() => Board.items.length),
      stored,
      sent: await calls(page, 'remove_board_items'),
    }, {
      nodes: INPUT_DOC.map((n) => n.id).filter((id) => id !== 'nNote').sort(),
      items: before.items,
      stored: INPUT_DOC.map((n) => n.id).filter((id) => id !== 'nNote').sort(),
      sent: 0,
    });
    // One press, one step back: Undo brings the note back.
    await page.keyboard.press('Control+z');
    await page.clock.runFor(300);
    assert.equal(await page.evaluate(() => Board.nodes.length), before.nodes);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
