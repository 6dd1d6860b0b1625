// Importing through the real window: a picture sent as a raw body by the page,
// its thumbnail shown through jorva://, and a dropped folder with its
// import-progress events.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { PICTURE } from './lib/page-pictures.mjs';
import { appForSuite } from './lib/suite.mjs';

describe('imports in the window', () => {
  const { home, s } = appForSuite();

  test('import_bytes stores a pasted picture and its thumbnail loads through jorva://', async () => {
    const got = await s.run(`
      const canvas = document.createElement('canvas');
      canvas.width = 96; canvas.height = 64;
      const g = canvas.getContext('2d');
      g.fillStyle = '#3366cc'; g.fillRect(0, 0, 96, 64);
      g.fillStyle = '#ff0000'; g.fillRect(0, 0, 48, 32);
      const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const first = await window.__ZELVO__.invokeRaw('import_bytes', bytes, { 'x-ext': 'png', 'x-title': 'From the window' });
      const again = await window.__ZELVO__.invokeRaw('import_bytes', bytes, {});
      const item = first.added[0];
${PICTURE}
      const thumb = await picture('jorva://localhost/thumb/' + item.id + '.' + item.thumbExt);
      const corner = thumb.at(5, 5);
      // Key order is read here: the WebDriver answer does not keep it.
      return { first, keys: Object.keys(first), again, size: thumb.size, corner };`);
    assert.equal(got.ok, true, got.error);
    const { first, keys, again, size, corner } = got.value;
    assert.equal(first.added.length, 1);
    assert.deepEqual(first.duplicates, []);
    assert.deepEqual(first.failed, []);
    const item = first.added[0];
    assert.deepEqual(keys, ['added', 'duplicates', 'failed']);
    assert.equal(item.title, 'From the window');
    assert.deepEqual([item.ext, item.thumbExt, item.width, item.height], ['png', 'jpg', 96, 64]);
    assert.deepEqual(item.palette.slice(0, 2), ['#3366cc', '#ff0000']);
    assert.deepEqual(again.duplicates, [item.id]);
    assert.deepEqual(size, [96, 64]);
    // Red, give or take the JPEG encoding.
    assert.ok(corner[0] > 200 && corner[1] < 60 && corner[2] < 60, `corner ${corner}`);
  });

  test('import_paths walks a folder and sends import-progress before each file and at the end', async () => {
    const folder = path.join(home.root, 'drop');
    fs.mkdirSync(folder, { recursive: true });
    // Two tiny pictures written by the test: a 1 x 1 GIF and a 2 x 1 BMP.
    fs.writeFileSync(path.join(folder, 'b.gif'), Buffer.from('R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=', 'base64'));
    const bmp = Buffer.alloc(62);
    bmp.write('BM', 0); bmp.writeUInt32LE(62, 2); bmp.writeUInt32LE(54, 10); bmp.writeUInt32LE(40, 14);
    bmp.writeInt32LE(2, 18); bmp.writeInt32LE(1, 22); bmp.writeUInt16LE(1, 26); bmp.writeUInt16LE(24, 28);
    bmp.writeUInt32LE(8, 34); bmp.fill(0x80, 54);
    fs.writeFileSync(path.join(folder, 'A.bmp'), bmp);
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'not a picture');
    const got = await s.run(`
      const seen = [];
      const unlisten = await window.__ZELVO__.listen('import-progress', (e) => seen.push(e.payload));
      const result = await window.__ZELVO__.invoke('import_paths', { paths: [args[0], args[0] + '/notes.txt'] });
      for (let i = 0; i < 100 && seen.length < 3; i++) await new Promise((r) => setTimeout(r, 10));
      unlisten();
      return { result, seen };`, folder);
    assert.equal(got.ok, true, got.error);
    const { result, seen } = got.value;
    assert.deepEqual(result.added.map((i) => [i.title, i.ext]), [['A', 'bmp'], ['b', 'gif']]);
    assert.deepEqual(result.failed, ['notes.txt: unsupported type']);
    assert.deepEqual(seen, [{ done: 0, total: 2 }, { done: 1, total: 2 }, { done: 2, total: 2 }]);
  });
});
