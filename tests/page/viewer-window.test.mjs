// The viewer and the item actions in the real window (zelvo-e2e under Xvfb):
// real pictures imported natively, a TIFF among them, shown with their
// originals from jorva://; the page's zoom stays at 100 %; trash and restore
// reach the library's database.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ROOT } from './lib/paths.mjs';
import { missing, pause, rows, run, screenshot, until, windowForSuite } from './lib/window-app.mjs';

const pointer = (s, x, y) => s.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'm', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }] }] });

// A width × height uncompressed RGB TIFF (little-endian, one strip) of a
// left-to-right gradient.
function tiff(width, height) {
  const pixels = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.set([Math.round((x / width) * 255), 90, 200 - Math.round((y / height) * 150)], (y * width + x) * 3);
  }
  const entries = [
    [256, 3, 1, width], [257, 3, 1, height], [258, 3, 3, 0], [259, 3, 1, 1], [262, 3, 1, 2],
    [273, 4, 1, 0], [277, 3, 1, 3], [278, 3, 1, height], [279, 4, 1, pixels.length],
  ];
  const ifdAt = 8;
  const ifdSize = 2 + entries.length * 12 + 4;
  const bitsAt = ifdAt + ifdSize;
  const dataAt = bitsAt + 6;
  const out = Buffer.alloc(dataAt + pixels.length);
  out.write('II', 0, 'latin1');
  out.writeUInt16LE(42, 2);
  out.writeUInt32LE(ifdAt, 4);
  out.writeUInt16LE(entries.length, ifdAt);
  entries.forEach(([tag, type, count, value], i) => {
    const at = ifdAt + 2 + i * 12;
    if (tag === 258) value = bitsAt;
    if (tag === 273) value = dataAt;
    out.writeUInt16LE(tag, at);
    out.writeUInt16LE(type, at + 2);
    out.writeUInt32LE(count, at + 4);
    if (type === 3 && count === 1) out.writeUInt16LE(value, at + 8);
    else out.writeUInt32LE(value, at + 8);
  });
  [8, 8, 8].forEach((b, i) => out.writeUInt16LE(b, bitsAt + i * 2));
  pixels.copy(out, dataAt);
  return out;
}

describe('viewer in the window', { skip: missing }, () => {
  const app = windowForSuite();

  test('opens real pictures, a TIFF among them, with originals from jorva://; keys step and zoom the picture, never the page', async () => {
    const { s, home } = app;
    const folder = path.join(home.root, 'viewer-pictures');
    fs.mkdirSync(folder, { recursive: true });
    for (const f of ['empty-1.jpg', 'empty-2.jpg', 'logo.png']) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(folder, f));
    fs.writeFileSync(path.join(folder, 'gradient.tiff'), tiff(320, 200));
    const got = await run(s, `
      const r = await window.__ZELVO__.invoke('import_paths', { paths: [args[0]] });
      S.sort = 'title';
      await refreshAll();
      return { added: r.added.length, failed: r.failed, titles: S.items.map((it) => it.title + '.' + it.ext) };`, folder);
    assert.deepEqual(got, { added: 4, failed: [], titles: ['empty-1.jpg', 'empty-2.jpg', 'gradient.tiff', 'logo.png'] });
    await until(s, "[...document.querySelectorAll('#view .tile img')].every((i) => i.complete && i.naturalWidth > 0)");

    // Open the TIFF from its tile: the original replaces the thumbnail.
    await run(s, "openFromGrid(S.items.find((it) => it.ext === 'tiff').id);");
    await until(s, "Viewer.img.getAttribute('src') === api.orig(Viewer.item) && Viewer.img.complete && Viewer.img.naturalWidth > 0");
    let v = await run(s, `return {
      src: Viewer.img.getAttribute('src'), natural: [Viewer.img.naturalWidth, Viewer.img.naturalHeight],
      rect: Viewer.rect, hint: Viewer.hint.textContent, hidden: document.querySelectorAll('.hidden-for-viewer').length,
      tint: getComputedStyle(Viewer.el).getPropertyValue('--v-c').trim() };`);
    assert.match(v.src, /^jorva:\/\/localhost\/orig\/[0-9a-f-]{36}\.tiff$/);
    assert.deepEqual(v.natural, [320, 200]);
    // 320 × 200 in a large window: twice its own pixels, never more
    assert.deepEqual([v.rect.w, v.rect.h], [640, 400]);
    assert.match(v.hint, /^3 \/ 4/);
    assert.equal(v.hidden, 1);
    await pause(700);
    await screenshot(s, 'window-viewer-tiff');

    // The views were counted natively.
    const viewed = await rows(s, "SELECT title FROM items WHERE view_count > 0");
    assert.deepEqual(viewed.map((r) => r.title), ['gradient']);

    // Keys go to the viewer: → steps to the PNG; Ctrl+= zooms the picture, the page stays at 100 %.
    await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: '\uE014' }, { type: 'keyUp', value: '\uE014' }] }] });
    await until(s, "Viewer.item.ext === 'png' && !Viewer.busy");
    await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [
      { type: 'keyDown', value: '\uE009' }, { type: 'keyDown', value: '=' }, { type: 'keyUp', value: '=' }, { type: 'keyUp', value: '\uE009' },
    ] }] });
    await until(s, 'Viewer.zoom.s > 1.5');
    v = await run(s, "return { scale: Viewer.zoom.s, page: window.visualViewport ? window.visualViewport.scale : 1, dpr: window.devicePixelRatio, hint: Viewer.hint.textContent };");
    assert.ok(Math.abs(v.scale - 1.6) < 1e-9);
    assert.equal(v.page, 1);
    assert.equal(v.dpr, 1);
    assert.match(v.hint, /^\d+%/);

    // A pinch as the shell sends it (gesture events): the picture zooms, the page does not.
    v = await run(s, `
      const ev = (type, scale) => { const e = new Event(type, { cancelable: true }); Object.assign(e, { scale, clientX: 500, clientY: 400 }); document.dispatchEvent(e); return e.defaultPrevented; };
      Viewer.resetZoom();
      const prevented = [ev('gesturestart', 1), ev('gesturechange', 2), ev('gestureend', 2)];
      return { prevented, scale: Viewer.zoom.s, page: window.visualViewport ? window.visualViewport.scale : 1 };`);
    assert.deepEqual(v, { prevented: [true, true, true], scale: 2, page: 1 });

    // Escape flies it back and leaves no tile hidden.
    await s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: [{ type: 'keyDown', value: '\uE00C' }, { type: 'keyUp', value: '\uE00C' }] }] });
    await until(s, 'Viewer.el.hidden');
    assert.equal(await s.eval("document.querySelectorAll('.hidden-for-viewer').length"), 0);
  });

  test('trash and restore reach the database; Undo of a trash restores it there too', async () => {
    const { s } = app;
    const ids = await run(s, "await setView({ kind: 'all' }); return S.items.map((it) => it.id);");
    const deleted = async () => (await rows(s, 'SELECT id FROM items WHERE deleted_at IS NOT NULL ORDER BY id')).map((r) => r.id);

    // Trash two from the selection bar.
    await run(s, 'toggleSelect(args[0]); toggleSelect(args[1]);', ids[0], ids[1]);
    await pause(500);
    await screenshot(s, 'window-selection-bar');
    await run(s, "document.querySelector('#selbar [data-sa=\"trash\"]').click();");
    // The pointer rests on the card as soon as it shows, as a user reaching
    // for Undo would: that holds it open through the reads below, which a
    // busy machine can stretch past the card's 6 s.
    const card = "[...document.querySelectorAll('#toasts .note:not(.out)')].find((n) => n.textContent.includes('Moved 2 saves to Trash'))";
    await until(s, `!!${card}`);
    const [cx, cy] = await run(s, `const r = ${card}.getBoundingClientRect(); return [Math.round(r.left + 30), Math.round(r.top + r.height / 2)];`);
    await pointer(s, cx, cy);
    await until(s, 'S.items.length === 2');
    assert.deepEqual(await deleted(), [ids[0], ids[1]].sort());
    assert.equal(await run(s, "return (await api.call('counts')).trash;"), 2);

    // Undo from the card: both live again in the database.
    await run(s, `${card}.querySelector('.note-btn').click();`);
    await until(s, 'S.items.length === 4');
    await pointer(s, 1, 1);
    assert.deepEqual(await deleted(), []);

    // Trash one again, then restore it from the Trash view.
    await run(s, 'await trashItems([args[0]]);', ids[2]);
    assert.deepEqual(await deleted(), [ids[2]]);
    await run(s, "await setView({ kind: 'trash' });");
    assert.deepEqual(await run(s, 'return S.items.map((it) => it.id);'), [ids[2]]);
    assert.equal(await run(s, "return document.querySelector('#selbar .sb-count').textContent;"), '1 in Trash');
    await run(s, "document.querySelector('#selbar [data-sa=\"restore-all\"]').click();");
    await until(s, 'S.items.length === 0');
    assert.deepEqual(await deleted(), []);
    assert.equal(await run(s, "return (await api.call('counts')).all;"), 4);
  });

  test('a whiteboard picture opened from its menu is hidden while the viewer shows it, and shows again after', async () => {
    const { s } = app;
    await run(s, `
      const items = await window.__ZELVO__.invoke('list_items', { query: { view: 'all', sort: 'newest' } });
      const id = await window.__ZELVO__.invoke('create_board', { name: 'Looked at' });
      await window.__ZELVO__.invoke('add_to_board', { id, itemIds: items.map((i) => i.id) });
      await refreshAll();
      await setView({ kind: 'board', id, name: 'Looked at' });`);
    await until(s, 'Board.root && document.querySelectorAll(".bitem img").length === 4 && [...document.querySelectorAll(".bitem img")].every((i) => i.complete && i.naturalWidth > 0)');
    const key = await s.eval('picKey(Board.items[0])');
    const look = () => run(s, 'const el = Board.els.get(args[0]); return [el.classList.contains("hidden-for-viewer"), getComputedStyle(el).opacity];', key);
    await run(s, `const el = Board.els.get(args[0]); const r = el.getBoundingClientRect();
      el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 }));
      return true;`, key);
    await until(s, "[...document.querySelectorAll('#menu .menu-label')].some((l) => l.textContent === 'Open')");
    await run(s, "[...document.querySelectorAll('#menu .menu-item')].find((i) => i.textContent.includes('Open')).click(); return true;");
    await until(s, 'Viewer.isOpen');
    assert.deepEqual(await look(), [true, '0']);
    await until(s, "!Viewer.img.getAnimations().some((a) => a.playState === 'running')");
    assert.deepEqual(await look(), [true, '0']);
    await run(s, 'Viewer.close(); return true;');
    await until(s, 'Viewer.el.hidden');
    assert.deepEqual(await look(), [false, '1']);
  });

  test('tagging two saves from the selection bar stores the tag and clears the selection', async () => {
    const { s } = app;
    const ids = await run(s, "await setView({ kind: 'all' }); return S.items.slice(0, 2).map((it) => it.id);");
    await run(s, 'clearSelection(); toggleSelect(args[0]); toggleSelect(args[1]);', ids[0], ids[1]);
    await run(s, "document.querySelector('#selbar [data-sa=\"tag\"]').click();");
    await until(s, "!!document.querySelector('#modal .dialog-field')");
    await run(s, `const f = document.querySelector('#modal .dialog-field'); f.value = 'harbour';
      f.dispatchEvent(new Event('input', { bubbles: true }));
      f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));`);
    await until(s, "[...document.querySelectorAll('#toasts .note-title')].some((n) => n.textContent === 'Tagged 2 saves')");
    const tagged = await rows(s, "SELECT it.item_id AS id FROM item_tags it JOIN tags t ON t.id = it.tag_id WHERE t.name = 'harbour' ORDER BY it.item_id");
    assert.deepEqual(tagged.map((r) => r.id), [...ids].sort());
    assert.deepEqual(await s.eval("[S.selected.size, document.querySelector('#selbar').classList.contains('on'), document.querySelector('#fab').classList.contains('hide-for-bar')]"), [0, false, false]);
  });
});
