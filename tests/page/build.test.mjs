// The build script writes the served tree the native build embeds.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { partFiles } from '../../scripts/build-ui.mjs';
import { ROOT } from './lib/paths.mjs';

const SCRIPT = path.join(ROOT, 'scripts', 'build-ui.mjs');
const tmp = () => fs.mkdtempSync(path.join(os.tmpdir(), 'zelvo-build-'));

function tree(dir) {
  const out = {};
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else out[path.relative(dir, p)] = fs.readFileSync(p).toString('base64');
    }
  };
  walk(dir);
  return out;
}

const run = (...args) => spawnSync(process.execPath, [SCRIPT, ...args], { encoding: 'utf8' });

describe('build-ui', () => {
  test('prints nothing, writes the page files, and is the same twice', () => {
    const a = tmp();
    const b = tmp();
    try {
      for (const dir of [a, b]) {
        const r = run(dir);
        assert.equal(r.status, 0, r.stderr);
        assert.equal(r.stdout + r.stderr, '');
      }
      const ta = tree(a);
      assert.deepEqual(ta, tree(b));
      for (const f of ['index.html', 'app.js', 'styles.css', 'dev/mock.js', 'assets/fonts/Geist-Variable.ttf', 'assets/fonts/Geist-OFL.txt']) {
        assert.ok(f in ta, f);
      }
      assert.match(fs.readFileSync(path.join(a, 'assets/fonts/Geist-OFL.txt'), 'utf8'), /SIL OPEN FONT LICENSE Version 1\.1/);
      // A second build into the same folder removes what no longer belongs.
      fs.writeFileSync(path.join(a, 'stale.js'), 'x');
      assert.equal(run(a).status, 0);
      assert.deepEqual(tree(a), ta);
    } finally {
      fs.rmSync(a, { recursive: true, force: true });
      fs.rmSync(b, { recursive: true, force: true });
    }
  });

  test('joins sections in their number order, strict, each opening with its banner', () => {
    const dir = tmp();
    try {
      assert.equal(run(dir).status, 0);
      const app = fs.readFileSync(path.join(dir, 'app.js'), 'utf8');
      assert.ok(app.startsWith("'use strict';"));
      const parts = partFiles(path.join(ROOT, 'ui', 'app'), 'js');
      let at = 0;
      for (const f of parts) {
        const src = fs.readFileSync(f, 'utf8');
        assert.match(src, /^\/\* =+\n {3}\S/, path.basename(f) + ' opens with a banner');
        const i = app.indexOf(src.trimEnd());
        assert.ok(i >= at, path.basename(f) + ' in order');
        at = i;
      }
      const css = fs.readFileSync(path.join(dir, 'styles.css'), 'utf8');
      assert.ok(css.indexOf('Design tokens') < css.indexOf('Toasts and notification cards'));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('refuses a folder that holds something else, and a missing argument', () => {
    const dir = tmp();
    try {
      fs.writeFileSync(path.join(dir, 'notes.txt'), 'keep me');
      const r = run(dir);
      assert.equal(r.status, 1);
      assert.match(r.stderr, /refusing to write/);
      assert.equal(fs.readFileSync(path.join(dir, 'notes.txt'), 'utf8'), 'keep me');
      assert.equal(run().status, 2);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('section numbers are unique', () => {
    for (const [dir, ext] of [['app', 'js'], ['styles', 'css']]) {
      const nums = partFiles(path.join(ROOT, 'ui', dir), ext).map((f) => path.basename(f).slice(0, 2));
      assert.equal(new Set(nums).size, nums.length);
    }
  });
});

describe('style sheet', () => {
  test('the dark set followed from the system equals the chosen dark set', () => {
    const css = fs.readFileSync(path.join(ROOT, 'ui', 'styles', '10-base.css'), 'utf8');
    const block = (start) => {
      const i = css.indexOf(start);
      assert.ok(i >= 0, start);
      const body = css.slice(css.indexOf('{', i + start.length - 1) + 1, css.indexOf('}', i));
      return body.split(';').map((s) => s.trim()).filter(Boolean);
    };
    const chosen = block(':root[data-theme="dark"] {');
    const system = block(':root:not([data-theme="light"]) {');
    assert.ok(chosen.length > 30);
    assert.deepEqual(system, chosen);
  });
});
