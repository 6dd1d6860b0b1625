// The build script writes the served tree the native build embeds.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { featureFiles, partFiles } from '../../scripts/build-ui.mjs';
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

  test('joins sections in their folder and number order, strict, each opening with its banner', () => {
    const dir = tmp();
    try {
      assert.equal(run(dir).status, 0);
      const app = fs.readFileSync(path.join(dir, 'app.js'), 'utf8');
      assert.ok(app.startsWith("'use strict';"));
      const parts = featureFiles(path.join(ROOT, 'ui', 'app'), 'js');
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

  test('feature folders join in folder order, then file order; a shared number is refused', () => {
    const dir = tmp();
    const put = (rel, text) => {
      fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
      fs.writeFileSync(path.join(dir, rel), text);
    };
    try {
      put('20-nav/05-late.js', 'c');
      put('10-shell/30-b.js', 'b');
      put('10-shell/12-a.js', 'a');
      put('10-shell/12-a.css', 'other kind');
      put('10-shell/notes.txt', 'not a section');
      put('99-boot/01-boot.js', 'd');
      put('99-boot/drafts/01-x.js', 'not a feature folder');
      assert.deepEqual(featureFiles(dir, 'js').map((f) => path.relative(dir, f)),
        ['10-shell/12-a.js', '10-shell/30-b.js', '20-nav/05-late.js', '99-boot/01-boot.js']);
      put('20-nav/30-b.js', 'the same number in another folder is fine');
      assert.equal(featureFiles(dir, 'js').length, 5);

      put('10-shell/30-c.js', 'x');
      assert.throws(() => featureFiles(dir, 'js'), /two section files share the number 30 .*30-b\.js and 30-c\.js/);
      fs.rmSync(path.join(dir, '10-shell/30-c.js'));
      put('10-other/01-x.js', 'x');
      assert.throws(() => featureFiles(dir, 'js'), /two feature folders share the number 10/);
      fs.rmSync(path.join(dir, '10-other'), { recursive: true });
      put('50-loose.js', 'x');
      assert.throws(() => featureFiles(dir, 'js'), /outside a feature folder/);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('style sheet', () => {
  test('the dark set followed from the system equals the chosen dark set', () => {
    const css = fs.readFileSync(path.join(ROOT, 'ui', 'styles', '10-shell', '10-base.css'), 'utf8');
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
