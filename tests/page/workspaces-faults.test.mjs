// Workspaces when something goes wrong, on the mock: a second switch asked
// while the first is still under way, the card for a workspace the start
// could not open, and the lists kept on this machine for each workspace.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { noteCards, startPage } from './lib/browser.mjs';
import { centreAtRest, clickAtRest, clickCentre, until, waitAtRest } from './lib/clock.mjs';
import { centreSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const cardShown = (page, title) => until(page, (t) => [...document.querySelectorAll('.note:not(.out) .note-title')]
  .some((x) => x.textContent === t), title);

// Picks a workspace in the gear menu with the pointer.
async function pickWorkspace(page, name) {
  await clickCentre(page, '#btn-settings');
  await until(page, () => document.querySelector('.ws-menu'));
  await page.clock.runFor(1000);
  await waitAtRest(page, '.ws-menu');  // the menu has come to rest
  await clickCentre(page, `.ws-menu .ws-row:has-text("${name}")`);
}

// Collection 1 of the first workspace open, on the stopped clock; the first
// list_tags after `armed` is set fails once, as on a share that drops.
async function openConcepts() {
  const opened = await h.open({ clock: true });
  const { page } = opened;
  await until(page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
  await page.evaluate(() => {
    window.__armed = false;
    JorvaMock.override('list_tags', () => {
      if (!window.__armed) return JorvaMock.override('list_tags', null) || [];
      JorvaMock.override('list_tags', null);
      throw new Error('Input/output error (os error 5)');
    });
    settle(setView({ kind: 'collection', id: 1, name: 'Concepts' }));
  });
  await until(page, () => document.querySelector('#tabs .crumb-cur')?.textContent === 'Concepts' && document.querySelector('#view .tile'));
  return opened;
}

// The switch to "Photo gallery" held while the open collection's title menu
// asks to delete it: the question is on screen.
async function askDeleteWhileSwitching(page) {
  await page.evaluate(() => JorvaMock.hold('switch_library'));
  await pickWorkspace(page, 'Photo gallery');
  await until(page, () => JorvaMock.waiting('switch_library') === 1);
  await clickCentre(page, '#tabs [data-crumb="more"]');
  await until(page, () => !Menu.el.hidden);
  await page.clock.runFor(1000);
  await waitAtRest(page, '#menu');
  await clickCentre(page, '#menu .menu-item:has-text("Delete collection")');
  await until(page, () => document.querySelector('#modal .dialog .confirm'));
}

// `ask` starts something that sends `cmd`; its answer waits while a switch to
// "Photo gallery" lands, and comes after. With `noting`, every call from then
// on goes to window.__sent (see recordSaves).
async function switchWhileHeld(page, cmd, ask, noting = false) {
  await page.evaluate((c) => JorvaMock.hold(c), cmd);
  await ask();
  await until(page, (c) => JorvaMock.waiting(c) === 1, cmd);
  await pickWorkspace(page, 'Photo gallery');
  await cardShown(page, 'Switched to “Photo gallery”');
  if (noting) await recordSaves(page);
  await page.evaluate(([c, n]) => {
    if (n) window.__sent = [];
    JorvaMock.release(c);
  }, [cmd, noting]);
  await until(page, () => document.querySelector('#view .tile'));
  await page.clock.runFor(1000);
}

// `ask` starts something that first reads saves; that read waits while the switch lands.
const switchWhileSavesRead = (page, ask) => switchWhileHeld(page, 'list_items', ask);

// Document saves (board and texts) and switches in their order go to
// window.__order; every call goes to window.__sent while it is a list; saves
// fail while window.__fail is set.
const recordSaves = (page) => page.evaluate(() => {
  window.__order = [];
  window.__fail = false;
  window.__sent = null;
  const real = api.call.bind(api);
  api.call = (name, args) => {
    if (window.__sent) window.__sent.push(name);
    if (name === 'switch_library') window.__order.push(args.id);
    if (name === 'save_board_doc') window.__order.push(`${args.id}: ${JSON.parse(args.doc).map((n) => n.text).join()}`);
    if (window.__fail && name === 'save_board_doc') return Promise.reject(new Error('No space left on device (os error 28)'));
    return real(name, args);
  };
});

// A note on board 1 is written on; its save fails as the board is left, and
// the card "Couldn't save your changes" offers to try again.
async function writeAndLeave(page, words) {
  await page.evaluate(() => {
    const note = { id: 'nNote', t: 'note', x: 100, y: 100, w: 200, h: 200, z: 20, text: 'Draft', color: '#fff1a8', font: 'sans', fs: 18, align: 'left' };
    settle(JorvaMock.call('save_board_doc', { id: 1, doc: JSON.stringify([note]) }).then(() => setView({ kind: 'board', id: 1, name: 'Board' })));
  });
  await until(page, () => Board.loadedId === 1 && document.querySelector('.bn-note'));
  await page.evaluate(() => { Board.pan = { x: 40, y: 40 }; Board.zoom = 1; Board.apply(false); });
  const box = await page.locator('.bn-note').boundingBox();
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  await until(page, () => Board.editingEl());
  await page.keyboard.press('Control+End');
  await page.keyboard.type(words);
  await page.keyboard.press('Escape');
  await page.evaluate(() => { window.__fail = true; });
  await clickCentre(page, '.bback');
  await cardShown(page, 'Couldn’t save your changes');
  await page.evaluate(() => { window.__order = []; });
}

// What the mock answers a command now; it answers on the page's clock,
// which the wait moves.
async function mockAnswer(page, cmd, args = {}) {
  await page.evaluate(([c, a]) => {
    window.__mockAnswer = undefined;
    JorvaMock.call(c, a).then((v) => { window.__mockAnswer = [v]; });
  }, [cmd, args]);
  await until(page, () => window.__mockAnswer !== undefined);
  return page.evaluate(() => window.__mockAnswer[0]);
}
const storedDoc = async (page, id) => String(await mockAnswer(page, 'board_doc', { id }));

// The held answers of `cmd` go, and every call from then on is noted; `sent`
// gives those of one command.
async function answerNoting(page, cmd) {
  await recordSaves(page);
  await page.evaluate((held) => { window.__sent = []; JorvaMock.release(held); }, cmd);
}
const sent = (page, cmd) => page.evaluate((c) => window.__sent.filter((name) => name === c), cmd);

// What is left once `ask`'s `cmd` is answered after the switch: the cards
// shown, and the calls of `noted` sent after the switch.
async function answerAfterSwitch(page, cmd, ask, noted) {
  await switchWhileHeld(page, cmd, ask, true);
  await page.clock.runFor(1000);
  return { cards: (await noteCards(page)).map((n) => [n.title, n.actions]), sent: await sent(page, noted) };
}
const ONLY_SWITCHED = [['Switched to “Photo gallery”', []]];

// A name typed into the open dialog's field and given with Enter.
async function answerDialog(page, text) {
  await until(page, () => document.activeElement.matches('#modal input'));
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// The first save is picked with Ctrl and a click, and Delete moves it to the Trash.
async function trashFirstSave(page) {
  await page.keyboard.down('Control');
  await clickCentre(page, '#view .tile[data-id="mock-1"]');
  await page.keyboard.up('Control');
  await page.keyboard.press('Delete');
  await cardShown(page, 'Moved 1 save to Trash');
}

const LOST = ['Couldn’t save changes to “Spring campaign”', 'They were lost when the workspace was switched. Check that your computer has free space.'];

// What is left of the workspace left once the switch has answered.
const leftOver = (page) => page.evaluate(() => ({
  view: S.view.kind,
  title: document.querySelector('#tabs .crumb-cur')?.textContent ?? null,
  tiles: document.querySelectorAll('#view .tile').length,
  lists: [S.collections.length, S.boards.length, S.tags.length],
  dialog: !document.querySelector('#modal').hidden && !document.querySelector('#modal').classList.contains('closing'),
  menu: !Menu.el.hidden,
}));
const NOTHING_LEFT = { view: 'all', title: null, tiles: 0, lists: [0, 0, 0], dialog: false, menu: false };
const READ_FAILED = {
  title: 'Couldn’t read “Photo gallery”',
  sub: 'Its saves, collections and whiteboards couldn’t be read. Try again.',
  error: true,
  bar: false,
  actions: ['Try again'],
  thumbs: 0,
};

describe('workspaces when something goes wrong', () => {
  test('a second "Open" while a switch is under way is ignored', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    await page.evaluate(() => { window.__made = api.call('create_library', { name: 'Travel' }).then(() => true); });
    await page.evaluate(() => {
      // Each switch is asked, then answered only when the test lets it go.
      window.__asked = [];
      window.__answer = [];
      window.__hold = true;
      JorvaMock.override('switch_library', ({ id }) => {
        window.__asked.push(id);
        if (!window.__hold) return null;
        return new Promise((resolve) => window.__answer.push(() => resolve(null)));
      });
      window.__made.then(() => Settings.open('general'));
    });
    await until(page, () => document.querySelectorAll('.set-lib [data-act="open"]').length === 2);
    await page.clock.runFor(1000);
    await waitAtRest(page, '.set-lib [data-act="open"]');  // the sheet has come to rest
    await clickCentre(page, '.set-lib:has-text("Photo gallery") [data-act="open"]');
    await until(page, () => window.__asked.length === 1);
    await clickCentre(page, '.set-lib:has-text("Travel") [data-act="open"]');
    // Time enough for a second call to reach the mock; the first is still held.
    await page.clock.runFor(2000);
    assert.deepEqual(await page.evaluate(() => window.__asked), ['photos']);

    await page.evaluate(() => { window.__hold = false; for (const answer of window.__answer) answer(); });
    const switched = () => [...document.querySelectorAll('.note-title')].map((t) => t.textContent).filter((t) => t.startsWith('Switched'));
    await until(page, () => [...document.querySelectorAll('.note-title')].some((t) => t.textContent.startsWith('Switched')));
    await page.clock.runFor(1000);
    assert.deepEqual(await page.evaluate(switched), ['Switched to “Photo gallery”']);
    assert.deepEqual(await page.evaluate(() => window.__asked), ['photos']);
    // Once it has ended, the next switch goes through.
    await clickCentre(page, '.set-lib:has-text("Travel") [data-act="open"]');
    await until(page, () => window.__asked.length === 2);
    assert.equal(await page.evaluate(() => window.__asked[0]), 'photos');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a workspace the start could not open is named on an error card that stays', async () => {
    const unopened = () => {
      window.__mockReady = (m) => m.override('unopened_library', () => ({ name: 'Trips <b>2024</b>', error: 'file is not a database' }));
    };
    const { page, context, errors } = await h.open({ init: unopened, clock: true });
    await until(page, () => document.querySelector('.note'));
    // Long after a card would have gone by itself.
    await page.clock.runFor(60000);
    const cards = await page.$$eval('.note', (ns) => ns.map((n) => ({
      error: n.classList.contains('error'),
      title: n.querySelector('.note-title').textContent,
      sub: n.querySelector('.note-sub').textContent,
      markup: n.querySelectorAll('.note-title *, .note-sub *').length,
    })));
    assert.deepEqual(cards, [{
      error: true,
      title: 'Couldn’t open “Trips <b>2024</b>”',
      sub: 'Its data can’t be read, so zelvo opened “Library” instead. Its files were left as they are.',
      markup: 0,
    }]);
    // Its close button takes it away.
    await clickCentre(page, '.note .note-x');
    await page.clock.runFor(400);
    assert.equal(await page.$('.note'), null);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('recent collections, recently viewed saves and the cover flow\'s place are kept for each workspace', async () => {
    // Lists stored before workspaces had their own belong to the first one.
    const storage = { 'recent-collections': '[2]', 'recent-viewed': '["an-old-save"]', 'cf-at': '2' };
    const { page, context, errors } = await h.open({ storage });
    const current = (id) => page.waitForFunction((i) => S.libraries.find((l) => l.current)?.id === i
      && document.querySelector('#view > .scroller'), id);
    await current('default');
    const lists = () => ({ collections: ColHistory.sort(S.collections).map((c) => c.name), viewed: Recent.ids() });
    // The cover at the front when the Collections tab opens.
    const front = async () => {
      await page.evaluate(() => setView({ kind: 'collections' }));
      await page.waitForSelector('.cf-card');
      return page.evaluate(() => Coverflow.list[Math.round(Coverflow.target)].name);
    };
    const home = await page.evaluate(lists);
    assert.deepEqual(home, { collections: ['Web', 'Concepts'], viewed: ['an-old-save'] });
    assert.equal(await front(), 'Web');

    await page.evaluate(() => Settings.open('general'));
    const open = page.locator('.set-lib:has-text("Photo gallery") [data-act="open"]');
    await open.waitFor();
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    await clickCentre(page, '.set-lib:has-text("Photo gallery") [data-act="open"]');
    await current('photos');
    // The other workspace's collection 2 and saves are no concern of this one.
    assert.deepEqual(await page.evaluate(lists), { collections: ['Concepts', 'Web'], viewed: [] });
    assert.equal(await front(), 'Concepts');
    await page.evaluate(() => {
      ColHistory.push(1);
      Recent.push('a-photo');
    });
    assert.deepEqual(await page.evaluate(lists), { collections: ['Concepts', 'Web'], viewed: ['a-photo'] });

    await page.evaluate(() => switchLibrary(S.libraries.find((l) => l.id === 'default')));
    await current('default');
    assert.deepEqual(await page.evaluate(lists), home);
    assert.equal(await front(), 'Web');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a switch whose first read fails shows nothing of the workspace left, closes its dialog, and a card reads again', async () => {
    const { page, context, errors } = await openConcepts();
    await askDeleteWhileSwitching(page);
    await page.evaluate(() => { window.__armed = true; JorvaMock.release('switch_library'); });
    await cardShown(page, 'Switched to “Photo gallery”');
    await cardShown(page, READ_FAILED.title);
    assert.deepEqual(await leftOver(page), NOTHING_LEFT);
    assert.deepEqual((await noteCards(page)).find((c) => c.error), READ_FAILED);
    // Enter, which would have answered the dialog, deletes nothing.
    await page.keyboard.press('Enter');
    await page.clock.runFor(1000);
    assert.deepEqual((await mockAnswer(page, 'list_collections')).map((c) => c.name), ['Concepts', 'Web']);

    // Its button reads the workspace now open and draws the view.
    await clickCentre(page, '.note.error:not(.out) .note-btn');
    await until(page, () => document.querySelectorAll('#view .tile').length === 36 && S.collections.length === 2);
    assert.equal(await page.evaluate(() => S.view.kind), 'all');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('after a switch whose first read failed, the next view change reads the lists and fills it', async () => {
    const { page, context, errors } = await openConcepts();
    await page.evaluate(() => { window.__armed = true; });
    await pickWorkspace(page, 'Photo gallery');
    await cardShown(page, READ_FAILED.title);
    assert.deepEqual(await leftOver(page), NOTHING_LEFT);
    await clickCentre(page, '#segments .seg[data-sec="collections"]');
    await until(page, () => document.querySelectorAll('.cf-card').length === 2);
    assert.deepEqual(await page.evaluate(() => Coverflow.list.map((c) => c.name).sort()), ['Concepts', 'Web']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('failed whiteboard saves go to their own workspace before a switch; what still fails is named on a card that stays', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    await recordSaves(page);
    const notice = 'Couldn’t save your changes';
    const titles = () => page.$$eval('.note:not(.out) .note-title', (ts) => ts.map((t) => t.textContent));
    const switchTo = async (name) => {
      await pickWorkspace(page, name);
      await cardShown(page, `Switched to “${name}”`);
    };

    // Saving works again before the switch: the text is stored in its own workspace first.
    await writeAndLeave(page, ' one');
    await page.evaluate(() => { window.__fail = false; });
    await switchTo('Photo gallery');
    assert.deepEqual(await page.evaluate(() => window.__order), ['1: Draft one', 'photos']);
    assert.ok((await storedDoc(page, 1)).includes('Draft one'));
    assert.ok(!(await titles()).includes(notice));

    // Saving still fails: a card names the board and stays until it is closed.
    await switchTo('Library');
    await writeAndLeave(page, ' two');
    await switchTo('Photo gallery');
    await page.clock.runFor(60000);
    const cards = await page.$$eval('.note:not(.out)', (ns) => ns.map((n) => [n.querySelector('.note-title').textContent, n.querySelector('.note-sub')?.textContent]));
    assert.deepEqual(cards, [LOST]);
    // One more try went to the workspace left; nothing was sent to the one opened.
    assert.deepEqual(await page.evaluate(() => window.__order), ['1: Draft two', 'photos']);
    await clickCentre(page, '.note:not(.out) .note-x');
    await page.clock.runFor(400);
    assert.deepEqual(await titles(), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The switch answers as the table says while the page holds a failed board
  // save and a trash move's Undo: once the switch is asked, neither card's
  // button nor the window's close sends anything of the workspace left.
  const WHILE_SWITCHING = [
    { when: 'opens', fails: false, order: ['1: Draft one', 'photos'], cards: [LOST[0], 'Switched to “Photo gallery”'], stored: false },
    { when: 'fails', fails: true, order: ['1: Draft one', 'photos', '1: Draft one'], cards: ['Couldn’t open “Photo gallery”'], stored: true },
  ];
  for (const c of WHILE_SWITCHING) {
    test(`"Try again" and "Undo" offer nothing of the workspace left once its switch is asked; when the switch ${c.when}, the failed save ${c.stored ? 'goes to its own workspace' : 'is named lost'}`, async () => {
      const { page, context, errors } = await h.open({ clock: true });
      await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
      await recordSaves(page);
      await trashFirstSave(page);
      await writeAndLeave(page, ' one');
      assert.deepEqual((await noteCards(page)).map((n) => n.actions), [['Try again'], ['Undo']]);
      await page.evaluate((fails) => {
        window.__order = [];
        JorvaMock.hold('switch_library');
        if (fails) JorvaMock.override('switch_library', () => { throw new Error('No such file or directory (os error 2)'); });
      }, c.fails);
      await pickWorkspace(page, 'Photo gallery');
      await until(page, () => JorvaMock.waiting('switch_library') === 1);
      // The disk has room again; every button still offered is pressed, and the window asked to close.
      await page.evaluate(() => { window.__fail = false; window.__sent = []; });
      // The cards slide in on real time: every button is measured at rest
      // before any press, with the page's clock left where it is.
      const buttons = page.locator('.note:not(.out) .note-btn');
      const at = [];
      for (let i = 0, n = await buttons.count(); i < n; i++) at.push(await centreSteady(page, buttons.nth(i)));
      for (const p of at) await page.mouse.click(p.x, p.y);
      await page.evaluate(() => { settle(window.__zelvoBeforeClose()); });
      await page.clock.runFor(1000);
      assert.deepEqual(await page.evaluate(() => window.__sent), []);

      await page.evaluate(() => { window.__sent = null; JorvaMock.release('switch_library'); });
      await until(page, (t) => [...document.querySelectorAll('.note:not(.out) .note-title')].some((x) => x.textContent === t), c.cards[0]);
      await page.clock.runFor(1000);
      assert.deepEqual(await page.evaluate(() => window.__order), c.order);
      assert.deepEqual((await noteCards(page)).map((n) => n.title).sort(), c.cards.slice().sort());
      assert.equal((await storedDoc(page, 1)).includes('Draft one'), c.stored);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // What is asked while the switch is under way was asked of the workspace on
  // screen. The mock holds the delete until the switch has answered, as on the
  // native side, where a call that arrives after the switch may run after it.
  for (const c of [
    { when: 'lands', card: 'Switched to “Photo gallery”', left: ['Concepts', 'Web'] },
    { when: 'fails', card: 'Couldn’t open “Photo gallery”', left: ['Web'] },
  ]) {
    test(`a collection deleted while a switch is under way, which then ${c.when}, is deleted in its own workspace or nowhere`, async () => {
      const { page, context, errors } = await openConcepts();
      await page.evaluate((fails) => {
        JorvaMock.hold('delete_collection');
        if (fails) JorvaMock.override('switch_library', () => { throw new Error('No such file or directory (os error 2)'); });
      }, c.when === 'fails');
      await askDeleteWhileSwitching(page);
      await page.clock.runFor(1000);
      await waitAtRest(page, '#modal .dialog .confirm');
      await clickCentre(page, '#modal .dialog .confirm');
      await page.clock.runFor(1000);
      await page.evaluate(() => JorvaMock.release('switch_library'));
      await cardShown(page, c.card);
      await page.evaluate(() => JorvaMock.release('delete_collection'));
      await page.clock.runFor(2000);
      // The workspace open now: the one switched to, or the first when the switch failed.
      assert.deepEqual((await mockAnswer(page, 'list_collections')).map((x) => x.name), c.left);
      assert.deepEqual((await noteCards(page)).map((x) => x.title).filter((t) => t !== 'Deleted “Concepts”'), [c.card]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a collection created just before a switch, its lists read slowly, is not opened in the workspace switched to', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    await page.keyboard.press('Control+n');
    await until(page, () => document.querySelector('#modal .dialog input:focus'));
    await page.keyboard.type('Moodboard');
    await page.evaluate(() => JorvaMock.hold('list_boards'));
    await page.keyboard.press('Enter');
    await until(page, () => JorvaMock.waiting('list_boards') === 1);
    await pickWorkspace(page, 'Photo gallery');
    await until(page, () => JorvaMock.waiting('list_boards') === 2);
    await page.evaluate(() => JorvaMock.release('list_boards'));
    await cardShown(page, 'Switched to “Photo gallery”');
    await page.clock.runFor(2000);
    assert.deepEqual(await page.evaluate(() => [S.view.kind, document.querySelector('#tabs .crumb-cur')?.textContent ?? null]), ['all', null]);
    assert.deepEqual((await noteCards(page)).map((n) => n.title), ['Switched to “Photo gallery”']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  for (const c of [{ what: 'collection', keys: 'Control+n', cmd: 'create_collection' }, { what: 'whiteboard', keys: 'Control+Shift+N', cmd: 'create_board' }]) {
    test(`a ${c.what} whose creation is answered only after a switch is not opened in the workspace switched to`, async () => {
      const { page, context, errors } = await h.open({ clock: true });
      await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
      await page.keyboard.press(c.keys);
      await until(page, () => document.querySelector('#modal .dialog input:focus'));
      await page.keyboard.type('Moodboard');
      await page.evaluate((cmd) => JorvaMock.hold(cmd), c.cmd);
      await page.keyboard.press('Enter');
      await until(page, (cmd) => JorvaMock.waiting(cmd) === 1, c.cmd);
      await pickWorkspace(page, 'Photo gallery');
      await cardShown(page, 'Switched to “Photo gallery”');
      await until(page, () => document.querySelector('#view .tile'));
      await page.evaluate((cmd) => JorvaMock.release(cmd), c.cmd);
      await page.clock.runFor(2000);
      assert.deepEqual(await page.evaluate(() => [S.view.kind, document.querySelector('#tabs .crumb-cur')?.textContent ?? null]), ['all', null]);
      assert.deepEqual((await noteCards(page)).map((n) => n.title), ['Switched to “Photo gallery”']);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a whiteboard deleted just before a switch, answered after it, keeps the other workspace\'s whiteboard with the same id as it was', async () => {
    // What this machine keeps for whiteboard 1 of "Photo gallery": its view and
    // a lock; the one deleted, of the first workspace, had a lock too.
    const kept = { 'board:photos:1': '{"pan":{"x":12,"y":34},"zoom":0.5}', 'board-locks:photos:1': '["i11"]' };
    const { page, context, errors } = await h.open({ clock: true, storage: { ...kept, 'board-locks:default:1': '["i12"]' } });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    await page.keyboard.press('Control+3');
    const card = await centreAtRest(page, '[data-board="1"]');
    await page.mouse.click(card.x, card.y, { button: 'right' });
    await until(page, () => !Menu.el.hidden);
    await waitAtRest(page, '#menu');
    await clickCentre(page, '#menu .menu-item:has-text("Delete whiteboard")');
    await until(page, () => document.querySelector('#modal .dialog .confirm'));
    await page.evaluate(() => JorvaMock.hold('delete_board'));
    await clickAtRest(page, '#modal .dialog .confirm');
    await until(page, () => JorvaMock.waiting('delete_board') === 1);
    await pickWorkspace(page, 'Photo gallery');
    await cardShown(page, 'Switched to “Photo gallery”');
    await until(page, () => document.querySelector('#view .tile'));
    await page.evaluate(() => JorvaMock.release('delete_board'));
    await page.clock.runFor(2000);
    const stored = (keys) => Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)]));
    assert.deepEqual(await page.evaluate(stored, [...Object.keys(kept), 'board-locks:default:1']), { ...kept, 'board-locks:default:1': null });
    assert.equal(await page.evaluate(() => S.view.kind), 'all');
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Saves of the open collection (Concepts) picked with Ctrl and a click, and
  // a button of the selection bar pressed.
  async function selBar(page, sa) {
    await page.keyboard.down('Control');
    await clickCentre(page, '#view .tile[data-id="mock-1"]');
    await page.keyboard.up('Control');
    await until(page, (x) => document.querySelector(`#selbar.on [data-sa="${x}"]`), sa);
    await waitAtRest(page, `#selbar [data-sa="${sa}"]`);
    await clickCentre(page, `#selbar [data-sa="${sa}"]`);
  }
  // The first save of the gallery dragged onto a card of the shelf.
  async function dropOn(page, card) {
    await until(page, (sel) => document.querySelector('#view .tile[data-id="mock-1"]') && document.querySelector(sel), card);
    const from = await centreAtRest(page, '#view .tile[data-id="mock-1"]');
    const to = await centreAtRest(page, card);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 30, from.y - 30, { steps: 3 });
    await page.mouse.move(to.x, to.y, { steps: 12 });
    await until(page, () => document.querySelector('.shelf .drop-target'));
    await page.mouse.up();
  }
  const gallery = async () => {
    const opened = await h.open({ clock: true });
    await until(opened.page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    return opened;
  };
  // What is done to saves; `held` is answered only once the switch has
  // landed, and nothing after it may send `noted` or leave a card with buttons.
  const FILINGS = [
    { how: 'moved to the Trash', open: gallery, held: 'trash_items', noted: 'restore_items',
      act: (page) => selBar(page, 'trash') },
    { how: 'added to a collection', open: gallery, held: 'add_to_collection', noted: 'add_to_collection',
      act: async (page) => { await selBar(page, 'collection'); await answerDialog(page, 'Web'); } },
    { how: 'moved to another collection', open: openConcepts, held: 'add_to_collection', noted: 'remove_from_collection',
      act: async (page) => { await selBar(page, 'move'); await answerDialog(page, 'Web'); } },
    { how: 'removed from the collection', open: openConcepts, held: 'remove_from_collection', noted: 'remove_from_collection',
      act: (page) => selBar(page, 'uncollect') },
    { how: 'dropped on a collection', open: gallery, held: 'add_to_collection', noted: 'add_to_collection',
      act: (page) => dropOn(page, '.shelf [data-col="2"]') },
    { how: 'dropped on the card that creates a collection', open: gallery, held: 'create_collection', noted: 'add_to_collection',
      act: async (page) => { await dropOn(page, '.shelf [data-new]'); await answerDialog(page, 'Moodboard'); } },
  ];
  for (const c of FILINGS) {
    test(`saves ${c.how} just before a switch, answered after it, change nothing there and leave no card that acts there`, async () => {
      const { page, context, errors } = await c.open();
      assert.deepEqual(await answerAfterSwitch(page, c.held, () => c.act(page), c.noted), { cards: ONLY_SWITCHED, sent: [] });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('a card made while a switch is under way offers nothing once the other workspace is open', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    // A save moved to the Trash just before the switch; its answer comes while the switch runs.
    await page.evaluate(() => { JorvaMock.hold('trash_items'); JorvaMock.hold('switch_library'); });
    await page.keyboard.down('Control');
    await clickCentre(page, '#view .tile[data-id="mock-1"]');
    await page.keyboard.up('Control');
    await page.keyboard.press('Delete');
    await until(page, () => JorvaMock.waiting('trash_items') === 1);
    await pickWorkspace(page, 'Photo gallery');
    await until(page, () => JorvaMock.waiting('switch_library') === 1);
    await page.evaluate(() => JorvaMock.release('trash_items'));
    await cardShown(page, 'Moved 1 save to Trash');
    await page.evaluate(() => JorvaMock.release('switch_library'));
    await cardShown(page, 'Switched to “Photo gallery”');
    await page.clock.runFor(1000);
    assert.deepEqual((await noteCards(page)).map((n) => [n.title, n.actions]), [['Switched to “Photo gallery”', []]]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('"Change cover…" asked just before a switch, its saves still being read, opens no chooser over the other workspace', async () => {
    const { page, context, errors } = await openConcepts();
    await page.evaluate(() => {
      window.__covers = [];
      JorvaMock.override('set_collection_cover', (args) => { window.__covers.push(args); });
    });
    await switchWhileSavesRead(page, async () => {
      await clickCentre(page, '#tabs [data-crumb="more"]');
      await until(page, () => !Menu.el.hidden);
      await page.clock.runFor(1000);
      await waitAtRest(page, '#menu');
      await clickCentre(page, '#menu .menu-item:has-text("Change cover")');
    });
    assert.deepEqual(await page.evaluate(() => ({ sheet: !!document.querySelector('.cover-sheet'), covers: window.__covers })),
      { sheet: false, covers: [] });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a save added to a collection just before a switch, answered after it, does not make the collection with that id recent in the workspace switched to', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    // The order the "Add to collection" picker offers this workspace's collections in.
    const offered = async () => {
      await page.keyboard.down('Control');
      await clickCentre(page, '#view .tile[data-id="mock-1"]');
      await page.keyboard.up('Control');
      await until(page, () => document.querySelector('#selbar.on [data-sa="collection"]'));
      await waitAtRest(page, '#selbar [data-sa="collection"]');
      await clickCentre(page, '#selbar [data-sa="collection"]');
      await until(page, () => document.querySelector('#modal .pick-row') && document.activeElement.matches('#modal input'));
      return page.$$eval('#modal .pick-row .pick-name', (ns) => ns.map((n) => n.textContent));
    };
    const before = await offered();
    await switchWhileHeld(page, 'add_to_collection', async () => {
      await page.keyboard.type('Web');
      await page.keyboard.press('Enter');
    });
    assert.deepEqual({ before, after: await offered() }, { before, after: before });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a collection created from the viewer just before a switch, answered after it, gets no save of the other workspace', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile[data-id="mock-1"]') && document.title !== 'zelvo');
    await clickAtRest(page, '#view .tile[data-id="mock-1"]');
    await until(page, () => Viewer.isOpen && document.querySelector('[data-chip="+c"]'));
    await clickAtRest(page, '[data-chip="+c"]');
    await until(page, () => !Menu.el.hidden && document.querySelector('.vp-menu'));
    await clickAtRest(page, '.vp-menu .menu-item:last-of-type');
    await until(page, () => document.activeElement.matches('#modal input'));
    await page.evaluate(() => JorvaMock.hold('create_collection'));
    await page.keyboard.type('Moodboard');
    await page.keyboard.press('Enter');
    await until(page, () => JorvaMock.waiting('create_collection') === 1);
    // Settings open over the viewer, and the other workspace is opened there.
    await page.keyboard.press('Control+,');
    await until(page, () => document.querySelector('.set-lib [data-act="open"]'));
    await waitAtRest(page, '.set-lib [data-act="open"]');
    await clickCentre(page, '.set-lib:has-text("Photo gallery") [data-act="open"]');
    await cardShown(page, 'Switched to “Photo gallery”');
    await answerNoting(page, 'create_collection');
    await until(page, () => document.querySelector('#view .tile'));
    await page.clock.runFor(1000);
    assert.deepEqual(await sent(page, 'add_to_collection'), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Ways of putting a save on the open whiteboard: a click on a save of the
  // library panel, ⌘D on a picture of the board.
  const PLACINGS = [
    {
      how: 'from the library panel',
      async place(page) {
        await page.keyboard.press('i');
        await until(page, () => Board.lib && document.querySelector('.blib-tile'));
        await waitAtRest(page, '.blib');
        const free = await page.evaluate(() => {
          const on = new Set(Board.items.map((b) => b.item.id));
          return Board.lib.list.find((it) => !on.has(it.id)).id;
        });
        await clickCentre(page, `.blib-tile[data-id="${free}"]`);
      },
    },
    {
      how: 'as a copy with ⌘D',
      async place(page) {
        await page.evaluate(() => { Board.pan = { x: 40, y: 40 }; Board.zoom = 0.5; Board.apply(false); });
        await clickCentre(page, `.bitem[data-k="${await page.evaluate(() => picKey(Board.items[0]))}"]`);
        await until(page, () => Board.selected.size === 1);
        await page.keyboard.press('Control+D');
      },
    },
  ];
  for (const c of PLACINGS) {
    test(`a save placed on a whiteboard ${c.how} just before a switch, the board still being read, lands on no board of the workspace switched to`, async () => {
      const { page, context, errors } = await h.open({ clock: true });
      await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
      await page.evaluate(() => { settle(setView({ kind: 'board', id: 1, name: 'Spring campaign' })); });
      await until(page, () => Board.root && Board.items.length === 5);
      await page.evaluate(() => {
        // The board with the same id in the other workspace holds what this one holds now.
        window.__other = Board.items.map((b) => ({ ...b }));
        // The board's list read after the placing waits while the switch lands.
        JorvaMock.override('board_items', (args) => {
          JorvaMock.override('board_items', null);
          const answer = JorvaMock.call('board_items', args);
          return new Promise((go) => { window.__answer = () => go(answer); });
        });
      });
      await recordSaves(page);
      await c.place(page);
      await until(page, () => typeof window.__answer === 'function');
      await clickCentre(page, '.bback');
      await until(page, () => S.view.kind === 'boards');
      await pickWorkspace(page, 'Photo gallery');
      await cardShown(page, 'Switched to “Photo gallery”');
      // Its board 1 is open when the answer about the other one's comes.
      await page.evaluate(() => {
        JorvaMock.override('board_items', () => window.__other);
        settle(setView({ kind: 'board', id: 1, name: 'Spring campaign' }));
      });
      await until(page, () => Board.root && Board.items.length === 5);
      await page.evaluate(() => { window.__sent = []; window.__answer(); });
      for (let i = 0; i < 20; i++) await page.clock.runFor(100);
      assert.deepEqual(await page.evaluate(() => ({
        items: Board.items.map((b) => b.id),
        selected: [...Board.selected],
        sent: window.__sent,
      })), { items: await page.evaluate(() => window.__other.map((b) => b.id)), selected: [], sent: [] });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('the deck asked for just before a switch, its saves still being read, does not open over the other workspace', async () => {
    const { page, context, errors } = await h.open({ clock: true });
    await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
    // Away from the gallery the deck reads every save first; those reads wait.
    await page.keyboard.press('Control+2');
    await until(page, () => S.view.kind === 'collections');
    await switchWhileSavesRead(page, () => page.keyboard.press('Control+Shift+R'));
    assert.deepEqual(await page.evaluate(() => ({ deck: Rediscover.isOpen, shown: !!document.querySelector('.rd'), view: S.view.kind })),
      { deck: false, shown: false, view: 'all' });
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// What was read or asked in one workspace and used once the user had opened another.
describe('what was read or asked in the workspace left, used after a switch', () => {
  // The sheet on a page that has come to rest.
  async function sheetOn(page, id) {
    await page.evaluate((p) => { settle(Settings.open(p)); }, id);
    await until(page, (p) => document.querySelector(`.set-page[data-page="${p}"]`), id);
    await waitAtRest(page, `.set-page[data-page="${id}"]`);
  }

  // In the sheet: to the Workspaces page, and "Open" on "Photo gallery".
  async function openPhotosFromSheet(page) {
    await clickCentre(page, '.set-nav-row[data-page="general"]');
    const open = '.set-lib[data-id="photos"] [data-act="open"]';
    await until(page, (s) => document.querySelector(s), open);
    await waitAtRest(page, open);
    await clickCentre(page, open);
    await cardShown(page, 'Switched to “Photo gallery”');
  }

  // The commands that act on saves are recorded instead of run, and so is
  // every card from now on.
  const recordActs = (page) => page.evaluate(() => {
    window.__acts = [];
    window.__cards = [];
    const shown = window.notify;
    window.notify = (o) => { window.__cards.push(o.title); return shown(o); };
    for (const cmd of ['export_items', 'delete_forever', 'add_to_collection', 'remove_from_collection']) {
      JorvaMock.override(cmd, (args) => { window.__acts.push(cmd); return cmd === 'export_items' ? args.ids.length : null; });
    }
  });

  // The dialog on screen, the acts sent and the cards shown once the held
  // list_items has answered.
  async function afterRelease(page) {
    await page.evaluate(() => JorvaMock.release('list_items'));
    await page.clock.runFor(2000);
    const dialog = await page.evaluate(() => (document.querySelector('#modal').hidden ? null
      : document.querySelector('#modal .dialog-title')?.textContent ?? ''));
    // Return would answer a question left on screen.
    await page.keyboard.press('Enter');
    await page.clock.runFor(2000);
    return {
      dialog,
      acts: await page.evaluate(() => window.__acts),
      cards: await page.evaluate(() => window.__cards.filter((t) => t !== 'Switched to “Photo gallery”')),
    };
  }
  const NOTHING_DONE = { dialog: null, acts: [], cards: [] };

  // In the sheet's Storage and data page, a press whose saves are read first;
  // the switch lands while they are.
  for (const c of [
    {
      what: '"Export…" whose saves are still being read when another workspace opens exports nothing there',
      ask: (page) => clickCentre(page, '.set-page [data-act="export"]'),
    },
    {
      what: '"Empty Trash automatically" whose Trash is still being read when another workspace opens asks nothing and deletes nothing there',
      // Two saves have been in the Trash for eight days.
      trashed: ['mock-1', 'mock-2'],
      ask: async (page) => {
        await clickCentre(page, '.set-page [data-act="trash-days"]');
        await until(page, () => !Menu.el.hidden);
        await waitAtRest(page, '#menu');
        await clickCentre(page, '#menu .menu-item:has-text("After 7 days")');
      },
    },
  ]) {
    test(c.what, async () => {
      const { page, context, errors } = await h.open({ clock: true });
      await until(page, () => document.querySelector('#view .tile') && document.title !== 'zelvo');
      await recordActs(page);
      if (c.trashed) {
        await mockAnswer(page, 'trash_items', { ids: c.trashed });
        await page.clock.setSystemTime(new Date('2031-01-09T00:00:00Z'));
      }
      await sheetOn(page, 'data');
      await page.evaluate(() => JorvaMock.hold('list_items'));
      await c.ask(page);
      await until(page, () => JorvaMock.waiting('list_items') === 1);
      await openPhotosFromSheet(page);
      assert.deepEqual(await afterRelease(page), NOTHING_DONE);
      // No choice of days was made: the old one stays.
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('trash-days'))), []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // The selection bar's button opens the collection picker, and "Web" is picked.
  async function pickWeb(page, tool) {
    await waitAtRest(page, `.sb-tool[data-sa="${tool}"]`);
    await clickCentre(page, `.sb-tool[data-sa="${tool}"]`);
    await until(page, () => [...document.querySelectorAll('#modal .pick-row')].some((b) => b.textContent.includes('Web')));
    await waitAtRest(page, '#modal .dialog');
    await clickCentre(page, '#modal .pick-row:has-text("Web")');
  }

  // "Move to collection" picks "Web" in collection "Concepts"; the switch to
  // "Photo gallery" lands before the move has read what "Web" holds: it was
  // asked before the pick (and waited), or after it while that read was slow.
  for (const c of [
    { when: 'asked before the pick', holdSwitch: true },
    { when: 'asked while the read was slow', holdSwitch: false },
  ]) {
    test(`a move between collections whose switch was ${c.when} moves nothing in the workspace opened`, async () => {
      const { page, context, errors } = await openConcepts();
      await recordActs(page);
      await page.keyboard.down('Control');
      await clickCentre(page, '#view .tile[data-id="mock-1"]');
      await page.keyboard.up('Control');
      await page.evaluate(() => JorvaMock.hold('list_items'));
      if (c.holdSwitch) {
        await page.evaluate(() => JorvaMock.hold('switch_library'));
        await pickWorkspace(page, 'Photo gallery');
        await until(page, () => JorvaMock.waiting('switch_library') === 1);
      }
      await pickWeb(page, 'move');
      if (c.holdSwitch) {
        await page.clock.runFor(1000);
        await page.evaluate(() => JorvaMock.release('switch_library'));
        await cardShown(page, 'Switched to “Photo gallery”');
      } else {
        await until(page, () => JorvaMock.waiting('list_items') === 1);
        await pickWorkspace(page, 'Photo gallery');
        await cardShown(page, 'Switched to “Photo gallery”');
      }
      assert.deepEqual(await afterRelease(page), NOTHING_DONE);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
