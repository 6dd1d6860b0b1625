// The mock's in-memory library answers the commands as the native half would.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { loadMock } from './lib/sections.mjs';

const plain = (v) => JSON.parse(JSON.stringify(v));

describe('mock library', () => {
  test('starts with the generated library', async () => {
    const m = loadMock();
    const counts = await m.call('counts');
    assert.equal(counts.all, 36);
    assert.equal(counts.trash, 0);
    assert.equal(counts.unsorted, 30);
    const cols = await m.call('list_collections');
    assert.deepEqual(cols.map((c) => [c.id, c.name, c.count, c.covers.length]), [[1, 'Concepts', 6, 3], [2, 'Web', 0, 0]]);
    const boards = await m.call('list_boards');
    assert.deepEqual(plain(boards.map((b) => [b.id, b.name, b.count])), [[1, 'Spring campaign', 5]]);
    const placed = await m.call('board_items', { id: 1 });
    assert.deepEqual(plain(placed.map((p) => [p.id, p.x, p.y, p.w, p.z])),
      [[11, 0, 0, 300, 0], [12, 340, 120, 300, 1], [13, 680, 0, 300, 2], [14, 1020, 120, 300, 3], [15, 1360, 0, 300, 4]]);
    const libs = await m.call('list_libraries');
    assert.deepEqual(plain(libs.map((l) => [l.id, l.name, l.count, l.current])),
      [['default', 'Library', 36, true], ['photos', 'Photo gallery', 9, false]]);
    // The shared counter gave 11 to 15 to the placements.
    assert.equal(await m.call('create_collection', { name: 'Next' }), 16);
    assert.equal(await m.call('create_board', { name: 'After' }), 17);
  });

  test('generated saves follow their rules', async () => {
    const m = loadMock();
    const items = await m.call('list_items', { query: { view: 'all', sort: 'oldest' } });
    assert.equal(items.length, 36);
    for (const it of items) {
      assert.match(it.id, /^mock-\d+$/);
      assert.ok(['jpg', 'png', 'gif'].includes(it.ext));
      assert.equal(it.thumbExt, 'jpg');
      assert.ok([1200, 1600, 2000, 1080].includes(it.width));
      assert.equal(it.palette.length, 4);
      assert.ok(it.palette.every((c) => /^#[0-9a-f]{6}$/.test(c)));
      assert.ok(it.sizeBytes >= 200000 && it.sizeBytes <= 4000000);
      assert.equal(it.sorted, ['mock-1', 'mock-2', 'mock-3', 'mock-4', 'mock-5', 'mock-6'].includes(it.id));
    }
    assert.deepEqual(Object.keys(items[0]).slice(0, 16), ['id', 'title', 'ext', 'thumbExt', 'width', 'height', 'sizeBytes',
      'palette', 'note', 'sourceUrl', 'favorite', 'createdAt', 'deletedAt', 'tags', 'reviewedAt', 'sorted']);
  });

  test('answers its 56 commands; others fail as unknown', async () => {
    const m = loadMock();
    assert.deepEqual(plain(m.commands()).sort(), [
      'add_tag', 'add_to_board', 'add_to_collection', 'board_doc', 'board_items', 'clear_reviewed', 'copy_image',
      'copy_text', 'counts', 'create_board', 'create_collection', 'create_library', 'delete_board', 'delete_collection',
      'delete_forever', 'delete_library', 'delete_tag', 'empty_trash', 'export_items', 'get_item', 'import_paths',
      'import_url', 'item_collections', 'library_stats', 'list_boards', 'list_collections', 'list_items',
      'list_libraries', 'list_tags', 'mark_reviewed', 'mark_viewed', 'open_item', 'open_url', 'paste_clipboard',
      'pick_and_import', 'remove_board_items', 'remove_from_collection', 'remove_tag', 'rename_board',
      'rename_collection', 'rename_library', 'rename_tag', 'restore_items', 'reveal_item', 'reveal_library',
      'save_board_doc', 'save_text_file', 'set_app_icon', 'set_board_stickers', 'set_collection_cover',
      'set_favorite', 'switch_library', 'trash_items', 'unopened_library', 'update_board_items', 'update_item',
    ]);
    for (const name of ['link_preview', 'clipboard_link', 'drag_source', 'import_bytes', 'import_drag_image', 'peek_images', 'sound_load', 'sound_play']) {
      await assert.rejects(m.call(name, {}), { message: 'mock: unknown command ' + name });
    }
  });

  test('every answer is a copy', async () => {
    const m = loadMock();
    const it = await m.call('get_item', { id: 'mock-1' });
    it.title = 'changed';
    it.tags.push('x');
    const again = await m.call('get_item', { id: 'mock-1' });
    assert.notEqual(again.title, 'changed');
    assert.ok(!again.tags.includes('x'));
  });

  test('views, search and sorts', async () => {
    const m = loadMock();
    const q = (query) => m.call('list_items', { query });
    await m.call('update_item', { id: 'mock-3', patch: { title: 'Blue Poster', note: 'cobalt', tags: ['spring mood', 'ui'] } });
    await m.call('trash_items', { ids: ['mock-2'] });
    assert.deepEqual((await q({ view: 'trash' })).map((i) => i.id), ['mock-2']);
    assert.equal((await q({ view: 'collection', collectionId: 1 })).length, 5);
    assert.equal((await q({ view: 'unsorted' })).length, 30);
    assert.deepEqual((await q({ view: 'all', search: 'blue cobalt' })).map((i) => i.id), ['mock-3']);
    assert.deepEqual((await q({ view: 'all', search: '#spring' })).map((i) => i.id), ['mock-3']);
    assert.deepEqual((await q({ view: 'tag', tag: 'spring mood' })).map((i) => i.id), ['mock-3']);
    const newest = await q({ view: 'all' });
    assert.equal(newest[0].id, 'mock-1');
    const titles = (await q({ view: 'all', sort: 'title' })).map((i) => i.title);
    assert.deepEqual(titles, titles.slice().sort((a, b) => a.localeCompare(b)));
    await m.call('mark_viewed', { id: 'mock-9' });
    await m.call('mark_viewed', { id: 'mock-9' });
    assert.equal((await q({ view: 'all', sort: 'viewed' }))[0].id, 'mock-9');
    // A colour filter keeps saves with a palette colour near it.
    const first = await m.call('get_item', { id: 'mock-5' });
    assert.ok((await q({ view: 'all', color: first.palette[0] })).some((i) => i.id === 'mock-5'));
  });

  test('tags: add, rename by id, delete', async () => {
    const m = loadMock();
    await m.call('add_tag', { itemIds: ['mock-1', 'mock-2'], name: 'zz' });
    let tags = await m.call('list_tags');
    const zz = tags.find((t) => t.name === 'zz');
    assert.equal(zz.count, 2);
    assert.equal(typeof zz.usedAt, 'number');
    assert.deepEqual(tags.map((t) => t.id), tags.map((_, i) => i + 1));
    await m.call('rename_tag', { id: zz.id, name: 'yy' });
    tags = await m.call('list_tags');
    assert.ok(tags.some((t) => t.name === 'yy') && !tags.some((t) => t.name === 'zz'));
    await m.call('delete_tag', { id: tags.find((t) => t.name === 'yy').id });
    assert.ok(!(await m.call('list_tags')).some((t) => t.name === 'yy'));
  });

  test('add_to_board places right of the rightmost picture, four to a row', async () => {
    const m = loadMock();
    // The rightmost placements now end at 640 + 300 = 940.
    await m.call('update_board_items', { updates: [{ id: 15, x: 640 }, { id: 14, x: 640 }, { id: 13, x: 100 }] });
    await m.call('add_to_board', { id: 1, itemIds: ['mock-20', 'mock-21', 'mock-22', 'mock-23', 'mock-24'] });
    const placed = (await m.call('board_items', { id: 1 })).filter((p) => p.z >= 100);
    assert.deepEqual(plain(placed.map((p) => [p.x, p.y, p.w, p.z])),
      [[1060, 0, 300, 100], [1396, 0, 300, 101], [1732, 0, 300, 102], [2068, 0, 300, 103], [1060, 360, 300, 104]]);
    const empty = await m.call('create_board', { name: 'Empty' });
    await m.call('add_to_board', { id: empty, itemIds: ['mock-1'] });
    assert.equal((await m.call('board_items', { id: empty }))[0].x, 0);
  });

  test('switching workspaces keeps the same saves', async () => {
    const m = loadMock();
    const id = await m.call('create_library', { name: 'Photos 2' });
    assert.match(id, /^lib\d+$/);
    await m.call('switch_library', { id });
    const libs = await m.call('list_libraries');
    assert.deepEqual(libs.filter((l) => l.current).map((l) => l.id), [id]);
    assert.equal((await m.call('counts')).all, 36);
  });

  test('collections: members, cover and deletion', async () => {
    const m = loadMock();
    await m.call('add_to_collection', { id: 2, itemIds: ['mock-30', 'mock-31'] });
    let web = (await m.call('list_collections'))[1];
    assert.equal(web.count, 2);
    assert.equal(web.cover, 'mock-31.jpg');
    await m.call('set_collection_cover', { id: 2, itemId: 'mock-30' });
    web = (await m.call('list_collections'))[1];
    assert.deepEqual([web.cover, web.coverItem], ['mock-30.jpg', 'mock-30']);
    assert.deepEqual(plain(await m.call('item_collections', { id: 'mock-30' })), [2]);
    await m.call('remove_from_collection', { id: 2, itemIds: ['mock-30'] });
    assert.deepEqual(plain(await m.call('item_collections', { id: 'mock-30' })), []);
    await m.call('delete_collection', { id: 2 });
    assert.equal((await m.call('list_collections')).length, 1);
  });

  test('imports add three saves; trash and empty', async () => {
    const m = loadMock();
    const res = await m.call('pick_and_import', {});
    assert.equal(res.added.length, 3);
    assert.deepEqual([res.duplicates, res.failed].map((x) => x.length), [0, 0]);
    assert.equal((await m.call('counts')).all, 39);
    await m.call('trash_items', { ids: res.added.map((i) => i.id) });
    assert.equal((await m.call('counts')).trash, 3);
    assert.equal(await m.call('empty_trash'), 3);
    assert.equal((await m.call('counts')).all, 36);
    assert.equal((await m.raw('import_bytes', new Uint8Array(3), {})).added.length, 3);
  });

  test('test hooks: an override answers in place of a command; events reach listeners', async () => {
    const m = loadMock();
    m.override('counts', () => { throw new Error('database disk image is malformed'); });
    await assert.rejects(m.call('counts'), { message: 'database disk image is malformed' });
    m.override('counts', null);
    assert.equal((await m.call('counts')).all, 36);
    const seen = [];
    const off = await m.on('import-progress', (e) => seen.push(e));
    m.emit('import-progress', { done: 1, total: 2 });
    off();
    m.emit('import-progress', { done: 2, total: 2 });
    assert.deepEqual(plain(seen), [{ event: 'import-progress', payload: { done: 1, total: 2 } }]);
  });
});
