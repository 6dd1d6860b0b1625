#!/usr/bin/env node
// Writes ui/emoji-data.js, the page's emoji table EMOJI, from Debian's
// unicode-data (emoji-test.txt, emoji-data.txt, UnicodeData.txt) and iso-codes
// (country names), after the curated selection below.
//
//   node scripts/gen-emoji.mjs          write ui/emoji-data.js
//   node scripts/gen-emoji.mjs --check  exit 1 when the file is not what the
//                                       generator writes now
//
// The rules of a row, which tests/page/emoji.test.mjs checks against the same
// data:
// - an emoji is written in its fully-qualified form from emoji-test.txt: a
//   base that is shown as text by default (no Emoji_Presentation) carries
//   U+FE0F, the others don't; sequences keep every code point, zero-width
//   joiners included;
// - the name is the Unicode character name of the base, lower-cased;
// - country flags are named "flag", the country's English name (iso-codes'
//   common name when it has one, commas dropped) and its code, lower-cased;
// - no skin-tone variants.
// The selection: each category lists emoji-test.txt subgroups (their
// single-character emoji, in the file's order) and single emoji; the first
// and the last row of a category are pinned.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const OUT = process.env.ZELVO_EMOJI_OUT || path.join(ROOT, 'ui', 'emoji-data.js');
export const UNICODE_DIR = process.env.ZELVO_UNICODE_DIR || '/usr/share/unicode';
export const ISO_FILE = process.env.ZELVO_ISO3166 || '/usr/share/iso-codes/json/iso_3166-1.json';

// [name, icon, first, last, parts]: a part is "@subgroup" or a run of emoji.
const CATEGORIES = [
  ['Smileys', '😊', '😀', '🙊', [
    '@face-smiling', '@face-affection', '@face-tongue', '@face-hand', '@face-neutral-skeptical',
    '@face-sleepy', '@face-unwell', '@face-hat', '@face-glasses', '@face-concerned', '@face-negative',
    '@face-costume', '✋🖐👋🤚🙌👏🙏', '@cat-face', '@monkey-face']],
  ['Hearts', '❤', '❤', '💤', ['@heart', '@emotion']],
  ['People', '👋', '👋', '👣', [
    '@hand-fingers-open', '@hand-fingers-partial', '@hand-single-finger', '@hand-fingers-closed',
    '@hands', '@hand-prop', '@body-parts', '@person', '@person-gesture', '@person-role',
    '@person-fantasy', '@family', '@person-symbol']],
  ['Nature', '🌿', '🐀', '✨', [
    '@animal-mammal', '@animal-bird', '@animal-amphibian', '@animal-reptile', '@animal-marine',
    '@animal-bug', '@plant-flower', '@plant-other', '@sky & weather']],
  ['Food', '🍋', '🍅', '☕', [
    '@food-fruit', '@food-vegetable', '@food-prepared', '@food-asian', '@food-marine', '@food-sweet',
    '@drink', '@dishware']],
  ['Activity', '🎨', '🎀', '🥉', ['@event', '@sport', '@game', '@arts & crafts', '@award-medal']],
  ['Travel', '✈', '🚀', '🏷', [
    '@transport-air', '@transport-ground', '@transport-water', '@place-map', '@place-geographic',
    '@place-building', '@place-religious', '@place-other', '@hotel', '@time', '🚩🧳🎒🗺']],
  ['Objects', '💡', '👑', '🗂', [
    '@clothing', '🎈🎉🎊🎁🎀', '@sound', '@music', '@musical-instrument', '@phone', '@computer',
    '@light & video', '@book-paper', '@money', '@mail', '@writing', '@office', '@lock', '@tool',
    '@science', '@medical', '@household', '@other-object']],
  ['Symbols', '✨', '☮', '♨', [
    '@religion', '@zodiac', '@av-symbol', '@gender', '@math', '@punctuation', '@currency',
    '@other-symbol', '@warning', '@transport-sign', '@arrow', '@alphanum', '@geometric']],
  ['Flags', '🏳', '🏳️‍🌈', null, ['🏁🚩🏴🏳']],
];

// Names of the Flags category's non-country rows; the others keep their
// character's name.
const FLAG_NAMES = {
  '🏳\u200d🌈': 'rainbow flag pride',
  '🚩': 'triangular flag',
  '🏴': 'black flag',
  '🏳': 'white flag',
};

// The country flags, in their order after the five others.
const COUNTRIES = `US GB CA AU IE FR DE IT ES PT NL BE LU CH AT DK SE NO FI IS PL CZ SK HU GR
  UA RO BG HR SI RS EE LV LT IL TR EG ZA NG KE MA GH ET IN PK BD LK CN JP KR TW HK SG MY TH VN ID PH
  MX BR AR CL CO PE CU JM NZ`.split(/\s+/);

const cps = (s) => [...s].map((c) => c.codePointAt(0));
const hex = (n) => n.toString(16).toUpperCase().padStart(4, '0');
const FE0F = 0xfe0f;

function readLines(file) {
  return fs.readFileSync(file, 'utf8').split('\n');
}

// emoji-test.txt: fully-qualified entries by subgroup, and the fully-qualified
// form of each base code point.
export function readEmojiTest(dir = UNICODE_DIR) {
  const subgroups = new Map();
  const qualified = new Map(); // base code point -> fully-qualified string
  const sequences = new Set(); // every fully-qualified string
  let sub = null;
  for (const line of readLines(path.join(dir, 'emoji', 'emoji-test.txt'))) {
    const m = /^# subgroup: (.+)$/.exec(line);
    if (m) { sub = m[1].trim(); subgroups.set(sub, []); continue; }
    const e = /^([0-9A-F ]+?)\s*; fully-qualified\s/.exec(line);
    if (!e) continue;
    const seq = e[1].split(' ').map((h) => parseInt(h, 16));
    const str = String.fromCodePoint(...seq);
    sequences.add(str);
    if (seq.length === 1 || (seq.length === 2 && seq[1] === FE0F)) {
      qualified.set(seq[0], str);
      subgroups.get(sub).push(seq[0]);
    }
  }
  return { subgroups, qualified, sequences };
}

export function readNames(dir = UNICODE_DIR) {
  const names = new Map();
  for (const line of readLines(path.join(dir, 'UnicodeData.txt'))) {
    const f = line.split(';');
    if (f.length > 2 && !f[1].startsWith('<')) names.set(parseInt(f[0], 16), f[1].toLowerCase());
  }
  return names;
}

export function countryName(entry) {
  return (entry.common_name || entry.name).replace(/,/g, '').toLowerCase();
}

function flagOf(cc) {
  return String.fromCodePoint(...[...cc].map((c) => 0x1f1e6 + c.charCodeAt(0) - 65));
}

export function build(dir = UNICODE_DIR, isoFile = ISO_FILE) {
  const { subgroups, qualified, sequences } = readEmojiTest(dir);
  const names = readNames(dir);
  const iso = new Map(JSON.parse(fs.readFileSync(isoFile, 'utf8'))['3166-1'].map((e) => [e.alpha_2, e]));
  const form = (s) => {
    // A curated emoji written without its selector becomes its qualified form.
    if (sequences.has(s)) return s;
    const c = cps(s).filter((n) => n !== FE0F);
    if (c.length === 1 && qualified.has(c[0])) return qualified.get(c[0]);
    throw new Error(`not a fully-qualified emoji: ${cps(s).map(hex).join(' ')}`);
  };
  const nameOf = (s) => {
    const n = names.get(cps(s)[0]);
    if (!n) throw new Error(`no character name for ${hex(cps(s)[0])}`);
    return n;
  };
  const out = [];
  for (const [cat, icon, first, last, parts] of CATEGORIES) {
    let list = [];
    for (const part of parts) {
      if (part.startsWith('@')) {
        const sg = subgroups.get(part.slice(1));
        if (!sg) throw new Error(`no subgroup ${part}`);
        list.push(...sg.map((c) => qualified.get(c)));
      } else {
        // Single emoji, or the one ZWJ sequence given whole.
        const items = sequences.has(part) ? [part] : [...part].filter((c) => c.codePointAt(0) !== FE0F);
        list.push(...items.map(form));
      }
    }
    const pins = [first, last].filter(Boolean).map(form);
    list = [...new Set(list)].filter((s) => !pins.includes(s));
    list = [pins[0], ...list, ...(last ? [pins[1]] : [])];
    const rows = list.map((s) => [s, (cat === 'Flags' && FLAG_NAMES[s.replace(/\uFE0F/g, '')]) || nameOf(s)]);
    if (cat === 'Flags') {
      for (const cc of COUNTRIES) {
        const e = iso.get(cc);
        if (!e) throw new Error(`no country ${cc}`);
        rows.push([form(flagOf(cc)), `flag ${countryName(e)} ${cc.toLowerCase()}`]);
      }
    }
    out.push([cat, form(icon), rows]);
  }
  return out;
}

export function render(table) {
  return '// Generated by scripts/gen-emoji.mjs from Debian\'s unicode-data and iso-codes; do not edit, run `node scripts/gen-emoji.mjs`.\n'
    + '// EMOJI = [[category name, category icon, [[emoji, name], …]], …]\n'
    + 'const EMOJI = ' + JSON.stringify(table) + ';\n';
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = render(build());
  if (process.argv.includes('--check')) {
    const now = fs.existsSync(OUT) ? fs.readFileSync(OUT, 'utf8') : '';
    if (now !== text) {
      console.error(`${path.relative(ROOT, OUT)} is out of date: run node scripts/gen-emoji.mjs`);
      process.exit(1);
    }
  } else {
    fs.writeFileSync(OUT, text);
  }
}
