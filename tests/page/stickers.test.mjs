// The sticker picker of a whiteboard's card, in Chromium against the mock:
// picks (at most two, the oldest pushed out), search, categories, Escape,
// saving through set_board_stickers and a failed save.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
before(async () => {
  h = await startPage();
  ({ page, context } = await openGallery(h));
});
after(async () => {
  await context.close();
  await h.close();
});
beforeEach(async () => {
  await page.evaluate(async () => {
    document.querySelectorAll('.kb-sheet-wrap').forEach((w) => w.remove());
    JorvaMock.override('set_board_stickers', null);
    await JorvaMock.call('set_board_stickers', { id: 1, stickers: [] });
    await refreshMeta();
  });
});

const open = (stickers) => page.evaluate((st) => {
  const b = S.boards.find((x) => x.id === 1);
  chooseStickers(st ? { ...b, stickers: st } : b);
}, stickers);

const state = () => page.evaluate(() => {
  const s = document.querySelector('.st-sheet');
  if (!s) return null;
  return {
    chips: [...s.querySelectorAll('.st-chip')].map((c) => c.dataset.rm),
    slots: s.querySelectorAll('.st-slot').length,
    marked: [...new Set([...s.querySelectorAll('.st-emoji.on')].map((c) => c.dataset.e))],
    preview: [...s.querySelectorAll('.st-preview .fc-sticker')].map((c) => [c.textContent, c.className]),
    clearDisabled: s.querySelector('[data-act="clear"]').disabled,
    cat: [...s.querySelectorAll('.st-cats button')].findIndex((c) => c.classList.contains('on')),
  };
});

const cellClick = (e) => page.locator(`.st-grid .st-emoji[data-e="${e}"]`).first().click();
const stored = () => page.evaluate(async () => (await JorvaMock.call('list_boards')).find((b) => b.id === 1).stickers);

describe('sticker picker', () => {
  test('opens with the first two of three stored stickers, the card preview showing them', async () => {
    await open(['😀', '🐀', '🍅']);
    const s = await state();
    assert.deepEqual(s.chips, ['😀', '🐀']);
    assert.deepEqual(s.marked.sort(), ['😀', '🐀'].sort());
    assert.deepEqual(s.preview.map((p) => p[0]), ['😀', '🐀']);
    assert.equal(s.clearDisabled, false);
    assert.equal(s.cat, 0);
    assert.equal(await page.locator('.st-note').textContent(), 'Pick up to two emoji for “Spring campaign”.');
    await page.waitForFunction(() => document.activeElement === document.querySelector('.st-search input'));
  });

  test('a third pick pushes out the oldest; picking a picked one removes it; chips and "Remove stickers" remove', async () => {
    await open();
    assert.equal((await state()).clearDisabled, true);
    assert.equal((await state()).slots, 2);
    await cellClick('😀');
    await cellClick('🐀');
    await cellClick('🍅');
    assert.deepEqual((await state()).chips, ['🐀', '🍅']);
    await cellClick('🐀');
    let s = await state();
    assert.deepEqual(s.chips, ['🍅']);
    assert.deepEqual(s.marked, ['🍅']);
    assert.deepEqual(s.preview, [['🍅', 'fc-sticker s-one']]);
    await cellClick('😀');
    await page.locator('.st-chip[data-rm="🍅"]').click();
    assert.deepEqual((await state()).chips, ['😀']);
    await page.locator('[data-act="clear"]').click();
    s = await state();
    assert.deepEqual([s.chips, s.slots, s.clearDisabled, s.marked], [[], 2, true, []]);
  });

  test('search lists every row whose name holds the text, across categories, or says none match', async () => {
    await open();
    await page.locator('.st-search input').fill('flag');
    const titles = await page.$$eval('.st-grid .st-emoji', (cs) => cs.map((c) => c.title));
    assert.ok(titles.every((t) => t.includes('flag')));
    assert.ok(titles.includes('triangular flag on post'), 'the Travel row');
    assert.ok(titles.includes('triangular flag') && titles.includes('flag new zealand nz') && titles.includes('rainbow flag pride'));
    assert.equal(await page.locator('.st-grid .st-sec').count(), 0, 'one block, no sections');
    await page.locator('.st-search input').fill('  FLAG  ');
    assert.equal(await page.locator('.st-grid .st-emoji').count(), titles.length, 'trimmed and lower-cased');
    await page.locator('.st-search input').fill('zzqx');
    assert.equal(await page.locator('.st-grid').textContent(), 'No emoji match.');
  });

  test('a category button clears the search and scrolls its section to the top; scrolling marks the category', async () => {
    await open();
    await page.locator('.st-search input').fill('heart');
    await page.locator('.st-cats button[data-cat="4"]').click();
    assert.equal(await page.locator('.st-search input').inputValue(), '');
    await page.waitForFunction(() => {
      const g = document.querySelector('.st-grid');
      return Math.abs(g.scrollTop - g.querySelector('[data-sec="4"]').offsetTop) < 2;
    });
    await page.waitForFunction(() => document.querySelector('.st-cats button.on')?.dataset.cat === '4');
    await page.evaluate(() => {
      const g = document.querySelector('.st-grid');
      g.scrollTop = g.querySelector('[data-sec="2"]').offsetTop - 30;
    });
    await page.waitForFunction(() => document.querySelector('.st-cats button.on')?.dataset.cat === '2');
  });

  test('Escape clears the search first, then closes without saving; other key handlers never see it', async () => {
    await page.evaluate(() => {
      window.__esc = 0;
      window.__escL = (e) => { if (e.key === 'Escape') window.__esc++; };
      document.addEventListener('keydown', window.__escL);
    });
    await open();
    await cellClick('🍅');
    await page.locator('.st-search input').fill('cat');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.st-search input').inputValue(), '');
    assert.ok(await page.locator('.st-grid .st-sec').count() > 5, 'the full grid is back');
    assert.equal(await page.locator('.kb-sheet-wrap').count(), 1);
    await page.keyboard.press('Escape');
    // Leaving or, on a busy machine, already gone: no open sheet is left.
    assert.equal(await page.locator('.kb-sheet-wrap:not(.out)').count(), 0);
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    assert.deepEqual(await stored(), []);
    assert.equal(await page.evaluate(() => { document.removeEventListener('keydown', window.__escL); return window.__esc; }), 0);
  });

  test('a press on the backdrop or Cancel closes without saving', async () => {
    for (const how of ['backdrop', 'cancel']) {
      await open();
      await cellClick('🐀');
      if (how === 'backdrop') await page.mouse.click(8, 8);
      else await page.locator('[data-act="cancel"]').click();
      await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
      assert.deepEqual(await stored(), [], how);
    }
  });

  test('Save stores the picks, refreshes the lists and redraws the whiteboards page', async () => {
    await page.evaluate(() => setView({ kind: 'boards' }));
    await page.waitForSelector('.board-folder[data-board="1"]');
    await open();
    await cellClick('🍅');
    await page.locator('[data-act="save"]').click();
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    assert.deepEqual(await stored(), ['🍅']);
    assert.deepEqual(await page.evaluate(() => S.boards.find((b) => b.id === 1).stickers), ['🍅']);
    assert.deepEqual(await page.$$eval('.board-folder[data-board="1"] .fc-sticker', (s) => s.map((x) => [x.textContent, x.className])),
      [['🍅', 'fc-sticker s-one']]);
    // Nothing picked stores the empty list, and the card shows no sticker.
    await page.evaluate(() => chooseStickers(S.boards.find((b) => b.id === 1)));
    await page.locator('[data-act="clear"]').click();
    await page.locator('[data-act="save"]').click();
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    assert.deepEqual(await stored(), []);
    assert.equal(await page.locator('.board-folder[data-board="1"] .fc-sticker').count(), 0);
  });

  test('Save double-clicked while the first store is on its way stores once', async () => {
    await page.evaluate(() => {
      window.__stores = 0;
      const real = window.__realCall = api.call;
      api.call = (name, args) => {
        if (name === 'set_board_stickers') window.__stores++;
        return real(name, args);
      };
      JorvaMock.hold('set_board_stickers');
    });
    await open();
    await cellClick('🍅');
    await page.locator('[data-act="save"]').dblclick();
    await page.waitForFunction(() => JorvaMock.waiting('set_board_stickers') >= 1);
    await page.evaluate(() => JorvaMock.release('set_board_stickers'));
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    assert.deepEqual([await page.evaluate(() => window.__stores), await stored()], [1, ['🍅']]);
    await page.evaluate(() => { api.call = window.__realCall; });
  });

  test('"Stickers…" in a whiteboard card\'s menu opens the picker', async () => {
    await page.evaluate(() => setView({ kind: 'boards' }));
    await page.locator('.board-folder[data-board="1"]').click({ button: 'right' });
    await page.getByText('Stickers…').click();
    await page.waitForSelector('.st-sheet');
    assert.equal(await page.locator('.kb-head h2').textContent(), 'Stickers');
  });

  test('a failed save shows the error card and keeps the sheet open with its picks', async () => {
    await page.evaluate(() => JorvaMock.override('set_board_stickers', () => { throw new Error('database is locked'); }));
    await open();
    await cellClick('🐀');
    await page.locator('[data-act="save"]').click();
    await page.waitForFunction(() => [...document.querySelectorAll('#toasts .note-title')].some((t) => t.textContent === 'Couldn’t change the stickers'));
    const s = await state();
    assert.ok(s, 'still open');
    assert.deepEqual(s.chips, ['🐀']);
    assert.deepEqual(await stored(), []);
  });

  test('screenshots, light and dark', async () => {
    for (const scheme of ['light', 'dark']) {
      await page.evaluate((sch) => setTheme(sch), scheme);
      await open(['🌿', '🍋']);
      await page.waitForTimeout(450);
      await shot(page, `stickers-${scheme}`);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    }
  });
});
