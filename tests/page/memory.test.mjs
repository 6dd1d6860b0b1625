// Closed components let go of the library's listings, in Chromium against the
// mock. At 100,000 saves one listing is tens of megabytes of script heap, so a
// viewer, deck or settings sheet that keeps the list it was given holds a
// second library once the gallery has been listed again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openGallery, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

test('after the viewer, the deck and settings close, no save of an earlier listing stays reachable', async () => {
  const { page, context, errors } = await openGallery(h);
  const cdp = await context.newCDPSession(page);
  // Each listing's saves are fresh objects (the mock copies them), so a weak
  // reference to one tells whether anything still holds that listing.
  const watch = (expr) => page.evaluate((e) => {
    const it = (0, eval)(e);
    (window.__watched ||= []).push([e, new WeakRef(it)]);
  }, expr);

  // The viewer steps through the gallery's list; the last save is never shown.
  await watch('S.items[S.items.length - 1]');
  await page.evaluate(() => openFromGrid(S.items[0].id));
  // Open until its details panel has drawn the save, which follows a frame.
  await page.waitForFunction(() => Viewer.panelItem && Viewer.panelItem === Viewer.item);
  await page.evaluate(() => Viewer.close(true));

  // The deck from All takes the gallery's list as its queue; one card is kept
  // so the log holds a save too.
  await page.click('#btn-explore');
  await page.waitForSelector('.rd .rd-card');
  await watch('Rediscover.items[Rediscover.items.length - 1]');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => !Rediscover.busy && Rediscover.log.length === 1);
  await watch('Rediscover.log[0].it');
  await page.evaluate(() => Rediscover.close());

  // The settings Rediscover page lists every save for its status line.
  await page.evaluate(() => Settings.open('rediscover'));
  await page.waitForFunction(() => Settings.rdItems.length > 0);
  await watch('Settings.rdItems[Settings.rdItems.length - 1]');
  await page.evaluate(() => Settings.close());

  // The gallery is listed again, as after any change, and the closed deck
  // and settings sheet have faded out of the page.
  await page.evaluate(() => refreshAll());
  await page.waitForFunction(() => !document.querySelector('.rd, .set-backdrop'));
  await cdp.send('HeapProfiler.collectGarbage');
  const held = await page.evaluate(() => window.__watched.filter(([, ref]) => ref.deref() !== undefined).map(([e]) => e));
  assert.deepEqual(held, []);
  assert.deepEqual(errors, []);
  await context.close();
});
