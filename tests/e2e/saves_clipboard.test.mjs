// The general clipboard through the real window: copy_text and copy_image put
// a link and a save's picture on the GTK clipboard, and the clipboard readers
// (clipboard_link, paste_clipboard) get them back.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PICTURE, QUARTERED } from './lib/page-pictures.mjs';
import { appForSuite } from './lib/suite.mjs';

// Page code: the RGBA of one pixel of a save's original (x < 0 counts from the right).
const PIXEL = `${PICTURE}
      const pixel = async (item, x, y) => (await picture('jorva://localhost/orig/' + item.id + '.' + item.ext)).at(x, y);`;

describe('clipboard round trip in the window', () => {
  const { s } = appForSuite();

  test('copy_text puts a link on the clipboard that clipboard_link reads back', async () => {
    const got = await s.run(`
      const link = 'https://example.test/from-copy-text?x=1';
      const copied = await window.__ZELVO__.invoke('copy_text', { text: '  ' + link + '  ' });
      const read = await window.__ZELVO__.invoke('clipboard_link');
      return { copied, read };`);
    assert.equal(got.ok, true, got.error);
    assert.equal(got.value.copied, null);
    assert.equal(got.value.read, 'https://example.test/from-copy-text?x=1');
  });

  test("copy_image puts a save's picture on the clipboard and paste_clipboard saves the same pixels", async () => {
    const got = await s.run(`
${QUARTERED}
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const first = await window.__ZELVO__.invokeRaw('import_bytes', bytes, { 'x-ext': 'png', 'x-title': 'Original' });
      const id = first.added[0].id;
      await window.__ZELVO__.invoke('trash_items', { ids: [id] });
      const copied = await window.__ZELVO__.invoke('copy_image', { id });
      const pasted = await window.__ZELVO__.invoke('paste_clipboard', { collectionId: null });
${PIXEL}
      const item = pasted.added[0];
      return { copied, pasted, corner: await pixel(item, 2, 2), far: await pixel(item, 35, 25) };`);
    assert.equal(got.ok, true, got.error);
    const { copied, pasted, corner, far } = got.value;
    assert.equal(copied, null);
    assert.deepEqual(pasted.failed, []);
    assert.equal(pasted.added.length, 1);
    const item = pasted.added[0];
    assert.equal(item.title, 'Pasted image');
    assert.deepEqual([item.ext, item.width, item.height], ['png', 40, 30]);
    assert.deepEqual(corner, [0xc0, 0x20, 0x40, 255]);
    assert.deepEqual(far, [0x20, 0xc0, 0x40, 255]);
  });

  // A picture from the web saved as photo.jpg that is really PNG, and a phone
  // photo whose EXIF tag turns it: both are copied as the program shows them.
  test('copy_image reads the format from the bytes and turns a photo upright', async () => {
    const got = await s.run(`
${QUARTERED}
      // One blue pixel in the far corner: other bytes than the picture of the test before.
      g.fillStyle = '#2040c0'; g.fillRect(39, 29, 1, 1);
      const bytesOf = async (type) => new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, type, 0.95))).arrayBuffer());
      const png = await bytesOf('image/png');
      // An APP1 segment right after the JPEG's start: EXIF, big-endian, one
      // entry: orientation (0x0112) = 6, a quarter turn clockwise to be seen.
      const jpeg = await bytesOf('image/jpeg');
      const exif = [0x45, 0x78, 0x69, 0x66, 0, 0, 0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8,
                    0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
      const turned = new Uint8Array([0xff, 0xd8, 0xff, 0xe1, 0, exif.length + 2, ...exif, ...jpeg.subarray(2)]);
${PIXEL}
      const results = [];
      for (const [bytes, ext, title] of [[png, 'jpg', 'web picture'], [turned, 'jpg', 'phone photo']]) {
        const saved = await window.__ZELVO__.invokeRaw('import_bytes', bytes, { 'x-ext': ext, 'x-title': title });
        const id = saved.added[0].id;
        const copied = await window.__ZELVO__.invoke('copy_image', { id }).then(() => 'copied', (e) => String(e.message || e));
        const pasted = await window.__ZELVO__.invoke('paste_clipboard', { collectionId: null });
        const item = pasted.added[0] || pasted.duplicates[0];
        const red = await pixel(item, -3, 2);
        results.push({ title, stored: saved.added[0].ext, copied, size: [item.width, item.height], topRight: red });
      }
      return results;`);
    assert.equal(got.ok, true, got.error);
    const [web, phone] = got.value;
    assert.deepEqual([web.stored, web.copied, web.size], ['jpg', 'copied', [40, 30]]);
    assert.deepEqual(web.topRight, [0x20, 0xc0, 0x40, 255]);
    // Turned a quarter clockwise: 30 wide, 40 high, the red corner top right.
    assert.deepEqual([phone.copied, phone.size], ['copied', [30, 40]]);
    const [r, gr, b] = phone.topRight;
    assert.ok(r > 150 && gr < 90 && b < 110, `top right is ${phone.topRight}`);
  });
});
