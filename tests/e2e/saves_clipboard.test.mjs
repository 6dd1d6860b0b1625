// The general clipboard through the real window: copy_text and copy_image put
// a link and a save's picture on the GTK clipboard, and the clipboard readers
// (clipboard_link, paste_clipboard) get them back.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { appForSuite } from './lib/suite.mjs';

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
      const canvas = document.createElement('canvas');
      canvas.width = 40; canvas.height = 30;
      const g = canvas.getContext('2d');
      g.fillStyle = '#20c040'; g.fillRect(0, 0, 40, 30);
      g.fillStyle = '#c02040'; g.fillRect(0, 0, 20, 15);
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const first = await window.__ZELVO__.invokeRaw('import_bytes', bytes, { 'x-ext': 'png', 'x-title': 'Original' });
      const id = first.added[0].id;
      await window.__ZELVO__.invoke('trash_items', { ids: [id] });
      const copied = await window.__ZELVO__.invoke('copy_image', { id });
      const pasted = await window.__ZELVO__.invoke('paste_clipboard', { collectionId: null });
      const pixel = async (item, x, y) => {
        const img = new Image();
        img.crossOrigin = 'anonymous';
        await new Promise((resolve, reject) => {
          img.onload = resolve;
          img.onerror = () => reject('the original did not load');
          img.src = 'jorva://localhost/orig/' + item.id + '.' + item.ext;
        });
        const c = document.createElement('canvas');
        c.width = img.naturalWidth; c.height = img.naturalHeight;
        const g2 = c.getContext('2d');
        g2.drawImage(img, 0, 0);
        return Array.from(g2.getImageData(x, y, 1, 1).data);
      };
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
});
