// The real window for page tests: zelvo-e2e under WebKitWebDriver on a private
// Xvfb server, with xdotool on that display, the library's database read with
// sqlite3, and screenshots of the page.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before } from 'node:test';
import { ended } from '../../e2e/webdriver.mjs';
import { ROOT, SHOTS } from './browser.mjs';

// Where page point (0, 0) is on the screen, for xdotool's pointer.
import { pageOrigin } from '../../e2e/webdriver.mjs';

export { pageOrigin };

const BUILD = path.resolve(ROOT, process.env.ZELVO_BUILD_DIR || 'build');
export const BIN = process.env.ZELVO_E2E_BINARY || path.join(BUILD, 'src', 'main', 'zelvo-e2e');
export const DRAG_SOURCE = process.env.ZELVO_DRAG_SOURCE || path.join(BUILD, 'tests', 'e2e', 'zelvo-drag-source');
const HARNESS = path.join(ROOT, 'tests', 'e2e', 'webdriver.mjs');
export const missing = !fs.existsSync(BIN) ? `zelvo-e2e is not built (${BIN})` : false;
export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

export function startXvfb() {
  return new Promise((resolve, reject) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    let out = '';
    x.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ display: ':' + out.trim(), proc: x });
    });
    x.once('exit', (code) => reject(new Error('Xvfb exited with ' + code)));
  });
}

// The harness and a private X server for the window, DISPLAY set to it.
async function startDisplay() {
  process.env.ZELVO_E2E_BINARY = BIN;
  const harness = await import(HARNESS);
  const xvfb = await startXvfb();
  process.env.DISPLAY = xvfb.display;
  return {
    harness,
    display: xvfb.display,
    stop() {
      xvfb.proc.kill('SIGTERM');
      xvfb.proc.stdio[3].destroy();
    },
  };
}

// Call inside describe(): one window for the block. Answers an object whose
// fields are set once the before hook has run. `gtk`: GTK settings of the
// window's home (as a desktop sets them), e.g. { 'gtk-double-click-time': 150 }.
export function windowForSuite({ gtk = null } = {}) {
  const app = { s: null, home: null, harness: null, display: null };
  let x;
  let driver;
  before(async () => {
    x = await startDisplay();
    app.harness = x.harness;
    app.display = x.display;
    app.home = app.harness.tempHome();
    if (gtk) {
      const dir = path.join(app.home.env.XDG_CONFIG_HOME, 'gtk-3.0');
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, 'settings.ini'), '[Settings]\n' + Object.entries(gtk).map(([k, v]) => `${k}=${v}\n`).join(''));
    }
    app.home.env.DISPLAY = x.display;
    driver = await app.harness.Driver.start(app.home.env);
    app.s = await driver.newSession(BIN);
    await app.s.ready();
    await until(app.s, "typeof S !== 'undefined' && !!document.querySelector('#view > .scroller')");
    await app.s.cmd('POST', '/timeouts', { script: 120_000 });
  });
  after(async () => {
    if (app.s) await app.s.close().catch(() => {});
    if (driver) await driver.stop();
    if (app.home) app.home.cleanup();
    if (x) x.stop();
  });
  return app;
}

// Call inside describe(): a private X server for tests that start the window
// themselves, as often as they like (harness.withApp). Answers an object
// whose `harness` is set once the before hook has run; home() makes a fresh
// home on that server, which its caller cleans up.
export function restartsForSuite() {
  const win = { harness: null, display: null };
  let x;
  before(async () => {
    x = await startDisplay();
    win.harness = x.harness;
    win.display = x.display;
  });
  after(() => { if (x) x.stop(); });
  win.home = () => {
    const h = win.harness.tempHome();
    h.env.DISPLAY = win.display;
    return h;
  };
  return win;
}

// A folder `name` in the window's home holding `files` ([file name, bytes]
// each); answers the folder.
export function writeFolder(app, name, files) {
  const dir = path.join(app.home.root, name);
  fs.mkdirSync(dir);
  for (const [f, bytes] of files) fs.writeFileSync(path.join(dir, f), bytes);
  return dir;
}

// Copies the project's sample pictures `names` into a folder `name` of the
// window's home and imports that folder; answers the folder.
export async function importSamples(app, name, names) {
  const dir = path.join(app.home.root, name);
  fs.mkdirSync(dir);
  for (const f of names) fs.copyFileSync(path.join(ROOT, 'ui', 'assets', f), path.join(dir, f));
  await run(app.s, 'await importPaths([args[0]]); return true;', dir);
  return dir;
}

// A local web server at `at` (a path) that sends a picture's headers and its
// first `first` bytes at once and the rest only once sendRest() is called, as
// a slow server would. close() lets the rest go and stops the server.
export async function slowPictureServer(body, at, first = 64) {
  let sendRest = null;
  const rest = new Promise((r) => { sendRest = r; });
  const server = http.createServer(async (req, res) => {
    res.writeHead(200, { 'content-type': 'image/png', 'content-length': body.length });
    res.write(body.subarray(0, first));
    await rest;
    res.end(body.subarray(first));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${server.address().port}${at}`;
  return { url, sendRest, close: () => { sendRest(); server.close(); } };
}

export async function until(s, expr, ms = 60_000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await s.eval(expr);
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + expr);
    await pause(100);
  }
}

// WebDriver key actions: keys sends a list of them; press(...values) holds
// the keys down in order and lets them go in reverse; typed(text) presses
// each character in turn.
export const keys = (s, list) => s.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'k', actions: list }] });
export const press = (...vals) => [...vals.map((value) => ({ type: 'keyDown', value })), ...vals.reverse().map((value) => ({ type: 'keyUp', value }))];
export const typed = (text) => [...text].flatMap((c) => press(c));
export const CTRL = '\uE009';
export const ENTER = '\uE007';

// Runs an async body in the page and answers its value (or throws its error).
export async function run(s, body, ...args) {
  const r = await s.run(body, ...args);
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

// Holds back the answers of one command until letHeldGo: the page waits as it
// would for a slow native side. window.__held counts the calls waiting.
export const holdCommand = (s, cmd) => run(s, `const call = api.call.bind(api);
  window.__held = [];
  api.call = (c, a) => (c === args[0] && !window.__let
    ? new Promise((r) => window.__held.push(r)).then(() => call(c, a)) : call(c, a));
  return true;`, cmd);
export const letHeldGo = (s) => run(s, 'window.__let = true; window.__held.splice(0).forEach((r) => r()); return true;');

// The next call of one command fails once at the bridge with `message`, as
// on a share that drops for a moment; window.__failed counts the failures.
export const failOnce = (s, cmd, message) => run(s, `const call = api.call.bind(api);
  window.__failed = 0;
  api.call = (c, a) => {
    if (c !== args[0] || window.__failed) return call(c, a);
    window.__failed = 1;
    return Promise.reject(new Error(args[1]));
  };
  return true;`, cmd, message);

// The centre on the screen, for xdotool's pointer, of the element a page
// expression gives; screenPoint takes a selector.
export async function screenCentre(s, expr) {
  const b = await s.eval(`(() => { const r = (${expr}).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  const [ox, oy] = await pageOrigin(s);
  return [Math.round(ox + b[0]), Math.round(oy + b[1])];
}
export const screenPoint = (s, sel) => screenCentre(s, `document.querySelector(${JSON.stringify(sel)})`);

// A real click (xdotool) on the middle of the element a page expression gives.
export async function clickElement(s, expr) {
  const [x, y] = await screenCentre(s, expr);
  xdo('mousemove', x, y, 'sleep', 0.15, 'click', 1);
}

// The database file of the window's workspace, which can still be read
// once the window has gone.
export const dbFile = async (s) => path.join(await run(s, "return (await window.__ZELVO__.invoke('library_stats')).path;"), 'fyx.sqlite');
export const sqlIn = (file, query) => execFileSync('sqlite3', ['-json', file, query]).toString().trim();
export const sql = async (s, query) => sqlIn(await dbFile(s), query);
export async function rows(s, query) {
  const out = await sql(s, query);
  return out ? JSON.parse(out) : [];
}

// Waits until what the element (a page expression) shows is on screen: its
// pictures loaded and decoded for drawing, its animations over, and a frame
// drawn after that.
export async function drawn(s, root) {
  await until(s, `(() => { const r = ${root}; return !!r && [...r.querySelectorAll('img')].every((i) => i.complete && i.naturalWidth > 0)
    && r.getAnimations({ subtree: true }).every((a) => a.playState !== 'running' && a.playState !== 'pending'); })()`);
  await run(s, `await Promise.all([...(${root}).querySelectorAll('img')].map((i) => i.decode().catch(() => null)));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;`);
}

export async function screenshot(s, name) {
  const b64 = await s.cmd('GET', '/screenshot');
  fs.mkdirSync(SHOTS, { recursive: true });
  fs.writeFileSync(path.join(SHOTS, name + '.png'), Buffer.from(b64, 'base64'));
}

export const xdo = (...args) => execFileSync('xdotool', args.map(String)).toString();

// The X server's auto-repeat switched on, as on a desktop: a key held down
// repeats after `delay` ms, `rate` times a second. Set through Xlib from
// Python, as xset would.
const KEY_REPEAT = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XChangeKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
if not d: sys.exit('no display')
control = (ctypes.c_int * 8)(0, 0, 0, 0, 0, 0, 0, 1)  # auto_repeat_mode: on
x.XChangeKeyboardControl(d, 1 << 7, control)
if not x.XkbSetAutoRepeatRate(d, 0x100, int(sys.argv[1]), int(sys.argv[2])): sys.exit('no XKB')
x.XSync(d, 0)
`;
export function keyRepeat(delay = 500, rate = 30) {
  execFileSync('python3', ['-c', KEY_REPEAT, delay, Math.round(1000 / rate)]);
}

// Keys pressed together and held for `ms` ms (the modifiers first), then let go.
export async function holdKeys(keys, ms) {
  xdo('keydown', keys);
  await pause(ms);
  xdo('keyup', keys.split('+').reverse().join('+'));
}

// What a window manager's close key sends: WM_DELETE_WINDOW to the zelvo
// window. The page keeps its focus, as it does then; the window's own close
// button would take it first. There is no window manager under Xvfb, so the
// message is sent through Xlib from Python.
const DELETE_WINDOW = `
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class Msg(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [('xclient', Msg), ('pad', ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d: sys.exit('no display')
e = Event()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
`;
// `win` is the zelvo window on the screen unless given.
export function closeByWindowManager(win = zelvoWindow()) {
  execFileSync('python3', ['-c', DELETE_WINDOW, win]);
  return win;
}

// Closes the window as the window manager's close key does, and waits until
// its program has ended.
export async function closedByWindowManager() {
  const program = zelvoProgram();
  closeByWindowManager(program.win);
  await program.ended();
}

const zelvoWindow = () => xdo('search', '--onlyvisible', '--name', '^zelvo$').trim().split('\n')[0];

// The zelvo window on the screen and its program, whose end a test awaits
// after a close: the window leaves the screen at once, and the program stays
// until what the page and its commands were saving is stored.
export function zelvoProgram() {
  const win = zelvoWindow();
  const pid = Number(xdo('getwindowpid', win).trim());
  return {
    win,
    async ended(ms = 120_000) {
      const end = Date.now() + ms;
      while (!ended(pid)) {
        if (Date.now() > end) throw new Error('the program did not end');
        await pause(100);
      }
    },
  };
}
