// Selection and item actions in Chromium, on the mock: Shift ranges, the bar
// and its modes, select all, the Trash round trip with Undo, a failing
// command, the tag picker, and a keyboard Cancel on a destructive question.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { restOn, waitSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const bar = (page) => page.evaluate(() => {
  const b = document.querySelector('#selbar');
  return {
    on: b.classList.contains('on'),
    mode: b.dataset.mode,
    count: b.querySelector('.sb-count') && b.querySelector('.sb-count').textContent,
    tools: [...b.querySelectorAll('[data-sa]')].filter((x) => getComputedStyle(x).visibility !== 'hidden').map((x) => x.dataset.sa),
    titles: [...b.querySelectorAll('[data-sa]')].filter((x) => getComputedStyle(x).visibility !== 'hidden').map((x) => x.title),
  };
});
const selected = (page) => page.evaluate(() => [...S.selected]);
const tileIds = (page) => page.evaluate(() => S.items.map((it) => it.id));
const notes = (page) => page.evaluate(() => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].map((n) => n.textContent));

describe('selection', () => {
  // The pointer rests on a tool while the selection changes under it (Ctrl+A,
  // a Ctrl-click, a tick): no tool moves, though "Select all" comes and goes
  // and the count grows by a digit.
  test('no tool of the bar moves as the selection grows or shrinks', async () => {
    const { page, context, errors } = await openGallery(h);
    const ids = await tileIds(page);
    const tools = async () => {
      await waitSteady(page, '#selbar.on');
      return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#selbar .sb-tool')]
        .map((x) => [x.dataset.sa, Math.round(x.getBoundingClientRect().left)])));
    };
    for (const i of [1, 2, 3]) await page.click(`.tile[data-id="${ids[i]}"]`, { modifiers: ['Control'] });
    const three = await tools();
    const seen = {};
    for (const [what, step] of [
      ['Ctrl+A', () => page.keyboard.press('Control+a')],
      ['one unticked', () => page.click(`.tile[data-id="${ids[5]}"]`, { modifiers: ['Control'] })],
      ['one ticked again', () => page.click(`.tile[data-id="${ids[5]}"]`, { modifiers: ['Control'] })],
    ]) {
      await step();
      seen[what] = { tools: await tools(), all: (await bar(page)).tools.includes('all') };
    }
    assert.deepEqual(seen, {
      'Ctrl+A': { tools: three, all: false },
      'one unticked': { tools: three, all: true },
      'one ticked again': { tools: three, all: false },
    });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Shift ranges from the anchor either way; the bar counts and offers its tools; select all hides "Select all"', async () => {
    const { page, context, errors } = await openGallery(h);
    const ids = await tileIds(page);
    // Shift-click with no earlier toggle selects just that save.
    await page.click(`.tile[data-id="${ids[4]}"]`, { modifiers: ['Shift'] });
    assert.deepEqual(await selected(page), [ids[4]]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await selected(page), []);
    // the select button on tile 1, then Shift on tile 3
    await page.hover(`.tile[data-id="${ids[1]}"]`);
    await page.click(`.tile[data-id="${ids[1]}"] .tile-check`);
    await page.click(`.tile[data-id="${ids[3]}"]`, { modifiers: ['Shift'] });
    assert.deepEqual(await selected(page), [ids[1], ids[2], ids[3]]);
    let b = await bar(page);
    assert.equal(b.on, true);
    assert.equal(b.mode, 'select');
    assert.equal(b.count, '3 selected');
    assert.deepEqual(b.tools, ['all', 'collection', 'board', 'tag', 'export', 'trash', 'clear']);
    assert.deepEqual(b.titles, ['Select all  Ctrl+A', 'Add to collection', 'Add to whiteboard', 'Add tag', 'Export', 'Move to Trash', 'Deselect  Esc']);
    assert.equal(await page.evaluate(() => document.querySelector('#fab').classList.contains('hide-for-bar')), true);
    assert.equal(await page.evaluate(() => document.querySelectorAll('.tile.selected').length), 3);
    // Upwards from the same anchor: the same kind of range, added to the selection.
    await page.evaluate(() => clearSelection());
    await page.evaluate((id) => { S.anchor = id; }, ids[3]);
    await page.click(`.tile[data-id="${ids[1]}"]`, { modifiers: ['Shift'] });
    assert.deepEqual((await selected(page)).sort(), [ids[1], ids[2], ids[3]].sort());
    await page.waitForTimeout(500);
    await shot(page, 'selection-bar-light');

    // Ctrl+A selects every shown save, and "Select all" leaves the bar.
    await page.keyboard.press('Control+a');
    assert.equal((await selected(page)).length, 36);
    b = await bar(page);
    assert.equal(b.count, '36 selected');
    assert.equal(b.tools.includes('all'), false);
    // Escape clears; the anchor stays for the next Shift-click.
    await page.keyboard.press('Escape');
    b = await bar(page);
    assert.equal(b.on, false);
    assert.equal(await page.evaluate(() => S.anchor), ids[3]);

    // The export menu of one save: folder, open, show in Files.
    await page.click(`.tile[data-id="${ids[0]}"]`, { modifiers: ['Control'] });
    await page.click('#selbar [data-sa="export"]');
    const menu = await page.evaluate(() => [...document.querySelectorAll('#menu .menu-label')].map((x) => x.textContent));
    assert.deepEqual(menu, ['Export to folder…', 'Open in default app', 'Show in Files']);
    await page.click('#menu .menu-item');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Exported 1 save'));
    // a cancelled folder dialog (answer 0) shows nothing
    await page.evaluate(() => JorvaMock.override('export_items', () => 0));
    const before = (await notes(page)).length;
    assert.equal(await page.evaluate(() => exportItems(['x'])), 0);
    assert.equal((await notes(page)).length, before);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('in a collection the bar moves and removes; moving to the open collection does nothing', async () => {
    const { page, context } = await openGallery(h);
    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.waitForFunction(() => S.items.length === 6);
    const ids = await tileIds(page);
    await page.evaluate((id) => toggleSelect(id), ids[0]);
    const b = await bar(page);
    assert.deepEqual(b.tools, ['all', 'move', 'uncollect', 'board', 'tag', 'export', 'trash', 'clear']);
    // pick "Concepts" itself in the picker: nothing moves
    const moved = page.evaluate((id) => moveToCollection([id]), ids[0]);
    await page.waitForSelector('#modal .pick-row');
    await page.fill('#modal .dialog-field', 'Concepts');
    await page.keyboard.press('Enter');
    await moved;
    assert.equal(await page.evaluate(() => S.items.length), 6);
    // remove it from the collection, then Undo brings it back
    await page.click('#selbar [data-sa="uncollect"]');
    await page.waitForFunction(() => S.items.length === 5);
    assert.ok((await notes(page)).includes('Removed 1 save from “Concepts”'));
    await page.click('#toasts .note-btn');
    await page.waitForFunction(() => S.items.length === 6);
    await context.close();
  });

  test('Trash round trip: Backspace with Undo, the Trash summary, restore all, and "Delete all" asks first', async () => {
    const { page, context } = await openGallery(h);
    const ids = await tileIds(page);
    await page.evaluate(([a, b]) => { toggleSelect(a); toggleSelect(b); }, [ids[0], ids[1]]);
    await page.keyboard.press('Backspace');
    // The pointer rests on the card, which holds it open: a busy machine
    // could otherwise outlast its 6 s before Undo is pressed.
    await restOn(page, '#toasts .note');
    await page.waitForFunction(() => S.items.length === 34);
    assert.ok((await notes(page)).includes('Moved 2 saves to Trash'));
    assert.equal(await page.evaluate(() => document.querySelector('#toasts .note img.art-bin-full') !== null), true);
    assert.deepEqual(await selected(page), []);
    // Undo puts them back
    await page.click('#toasts .note-btn');
    await page.waitForFunction(() => S.items.length === 36);
    assert.ok((await notes(page)).includes('Moved 2 saves back'));

    // trash them again and look at the Trash
    await page.evaluate((list) => trashItems(list), [ids[0], ids[1]]);
    await page.evaluate(() => setView({ kind: 'trash' }));
    await page.waitForFunction(() => S.view.kind === 'trash' && S.items.length === 2);
    let b = await bar(page);
    assert.deepEqual([b.on, b.mode, b.count, b.tools], [true, 'trash', '2 in Trash', ['restore-all', 'empty']]);
    assert.deepEqual(b.titles, ['Restore all', 'Delete all forever']);
    // a selection in Trash: restore and delete
    await page.evaluate((id) => toggleSelect(id), ids[0]);
    b = await bar(page);
    assert.deepEqual(b.tools, ['all', 'restore', 'delete', 'clear']);
    await page.evaluate(() => clearSelection());

    // "Delete all" asks "Empty Trash?"; Tab to Cancel and Return deletes nothing.
    await page.click('#selbar [data-sa="empty"]');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Empty Trash?');
    assert.equal(await page.textContent('#modal .dialog-msg'), '2 saves will be deleted forever from your computer. This can’t be undone.');
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(async () => (await api.call('counts')).trash), 2);
    // The same for one save's "Delete forever" from the keyboard.
    await page.evaluate((id) => toggleSelect(id), ids[0]);
    await page.keyboard.press('Backspace');
    await page.waitForSelector('#modal .dialog-title');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Delete 1 save forever?');
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    assert.equal(await page.evaluate(async () => (await api.call('counts')).trash), 2);
    assert.deepEqual(await selected(page), [ids[0]]);
    await page.evaluate(() => clearSelection());

    // "Restore all" brings both back with a card and its Undo.
    await page.click('#selbar [data-sa="restore-all"]');
    await page.waitForFunction(() => S.items.length === 0);
    assert.ok((await notes(page)).includes('Restored to gallery'));
    b = await bar(page);
    assert.equal(b.on, false);
    // Undo sends them to Trash again; then "Delete all" confirmed empties it.
    await page.click('#toasts .note-btn');
    await page.waitForFunction(() => S.items.length === 2);
    await page.click('#selbar [data-sa="empty"]');
    await page.waitForSelector('#modal .dialog-btn.confirm');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => [...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Emptied Trash'));
    assert.equal(await page.evaluate(async () => (await api.call('counts')).trash), 0);
    await context.close();
  });

  test('a failing command says so in its own words and the tiles still show what is stored', async () => {
    const { page, context } = await openGallery(h);
    const ids = await tileIds(page);
    await page.evaluate(() => JorvaMock.override('trash_items', () => { throw new Error('database is locked'); }));
    await page.evaluate(([a, b, c]) => { toggleSelect(a); toggleSelect(b); toggleSelect(c); }, ids.slice(0, 3));
    await page.click('#selbar [data-sa="trash"]');
    await page.waitForFunction(() => [...document.querySelectorAll('.note.error .note-title')].some((n) => n.textContent === 'Couldn’t move to Trash'));
    const err = await page.evaluate(() => {
      const n = [...document.querySelectorAll('.note.error')][0];
      return { sub: n.querySelector('.note-sub').textContent, action: n.querySelector('.note-btn').textContent };
    });
    assert.deepEqual(err, { sub: 'Try again.', action: 'Try again' });
    await page.waitForTimeout(300);
    // nothing was stored: every tile is still there, the selection as it was
    assert.equal(await page.evaluate(() => Grid.tiles.size), 36);
    assert.deepEqual(await selected(page), ids.slice(0, 3));
    // "Try again" with the command working again
    await page.evaluate(() => JorvaMock.override('trash_items', null));
    await page.click('.note.error .note-btn');
    await page.waitForFunction(() => S.items.length === 33);

    // A command that stored part before failing: the grid is read again and
    // shows the one that did go to Trash.
    const more = await tileIds(page);
    await page.evaluate(() => {
      const orig = JorvaMock.call.bind(JorvaMock);
      JorvaMock.override('trash_items', async ({ ids: list }) => {
        JorvaMock.override('trash_items', null);
        await orig('trash_items', { ids: [list[0]] });
        throw new Error('disk I/O error');
      });
    });
    await page.evaluate((list) => trashItems(list).catch(() => {}), more.slice(0, 2));
    await page.waitForFunction(() => S.items.length === 32);
    assert.equal(await page.evaluate((id) => S.items.some((it) => it.id === id), more[0]), false);
    assert.equal(await page.evaluate((id) => S.items.some((it) => it.id === id), more[1]), true);
    await context.close();
  });

  test('the tag picker: ticks only where every chosen save has the tag, any letter case; no create row for a name that exists', async () => {
    const { page, context } = await openGallery(h);
    const ids = await page.evaluate(async () => {
      const [a, b] = S.items;
      await api.call('add_tag', { itemIds: [a.id, b.id], name: 'Mood' });
      await api.call('add_tag', { itemIds: [a.id], name: 'solo' });
      await refreshAll();
      return [a.id, b.id];
    });
    const tagged = page.evaluate((list) => tagItems(list), ids);
    await page.waitForSelector('#modal .pick-row');
    assert.equal(await page.textContent('#modal .dialog-title'), 'Tag 2 saves');
    const rows = () => page.evaluate(() => [...document.querySelectorAll('#modal .pick-row')].map((r) => ({
      name: r.querySelector('.pick-name').textContent, tick: !!r.querySelector('.pick-tick'),
    })));
    let r = await rows();
    assert.deepEqual(r.find((x) => x.name === '#Mood'), { name: '#Mood', tick: true });
    assert.deepEqual(r.find((x) => x.name === '#solo'), { name: '#solo', tick: false });
    await page.fill('#modal .dialog-field', '#MOOD');
    r = await rows();
    assert.deepEqual(r.map((x) => x.name), ['#Mood']);
    await page.fill('#modal .dialog-field', '<b>new</b>');
    r = await rows();
    assert.deepEqual(r.map((x) => x.name), ['Create “#<b>new</b>”']);
    await page.keyboard.press('Enter');
    await tagged;
    assert.ok((await notes(page)).includes('Tagged 2 saves'));
    assert.equal(await page.evaluate((id) => S.items.find((it) => it.id === id).tags.includes('<b>new</b>'), ids[0]), true);
    await context.close();
  });

  test('tagging and exporting from the bar clear the selection when they complete, not when cancelled', async () => {
    const { page, context, errors } = await openGallery(h);
    const ids = (await tileIds(page)).slice(0, 2);
    // Each case: how the action ends, the card it shows, whether the selection stays.
    const cases = [
      ['tag chosen', null, async () => { await page.waitForSelector('#modal .pick-row'); await page.fill('#modal .dialog-field', 'kept'); await page.keyboard.press('Enter'); }, 'Tagged 2 saves', false],
      ['tag picker closed', null, async () => { await page.waitForSelector('#modal .pick-row'); await page.keyboard.press('Escape'); }, null, true],
      ['export written', null, async () => { await page.click('#menu button:has-text("Export 2 saves to folder…")'); }, 'Exported 2 saves', false],
      ['export dialog cancelled', () => JorvaMock.override('export_items', () => 0), async () => { await page.click('#menu button:has-text("Export 2 saves to folder…")'); }, null, true],
    ];
    for (const [name, setup, finish, card, stays] of cases) {
      await page.evaluate(() => { for (const n of document.querySelectorAll('#toasts .note')) n.remove(); JorvaMock.override('export_items', null); });
      if (setup) await page.evaluate(setup);
      await page.evaluate(([a, b]) => { clearSelection(); toggleSelect(a); toggleSelect(b); }, ids);
      await page.click(`#selbar [data-sa="${name.startsWith('tag') ? 'tag' : 'export'}"]`);
      await finish();
      if (card) await page.waitForFunction((t) => [...document.querySelectorAll('#toasts .note-title')].some((n) => n.textContent === t), card);
      else await page.waitForTimeout(300);
      assert.deepEqual(await selected(page), stays ? ids : [], name);
      assert.equal(await page.evaluate(() => document.querySelector('#selbar').classList.contains('on')), stays, name);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the selection bar in dark', async () => {
    const { page, context } = await openGallery(h, { storage: { theme: 'dark' } });
    const ids = await tileIds(page);
    await page.evaluate((list) => { toggleSelect(list[0]); rangeSelect(list[2]); }, ids);
    await page.waitForTimeout(600);
    await shot(page, 'selection-bar-dark');
    await page.evaluate(() => clearSelection());
    await context.close();
  });
});
