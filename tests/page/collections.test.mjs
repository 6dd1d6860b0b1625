// Collections on the mock in Chromium: the shelf's cards and their menus,
// creating, renaming (by dialog and in the breadcrumb), the cover chooser,
// subcollections, deleting the open collection, and names kept as text.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

const XSS = '<img src=x onerror="window.__xss=1">';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Every command the page sends, in order, with its arguments.
const record = (page) => page.evaluate(() => {
  window.__calls = [];
  const real = JorvaMock.call.bind(JorvaMock);
  api.call = (cmd, args) => { window.__calls.push([cmd, args]); return real(cmd, args); };
});
const calls = (page, only) => page.evaluate((o) => window.__calls.filter(([c]) => !o || o.includes(c)), only);
const shelf = (page) => page.evaluate(() => [...document.querySelectorAll('.shelf > .card')].map((c) => ({
  key: c.dataset.col || c.dataset.new,
  name: (c.querySelector('.fc-name') || c.querySelector('.new-label')).textContent,
  count: c.querySelector('.fc-count') ? c.querySelector('.fc-count').textContent : null,
})));
const menu = (page) => page.evaluate(() => (document.querySelector('#menu').hidden ? null
  : [...document.querySelectorAll('#menu .menu-label')].map((l) => l.textContent)));
const crumb = (page) => page.evaluate(() => ({
  shown: document.querySelector('#tabs .crumb-cur') ? document.querySelector('#tabs .crumb-cur').textContent : null,
  view: S.view.name,
  title: document.title,
}));
const answer = async (page, text) => {
  await page.waitForSelector('#modal .dialog-field');
  await page.fill('#modal .dialog-field', text);
  await page.press('#modal .dialog-field', 'Enter');
};
const openCol = async (page, name) => {
  await page.evaluate((n) => { const c = S.collections.find((x) => x.name === n); return setView({ kind: 'collection', id: c.id, name: c.name }); }, name);
  await page.waitForFunction(() => document.querySelector('#tabs .crumb-cur'));
};

describe('the shelf', () => {
  test('cards, their colours and menus; tag cards; a hostile name stays text', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async (name) => {
      await api.call('create_collection', { name });
      await refreshAll();
    }, XSS);
    await page.waitForFunction(() => document.querySelectorAll('.shelf > .card').length === 4);
    const cards = await shelf(page);
    assert.deepEqual(cards.map((c) => [c.name, c.count]), [
      ['Create collection', null], ['Concepts', '6 saves'], ['Web', '0 saves'], [XSS, '0 saves']]);
    const look = await page.evaluate(() => [...document.querySelectorAll('.shelf .folder-card')].map((c) => ({
      title: c.title,
      colour: c.style.getPropertyValue('--c'),
      imgs: c.querySelectorAll('.fc-paper img').length,
      injected: c.querySelectorAll('.fc-label img').length,
    })));
    // Web (id 2, no pictures) takes its colour from its id: peony.
    assert.equal(look[1].colour, '#EE9CC4');
    assert.deepEqual(look.map((l) => l.imgs), [2, 0, 0]);
    assert.equal(look[2].title, XSS);
    assert.equal(look[2].injected, 0);

    await page.click('.shelf [data-col="1"]', { button: 'right' });
    assert.deepEqual(await menu(page), ['Open', 'Rename…', 'Change cover…', 'Create subcollection…', 'Delete collection']);
    await page.click('#menu .menu-item >> text=Open');
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.id === 1);

    // A tag card's menu, on the Tags page.
    await page.evaluate(() => setView({ kind: 'tags' }));
    await page.waitForSelector('.cards-page [data-tag]');
    await page.click('.cards-page [data-tag]', { button: 'right' });
    assert.deepEqual(await menu(page), ['Open', 'Manage tags…']);
    await page.keyboard.press('Escape');

    // The whiteboards page: the create card and one board card.
    await page.evaluate(() => setView({ kind: 'boards' }));
    await page.waitForSelector('.cards-page .board-folder');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.board-folder .fc-tile').length), 5);
    await page.click('.cards-page .board-folder', { button: 'right' });
    const boardMenu = await menu(page);
    assert.deepEqual([boardMenu[0], boardMenu[1], boardMenu.at(-1)], ['Open', 'Rename…', 'Delete whiteboard']);

    assert.equal(await page.evaluate(() => window.__xss), undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the create card asks a name, creates, opens and says so; a cancelled dialog does nothing', async () => {
    const { page, context, errors } = await openGallery(h);
    await record(page);
    await page.click('.shelf [data-new="collection"]');
    await page.waitForSelector('#modal .dialog-field');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Create collection');
    await page.keyboard.press('Escape');
    await page.waitForTimeout(100);
    assert.deepEqual(await calls(page, ['create_collection']), []);

    await page.click('.shelf [data-new="collection"]');
    await answer(page, '  Mood  ');
    await page.waitForFunction(() => S.view.kind === 'collection' && S.view.name === 'Mood');
    assert.deepEqual(await calls(page, ['create_collection']), [['create_collection', { name: 'Mood' }]]);
    assert.equal((await crumb(page)).title, 'Mood — zelvo');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === 'Created “Mood”'));

    // A failed creation: the error card, nothing opened.
    await page.evaluate(() => { JorvaMock.override('create_collection', () => { throw new Error('disk I/O error'); }); });
    await page.evaluate(() => setView({ kind: 'all' }));
    await page.click('.shelf [data-new="collection"]');
    await answer(page, 'Broken');
    await page.waitForFunction(() => [...document.querySelectorAll('.note.error .note-title')].some((t) => t.textContent === 'Couldn’t create the collection'));
    assert.equal(await page.evaluate(() => S.view.kind), 'all');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('renaming', () => {
  test('in the breadcrumb: Enter commits, Escape puts back, same or blank sends nothing, too long shows what was kept', async () => {
    const { page, context, errors } = await openGallery(h);
    await openCol(page, 'Concepts');
    await record(page);
    const title = '#tabs .crumb-cur';

    // Focus selects the whole title; typing replaces it.
    await page.click(title);
    assert.equal(await page.evaluate(() => String(getSelection())), 'Concepts');
    await page.keyboard.type('Ideas');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.title === 'Ideas — zelvo');
    assert.deepEqual(await crumb(page), { shown: 'Ideas', view: 'Ideas', title: 'Ideas — zelvo' });
    assert.deepEqual(await calls(page, ['rename_collection']), [['rename_collection', { id: 1, name: 'Ideas' }]]);
    assert.equal(await page.evaluate(() => S.collections.find((c) => c.id === 1).name), 'Ideas');

    // Escape puts the name back and sends nothing; so do an unchanged and a blank title.
    await page.evaluate(() => { window.__calls = []; });
    await page.click(title);
    await page.keyboard.type('Something else');
    await page.keyboard.press('Escape');
    await page.click(title);
    await page.keyboard.press('Enter');
    await page.click(title);
    await page.keyboard.type('   ');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(100);
    assert.deepEqual(await crumb(page), { shown: 'Ideas', view: 'Ideas', title: 'Ideas — zelvo' });
    assert.deepEqual(await calls(page, ['rename_collection', 'rename_tag']), []);

    // Keys typed into the title never reach the page (no viewer, no palette).
    await page.click(title);
    await page.keyboard.press('Space');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.querySelector('#viewer').hidden), true);

    // Too long: the database keeps 60 characters; the page shows those.
    const long = 'A'.repeat(58) + '  BCDEFGH';
    await page.click(title);
    await page.keyboard.type(long);
    await page.keyboard.press('Enter');
    const kept = 'A'.repeat(58);
    await page.waitForFunction((k) => document.title === k + ' — zelvo', kept);
    assert.deepEqual(await crumb(page), { shown: kept, view: kept, title: kept + ' — zelvo' });
    assert.deepEqual(await calls(page, ['rename_collection']), [['rename_collection', { id: 1, name: long }]]);

    // A hostile name is shown as its characters, in the breadcrumb and the title.
    await page.click(title);
    await page.keyboard.type(XSS);
    await page.keyboard.press('Enter');
    await page.waitForFunction((x) => document.title === x + ' — zelvo', XSS);
    assert.deepEqual(await crumb(page), { shown: XSS, view: XSS, title: XSS + ' — zelvo' });
    assert.equal(await page.evaluate(() => document.querySelectorAll('#tabs img').length), 0);

    // A failed rename keeps the typed text and the view's name.
    await page.evaluate(() => JorvaMock.override('rename_collection', () => { throw new Error('database is locked'); }));
    await page.click(title);
    await page.keyboard.type('Nope');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.note.error .note-title')].some((t) => t.textContent === 'Couldn’t rename the collection'));
    assert.deepEqual(await crumb(page), { shown: 'Nope', view: XSS, title: XSS + ' — zelvo' });
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a tag in the breadcrumb: leading # dropped, a name in other case refused', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(() => setView({ kind: 'tag', name: 'ui' }));
    await page.waitForSelector('#tabs .crumb-cur');
    await record(page);
    await page.click('#tabs .crumb-cur');
    await page.keyboard.type('PRINT');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === 'A tag called #PRINT already exists'));
    assert.equal(await page.textContent('#tabs .crumb-cur'), 'ui');
    // A press on the "#" focuses the title.
    await page.click('#tabs .crumb-hash');
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('crumb-cur')), true);
    await page.keyboard.type('##interface');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.title === '#interface — zelvo');
    assert.deepEqual((await calls(page, ['rename_tag'])).map(([, a]) => a.name), ['interface']);
    assert.equal(await page.textContent('#tabs .crumb-cur'), 'interface');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('by the card menu: the dialog, then the open view shows the kept name', async () => {
    const { page, context, errors } = await openGallery(h);
    await openCol(page, 'Concepts');
    await page.click('#tabs [data-crumb="more"]');
    await page.click('#menu .menu-item >> text=Rename…');
    await answer(page, 'Renamed');
    await page.waitForFunction(() => S.view.name === 'Renamed' && document.title === 'Renamed — zelvo');
    assert.equal(await page.textContent('#tabs .crumb-cur'), 'Renamed');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('cover and subcollection', () => {
  test('the cover chooser marks the current choice, sets a picture, and Escape closes it', async () => {
    const { page, context, errors } = await openGallery(h);
    await record(page);
    await page.click('.shelf [data-col="1"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Change cover…');
    await page.waitForSelector('.cover-sheet .cover-opt');
    const sheet = () => page.evaluate(() => ({
      title: document.querySelector('.cover-sheet .kb-head h2').textContent,
      cells: [...document.querySelectorAll('.cover-sheet .cover-col')].map((c) => c.children.length),
      chosen: [...document.querySelectorAll('.cover-opt')].findIndex((c) => c.classList.contains('chosen')),
      auto: document.querySelector('.cover-opt.chosen') && document.querySelector('.cover-opt.chosen').textContent,
    }));
    const first = await sheet();
    assert.equal(first.title, 'Choose a cover');
    assert.equal(first.cells.reduce((a, b) => a + b), 7); // "Most recent" and six pictures
    assert.equal(first.auto, 'Most recent');
    await shot(page, 'collections-cover-chooser');

    const third = await page.evaluate(() => {
      const cell = document.querySelectorAll('.cover-opt')[3];
      return S.items.find((it) => cell.querySelector('img').src === api.thumb(it)).id;
    });
    await page.locator('.cover-opt').nth(3).click();
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((t) => t.textContent === 'Cover updated'));
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    assert.deepEqual(await calls(page, ['set_collection_cover']), [['set_collection_cover', { id: 1, itemId: third }]]);
    assert.equal(await page.evaluate(() => S.collections.find((c) => c.id === 1).coverItem), third);

    await page.click('.shelf [data-col="1"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Change cover…');
    await page.waitForSelector('.cover-sheet .cover-opt.chosen img');
    const again = await page.evaluate(() => {
      const img = document.querySelector('.cover-opt.chosen img');
      return S.items.find((it) => img.src === api.thumb(it)).id;
    });
    assert.equal(again, third);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));

    // Back to "Most recent"; a failed change keeps the sheet open.
    await page.click('.shelf [data-col="1"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Change cover…');
    await page.evaluate(() => JorvaMock.override('set_collection_cover', () => { throw new Error('database is locked'); }));
    await page.click('.cover-auto');
    await page.waitForFunction(() => [...document.querySelectorAll('.note.error .note-title')].some((t) => t.textContent === 'Couldn’t change the cover'));
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => !!document.querySelector('.kb-sheet-wrap .cover-auto.chosen')), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a save with no size gets a square cell in the cover chooser, and choosing it sets it', async () => {
    const { page, context, errors } = await openGallery(h);
    await record(page);
    // The collection's newest save comes without a size, as one the library
    // could not measure.
    await page.evaluate(() => {
      const sent = api.call;
      api.call = async (cmd, args) => {
        const r = await sent(cmd, args);
        if (cmd !== 'list_items' || args.query.view !== 'collection') return r;
        window.__bare = api.thumb(r[0]);
        return r.map((it, i) => (i === 0 ? { ...it, width: 0, height: null } : it));
      };
    });
    await page.click('.shelf [data-col="1"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Change cover…');
    await page.waitForSelector('.cover-sheet .cover-opt img', { state: 'attached' });
    // Measured without the sheet's entrance scale.
    const at = await page.evaluate(() => [...document.querySelectorAll('.cover-sheet .cover-opt')]
      .findIndex((c) => c.querySelector('img') && c.querySelector('img').src === window.__bare));
    const box = await page.evaluate((i) => {
      const b = document.querySelectorAll('.cover-sheet .cover-opt')[i];
      return { w: b.offsetWidth, h: b.offsetHeight };
    }, at);
    assert.ok(box.w > 50, JSON.stringify(box));
    assert.equal(box.h, box.w);
    await page.locator('.cover-opt').nth(at).click();
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    const sent = await calls(page, ['set_collection_cover']);
    assert.equal(sent.length, 1);
    assert.equal(sent[0][1].itemId, await page.evaluate(() => S.collections.find((c) => c.id === 1).coverItem));
    assert.notEqual(sent[0][1].itemId, null);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a subcollection shows on its parent’s shelf, not on the gallery’s', async () => {
    const { page, context, errors } = await openGallery(h);
    await openCol(page, 'Concepts');
    await page.click('#tabs [data-crumb="more"]');
    await page.click('#menu .menu-item >> text=Create subcollection…');
    await page.waitForSelector('#modal .dialog-msg');
    assert.equal(await page.textContent('#modal .dialog-msg'), 'Inside “Concepts”');
    await answer(page, 'Posters');
    await page.waitForFunction(() => document.querySelectorAll('.shelf .folder-card').length === 1);
    assert.deepEqual((await shelf(page)).map((c) => c.name), ['Posters']);
    assert.equal(await page.evaluate(() => S.view.name), 'Concepts');
    assert.equal(await page.evaluate(() => S.collections.find((c) => c.id === 1).subs), 1);
    await page.evaluate(() => setView({ kind: 'all' }));
    await page.waitForFunction(() => document.querySelectorAll('.shelf .folder-card').length === 2);
    assert.ok(!(await shelf(page)).some((c) => c.name === 'Posters'));
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('deleting', () => {
  test('the open collection: the cover flow never shows it again', async () => {
    const { page, context, errors } = await openGallery(h);
    await openCol(page, 'Concepts');
    await page.click('#tabs [data-crumb="more"]');
    await page.click('#menu .menu-item >> text=Delete collection');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete “Concepts”?');
    assert.equal(await page.textContent('#modal .dialog-msg'), 'The collection will be removed. Your saves stay in your gallery.');
    // Watch the cover flow's first drawing after the deletion.
    await page.evaluate(() => {
      const real = Coverflow.render.bind(Coverflow);
      window.__drawn = [];
      Coverflow.render = () => { window.__drawn.push(S.collections.map((c) => c.name)); real(); };
    });
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => S.view.kind === 'collections' && document.querySelector('.cf-page'));
    assert.deepEqual(await page.evaluate(() => window.__drawn[0]), ['Web']);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.cf-card .cf-name')].map((n) => n.textContent)), ['Web']);
    // The card's title and line are read together: a card read in two steps may have gone in between.
    const sub = await page.waitForFunction(() => [...document.querySelectorAll('.note')]
      .find((n) => n.querySelector('.note-title')?.textContent === 'Deleted “Concepts”')?.querySelector('.note-sub').textContent);
    assert.equal(await sub.jsonValue(), 'Your saves stay in your gallery.');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('another collection, or a cancelled confirmation, leaves the view where it is', async () => {
    const { page, context, errors } = await openGallery(h);
    await record(page);
    await page.click('.shelf [data-col="2"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Delete collection');
    await page.click('#modal .dialog-btn.cancel');
    await page.waitForTimeout(100);
    assert.deepEqual(await calls(page, ['delete_collection']), []);
    await page.click('.shelf [data-col="2"]', { button: 'right' });
    await page.click('#menu .menu-item >> text=Delete collection');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => !document.querySelector('.shelf [data-col="2"]'));
    assert.equal(await page.evaluate(() => S.view.kind), 'all');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a parent of the open subcollection: back to the collections page', async () => {
    const { page, context, errors } = await openGallery(h);
    await page.evaluate(async () => {
      const id = await api.call('create_collection', { name: 'Inner', parent: 1 });
      await refreshMeta();
      await setView({ kind: 'collection', id, name: 'Inner' });
    });
    await page.evaluate(() => { settle(deleteGroup('collection', S.collections.find((c) => c.id === 1))); });
    await page.waitForSelector('#modal .dialog-btn.confirm');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => S.view.kind === 'collections');
    assert.deepEqual(await page.evaluate(() => S.collections.map((c) => c.name)), ['Web']);
    assert.deepEqual(errors, []);
    await context.close();
  });

  // Deleting a collection deletes every collection below it: the question says
  // so, with their number at every depth and their names when few.
  test('the question names the subcollections that go with it, at every depth', async () => {
    const { page, context, errors } = await openGallery(h);
    // Trees of collections, each a name and what it holds.
    const trees = [
      ['Travel', [['Montréal 2024'], ['Ski']]],
      ['Work', [['2024', [['Ski']]]]],
      ['Home', [['Kitchen']]],
      ['Archive', [['A'], ['B', [['C'], ['D']]]]],
      ['Odd', [[XSS], ['Q&A']]],
    ];
    const ids = await page.evaluate(async (all) => {
      const ids = {};
      const make = async (parent, [name, subs = []]) => {
        const id = await api.call('create_collection', parent ? { name, parent } : { name });
        if (!parent) ids[name] = id;
        for (const sub of subs) await make(id, sub);
      };
      for (const t of all) await make(null, t);
      await refreshAll();
      return ids;
    }, trees);
    await page.waitForFunction((n) => document.querySelectorAll('.shelf .folder-card').length === n, 2 + trees.length);
    await record(page);
    const asked = {};
    for (const [name] of trees) {
      await page.click(`.shelf [data-col="${ids[name]}"]`, { button: 'right' });
      await page.click('#menu .menu-item >> text=Delete collection');
      await page.waitForSelector('#modal .dialog-msg');
      asked[name] = await page.textContent('#modal .dialog-msg');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.querySelector('#modal').hidden);
    }
    assert.deepEqual(asked, {
      Travel: '“Travel” and its 2 subcollections, “Montréal 2024” and “Ski”, will be removed. Your saves stay in your gallery.',
      Work: '“Work” and its 2 subcollections, “2024” and “Ski”, will be removed. Your saves stay in your gallery.',
      Home: '“Home” and its subcollection “Kitchen” will be removed. Your saves stay in your gallery.',
      Archive: '“Archive” and its 4 subcollections will be removed. Your saves stay in your gallery.',
      Odd: `“Odd” and its 2 subcollections, “${XSS}” and “Q&A”, will be removed. Your saves stay in your gallery.`,
    });
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    assert.deepEqual(await calls(page, ['delete_collection']), []);

    // From the open collection's own menu, confirmed: the same question, and
    // every collection below it goes.
    await page.click(`.shelf [data-col="${ids.Work}"]`);
    await page.waitForFunction(() => document.querySelector('#tabs .crumb-cur')?.textContent === 'Work');
    await page.click('#tabs [data-crumb="more"]');
    await page.click('#menu .menu-item >> text=Delete collection');
    await page.waitForSelector('#modal .dialog-msg');
    assert.equal(await page.textContent('#modal .dialog-msg'), asked.Work);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.view.kind === 'collections');
    assert.deepEqual(await calls(page, ['delete_collection']), [['delete_collection', { id: ids.Work }]]);
    assert.deepEqual(await page.evaluate(() => S.collections.filter((c) => ['Work', '2024'].includes(c.name)).length), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
