// Imports on the page in Chromium against the mock: the add menu, links with
// their progress card, a paste with a non-Latin name, the batch card through a
// partial failure and through failed commands, drops on the window.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { noteCards, openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// A fresh gallery with a log of the commands the page sent.
async function gallery(opts) {
  const r = await openGallery(h, opts);
  await r.page.evaluate(() => {
    window.__calls = [];
    const call = JorvaMock.call.bind(JorvaMock);
    JorvaMock.call = (cmd, args) => { window.__calls.push([cmd, args]); return call(cmd, args); };
  });
  return r;
}
const calls = (page, cmd) => page.evaluate((c) => window.__calls.filter((x) => x[0] === c).map((x) => x[1]), cmd);
const cards = noteCards;
const waitCard = (page, title) => page.waitForFunction((t) => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')]
  .some((n) => n.textContent === t), title);

describe('the add menu', () => {
  test('Import files… and Add from link…; in a collection the import names it', async () => {
    const { page, context, errors } = await gallery();
    await page.click('#fab');
    assert.deepEqual(await page.$$eval('#menu .menu-label', (l) => l.map((x) => x.textContent)), ['Import files…', 'Add from link…']);
    await page.click('#menu .menu-item:nth-child(1)');
    await waitCard(page, 'Added 3 saves');
    assert.deepEqual(await calls(page, 'pick_and_import'), [{ collectionId: null }]);
    const [c] = await cards(page);
    assert.deepEqual({ ...c, title: undefined }, { title: undefined, sub: '3 saves', error: false, bar: false, actions: ['Undo'], thumbs: 2 });
    // The new tiles flash once the grid is drawn again.
    await page.waitForFunction(() => document.querySelectorAll('.tile.flash').length === 3);

    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await page.click('#fab');
    assert.equal(await page.textContent('#menu .menu-item:nth-child(1) .menu-label'), 'Import into “Concepts”…');
    await page.click('#menu .menu-item:nth-child(1)');
    await waitCard(page, 'Added 3 saves to “Concepts”');
    assert.deepEqual((await calls(page, 'pick_and_import')).at(-1), { collectionId: 1 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Undo on the result moves the added saves, not the duplicates, to Trash', async () => {
    const { page, context } = await gallery();
    const dupId = await page.evaluate(() => S.items[5].id);
    await page.evaluate((d) => JorvaMock.override('pick_and_import', async () => {
      const r = await JorvaMock.call('import_paths', { paths: [] });
      return { added: r.added.slice(0, 1), duplicates: [d], failed: [] };
    }), dupId);
    await page.evaluate(() => importFromDialog());
    const [c] = await cards(page);
    assert.equal(c.title, 'Added 1 save');
    assert.equal(c.sub, '1 save · 1 already saved');
    await page.click('#toasts .note-btn');
    await page.waitForFunction(() => window.__calls.some((x) => x[0] === 'trash_items'));
    const [{ ids }] = await calls(page, 'trash_items');
    assert.equal(ids.length, 1);
    assert.notEqual(ids[0], dupId);

    // Only duplicates: no picture, no Undo.
    await page.evaluate((d) => JorvaMock.override('pick_and_import', () => ({ added: [], duplicates: [d, d], failed: [] })), dupId);
    await page.evaluate(() => { document.querySelector('#toasts').textContent = ''; return importFromDialog(); });
    const [d] = await cards(page);
    assert.deepEqual(d, { title: 'Already in your gallery', sub: '2 saves', error: false, bar: false, actions: [], thumbs: 0 });
    assert.equal(await page.$$eval('#toasts .note-tile', (l) => l.length), 0);
    await context.close();
  });
});

describe('links', () => {
  test('a link without a scheme gets https://; progress without a length stops short of 90 %', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_url', () => new Promise((r) => { window.__finish = r; })));
    await page.evaluate(() => { settle(importFromLink()); });
    await page.fill('.dialog-field', 'pics.example/photos/Sea%20view.png');
    await page.click('.dialog-btn.primary');
    await waitCard(page, 'Downloading from link…');
    await page.waitForFunction(() => window.__finish);
    const [{ token }] = await calls(page, 'import_url');
    assert.deepEqual(await calls(page, 'import_url'), [{ url: 'https://pics.example/photos/Sea%20view.png', collectionId: null, token }]);
    let [c] = await cards(page);
    assert.equal(c.sub, 'Sea view.png');
    const width = () => page.$eval('#toasts .note-bar i', (i) => i.style.width);
    await page.evaluate((t) => JorvaMock.emit('link-progress', { done: 400 * 1024, total: null, token: t }), token);
    assert.equal(await width(), '50%');
    [c] = await cards(page);
    assert.equal(c.sub, '410 KB');
    await page.evaluate((t) => JorvaMock.emit('link-progress', { done: 1e9, total: null, token: t }), token);
    assert.equal(await width(), '90%');
    await page.evaluate((t) => JorvaMock.emit('link-progress', { done: 1500000, total: 3000000, token: t }), token);
    [c] = await cards(page);
    assert.equal(c.sub, '1.5 MB of 3.0 MB');
    assert.equal(await width(), '50%');
    await page.evaluate(() => window.__finish({ added: [], duplicates: [], failed: ['this page has no image to save'] }));
    await waitCard(page, 'Couldn’t find an image at this link');
    [c] = await cards(page);
    assert.equal(c.error, true);
    assert.equal((await cards(page)).length, 1, 'the download card is gone');
    await context.close();
  });

  test('a link that cannot be downloaded says so, with its address', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_url', ({ url }) => ({
      added: [], duplicates: [], failed: [`could not download the link (${url}: SSL certificate problem: self-signed certificate)`],
    })));
    const press = async (sel) => {
      const b = await page.locator(sel).boundingBox();
      await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    };
    await press('#fab');
    await page.waitForSelector('#menu .menu-item:nth-child(2)');
    await press('#menu .menu-item:nth-child(2)');
    await page.waitForSelector('.dialog-field:focus');
    await page.keyboard.type('https://host.example/pic.jpg');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#toasts .note.error:not(.out)');
    const [c] = await cards(page);
    assert.deepEqual({ title: c.title, sub: c.sub, error: c.error }, {
      title: 'Couldn’t download from this link',
      sub: 'https://host.example/pic.jpg · The site didn’t allow it, or the page no longer exists. Save the image to your computer first, then add the file.',
      error: true,
    });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a pasted link that cannot be downloaded says so, with its address', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => JorvaMock.setClipboard('https://pictures.invalid/sea.jpg'));
    await page.keyboard.press('Control+v');
    await page.waitForSelector('#toasts .note.error:not(.out)');
    const [c] = await cards(page);
    assert.deepEqual({ title: c.title, sub: c.sub }, {
      title: 'You’re offline',
      sub: 'https://pictures.invalid/sea.jpg · zelvo needs an internet connection to download from a link. Connect and try again.',
    });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Undo on the download card trashes what the download then adds', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_url', () => new Promise((r) => { window.__finish = r; })));
    const done = page.evaluate(() => downloadLink('https://pics.example/a.png'));
    await page.waitForFunction(() => window.__finish);
    await page.click('#toasts .note-btn');
    await page.evaluate(async () => {
      const r = await JorvaMock.call('import_paths', { paths: [] });
      window.__finish({ added: r.added.slice(0, 1), duplicates: [], failed: [] });
    });
    await done;
    const [{ ids }] = await calls(page, 'trash_items');
    assert.equal(ids.length, 1);
    assert.deepEqual(await cards(page), []);
    await context.close();
  });

  test('the download card closes when its progress cannot be listened to', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => { JorvaMock.on = () => Promise.reject(new Error('event bridge gone')); });
    await page.evaluate(() => downloadLink('https://pics.example/a.png').catch(() => {}));
    await page.waitForTimeout(400);
    assert.deepEqual(await cards(page), []);
    await context.close();
  });

  test('a download card shows a hostile link name as text', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_url', () => new Promise(() => {})));
    await page.evaluate(() => { downloadLink('https://x.example/%3Cimg%20src%3Dx%20onerror%3D%22window.__pwned%3D1%22%3E'); });
    await waitCard(page, 'Downloading from link…');
    assert.equal((await cards(page))[0].sub, '<img src=x onerror="window.__pwned=1">');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await context.close();
  });
});

// The collection an import was started in, deleted before the import
// answers: the saves are kept in the gallery and the card says where they are.
describe('a collection deleted during its import', () => {
  for (const [how, cmd, start] of [
    ['Import into “Concepts”…', 'pick_and_import', async (page) => {
      await page.click('#fab');
      await page.click('#menu .menu-item:nth-child(1)');
    }],
    ['Add from link…', 'import_url', async (page) => {
      await page.click('#fab');
      await page.click('#menu .menu-item:nth-child(2)');
      await page.waitForSelector('.dialog-field');
      await page.keyboard.type('pics.example/cat.png');
      await page.keyboard.press('Enter');
    }],
    ['Ctrl+V', 'paste_clipboard', (page) => page.keyboard.press('Control+v')],
  ]) {
    test(`${how}: the saves stay in the gallery and the card says the collection was deleted`, async () => {
      const { page, context, errors } = await gallery();
      await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
      await page.waitForFunction(() => S.view.kind === 'collection' && !document.querySelector('.loading'));
      await page.evaluate((c) => JorvaMock.hold(c), cmd);
      await start(page);
      await page.waitForFunction((c) => JorvaMock.waiting(c) === 1, cmd);
      await page.evaluate(() => JorvaMock.call('delete_collection', { id: 1 }));
      await page.evaluate((c) => JorvaMock.release(c), cmd);
      await page.waitForFunction(() => [...document.querySelectorAll('#toasts .note:not(.out) .note-title')].some((n) => n.textContent.startsWith('Added')));
      const [c] = await cards(page);
      assert.deepEqual({ title: c.title, sub: c.sub, error: c.error, actions: c.actions },
        { title: 'Added 3 saves', sub: 'The collection “Concepts” was deleted, so they’re in your gallery.', error: false, actions: ['Undo'] });
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe('paste', () => {
  // Dispatches a paste event that carries one picture file.
  const paste = (page, name, type) => page.evaluate(([n, t]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array([137, 80, 78, 71, 1, 2, 3])], n, { type: t }));
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, [name, type]);

  test('a picture with a non-Latin name is pasted without a title header', async () => {
    const { page, context, errors } = await gallery();
    await page.evaluate(() => {
      window.__raw = [];
      JorvaMock.override('import_bytes', async ({ bytes, headers }) => {
        window.__raw.push({ size: bytes.byteLength, headers });
        const r = await JorvaMock.call('import_paths', { paths: [] });
        return { added: r.added.slice(0, 1), duplicates: [], failed: [] };
      });
    });
    await paste(page, 'фото с пляжа.jpg', 'image/jpeg');
    await waitCard(page, 'Added 1 save');
    await paste(page, 'image.png', 'image/png');
    await page.waitForFunction(() => window.__raw.length === 2);
    await page.evaluate(() => setView({ kind: 'collection', id: 2, name: 'Web' }));
    await paste(page, 'Beach.jpeg', 'image/jpeg');
    await page.waitForFunction(() => window.__raw.length === 3);
    assert.deepEqual(await page.evaluate(() => window.__raw), [
      { size: 7, headers: { 'x-ext': 'jpg' } },
      { size: 7, headers: { 'x-ext': 'png', 'x-title': 'Pasted image' } },
      { size: 7, headers: { 'x-ext': 'jpg', 'x-title': 'Beach', 'x-collection': '2' } },
    ]);
    assert.equal((await cards(page)).filter((c) => c.error).length, 0);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('Ctrl+V takes the native path; an empty clipboard says so', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => JorvaMock.override('paste_clipboard', () => { throw new Error('there is no image on the clipboard'); }));
    await page.evaluate(() => pasteFromClipboard());
    assert.deepEqual(await cards(page), [{ title: 'Nothing to paste', sub: 'Copy an image or a link first, then paste again.', error: false, bar: false, actions: [], thumbs: 0 }]);
    await context.close();
  });
});

describe('the batch card', () => {
  test('progress, then a partial failure in the same card', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => JorvaMock.override('import_paths', ({ paths }) => new Promise((resolve) => {
      window.__step = async (done) => JorvaMock.emit('import-progress', { done, total: paths.length });
      window.__finish = async () => {
        const r = await JorvaMock.call('pick_and_import', {});
        resolve({ added: r.added.slice(0, 2), duplicates: [S.items[3].id], failed: ['notes.pdf: unsupported type'] });
      };
    })));
    await page.evaluate(() => JorvaMock.emit('drag-drop', { paths: ['/p/a.jpg', '/p/b.jpg', '/p/c.jpg', '/p/notes.pdf'], position: { x: 400, y: 300 } }));
    await page.waitForFunction(() => window.__step);
    await page.evaluate(() => window.__step(0));
    assert.deepEqual(await cards(page), [{ title: 'Adding 4 saves…', sub: '0 of 4', error: false, bar: true, actions: [], thumbs: 0 }]);
    await page.evaluate(() => window.__step(1));
    assert.equal((await cards(page))[0].sub, '1 of 4');
    assert.equal(await page.$eval('#progress', (p) => p.className + ' ' + p.firstElementChild.style.width), 'progress on 25%');
    await shot(page, 'import-batch-card');
    await page.evaluate(() => window.__step(4));
    assert.equal(await page.$eval('#progress', (p) => p.classList.contains('on')), false);
    assert.equal((await cards(page))[0].title, 'Adding 4 saves…', 'the last event leaves the card for the result');
    await page.evaluate(() => window.__finish());
    await waitCard(page, 'Couldn’t add 1 of 4 files');
    const all = await cards(page);
    assert.deepEqual(all, [{
      title: 'Couldn’t add 1 of 4 files',
      sub: 'The other 3 were added. The rest isn’t a type zelvo can read.',
      error: true, bar: false, actions: ['Undo'], thumbs: 2,
    }]);
    await shot(page, 'import-result-card');
    await context.close();
  });

  test('a batch the page did not start ends with its own last event', async () => {
    const { page, context } = await gallery();
    // As when the import is started from outside the page (a test's own
    // command, for one): the events come with no page flow waiting.
    await page.evaluate(() => {
      JorvaMock.emit('import-progress', { done: 0, total: 4 });
      JorvaMock.emit('import-progress', { done: 3, total: 4 });
    });
    assert.deepEqual((await cards(page)).map((c) => [c.title, c.sub]), [['Adding 4 saves…', '3 of 4']]);
    await page.evaluate(() => JorvaMock.emit('import-progress', { done: 4, total: 4 }));
    await page.waitForFunction(() => !document.querySelector('#toasts .note:not(.out)'));
    assert.equal(await page.$eval('#progress', (p) => p.classList.contains('on')), false);
    // The next batch of the page's own gets a card of its own again.
    await page.evaluate(() => JorvaMock.override('pick_and_import', async (args) => {
      JorvaMock.override('pick_and_import', null);
      JorvaMock.emit('import-progress', { done: 1, total: 3 });
      JorvaMock.emit('import-progress', { done: 3, total: 3 });
      return JorvaMock.call('pick_and_import', args);
    }));
    await page.evaluate(() => importFromDialog());
    await waitCard(page, 'Added 3 saves');
    assert.deepEqual((await cards(page)).map((c) => c.title), ['Added 3 saves']);
    await context.close();
  });

  // Each row: how the import ends after its progress events.
  const endings = [
    ['the import command fails', { cmd: 'import_paths', fail: true }, 'Couldn’t add these saves'],
    ['the board refuses the pictures', { cmd: 'add_to_board', fail: true, board: true }, 'Added 3 saves'],
  ];
  for (const [name, o, title] of endings) {
    test('no card waits forever when ' + name, async () => {
      const { page, context } = await gallery();
      if (o.board) await page.evaluate(() => setView({ kind: 'board', id: 1, name: 'Spring campaign' }));
      await page.evaluate(({ cmd, board }) => {
        if (!board) {
          JorvaMock.override('import_paths', async () => {
            JorvaMock.emit('import-progress', { done: 0, total: 3 });
            JorvaMock.emit('import-progress', { done: 1, total: 3 });
            throw new Error('permission denied (os error 13)');
          });
        } else {
          const orig = (args) => JorvaMock.call('pick_and_import', args);
          JorvaMock.override('import_paths', async (args) => {
            JorvaMock.emit('import-progress', { done: 0, total: 3 });
            JorvaMock.emit('import-progress', { done: 1, total: 3 });
            return orig(args);
          });
          JorvaMock.override(cmd, () => { throw new Error('database is locked'); });
        }
      }, o);
      await page.evaluate(() => importPaths(['/p/a.jpg', '/p/b.jpg', '/p/c.jpg']).catch(() => {}));
      const list = await cards(page);
      assert.ok(!list.some((c) => c.bar), JSON.stringify(list));
      assert.ok(!list.some((c) => c.title.startsWith('Adding')), JSON.stringify(list));
      assert.equal(await page.$eval('#progress', (p) => p.classList.contains('on')), false);
      if (o.board) {
        assert.ok(list.some((c) => c.title === 'Couldn’t add to “Spring campaign”'), JSON.stringify(list));
        assert.ok(list.some((c) => c.title === title), JSON.stringify(list));
        assert.equal(await page.evaluate(() => S.view.kind), 'board');
      } else {
        assert.deepEqual(list.map((c) => c.title), ['zelvo can’t access that folder']);
      }
      await context.close();
    });
  }

  test('an import in the Trash shows All afterwards', async () => {
    const { page, context } = await gallery();
    await page.evaluate(() => setView({ kind: 'trash' }));
    await page.evaluate(() => importFromDialog());
    assert.equal(await page.evaluate(() => S.view.kind), 'all');
    await context.close();
  });
});

describe('drops on the window', () => {
  test('the overlay names the place, the drop imports every path, a leave hides it', async () => {
    const { page, context } = await gallery();
    const emit = (name, payload) => page.evaluate(([n, p]) => JorvaMock.emit(n, p), [name, payload]);
    await emit('drag-enter', { paths: ['/p/a.jpg', '/p/b.PNG', '/p/c.heic', '/p/d.pdf'], position: { x: 500, y: 300 } });
    assert.equal(await page.$eval('#drop', (d) => d.classList.contains('on')), true);
    assert.equal(await page.textContent('#drop-target'), 'Gallery');
    // Three pictures and a PDF: a pile of three blank cards counting 3.
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.live-stack .ls-card').length,
      (document.querySelector('.live-stack .n') || {}).textContent]), [3, '3']);
    await page.waitForTimeout(500);
    await shot(page, 'import-drop-overlay');
    await emit('drag-leave', { paths: [], position: { x: 0, y: 0 } });
    assert.equal(await page.$eval('#drop', (d) => d.classList.contains('on')), false);
    await page.waitForFunction(() => !document.querySelector('.live-stack'));

    await page.evaluate(() => setView({ kind: 'collection', id: 1, name: 'Concepts' }));
    await emit('drag-enter', { paths: ['/p/a.jpg'], position: { x: 500, y: 300 } });
    assert.equal(await page.textContent('#drop-target'), 'Concepts');
    await emit('drag-over', { paths: ['/p/a.jpg'], position: { x: 520, y: 310 } });
    await emit('drag-drop', { paths: ['/p/a.jpg', '/p/d.pdf'], position: { x: 520, y: 310 } });
    assert.equal(await page.$eval('#drop', (d) => d.classList.contains('on')), false);
    await page.waitForFunction(() => window.__calls.some((x) => x[0] === 'import_paths'));
    assert.deepEqual(await calls(page, 'import_paths'), [{ paths: ['/p/a.jpg', '/p/d.pdf'], collectionId: 1 }]);
    assert.equal(page.url().endsWith('/index.html'), true);
    await context.close();
  });

  // What a drop without files does, by what the drag carries.
  const sources = [
    [{ url: 'https://pics.example/big.jpg', data: true, preview: null }, 'import_url'],
    [{ url: null, data: true, preview: null }, 'import_drag_image'],
    [{ url: null, data: false, preview: null }, null],
  ];
  for (const [src, cmd] of sources) {
    test('a drop without files and ' + JSON.stringify(src), async () => {
      const { page, context } = await gallery();
      await page.evaluate((s) => {
        JorvaMock.override('drag_source', () => s);
        JorvaMock.override('import_drag_image', () => JorvaMock.call('pick_and_import', {}));
      }, src);
      await page.evaluate(() => JorvaMock.emit('drag-drop', { paths: [], position: { x: 10, y: 10 } }));
      if (cmd) {
        await page.waitForFunction((c) => window.__calls.some((x) => x[0] === c), cmd);
        if (cmd === 'import_url') assert.equal((await calls(page, cmd))[0].url, src.url);
      } else {
        await waitCard(page, 'Nothing to add');
        const [c] = await cards(page);
        assert.equal(c.error, true);
      }
      await context.close();
    });
  }
});
