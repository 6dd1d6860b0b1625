// The page's pure helpers, shared state defaults and error words, run in Node.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { featureFiles } from '../../scripts/build-ui.mjs';
import { ROOT } from './lib/paths.mjs';
import { brokenStorage, loadSections, memoryStorage } from './lib/sections.mjs';

const KIT = ['bridge', 'icons', 'helpers', 'errors', 'state'];

describe('errKind', () => {
  const { get } = loadSections(KIT);
  const errKind = get('errKind');
  // Texts as the native half writes them, with the kind each must give.
  const CASES = [
    ['No space left on device (os error 28)', 'space'],
    ['database or disk is full', 'space'],
    ['Disk full while writing', 'space'],
    ['Permission denied (os error 13)', 'access'],
    ['Operation not permitted (os error 1)', 'access'],
    ['access denied to that folder', 'access'],
    ['only web links are not allowed here', 'access'],
    ['photo.heic: unsupported type', 'unsupported'],
    ['No such file or directory (os error 2)', 'missing'],
    ['library not found', 'missing'],
    ['item not found', 'missing'],
    ['cannot find the file', 'missing'],
    ['Is a directory (os error 21)', 'unknown'],
    ['Bad file descriptor (os error 9)', 'unknown'],
    ['https://x.example/a.jpg: status code 404', 'refused'],
    ['could not download the link (https://x.example/: status code 403)', 'refused'],
    ['http status 404 not found', 'refused'],
    ['could not download the link (https://x.example/: timed out)', 'timeout'],
    ['Operation timeout', 'timeout'],
    ['could not download the link (https://nowhere.example/: Dns Failed: Could not resolve host: nowhere.example)', 'offline'],
    ['https://x.example/: Connection Failed: Connection refused', 'offline'],
    ['network is unreachable', 'offline'],
    ['no image to save at this link', 'noimage'],
    ["the link doesn't point to an image", 'noimage'],
    ['this preview image is not supported', 'noimage'],
    ['not a link', 'notlink'],
    ['a link starts with https:// or http://', 'notlink'],
    ['no image on the clipboard', 'nopaste'],
    ["can't convert photo.heic", 'damaged'],
    ['photo.jpg: failed to decode picture', 'damaged'],
    ['The clipboard contents were not available in the requested format or the clipboard is empty.', 'damaged'],
    ['The image or the text that was about the be transferred to/from the clipboard could not be converted to the appropriate format.', 'damaged'],
    ['photo.png: unexpected EOF', 'damaged'],
    ['The native clipboard is not accessible due to being held by another party.', 'unknown'],
    ['Query returned no rows', 'unknown'],
    ['', 'unknown'],
  ];
  for (const [text, kind] of CASES) {
    test(`${JSON.stringify(text)} is ${kind}`, () => assert.equal(errKind(text), kind));
  }
  test('reads the message of an error object and copes with nothing', () => {
    assert.equal(errKind(new Error('Permission denied (os error 13)')), 'access');
    assert.equal(errKind({ message: 'timed out' }), 'timeout');
    assert.equal(errKind(null), 'unknown');
    assert.equal(errKind(undefined), 'unknown');
  });
});

describe('text helpers', () => {
  const { get } = loadSections(KIT);
  test('fmtBytes', () => {
    const fmtBytes = get('fmtBytes');
    for (const [n, text] of [[0, '0 MB'], [undefined, '0 MB'], [1, '1 KB'], [999, '1 KB'], [1500, '2 KB'],
      [999499, '999 KB'], [1500000, '1.5 MB'], [9990000, '10.0 MB'], [25000000, '25 MB'],
      [999000000, '999 MB'], [2500000000, '2.5 GB']]) {
      assert.equal(fmtBytes(n), text, String(n));
    }
  });
  test('plural groups digits and picks the form', () => {
    const plural = get('plural');
    assert.equal(plural(1, 'save'), '1 save');
    assert.equal(plural(2, 'save'), '2 saves');
    assert.equal(plural(0, 'save'), '0 saves');
    assert.equal(plural(1204, 'save'), '1,204 saves');
    assert.equal(plural(3, 'child', 'children'), '3 children');
  });
  test('esc replaces the five markup characters and empties nothing', () => {
    const esc = get('esc');
    assert.equal(esc(`<img src="x" onerror='y'>&`), '&lt;img src=&quot;x&quot; onerror=&#39;y&#39;&gt;&amp;');
    assert.equal(esc(null), '');
    assert.equal(esc(undefined), '');
    assert.equal(esc(0), '0');
  });
  test('clamp', () => {
    const clamp = get('clamp');
    assert.deepEqual([clamp(1, 2, 8), clamp(9, 2, 8), clamp(5, 2, 8)], [2, 8, 5]);
  });
  test('fmtDate reads day, short month, year', () => {
    assert.equal(get('fmtDate')(Date.UTC(2026, 11, 12, 12)), '12 Dec 2026');
  });
  test('keyText spells Mac key symbols for a Linux keyboard', () => {
    const keyText = get('keyText');
    for (const [keys, text] of [['⌘K', 'Ctrl+K'], ['⌘⇧D', 'Ctrl+Shift+D'], ['⌘⌫', 'Ctrl+Backspace'],
      ['⌘1  ⌘2  ⌘3', 'Ctrl+1  Ctrl+2  Ctrl+3'], ['Space', 'Space'], ['⇧L', 'Shift+L'], ['⌫', 'Backspace']]) {
      assert.equal(keyText(keys), text, keys);
    }
  });
  test('safeSrc lets only web, inline pictures and our own pictures through', () => {
    const safeSrc = get('safeSrc');
    for (const ok of ['https://x.example/a.png', 'http://x.example/a', 'data:image/png;base64,AAAA', 'jorva://localhost/thumb/a.jpg']) {
      assert.equal(safeSrc(ok), ok);
    }
    for (const bad of ['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,<b>x</b>', 'jorva://elsewhere/x', 'zelvo://localhost/index.html', '', null]) {
      assert.equal(safeSrc(bad), '', String(bad));
    }
  });
  test('the icon of an unknown name is an empty drawing', () => {
    const icon = get('icon');
    assert.match(icon('trash'), /^<span class="ico"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.7"/);
    assert.match(icon('nope'), /aria-hidden="true"><\/svg><\/span>$/);
  });
});

describe('shared state from stored choices', () => {
  const start = (entries) => loadSections(KIT, { storage: memoryStorage(entries) }).get;
  test('columns', () => {
    for (const [stored, cols] of [[undefined, 5], ['12', 8], ['9', 8], ['1', 2], ['0', 5], ['abc', 5], ['3', 3]]) {
      assert.equal(start(stored === undefined ? {} : { cols: stored })('S.cols'), cols, String(stored));
    }
  });
  test('sort falls back to newest for anything not offered', () => {
    assert.equal(start({})('S.sort'), 'newest');
    assert.equal(start({ sort: 'size' })('S.sort'), 'newest');
    assert.equal(start({ sort: 'title_desc' })('S.sort'), 'title_desc');
  });
  test('tag order falls back to most used', () => {
    assert.equal(start({ 'tag-sort': 'nope' })('tagSort()'), 'used');
    assert.equal(start({ 'tag-sort': 'za' })('tagSortLabel()'), 'Z–A');
    assert.equal(start({})('tagSortLabel()'), 'Most used');
  });
  test('storage that throws reads as empty', () => {
    const get = loadSections(KIT, { storage: brokenStorage }).get;
    assert.equal(get('S.cols'), 5);
    assert.equal(get("store.get('x', 'fb')"), 'fb');
    get("store.set('x', 1); store.del('x')");
  });
  test('TAG_ORDER compares as each choice says', () => {
    const get = start({});
    const tags = [
      { id: 1, name: 'b', count: 2, usedAt: 5 },
      { id: 2, name: 'a', count: 2 },
      { id: 3, name: 'c', count: 7, usedAt: 5 },
    ];
    const order = (key) => tags.slice().sort(get('TAG_ORDER')[key]).map((t) => t.id);
    assert.deepEqual(order('used'), [3, 2, 1]);
    assert.deepEqual(order('least'), [2, 1, 3]);
    assert.deepEqual(order('az'), [2, 1, 3]);
    assert.deepEqual(order('za'), [3, 1, 2]);
    assert.deepEqual(order('added'), [3, 2, 1]);
    assert.deepEqual(order('recent'), [3, 1, 2]);
  });
  test('section and grid views', () => {
    const get = start({});
    assert.deepEqual(['all', 'collection', 'boards', 'tags'].map(get('section')), ['library', 'collections', 'mindmap', 'library']);
    assert.deepEqual(['all', 'unsorted', 'trash', 'collection', 'tag', 'tags', 'boards', 'board', 'collections'].map((k) => get('isGridView')(k)),
      [true, true, true, true, true, false, false, false, false]);
  });
});

// The page's sections with `id` the workspace open.
function inWorkspace(id, storage) {
  const sections = loadSections(KIT, { storage });
  sections.get(`S.libraries = [{ id: '${id}', current: true }]`);
  return sections;
}

describe('store and ColHistory', () => {
  test('store reads fallbacks and numbers as text', () => {
    const storage = memoryStorage();
    const { get } = loadSections(KIT, { storage });
    assert.equal(get("store.get('absent', 'fb')"), 'fb');
    get("store.set('n', 42)");
    assert.equal(get("store.get('n', null)"), '42');
    get("store.del('n')");
    assert.equal(storage.getItem('n'), null);
  });
  test('push moves a repeated id to the front and keeps 100', () => {
    const storage = memoryStorage();
    const { get } = inWorkspace('default', storage);
    get('ColHistory.push(3); ColHistory.push(5); ColHistory.push(3); ColHistory.push(null); ColHistory.push(undefined)');
    assert.deepEqual(JSON.parse(storage.getItem('recent-collections:default')), [3, 5]);
    get('for (let i = 1; i <= 101; i++) ColHistory.push(1000 + i)');
    const ids = JSON.parse(storage.getItem('recent-collections:default'));
    assert.equal(ids.length, 100);
    assert.equal(ids[0], 1101);
    assert.ok(!ids.includes(3) && !ids.includes(1001));
  });
  test('sort puts used collections first without changing the list', () => {
    const { get } = inWorkspace('default', memoryStorage({ 'recent-collections:default': '[3,1]' }));
    const list = [{ id: 1 }, { id: 2 }, { id: 3 }, { id: 4 }];
    const sorted = get('ColHistory').sort(list);
    assert.deepEqual(sorted.map((c) => c.id), [3, 1, 2, 4]);
    assert.deepEqual(list.map((c) => c.id), [1, 2, 3, 4]);
  });
  for (const bad of ['not json', 'null', '0', '""', 'false', '{"a":1}']) {
    test(`history ${bad} reads as empty and is replaced by the next push`, () => {
      const storage = memoryStorage({ 'recent-collections:default': bad });
      const { get } = inWorkspace('default', storage);
      assert.deepEqual(Array.from(get('ColHistory.ids()')), []);
      get('ColHistory.push(7)');
      assert.equal(storage.getItem('recent-collections:default'), '[7]');
    });
  }
  test('each workspace has its own history; the one kept before workspaces is the first one\'s', () => {
    const storage = memoryStorage({ 'recent-collections': '[3,1]' });
    const { get } = inWorkspace('photos', storage);
    assert.deepEqual(Array.from(get('ColHistory.ids()')), []);
    get('ColHistory.push(9)');
    get("S.libraries = [{ id: 'default', current: true }, { id: 'photos', current: false }]");
    assert.deepEqual(Array.from(get('ColHistory.ids()')), [3, 1]);
    assert.deepEqual([storage.getItem('recent-collections'), storage.getItem('recent-collections:default')], [null, '[3,1]']);
    get('S.libraries = []');
    get('ColHistory.push(4)');
    assert.deepEqual(Array.from(get('ColHistory.ids()')), []);
    assert.equal(storage.getItem('recent-collections:photos'), '[9]');
  });
});

describe('native bridge', () => {
  function withShell() {
    const calls = [];
    const shell = {
      invoke: (cmd, args) => { calls.push(['invoke', cmd, args]); return Promise.resolve('ok'); },
      invokeRaw: (cmd, bytes, headers) => { calls.push(['raw', cmd, bytes, headers]); return Promise.resolve({ added: [] }); },
      listen: (event, handler) => { calls.push(['listen', event, handler]); return Promise.resolve(() => {}); },
      version: '0.1.0',
    };
    const { get } = loadSections(KIT, { window: { __ZELVO__: shell, JorvaMock: { mock: true } } });
    return { api: get('api'), calls };
  }
  test('is chosen over the mock when the shell is there, and passes calls through', async () => {
    const { api, calls } = withShell();
    assert.equal(api.mock, undefined);
    assert.equal(await api.call('counts'), 'ok');
    await api.call('get_item', { id: 'a' });
    const h = () => {};
    await api.on('import-progress', h);
    assert.equal(JSON.stringify(calls.slice(0, 2)), JSON.stringify([['invoke', 'counts', {}], ['invoke', 'get_item', { id: 'a' }]]));
    assert.deepEqual(calls[2], ['listen', 'import-progress', h]);
  });
  test('raw leaves out header values a browser would refuse', async () => {
    const { api, calls } = withShell();
    const bytes = new Uint8Array([1, 2, 3]);
    await api.raw('import_bytes', bytes, { 'x-ext': 'png', 'x-title': 'Übersicht', 'x-collection': 4, 'x-empty': null });
    assert.equal(calls[0][2], bytes);
    assert.deepEqual({ ...calls[0][3] }, { 'x-ext': 'png', 'x-collection': '4' });
  });
  test('picture addresses', () => {
    const { api } = withShell();
    const it = { id: '0b6f3c1e-5d8a-4f5e-9a1b-2c3d4e5f6a7b', ext: 'png', thumbExt: 'jpg' };
    assert.equal(api.thumb(it), 'jorva://localhost/thumb/0b6f3c1e-5d8a-4f5e-9a1b-2c3d4e5f6a7b.jpg');
    assert.equal(api.orig(it), 'jorva://localhost/orig/0b6f3c1e-5d8a-4f5e-9a1b-2c3d4e5f6a7b.png');
    assert.equal(api.cover('a.jpg'), 'jorva://localhost/thumb/a.jpg');
    assert.equal(api.libCover('default', 'a.jpg'), 'jorva://localhost/lib/default/thumb/a.jpg');
    // A library id from a hand-edited registry stays inside its path segment.
    assert.equal(api.libCover('x" onerror="y/../z', 'a.jpg'), 'jorva://localhost/lib/x%22%20onerror%3D%22y%2F..%2Fz/thumb/a.jpg');
  });
  test('without the shell the mock is the bridge', () => {
    const mock = { mock: true };
    const { get } = loadSections(KIT, { window: { JorvaMock: mock } });
    assert.equal(get('api').bridge, mock);
  });
  for (const switched of [true, false]) {
    test(`calls made while a switch is under way wait, then are ${switched ? 'dropped when it lands' : 'sent in order when it fails'}`, async () => {
      const calls = [];
      const shell = {
        invoke: (cmd, args) => { calls.push(cmd + (args.id ? ' ' + args.id : '')); return Promise.resolve(cmd); },
        invokeRaw: (cmd) => { calls.push(cmd); return Promise.resolve(cmd); },
      };
      const { get } = loadSections(KIT, { window: { __ZELVO__: shell } });
      const [api, gate] = [get('api'), get('SwitchGate')];
      gate.close();
      const asked = [api.call('delete_collection', { id: 1 }), api.raw('import_bytes', new Uint8Array(1), {}),
        api.call('list_libraries'), api.call('switch_library', { id: 'b' }), api.call('trash_items', { ids: ['x'] })];
      await Promise.resolve();
      assert.deepEqual(calls, ['list_libraries', 'switch_library b']);
      gate.open(switched);
      const answers = (await Promise.allSettled(asked)).map((a) => a.value ?? a.reason.name);
      const held = switched ? 'WorkspaceLeft' : null;
      assert.deepEqual(answers.map((a) => (a === 'WorkspaceLeft' ? a : null)), [held, held, null, null, held]);
      assert.deepEqual(calls, switched ? ['list_libraries', 'switch_library b']
        : ['list_libraries', 'switch_library b', 'delete_collection 1', 'import_bytes', 'trash_items']);
      // Once it has ended, calls go straight out again.
      await api.call('counts');
      assert.equal(calls.at(-1), 'counts');
    });
  }
});

describe('showError and guard', () => {
  function kit() {
    const shown = [];
    const errors = [];
    const { get } = loadSections(KIT, {
      globals: {
        toast: (title, opts) => { shown.push({ title, ...opts }); return () => {}; },
        console: { ...console, error: (e) => errors.push(e) },
      },
    });
    return { get, shown, errors };
  }
  test('words by kind, case table and title', () => {
    const { get, shown } = kit();
    const showError = get('showError');
    showError('Is a directory (os error 21)');
    showError('Is a directory (os error 21)', 'Couldn’t move it');
    showError('Is a directory (os error 21)', 'Couldn’t move it', { sub: 'Its own line.' });
    showError('No space left on device (os error 28)', 'Couldn’t move it', { sub: 'Its own line.' });
    showError('could not download the link (x: timed out)', 'Couldn’t add it', { cases: get('LINK_CASES') });
    showError('Permission denied (os error 13)', 'Couldn’t add it', { cases: get('IMPORT_CASES') });
    showError('No space left on device (os error 28)', 'Couldn’t add it', { cases: get('IMPORT_CASES') });
    showError('could not download: HTTP status 403', 'Couldn’t add it', { cases: get('LINK_CASES') });
    showError('the workspace was switched before rename_collection ran', 'Couldn’t rename the collection', { sub: 'Its own line.' });
    // Asked of a workspace left before it was sent: nothing to tell.
    assert.equal(showError(new (get('WorkspaceLeft'))('delete_collection'), 'Couldn’t delete the collection'), null);
    assert.deepEqual(shown.map((s) => [s.title, s.sub]), [
      ['Something went wrong', 'Try again. If it keeps happening, restart zelvo.'],
      ['Couldn’t move it', 'Try again.'],
      ['Couldn’t move it', 'Its own line.'],
      ['Couldn’t move it', 'Check that your computer has free space and try again.'],
      ['This is taking too long', 'The site isn’t responding. Try again in a moment.'],
      ['zelvo can’t access that folder', 'Allow access in Settings, then try again.'],
      ['Your computer is out of space', 'zelvo couldn’t add these saves. Free up some space and try again.'],
      ['Couldn’t download from this link', 'The site didn’t allow it, or the page no longer exists. Save the image to your computer first, then add the file.'],
      ['Couldn’t rename the collection', 'The workspace was switched before it was done.'],
    ]);
    assert.ok(shown.every((s) => s.error === true && s.timeout === 6000 && s.action === undefined));
  });
  test('no text of the page names a Mac thing', () => {
    // Comments may mention the Mac keyboard; the texts a user reads may not.
    const code = featureFiles(path.join(ROOT, 'ui', 'app'), 'js')
      .map((f) => fs.readFileSync(f, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, ''))
      .join('\n');
    const strings = code.match(/'(?:[^'\\\n]|\\.)*'|`[^`]*`/g);
    assert.ok(strings.length > 500);
    // Case matters: the icon named 'finder' is no text anyone reads.
    assert.deepEqual(strings.filter((t) => /\b(Mac|macOS|System Settings|Finder)\b/.test(t)), []);
  });
  test('a retry becomes the action "Try again"', () => {
    const { get, shown } = kit();
    let retried = 0;
    get('showError')('x', 'T', { retry: () => { retried += 1; } });
    assert.equal(shown[0].action.label, 'Try again');
    shown[0].action.fn();
    assert.equal(retried, 1);
  });
  test('guard returns the value, or shows the card, logs and rejects with the same error', async () => {
    const { get, shown, errors } = kit();
    const guard = get('guard');
    assert.equal(await guard(Promise.resolve(7), 'T'), 7);
    assert.equal(shown.length, 0);
    let after = false;
    await assert.rejects(async () => {
      await guard(Promise.reject('library not found'), 'Couldn’t open it');
      after = true;
    }, (e) => e === 'library not found');
    assert.equal(after, false);
    assert.deepEqual(errors, ['library not found']);
    assert.equal(shown[0].title, 'Couldn’t open it');
  });
  test('addFail names the group when it is known', () => {
    const { get } = kit();
    get("S.collections = [{ id: 4, name: 'Mood' }]; S.boards = [{ id: 2, name: 'Plan' }]");
    const addFail = get('addFail');
    assert.equal(addFail('collection', 4), 'Couldn’t add to “Mood”');
    assert.equal(addFail('board', 2), 'Couldn’t add to “Plan”');
    assert.equal(addFail('board', 9), 'Couldn’t add to the whiteboard');
    assert.equal(addFail('collection', 9), 'Couldn’t add to the collection');
  });
});

describe('menus and pickers without a page', () => {
  const { get } = loadSections([...KIT, 'menu', 'group-labels', 'dialogs']);
  test('menu placement', () => {
    const place = get('menuPlace');
    const W = 1000;
    const H = 700;
    // At a point with room: where the point is, growing from its corner.
    assert.deepEqual({ ...place(100, 100, 210, 200, W, H) }, { left: 100, top: 100, originX: 0, originY: 0 });
    // Near the right edge: to the left of the point.
    assert.equal(place(900, 100, 210, 200, W, H).left, 690);
    // Near the bottom: upwards from the point.
    const up = place(100, 600, 210, 200, W, H);
    assert.equal(up.top, 400);
    assert.equal(up.originY, 0);
    // Under an anchor near the bottom: above the anchor.
    const anchorRect = { left: 300, right: 380, top: 620, bottom: 652 };
    assert.deepEqual({ ...place(0, 0, 210, 200, W, H, { anchorRect }) }, { left: 300, top: 414, originX: 0, originY: 0 });
    // Aligned right under an anchor.
    const right = place(0, 0, 210, 200, W, H, { anchorRect: { left: 700, right: 780, top: 20, bottom: 52 }, align: 'right' });
    assert.deepEqual([right.left, right.top, right.originX], [570, 58, 0]);
    // Never past the left margin.
    assert.equal(place(-50, 10, 210, 200, W, H).left, 8);
    // Too tall for either side of an anchor: inside the window, as low as it fits,
    // or at the top margin when taller than the window (it scrolls there).
    const high = { left: 20, right: 110, top: 30, bottom: 62 };
    assert.equal(place(0, 0, 210, 660, W, H, { anchorRect: high }).top, 32);
    assert.equal(place(0, 0, 210, 900, W, H, { anchorRect: high }).top, 8);
  });
  test('group picker rows', () => {
    const rows = get('pickRows');
    const groups = [{ id: 1, name: 'Concepts' }, { id: 2, name: 'Web' }, { id: 3, name: 'Concept art' }];
    const ids = (r) => r.map((x) => (x.create ? 'create:' + x.create : x.group.id));
    assert.deepEqual(ids(rows(groups, '')), [1, 2, 3]);
    assert.deepEqual(ids(rows(groups, 'concept')), [1, 3, 'create:concept']);
    assert.deepEqual(ids(rows(groups, '  CONCEPTS ')), [1]);
    assert.deepEqual(ids(rows(groups, 'Mood ')), ['create:Mood']);
  });
  test('group picker rows of nested collections: labels, path filter, Create at the top level only', () => {
    const rows = get('pickRows');
    const text = get('groupLabelText');
    // 12 and 11 share a name and a level; 8 and 9 name each other as parent.
    const cols = [
      { id: 1, name: 'Travel', parent: null }, { id: 2, name: 'Work', parent: null },
      { id: 3, name: '2024', parent: 1 }, { id: 4, name: '2024', parent: 2 }, { id: 5, name: 'Q1', parent: 4 },
      { id: 12, name: 'Ideas', parent: null }, { id: 11, name: 'ideas', parent: null },
      { id: 8, name: 'Loop', parent: 9 }, { id: 9, name: 'Back', parent: 8 },
    ];
    const read = (typed) => rows(cols, typed).map((r) => (r.create ? 'create:' + r.create : text(r.label)));
    const cases = [
      ['', ['Travel', 'Work', 'Travel › 2024', 'Work › 2024', 'Work › 2024 › Q1', 'Ideas (2)', 'ideas (1)', 'Back › Loop', 'Loop › Back']],
      ['2024', ['Travel › 2024', 'Work › 2024', 'Work › 2024 › Q1', 'create:2024']],
      ['work/2024', ['Work › 2024', 'Work › 2024 › Q1', 'create:work/2024']],
      [' Work / 2024 / q1 ', ['Work › 2024 › Q1', 'create:Work / 2024 / q1']],
      ['TRAVEL', ['Travel', 'Travel › 2024']],
      ['q1', ['Work › 2024 › Q1', 'create:q1']],
      ['IDEAS', ['Ideas (2)', 'ideas (1)']],
    ];
    for (const [typed, want] of cases) assert.deepEqual(read(typed), want, JSON.stringify(typed));
    const html = get('groupLabelHtml')(get('groupLabels')([{ id: 1, name: '<b>', parent: null }, { id: 2, name: '&', parent: 1 }]).get(2));
    assert.equal(html, '<span class="glabel"><span class="glabel-path">&lt;b&gt; › </span><span class="glabel-name">&amp;</span></span>');
  });
});
