// A field typed in when the window closes, against the mock with real keys on
// a stopped clock: the close the shell awaits (__zelvoBeforeClose) leaves the
// field as a click elsewhere would, so what was typed is stored: a title in
// the breadcrumb (a collection's, a tag's) or on a whiteboard, a font size in
// the whiteboard's context bar, a tag typed in the viewer, a workspace's or a
// tag's name in Settings.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { boardPoint, openBoardDoc, storedDoc } from './lib/board-page.mjs';
import { openGallery, startPage } from './lib/browser.mjs';
import { clickCentre, until, waitAtRest } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Runs a step of the page's that waits for the mock: the clock moves until it is done.
async function settled(page, step, arg) {
  await page.evaluate(([s, a]) => {
    window.__stepDone = false;
    Promise.resolve((0, eval)(s)(a)).finally(() => { window.__stepDone = true; });
  }, [String(step), arg]);
  await until(page, () => window.__stepDone);
}
// What the mock holds, read on the stopped clock.
const read = (page, cmd, args = {}) => settled(page, ([c, a]) => JorvaMock.call(c, a).then((v) => { window.__read = v; }), [cmd, args])
  .then(() => page.evaluate(() => window.__read));

// open: brings the field up and clicks it; typed: what is typed in it
// ('Typed' if not said); stored: what is stored after.
const CASES = [
  {
    what: 'the open collection\'s title',
    open: async (page) => {
      await settled(page, () => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
      await clickCentre(page, '#tabs .crumb-cur');
    },
    stored: async (page) => (await read(page, 'list_collections')).find((c) => c.id === 1).name,
  },
  {
    what: 'the open tag\'s title',
    open: async (page) => {
      const name = await page.evaluate(() => S.tags[0].name);
      await settled(page, (n) => setView({ kind: 'tag', name: n }), name);
      await clickCentre(page, '#tabs .crumb-cur');
    },
    stored: async (page) => (await read(page, 'list_tags')).map((t) => t.name).filter((n) => n === 'Typed').join(),
  },
  {
    what: 'the whiteboard\'s title',
    open: async (page) => {
      await openBoardDoc(page, [{ id: 'n', t: 'note', x: 0, y: 0, w: 200, h: 200, z: 1, text: '', color: '#fff1a8' }], { clock: true });
      await clickCentre(page, '.btitle');
    },
    stored: async (page) => (await read(page, 'list_boards')).find((b) => b.id === 1).name,
  },
  {
    what: 'a font size in the whiteboard\'s context bar',
    open: async (page) => {
      await openBoardDoc(page, [{ id: 's', t: 'shape', x: 0, y: 500, w: 200, h: 160, z: 1, text: 'S', shape: 'rect', fs: 16 }], { clock: true });
      const p = await boardPoint(page, 100, 580);
      await page.mouse.click(p.x, p.y);
      await clickCentre(page, '.bctx .bctx-fs');
    },
    typed: '40',
    stored: async (page) => String((await storedDoc(page))[0].fs),
  },
  {
    what: 'a tag in the viewer',
    open: async (page) => {
      await settled(page, () => Viewer.open(S.items, 1, (it) => Grid.tiles.get(it.id)));
      await until(page, () => !!document.querySelector('.viewer-panel [data-chip="+t"]'));
      await page.clock.runFor(1000);
      await waitAtRest(page, '.viewer-panel [data-chip="+t"]');
      await clickCentre(page, '.viewer-panel [data-chip="+t"]');
    },
    stored: async (page) => {
      const id = await page.evaluate(() => S.items[1].id);
      return (await read(page, 'get_item', { id })).tags.filter((t) => t === 'Typed').join();
    },
  },
  {
    what: 'a workspace\'s name in Settings',
    open: async (page) => {
      await settled(page, () => Settings.open('general'));
      await page.clock.runFor(1000);
      await waitAtRest(page, '.set-lib.current [data-act="rename"]');
      await clickCentre(page, '.set-lib.current [data-act="rename"]');
    },
    stored: async (page) => (await read(page, 'list_libraries')).find((l) => l.current).name,
  },
  {
    what: 'a tag\'s name in Settings',
    open: async (page) => {
      await settled(page, () => Settings.open('tags'));
      await page.clock.runFor(1000);
      await waitAtRest(page, '.set-tag[data-id="1"] [data-act="rename"]');
      await clickCentre(page, '.set-tag[data-id="1"] [data-act="rename"]');
    },
    stored: async (page) => (await read(page, 'list_tags')).map((t) => t.name).filter((n) => n === 'Typed').join(),
  },
];

describe('the window closed while a name is typed in place', () => {
  for (const c of CASES) {
    test(`${c.what}: what was typed is stored`, async () => {
      const { page, context, errors } = await openGallery(h, { clock: true });
      await until(page, () => S.tags.length);
      await c.open(page);
      await page.keyboard.press('Control+a');
      await page.keyboard.type(c.typed || 'Typed');
      await settled(page, () => window.__zelvoBeforeClose());
      assert.equal(await c.stored(page), c.typed || 'Typed');
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});
