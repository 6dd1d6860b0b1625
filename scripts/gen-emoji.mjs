#!/usr/bin/env node
// Writes ui/emoji-data.js, the page's emoji table EMOJI, from Debian's
// unicode-data (emoji-test.txt, UnicodeData.txt) and iso-codes (country
// names), after the curated selection below.
//
//   node scripts/gen-emoji.mjs          write ui/emoji-data.js
//   node scripts/gen-emoji.mjs --check  exit 1 when the file breaks the
//                                       table's shape (below) or is not what
//                                       the generator writes now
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
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const OUT = process.env.ZELVO_EMOJI_OUT || path.join(ROOT, 'ui', 'emoji-data.js');
export const UNICODE_DIR = process.env.ZELVO_UNICODE_DIR || '/usr/share/unicode';
export const ISO_FILE = process.env.ZELVO_ISO3166 || '/usr/share/iso-codes/json/iso_3166-1.json';

// The table's shape: per category its name, icon, number of rows and first
// and last row. The curation below has to come to exactly this; build()
// refuses otherwise and --check holds the written file to it.
export const SHAPE = [
  ['Smileys', '😊', 121, ['😀', 'grinning face'], ['🙊', 'speak-no-evil monkey']],
  ['Hearts', '❤️', 30, ['❤️', 'heavy black heart'], ['💤', 'sleeping symbol']],
  ['People', '👋', 71, ['👋', 'waving hand sign'], ['👣', 'footprints']],
  ['Nature', '🌿', 178, ['🐀', 'rat'], ['✨', 'sparkles']],
  ['Food', '🍋', 104, ['🍅', 'tomato'], ['☕', 'hot beverage']],
  ['Activity', '🎨', 102, ['🎀', 'ribbon'], ['🥉', 'third place medal']],
  ['Travel', '✈️', 142, ['🚀', 'rocket'], ['🏷️', 'label']],
  ['Objects', '💡', 210, ['👑', 'crown'], ['🗂️', 'card index dividers']],
  ['Symbols', '✨', 141, ['☮️', 'peace symbol'], ['♨️', 'hot springs']],
  ['Flags', '🏳️', 72, ['🏳️‍🌈', 'rainbow flag pride'], ['🇳🇿', 'flag new zealand nz']],
];
export const FE0F_ROWS = 181; // rows whose emoji carries U+FE0F
export const COUNTRY_ROWS = 67;
export const TWICE_COUNT = 42;

// The emoji that stand in two categories, and only these: each pair of
// categories with what they share.
export const TWICE = [
  ['Smileys', 'People', '👋🤚🖐✋🙌'], // the raised-hand forms
  ['Nature', 'Food', '🦀🦞🦐🦑🦪🍄🌰'], // sea animals, a fungus and a nut are food too
  ['Nature', 'Activity', '✨'],
  ['Nature', 'Travel', '🌍🌎🌏'], // the Earth, and the globes of the map
  ['Activity', 'Objects', '🎀🎁🎈🎉🎊🪅🪩'], // party items
  ['Activity', 'Travel', '🎠🛝🎡🎢🎪'], // the fairground
  ['Activity', 'Symbols', '♠♥♦♣'], // card suits
  ['Travel', 'Objects', '🧳🎒🏷'], // luggage
  ['Travel', 'Symbols', '🛑🚥🚦🚧♨'], // road signs, and the hot springs sign
  ['Travel', 'Flags', '🚩'],
  ['Hearts', 'Objects', '💌'],
];
// An emoji in two categories has the same name in both, but for these.
const RENAMED = { '🚩': { Travel: 'triangular flag on post', Flags: 'triangular flag' } };

// The selection, by category: [parts, omitted]. A part is "@subgroup" (the
// subgroup's single-character emoji in emoji-test.txt's order) or a run of
// emoji; the omitted run leaves emoji of those subgroups out. The first and
// the last row of SHAPE are pinned at the ends.
const CURATION = {
  // Faces by mood, the raised hands, cats and monkeys; no skull and
  // crossbones (a warning sign), no monsters, and no near-copies of a face.
  Smileys: [[
    '@face-smiling', '@face-affection', '@face-tongue', '@face-hand', '@face-neutral-skeptical',
    '@face-sleepy', '@face-unwell', '@face-hat', '@face-glasses', '@face-concerned', '@face-negative',
    '@face-costume', '👋🤚🖐✋🙌', '@cat-face', '@monkey-face'],
  '☠👹👺👾😗😯😦😑'],
  // Every heart, then the marks of feeling; speech bubbles, the hole and the
  // dash are left out.
  Hearts: [['@heart', '@emotion'], '💨🕳💬🗨🗯💭'],
  // Hands, the face and body, people by age, their gestures, couples and
  // silhouettes; sport is in Activity, trades and fantasy figures are out.
  People: [[
    '@hand-fingers-open', '@hand-fingers-partial', '@hand-single-finger', '@hand-fingers-closed',
    '@hands', '@hand-prop', '@body-parts', '@person', '@person-gesture', '@family', '@person-symbol'],
  '🫱🫲🫳🫴🫷🫸🖕🦾🦿🦻🫀🫁🦷🦴🫦🙍🙎💁🧏👭👫👬🗣'],
  // Animals, sea food included, plants, the sky and weather, the Earth;
  // moon phases, umbrellas and the thermometer are out, and so are second
  // forms of an animal (the ox beside the cow, the mouse beside the rat),
  // pests and germs, and parts of birds.
  Nature: [[
    '@animal-mammal', '@animal-bird', '@animal-amphibian', '@animal-reptile', '@animal-marine',
    '🦀🦞🦐🦑🦪', '@animal-bug', '@plant-flower', '@plant-other', '🌰', '@sky & weather', '🌍🌎🌏'],
  '🐽🦮🐩🐃🐂🐪🐁🪶🪽🐤🪳🪰🦟🦠🪹🌑🌒🌓🌔🌕🌖🌗🌘🌡🌂☂⛱'],
  // Fruit, vegetables, dishes, sweets and drinks; no tableware, and the
  // least known dishes, drinks and pulses are out.
  Food: [[
    '@food-fruit', '@food-vegetable', '🍄', '@food-prepared', '@food-asian', '@food-marine',
    '@food-sweet', '@drink'],
  '🫒🫚🫛🫘🫓🫔🧂🥫🧈🥘🫕🍘🍥🍢🥮🥠🥡🍠🫗🧊🍼🧉🍶'],
  // Celebrations, the fairground, sport and sportspeople, games, arts and
  // the prizes; the Japanese seasonal decorations are out.
  Activity: [[
    '@event', '🎠🛝🎡🎢🎪', '@sport', '@person-sport', '@game', '@arts & crafts', '@award-medal'],
  '🎋🎍🎏🎐🎑'],
  // Getting about and where to: vehicles, maps, landscapes, buildings and
  // places, the hotel, and what a traveller carries.
  Travel: [[
    '@transport-air', '@transport-ground', '@transport-water', '@place-map', '@place-geographic',
    '@place-building', '@place-religious', '@place-other', '@hotel', '🎒🚩'],
  '🛢'],
  // Things to wear, carry, use and keep; work clothes, underwear, the
  // funeral and smoking things, most of the machine parts, second forms
  // (speaker levels, lock variants, mailbox states) and office filing are
  // out.
  Objects: [[
    '@clothing', '🧳', '🎀🎁🎈🎉🎊🪅🪩', '@sound', '@music', '@musical-instrument', '@phone', '@computer',
    '@light & video', '⌛⏳⌚⏰⏱⏲🕰', '@book-paper', '@money', '💌', '@mail', '@writing', '@lock',
    '@tool', '@science', '@medical', '@household', '@other-object', '@office'],
  '🥼🦺🩱🩲🩳👝🩴🥿🪮🪖⛑📿🔇🔈🔉🔕🎚🎛📲📟📠🪫🖲💽📀📼🔎📔📒📃📑💴💹📨📩📫📪📭🗳'
  + '📆🗓📇📉🖇🗃🗄🔏🔐⚒💣🪃🗜🦯⛓🩼🩻🪠🪤🪒🚽🧻🛗🚬⚰🪦⚱🪧'],
  // Signs and marks: religion and the zodiac, play controls, gender, maths
  // and punctuation, ticks and crosses, warnings and public signs, arrows,
  // lettered squares, shapes, card suits. The ideograph squares, the input
  // symbols and the second forms of a sign are out.
  Symbols: [[
    '@religion', '@zodiac', '@av-symbol', '@gender', '@math', '@punctuation', '@currency',
    '@other-symbol', '@warning', '@transport-sign', '🛑🚥🚦🚧', '@arrow', '@alphanum', '@geometric',
    '♠♥♦♣'],
  '⛎🔀🔁🔂⏫⏬🎦🔅🔆📳📴⏏🟰❔❕〰💱⚕🔰📛❎➰➿〽🚳🚯🚱🚷📵🔞🚮🚰🚹🚺🚼🛃🛄🛅🔃🔙🔚🔛🔜🔝'
  + '🔠🔡🔢🔣🔤🆑🆔🆖🈁🈂🈷🈶🈯🉐🈹🈚🈲🉑🈸🈴🈳㊗㊙🈺🈵◾◽🔸🔹🟤🟫🔘🔳🔲'],
  Flags: [['🏁🚩🏴🏳'], ''],
};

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
const isRegional = (c) => c >= 0x1f1e6 && c <= 0x1f1ff;
const bare = (s) => s.replace(/\uFE0F/g, '');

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

// A run of emoji as single emoji: selectors dropped, a ZWJ sequence kept whole.
const split = (run, sequences) => (sequences.has(run) ? [run] : [...bare(run)]);

// The table as the curation gives it, not yet held to its shape.
export function curate(dir = UNICODE_DIR, isoFile = ISO_FILE) {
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
  for (const [cat, icon, , [first], [last]] of SHAPE) {
    const [parts, omitted] = CURATION[cat];
    const omit = new Set(split(omitted, sequences).map(form));
    const unused = new Set(omit);
    let list = [];
    for (const part of parts) {
      if (part.startsWith('@')) {
        const sg = subgroups.get(part.slice(1));
        if (!sg) throw new Error(`no subgroup ${part}`);
        const all = sg.map((c) => qualified.get(c));
        for (const s of all) unused.delete(s);
        list.push(...all.filter((s) => !omit.has(s)));
      } else {
        list.push(...split(part, sequences).map(form));
      }
    }
    // An omission that none of the subgroups holds is a slip of the curation.
    if (unused.size) throw new Error(`${cat} omits what it never lists: ${[...unused].join(' ')}`);
    const pins = [form(first)];
    if (cat !== 'Flags') pins.push(form(last));
    list = [...new Set(list)].filter((s) => !pins.includes(s));
    list = [pins[0], ...list, ...pins.slice(1)];
    const rows = list.map((s) => [s, (cat === 'Flags' && FLAG_NAMES[bare(s)]) || nameOf(s)]);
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

export function build(dir = UNICODE_DIR, isoFile = ISO_FILE) {
  const out = curate(dir, isoFile);
  const problems = verify(out, readEmojiTest(dir).sequences);
  if (problems.length) throw new Error(`the curation misses the table's shape:\n  ${problems.join('\n  ')}`);
  return out;
}

// What is wrong with a table against SHAPE, TWICE, the selector rule and the
// flags, as lines of text; empty when nothing is.
export function verify(table, sequences) {
  if (!Array.isArray(table) || !table.every((c) => Array.isArray(c) && Array.isArray(c[2]))) {
    return ['EMOJI is not a list of [name, icon, rows]'];
  }
  const bad = [];
  if (table.length !== SHAPE.length) bad.push(`${table.length} categories, not ${SHAPE.length}`);
  SHAPE.forEach(([name, icon, count, first, last], i) => {
    const [n, ic, rows = []] = table[i] || [];
    const at = `category ${i} (${name})`;
    if (n !== name) bad.push(`${at} is called ${JSON.stringify(n)}`);
    if (ic !== icon) bad.push(`${at} has the icon ${ic}, not ${icon}`);
    if (rows.length !== count) bad.push(`${at} has ${rows.length} rows, not ${count}`);
    const same = (r, want) => r && r[0] === want[0] && r[1] === want[1];
    if (!same(rows[0], first)) bad.push(`${at} starts with ${JSON.stringify(rows[0])}, not ${JSON.stringify(first)}`);
    if (!same(rows.at(-1), last)) bad.push(`${at} ends with ${JSON.stringify(rows.at(-1))}, not ${JSON.stringify(last)}`);
    const seen = new Set();
    for (const [e] of rows) {
      if (seen.has(e)) bad.push(`${at} lists ${e} twice`);
      seen.add(e);
    }
  });
  const rows = table.flatMap(([cat, , rs]) => rs.map(([e, name]) => ({ cat, e, name })));
  // Every row a fully-qualified emoji: the selector where the base needs it.
  for (const { cat, e } of rows) {
    if (!sequences.has(e)) bad.push(`${e} (${cps(e).map(hex).join(' ')}) in ${cat} is not a fully-qualified emoji`);
    if (cps(e).some((c) => c >= 0x1f3fb && c <= 0x1f3ff)) bad.push(`${e} in ${cat} has a skin tone`);
  }
  const fe0f = rows.filter((r) => r.e.includes('\uFE0F')).length;
  if (fe0f !== FE0F_ROWS) bad.push(`${fe0f} rows carry U+FE0F, not ${FE0F_ROWS}`);
  const countries = rows.filter((r) => isRegional(cps(r.e)[0]));
  if (countries.length !== COUNTRY_ROWS) bad.push(`${countries.length} country flags, not ${COUNTRY_ROWS}`);
  for (const r of countries) {
    const cc = cps(r.e).map((c) => String.fromCharCode(97 + c - 0x1f1e6)).join('');
    if (r.cat !== 'Flags' || !r.name.startsWith('flag ') || !r.name.endsWith(` ${cc}`)) {
      bad.push(`country flag ${r.e} as ${JSON.stringify(r.name)} in ${r.cat}`);
    }
  }
  // The emoji in two categories, against TWICE, with their names.
  const where = new Map();
  for (const r of rows) where.set(bare(r.e), [...(where.get(bare(r.e)) || []), r]);
  const want = new Map();
  for (const [a, b, run] of TWICE) for (const e of split(run, sequences)) want.set(e, `${a}/${b}`);
  if (want.size !== TWICE_COUNT) bad.push(`${want.size} emoji are meant to stand twice, not ${TWICE_COUNT}`);
  for (const [e, rs] of where) {
    const cats = rs.map((r) => r.cat).filter((c, i, all) => all.indexOf(c) === i);
    if (cats.length < 2 && !want.has(e)) continue;
    const got = cats.join('/');
    if (got !== want.get(e)) bad.push(`${e} stands in ${got || 'no category'}, not ${want.get(e) || 'one'}`);
    const names = rs.map((r) => JSON.stringify(r.name)).join(' and ');
    const renamed = RENAMED[e];
    if (renamed ? rs.some((r) => r.name !== renamed[r.cat]) : new Set(rs.map((r) => r.name)).size > 1) {
      bad.push(`${e} has the names ${names}`);
    }
  }
  for (const [e, pair] of want) if (!where.has(e)) bad.push(`${e} stands in no category, not ${pair}`);
  return bad;
}

export function render(table) {
  return '// Generated by scripts/gen-emoji.mjs from Debian\'s unicode-data and iso-codes; do not edit, run `node scripts/gen-emoji.mjs`.\n'
    + '// EMOJI = [[category name, category icon, [[emoji, name], …]], …]\n'
    + 'const EMOJI = ' + JSON.stringify(table) + ';\n';
}

// The table a written file defines, or null when it defines none.
function readTable(text) {
  try {
    const ctx = vm.createContext({});
    vm.runInContext(text + '\nglobalThis.__t = EMOJI;', ctx);
    return JSON.parse(JSON.stringify(ctx.__t));
  } catch {
    return null;
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = render(build());
  if (process.argv.includes('--check')) {
    const file = path.relative(ROOT, OUT);
    const now = fs.existsSync(OUT) ? fs.readFileSync(OUT, 'utf8') : '';
    const table = readTable(now);
    const problems = table ? verify(table, readEmojiTest().sequences) : ['it defines no EMOJI table'];
    for (const p of problems) console.error(`${file}: ${p}`);
    if (now !== text) console.error(`${file} is out of date: run node scripts/gen-emoji.mjs`);
    if (problems.length || now !== text) process.exit(1);
  } else {
    fs.writeFileSync(OUT, text);
  }
}
