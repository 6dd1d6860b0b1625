// Tiles dragged onto shelf folders in Chromium, on the mock: the pile, the
// folder growing under it, the drop with its gulp, toast and refreshed count;
// a 5 px move is a click, 6 px a drag; the create card asks for a name; a
// drop outside the shelf changes nothing; no drag in the Trash. The pile's
// size and the auto-scroll speed as tables.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';
import { loadSections } from './lib/sections.mjs';
import { restOn } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Every note shown from now on, as its text when it came: a note leaves by
// itself after a few seconds, which a busy machine can outlast between steps.
const recordNotes = (page) => page.evaluate(() => {
  window.__notes = [];
  new MutationObserver((list) => {
    for (const m of list) for (const n of m.addedNodes) if (n.classList && n.classList.contains('note')) window.__notes.push(n.innerText);
  }).observe(document.querySelector('#toasts'), { childList: true });
});
const notes = (page) => page.evaluate(() => window.__notes);
// The box's centre once it is at rest: tiles and shelf cards enter moving.
const center = async (page, sel) => {
  await page.waitForFunction((s) => document.querySelector(s).getAnimations().every((a) => a.playState === 'finished'), sel);
  const b = await (await page.$(sel)).boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
};
const members = (page, id) => page.evaluate((c) => JorvaMock.call('list_items', { query: { view: 'collection', collectionId: c } })
  .then((l) => l.map((it) => it.id)), id);

describe('tile drag', () => {
  test('a selection dragged onto a folder: pile, growing folder, gulp, toast, count; the click after it is ignored', async () => {
    const { page, errors } = await openGallery(h);
    await recordNotes(page);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    const folder = await page.evaluate(() => S.collections.find((c) => c.name === 'Concepts'));
    const before = await members(page, folder.id);
    await page.evaluate((list) => list.forEach((id) => toggleSelect(id)), [ids[1], ids[3], ids[4]]);
    const from = await center(page, `.tile[data-id="${ids[3]}"]`);
    const to = await center(page, `.shelf [data-col="${folder.id}"]`);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 30, from.y - 30, { steps: 3 });
    await page.mouse.move(to.x, to.y, { steps: 12 });
    // The folder grows in a transition: its size is read once that has ended.
    await page.waitForFunction(() => {
      const t = document.querySelector('.drop-target');
      return t && t.getAnimations().every((a) => a.playState === 'finished');
    });
    const mid = await page.evaluate(() => ({
      body: document.body.classList.contains('dragging-tiles'),
      srcs: [...document.querySelectorAll('.tile.dragging-src')].map((t) => t.dataset.id).sort(),
      cards: document.querySelectorAll('.live-stack .ls-card').length,
      badge: document.querySelector('.live-stack .n') && document.querySelector('.live-stack .n').textContent,
      target: document.querySelector('.drop-target') && document.querySelector('.drop-target').dataset.col,
      scale: new DOMMatrix(getComputedStyle(document.querySelector('.drop-target')).transform).a,
    }));
    assert.deepEqual({ ...mid, scale: undefined }, {
      body: true, srcs: [ids[1], ids[3], ids[4]].sort(), cards: 3, badge: '3', target: String(folder.id), scale: undefined,
    });
    assert.ok(Math.abs(mid.scale - 1.06) < 0.01, `the folder grows to 1.06 (${mid.scale})`);
    await shot(page, 'tile-drag-over-folder');
    await page.mouse.up();
    // the release's click does not open or select the tile under it
    assert.equal(await page.evaluate(() => document.querySelector('.shelf .dropped') !== null), true);
    await page.waitForFunction(() => window.__notes.length);
    const [note] = await notes(page);
    // The pointer rests on the note, as a user's does on the way to its button.
    await restOn(page, '#toasts .note:not(.out)');
    assert.match(note, /Added 3 saves to “Concepts”/);
    assert.match(note, /Open collection/);
    assert.equal(await page.evaluate(() => Viewer.isOpen), false);
    assert.deepEqual(await page.evaluate(() => [S.selected.size, document.body.classList.contains('dragging-tiles'),
      document.querySelectorAll('.dragging-src, .drop-target').length]), [0, false, 0]);
    const after = await members(page, folder.id);
    assert.deepEqual(after.slice().sort(), [...new Set([...before, ids[1], ids[3], ids[4]])].sort());
    // after the bounce the folder's count is read again
    await page.waitForFunction(([id, n]) => S.collections.find((c) => c.id === id).count === n
      && document.querySelector(`.shelf [data-col="${id}"] .fc-count`).textContent === n + ' saves', [folder.id, after.length]);
    assert.equal(await page.evaluate(() => ColHistory.ids()[0]), folder.id);
    // Open collection goes there
    await page.click('#toasts .note:not(.out) button:has-text("Open collection")');
    await page.waitForFunction((id) => S.view.kind === 'collection' && S.view.id === id, folder.id);
    assert.deepEqual(errors, []);
  });

  test('5 px is a click, 6 px a drag whose click is ignored; an unselected tile drags alone; a drop off the shelf changes nothing', async () => {
    const { page, errors } = await openGallery(h);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    // 5 px: the click opens the viewer as usual
    let p = await center(page, `.tile[data-id="${ids[0]}"]`);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 3, p.y + 4);
    assert.equal(await page.evaluate(() => !!document.querySelector('.live-stack')), false);
    await page.mouse.up();
    await page.waitForFunction(() => Viewer.isOpen);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Viewer.isOpen && !Viewer.busy);
    await page.waitForTimeout(600);
    // 6 px: a drag; released where it began (not on the shelf): the pile flies home, nothing changes
    await page.evaluate((id) => toggleSelect(id), ids[5]);
    await page.waitForTimeout(400);
    p = await center(page, `.tile[data-id="${ids[2]}"]`);
    // On a busy machine the viewer's flight home may still cover the grid.
    await page.waitForFunction(([x, y, id]) => {
      const tile = document.elementFromPoint(x, y)?.closest('.tile');
      return tile && tile.dataset.id === id;
    }, [p.x, p.y, ids[2]]);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 6, p.y);
    const st = await page.evaluate(() => ({
      active: TileDrag.s && TileDrag.s.active, ids: TileDrag.s && TileDrag.s.ids,
      cards: document.querySelectorAll('.live-stack .ls-card').length, badge: document.querySelector('.live-stack .n'),
    }));
    assert.deepEqual(st, { active: true, ids: [ids[2]], cards: 1, badge: null });
    await page.mouse.up();
    await page.waitForTimeout(100);
    assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, [...S.selected], S.counts.all]), [false, [ids[5]], ids.length]);
    await page.waitForFunction(() => !document.querySelector('.live-stack') && !document.querySelector('.dragging-src'));
    // the gap between two folders is no target
    const a = await (await page.$('.shelf [data-col]')).boundingBox();
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(a.x - 9, a.y + a.height / 2, { steps: 8 });
    assert.equal(await page.evaluate(() => document.querySelectorAll('.drop-target').length), 0);
    await page.mouse.up();
    await page.waitForTimeout(600);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#toasts .note:not(.out)').length), 0);
    assert.deepEqual(errors, []);
  });

  test('a drop still lands when the shelf was drawn again during the drag', async () => {
    const { page, errors } = await openGallery(h);
    await recordNotes(page);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    const folder = await page.evaluate(() => S.collections.find((c) => c.name === 'Concepts'));
    const from = await center(page, `.tile[data-id="${ids[6]}"]`);
    const to = await center(page, `.shelf [data-col="${folder.id}"]`);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 10 });
    await page.waitForFunction((id) => TileDrag.s && TileDrag.s.target && TileDrag.s.target.dataset.col === String(id), folder.id);
    // A list arriving now redraws the shelf: the card under the pointer is a new element.
    await page.evaluate(() => { Grid.shelfHtml = null; Grid.renderShelf(); });
    assert.equal(await page.evaluate(() => TileDrag.s.target.isConnected), false);
    await page.mouse.up();
    await page.waitForFunction(() => window.__notes.length);
    assert.match((await notes(page)).join('\n'), /Added 1 save to “Concepts”/);
    assert.ok((await members(page, folder.id)).includes(ids[6]));
    assert.deepEqual(errors, []);
  });

  test('onto "Create collection": asks for the name, creates it and adds; a cancelled name adds nothing; no drag in the Trash', async () => {
    const { page, errors } = await openGallery(h);
    await recordNotes(page);
    const ids = await page.evaluate(() => S.items.map((it) => it.id));
    const drag = async (id, sel) => {
      const from = await center(page, `.tile[data-id="${id}"]`);
      const to = await center(page, sel);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 10 });
      await page.waitForTimeout(100);
      await page.mouse.up();
    };
    await drag(ids[7], '.shelf [data-new]');
    await page.waitForSelector('#modal:not([hidden]) input');
    const dlg = await page.evaluate(() => document.querySelector('#modal').innerText);
    assert.match(dlg, /Create collection/);
    assert.match(dlg, /1 save will be added to it\./);
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => S.collections.length), 2);
    await drag(ids[7], '.shelf [data-new]');
    await page.waitForSelector('#modal:not([hidden]):not(.closing) input:focus');
    await page.keyboard.type('Dragged in');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => S.collections.some((c) => c.name === 'Dragged in' && c.count === 1));
    const made = await page.evaluate(() => S.collections.find((c) => c.name === 'Dragged in').id);
    assert.deepEqual(await members(page, made), [ids[7]]);
    assert.match((await notes(page)).join('\n'), /Added 1 save to “Dragged in”/);
    // a failed add: the error card, no success toast
    await page.evaluate(() => {
      JorvaMock.override('add_to_collection', () => { throw new Error('database is locked'); });
      // the toast sits over the grid's lower right corner
      for (const n of document.querySelectorAll('#toasts .note')) n.remove();
      window.__notes = [];
    });
    await drag(ids[1], `.shelf [data-col="${made}"]`);
    await page.waitForFunction(() => document.querySelector('#toasts .note.error'));
    assert.deepEqual((await notes(page)).filter((n) => /Added/.test(n)), []);
    // the Trash: no drag (once the pile of the failed add has gone)
    await page.waitForFunction(() => !document.querySelector('.live-stack') && TileDrag.s === null);
    await page.evaluate((id) => api.call('trash_items', { ids: [id] }), ids[9]);
    await page.evaluate(() => setView({ kind: 'trash' }));
    await page.waitForFunction((id) => S.view.kind === 'trash' && document.querySelector(`.tile[data-id="${id}"]`), ids[9]);
    const p = await center(page, `.tile[data-id="${ids[9]}"]`);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 40, p.y + 40, { steps: 4 });
    assert.deepEqual(await page.evaluate(() => [TileDrag.s, document.querySelectorAll('.live-stack').length]), [null, 0]);
    await page.mouse.up();
    assert.deepEqual(errors, []);
  });
});

describe('tile drag arithmetic', () => {
  const page = loadSections(['helpers', 'tile-drag']);
  const tileDragSize = page.get('tileDragSize');
  const tileDragSpeed = page.get('tileDragSpeed');
  test('the pile keeps the picture\'s proportion at 13,600 px²', () => {
    for (const [item, want] of [
      [{ width: 1000, height: 2000 }, { w: 95, h: 143 }],
      [{ width: 0, height: 0 }, { w: 135, h: 101 }],
      [null, { w: 135, h: 101 }],
      [{ width: 1000, height: 1000 }, { w: 117, h: 117 }],
      [{ width: 4000, height: 1000 }, { w: 151, h: 91 }],
    ]) assert.deepEqual({ ...tileDragSize(item) }, want, JSON.stringify(item));
  });
  test('auto-scroll speed across the zones, faster beyond the edge', () => {
    const r = { top: 0, bottom: 700 };
    for (const [y, compact, want] of [
      [400, false, 0], [154 + 80, false, 0], [154 + 40, false, -11], [154, false, -22], [100, false, -37],
      [70 + 40, true, -11], [700 - 80, false, 0], [700 - 40, false, 11], [700, false, 22], [740, false, 33],
    ]) assert.equal(tileDragSpeed(y, r, compact), want, `${y} ${compact}`);
  });
});
