// Serves a fresh build of the page from 127.0.0.1 and drives Debian's Chromium
// through playwright-core, with a pinned locale, a seeded Math.random and a
// fresh profile per browser.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { build } from '../../../scripts/build-ui.mjs';
import { until } from './clock.mjs';
import { ROOT } from './paths.mjs';

export { ROOT };
export const SHOTS = process.env.ZELVO_SCREENSHOTS
  || path.join(path.resolve(ROOT, process.env.ZELVO_BUILD_DIR || 'build'), 'page-screenshots');
export const CHROMIUM = '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.wav': 'audio/wav',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
};

function serve(dir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Math.random made repeatable, so the mock's library and pictures are the same
// on every run.
const SEED_SCRIPT = `(() => {
  let s = 0x2f6b1d3a;
  Math.random = () => {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
})();`;

const DEFAULT_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

// The launch switches: the defaults, changed by ZELVO_CHROMIUM_ARGS (space
// separated) so another drawing set-up can be tried without editing code.
// "!--switch" drops a default switch; any other word is appended.
export function launchArgs(extra = process.env.ZELVO_CHROMIUM_ARGS || '') {
  const words = extra.split(/\s+/).filter(Boolean);
  const dropped = new Set(words.filter((w) => w.startsWith('!')).map((w) => w.slice(1)));
  return DEFAULT_ARGS.filter((a) => !dropped.has(a)).concat(words.filter((w) => !w.startsWith('!')));
}

export async function startPage() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvo-page-'));
  build(dir);
  const server = await serve(dir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: launchArgs(),
  });
  fs.mkdirSync(SHOTS, { recursive: true });

  // A fresh page (and a fresh context: empty local storage) for one test.
  // clock: the page's timers stand still from the start and move only when the
  // test moves them (page.clock.runFor).
  async function open({ storage = {}, colorScheme = 'light', init = null, wait = true, clock = false } = {}) {
    const context = await browser.newContext({
      viewport: { width: 1100, height: 720 },
      locale: 'en-US',
      timezoneId: 'UTC',
      colorScheme,
      reducedMotion: 'no-preference',
    });
    await context.addInitScript(SEED_SCRIPT);
    await context.addInitScript((entries) => {
      // Only on the first load of this context: a reload keeps what the page stored.
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
    if (init) await context.addInitScript(init);
    if (clock) {
      await context.clock.install();
      await context.clock.pauseAt(new Date('2031-01-01T00:00:00Z'));
    }
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(url);
    if (wait) await page.waitForFunction(() => document.querySelector('#btn-theme svg'));
    return { page, context, errors };
  }

  async function close() {
    await browser.close();
    await new Promise((r) => server.close(r));
    fs.rmSync(dir, { recursive: true, force: true });
  }

  return { url, open, close, browser };
}

// Opens the page and waits for the first view to be drawn (on a stopped
// clock, clock: true, by moving the clock until it is).
export async function openGallery(h, opts = {}) {
  const r = await h.open(opts.clock ? { ...opts, wait: false } : opts);
  const drawn = () => document.querySelector('#view > .scroller') && document.title !== 'zelvo';
  if (opts.clock) await until(r.page, drawn);
  else await r.page.waitForFunction(drawn);
  return r;
}

// The cards on screen, newest first: what a person reads and can press on each.
export const noteCards = (page) => page.evaluate(() => [...document.querySelectorAll('#toasts .note:not(.out)')].map((n) => ({
  title: n.querySelector('.note-title').textContent,
  sub: (n.querySelector('.note-sub') || {}).textContent || '',
  error: n.classList.contains('error'),
  bar: !!n.querySelector('.note-bar'),
  actions: [...n.querySelectorAll('.note-btn')].map((b) => b.textContent),
  thumbs: n.querySelectorAll('.note-tile img').length,
})));

// Counts the page's calls of each command from now on; callCount reads them.
export const countCalls = (page) => page.evaluate(() => {
  window.__n = {};
  const call = JorvaMock.call.bind(JorvaMock);
  JorvaMock.call = (cmd, args) => {
    window.__n[cmd] = (window.__n[cmd] || 0) + 1;
    return call(cmd, args);
  };
});
export const callCount = (page, cmd) => page.evaluate((c) => window.__n[c] || 0, cmd);

export const shot = (page, name) => page.screenshot({ path: path.join(SHOTS, name + '.png') });
