// An overlay on its way out takes no press and no key: a click on a tab, or
// its shortcut, right after the viewer, a dialog, the palette or a sheet was
// closed acts, even while the overlay's exit (its flight back, its fade) still
// runs. Against the mock on a stopped clock, with real keys and a real
// pointer; the exit is held where it is, as a loaded machine holds it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPage } from './lib/browser.mjs';
import { clickCentre, until } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Each overlay: how it opens, how it is closed, and the element that leaves.
const OVERLAYS = [
  {
    what: 'the viewer, closed by Escape (its picture flying back to the tile)',
    open: (page) => clickCentre(page, '.tile >> nth=1'),
    opened: () => Viewer.isOpen,
    close: (page) => page.keyboard.press('Escape'),
    leaving: '#viewer',
  },
  {
    what: 'the viewer, closed by its × button',
    open: (page) => clickCentre(page, '.tile >> nth=1'),
    opened: () => Viewer.isOpen,
    close: (page) => clickCentre(page, '#viewer [data-va="close"]'),
    leaving: '#viewer',
  },
  {
    what: 'a dialog, closed by Escape',
    open: (page) => page.evaluate(() => { settle(askText({ title: 'Name' })); }),
    opened: () => document.activeElement === document.querySelector('#modal .dialog-field'),
    close: (page) => page.keyboard.press('Escape'),
    leaving: '#modal',
  },
  {
    what: 'a dialog, closed by Cancel',
    open: (page) => page.evaluate(() => { settle(askConfirm({ title: 'Delete?' })); }),
    opened: () => !!document.querySelector('#modal .dialog-btn.cancel'),
    close: (page) => clickCentre(page, '#modal .dialog-btn.cancel'),
    leaving: '#modal',
  },
  {
    what: 'the palette, closed by Escape',
    open: (page) => page.keyboard.press('Control+k'),
    opened: () => !!Palette.el,
    close: (page) => page.keyboard.press('Escape'),
    leaving: '.pal-wrap',
  },
  {
    what: 'Settings, closed by Escape',
    open: (page) => page.evaluate(() => { settle(Settings.open('general')); }),
    opened: () => !!Settings.el,
    close: (page) => page.keyboard.press('Escape'),
    leaving: '.set-backdrop',
  },
  {
    what: 'Rediscover, closed by Escape',
    open: (page) => page.keyboard.press('Control+Shift+R'),
    opened: () => Rediscover.isOpen && !!document.querySelector('.rd'),
    close: (page) => page.keyboard.press('Escape'),
    leaving: '.rd',
  },
];

// Opens overlay `o` on a fresh page, closes it and holds its exit where it
// is: its timers wait on the stopped clock and its animations are held, those
// the close starts from their first frame (they run on the real clock, and an
// exit that ended before the test looked would leave nothing to get past).
async function closedLeaving(o) {
  const r = await h.open({ clock: true, wait: false });
  const { page } = r;
  await until(page, () => S.view.kind === 'all' && document.querySelectorAll('.tile').length > 0);
  await o.open(page);
  await until(page, o.opened);
  await page.evaluate(() => {
    const animate = Element.prototype.animate;
    window.__animate = animate;
    Element.prototype.animate = function (...args) {
      const a = animate.apply(this, args);
      a.pause();
      return a;
    };
  });
  await o.close(page);
  const held = await page.evaluate((sel) => {
    Element.prototype.animate = window.__animate;
    const el = document.querySelector(sel);
    if (!el) return false;
    for (const a of el.getAnimations({ subtree: true })) a.pause();
    return el.isConnected && !el.hidden;
  }, o.leaving);
  assert.equal(held, true, 'the overlay is still on its way out');
  return r;
}

const inCollections = () => S.view.kind === 'collections' && document.body.classList.contains('cf-mode');

describe('a click or a key right after an overlay closed', () => {
  for (const o of OVERLAYS) {
    test(`${o.what}: the Collections tab takes the click`, async () => {
      const { page, context, errors } = await closedLeaving(o);
      await clickCentre(page, '#segments [data-sec="collections"]');
      await until(page, inCollections);
      assert.deepEqual(errors, []);
      await context.close();
    });

    test(`${o.what}: Ctrl+2 opens Collections`, async () => {
      const { page, context, errors } = await closedLeaving(o);
      await page.keyboard.press('Control+2');
      await until(page, inCollections);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
