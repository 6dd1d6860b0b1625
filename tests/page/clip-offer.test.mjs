// The clipboard link card in Chromium, on the mock: when it is offered, what
// it shows (web text as text, pictures only from http(s)), the fallback
// preview, saving, and hiding by itself.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT, openGallery, shot, startPage } from './lib/browser.mjs';
import { until } from './lib/clock.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

const PNG = fs.readFileSync(path.join(ROOT, 'ui/assets/app-icons/blur.png'));

// The clipboard and the preview answers, and a record of the calls.
async function rig(page, { link, preview }) {
  await page.evaluate(({ link, preview }) => {
    window.__calls = [];
    window.__clip = link;
    JorvaMock.override('clipboard_link', () => { window.__calls.push('clipboard_link'); return window.__clip; });
    JorvaMock.override('link_preview', ({ url }) => {
      window.__calls.push('link_preview ' + url);
      if (!window.__preview) throw new Error('could not download the link');
      return window.__preview;
    });
    window.__preview = preview;
  }, { link, preview });
}
const card = (page) => page.evaluate(() => {
  const c = document.querySelector('.clip-offer:not(.out)');
  return c && {
    head: c.querySelector('.co-head').textContent,
    sub: c.querySelector('.co-sub').textContent,
    title: c.querySelector('.co-title').textContent,
    site: c.querySelector('.co-site').textContent,
    thumbNone: c.querySelector('.co-thumb').classList.contains('none'),
    imgs: [...c.querySelectorAll('img')].map((i) => i.getAttribute('src')),
    markup: c.querySelectorAll('.co-title *, .co-site span *').length,
    buttons: [...c.querySelectorAll('.co-actions button')].map((b) => b.textContent),
  };
});

describe('clipboard link card', () => {
  test('hostile page text stays text; only http(s) pictures are asked for', async () => {
    const { page, errors } = await openGallery(h);
    const asked = [];
    await page.route('**/*', (route) => {
      const u = route.request().url();
      if (u.startsWith('https://pics.example/')) {
        asked.push(u);
        return route.fulfill({ status: 200, contentType: 'image/png', body: PNG });
      }
      return route.continue();
    });
    await rig(page, {
      link: 'https://www.shop.example/p/1',
      preview: {
        title: '<img src=x onerror="window.__pwn=1">Lamp & "Shade"',
        site: '<b>shop</b>.example',
        image: 'https://pics.example/lamp.png',
        icon: 'file:///etc/passwd',
      },
    });
    await page.evaluate(() => ClipOffer.check());
    await page.waitForFunction(() => document.querySelector('.clip-offer img')?.complete);
    const c = await card(page);
    assert.deepEqual(c, {
      head: 'Save this link?',
      sub: 'You copied a link that isn’t in your gallery yet.',
      title: '<img src=x onerror="window.__pwn=1">Lamp & "Shade"',
      site: '<b>shop</b>.example',
      thumbNone: false,
      imgs: ['https://pics.example/lamp.png'],
      markup: 0,
      buttons: ['Dismiss', 'Save link'],
    });
    assert.deepEqual(asked, ['https://pics.example/lamp.png']);
    assert.equal(await page.evaluate(() => window.__pwn), undefined);
    assert.equal(await page.evaluate(() => localStorage.getItem('clip-offered')), 'https://www.shop.example/p/1');
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
    await shot(page, 'clip-offer-light');
    await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
    await shot(page, 'clip-offer-dark');

    // The picture the native preview fetched itself comes as a data: URL and
    // shows without a request.
    await page.evaluate(() => ClipOffer.hide());
    const data = 'data:image/png;base64,' + PNG.toString('base64');
    await page.evaluate((image) => ClipOffer.show('https://x.example/', { title: 'T', site: 'x.example', image, icon: null }), data);
    // The card hidden just before may still be leaving: read the new one.
    await page.waitForFunction(() => document.querySelector('.clip-offer:not(.out) .co-thumb img')?.complete);
    assert.deepEqual(await page.$eval('.clip-offer:not(.out) .co-thumb img', (i) => [i.getAttribute('src').slice(0, 30), i.naturalWidth]), [data.slice(0, 30), 192]);
    await page.evaluate(() => ClipOffer.hide());
    // Pictures of other kinds are never set; the thumbnail shows the link icon.
    for (const image of ['file:///home/me/secret.png', 'javascript:alert(1)', 'data:text/html;base64,PGI+', 'data:image/svg+xml,<svg/>',
      'jorva://localhost/thumb/1.jpg']) {
      await page.evaluate((image) => ClipOffer.show('https://x.example/', { title: 'T', site: 'x.example', image, icon: image }), image);
      const k = await card(page);
      assert.deepEqual([k.imgs, k.thumbNone], [[], true], image);
      await page.evaluate(() => ClipOffer.hide());
    }
    // A picture that does not load gives way to the link icon.
    await page.unroute('**/*');
    await page.route('https://pics.example/**', (r) => r.fulfill({ status: 404, body: '' }));
    await page.evaluate(() => ClipOffer.hide());
    await page.evaluate(() => ClipOffer.show('https://x.example/', { title: 'T', site: 'x.example', image: 'https://pics.example/gone.png', icon: 'https://pics.example/gone.ico' }));
    await page.waitForFunction(() => document.querySelector('.clip-offer:not(.out) .co-thumb.none') && !document.querySelector('.clip-offer:not(.out) img'));
    assert.deepEqual(errors, []);
  });

  test('the sub-line is pulled up 4 px under the head', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(() => ClipOffer.show('https://x.example/a', { title: 'T', site: 'x.example', image: null, icon: null }));
    const gap = await page.evaluate(() => {
      const c = document.querySelector('.clip-offer:not(.out)');
      const head = c.querySelector('.co-head');
      const sub = c.querySelector('.co-sub');
      // Laid-out places (the card's entrance scales its boxes); the text's
      // own top is the box's top plus its padding.
      return sub.offsetTop + parseFloat(getComputedStyle(sub).paddingTop) - (head.offsetTop + head.offsetHeight);
    });
    assert.equal(gap, -4);
    assert.deepEqual(errors, []);
  });

  test('offered once in a row; the fallback preview; the deck and a background window get nothing', async () => {
    // The clock runs freely while the page boots, then stands still so the
    // test moves it.
    const { page, errors } = await h.open({ clock: true, wait: false });
    await page.clock.resume();
    await page.waitForFunction(() => document.querySelector('#view > .scroller') && document.title !== 'zelvo');
    // No link on the clipboard while the clock runs freely: the page's own
    // first check, or one on focus, may come at any moment then, and a card it
    // showed would count its 20 s from before the clock stood still.
    await rig(page, { link: null, preview: null });
    // The clock stands still from before the check, so the card's 20 s are
    // counted on the test's clock alone, however slow the machine is.
    // A busy machine may pass the chosen moment before the call arrives; then
    // it picks a later one.
    for (let ahead = 500; ; ahead *= 2) {
      const at = await page.evaluate((ms) => Date.now() + ms, ahead);
      try { await page.clock.pauseAt(at); break; } catch (e) {
        if (!/past/.test(String(e)) || ahead > 16000) throw e;
      }
    }
    // A check still on its way reads the clipboard only when the clock moves.
    await page.evaluate(() => {
      window.__clip = 'https://www.Example.org:8080/boards/Blue%20chair.jpg?x=1';
      window.__calls = [];
      window.__check = ClipOffer.check();
    });
    for (let i = 0; i < 40 && !(await page.$('.clip-offer')); i++) await page.clock.runFor(25);
    await page.waitForSelector('.clip-offer');
    const c = await card(page);
    assert.deepEqual([c.title, c.site, c.thumbNone, c.imgs], ['Blue chair.jpg', 'example.org', true, []]);
    assert.deepEqual(await page.evaluate(() => window.__calls),
      ['clipboard_link', 'link_preview https://www.Example.org:8080/boards/Blue%20chair.jpg?x=1']);

    // It hides by itself after 20 s and is gone 260 ms later.
    await page.clock.runFor(18000);
    assert.ok(await page.$('.clip-offer:not(.out)'));
    // Step through the moment it goes: the card first wears "out", then leaves.
    let out = false;
    for (let i = 0; i < 30 && !out; i++) {
      await page.clock.runFor(100);
      out = !!(await page.$('.clip-offer.out'));
    }
    assert.ok(out);
    await page.clock.runFor(300);
    assert.equal(await page.$('.clip-offer'), null);

    // The same link is not offered again, until another one came in between.
    await page.clock.resume();
    await page.evaluate(() => { window.__calls = []; return ClipOffer.check(); });
    assert.deepEqual(await page.evaluate(() => window.__calls), ['clipboard_link']);
    await page.evaluate(() => { window.__clip = 'http://127.0.0.1:9/page'; return ClipOffer.check(); });
    assert.equal((await card(page)).site, '127.0.0.1');
    // The hidden card leaves on a timer of the page's; the next check waits
    // until it is gone, so a card found after it is the new one.
    const gone = () => page.waitForFunction(() => !document.querySelector('.clip-offer'));
    await page.evaluate(() => ClipOffer.hide());
    await gone();
    await page.evaluate(() => { window.__clip = 'https://www.Example.org:8080/boards/Blue%20chair.jpg?x=1'; return ClipOffer.check(); });
    assert.ok(await page.$('.clip-offer'));
    await page.evaluate(() => ClipOffer.hide());
    await gone();

    // No link, a link that cannot be parsed, the deck open, no focus: no card.
    await page.evaluate(() => { window.__clip = 'not a link'; return ClipOffer.check(); });
    assert.equal(await page.$('.clip-offer'), null);
    assert.equal(await page.evaluate(() => localStorage.getItem('clip-offered')), 'not a link');
    await page.evaluate(() => {
      window.__calls = [];
      window.__clip = 'https://deck.example/';
      // The deck counts as open while it has its element.
      if (typeof Rediscover !== 'undefined') Rediscover.el = document.createElement('div');
      else window.Rediscover = { isOpen: true };
      return ClipOffer.check();
    });
    await page.evaluate(() => {
      if ('el' in Rediscover) Rediscover.el = null;
      else Rediscover.isOpen = false;
      document.hasFocus = () => false;
      return ClipOffer.check();
    });
    assert.deepEqual(await page.evaluate(() => window.__calls), []);
    assert.equal(await page.evaluate(() => localStorage.getItem('clip-offered')), 'not a link');
    assert.deepEqual(errors, []);
  });

  test('a link whose preview comes after the deck was opened is not offered over the deck', async () => {
    const { page, context, errors } = await openGallery(h, { clock: true });
    await rig(page, { link: 'https://slow.example/chair', preview: { title: 'Chair', site: 'slow.example', image: null, icon: null } });
    await page.evaluate(() => {
      JorvaMock.hold('link_preview');
      settle(ClipOffer.check());
    });
    await until(page, () => JorvaMock.waiting('link_preview') === 1);
    await page.keyboard.press('Control+Shift+R');
    await until(page, () => Rediscover.isOpen && document.querySelector('.rd-card.top'));
    await page.evaluate(() => JorvaMock.release('link_preview'));
    await until(page, () => window.__calls.includes('link_preview https://slow.example/chair') && !ClipOffer.busy);
    await page.clock.runFor(500);
    assert.deepEqual(await page.evaluate(() => ({ card: !!document.querySelector('.clip-offer'), deck: Rediscover.isOpen })),
      { card: false, deck: true });
    // Not offered while unseen: the next check once the deck is closed offers it.
    await page.keyboard.press('Escape');
    await until(page, () => !Rediscover.isOpen);
    await page.evaluate(() => { settle(ClipOffer.check()); });
    await until(page, () => document.querySelector('.clip-offer'));
    assert.equal((await card(page)).title, 'Chair');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('"Save link" hides the card and downloads the link; focus runs a check', async () => {
    const { page, errors } = await openGallery(h);
    await rig(page, { link: 'https://example.net/a.png', preview: { title: '', site: 'example.net', image: null, icon: null } });
    await page.evaluate(() => {
      JorvaMock.override('import_url', ({ url }) => { window.__calls.push('import_url ' + url); return { added: [], duplicates: [], failed: [] }; });
      window.dispatchEvent(new Event('focus'));
    });
    await page.waitForSelector('.clip-offer');
    assert.equal((await card(page)).title, 'https://example.net/a.png');
    await page.click('.co-save');
    assert.equal(await page.evaluate(() => ClipOffer.el), null);
    await page.waitForFunction(() => !document.querySelector('.clip-offer'));
    await page.waitForFunction(() => window.__calls.includes('import_url https://example.net/a.png'));
    assert.deepEqual(errors, []);
  });
});
