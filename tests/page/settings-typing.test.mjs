// Names being typed in the settings sheet while an earlier change's reload
// lands: the field stays with its text and caret, the keys after it go into
// it, and only the whole name is saved.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { showPage } from './lib/settings-page.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Two frames: whatever the landed answer redraws is on screen by then.
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const field = (page) => page.evaluate(() => {
  const f = document.activeElement;
  return f && f.classList.contains('set-rename') ? { value: f.value, caret: f.selectionStart, row: f.closest('[data-id]').dataset.id } : null;
});

// Every rename sent from now on, as [command, id, name].
const recordCalls = (page) => page.evaluate(() => {
  window.__calls = [];
  const call = JorvaMock.call.bind(JorvaMock);
  JorvaMock.call = (cmd, args) => {
    if (/^(rename|delete)_/.test(cmd)) window.__calls.push([cmd, args.id, args.name]);
    return call(cmd, args);
  };
});

describe('a reload during a rename in settings', () => {
  test('workspaces: the refresh after one rename keeps the next one being typed', async () => {
    const { page, errors } = await openGallery(h);
    await recordCalls(page);
    await showPage(page, 'general');
    await page.evaluate(() => JorvaMock.hold('list_libraries'));
    await page.click('.set-lib.current [data-act="rename"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('Moodboards');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => JorvaMock.waiting('list_libraries') === 1);

    await page.click('.set-lib:not(.current) [data-act="rename"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('Trav');
    await page.keyboard.press('ArrowLeft');
    await page.evaluate(() => JorvaMock.release('list_libraries'));
    await page.waitForFunction(() => S.libraries.some((l) => l.name === 'Moodboards'));
    await frames(page);
    assert.deepEqual(await field(page), { value: 'Trav', caret: 3, row: 'photos' });
    await page.keyboard.press('End');
    await page.keyboard.type('els');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__calls.length === 2 && !document.querySelector('.set-rename')
      && document.querySelector('.set-lib[data-id="photos"] .set-lib-label')?.textContent === 'Travels');
    assert.deepEqual(await page.evaluate(() => window.__calls), [['rename_library', 'default', 'Moodboards'], ['rename_library', 'photos', 'Travels']]);
    assert.equal(await page.textContent('.set-lib.current .set-lib-label'), 'Moodboards');
    assert.deepEqual(errors, []);
  });

  test('tags: the list read again after a delete keeps the rename being typed', async () => {
    const { page, errors } = await openGallery(h, {
      init: `window.__mockReady = (m) => {
        let tags = [1, 2, 3].map((id) => ({ id, name: 't' + id, count: 4 - id, usedAt: 0 }));
        m.override('list_tags', () => tags);
        m.override('delete_tag', ({ id }) => { tags = tags.filter((t) => t.id !== id); });
        m.override('rename_tag', ({ id, name }) => { tags.find((t) => t.id === id).name = name; });
      };`,
    });
    await showPage(page, 'tags');
    await recordCalls(page);
    await page.evaluate(() => JorvaMock.hold('delete_tag'));
    await page.click('.set-tag[data-id="1"] [data-act="delete"]');
    await page.click('#modal .dialog-btn.confirm');
    await page.waitForFunction(() => JorvaMock.waiting('delete_tag') === 1 && document.querySelector('#modal').hidden);

    await page.click('.set-tag[data-id="3"] [data-act="rename"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('Post');
    await page.keyboard.press('ArrowLeft');
    await page.evaluate(() => JorvaMock.release('delete_tag'));
    await page.waitForFunction(() => !Settings.tags.some((t) => t.id === 1));
    await frames(page);
    assert.deepEqual(await field(page), { value: 'Post', caret: 3, row: '3' });
    await page.keyboard.press('End');
    await page.keyboard.type('er');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__calls.length === 2
      && [...document.querySelectorAll('.set-tag-label')].map((l) => l.textContent).join() === 't2,Poster');
    assert.deepEqual(await page.evaluate(() => window.__calls), [['delete_tag', 1, undefined], ['rename_tag', 3, 'Poster']]);
    assert.deepEqual(errors, []);
  });
});
