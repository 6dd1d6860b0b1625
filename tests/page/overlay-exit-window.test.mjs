// Real clicks (xdotool) in the real window right after an overlay was closed:
// the click acts on the tab it was aimed at, not on the overlay still on its
// way out (the viewer's picture flying back, a dialog or the palette fading).
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { drawn, importSamples, missing, pause, run, screenPoint, until, windowForSuite, xdo } from './lib/window-app.mjs';

const TAB = '#segments [data-sec="collections"]';

// Each overlay: how it opens, the xdotool words that close it, and whether it
// is gone.
const OVERLAYS = [
  {
    what: 'the viewer, closed by Escape',
    open: async (s) => {
      const [x, y] = await screenPoint(s, '.tile');
      xdo('mousemove', x, y, 'click', 1);
      await until(s, 'Viewer.isOpen && !Viewer.flying', 10_000);
      await drawn(s, "document.querySelector('#viewer')");
    },
    close: async () => ['key', 'Escape'],
    gone: "document.querySelector('#viewer').hidden",
  },
  {
    what: 'the viewer, closed by its × button',
    open: (s) => OVERLAYS[0].open(s),
    close: async (s) => ['mousemove', ...await screenPoint(s, '#viewer [data-va="close"]'), 'click', 1],
    gone: "document.querySelector('#viewer').hidden",
  },
  {
    what: 'a dialog, closed by Escape',
    open: async (s) => {
      await run(s, "settle(askText({ title: 'Name' })); return true;");
      await until(s, "document.activeElement === document.querySelector('#modal .dialog-field')", 10_000);
      await drawn(s, "document.querySelector('#modal')");
    },
    close: async () => ['key', 'Escape'],
    gone: "document.querySelector('#modal').hidden",
  },
  {
    what: 'the palette, closed by Escape',
    open: async (s) => {
      xdo('key', 'ctrl+k');
      await until(s, "!!Palette.el && document.activeElement === Palette.input", 10_000);
      await drawn(s, 'Palette.el');
    },
    close: async () => ['key', 'Escape'],
    gone: "!document.querySelector('.pal-wrap')",
  },
];

describe('a click right after an overlay closed, in the real window', { skip: missing }, () => {
  const app = windowForSuite();
  before(() => importSamples(app, 'pics', ['empty-1.jpg', 'empty-2.jpg']));

  for (const o of OVERLAYS) {
    test(`${o.what}: the Collections tab takes the click`, async () => {
      const { s } = app;
      await run(s, "await setView({ kind: 'all' }); return true;");
      await until(s, "S.view.kind === 'all' && document.querySelectorAll('.tile').length === 2");
      await drawn(s, "document.querySelector('#view')");
      await o.open(s);
      // What the last press landed on, for the message when the click goes astray.
      await run(s, `window.__pressed = null;
        if (!window.__pressWatched) {
          window.__pressWatched = true;
          document.addEventListener('pointerdown', (e) => {
            window.__pressed = e.target.closest('.seg') ? 'the tab' : (e.target.id || e.target.className || e.target.tagName);
          }, true);
        }
        return true;`);
      const [x, y] = await screenPoint(s, TAB);
      // The close and the click in one go, as a quick hand does them.
      xdo(...await o.close(s), 'mousemove', x, y, 'click', 1);
      await until(s, o.gone, 10_000);
      await until(s, "S.view.kind === 'collections'", 5000).catch(() => {});
      assert.deepEqual(await s.eval('[S.view.kind, window.__pressed]'), ['collections', 'the tab']);
      // Past the double-click time, so the next test's first click is a first.
      await pause(600);
    });
  }
});
