// The shipped program started as a user would (no WebDriver): it paints the
// page on the screen, reads no command-line options, stops with the setup
// step's text when setup fails, and a second launch hands over to the first.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { tempHome } from './webdriver.mjs';

const BINARY = process.env.ZELVO_BINARY;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function start(env, args = []) {
  const child = spawn(BINARY, args, { env: { ...process.env, NO_AT_BRIDGE: '1', ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  child.out = '';
  child.err = '';
  child.stdout.on('data', (d) => { child.out += d; });
  child.stderr.on('data', (d) => { child.err += d; });
  child.done = new Promise((r) => child.once('exit', (code) => r(code)));
  return child;
}
async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  await Promise.race([child.done, pause(5000)]);
}
function zelvoWindows() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^zelvo$']).toString().trim().split('\n');
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}
function centrePixel() {
  const out = execFileSync('import', ['-window', 'root', '-crop', '1x1+660+430', '-depth', '8', 'txt:-']).toString();
  return out.match(/#[0-9A-F]{6}/i)[0].toUpperCase();
}

// Waits until the page is painted at the window's centre (the setup step has
// run) or the program stops; answers the last pixel seen.
async function pagePainted(app) {
  let pixel = '';
  for (let i = 0; i < 200 && app.exitCode === null; i++) {
    await pause(100);
    pixel = centrePixel();
    if (pixel !== '#000000' && pixel !== '#0F0F11') break;
  }
  return pixel;
}

test('the page reaches the screen and command-line options are not read', { skip: !BINARY }, async () => {
  const home = tempHome();
  const app = start(home.env, ['--help', '--gapplication-service']);
  try {
    const pixel = await pagePainted(app);
    assert.equal(app.exitCode, null, `zelvo stopped: ${app.err}`);
    assert.notEqual(pixel, '#0F0F11', 'only the window background was ever shown');
    assert.notEqual(pixel, '#000000', 'no window appeared');
    assert.doesNotMatch(app.out + app.err, /Usage:|Help Options/);
  } finally {
    await stop(app);
    home.cleanup();
  }
});

test('a failing setup step stops start-up with its text', { skip: !BINARY }, async () => {
  const home = tempHome();
  // The data folder cannot be made where a plain file stands.
  const blocked = path.join(home.root, 'not-a-folder');
  fs.writeFileSync(blocked, '');
  const app = start({ ...home.env, XDG_DATA_HOME: blocked });
  try {
    const code = await Promise.race([app.done, pause(30000).then(() => 'still running')]);
    assert.equal(code, 1);
    assert.match(app.err, /^Failed to setup app: error encountered during setup hook: .+/m);
  } finally {
    await stop(app);
    home.cleanup();
  }
});

test('a start while another program holds the database opens the same workspace', { skip: !BINARY }, async () => {
  const home = tempHome();
  const data = path.join(home.env.XDG_DATA_HOME, 'app.fyx.desktop');
  const db = path.join(data, 'Library', 'fyx.sqlite');
  let app = start(home.env);
  let holder;
  try {
    await pagePainted(app);
    await stop(app);
    const listed = fs.readFileSync(path.join(data, 'libraries.json'), 'utf8');
    // A write with an edit not yet saved, as a database browser keeps one open.
    holder = spawn('sqlite3', [db], { stdio: ['pipe', 'pipe', 'ignore'] });
    const held = new Promise((resolve) => holder.stdout.on('data', (d) => { if (String(d).includes('held')) resolve(); }));
    holder.stdin.write("BEGIN IMMEDIATE; INSERT INTO tags (name) VALUES ('unsaved'); SELECT 'held';\n");
    await held;

    app = start(home.env);
    const pixel = await pagePainted(app);
    assert.equal(app.exitCode, null, `zelvo stopped: ${app.err}`);
    assert.notEqual(pixel, '#0F0F11', 'only the window background was ever shown');
    assert.doesNotMatch(app.err, /could not open the workspace/);
    assert.equal(fs.readFileSync(path.join(data, 'libraries.json'), 'utf8'), listed);
    assert.equal(fs.existsSync(path.join(data, 'Libraries')), false);
  } finally {
    await stop(app);
    if (holder) holder.stdin.end();
    home.cleanup();
  }
});

test('a second launch hands over to the running window and exits', { skip: !BINARY }, async () => {
  const home = tempHome();
  // A private session bus: the running instance is found through it.
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve) => bus.stdout.once('data', (d) => resolve(d.toString().trim())));
  const env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: address };
  const first = start(env);
  let second;
  try {
    for (let i = 0; i < 200 && zelvoWindows().length === 0; i++) await pause(100);
    assert.equal(zelvoWindows().length, 1);
    second = start(env);
    const code = await Promise.race([second.done, pause(20000).then(() => 'still running')]);
    assert.equal(code, 0);
    assert.equal(first.exitCode, null);
    assert.equal(zelvoWindows().length, 1);
  } finally {
    if (second) await stop(second);
    await stop(first);
    bus.kill();
    home.cleanup();
  }
});
