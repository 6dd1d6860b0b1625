// Drags from another application into the real window: a small GTK program
// (zelvo-drag-source) offers a file or a browser-like picture, xdotool drags
// it onto zelvo, and the page hears the window's drag events; drag_source and
// import_drag_image then answer from what the drag offered.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { png } from './png.mjs';

import { Driver, e2eBinary, pageOrigin, tempHome, xdotool } from './webdriver.mjs';

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const EVENTS = ['drag-enter', 'drag-over', 'drag-leave', 'drag-drop'];
// Where the source window sits: right of the zelvo window, which starts at 0, 0.
const SOURCE_AT = [1560, 120];

// The helper window, started with what it offers; its output lines are kept.
async function startSource(...offer) {
  const bin = process.env.ZELVO_DRAG_SOURCE;
  if (!bin || !fs.existsSync(bin)) throw new Error('set ZELVO_DRAG_SOURCE to the zelvo-drag-source executable');
  const child = spawn(bin, [...SOURCE_AT, ...offer], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  let buffered = '';
  child.stdout.on('data', (d) => {
    buffered += d;
    const parts = buffered.split('\n');
    buffered = parts.pop();
    lines.push(...parts);
  });
  for (let i = 0; i < 200 && !lines.includes('ready'); i++) {
    if (child.exitCode !== null) throw new Error(`zelvo-drag-source exited with ${child.exitCode}`);
    await pause(50);
  }
  if (!lines.includes('ready')) throw new Error('zelvo-drag-source did not show its window');
  await pause(200);
  const stop = async () => {
    if (child.exitCode !== null) return;
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  };
  return { lines, stop };
}

// Presses on the source window, then moves through `points` (screen
// coordinates) with a pause at each, and releases at the last one.
function dragThrough(points) {
  const [sx, sy] = [SOURCE_AT[0] + 60, SOURCE_AT[1] + 60];
  const args = ['mousemove', sx, sy, 'sleep', 0.3, 'mousedown', 1, 'sleep', 0.3];
  // Past GTK's drag threshold while still on the source.
  for (const d of [4, 10, 20]) args.push('mousemove', sx - d, sy, 'sleep', 0.2);
  for (const [x, y] of points) args.push('mousemove', Math.round(x), Math.round(y), 'sleep', 0.4);
  args.push('mouseup', 1);
  xdotool(...args);
}

describe('drags from another application into the window', () => {
  const home = tempHome();
  let driver;
  let s;
  let origin;

  before(async () => {
    driver = await Driver.start(home.env);
    s = await driver.newSession(e2eBinary());
    await s.ready();
    origin = await pageOrigin(s);
    const listening = await s.run(`
      window.__dragSeen = [];
      for (const name of args[0]) {
        await window.__ZELVO__.listen(name, (e) => window.__dragSeen.push({ event: e.event, payload: e.payload }));
      }
      return true;`, EVENTS);
    assert.equal(listening.ok, true, listening.error);
  });
  after(async () => {
    if (s) await s.close().catch(() => {});
    if (driver) await driver.stop();
    home.cleanup();
  });

  // Page points to screen points.
  const screen = ([x, y]) => [origin[0] + x, origin[1] + y];

  // Drags from a fresh source through the page points and answers the window
  // events the page heard, once `until` is among them and nothing more came.
  async function drag(offer, pagePoints, until) {
    await s.eval('(window.__dragSeen.length = 0, true)');
    const source = await startSource(...offer);
    try {
      dragThrough(pagePoints.map((p) => (p === 'source' ? [SOURCE_AT[0] + 80, SOURCE_AT[1] + 80] : screen(p))));
      let seen = [];
      for (let i = 0; i < 100; i++) {
        seen = await s.eval('window.__dragSeen');
        if (seen.some((e) => e.event === until)) break;
        await pause(50);
      }
      await pause(600);  // a late "left" would show up now
      return { seen: await s.eval('window.__dragSeen'), source: source.lines };
    } finally {
      await source.stop();
    }
  }

  function assertDropped(seen, paths, at, sourceLines) {
    const names = seen.map((e) => e.event);
    assert.ok(names.length > 0, `the page heard nothing; the source said ${JSON.stringify(sourceLines)}`);
    assert.equal(names[0], 'drag-enter', names.join(' '));
    assert.equal(names.at(-1), 'drag-drop', names.join(' '));
    assert.ok(names.includes('drag-over'), names.join(' '));
    assert.ok(!names.includes('drag-leave'), `"left" came with the drop: ${names.join(' ')}`);
    assert.equal(names.filter((n) => n === 'drag-enter').length, 1, names.join(' '));
    assert.equal(names.filter((n) => n === 'drag-drop').length, 1, names.join(' '));
    for (const e of seen) assert.deepEqual(e.payload.paths, paths, e.event);
    assert.deepEqual(Object.keys(seen.at(-1).payload), ['paths', 'position']);
    const { x, y } = seen.at(-1).payload.position;
    assert.ok(Math.abs(x - at[0]) <= 1 && Math.abs(y - at[1]) <= 1, `dropped at ${x},${y}, not ${at}`);
  }

  async function assertStayed() {
    assert.equal(await s.eval('location.href'), 'zelvo://localhost/');
    // The page was not reloaded either: its own state is still there.
    assert.equal(await s.eval('Array.isArray(window.__dragSeen)'), true);
  }

  async function invoke(cmd, args) {
    return s.run(`
      const value = await window.__ZELVO__.invoke(args[0], args[1]);
      return { value, keys: value && typeof value === 'object' ? Object.keys(value) : null };`, cmd, args);
  }

  test('a file dropped on the page: its path and position, no navigation, no picture', async () => {
    const file = path.join(home.root, 'dropped picture #1.png');
    fs.writeFileSync(file, png(3, 2, [200, 30, 30]));
    const at = [420, 330];
    const { seen, source } = await drag(['uri', pathToFileURL(file).href], [[300, 250], [360, 300], at], 'drag-drop');
    assertDropped(seen, [file], at, source);
    assert.ok(source.includes('get text/uri-list'), source.join(' | '));
    await assertStayed();

    const described = await invoke('drag_source', {});
    assert.deepEqual(described, { ok: true, value: { value: { url: null, data: false, preview: null }, keys: ['url', 'data', 'preview'] } });
    const imported = await invoke('import_drag_image', {});
    assert.deepEqual(imported, { ok: false, error: 'the dragged item has no image' });
  });

  test('a folder that links to itself and a name that is not UTF-8, dropped: each picture added once, none lost', async () => {
    const dir = path.join(home.root, 'odd-drop');
    fs.mkdirSync(path.join(dir, 'trip'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'trip', 'a.png'), png(4, 3, [200, 40, 40]));
    fs.writeFileSync(path.join(dir, 'trip', 'b.png'), png(5, 3, [40, 200, 40]));
    fs.symlinkSync('.', path.join(dir, 'trip', 'current'));  // walked nine times over before
    // "café.png" in Latin-1: the byte 0xE9 alone is not UTF-8.
    const latin1 = Buffer.concat([Buffer.from(dir + '/caf'), Buffer.from([0xe9]), Buffer.from('.png')]);
    fs.writeFileSync(latin1, png(6, 3, [40, 40, 200]));
    // The same path on another host must not import this machine's file.
    fs.writeFileSync(path.join(dir, 'elsewhere.png'), png(7, 3, [90, 90, 90]));
    const latin1Uri = pathToFileURL(dir).href + '/caf%E9.png';
    const uris = [pathToFileURL(path.join(dir, 'trip')).href, latin1Uri, 'file://otherhost' + pathToFileURL(path.join(dir, 'elsewhere.png')).pathname];

    const list = () => s.run(`return await window.__ZELVO__.invoke('list_items', { query: { view: 'all' } });`);
    const earlier = new Set((await list()).value.map((i) => i.id));
    const listening = await s.run(`
      window.__progress = [];
      await window.__ZELVO__.listen('import-progress', (e) => window.__progress.push(e.payload));
      return true;`);
    assert.equal(listening.ok, true, listening.error);
    const at = [500, 400];
    const { seen, source } = await drag(['uri', uris.join('\r\n')], [[420, 330], [460, 370], at], 'drag-drop');
    assertDropped(seen, [path.join(dir, 'trip'), latin1Uri], at, source);
    let progress = [];
    for (let i = 0; i < 200; i++) {
      progress = await s.eval('window.__progress');
      if (progress.some((p) => p.total > 0 && p.done === p.total)) break;
      await pause(50);
    }
    assert.deepEqual(progress.at(-1), { done: 3, total: 3 }, JSON.stringify(progress));
    const listed = await list();
    assert.equal(listed.ok, true, listed.error);
    const added = listed.value.filter((i) => !earlier.has(i.id));
    assert.deepEqual(added.map((i) => [i.width, i.height]).sort(), [[4, 3], [5, 3], [6, 3]]);
  });

  test('a picture dragged like a browser does: its link, its bytes imported as "Dropped image"', async () => {
    const pic = path.join(home.root, 'offered.png');
    fs.writeFileSync(pic, png(7, 5, [20, 120, 220]));
    const html = '<meta charset="utf-8"><img alt="a pin" src="https://i.pinimg.com/236x/0a/1b/pin.jpg">';
    const at = [700, 500];
    const { seen, source } = await drag(['browser', 'https://example.com/pins/42', html, pic], [[650, 450], [680, 480], at], 'drag-drop');
    assertDropped(seen, [], at, source);
    for (const target of ['text/x-moz-url', 'text/html', 'image/png']) {
      assert.ok(source.includes(`get ${target}`), `${target} was not asked for: ${source.join(' | ')}`);
    }
    await assertStayed();

    const described = await invoke('drag_source', {});
    assert.equal(described.ok, true, described.error);
    assert.deepEqual(described.value.keys, ['url', 'data', 'preview']);
    assert.deepEqual(described.value.value, { url: 'https://i.pinimg.com/736x/0a/1b/pin.jpg', data: true, preview: null });

    const imported = await invoke('import_drag_image', { collectionId: null });
    assert.equal(imported.ok, true, imported.error);
    assert.deepEqual(imported.value.keys, ['added', 'duplicates', 'failed']);
    const { added, duplicates, failed } = imported.value.value;
    assert.deepEqual([duplicates, failed], [[], []]);
    assert.equal(added.length, 1);
    assert.deepEqual([added[0].title, added[0].ext, added[0].width, added[0].height], ['Dropped image', 'png', 7, 5]);
    // The snapshot outlives the drop: a second read sees the same picture.
    const again = await invoke('import_drag_image', {});
    assert.deepEqual(again.value.value.duplicates, [added[0].id]);
  });

  test('a file dropped on the window buttons laid over the page is still a drop on the page', async () => {
    const file = path.join(home.root, 'on the buttons.png');
    fs.writeFileSync(file, png(2, 2, [9, 9, 9]));
    // Back and forth between the page and the buttons at its top left corner.
    const at = [30, 31];
    const { seen, source } = await drag(['uri', pathToFileURL(file).href], [[300, 200], [30, 30], [200, 150], at],
      'drag-drop');
    assertDropped(seen, [file], at, source);
    assert.ok(source.includes('end') && !source.some((l) => l.startsWith('failed')), source.join(' | '));
    await assertStayed();
  });

  test('a drag that goes back out without dropping: "left" once, no drop', async () => {
    const file = path.join(home.root, 'not dropped.png');
    fs.writeFileSync(file, png(2, 2, [0, 0, 0]));
    const { seen, source } = await drag(['uri', pathToFileURL(file).href], [[500, 400], [520, 420], [540, 440], 'source'],
      'drag-leave');
    const names = seen.map((e) => e.event);
    assert.ok(names.length > 0, `the page heard nothing; the source said ${JSON.stringify(source)}`);
    assert.equal(names[0], 'drag-enter', names.join(' '));
    assert.equal(names.at(-1), 'drag-leave', names.join(' '));
    assert.equal(names.filter((n) => n === 'drag-leave').length, 1, names.join(' '));
    assert.ok(!names.includes('drag-drop'), names.join(' '));
    for (const e of seen) assert.deepEqual(e.payload.paths, [file], e.event);
    await assertStayed();
  });

  test("a drag that starts in the page stays WebKit's: the page's own drop, no window events", async () => {
    await s.eval('(window.__dragSeen.length = 0, true)');
    await s.eval(`(() => {
      window.__pageDrop = null;
      const item = document.createElement('div');
      item.draggable = true;
      item.textContent = 'item';
      item.style.cssText = 'position:fixed;left:200px;top:600px;width:100px;height:60px;background:#c84;z-index:99999';
      item.addEventListener('dragstart', (e) => e.dataTransfer.setData('text/plain', 'page item 7'));
      const zone = document.createElement('div');
      zone.style.cssText = 'position:fixed;left:700px;top:600px;width:200px;height:120px;background:#48c;z-index:99999';
      zone.addEventListener('dragover', (e) => e.preventDefault());
      zone.addEventListener('drop', (e) => {
        e.preventDefault();
        window.__pageDrop = { text: e.dataTransfer.getData('text/plain'), x: e.clientX, y: e.clientY };
      });
      document.body.append(item, zone);
      return true;
    })()`);
    await pause(300);
    const [x, y] = screen([250, 630]);
    const args = ['mousemove', Math.round(x), Math.round(y), 'sleep', 0.3, 'mousedown', 1, 'sleep', 0.3];
    for (const px of [260, 280, 320, 450, 600, 750, 790, 800]) {
      const [mx, my] = screen([px, 650]);
      args.push('mousemove', Math.round(mx), Math.round(my), 'sleep', 0.3);
    }
    args.push('mouseup', 1);
    xdotool(...args);
    let dropped = null;
    for (let i = 0; i < 60 && !dropped; i++) {
      dropped = await s.eval('window.__pageDrop');
      if (!dropped) await pause(50);
    }
    assert.deepEqual(dropped, { text: 'page item 7', x: 800, y: 650 });
    await pause(300);
    assert.deepEqual(await s.eval('window.__dragSeen'), []);
    await assertStayed();
  });
});
