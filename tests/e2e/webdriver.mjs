// A small WebDriver client over fetch for WebKitWebDriver, and the set-up that
// starts zelvo-e2e in a private home folder. Every request has a time-out: a
// program that refuses automation makes session creation hang forever.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const DRIVER = process.env.ZELVO_WEBDRIVER || 'WebKitWebDriver';
const SESSION_TIMEOUT_MS = 30_000;
const REQUEST_TIMEOUT_MS = 60_000;

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function e2eBinary() {
  const bin = process.env.ZELVO_E2E_BINARY;
  if (!bin || !fs.existsSync(bin)) throw new Error('set ZELVO_E2E_BINARY to the zelvo-e2e executable');
  return path.resolve(bin);
}

// The environment of a home at `root` with its own XDG folders.
export function homeEnv(root, { shaderCache = false } = {}) {
  const env = {
    HOME: root,
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
    // Mesa's shader cache is written late by WebKit's helpers; it is not needed.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  if (shaderCache) delete env.MESA_SHADER_CACHE_DISABLE;
  return env;
}

// A temporary home with its own XDG folders, removed by cleanup(). With
// `shaderCache`, Mesa keeps its compiled shaders in the home's cache folder,
// so a second start there is warm, as every start after a user's first is.
export function tempHome({ shaderCache = false } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvo-e2e-'));
  const env = homeEnv(root, { shaderCache });
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  // WebKit's helper processes may still be writing their caches for a moment.
  const cleanup = () => fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  return { root, env, cleanup };
}

export class Driver {
  // With `target`, the driver serves a program already running with
  // automation at that inspector address (its WEBKIT_INSPECTOR_SERVER).
  static async start(env, { target } = {}) {
    const port = await freePort();
    const child = spawn(DRIVER, [`--port=${port}`, ...(target ? [`--target=${target}`] : [])], {
      env: { ...process.env, ...env, NO_AT_BRIDGE: '1' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let log = '';
    child.stderr.on('data', (d) => { log += d; });
    const driver = new Driver(port, child, () => log);
    const deadline = Date.now() + 15_000;
    for (;;) {
      try {
        const s = await driver.request('GET', '/status', undefined, 2000);
        if (s.ready) return driver;
      } catch (e) {
        if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${log}`);
        if (Date.now() > deadline) {
          child.kill();
          throw new Error(`WebKitWebDriver did not become ready: ${e.message}`);
        }
      }
      await sleep(50);
    }
  }

  constructor(port, child, log) {
    this.base = `http://127.0.0.1:${port}`;
    this.child = child;
    this.log = log;
  }

  async request(method, url, body, timeout = REQUEST_TIMEOUT_MS) {
    const res = await fetch(this.base + url, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeout),
    });
    const json = await res.json();
    if (!res.ok) {
      const v = json.value || {};
      throw new Error(`${method} ${url}: ${v.error || res.status}: ${v.message || ''}`);
    }
    return json.value;
  }

  // Starts `binary`; a driver with a target attaches to its program instead.
  async newSession(binary) {
    const caps = {
      capabilities: binary ? {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
      } : {},
    };
    const value = await this.request('POST', '/session', caps, SESSION_TIMEOUT_MS);
    return new Session(this, value.sessionId, value.capabilities);
  }

  async stop() {
    const programs = childrenOf(this.child.pid);
    if (this.child.exitCode === null) {
      const exited = new Promise((r) => this.child.once('exit', r));
      this.child.kill('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
      if (this.child.exitCode === null) this.child.kill('SIGKILL');
    }
    // Programs the driver started may still hold its stderr open.
    this.child.stderr.destroy();
    await endPrograms(programs);
  }
}

// The processes whose parent is `pid`, read from /proc.
export function childrenOf(pid) {
  const out = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = procStat(Number(name));
    if (stat && stat.ppid === pid) out.push(Number(name));
  }
  return out;
}

// State and parent of a process, or null once it has gone.
function procStat(pid) {
  let text;
  try {
    text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return null;
  }
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  const [state, ppid] = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { state, ppid: Number(ppid) };
}

// Whether the process has ended (gone, or a zombie its parent has not reaped).
export const ended = (pid) => {
  const stat = procStat(pid);
  return !stat || stat.state === 'Z';
};

// A stopped driver does not always end the program it started: now and then
// the program stayed, its window still on the display, where the next test's
// search for the zelvo window found it instead of its own. Each program gets a
// moment to leave on its own, then is ended; this returns once all are gone.
async function endPrograms(pids) {
  for (const [signal, wait] of [[null, 3000], ['SIGTERM', 3000], ['SIGKILL', 10_000]]) {
    const left = pids.filter((pid) => !ended(pid));
    if (!left.length) return;
    if (signal) for (const pid of left) try { process.kill(pid, signal); } catch {}
    const deadline = Date.now() + wait;
    while (Date.now() < deadline && left.some((pid) => !ended(pid))) await sleep(50);
  }
}

export class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
  }
  cmd(method, url, body) {
    return this.driver.request(method, `/session/${this.id}${url}`, body);
  }
  // Runs an async function body in the page; `done` is its last argument.
  async run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: typeof e === 'string' ? e : String(e && e.message || e) }));`;
    const r = await this.cmd('POST', '/execute/async', { script, args });
    return r;
  }
  // The value of an expression in the page.
  async eval(expression) {
    return this.cmd('POST', '/execute/sync', { script: `return (${expression});`, args: [] });
  }
  // Waits until the page has loaded.
  async ready() {
    const deadline = Date.now() + 20_000;
    while (Date.now() < deadline) {
      if ((await this.eval('document.readyState')) === 'complete') return;
      await sleep(50);
    }
    throw new Error('the page did not finish loading');
  }
  windowRect() {
    return this.cmd('GET', '/window/rect');
  }
  setWindowRect(rect) {
    return this.cmd('POST', '/window/rect', rect);
  }
  close() {
    return this.cmd('DELETE', '');
  }
}

// Starts zelvo-e2e under WebDriver in `home`, runs fn(session), always ends
// the session and the driver.
export async function withApp(home, fn) {
  const driver = await Driver.start(home.env);
  let session;
  try {
    session = await driver.newSession(e2eBinary());
    await session.ready();
    return await fn(session);
  } finally {
    if (session) await session.close().catch(() => {});
    await driver.stop();
  }
}

// xdotool on the test's display; answers its output.
export function xdotool(...args) {
  return execFileSync('xdotool', args.map(String)).toString();
}

// Where page point (0, 0) of the zelvo window is on the screen: inside the
// client-side frame (there is no window manager, the window sits at 0, 0).
export async function pageOrigin(session) {
  const rect = await session.windowRect();
  const win = xdotool('search', '--onlyvisible', '--name', '^zelvo$').trim().split('\n')[0];
  const geometry = xdotool('getwindowgeometry', win);
  const [, gx, gy] = geometry.match(/Position: (\d+),(\d+)/);
  const [, gw, gh] = geometry.match(/Geometry: (\d+)x(\d+)/);
  return [Number(gx) + (Number(gw) - rect.width) / 2, Number(gy) + (Number(gh) - rect.height) / 2];
}
