// Every list of collections to pick from, in Chromium against the mock, with
// Travel › 2024 and Work › 2024 (and two top-level "Ideas"): each row of a
// subcollection says where it sits, no two rows read alike, typing filters by
// name and by path, "Create" shows while no top-level collection has the
// name, and Return files into the row the user sees marked.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { clickSteady } from './lib/steady.mjs';

const XSS = '<img src=x onerror=window.__x=1>';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// The gallery with the collections made; Work's 2024 was used last, so it
// leads the lists kept in order of use.
async function gallery() {
  const r = await openGallery(h);
  r.ids = await r.page.evaluate(async (xss) => {
    const mk = (name, parent = null) => JorvaMock.call('create_collection', { name, parent });
    const travel = await mk('Travel');
    const work = await mk('Work');
    const t24 = await mk('2024', travel);
    const w24 = await mk('2024', work);
    const bad = await mk(xss, work);
    await mk('Ideas');
    await mk('Ideas');
    ColHistory.push(t24);
    ColHistory.push(w24);
    await refreshAll();
    return { travel, work, t24, w24, bad };
  }, XSS);
  return r;
}

// Tiles, menus and dialogs enter moving: each is pressed where it comes to rest.
const clickOn = clickSteady;

// The rows a picker shows: what each reads, and whether its path is drawn
// quieter than its name.
const readRows = (page, sel, skip = []) => page.evaluate(([s, off]) => [...document.querySelectorAll(s)].filter((row) => !off.includes(row.textContent)).map((row) => {
  const path = row.querySelector('.glabel-path');
  const name = row.querySelector('.glabel-name');
  const dim = (el) => Number(getComputedStyle(el).opacity);
  return { text: row.textContent, quiet: path && name ? dim(path) < dim(name) : null };
}), [sel, skip]);

// The picker dialog behind an entry of the first tile's menu.
const fromTileMenu = (entry) => async (page) => {
  await clickOn(page, '#view .tile', { button: 'right' });
  await clickOn(page, `#menu .menu-item:has-text("${entry}")`);
  await page.waitForSelector('#modal .dialog:not(.out) .pick-row');
};

// How each picker is opened by the user, and where its rows are. A picker
// that closes fades out beside the next one opened (for longer on a busy
// machine): rows are read from the open one only.
const PICKERS = [
  {
    name: '"Add to collection…" in a tile\'s menu',
    rows: '#modal .dialog:not(.out) .pick-row:not(.create) .pick-name',
    open: fromTileMenu('Add to collection…'),
  },
  {
    name: 'the rediscover deck\'s picker',
    rows: '.rd-picker:not(.out) .rd-row:not(.rd-create) .rd-name',
    open: async (page) => {
      await clickOn(page, '#btn-explore');
      await page.waitForSelector('.rd-card');
      await page.keyboard.press('ArrowUp');
      await page.waitForSelector('.rd-picker:not(.out) .rd-row');
    },
  },
  {
    name: 'the viewer\'s collections menu',
    rows: '.vp-menu .vp-cm .menu-label',
    open: async (page) => {
      await clickOn(page, '#view .tile');
      await page.waitForFunction(() => Viewer.isOpen && Viewer.panelItem === Viewer.item && Viewer.colsOf === Viewer.item.id);
      await clickOn(page, '[data-chip="+c"]');
      await page.waitForSelector('.vp-menu .vp-cm:not(:disabled)');
    },
  },
  {
    name: 'the whiteboard library\'s filter',
    rows: '#menu .menu-item .menu-label',
    skip: ['All saves', 'Unsorted'],
    open: async (page) => {
      await page.evaluate(async () => {
        await setView({ kind: 'boards' });
        await setView({ kind: 'board', id: 1, name: 'Spring campaign' });
      });
      await page.waitForFunction(() => Board.root && Board.items.length);
      await page.keyboard.press('i');
      await page.waitForFunction(() => Board.lib && document.querySelector('.blib-tile')
        && Board.lib.el.getAnimations().every((a) => a.playState === 'finished'));
      await clickOn(page, '.blib-filter');
      await page.waitForSelector('#menu:not([hidden]) .menu-heading');
    },
  },
  {
    name: 'the palette, searched for "2024"',
    rows: '.pal-row .pal-dot + .pal-label',
    only2024: true,
    open: async (page) => {
      await page.keyboard.press('Control+k');
      await page.waitForFunction(() => Palette.isOpen && document.activeElement === Palette.input);
      await page.keyboard.type('2024');
      await page.waitForFunction(() => Palette.drawn === Palette.seq && !Palette.timer && Palette.items.some((x) => x.kind === 'col'));
    },
  },
];

describe('collection pickers', () => {
  for (const p of PICKERS) {
    test(`${p.name}: a subcollection's row gives its place, drawn quieter; no two rows read alike`, async () => {
      const { page, context, errors } = await gallery();
      await p.open(page);
      const rows = await readRows(page, p.rows, p.skip);
      const texts = rows.map((r) => r.text);
      if (p.only2024) {
        assert.deepEqual(texts.slice().sort(), ['Travel › 2024', 'Work › 2024']);
      } else {
        for (const want of ['Travel', 'Work', 'Travel › 2024', 'Work › 2024', `Work › ${XSS}`, 'Concepts', 'Web']) {
          assert.ok(texts.includes(want), `${want} in ${JSON.stringify(texts)}`);
        }
        assert.equal(texts.filter((t) => t.startsWith('Ideas')).length, 2);
      }
      assert.equal(new Set(texts.map((t) => t.toLowerCase())).size, texts.length, JSON.stringify(texts));
      for (const r of rows.filter((x) => x.text.includes(' › '))) assert.equal(r.quiet, true, JSON.stringify(r));
      assert.equal(await page.evaluate(() => window.__x), undefined);
      await shot(page, 'collection-picker-' + PICKERS.indexOf(p));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // The two pickers one types into: the dialog and the deck's. Each files
  // the save it was opened for, and reads which collections hold it after.
  const TYPED = [
    {
      name: 'the "Add to collection" dialog',
      open: PICKERS[0].open,
      reopen: PICKERS[0].open,
      rows: '#modal .dialog:not(.out) .pick-row .pick-name',
      marked: '#modal .dialog:not(.out) .pick-row.marked .pick-name',
      saveOf: (page) => page.evaluate(() => document.querySelector('#view .tile').dataset.id),
      filed: (page) => page.waitForFunction(() => [...document.querySelectorAll('#toasts .note-title')].some((n) => n.textContent.startsWith('Added 1 save'))),
    },
    {
      name: 'the deck\'s picker',
      open: PICKERS[1].open,
      reopen: async (page) => {
        await page.keyboard.press('ArrowUp');
        await page.waitForSelector('.rd-picker:not(.out) .rd-row');
      },
      rows: '.rd-picker:not(.out) .rd-row .rd-name',
      marked: '.rd-picker:not(.out) .rd-row.hi .rd-name',
      saveOf: (page) => page.evaluate(() => Rediscover.picker.it.id),
      filed: (page) => page.waitForFunction(() => !Rediscover.picker && !Rediscover.busy),
    },
  ];
  for (const t of TYPED) {
    test(`${t.name}: typing filters by name and path, Create shows while no top-level collection has the name, Return files into the marked row`, async () => {
      const { page, context, errors, ids } = await gallery();
      await t.open(page);
      const save = await t.saveOf(page);
      const holders = () => page.evaluate(async (x) => (await JorvaMock.call('item_collections', { id: x })).sort(), save);
      const before = await holders();
      const texts = () => page.$$eval(t.rows, (l) => l.map((r) => r.textContent));
      const retype = async (text) => {
        await page.keyboard.press('Control+a');
        await page.keyboard.press('Backspace');
        if (text) await page.keyboard.type(text);
      };
      await page.keyboard.type('2024');
      assert.deepEqual(await texts(), ['Work › 2024', 'Travel › 2024', 'Create “2024”']);
      await retype('travel/2024');
      assert.deepEqual(await texts(), ['Travel › 2024', 'Create “travel/2024”']);
      await retype('TRAVEL');
      assert.deepEqual(await texts(), ['Travel', 'Travel › 2024'], 'the name typed in full first');
      await retype('trav');
      assert.deepEqual(await texts(), ['Travel › 2024', 'Travel', 'Create “trav”'], 'used last first');
      await retype('ideas ');
      assert.equal((await texts()).some((x) => x.startsWith('Create')), false, 'two top-level Ideas: nothing to create');

      // With a top-level 2024 there is nothing to create: the picker shows
      // it beside the other two.
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('#modal .dialog:not(.out)') && !Rediscover.picker);
      await page.evaluate(async () => {
        await JorvaMock.call('create_collection', { name: '2024' });
        await refreshMeta();
      });
      await t.reopen(page);
      await page.keyboard.type(' 2024');
      const withTop = await texts();
      assert.deepEqual(withTop.slice().sort(), ['2024', 'Travel › 2024', 'Work › 2024'], JSON.stringify(withTop));

      // Travel's 2024 is the one the user means: marked with the arrow, taken
      // with Return.
      await retype('2024');
      let steps = 0;
      while ((await page.textContent(t.marked)) !== 'Travel › 2024' && steps++ < 5) await page.keyboard.press('ArrowDown');
      assert.equal(await page.textContent(t.marked), 'Travel › 2024');
      await page.keyboard.press('Enter');
      await t.filed(page);
      assert.deepEqual(await holders(), [...before, ids.t24].sort());
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // A name typed in full is the one meant, in a picker of tags as of
  // collections: its row comes first, marked, and Return takes it, whatever
  // was used later. "Logo ideas" was used after "Logo", #artwork after #art,
  // and Travel › 2024 spring after Travel › 2024.
  const NAMED = [
    ...TYPED.map((t) => ({ ...t, cases: [
      ['logo', 'Logo'],
      ['travel / 2024', 'Travel › 2024'],
      ['Travel › 2024', 'Travel › 2024'],
      ['2024', 'Travel › 2024 spring'],
      ['logo i', 'Logo ideas'],
    ], take: ['LOGO', 'Logo'] })),
    {
      name: 'the "Add tag" dialog',
      open: fromTileMenu('Add tag'),
      rows: '#modal .dialog:not(.out) .pick-row .pick-name',
      marked: '#modal .dialog:not(.out) .pick-row.marked .pick-name',
      saveOf: (page) => page.evaluate(() => document.querySelector('#view .tile').dataset.id),
      filed: (page) => page.waitForFunction(() => [...document.querySelectorAll('#toasts .note-title')].some((n) => n.textContent.startsWith('Tagged 1 save'))),
      cases: [['art', '#art'], ['#ART', '#art'], ['artw', '#artwork'], ['ar', '#artwork']],
      take: ['Art', '#art'],
    },
  ];
  async function named() {
    const r = await gallery();
    r.ids = { ...r.ids, ...await r.page.evaluate(async (travel) => {
      const tick = () => new Promise((ok) => setTimeout(ok, 5));
      const last = S.items[S.items.length - 1].id;
      await JorvaMock.call('add_tag', { itemIds: [last], name: 'art' });
      await tick();
      await JorvaMock.call('add_tag', { itemIds: [last], name: 'artwork' });
      const mk = (name, parent = null) => JorvaMock.call('create_collection', { name, parent });
      const logo = await mk('Logo');
      const ideas = await mk('Logo ideas');
      const spring = await mk('2024 spring', travel);
      for (const id of [logo, ideas, spring]) ColHistory.push(id);
      await refreshAll();
      return { logo };
    }, r.ids.travel) };
    return r;
  }
  for (const t of NAMED) {
    test(`${t.name}: the name typed in full comes first and marked; Return takes it`, async () => {
      const { page, context, errors, ids } = await named();
      await t.open(page);
      const save = await t.saveOf(page);
      const retype = async (text) => {
        await page.keyboard.press('Control+a');
        await page.keyboard.press('Backspace');
        await page.keyboard.type(text);
      };
      const seen = [];
      for (const [typed] of t.cases) {
        await retype(typed);
        seen.push([typed, (await page.$$eval(t.rows, (l) => l.map((r) => r.textContent)))[0], await page.textContent(t.marked)]);
      }
      assert.deepEqual(seen, t.cases.map(([typed, first]) => [typed, first, first]));
      await retype(t.take[0]);
      assert.equal(await page.textContent(t.marked), t.take[1]);
      await page.keyboard.press('Enter');
      await t.filed(page);
      const got = await page.evaluate(async (x) => [(await JorvaMock.call('item_collections', { id: x })).sort(),
        (await JorvaMock.call('get_item', { id: x })).tags], save);
      if (t.take[1] === '#art') assert.ok(got[1].includes('art') && !got[1].includes('artwork'), JSON.stringify(got[1]));
      else assert.ok(got[0].includes(ids.logo) && !got[0].includes(ids.logo + 1), JSON.stringify([got[0], ids.logo]));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // The palette's tags and collections: the one named in full leads its
  // kind, even where four others come before it in the list.
  test('the palette: the tag or collection named in full leads the rows of its kind', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(async () => {
      const ids = S.items.map((it) => it.id);
      const names = ['aart', 'abart', 'acart', 'apart', 'art'];
      for (const [i, name] of names.entries()) await JorvaMock.call('add_tag', { itemIds: [ids[i]], name });
      for (const name of ['Big logo', 'Blue logo', 'Cold logo', 'Dark logo', 'Logo']) await JorvaMock.call('create_collection', { name });
      await refreshAll();
    });
    const look = async (text) => {
      await page.keyboard.press('Control+k');
      await page.waitForFunction(() => Palette.isOpen && document.activeElement === Palette.input);
      await page.keyboard.press('Control+a');
      await page.keyboard.type(text);
      await page.waitForFunction(() => Palette.drawn === Palette.seq && !Palette.timer);
      return page.evaluate(() => [...document.querySelectorAll('.pal-wrap:not(.out) .pal-row')]
        .map((r) => [Palette.items[Number(r.dataset.i)].kind, r.querySelector('.pal-label').textContent])
        .filter(([kind]) => kind === 'tag' || kind === 'col').map(([kind, text]) => kind + ' ' + text));
    };
    assert.deepEqual(await look('art'), ['tag art', 'tag aart', 'tag abart', 'tag acart']);
    assert.deepEqual((await look('logo'))[0], 'col Logo');
    assert.deepEqual(await look('ar'), ['tag aart', 'tag abart', 'tag acart', 'tag apart', 'col Dark logo'], 'no name in full: the order stays');
    assert.deepEqual(errors, []);
    await context.close();
  });
});
