// Faults around the Trash, moving between collections, the deck and the
// settings sheet, with the mock's answers held back or failed where the order
// of answers is what goes wrong: stacked dialogs, deleting on a menu pick,
// Undo that takes out too much, a deck deciding the wrong save or working on
// the wrong list, a rename sent after the view was read again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { noteCards, openGallery, startPage } from './lib/browser.mjs';
import { centreAtRest, clickAtRest, until } from './lib/clock.mjs';
import { restOn } from './lib/steady.mjs';

// Installs in the page a gate for a mock command: its next answers wait until
// window.__open(cmd) lets them through (the command then answers as before).
const HOLD = () => {
  window.__calls = [];
  const call = JorvaMock.call.bind(JorvaMock);
  JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
  window.__gates = {};
  window.__hold = (cmd) => {
    const gate = { waiting: [], open: false };
    window.__gates[cmd] = gate;
    JorvaMock.override(cmd, async (args) => {
      if (!gate.open) await new Promise((r) => gate.waiting.push(r));
      JorvaMock.override(cmd, null);
      try { return await JorvaMock.call(cmd, args); } finally { window.__hold.again(cmd, gate); }
    });
  };
  // A gate stays on its command while it is shut, for the next calls too.
  window.__hold.again = (cmd, gate) => { if (!gate.open) window.__hold(cmd); };
  window.__open = (cmd) => {
    const gate = window.__gates[cmd];
    gate.open = true;
    for (const r of gate.waiting.splice(0)) r();
  };
  window.__waiting = (cmd) => (window.__gates[cmd] ? window.__gates[cmd].waiting.length : 0);
  window.__count = (cmd) => window.__calls.filter((c) => c[0] === cmd).length;
};

describe('Trash, collections, deck and settings under slow answers', () => {
  let h;
  before(async () => { h = await startPage(); });
  after(async () => { await h.close(); });

  async function gallery(opts) {
    const r = await openGallery(h, opts);
    await r.page.evaluate(HOLD);
    return r;
  }

  test('two presses on "Delete all" while the count is slow ask once, and Escape leaves nothing to confirm', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(async () => {
      const items = await api.call('list_items', { query: { view: 'all', sort: 'newest' } });
      await api.call('trash_items', { ids: items.slice(0, 3).map((it) => it.id) });
      await refreshMeta();
      await setView({ kind: 'trash' });
    });
    await page.waitForFunction(() => S.view.kind === 'trash' && S.items.length === 3);
    await page.evaluate(() => window.__hold('counts'));
    const del = await page.waitForSelector('#selbar [data-sa="empty"]');
    // The bar slides up as the Trash opens: pressed where it passes, the
    // presses would miss it.
    await page.waitForFunction(() => document.querySelector('#selbar').getAnimations().length === 0);
    const box = await del.boundingBox();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => window.__waiting('counts') >= 1);
    await page.evaluate(() => window.__open('counts'));
    await page.waitForSelector('.dialog .dialog-btn.confirm');
    // Both presses have had their answers; one dialog is up.
    await page.waitForFunction(() => window.__count('counts') >= 1 && !window.__waiting('counts'));
    assert.equal(await page.$$eval('#modal .dialog', (l) => l.length), 1);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.equal(await page.evaluate(() => window.__count('empty_trash')), 0);
    assert.equal(await page.evaluate(async () => (await api.call('counts')).trash), 3);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a dialog replaced by another is settled as cancelled and its Escape goes with it', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => {
      window.__first = askConfirm({ title: 'First?' });
      window.__second = askConfirm({ title: 'Second?' });
    });
    assert.equal(await page.evaluate(() => Promise.race([window.__first, new Promise((r) => setTimeout(() => r('still open'), 50))])), null);
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__second), null);
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    await context.close();
  });

  test('an "Empty Trash automatically" choice that would delete asks first with the number; otherwise it is only stored', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(async () => {
      const now = Date.now();
      const live = await api.call('list_items', { query: { view: 'all', sort: 'newest' } });
      window.__deleted = [];
      // Three saves in the Trash, for 8, 6 and 40 days.
      JorvaMock.override('list_items', ({ query }) => (query.view === 'trash'
        ? [{ id: 901, deletedAt: now - 8 * 86400000 }, { id: 902, deletedAt: now - 6 * 86400000 }, { id: 903, deletedAt: now - 40 * 86400000 }]
        : live));
      JorvaMock.override('delete_forever', ({ ids }) => { window.__deleted.push(ids); });
      await Settings.open('data');
    });
    const sel = '.set-page[data-page="data"] [data-act="trash-days"]';
    const choose = async (label) => {
      await page.click(sel);
      await page.click(`#menu .menu-item:has-text("${label}")`);
    };
    const state = () => page.evaluate((s) => ({
      stored: localStorage.getItem('trash-days:default'), label: document.querySelector(s).textContent, deleted: window.__deleted,
    }), sel);
    // Nothing has been there 90 days: the choice is stored, nothing asked.
    await choose('After 90 days');
    await page.waitForFunction(() => localStorage.getItem('trash-days:default') === '90');
    assert.equal(await page.evaluate(() => document.querySelector('#modal').hidden), true);
    assert.deepEqual(await state(), { stored: '90', label: 'After 90 days', deleted: [] });
    // Two would go after 7 days: asked first, and Escape keeps them and the old choice.
    await choose('After 7 days');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete 2 saves forever?');
    assert.deepEqual(await state(), { stored: '90', label: 'After 90 days', deleted: [] });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    assert.deepEqual(await state(), { stored: '90', label: 'After 90 days', deleted: [] });
    // Confirmed: those two go and the choice is stored.
    await choose('After 7 days');
    await page.waitForSelector('#modal .dialog-btn.confirm');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => window.__deleted.length);
    await page.waitForFunction(() => localStorage.getItem('trash-days:default') === '7');
    assert.deepEqual(await state(), { stored: '7', label: 'After 7 days', deleted: [[901, 903]] });
    await choose('Never');
    await page.waitForFunction(() => localStorage.getItem('trash-days:default') === '0');
    assert.deepEqual((await state()).deleted, [[901, 903]]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  const collectionsOf = (page, id) => page.evaluate((i) => JorvaMock.call('item_collections', { id: i }), id);

  test('Undo of "Move to collection" takes the saves out only of where the move put them', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.waitForFunction(() => S.items.length === 6);
    const [inBoth, onlyHere] = await page.evaluate(() => S.items.slice(0, 2).map((it) => it.id));
    await page.evaluate((id) => JorvaMock.call('add_to_collection', { id: 2, itemIds: [id] }), inBoth);
    await page.evaluate((ids) => ids.forEach((id) => toggleSelect(id)), [inBoth, onlyHere]);
    await page.click('#selbar [data-sa="move"]');
    await page.waitForSelector('#modal .pick-row');
    await page.keyboard.type('Web');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.note-btn:has-text("Undo")');
    // The pointer on the card holds it open.
    await restOn(page, '.note:has(.note-btn)');
    assert.deepEqual(await collectionsOf(page, inBoth), [2]);
    await page.click('.note-btn:has-text("Undo")');
    await page.waitForFunction(() => window.__count('remove_from_collection') === 2);
    await page.waitForFunction(() => S.items.length === 6);
    assert.deepEqual(await collectionsOf(page, inBoth), [1, 2], 'it was in Web before the move');
    assert.deepEqual(await collectionsOf(page, onlyHere), [1]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The deck's filing: the membership answer late (it said "already in") or
  // failed (counted as already in): Undo leaves the save in the collection.
  for (const [how, setup] of [
    ['late', (id) => { JorvaMock.call('add_to_collection', { id: 2, itemIds: [id] }); window.__hold('item_collections'); }],
    ['failed', () => { JorvaMock.override('item_collections', () => { throw new Error('database is locked'); }); }],
  ]) {
    test(`the deck's filing with the membership answer ${how}: Undo leaves the save where it may have been`, async () => {
      const { page, context } = await gallery();
      await page.click('#btn-explore');
      await page.waitForSelector('.rd .rd-card.top');
      const first = await page.evaluate(() => Rediscover.top().id);
      await page.evaluate(setup, first);
      await page.keyboard.press('ArrowUp');
      await page.waitForSelector('.rd-picker .rd-row');
      await page.keyboard.type('Web');
      await page.keyboard.press('Enter');
      if (how === 'late') {
        await page.waitForFunction(() => window.__waiting('item_collections'));
        await page.evaluate(() => window.__open('item_collections'));
      }
      await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id !== id, first);
      await page.evaluate(() => JorvaMock.override('item_collections', null));
      assert.deepEqual(await collectionsOf(page, first), [2]);
      await page.keyboard.press('Control+z');
      await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, first);
      assert.deepEqual(await collectionsOf(page, first), [2]);
      await context.close();
    });
  }

  async function deck(page) {
    await page.click('#btn-explore');
    await page.waitForSelector('.rd .rd-card.top');
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
  }
  const idle = (page) => page.waitForFunction(() => !Rediscover.busy);
  // Decides with each key in turn: the ids of the saves decided, and the top one after.
  async function decideKeys(page, keys) {
    const ids = [];
    for (const key of keys) {
      ids.push(await page.evaluate(() => Rediscover.top().id));
      await page.keyboard.press(key);
      await idle(page);
    }
    ids.push(await page.evaluate(() => Rediscover.top().id));
    return ids;
  }
  const saved = (page, id) => page.evaluate((i) => JorvaMock.call('get_item', { id: i }), id);

  test('Ctrl+Z during a card drag takes nothing back, and the release decides the dragged save', async () => {
    const { page, context, errors } = await gallery();
    await deck(page);
    const a = await page.evaluate(() => Rediscover.top().id);
    await page.keyboard.press('ArrowRight');
    await idle(page);
    const b = await page.evaluate(() => Rediscover.top().id);
    const box = await (await page.$('.rd-card.top')).boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 30, y, { steps: 3 });
    await page.keyboard.press('Control+z');
    await idle(page);
    await page.mouse.move(x - 220, y, { steps: 6 });
    await page.mouse.up();
    await idle(page);
    await page.waitForFunction(() => window.__count('trash_items') === 1);
    assert.equal((await saved(page, a)).deletedAt, null, 'the kept save is not trashed');
    assert.ok((await saved(page, b)).deletedAt, 'the dragged save is');
    assert.deepEqual(await page.evaluate(() => Rediscover.log.map((e) => [e.it.id, e.act])), [[a, 'keep'], [b, 'trash']]);
    assert.equal(await page.textContent('.rd-count'), '3 of 30');
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The deck's summary after two saves were trashed.
  async function summaryOfTwoTrashed(page) {
    await deck(page);
    await decideKeys(page, ['ArrowLeft', 'ArrowLeft']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary [data-do="empty"]');
  }

  test('a workspace opened from Settings over the deck\'s summary closes the deck', async () => {
    const { page, context, errors } = await gallery();
    await summaryOfTwoTrashed(page);
    await page.keyboard.press('Control+,');
    await page.waitForSelector('.set-page[data-page="general"] .set-lib:not(.current) [data-act="open"]');
    await page.click('.set-lib:not(.current) [data-act="open"]');
    await page.waitForFunction(() => S.libraries.find((l) => l.current).id === 'photos');
    await page.waitForFunction(() => !document.querySelector('.set-lib.current') || document.querySelector('.set-lib.current').dataset.id === 'photos');
    assert.equal(await page.evaluate(() => Rediscover.isOpen), false);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    assert.equal(await page.$('.rd'), null);
    assert.equal(await page.evaluate(() => window.__count('delete_forever')), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a workspace created from the palette over the deck\'s summary closes the deck', async () => {
    const { page, context, errors } = await gallery();
    await summaryOfTwoTrashed(page);
    await page.keyboard.press('Control+k');
    await page.waitForFunction(() => Palette.isOpen && document.activeElement.classList.contains('pal-input'));
    await page.keyboard.type('>create wo');
    await page.waitForFunction(() => !Palette.timer && Palette.drawn === Palette.seq && Palette.items[Palette.sel]
      && Palette.items[Palette.sel].cmd && Palette.items[Palette.sel].cmd.id === 'new-ws');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('dialog-field'));
    await page.keyboard.type('Travel');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.libraries.find((l) => l.current).name === 'Travel');
    await page.waitForSelector('.note-title:has-text("Created workspace “Travel”")');
    assert.deepEqual(await page.evaluate(() => ({
      open: Rediscover.isOpen, shown: !!document.querySelector('.rd'), decisions: Rediscover.log.length,
    })), { open: false, shown: false, decisions: 0 });
    assert.equal(await page.evaluate(() => window.__count('delete_forever')), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a new pass started over the summary does not bring back saves decided in the last one', async () => {
    const { page, context, errors } = await gallery();
    await deck(page);
    const [trashed, kept] = await decideKeys(page, ['ArrowLeft', 'ArrowRight']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary');
    await page.keyboard.press('Control+Shift+R');
    await page.waitForFunction(() => !Rediscover.screen && Rediscover.log.length === 0);
    const ids = await page.evaluate(() => Rediscover.items.map((it) => it.id));
    assert.equal(ids.includes(trashed), false, 'the trashed save is not dealt again');
    assert.equal(ids.includes(kept), false, 'nor the one just kept');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('after the summary empties the Trash, Keep going and Undo bring back the save before, not a deleted one', async () => {
    const { page, context, errors } = await gallery();
    await deck(page);
    const [kept, trashed, next] = await decideKeys(page, ['ArrowRight', 'ArrowLeft']);
    await page.keyboard.press('Escape');
    await page.click('.rd-summary [data-do="empty"]');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForSelector('.rd-summary [data-do="empty"]', { state: 'detached' });
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    await page.click('.rd-summary [data-do="more"]');
    await page.waitForSelector('.rd-card.top');
    assert.equal(await page.evaluate(() => Rediscover.top().id), next);
    assert.equal(await page.textContent('.rd-count'), '2 of 29');
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, kept);
    assert.equal(await page.evaluate((id) => Rediscover.items.some((it) => it.id === id), trashed), false);
    assert.equal(await page.textContent('.rd-count'), '1 of 29');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Undo in the deck of a save deleted forever since says it is gone, takes it out and stays on the save shown', async () => {
    const { page, context, errors } = await gallery();
    await deck(page);
    const [, trashed, next] = await decideKeys(page, ['ArrowRight', 'ArrowLeft']);
    await page.evaluate((id) => JorvaMock.call('delete_forever', { ids: [id] }), trashed);
    await page.keyboard.press('Control+z');
    // The undo has ended: a card came, or the deck stepped back.
    await page.waitForFunction((id) => !Rediscover.busy && (document.querySelector('#toasts .note:not(.out)') || Rediscover.top().id !== id), next);
    const { title, sub, error } = (await noteCards(page))[0] || {};
    assert.deepEqual({ title, sub, error }, { title: '1 save was deleted forever', sub: 'It can’t be brought back.', error: true });
    assert.equal(await page.evaluate(() => Rediscover.top().id), next);
    assert.equal(await page.evaluate((id) => Rediscover.items.some((it) => it.id === id), trashed), false);
    assert.equal(await page.textContent('.rd-count'), '2 of 29');
    assert.deepEqual(errors, []);
    await context.close();
  });

  // A command made to fail for one save only; the others answer as before.
  const FAIL_FOR = ([cmd, id]) => {
    const fail = async (args) => {
      if ((args.ids || args.itemIds || []).includes(id)) throw new Error('disk I/O error');
      JorvaMock.override(cmd, null);
      try { return await JorvaMock.call(cmd, args); } finally { JorvaMock.override(cmd, fail); }
    };
    JorvaMock.override(cmd, fail);
  };
  const piles = (page) => page.$$eval('.rd-pile', (l) => l.map((p) => [p.dataset.act, p.querySelector('.rd-badge').textContent]));

  test('a deck decision whose command failed is not counted, deleted forever or taken back', async () => {
    const { page, context } = await gallery();
    await deck(page);
    const [a, b, c] = await page.evaluate(() => Rediscover.items.slice(0, 3).map((it) => it.id));
    await page.evaluate(FAIL_FOR, ['trash_items', a]);
    await page.evaluate(FAIL_FOR, ['add_to_collection', c]);
    await page.evaluate((id) => JorvaMock.call('remove_from_collection', { id: 2, itemIds: [id] }), c);
    // The failed trash: Undo brings its card back and restores nothing.
    await page.keyboard.press('ArrowLeft');
    await page.waitForSelector('.note.error:has-text("Couldn’t move this save to Trash")');
    await idle(page);
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, a);
    assert.equal(await page.evaluate(() => window.__count('restore_items')), 0, 'the save it could not trash is not restored');
    // Again: a's trash fails, b's works, c's filing into Web fails.
    await decideKeys(page, ['ArrowLeft', 'ArrowLeft']);
    await page.keyboard.press('ArrowUp');
    await page.waitForSelector('.rd-picker .rd-row');
    await page.keyboard.type('Web');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.note.error:has-text("Couldn’t add to “Web”")');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id !== id, c);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary');
    assert.deepEqual({ piles: await piles(page), empty: await page.textContent('.rd-summary [data-do="empty"]') },
      { piles: [['trash', '1']], empty: 'Empty Trash (1)' });
    await page.click('.rd-summary [data-do="empty"]');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete 1 save forever?');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForSelector('.rd-summary [data-do="empty"]', { state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__calls.filter((x) => x[0] === 'delete_forever').map((x) => x[1].ids)), [[b]]);
    assert.equal((await saved(page, a)).deletedAt, null, 'the live save is still there');
    // Back in the deck, Undo of the failed filing and of the failed trash takes nothing out.
    await page.click('.rd-summary [data-do="more"]');
    await page.waitForSelector('.rd-card.top');
    const undoCalls = () => page.evaluate(() => [window.__count('remove_from_collection'), window.__count('restore_items')]);
    const before = await undoCalls();
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, c);
    await page.keyboard.press('Control+z');
    await page.waitForFunction((id) => !Rediscover.busy && Rediscover.top().id === id, a);
    assert.deepEqual(await undoCalls(), before);
    await context.close();
  });

  // The summary of one save trashed, whose trash answers when window.__refuse() fails it.
  async function summaryOfRefusedTrash(page) {
    await deck(page);
    await page.evaluate(() => JorvaMock.override('trash_items', () => new Promise((_, reject) => {
      window.__refuse = () => reject(new Error('disk I/O error'));
    })));
    await page.keyboard.press('ArrowLeft');
    await idle(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.rd-summary [data-do="empty"]');
    assert.deepEqual(await piles(page), [['trash', '1']]);
  }
  const refuse = async (page) => {
    await page.evaluate(() => window.__refuse());
    await page.waitForSelector('.note.error:has-text("Couldn’t move this save to Trash")');
  };

  test('a trash that fails while the summary shows takes its save out of the pile and the Empty Trash button', async () => {
    const { page, context } = await gallery();
    await summaryOfRefusedTrash(page);
    await refuse(page);
    const buttons = await page.$$eval('.rd-summary [data-do]', (l) => l.map((b) => b.textContent));
    assert.deepEqual({ piles: await piles(page), buttons }, { piles: [], buttons: ['Keep going', 'Done'] });
    await context.close();
  });

  test('a trash that fails after the summary was closed only shows its failure', async () => {
    const { page, context, errors } = await gallery();
    await summaryOfRefusedTrash(page);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !Rediscover.isOpen);
    await refuse(page);
    assert.deepEqual(errors, []);
    await context.close();
  });

  const tagNamed = (name) => `.set-tag:has(.set-tag-label:text-is("${name}"))`;

  test('a tag renamed in Settings and the sheet closed on its backdrop: the rename lands before the tag view is read again', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => setView({ kind: 'tag', name: 'ui' }));
    await page.waitForFunction(() => S.view.kind === 'tag' && S.items.length > 0);
    await page.evaluate(() => { window.__hold('rename_tag'); return Settings.open('tags'); });
    await page.waitForSelector(tagNamed('ui'));
    await page.hover(tagNamed('ui'));
    await page.click(`${tagNamed('ui')} [data-act="rename"]`);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('bar');
    await page.mouse.click(10, 10);
    await page.waitForFunction(() => window.__waiting('rename_tag'));
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    await page.evaluate(() => window.__open('rename_tag'));
    // #ui is no more: the page goes to the Tags view, which offers #bar.
    await page.waitForFunction(() => S.view.kind === 'tags');
    assert.equal(await page.evaluate(() => S.tags.some((t) => t.name === 'bar') && !S.tags.some((t) => t.name === 'ui')), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a tag deleted in Settings is no longer offered after the sheet closes over another view', async () => {
    const { page, context, errors } = await gallery();
    assert.equal(await page.evaluate(() => S.view.kind === 'all' && S.tags.some((t) => t.name === 'print')), true);
    await page.evaluate(() => Settings.open('tags'));
    await page.waitForSelector(tagNamed('print'));
    await page.hover(tagNamed('print'));
    await page.click(`${tagNamed('print')} [data-act="delete"]`);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForSelector(tagNamed('print'), { state: 'detached' });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.set-backdrop'));
    await page.waitForFunction(() => !S.tags.some((t) => t.name === 'print'));
    assert.deepEqual(errors, []);
    await context.close();
  });

  const shownCards = (page) => page.$$eval('#toasts .note:not(.out)', (l) => l.map((n) => ({
    title: n.querySelector('.note-title').textContent,
    actions: [...n.querySelectorAll('.note-btn')].map((b) => b.textContent),
  })));

  test('a closed "Adding N saves…" card stays closed, and the result comes on a card of its own', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_paths', ({ paths }) => new Promise((resolve) => {
      window.__step = (done) => JorvaMock.emit('import-progress', { done, total: paths.length });
      window.__finish = async () => {
        const r = await JorvaMock.call('pick_and_import', {});
        resolve({ added: r.added.slice(0, 3), duplicates: [], failed: ['notes.pdf: unsupported type'] });
      };
    })));
    await page.evaluate(() => JorvaMock.emit('drag-drop', { paths: ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/notes.pdf'], position: { x: 400, y: 300 } }));
    await page.waitForFunction(() => window.__step);
    await page.evaluate(() => window.__step(1));
    await page.waitForSelector('#toasts .note:not(.out) .note-x');
    assert.deepEqual(await shownCards(page), [{ title: 'Adding 4 saves…', actions: [] }]);
    await page.click('#toasts .note:not(.out) .note-x');
    await page.waitForFunction(() => !document.querySelector('#toasts .note:not(.out)'));
    // Progress after the close does not bring the card back.
    await page.evaluate(() => window.__step(2));
    assert.deepEqual(await shownCards(page), []);
    await page.evaluate(() => { window.__step(4); return window.__finish(); });
    await page.waitForFunction(() => document.querySelector('#toasts .note:not(.out)'));
    assert.deepEqual(await shownCards(page), [{ title: 'Couldn’t add 1 of 4 files', actions: ['Undo'] }]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // An import ends where it started: the view at its start decides the
  // board its saves are placed on and the collection its card names.
  for (const [start, meanwhile, want] of [
    [{ kind: 'all' }, { kind: 'board', id: 1, name: 'Spring campaign' }, { board: [], title: 'Added 3 saves' }],
    [{ kind: 'board', id: 1, name: 'Spring campaign' }, { kind: 'all' }, { board: [1], title: 'Added 3 saves' }],
    [{ kind: 'collection', id: 2, name: 'Web' }, { kind: 'collection', id: 1, name: 'Concepts' }, { board: [], title: 'Added 3 saves to “Web”' }],
  ]) {
    test(`an import started in ${start.name || start.kind} and ending in ${meanwhile.name || meanwhile.kind} keeps its target`, async () => {
      const { page, context, errors } = await gallery();
      await page.evaluate((v) => setView(v), start);
      await page.waitForFunction((k) => S.view.kind === k && !document.querySelector('.loading'), start.kind);
      await page.evaluate(() => window.__hold('pick_and_import'));
      await page.keyboard.press('Control+o');
      await page.waitForFunction(() => window.__waiting('pick_and_import'));
      await page.evaluate((v) => setView(v), meanwhile);
      await page.waitForFunction((v) => S.view.kind === v.kind && S.view.id === v.id, meanwhile);
      await page.evaluate(() => window.__open('pick_and_import'));
      await page.waitForFunction(() => document.querySelector('#toasts .note:not(.out)'));
      const boards = await page.evaluate(() => window.__calls.filter((c) => c[0] === 'add_to_board').map((c) => c[1].id));
      assert.deepEqual({ board: boards, title: (await shownCards(page))[0].title }, want);
      assert.deepEqual(await page.evaluate(() => [S.view.kind, S.view.id]), [meanwhile.kind, meanwhile.id]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // Saves deleted forever while they waited in the Trash (the automatic sweep,
  // the deck, another window) cannot come back: whatever asks for them back
  // says how many came back and how many are gone.
  describe('bringing back saves that were deleted forever meanwhile', () => {
    // The page on a stopped clock, so no card goes by itself while it is read.
    async function gallery() {
      const r = await h.open({ clock: true });
      await until(r.page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
      await r.page.evaluate(HOLD);
      return r;
    }
    // A command of the mock run to its answer, which comes on the stopped clock.
    const mockCall = async (page, cmd, args) => {
      await page.evaluate(([c, a]) => { window.__answered = false; JorvaMock.call(c, a).then((v) => { window.__answer = v; window.__answered = true; }); }, [cmd, args]);
      await until(page, () => window.__answered);
      return page.evaluate(() => window.__answer);
    };
    const deleteForever = (page, ids) => mockCall(page, 'delete_forever', { ids });
    // The first `n` saves moved to the Trash, and the Trash shown.
    const trashShown = async (page, n) => {
      const ids = await page.evaluate((k) => S.items.slice(0, k).map((it) => it.id), n);
      await mockCall(page, 'trash_items', { ids });
      await page.evaluate(() => { window.__calls = []; settle(refreshMeta().then(() => setView({ kind: 'trash' }))); });
      await until(page, (k) => S.view.kind === 'trash' && S.items.length === k && document.querySelectorAll('#view .tile').length === k, n);
      return ids;
    };
    const cardShown = (title) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((t) => t.textContent === title);
    // Whether the newest card is there and is not the one titled `before`.
    const newCard = (before) => {
      const t = document.querySelector('#toasts .note:not(.out) .note-title');
      return !!t && t.textContent !== before;
    };
    const lastCard = async (page) => {
      const { title, sub, error, actions } = (await noteCards(page))[0];
      return { title, sub, error, actions };
    };

    for (const [gone, want] of [
      [0, { title: 'Moved 2 saves back', sub: '', error: false, actions: [] }],
      [1, { title: 'Moved 1 save back', sub: '1 save was deleted forever', error: false, actions: [] }],
      [2, { title: '2 saves were deleted forever', sub: 'They can’t be brought back.', error: true, actions: [] }],
    ]) {
      test(`Undo of "Moved 2 saves to Trash" after ${gone} of them were deleted forever says so`, async () => {
        const { page, context, errors } = await gallery();
        const ids = await page.evaluate(() => S.items.slice(0, 2).map((it) => it.id));
        await page.evaluate((l) => { settle(trashItems(l)); }, ids);
        await until(page, cardShown, 'Moved 2 saves to Trash');
        await deleteForever(page, ids.slice(0, gone));
        await clickAtRest(page, '#toasts .note .note-btn');
        await until(page, newCard, 'Moved 2 saves to Trash');
        assert.deepEqual(await lastCard(page), want);
        assert.deepEqual(errors, []);
        await context.close();
      });
    }

    test('Restore all in the Trash counts only the saves that came back, and its Undo trashes only those', async () => {
      const { page, context, errors } = await gallery();
      const ids = await trashShown(page, 3);
      await deleteForever(page, [ids[1]]);
      await clickAtRest(page, '#selbar [data-sa="restore-all"]');
      await until(page, cardShown, 'Restored to gallery');
      const card = (await noteCards(page))[0];
      assert.deepEqual([card.sub, card.thumbs], ['2 saves · 1 save was deleted forever', 2]);
      await clickAtRest(page, '#toasts .note .note-btn');
      await until(page, () => window.__count('trash_items') === 1 && S.counts.trash === 2);
      assert.deepEqual(await page.evaluate(() => window.__calls.filter((c) => c[0] === 'trash_items').map((c) => c[1].ids)), [[ids[0], ids[2]]]);
      assert.deepEqual(errors, []);
      await context.close();
    });

    // "Delete forever…" takes its ids before it asks: a save the Undo of
    // "Moved 1 save to Trash" brings back while the question is up stays in
    // the gallery, and the card counts only the saves that were deleted.
    for (const [also, want] of [
      [0, { asked: 'Delete 1 save forever?', title: 'Nothing was deleted', sub: 'The save isn’t in the Trash any more.' }],
      [1, { asked: 'Delete 2 saves forever?', title: 'Deleted 1 save forever', sub: 'The other save wasn’t in the Trash any more.' }],
    ]) {
      test(`Undo of "Moved 1 save to Trash" while "Delete forever" asks for it${also ? ' and one more' : ''} keeps it`, async () => {
        const { page, context, errors } = await gallery();
        const [x, y] = await page.evaluate(() => S.items.slice(0, 2).map((it) => it.id));
        if (also) await mockCall(page, 'trash_items', { ids: [y] });
        const tile = await centreAtRest(page, `#view .tile[data-id="${x}"]`);
        await page.keyboard.down('Control');
        await page.mouse.click(tile.x, tile.y);
        await page.keyboard.up('Control');
        await page.keyboard.press('Delete');
        await until(page, cardShown, 'Moved 1 save to Trash');
        await clickAtRest(page, '#tabs [data-tab="trash"]');
        await until(page, (k) => S.view.kind === 'trash' && document.querySelectorAll('#view .tile').length === k, 1 + also);
        await page.keyboard.press('Control+a');
        await clickAtRest(page, '#selbar [data-sa="delete"]');
        await until(page, () => !!document.querySelector('#modal:not([hidden]) .dialog-btn.confirm'));
        const asked = await page.textContent('#modal .dialog-title');
        await clickAtRest(page, '#toasts .note:not(.out) .note-btn');
        await until(page, cardShown, 'Moved 1 save back');
        await clickAtRest(page, '#modal .dialog-btn.confirm');
        await until(page, newCard, 'Moved 1 save back');
        const { title, sub } = await lastCard(page);
        assert.deepEqual({ asked, title, sub }, want);
        assert.equal((await mockCall(page, 'get_item', { id: x })).deletedAt, null, 'the save brought back is in the gallery');
        if (also) assert.equal(await mockCall(page, 'get_item', { id: y }), null, 'the save left in the Trash is deleted');
        assert.deepEqual(errors, []);
        await context.close();
      });
    }

    test('Restore in the viewer of a save deleted forever meanwhile says it is gone', async () => {
      const { page, context, errors } = await gallery();
      const [id] = await trashShown(page, 1);
      await clickAtRest(page, '#view .tile');
      await until(page, () => Viewer.isOpen && document.querySelector('.vp-act[data-act="restore"]'));
      await deleteForever(page, [id]);
      await clickAtRest(page, '.vp-act[data-act="restore"]');
      await until(page, newCard, '');
      assert.deepEqual(await lastCard(page), { title: '1 save was deleted forever', sub: 'It can’t be brought back.', error: true, actions: [] });
      assert.deepEqual(errors, []);
      await context.close();
    });
  });
});
