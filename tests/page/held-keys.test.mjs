// A held key, as Chromium sees it: Playwright's keyboard.down on a key that
// is already down sends a keydown with repeat set, as the X server's
// auto-repeat does. A dialog, menu or picker acts only on presses that began
// after it appeared, and a key that trashes, deletes or creates acts once
// per press however long it is held.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { showPage } from './lib/settings-page.mjs';
import { clickSteady } from './lib/steady.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Ahead of the page's own listeners: the repeats the page was sent. And the
// dialog on screen, not leaving: its title.
const INIT = () => {
  window.__repeats = 0;
  window.addEventListener('keydown', (e) => { if (e.repeat) window.__repeats += 1; }, true);
  window.__dialog = () => {
    const m = document.querySelector('#modal');
    return !m.hidden && !m.classList.contains('closing') && m.querySelector('.dialog-title')?.textContent;
  };
};
const open = async () => {
  const r = await openGallery(h, { init: INIT });
  await r.page.evaluate(() => {
    window.__calls = {};
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => {
      window.__calls[cmd] = (window.__calls[cmd] || 0) + 1;
      return call(cmd, args);
    };
  });
  return r;
};
const calls = (page, cmd) => page.evaluate((c) => window.__calls[c] || 0, cmd);

// Presses `key` and keeps it down: once `shown` holds in the page, the
// repeats come, then the key comes up. The page must have been sent them.
async function hold(page, key, shown, repeats = 3) {
  const mods = key.split('+');
  const last = mods.pop();
  const before = await page.evaluate(() => window.__repeats);
  for (const m of mods) await page.keyboard.down(m);
  await page.keyboard.down(last);
  if (shown) await page.waitForFunction(shown);
  for (let i = 0; i < repeats; i++) await page.keyboard.down(last);
  await page.keyboard.up(last);
  for (const m of mods.reverse()) await page.keyboard.up(m);
  assert.equal(await page.evaluate(() => window.__repeats) - before, repeats, 'the page was sent the repeats');
}

const liveCount = (page) => page.evaluate(async () => (await JorvaMock.call('counts')).trash);

describe('a held key never answers what its own press opened', () => {
  // Each place where a press opens a dialog, a menu or a picker: how it is
  // opened, the key held, what shows it is there, what it left alone, and
  // what a new press then does.
  const CASES = [
    {
      name: 'Ctrl+K, "empty trash", Enter held: "Empty Trash?" stays and the Trash keeps its saves',
      setup: async (page) => {
        await page.evaluate(async () => {
          await JorvaMock.call('trash_items', { ids: S.items.slice(0, 2).map((it) => it.id) });
          await refreshAll();
        });
        await page.keyboard.press('Control+k');
        await page.waitForSelector('.pal-wrap .pal-input:focus');
        await page.keyboard.type('empty trash');
        await page.waitForFunction(() => Palette.el && !Palette.timer && Palette.drawn === Palette.seq
          && document.querySelector('.pal-body .on')?.textContent.includes('Empty Trash'));
      },
      key: 'Enter',
      shown: () => __dialog() === 'Empty Trash?',
      kept: async (page) => assert.equal(await liveCount(page), 2),
      answered: async (page) => page.waitForFunction(async () => (await JorvaMock.call('counts')).trash === 0),
    },
    {
      name: 'Settings › Workspaces, Enter held on another workspace’s Delete: the question stays and the workspace too',
      setup: async (page) => {
        await showPage(page, 'general');
        await page.focus('.set-lib:has-text("Photo gallery") [data-act="delete"]');
      },
      key: 'Enter',
      shown: () => __dialog() === 'Delete “Photo gallery”?',
      kept: async (page) => assert.equal(await calls(page, 'delete_library'), 0),
      answered: async (page) => page.waitForFunction(() => document.querySelectorAll('.set-lib').length === 1),
    },
    {
      name: 'the viewer panel’s "Delete forever", Enter held: the save stays',
      setup: async (page) => {
        await page.evaluate(async () => {
          await JorvaMock.call('trash_items', { ids: [S.items[0].id] });
          await setView({ kind: 'trash' });
          Viewer.open(S.items, 0);
        });
        await page.waitForSelector('.viewer-panel .vp-act[data-act="delete"]');
        await page.focus('.viewer-panel .vp-act[data-act="delete"]');
      },
      key: 'Enter',
      shown: () => __dialog() === 'Delete 1 save forever?',
      kept: async (page) => assert.equal(await calls(page, 'delete_forever'), 0),
      answered: async (page) => page.waitForFunction(async () => (await JorvaMock.call('counts')).trash === 0),
    },
    {
      name: 'the deck, ArrowUp held: the collection picker keeps its first row marked, and Enter files there',
      setup: async (page) => {
        await page.click('#btn-explore');
        await page.waitForSelector('.rd');
      },
      key: 'ArrowUp',
      shown: () => Rediscover.picker && document.querySelectorAll('.rd-picker .rd-row').length > 1,
      kept: async (page) => assert.equal(await page.evaluate(() => Rediscover.picker.hi), 0),
      answer: 'Enter',
      answered: async (page) => page.waitForFunction(() => window.__calls.add_to_collection === 1 && !Rediscover.picker),
    },
    {
      name: 'the + button, Enter held: its menu stays open',
      setup: async (page) => page.focus('#fab'),
      key: 'Enter',
      shown: () => !document.querySelector('#menu').hidden,
      kept: async (page) => assert.equal(await page.evaluate(() => !document.querySelector('#menu').hidden), true),
      answered: null,
    },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const { page, context, errors } = await open();
      await c.setup(page);
      await hold(page, c.key, c.shown);
      await c.kept(page);
      assert.ok(await page.evaluate(c.shown), 'still open');
      if (c.answered) {
        await page.keyboard.press(c.answer || c.key);
        await c.answered(page);
      }
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('a held key that trashes or creates acts once', () => {
  test('Backspace held over a selection whose trashing is slow moves it to Trash once', async () => {
    const { page, context, errors } = await open();
    await page.evaluate(() => { for (const it of S.items.slice(0, 2)) toggleSelect(it.id); JorvaMock.hold('trash_items'); });
    await hold(page, 'Backspace', () => JorvaMock.waiting('trash_items') === 1);
    await page.evaluate(() => JorvaMock.release('trash_items'));
    await page.waitForFunction(() => S.counts.trash === 2 && !S.selected.size);
    assert.equal(await calls(page, 'trash_items'), 1);
    assert.deepEqual(errors, []);
    await context.close();
  });


  test('Ctrl+Backspace held in the viewer moves one save to Trash, and the viewer shows the next', async () => {
    const { page, context, errors } = await open();
    const ids = await page.evaluate(() => S.items.slice(0, 3).map((it) => it.id));
    await page.evaluate(() => openFromGrid(S.items[0].id));
    await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
    // The repeats come once the first save is gone and the next one shows.
    await page.evaluate((id) => { window.__next = id; }, ids[1]);
    await hold(page, 'Control+Backspace', () => Viewer.item && Viewer.item.id === window.__next && !Viewer.busy);
    await page.waitForFunction(() => !Viewer.busy && Viewer.list === S.items);
    assert.equal(await calls(page, 'trash_items'), 1);
    assert.equal(await liveCount(page), 1);
    assert.equal(await page.evaluate(() => Viewer.item.id), ids[1]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

// Text typed into the field of the name dialog Ctrl+N opens.
const typedInNewDialog = (text) => async (page) => {
  await page.keyboard.press('Control+n');
  await page.waitForSelector('#modal .dialog-field:focus');
  await page.keyboard.type(text);
};

describe('a held key that steps, zooms or types goes on', () => {
  const CASES = [
    {
      name: 'Ctrl+- held over the gallery: one column more for each repeat',
      setup: (page) => page.evaluate(() => setColumns(3)),
      key: 'Control+-',
      read: () => S.cols,
      want: 7,
    },
    {
      name: 'Backspace held in a dialog’s field, pressed after it opened: one letter less for each repeat',
      setup: typedInNewDialog('abcdef'),
      key: 'Backspace',
      read: () => document.querySelector('#modal .dialog-field').value,
      want: 'ab',
    },
    {
      name: 'Space held in a dialog’s field: one space for the press and each repeat',
      setup: typedInNewDialog('a'),
      key: 'Space',
      read: () => document.querySelector('#modal .dialog-field').value,
      want: 'a    ',
    },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const { page, context, errors } = await open();
      await c.setup(page);
      await hold(page, c.key, null);
      assert.equal(await page.evaluate(c.read), c.want);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('a held Space or Enter on a control acts once', () => {
  // Controls that act on a key of their own: reached with Tab, the key held,
  // and how many times the control then changed (it must be once).
  const CASES = [
    { name: 'Settings › Sounds, Space held on "Play sounds": one flip, stored', key: 'Space' },
    { name: 'Settings › Sounds, Enter held on "Play sounds": one flip, stored', key: 'Enter' },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const { page, context, errors } = await open();
      await showPage(page, 'sounds');
      // From the sheet's own list, as a person would get there.
      await clickSteady(page, '.set-nav-row[data-page="sounds"]');
      await page.evaluate(() => {
        window.__flips = 0;
        new MutationObserver(() => { window.__flips += 1; })
          .observe(document.querySelector('.set-switch'), { attributeFilter: ['aria-checked'] });
      });
      assert.equal(await page.evaluate(() => Sound.on), true);
      for (let i = 0; i < 30 && !await page.evaluate(() => document.activeElement?.matches('.set-switch')); i++) {
        await page.keyboard.press('Tab');
      }
      assert.ok(await page.evaluate(() => document.activeElement.matches('.set-switch')), 'Tab reaches the switch');
      await hold(page, c.key, null, 5);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      assert.equal(await page.evaluate(() => window.__flips), 1);
      assert.deepEqual(await page.evaluate(() => [Sound.on, localStorage.getItem('sound-fx')]), [false, '0']);
      assert.equal(await page.getAttribute('.set-switch', 'aria-checked'), 'false');
      // A new press flips it back.
      await page.keyboard.press(c.key);
      assert.equal(await page.evaluate(() => localStorage.getItem('sound-fx')), '1');
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
