// The command palette in Chromium, on the mock: saves, tags and collections
// found as the user types, ">" commands, Recently viewed after the viewer,
// the marked row and Enter, a later keystroke's answer winning over an
// earlier one, the tag list following the workspace, and tags with a blank.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// What the palette shows: section titles, row labels in order, the marked row.
// A palette just closed may still be leaving; only the open one counts.
const shown = (page) => page.evaluate(() => {
  const body = document.querySelector('.pal-wrap:not(.out) .pal-body');
  if (!body) return null;
  return {
    secs: [...body.querySelectorAll('.pal-sec')].map((s) => s.textContent),
    pics: [...body.querySelectorAll('.pal-pic')].map((p) => Palette.items[Number(p.dataset.i)].it.id),
    rows: [...body.querySelectorAll('.pal-row')].map((r) => r.querySelector('.pal-label').textContent),
    kinds: Palette.items.map((x) => x.kind),
    sel: Palette.sel,
    marked: body.querySelector('.on') && body.querySelector('.on').dataset.i,
    empty: body.querySelector('.pal-empty') && body.querySelector('.pal-empty').innerText,
  };
});
// Waits until the newest search has been drawn.
const settled = (page) => page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq);
const mockList = (page, search) => page.evaluate((q) => JorvaMock.call('list_items', { query: { view: 'all', sort: 'newest', search: q } })
  .then((l) => l.map((it) => it.id)), search);

async function typeQuery(page, text) {
  await page.fill('.pal-wrap:not(.out) .pal-input', text);
  await settled(page);
  return shown(page);
}

describe('palette', () => {
  test('">" lists the 19 commands and no saves; ">trash" only the two trash commands; Escape clears, then closes', async () => {
    const { page, errors } = await openGallery(h);
    await page.click('#search-pill');
    await page.waitForSelector('.pal-wrap .pal-input:focus');
    let s = await typeQuery(page, '>');
    assert.equal(s.rows.length, 19);
    assert.equal(s.pics.length, 0);
    assert.deepEqual(s.secs, ['Commands']);
    assert.equal(s.rows[11], 'Switch to dark mode');
    assert.equal(s.rows[13], 'Show workspace folder in Files');
    s = await typeQuery(page, '  > trash ');
    assert.deepEqual(s.rows, ['Go to Trash', 'Empty Trash…']);
    // key caps read "Ctrl"
    s = await typeQuery(page, '>create');
    assert.deepEqual(await page.$$eval('.pal-row .pal-cap', (k) => k.map((x) => x.textContent)), ['Ctrl+N', 'Ctrl+Shift+N']);
    await page.keyboard.press('Escape');
    assert.equal(await page.inputValue('.pal-wrap:not(.out) .pal-input'), '');
    assert.equal(await page.evaluate(() => Palette.isOpen), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => Palette.isOpen), false);
    await page.waitForFunction(() => !document.querySelector('.pal-wrap'));
    assert.deepEqual(errors, []);
  });

  test('a query over many saves shows 12, "View all" marked; Enter makes it a gallery search; one match opens in the viewer', async () => {
    const { page, errors } = await openGallery(h);
    // a word in many titles: every mock title has a number, "e" is in most
    const many = await mockList(page, 'e');
    assert.ok(many.length > 12, `the mock should match more than 12 (got ${many.length})`);
    await page.keyboard.press('Control+k');
    let s = await typeQuery(page, 'e');
    assert.equal(s.pics.length, 12);
    assert.deepEqual(s.pics, many.slice(0, 12));
    assert.equal(s.secs[0], 'Saves ' + many.length);
    assert.equal(s.rows[0], `View all ${many.length} results`);
    assert.equal(s.sel, 12);
    assert.equal(s.marked, '12');
    await page.waitForTimeout(400);
    await shot(page, 'palette-search-light');
    // ↑ from "View all" goes to the last picture, ↑ again from a picture to the first picture; ← → step pictures
    await page.keyboard.press('ArrowUp');
    assert.equal((await shown(page)).sel, 11);
    await page.keyboard.press('ArrowLeft');
    assert.equal((await shown(page)).sel, 10);
    await page.keyboard.press('ArrowUp');
    assert.equal((await shown(page)).sel, 0);
    await page.keyboard.press('ArrowDown');
    assert.equal((await shown(page)).sel, 12);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !Palette.isOpen && S.search === 'e' && S.view.kind === 'all');
    await page.waitForFunction((n) => S.items.length === n, many.length);

    // exactly one save: its picture is marked; Enter opens it and it becomes recently viewed
    const title = await page.evaluate(() => S.items[3].title);
    const one = await mockList(page, title);
    assert.equal(one.length, 1);
    await page.keyboard.press('Control+k');
    s = await typeQuery(page, title);
    assert.deepEqual(s.pics, one);
    assert.equal(s.sel, 0);
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => Viewer.isOpen && Viewer.item && Viewer.item.id === id, one[0]);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('recent-viewed:default')))[0], one[0]);
    assert.deepEqual(errors, []);
  });

  test('the total after "Saves" and in "View all" is a plain number', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(async () => {
      const all = await JorvaMock.call('list_items', { query: { view: 'all', sort: 'newest' } });
      const found = Array.from({ length: 1234 }, (_, i) => ({ ...all[0], id: 'many-' + i }));
      JorvaMock.override('list_items', (a) => (a.query && a.query.search ? found : all));
    });
    await page.keyboard.press('Control+k');
    const s = await typeQuery(page, 'anything');
    assert.equal(s.secs[0], 'Saves 1234');
    assert.equal(s.rows[0], 'View all 1234 results');
    assert.deepEqual(errors, []);
  });

  test('Recently viewed: newest first after the viewer, a trashed save left out, the list kept to 12', async () => {
    const { page, errors } = await openGallery(h);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    // view three saves in the viewer, stepping with →
    await page.click(`.tile[data-id="${ids[0]}"]`);
    await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
    for (let i = 1; i < 3; i++) {
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction((id) => Viewer.item.id === id && !Viewer.busy, ids[i]);
    }
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Viewer.isOpen);
    await page.keyboard.press('Control+k');
    await settled(page);
    let s = await shown(page);
    assert.deepEqual(s.secs, ['Recently viewed', 'Commands']);
    assert.deepEqual(s.pics, [ids[2], ids[1], ids[0]]);
    await page.keyboard.press('Escape');
    // the newest one moved to Trash is no longer listed
    await page.evaluate((id) => trashItems([id]), ids[2]);
    await page.keyboard.press('Control+k');
    await settled(page);
    s = await shown(page);
    assert.deepEqual(s.pics, [ids[1], ids[0]]);
    await page.keyboard.press('Escape');
    // twelve at most, a repeat moves to the front
    const kept = await page.evaluate((list) => {
      for (const id of list) Recent.push(id);
      Recent.push(list[3]);
      return Recent.ids();
    }, ids.slice(3, 20));
    assert.equal(kept.length, 12);
    assert.equal(kept[0], ids[6]);
    assert.equal(kept[1], ids[19]);
    assert.equal(new Set(kept).size, 12);
    // an unreadable value reads as an empty list
    assert.deepEqual(await page.evaluate(() => { localStorage.setItem('recent-viewed:default', '{oops'); return Recent.ids(); }), []);
    assert.deepEqual(errors, []);
  });

  test('tags and collections: "#" before a name still finds the tag, empty tags never; a tag row opens the tag\'s own view', async () => {
    const { page, errors } = await openGallery(h);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    await page.evaluate(async (list) => {
      await api.call('add_tag', { itemIds: list, name: 'spring mood' });
      await api.call('add_tag', { itemIds: [list[0]], name: 'spring' });
      await api.call('add_tag', { itemIds: [list[2]], name: 'springer' });
      await api.call('trash_items', { ids: [list[2]] });
      await refreshMeta();
    }, [ids[0], ids[1], ids[2]]);
    await page.keyboard.press('Control+k');
    let s = await typeQuery(page, '#spr');
    // "springer" has no live save: not listed
    assert.deepEqual(s.rows.slice(0, 2), ['spring', 'spring mood']);
    assert.ok(!s.rows.includes('springer'));
    assert.ok(s.secs.includes('Tags & collections'));
    assert.deepEqual(await page.$$eval('.pal-row .pal-count', (c) => c.slice(0, 2).map((x) => x.textContent)), ['1 save', '2 saves']);
    // a collection by name, with its count
    s = await typeQuery(page, 'conc');
    assert.ok(s.kinds.includes('col'));
    assert.ok(s.rows.includes('Concepts'));

    // the tag with a blank: its exact view, not a search for "#spring" and "mood"
    s = await typeQuery(page, 'spring mood');
    const at = s.kinds.indexOf('tag');
    await page.click(`.pal-row[data-i="${at}"]`);
    await page.waitForFunction(() => !Palette.isOpen && S.view.kind === 'tag');
    await page.waitForFunction(() => S.items.length === 2);
    assert.deepEqual(await page.evaluate(() => [S.view.name, S.search, S.items.map((it) => it.id).sort()]),
      ['spring mood', '', [ids[0], ids[1]].sort()]);
    // a one-word tag opens its own view too: "spring", not "spring mood"
    await page.keyboard.press('Control+k');
    s = await typeQuery(page, 'spring');
    await page.click(`.pal-row[data-i="${s.kinds.indexOf('tag')}"]`);
    await page.waitForFunction(() => S.view.kind === 'tag' && S.view.name === 'spring' && S.items.length === 1);
    assert.deepEqual(await page.evaluate(() => [S.search, S.items.map((it) => it.id)]), ['', [ids[0]]]);
    // nothing at all
    await page.keyboard.press('Control+k');
    s = await typeQuery(page, 'zzqx');
    assert.equal(s.empty, 'Nothing found for “zzqx”\nCheck the spelling or try a different word.');
    assert.deepEqual(errors, []);
  });

  test('the tag list follows the workspace: read once, read again after a switch or a new tag list', async () => {
    const { page, errors } = await openGallery(h);
    const calls = await page.evaluate(() => {
      window.tagCalls = 0;
      JorvaMock.override('list_tags', () => {
        window.tagCalls++;
        return window.otherLibrary
          ? [{ id: 1, name: 'harbour', count: 3, usedAt: null, covers: [], palettes: [] }]
          : [{ id: 1, name: 'houses', count: 2, usedAt: null, covers: [], palettes: [] }];
      });
      return window.tagCalls;
    });
    assert.equal(calls, 0);
    await page.keyboard.press('Control+k');
    let s = await typeQuery(page, 'h');
    assert.ok(s.rows.includes('houses'));
    s = await typeQuery(page, 'ho');
    assert.equal(await page.evaluate(() => window.tagCalls), 1);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.evaluate(async () => {
      window.otherLibrary = true;
      await switchLibrary({ id: 'photos', name: 'Photo gallery', current: false });
    });
    await page.keyboard.press('Control+k');
    s = await typeQuery(page, 'h');
    assert.ok(s.rows.includes('harbour'));
    assert.ok(!s.rows.includes('houses'));
    assert.deepEqual(errors, []);
  });

  test('searches as the user types; a late answer of an earlier keystroke never replaces the newer one', async () => {
    const { page, errors } = await openGallery(h);
    const want = await mockList(page, 'po');
    // "p" answers only when the test lets it (after "po" is drawn), "po" at once
    await page.evaluate(() => {
      const base = JorvaMock.call;
      window.answers = [];
      const gate = new Promise((r) => { window.releaseP = r; });
      JorvaMock.call = async (cmd, args) => {
        if (cmd === 'list_items') window.asked = (window.asked || []).concat(args.query.search);
        if (cmd === 'list_items' && args.query.search === 'p') {
          await gate;
          window.answers.push('p');
        } else if (cmd === 'list_items') window.answers.push(args.query.search);
        return base.call(JorvaMock, cmd, args);
      };
    });
    await page.keyboard.press('Control+k');
    await page.waitForSelector('.pal-wrap:not(.out) .pal-input:focus');
    await page.keyboard.type('p');
    await page.waitForFunction(() => (window.asked || []).includes('p'));
    await page.keyboard.type('o');
    await page.waitForFunction(() => window.answers.includes('po'));
    await settled(page);
    assert.deepEqual((await shown(page)).pics, want.slice(0, 12));
    // the slow answer for "p" arrives afterwards and is dropped
    await page.evaluate(() => window.releaseP());
    await page.waitForFunction(() => window.answers.includes('p'));
    // past the mock's 20 ms answer delay (page timers fire in order), then two frames
    await page.evaluate(() => new Promise((r) => setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(r)), 50)));
    assert.deepEqual((await shown(page)).pics, want.slice(0, 12));
    assert.deepEqual(await page.evaluate(() => window.answers), ['po', 'p']);
    assert.deepEqual(errors, []);
  });

  test('the theme command follows the theme in force; the palette in dark', async () => {
    const { page, errors } = await openGallery(h, { colorScheme: 'dark' });
    await page.keyboard.press('Control+k');
    let s = await typeQuery(page, '>mode');
    assert.deepEqual(s.rows, ['Switch to light mode']);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
    await page.keyboard.press('Control+k');
    s = await typeQuery(page, '>mode');
    assert.deepEqual(s.rows, ['Switch to dark mode']);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.evaluate(() => setTheme('system'));
    await page.keyboard.press('Control+k');
    await typeQuery(page, 'e');
    await page.waitForTimeout(400);
    await shot(page, 'palette-search-dark');
    // a press outside the dialog closes it
    await page.mouse.click(20, 700);
    assert.equal(await page.evaluate(() => Palette.isOpen), false);
    assert.deepEqual(errors, []);
  });
});
