#!/usr/bin/env node
// Writes the served page tree into <outdir>: index.html, app.js and styles.css
// (joined from the numbered section files of their feature folders),
// dev/mock.js (joined from ui/dev/mock/), emoji-data.js when it exists, and
// assets/ (with the Geist font and its licence from node_modules).
// The native build embeds <outdir> as it is, so the output depends on nothing
// but the sources: no dates, no absolute paths, files in a fixed order.
// Prints nothing on success.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const UI = path.join(ROOT, 'ui');
const PART_RE = /^(\d\d)-[a-z0-9-]+\.(js|css)$/;
const FOLDER_RE = /^(\d\d)-[a-z0-9-]+$/;

// The page's feature folders, joined in this order. The number leaves room for
// the features still to come: 10-shell (bridge, state, the UI kit), 20-nav
// (navigation chrome), 30-gallery, 40-viewer, 50-collections, 60-import,
// 70-board, 80-rediscover, 85-search, 90-settings, and 99-boot, which runs
// everything and so must stay last.

// Throws when two names share their leading number: their order would be a
// matter of spelling, not of intent.
function uniqueNumbers(dir, names, what) {
  const seen = new Map();
  for (const n of names) {
    const nn = n.slice(0, 2);
    if (seen.has(nn)) throw new Error(`two ${what} share the number ${nn} in ${path.relative(ROOT, dir) || dir}: ${seen.get(nn)} and ${n}`);
    seen.set(nn, n);
  }
  return names.sort();
}

// The numbered section files of a folder, in their order.
export function partFiles(dir, ext) {
  if (!fs.existsSync(dir)) return [];
  const names = fs.readdirSync(dir).filter((n) => PART_RE.test(n) && n.endsWith('.' + ext));
  return uniqueNumbers(dir, names, 'section files').map((n) => path.join(dir, n));
}

// The section files of a tree of numbered feature folders (ui/app, ui/styles):
// folder by folder in number order, and inside each folder in file order.
export function featureFiles(dir, ext) {
  if (!fs.existsSync(dir)) return [];
  const entries = fs.readdirSync(dir, { withFileTypes: true });
  const loose = entries.filter((e) => e.isFile() && PART_RE.test(e.name));
  if (loose.length) throw new Error(`section file outside a feature folder: ${path.relative(ROOT, path.join(dir, loose[0].name))}`);
  const folders = entries.filter((e) => e.isDirectory() && FOLDER_RE.test(e.name)).map((e) => e.name);
  return uniqueNumbers(dir, folders, 'feature folders').flatMap((f) => partFiles(path.join(dir, f), ext));
}

// Joins section files the way the page receives them. Scripts are joined as one
// strict-mode script: the sections share its top level.
function joinFiles(files, ext, where) {
  if (!files.length) throw new Error(`no section files in ${path.relative(ROOT, where)}`);
  const body = files.map((f) => fs.readFileSync(f, 'utf8').replace(/\s*$/, '\n')).join('\n');
  return ext === 'js' ? "'use strict';\n\n" + body : body;
}

export const joinFeatures = (dir, ext) => joinFiles(featureFiles(dir, ext), ext, dir);

// The mock's sections share one function scope instead of the top level, which
// belongs to the page's app.js.
export function mockSource() {
  const dir = path.join(UI, 'dev', 'mock');
  const body = joinFiles(partFiles(dir, 'js'), 'js', dir).replace(/^'use strict';\n\n/, '');
  return "'use strict';\n\n(function () {\n" + body + '})();\n';
}

function walk(dir, base = dir, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) walk(p, base, out);
    else if (e.isFile()) out.push(path.relative(base, p));
  }
  return out;
}

// The served tree as a map from relative path to contents.
export function pageTree() {
  const files = new Map();
  files.set('index.html', fs.readFileSync(path.join(UI, 'index.html')));
  files.set('app.js', Buffer.from(joinFeatures(path.join(UI, 'app'), 'js')));
  files.set('styles.css', Buffer.from(joinFeatures(path.join(UI, 'styles'), 'css')));
  files.set('dev/mock.js', Buffer.from(mockSource()));
  const emoji = path.join(UI, 'emoji-data.js');
  if (fs.existsSync(emoji)) files.set('emoji-data.js', fs.readFileSync(emoji));
  const assets = path.join(UI, 'assets');
  if (fs.existsSync(assets)) {
    for (const rel of walk(assets)) {
      if (path.basename(rel).startsWith('.')) continue;
      files.set('assets/' + rel.split(path.sep).join('/'), fs.readFileSync(path.join(assets, rel)));
    }
  }
  const geist = path.join(ROOT, 'node_modules', 'geist');
  const font = path.join(geist, 'dist', 'fonts', 'geist-sans', 'Geist-Variable.ttf');
  if (!fs.existsSync(font)) throw new Error('node_modules/geist is missing: run npm ci');
  files.set('assets/fonts/Geist-Variable.ttf', fs.readFileSync(font));
  files.set('assets/fonts/Geist-OFL.txt', fs.readFileSync(path.join(geist, 'LICENSE.txt')));
  return files;
}

export function build(outdir) {
  const out = path.resolve(outdir);
  if (fs.existsSync(out)) {
    const entries = fs.readdirSync(out);
    // Stale files are removed below, so only ever write into an earlier build.
    if (entries.length && !entries.includes('index.html')) {
      throw new Error(`refusing to write into ${outdir}: it is not empty and holds no earlier page build`);
    }
  }
  const files = pageTree();
  for (const [rel, data] of files) {
    const p = path.join(out, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    if (fs.existsSync(p) && fs.readFileSync(p).equals(data)) continue;
    fs.writeFileSync(p, data);
  }
  if (fs.existsSync(out)) {
    for (const rel of walk(out)) {
      if (!files.has(rel.split(path.sep).join('/'))) fs.rmSync(path.join(out, rel));
    }
  }
  return files;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outdir = process.argv[2];
  // An option-like argument is a question about usage, never a folder to write.
  if (!outdir || outdir.startsWith('-') || process.argv.length > 3) {
    process.stderr.write('usage: node scripts/build-ui.mjs <outdir>\n');
    process.exit(2);
  }
  try {
    build(outdir);
  } catch (e) {
    process.stderr.write(`build-ui: ${e.message}\n`);
    process.exit(1);
  }
}
