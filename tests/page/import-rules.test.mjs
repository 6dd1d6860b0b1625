// The import section's pure rules in Node: made-up titles, link names, how a
// failure text splits, the result card's words, and a paste's headers.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadSections } from './lib/sections.mjs';

const { get } = loadSections(['bridge', 'helpers', 'errors', 'state', 'import', 'paste'], { globals: { URL } });

describe('machineName', () => {
  const cases = [
    ['', true], ['   ', true], [null, true],
    ['20240101_123456', true], // digits once the separators go
    ['IMG_20240101_123456', false], // letters, and a separator
    ['3f2a9c4be1d07788', true], ['3F2A-9C4B-E1D0-7788', true],
    ['12345678', true], ['1234567', false],
    ['a1b2c3d4e5f6g7h8i9j0', true], ['Screenshot2024abcdefghij', false],
    ['Sunset over the bay', false], ['Poster 12', false], ['DSC 0001', false],
  ];
  for (const [text, want] of cases) {
    test(JSON.stringify(text) + ' → ' + want, () => assert.equal(get('machineName')(text), want));
  }
  test('shownTitle hides a machine-made title only', () => {
    assert.equal(get('shownTitle')({ title: '8f3e2a1b9c0d4e5f' }), '');
    assert.equal(get('shownTitle')({ title: 'Spring poster' }), 'Spring poster');
  });
});

describe('linkName', () => {
  const cases = [
    ['https://x.example/a/photo%20one.jpg', 'photo one.jpg'],
    ['https://x.example/a/b/', 'b'],
    ['https://x.example:8080/', 'x.example:8080'],
    ['https://x.example/' + 'a'.repeat(61), 'x.example'],
    ['https://x.example/%E0%A4%A', 'https://x.example/%E0%A4%A'],
    ['not a link', 'not a link'],
  ];
  for (const [link, want] of cases) test(link, () => assert.equal(get('linkName')(link), want));
});

describe('the result card with failures', () => {
  const card = (failed, added = 0, dup = 0) =>
    get('(f, a, d) => failureCard(f.map(splitFailure), a, d)')(failed, added, dup);

  test('a file name is split from its reason; a link failure has none', () => {
    assert.deepEqual({ ...get('splitFailure')('my: file.pdf: unsupported type') },
      { name: 'my: file.pdf', reason: 'unsupported type', files: 1, kind: 'unsupported' });
    assert.equal(get('splitFailure')('this page has no image to save').name, null);
    // The files a workspace switch left come as one counted line.
    assert.deepEqual({ ...get('splitFailure')('18 files: the workspace was switched during the import') },
      { name: null, reason: 'the workspace was switched during the import', files: 18, kind: 'switched' });
    assert.equal(get('splitFailure')('18 files: decode failed').files, 1);
  });

  test('table of titles and sub-lines', () => {
    const rows = [
      [['a.pdf: unsupported type'], 3, 0, 'Couldn’t add 1 of 4 files', 'The other 3 were added. The rest isn’t a type zelvo can read.'],
      [['a.pdf: unsupported type', 'b.jpg: decode failed'], 1, 0, 'Couldn’t add 2 of 3 files', 'The other 1 was added.'],
      [['a.pdf: unsupported type', 'b.txt: unsupported type'], 0, 0, 'Couldn’t add 2 files', /can’t read these types of files/],
      [['a.jpg: decode failed', 'b.jpg: decode failed'], 0, 0, 'Couldn’t add 2 files', 'Try again.'],
      [['<b>x</b>.pdf: unsupported type'], 0, 0, 'Couldn’t add “<b>x</b>.pdf”', /can’t read this type of file/],
      [['gone.png: No such file or directory (os error 2)'], 0, 0, 'Couldn’t find “gone.png”', 'It may have been moved or deleted. Choose the file again.'],
      [['bad.png: The image format could not be determined'], 0, 0, 'Couldn’t open “bad.png”', /may be damaged/],
      [['this page has no image to save'], 0, 0, 'Couldn’t find an image at this link', /drag the image/],
      [['enter a link that starts with https://'], 0, 0, 'Couldn’t download from this link', /doesn’t look like a link/],
      [['a.jpg: No space left on device (os error 28)'], 0, 0, 'Your computer is out of space', /Free up some space/],
      [['something odd'], 0, 0, 'Couldn’t add this save', 'Try again.'],
    ];
    for (const [failed, added, dup, title, sub] of rows) {
      const c = card(failed, added, dup);
      assert.equal(c.title, title, failed.join());
      if (sub instanceof RegExp) assert.match(c.sub, sub);
      else assert.equal(c.sub, sub);
    }
    assert.equal(card(['gone.png: No such file or directory (os error 2)']).action.label, 'Choose file…');
  });

  // The native texts as they come; `link`: the address the page asked for
  // (a link added or pasted), null for files, 'bytes' for a picture's bytes.
  test('a link that cannot be downloaded is named by its address, never as a file', () => {
    const from = (link) => (link === 'bytes' ? { unnamed: true } : { link });
    const on = (failed, link) => ({ ...get('(f, at) => failureCard(f.map((t) => splitFailure(t, at)), 0, 0)')(failed, from(link)) });
    const REFUSED = 'The site didn’t allow it, or the page no longer exists. Save the image to your computer first, then add the file.';
    const rows = [
      ['https://host/pic.jpg', 'could not download the link (https://host/pic.jpg: SSL certificate problem: self-signed certificate)',
        'Couldn’t download from this link', 'https://host/pic.jpg · ' + REFUSED],
      ['https://cdn.example/a/b.png', 'could not download the link (https://cdn.example/a/b.png: OpenSSL/3.0.19: error:0A000086:SSL routines::certificate verify failed)',
        'Couldn’t download from this link', 'https://cdn.example/a/b.png · ' + REFUSED],
      ['https://plain.example/p.webp', 'could not download the link (https://plain.example/p.webp: SSL connect error: error:0A00010B:SSL routines::wrong version number)',
        'Couldn’t download from this link', 'https://plain.example/p.webp · ' + REFUSED],
      ['https://gone.example/x.gif', 'could not download the link (https://gone.example/x.gif: Dns Failed: Could not resolve host: gone.example)',
        'You’re offline', /^https:\/\/gone\.example\/x\.gif · zelvo needs an internet connection/],
      ['https://host/page.html', 'this page has no image to save', 'Couldn’t find an image at this link', /^https:\/\/host\/page\.html · Try opening the page/],
      ['https://host/big.png', 'the picture is larger than the download limit and cannot be decoded', 'Couldn’t add this save', 'https://host/big.png · Try again.'],
      [null, 'photo.jpg: The image could not be decoded: libjpeg 9.19: bad Huffman table', 'Couldn’t open “photo.jpg”', /may be damaged/],
      ['bytes', 'libpng 1.6: IDAT: CRC error', 'Couldn’t add this save', 'Try again.'],
    ];
    for (const [link, text, title, sub] of rows) {
      const c = on([text], link);
      assert.equal(c.title, title, text);
      if (sub instanceof RegExp) assert.match(c.sub, sub, text);
      else assert.equal(c.sub, sub, text);
    }
  });
});

describe('a pasted file', () => {
  const headers = (name, type) => ({ ...get('pasteHeaders')({ name, type }) });
  test('extension, title and the headers a request can carry', () => {
    assert.deepEqual(headers('image.png', 'image/png'), { 'x-ext': 'png', 'x-title': 'Pasted image' });
    assert.deepEqual(headers('', 'image/png'), { 'x-ext': 'png', 'x-title': 'Pasted image' });
    assert.deepEqual(headers('Beach day.jpeg', 'image/jpeg'), { 'x-ext': 'jpg', 'x-title': 'Beach day' });
    assert.deepEqual(headers('Ohne', 'image/'), { 'x-ext': 'png', 'x-title': 'Ohne' });
    // Not printable ASCII: left out, so the native side names it "Pasted image".
    assert.deepEqual(headers('фото.jpg', 'image/jpeg'), { 'x-ext': 'jpg' });
    assert.deepEqual(headers('café.png', 'image/png'), { 'x-ext': 'png' });
  });
});
