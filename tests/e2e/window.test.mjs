// The real window, driven through WebKitWebDriver: its size, the page's
// origin, the page interface (calls, raw bodies, events) and local storage.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { appForSuite } from './lib/suite.mjs';
import { pageOrigin, tempHome, withApp, xdotool } from './webdriver.mjs';

describe('zelvo window', () => {
  const { s } = appForSuite();

  test('opens at 1320 x 860 and cannot be made smaller than 820 x 540', async () => {
    const rect = await s.windowRect();
    assert.deepEqual([rect.width, rect.height], [1320, 860]);
    assert.deepEqual(await s.eval('[innerWidth, innerHeight]'), [1320, 860]);
    const small = await s.setWindowRect({ width: 400, height: 300 });
    assert.deepEqual([small.width, small.height], [820, 540]);
    await s.setWindowRect({ width: 1320, height: 860 });
  });

  test('serves the page from its fixed origin with the interface injected before the page runs', async () => {
    assert.equal(await s.eval('location.href'), 'zelvo://localhost/');
    assert.equal(await s.eval('location.origin'), 'zelvo://localhost');
    assert.equal(await s.eval('window.__ZELVO__.version'), '0.1.0');
    assert.deepEqual(await s.eval('Object.keys(window.__ZELVO__).sort()'), ['invoke', 'invokeRaw', 'listen', 'version']);
    // The page's pre-paint script saw the interface.
    assert.equal(await s.eval("document.documentElement.classList.contains('in-app')"), true);
  });

  test('invoke answers values and rejects with the bare error text', async () => {
    const cases = [
      [['e2e_echo', { text: 'héllo ✓ "quoted"' }], { ok: true, value: 'héllo ✓ "quoted"' }],
      [['e2e_echo', { text: 'x', extra: [1, 2] }], { ok: true, value: 'x' }],
      [['e2e_echo', {}], { ok: false, error: 'invalid args `text` for command `e2e_echo`: command e2e_echo missing required key text' }],
      [['e2e_echo', { text: 5 }], { ok: false, error: 'invalid args `text` for command `e2e_echo`: invalid type: integer `5`, expected a string' }],
      [['Counts', {}], { ok: false, error: 'Command Counts not found' }],
      [['e2e_emit', { event: 'nobody-listens', count: 0 }], { ok: true, value: null }],
    ];
    for (const [[cmd, args], want] of cases) {
      const got = await s.run('return window.__ZELVO__.invoke(args[0], args[1]);', cmd, args);
      assert.deepEqual(got, want, `${cmd} ${JSON.stringify(args)}`);
    }
    // The rejection is a string, not an Error.
    assert.equal(
      await s.eval("window.__ZELVO__.invoke('nope').then(() => 'resolved', (e) => typeof e)"),
      'string');
  });

  test('raw bodies of several MB arrive whole with their headers', async () => {
    const got = await s.run(`
      const n = 6 * 1024 * 1024 + 3;
      const bytes = new Uint8Array(n);
      for (let i = 0; i < n; i++) bytes[i] = (i * 7 + (i >> 11)) & 255;
      let sum = 0;
      for (const b of bytes) sum = (Math.imul(sum, 31) + b) >>> 0;
      const answer = await window.__ZELVO__.invokeRaw('e2e_raw_len', bytes, { 'x-ext': 'png', 'x-title': 'A title', 'x-bad': 'é' });
      const view = await window.__ZELVO__.invokeRaw('e2e_raw_len', bytes.subarray(5, 15), {});
      const blob = await window.__ZELVO__.invokeRaw('e2e_raw_len', new Blob([bytes.subarray(0, 1000)]), {});
      const empty = await window.__ZELVO__.invokeRaw('e2e_raw_len', new Uint8Array(0), {});
      return { answer, sum, view: view.len, blob: blob.len, empty: empty.len };`);
    assert.equal(got.ok, true, got.error);
    const { answer, sum } = got.value;
    assert.equal(answer.len, 6 * 1024 * 1024 + 3);
    assert.equal(answer.sum, sum);
    assert.deepEqual(answer.headers, { 'x-ext': 'png', 'x-title': 'A title' });
    assert.deepEqual([got.value.view, got.value.blob, got.value.empty], [10, 1000, 0]);
    const missing = await s.run("return window.__ZELVO__.invokeRaw('import_bytes_nope', new Uint8Array(4), {});");
    assert.deepEqual(missing, { ok: false, error: 'Command import_bytes_nope not found' });
  });

  test('events reach listeners in order until they unlisten', async () => {
    const got = await s.run(`
      const seen = [];
      const unlisten = await window.__ZELVO__.listen('e2e-progress', (e) => seen.push(e));
      await window.__ZELVO__.invoke('e2e_emit', { event: 'e2e-progress', count: 40, note: 'ünïcode' });
      for (let i = 0; i < 200 && seen.length < 40; i++) await new Promise((r) => setTimeout(r, 10));
      unlisten();
      await window.__ZELVO__.invoke('e2e_emit', { event: 'e2e-progress', count: 3 });
      await new Promise((r) => setTimeout(r, 100));
      return seen;`);
    assert.equal(got.ok, true, got.error);
    assert.equal(got.value.length, 40);
    assert.deepEqual(got.value[0], { event: 'e2e-progress', payload: { i: 0, note: 'ünïcode' } });
    assert.deepEqual(got.value.map((e) => e.payload.i), [...Array(40).keys()]);
  });

  test('calls are stamped in arrival order', async () => {
    const got = await s.run(`
      const seqs = await Promise.all(Array.from({ length: 20 }, () => window.__ZELVO__.invoke('e2e_seq')));
      return seqs;`);
    assert.equal(got.ok, true, got.error);
    for (let i = 1; i < got.value.length; i++) assert.equal(got.value[i], got.value[i - 1] + 1);
  });

  test('malformed and huge calls get an error text and the window keeps working', async () => {
    const got = await s.run(`
      const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
      const out = {};
      out.notJson = await post('{"cmd": ');
      out.notString = await post({ cmd: 'e2e_echo' }).catch((e) => 'rejected');
      out.noName = await post('{"args": {}}');
      let deep = '1';
      for (let i = 0; i < 100000; i++) deep = '[' + deep + ']';
      out.deep = await post('{"cmd": "e2e_echo", "args": ' + deep + '}');
      const big = 'x'.repeat(20 * 1024 * 1024);
      out.big = (await window.__ZELVO__.invoke('e2e_echo', { text: big })).length;
      out.after = await window.__ZELVO__.invoke('e2e_echo', { text: 'still here' });
      return out;`);
    assert.equal(got.ok, true, got.error);
    assert.equal(got.value.notJson, 'emalformed call: not a JSON object');
    assert.equal(got.value.notString, 'emalformed call: not a JSON text');
    assert.equal(got.value.noName, 'emalformed call: no command name');
    assert.equal(got.value.deep, 'emalformed call: the arguments are nested too deeply');
    assert.equal(got.value.big, 20 * 1024 * 1024);
    assert.equal(got.value.after, 'still here');
  });

  test('the page never leaves its origin and opens no windows', async () => {
    await s.eval("(location.href = 'https://example.com/', true)");
    const opened = await s.eval("window.open('zelvo://localhost/index.html') === null");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await s.eval('location.href'), 'zelvo://localhost/');
    assert.equal(opened, true);
    const handles = await s.cmd('GET', '/window/handles');
    assert.equal(handles.length, 1);
  });
});

// The screen itself, as X shows it (no window manager: the window sits at 0,0).
function screenPixel(x, y) {
  const out = execFileSync('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']).toString();
  const m = out.match(/\((\d+),(\d+),(\d+)/);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

describe('zelvo window on the screen', () => {
  // Under WebDriver on Xvfb, WebKit's accelerated layers never reach the X
  // screen (WebDriver's own screenshots still show them, and zelvo started
  // without the driver paints normally), so these screen checks use WebKit's
  // non-composited drawing.
  const { s } = appForSuite({ WEBKIT_DISABLE_COMPOSITING_MODE: '1' });

  test('what the page paints reaches the screen', async () => {
    await s.eval(`(() => {
      const probe = document.createElement('div');
      probe.id = 'e2e-probe';
      probe.style.cssText = 'position:fixed;left:600px;top:400px;width:80px;height:80px;background:rgb(10,200,90);z-index:99999';
      document.body.append(probe);
      return true;
    })()`);
    await pause(500);
    const [ox, oy] = await pageOrigin(s);
    assert.deepEqual(screenPixel(ox + 640, oy + 440), [10, 200, 90]);
  });

  test('a press on a drag region moves the window; a press on a control in it does not', async () => {
    await s.eval(`(() => {
      const bar = document.createElement('div');
      bar.setAttribute('data-drag-region', '');
      bar.style.cssText = 'position:fixed;left:300px;top:200px;width:400px;height:60px;background:#888;z-index:99999';
      const button = document.createElement('button');
      button.textContent = 'x';
      button.style.cssText = 'position:absolute;left:300px;top:10px;width:60px;height:40px';
      bar.append(button);
      document.body.append(bar);
      return true;
    })()`);
    await pause(200);
    const drag = async (px, py, dx, dy) => {
      const [ox, oy] = await pageOrigin(s);
      const x = Math.round(ox + px), y = Math.round(oy + py);
      // The button is held long enough for the page's message to arrive even
      // on a busy machine: a message that comes after the release moves nothing.
      xdotool('mousemove', x, y, 'mousedown', 1, 'sleep', 1.5, 'mousemove', x + dx / 2, y + dy / 2,
        'sleep', 0.3, 'mousemove', x + dx, y + dy, 'sleep', 0.5, 'mouseup', 1);
      await pause(500);
    };
    const before = await pageOrigin(s);
    await drag(330, 230, 60, 40);
    const moved = await pageOrigin(s);
    assert.deepEqual([moved[0] - before[0], moved[1] - before[1]], [60, 40]);
    await drag(630, 230, 60, 40);  // on the button
    assert.deepEqual(await pageOrigin(s), moved);
  });
  test("WebKit's own context menu opens only in text fields", async () => {
    await s.eval(`(() => {
      const field = document.createElement('input');
      field.style.cssText = 'position:fixed;left:600px;top:600px;width:200px;height:30px;z-index:99999';
      document.body.append(field);
      const plain = document.createElement('div');
      plain.style.cssText = 'position:fixed;left:300px;top:600px;width:200px;height:30px;z-index:99999;background:#ccc';
      document.body.append(plain);
      return true;
    })()`);
    await pause(200);
    const shown = () => {
      try {
        return xdotool('search', '--onlyvisible', '--class', '').trim().split('\n').length;
      } catch {
        return 0;
      }
    };
    const [ox, oy] = await pageOrigin(s);
    const before = shown();
    xdotool('mousemove', Math.round(ox + 400), Math.round(oy + 615), 'click', 3);
    await pause(1500);
    assert.equal(shown(), before, 'a menu opened outside a text field');
    xdotool('mousemove', Math.round(ox + 700), Math.round(oy + 615), 'click', 1, 'sleep', 0.3, 'click', 3);
    let after = shown();
    for (let i = 0; i < 30 && after === before; i++) {
      await pause(100);
      after = shown();
    }
    assert.ok(after > before, 'no menu in the text field');
    xdotool('key', 'Escape');
    await pause(200);
  });
});

describe('local storage', () => {
  test('survives a restart of the program', async () => {
    const home = tempHome();
    try {
      const stamp = `kept-${Date.now()}`;
      await withApp(home, async (s) => {
        assert.equal(await s.eval("localStorage.getItem('e2e-key')"), null);
        await s.eval(`(localStorage.setItem('e2e-key', '${stamp}'), true)`);
      });
      await withApp(home, async (s) => {
        assert.equal(await s.eval("localStorage.getItem('e2e-key')"), stamp);
      });
    } finally {
      home.cleanup();
    }
  });
});
