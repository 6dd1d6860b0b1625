// A double click on something that opens an overlay opens it as one click
// does: the second click is not a click outside the overlay, nor a click on
// what opened under the pointer, nor a move of the focus away from it. A
// double click on an entry that closes its popover or menu picks it as one
// click does: the second press is no press on what lay under it. So does a
// double click on a button of the selection bar, a row of the palette or a
// card that opens another view.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { INPUT_DOC, openBoardDoc, storedDoc } from './lib/board-page.mjs';
import { openGallery, startPage } from './lib/browser.mjs';
import { centreAtRest, clickAtRest, until } from './lib/clock.mjs';
import { doubleClickAt } from './lib/stamped-clicks.mjs';
import { centreSteady, waitSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// A person's double click on the element's middle once it stands still.
const dblclickSteady = async (page, target) => {
  const p = await centreSteady(page, target);
  await doubleClickAt(page, p.x, p.y);
};
// What the clicks opened, once it stands still: an overlay the second press
// closed again never does, and fails the wait.
const openSteady = (page, target) => waitSteady(page, target);
// The viewer opened and at rest: a zoom by the second press has been drawn.
const viewerAtRest = (page) => page.waitForFunction(() => Viewer.isOpen && !Viewer.busy && Viewer.img
  && Viewer.img.getAnimations().every((a) => a.playState !== 'running'), null, { timeout: 30000 });
const groupsNamed = (page, cmd, name) => page.evaluate(async ([c, n]) => (await JorvaMock.call(c)).filter((g) => g.name === n).length, [cmd, name]);

describe('a double click that opens an overlay', () => {
  test('on a gallery picture: the viewer opens and stays at its fitted size', async () => {
    const { page, context, errors } = await openGallery(h);
    await dblclickSteady(page, page.locator('.tile').nth(1));
    await viewerAtRest(page);
    assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, Math.round(Viewer.zoom.s * 100)]), [true, 100]);
    // A later double click on the picture still zooms in, as before.
    await dblclickSteady(page, '#viewer .viewer-img');
    await page.waitForFunction(() => Viewer.zoom.s > 1.001);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Chromium gives a pointerdown no count: a slow machine that handles the
  // second press over half a second after the first leaves only the
  // mousedown's count of 2 to say it was the second press of a double click.
  test('on a gallery picture, the second press handled late: the viewer opens and stays at its fitted size', async () => {
    const { page, context, errors } = await openGallery(h);
    // Tiles enter moving: both presses go where it comes to rest.
    const { x, y } = await centreSteady(page, page.locator('.tile').nth(1));
    await page.mouse.click(x, y);
    await page.waitForFunction(() => Viewer.isOpen);
    await page.waitForTimeout(600);
    await page.mouse.down({ clickCount: 2 });
    await page.mouse.up({ clickCount: 2 });
    await viewerAtRest(page);
    assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, Math.round(Viewer.zoom.s * 100)]), [true, 100]);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Buttons that ask for a name: the dialog stays, its field keeps the focus,
  // and the name typed is the one stored.
  const NAMED = [
    { what: 'Create collection', view: 'collections', button: '[data-new="collection"], .cf-create', cmd: 'list_collections' },
    { what: 'Create whiteboard', view: 'boards', button: '[data-new="board"]', cmd: 'list_boards' },
  ];
  for (const c of NAMED) {
    test(`on “${c.what}”: the name dialog stays and takes the name typed`, async () => {
      const { page, context, errors } = await openGallery(h);
      await page.evaluate((v) => setView({ kind: v }), c.view);
      // The button may still be entering with its card.
      await dblclickSteady(page, c.button);
      await openSteady(page, '#modal .dialog');
      assert.deepEqual(await page.evaluate(() => [!document.querySelector('#modal').hidden,
        document.querySelector('#modal').classList.contains('closing'),
        document.querySelectorAll('#modal .dialog').length,
        document.activeElement === document.querySelector('#modal .dialog-field')]), [true, false, 1, true]);
      await page.keyboard.type('Double');
      await page.keyboard.press('Enter');
      await page.waitForFunction(([cmd]) => JorvaMock.call(cmd).then((l) => l.some((g) => g.name === 'Double')), [c.cmd]);
      assert.equal(await groupsNamed(page, c.cmd, 'Double'), 1);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('on “Delete all” in the Trash: “Empty Trash?” stays and empties it', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async () => {
      await JorvaMock.call('trash_items', { ids: S.items.slice(0, 2).map((it) => it.id) });
      await refreshMeta();
      await setView({ kind: 'trash' });
    });
    // The bar slides in: the pointer goes where the button has come to rest.
    const p = await centreSteady(page, '.sb-tool[data-sa="empty"]');
    // The dialog waits for the counts: it opens between the two presses, as
    // it does in the window.
    await doubleClickAt(page, p.x, p.y, {
      between: () => page.waitForFunction(() => document.querySelector('#modal .dialog-title')?.textContent === 'Empty Trash?', null, { timeout: 30000 }),
    });
    await openSteady(page, '#modal .dialog');
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#modal').classList.contains('closing'),
      document.querySelector('#modal .dialog-title').textContent]), [false, 'Empty Trash?']);
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => JorvaMock.call('counts').then((c) => c.trash === 0));
    assert.deepEqual(errors, []);
    await context.close();
  });

  // The menu opens once its workspaces are read: here between the second
  // press and its release, which comes late (a press held, or a slow machine).
  test('on a menu’s button whose menu opens during the second press, released late: the menu stays open', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(() => JorvaMock.hold('list_libraries'));
    const p = await centreSteady(page, '#btn-settings');
    await doubleClickAt(page, p.x, p.y, {
      held: async () => {
        await page.evaluate(() => JorvaMock.release('list_libraries'));
        await page.waitForFunction(() => !Menu.el.hidden, null, { timeout: 30000 });
        await page.waitForTimeout(600);
      },
    });
    await openSteady(page, '#menu');
    assert.equal(await page.isVisible('#menu'), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('on a menu’s button: the menu stays open', async () => {
    const { page, context, errors } = await openGallery(h);
    await dblclickSteady(page, '#btn-settings');
    await openSteady(page, '#menu');
    assert.equal(await page.isVisible('#menu'), true);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('a double click on an entry that closes its popover or menu', () => {
  let page;
  let context;
  let errors;
  before(async () => {
    ({ page, context, errors } = await openGallery(h, { clock: true }));
  });
  after(async () => { await context.close(); });

  const centre = (sel) => centreAtRest(page, sel);
  // What the board holds: its elements, what is selected and written in.
  const board = () => page.evaluate(() => ({
    nodes: Board.nodes.map((n) => n.id).sort(),
    selected: [...Board.selected].sort(),
    writing: !!Board.editingEl(),
  }));

  // open: brings up the popover or menu; entry: the entry double-clicked;
  // then: what the one click picked.
  const CASES = [
    { what: 'a note colour', open: () => clickAtRest(page, '.btools [data-pop="note"]'), entry: '.bpop [data-color="#c6e2ff"]',
      then: () => page.evaluate(() => [Board.tool, Board.opts.color]), picked: ['note', '#c6e2ff'] },
    { what: 'an emoji stamp', open: () => clickAtRest(page, '.btools [data-pop="stamp"]'), entry: '.bpop-grid .bpop-emoji',
      then: () => page.evaluate(() => Board.tool), picked: 'stamp' },
    { what: 'the rectangle', open: () => clickAtRest(page, '.btools [data-pop="shape"]'), entry: '.bpop [data-shape="rect"]',
      then: () => page.evaluate(() => [Board.tool, Board.opts.shape]), picked: ['shape', 'rect'] },
    { what: 'a font in the context bar\'s popover',
      open: async () => {
        await page.evaluate(() => Board.setSel(['nNote']));
        await clickAtRest(page, '.bctx [data-pop="font"]');
      },
      entry: '.bcpop [data-v="serif"]',
      then: () => page.evaluate(() => Board.node('nNote').font), picked: 'serif' },
    { what: 'a whiteboard menu entry',
      open: async () => {
        const p = await centre('[data-k="nPad"]');
        await page.mouse.click(p.x, p.y, { button: 'right' });
      },
      entry: '#menu .menu-item >> text=Bring to front',
      then: () => page.evaluate(() => [document.querySelector('#menu').hidden, Board.node('nPad').z === Board.topZ()]), picked: [true, true] },
  ];
  for (const c of CASES) {
    test(`on ${c.what}: it is picked and nothing is made where it lay`, async () => {
      await openBoardDoc(page, INPUT_DOC, { clock: true });
      await c.open();
      const p = await centre(c.entry);
      await page.clock.runFor(300);
      const before = await board();
      await doubleClickAt(page, p.x, p.y);
      await page.clock.runFor(1000);
      assert.deepEqual(await c.then(), c.picked);
      assert.deepEqual(await board(), before);
      assert.deepEqual((await storedDoc(page)).map((n) => n.id).sort(), before.nodes);
      assert.deepEqual(errors, []);
    });
  }

  test('on a popover\'s own button, in the toolbar and in the context bar: the popover opens and stays', async () => {
    await openBoardDoc(page, INPUT_DOC, { clock: true });
    await page.evaluate(() => Board.setSel(['nNote']));
    for (const [button, pop] of [['.btools [data-pop="shape"]', '.bpop-shape'], ['.bctx [data-pop="font"]', '.bcpop']]) {
      const p = await centre(button);
      await doubleClickAt(page, p.x, p.y);
      await page.clock.runFor(300);
      assert.equal(await page.locator(pop).count(), 1, button);
    }
    assert.deepEqual(errors, []);
  });
});

describe('a double click that closes a dialog', () => {
  test('on its backdrop, over a gallery picture: it closes and the viewer does not open', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.keyboard.press('Control+n');
    await page.waitForSelector('#modal .dialog-field:focus');
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    const [x, y] = await page.evaluate(() => {
      const r = document.querySelector('#view .tile').getBoundingClientRect();
      return [r.x + 8, r.y + 8];
    });
    assert.equal(await page.evaluate(([px, py]) => {
      const host = document.querySelector('#modal');
      host.style.visibility = 'hidden';
      const tile = document.elementFromPoint(px, py)?.closest('.tile');
      host.style.visibility = '';
      return !!tile;
    }, [x, y]), true, 'a gallery picture lies under the backdrop');
    await doubleClickAt(page, x, y);
    // Closed, and at rest: a viewer the second press opened would be opening.
    await page.waitForFunction(() => document.querySelector('#modal').hidden
      && document.getAnimations().every((a) => a.playState !== 'running'), null, { timeout: 30000 });
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#modal').inert, Viewer.isOpen, S.selected.size]), [true, false, 0]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('a double click on a pick that takes away what lay under the pointer', () => {
  // Every call of the commands that change saves, and what the gallery shows.
  const record = (page) => page.evaluate(() => {
    window.__acts = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => {
      if (/^(trash_items|restore_items|add_to_collection|remove_from_collection)$/.test(cmd)) window.__acts.push(cmd);
      return call(cmd, args);
    };
  });
  const state = (page) => page.evaluate(() => ({
    acts: window.__acts,
    view: S.view.kind + (S.view.name ? ' ' + S.view.name : ''),
    search: S.search,
    selected: S.selected.size,
    viewer: Viewer.isOpen,
    cards: [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].map((n) => n.textContent),
  }));
  async function selectFirst(page) {
    const p = await centreAtRest(page, '.tile:first-child');
    await page.keyboard.down('Control');
    await page.mouse.click(p.x, p.y);
    await page.keyboard.up('Control');
    await until(page, () => document.querySelector('#selbar').classList.contains('on'));
  }

  // ready: brings up what is double-clicked; target: the button, row or card;
  // after: what one click does.
  const CASES = [
    { what: 'the selection bar’s “Move to Trash”', ready: selectFirst, target: '#selbar [data-sa="trash"]',
      after: { acts: ['trash_items'], view: 'all', search: '', selected: 0, viewer: false, cards: ['Moved 1 save to Trash'] } },
    { what: 'the selection bar’s “Deselect”', ready: selectFirst, target: '#selbar [data-sa="clear"]',
      after: { acts: [], view: 'all', search: '', selected: 0, viewer: false, cards: [] } },
    { what: 'the palette’s “View all” row',
      ready: async (page) => {
        await page.keyboard.press('Control+k');
        await page.keyboard.type('e');
        await until(page, () => Palette.el && !Palette.timer && Palette.drawn === Palette.seq && Palette.items.some((x) => x.kind === 'all'));
      },
      target: '.pal-wrap:not(.out) .pal-pics + .pal-row',
      after: { acts: [], view: 'all', search: 'e', selected: 0, viewer: false, cards: [] } },
    { what: 'a tag’s card on the Tags page',
      ready: async (page) => {
        page.evaluate(async () => {
          await api.call('add_tag', { itemIds: S.items.slice(0, 20).map((it) => it.id), name: 'sky' });
          await refreshMeta();
          await setView({ kind: 'tags' });
        });
        await until(page, () => document.querySelector('[data-tag="sky"]'));
      },
      target: '[data-tag="sky"]',
      after: { acts: [], view: 'tag sky', search: '', selected: 0, viewer: false, cards: [] } },
    { what: 'a collection’s card on the gallery’s shelf',
      ready: async (page) => { await until(page, () => document.querySelector('.shelf [data-col="1"]')); },
      target: '.shelf [data-col="1"]',
      after: { acts: [], view: 'collection Concepts', search: '', selected: 0, viewer: false, cards: [] } },
  ];
  // Both presses at once, and as far apart as a person's double click: the
  // first click's work has then ended and what it took away is gone.
  for (const c of CASES) {
    for (const gap of [0, 150]) {
      test(`on ${c.what}, ${gap} ms apart: one click’s work, and nothing opens under it`, async () => {
        const { page, context, errors } = await openGallery(h, { clock: true });
        await c.ready(page);
        await record(page);
        const p = await centreAtRest(page, c.target);
        await doubleClickAt(page, p.x, p.y, { gap, between: () => page.clock.runFor(gap) });
        await page.clock.runFor(1000);
        assert.deepEqual(await state(page), c.after);
        assert.deepEqual(errors, []);
        await context.close();
      });
    }
  }
});
