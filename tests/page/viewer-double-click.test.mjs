// A double click in the viewer acts as one click does. On a button of the
// details panel the second click neither sends the action again (a second
// export dialog, the link opened twice) nor acts on the save the first
// click's answer brought into the panel (Move to Trash and Restore step on to
// the next save). On what closes the viewer, the second click does not land
// on the gallery the closing uncovers. Chromium against the mock, with a real
// pointer.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';
import { doubleClickAt } from './lib/stamped-clicks.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The viewer open on the first save of the view, its panel drawn and at
// rest, the commands the page sends recorded.
async function viewer(setup) {
  const r = await openGallery(h);
  if (setup) await r.page.evaluate(setup);
  await r.page.evaluate(() => {
    window.__calls = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
    Viewer.open(S.items, 0, (it) => Grid.tiles.get(it.id), Grid.lister());
  });
  await r.page.waitForFunction(() => Viewer.panelItem === Viewer.item && document.querySelector('.viewer-panel .vp'));
  await r.page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  return r;
}

const CASES = [
  { what: 'Download', button: '[data-act="download"]', cmd: 'export_items' },
  {
    what: 'Open link',
    button: '.vp-open',
    cmd: 'open_url',
    setup: async () => {
      await JorvaMock.call('update_item', { id: S.items[0].id, patch: { sourceUrl: 'https://example.com/a' } });
      await refreshAll();
    },
  },
  // These take the save out of the view: the panel shows the next one
  // before the second click comes.
  { what: 'Move to Trash', button: '[data-act="trash"]', cmd: 'trash_items', moves: true },
  {
    what: 'Restore, in the Trash',
    button: '[data-act="restore"]',
    cmd: 'restore_items',
    moves: true,
    setup: async () => {
      await JorvaMock.call('trash_items', { ids: S.items.slice(0, 3).map((it) => it.id) });
      await setView({ kind: 'trash' });
    },
  },
];

describe('a double click on a details panel button', () => {
  for (const c of CASES) {
    test(`on “${c.what}”: acts once, on the save it was pressed for`, async () => {
      const { page, context, errors } = await viewer(c.setup);
      const first = await page.evaluate(() => Viewer.item.id);
      const box = await page.locator(`.viewer-panel ${c.button}`).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      // The second press comes once the first click's work shows.
      await doubleClickAt(page, x, y, {
        between: async () => {
          await page.waitForFunction((cmd) => window.__calls.some((x) => x[0] === cmd), c.cmd);
          if (c.moves) {
            await page.waitForFunction((id) => Viewer.item && Viewer.item.id !== id && Viewer.panelItem === Viewer.item
              && !Viewer.removing.size, first);
          }
        },
      });
      await frames(page);
      await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
      const sent = await calls(page, c.cmd);
      assert.equal(sent.length, 1, `${c.cmd} sent once`);
      if (c.moves) assert.deepEqual(sent[0].ids, [first]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

// Where to double-click to close the viewer: over a gallery tile, so that a
// second click let through would open the viewer again on that tile; and the
// title of the view the gallery shows then.
const CLOSERS = [
  {
    what: 'the backdrop around the picture',
    at: () => {
      for (const t of document.querySelectorAll('#view .tile')) {
        const r = t.getBoundingClientRect();
        const x = r.left + r.width / 2;
        const y = r.top + r.height / 2;
        const el = document.elementFromPoint(x, y);
        if (el && /viewer-(stage|backdrop)/.test(el.className)) return [x, y, 'Gallery'];
      }
      return null;
    },
  },
  {
    what: 'a tag chip',
    ready: '.viewer-panel .vp-tag',
    at: () => {
      const chip = document.querySelector('.vp-tag .vp-chip-name');
      const r = chip.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      Viewer.el.style.visibility = 'hidden';
      const under = document.elementFromPoint(x, y);
      Viewer.el.style.visibility = '';
      return under && under.closest('#view .tile') ? [x, y, '#' + chip.dataset.tag] : null;
    },
  },
];

describe('a double click that closes the viewer', () => {
  for (const c of CLOSERS) {
    test(`on ${c.what}: it closes and stays closed`, async () => {
      const { page, context, errors } = await viewer(c.setup);
      if (c.ready) await page.waitForSelector(c.ready);
      const at = await page.evaluate(c.at);
      assert.ok(at, 'a gallery tile lies under the place double-clicked');
      await doubleClickAt(page, at[0], at[1]);
      await page.waitForFunction((want) => viewTitle() === want, at[2]);
      // The closing, and an opening the second click would start, played out.
      await frames(page);
      await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
      assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, Viewer.el.hidden]), [false, true]);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
