// The generated emoji table checked against Debian's Unicode data, read here
// on its own rather than through the generator: presentation selectors, names,
// flags, sequences and the file being up to date.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import vm from 'node:vm';
import { ROOT } from './lib/paths.mjs';

const UNI = '/usr/share/unicode';
const GEN = path.join(ROOT, 'scripts', 'gen-emoji.mjs');
const DATA = path.join(ROOT, 'ui', 'emoji-data.js');

const cps = (s) => [...s].map((c) => c.codePointAt(0));
const hex = (s) => cps(s).map((n) => n.toString(16).toUpperCase()).join(' ');

function emojiPresentation() {
  const set = new Set();
  for (const line of fs.readFileSync(path.join(UNI, 'emoji', 'emoji-data.txt'), 'utf8').split('\n')) {
    const m = /^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*; Emoji_Presentation\b/.exec(line);
    if (!m) continue;
    const a = parseInt(m[1], 16), b = parseInt(m[2] || m[1], 16);
    for (let c = a; c <= b; c++) set.add(c);
  }
  return set;
}

function fullyQualified() {
  const set = new Set();
  for (const line of fs.readFileSync(path.join(UNI, 'emoji', 'emoji-test.txt'), 'utf8').split('\n')) {
    const m = /^([0-9A-F ]+?)\s*; fully-qualified/.exec(line);
    if (m) set.add(String.fromCodePoint(...m[1].split(' ').map((h) => parseInt(h, 16))));
  }
  return set;
}

function charNames() {
  const map = new Map();
  for (const line of fs.readFileSync(path.join(UNI, 'UnicodeData.txt'), 'utf8').split('\n')) {
    const f = line.split(';');
    if (f.length > 2) map.set(parseInt(f[0], 16), f[1].toLowerCase());
  }
  return map;
}

function loadTable(file = DATA) {
  const text = fs.readFileSync(file, 'utf8');
  const ctx = vm.createContext({});
  vm.runInContext(text + '\nglobalThis.__t = EMOJI;', ctx);
  return { text, table: JSON.parse(JSON.stringify(ctx.__t)) };
}

const { text, table } = loadTable();
const rows = table.flatMap(([cat, , list]) => list.map(([e, name]) => ({ cat, e, name })));
const countries = new Map(JSON.parse(fs.readFileSync('/usr/share/iso-codes/json/iso_3166-1.json', 'utf8'))['3166-1']
  .map((c) => [c.alpha_2, (c.common_name || c.name).replace(/,/g, '').toLowerCase()]));
const isRegional = (c) => c >= 0x1f1e6 && c <= 0x1f1ff;

describe('emoji generator', () => {
  test('the file is what the generator writes, and --check notices a stale copy', () => {
    execFileSync(process.execPath, [GEN, '--check']);
    const tmp = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'emoji-')), 'emoji-data.js');
    fs.writeFileSync(tmp, text.replace('"rat"', '"ratt"'));
    const r = spawnSync(process.execPath, [GEN, '--check'], { env: { ...process.env, ZELVO_EMOJI_OUT: tmp } });
    assert.equal(r.status, 1);
    assert.match(String(r.stderr), /out of date/);
  });

  test('--check names what a hand edit broke: a count, a first or last row, a selector, a double listing', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'emoji-'));
    const CASES = [
      ['a row dropped', (t) => t.replace(',["🦀","crab"]', ''),
        [/Nature\) has 177 rows, not 178/, /🦀 stands in Food, not Nature\/Food/]],
      ['a last row renamed', (t) => t.replace('["🙊","speak-no-evil monkey"]', '["🙊","speak no evil monkey"]'),
        [/Smileys\) ends with \["🙊","speak no evil monkey"\]/]],
      ['a selector added', (t) => t.replace('["☕","hot beverage"]', '["☕\uFE0F","hot beverage"]'),
        [/not a fully-qualified emoji/, /182 rows carry U\+FE0F, not 181/]],
      ['a selector dropped', (t) => t.replace('["☮️","peace symbol"]', '["☮","peace symbol"]'),
        [/Symbols\) starts with/, /180 rows carry U\+FE0F, not 181/]],
      ['an emoji twice in a category', (t) => t.replace('["🍅","tomato"]', '["🍅","tomato"],["🦀","crab"]'),
        [/Food\) has 105 rows/, /Food\) lists 🦀 twice/]],
      ['a third category', (t) => t.replace('["😀","grinning face"]', '["😀","grinning face"],["🦀","crab"]'),
        [/Smileys\) has 122 rows/, /🦀 stands in Smileys\/Nature\/Food, not Nature\/Food/]],
      ['a double renamed', (t) => t.replace('["🚩","triangular flag on post"]', '["🚩","triangular flag"]'),
        [/🚩 has the names "triangular flag" and "triangular flag"/]],
    ];
    for (const [what, edit, expect] of CASES) {
      const file = path.join(dir, 'emoji-data.js');
      const changed = edit(text);
      assert.notEqual(changed, text, what);
      fs.writeFileSync(file, changed);
      const r = spawnSync(process.execPath, [GEN, '--check'], { env: { ...process.env, ZELVO_EMOJI_OUT: file } });
      assert.equal(r.status, 1, what);
      for (const re of expect) assert.match(String(r.stderr), re, what);
    }
  });

  test('two comment lines, then one line that defines EMOJI', () => {
    const lines = text.split('\n');
    assert.equal(lines.length, 4);
    assert.match(lines[0], /^\/\/ .*gen-emoji/);
    assert.match(lines[1], /^\/\/ /);
    assert.match(lines[2], /^const EMOJI = \[.*\];$/);
    assert.equal(lines[3], '');
  });
});

describe('emoji table rules', () => {
  const presentation = emojiPresentation();
  const qualified = fullyQualified();
  const names = charNames();

  test('categories in order, with their icons, first and last rows', () => {
    // Selectors follow the rule: ✨ and ☕ are emoji by default and carry none.
    const EXPECT = [
      ['Smileys', '😊', ['😀', 'grinning face'], ['🙊', 'speak-no-evil monkey']],
      ['Hearts', '❤️', ['❤️', 'heavy black heart'], ['💤', 'sleeping symbol']],
      ['People', '👋', ['👋', 'waving hand sign'], ['👣', 'footprints']],
      ['Nature', '🌿', ['🐀', 'rat'], ['✨', 'sparkles']],
      ['Food', '🍋', ['🍅', 'tomato'], ['☕', 'hot beverage']],
      ['Activity', '🎨', ['🎀', 'ribbon'], ['🥉', 'third place medal']],
      ['Travel', '✈️', ['🚀', 'rocket'], ['🏷️', 'label']],
      ['Objects', '💡', ['👑', 'crown'], ['🗂️', 'card index dividers']],
      ['Symbols', '✨', ['☮️', 'peace symbol'], ['♨️', 'hot springs']],
      ['Flags', '🏳️', ['🏳️‍🌈', 'rainbow flag pride'], ['🇳🇿', 'flag new zealand nz']],
    ];
    assert.deepEqual(table.map(([n, icon, list]) => [n, icon, list[0], list.at(-1)]), EXPECT);
  });

  test('every row and icon is a fully-qualified emoji: U+FE0F exactly after text-default bases', () => {
    const all = [...rows.map((r) => r.e), ...table.map((c) => c[1])];
    for (const e of all) {
      assert.ok(qualified.has(e), `${hex(e)} is not fully qualified`);
      const c = cps(e);
      if (isRegional(c[0])) continue;
      assert.equal(c[1] === 0xfe0f, !presentation.has(c[0]), `selector of ${hex(e)}`);
    }
  });

  test('no skin tones; the only sequences are flags, and the rainbow flag keeps its joiner', () => {
    for (const { e } of rows) {
      const c = cps(e).filter((n) => n !== 0xfe0f);
      assert.ok(!c.some((n) => n >= 0x1f3fb && n <= 0x1f3ff), `skin tone in ${hex(e)}`);
      if (c.length > 1) assert.ok(c.length === 2 && c.every(isRegional) || e === '\u{1F3F3}\uFE0F\u200D\u{1F308}', `sequence ${hex(e)}`);
    }
    assert.equal(rows.find((r) => r.name === 'rainbow flag pride').e, '\u{1F3F3}\uFE0F\u200D\u{1F308}');
  });

  test('names: the base character\'s name, lower case; flags by the flag rule', () => {
    const OTHER_FLAGS = { '🏳️‍🌈': 'rainbow flag pride', '🏁': 'chequered flag', '🚩': 'triangular flag', '🏴': 'black flag', '🏳️': 'white flag' };
    for (const { cat, e, name } of rows) {
      const c = cps(e);
      if (isRegional(c[0])) {
        assert.equal(cat, 'Flags');
        const cc = String.fromCharCode(65 + c[0] - 0x1f1e6, 65 + c[1] - 0x1f1e6);
        assert.equal(name, `flag ${countries.get(cc)} ${cc.toLowerCase()}`);
      } else if (cat === 'Flags') {
        assert.equal(name, OTHER_FLAGS[e], e);
      } else {
        assert.equal(name, names.get(c[0]), e);
      }
    }
    // Travel keeps the full name of the flag that Flags shortens.
    assert.ok(rows.some((r) => r.cat === 'Travel' && r.e === '🚩' && r.name === 'triangular flag on post'));
  });

  test('1,171 rows: the count of each category, 181 with U+FE0F, 67 country flags', () => {
    assert.deepEqual(table.map(([n, , list]) => [n, list.length]), [
      ['Smileys', 121], ['Hearts', 30], ['People', 71], ['Nature', 178], ['Food', 104],
      ['Activity', 102], ['Travel', 142], ['Objects', 210], ['Symbols', 141], ['Flags', 72],
    ]);
    assert.equal(rows.length, 1171);
    assert.equal(rows.filter((r) => r.e.includes('\uFE0F')).length, 181);
    assert.equal(rows.filter((r) => isRegional(cps(r.e)[0])).length, 67);
    assert.deepEqual(rows.filter((r) => r.cat === 'Flags' && !isRegional(cps(r.e)[0])).map((r) => r.name),
      ['rainbow flag pride', 'chequered flag', 'triangular flag', 'black flag', 'white flag']);
  });

  test('42 emoji stand in two categories, none in more, with one name but for the flag Travel names in full', () => {
    const where = new Map();
    for (const r of rows) where.set(r.e, [...(where.get(r.e) || []), r]);
    const twice = [...where].filter(([, rs]) => rs.length > 1);
    assert.equal(twice.length, 42);
    for (const [e, rs] of twice) {
      assert.equal(rs.length, 2, e);
      if (e === '🚩') assert.deepEqual(rs.map((r) => [r.cat, r.name]), [['Travel', 'triangular flag on post'], ['Flags', 'triangular flag']]);
      else assert.equal(rs[0].name, rs[1].name, e);
    }
    // The raised-hand forms in Smileys and People, the party items in Activity and Objects.
    const cats = (e) => where.get(e).map((r) => r.cat).join('/');
    for (const e of ['👋', '✋', '🖐️', '🤚', '🙌']) assert.equal(cats(e), 'Smileys/People', e);
    for (const e of ['🎀', '🎁', '🎈', '🎉', '🎊']) assert.equal(cats(e), 'Activity/Objects', e);
  });

  test('no emoji twice in one category', () => {
    for (const [cat, , list] of table) assert.equal(new Set(list.map((r) => r[0])).size, list.length, cat);
  });
});
