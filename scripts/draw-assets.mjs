#!/usr/bin/env node
// Draws the page's pictures into ui/assets/: the two trash-card bins, the
// logo, and the empty-state pictures (four portrait photos and the empty bin).
// Each is an SVG of our own, rasterised at its exact pixel size (PNGs with a
// transparent background, the photos as JPEG) by Debian's Chromium (through
// playwright-core). The results are committed; run this again only to change
// a drawing, naming the files to redraw or none for all of them.
//   node scripts/draw-assets.mjs [file ...]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'ui', 'assets');

// A frosted grey bin: a tapered body with ribs, its rim and opening at `top`.
function bin(w, top, bottom) {
  const cx = w / 2;
  const rx = w / 2 - 4.5;
  const brx = rx * 0.78;
  const ribs = [-0.72, -0.48, -0.24, 0, 0.24, 0.48, 0.72].map((k) => {
    const x0 = cx + k * rx;
    const x1 = cx + k * brx;
    return `<path d="M${x0.toFixed(2)} ${top + 9} L${x1.toFixed(2)} ${bottom - 4}" stroke="#ffffff" stroke-opacity="0.45" stroke-width="2.2" stroke-linecap="round"/>`;
  }).join('');
  return `
  <defs>
    <linearGradient id="body" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#a9aeb5"/>
      <stop offset="0.35" stop-color="#e9ebee"/>
      <stop offset="0.6" stop-color="#dadde1"/>
      <stop offset="1" stop-color="#9fa4ab"/>
    </linearGradient>
    <linearGradient id="shade" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/>
      <stop offset="1" stop-color="#5d636b" stop-opacity="0.25"/>
    </linearGradient>
    <radialGradient id="hole" cx="0.5" cy="0.35" r="0.7">
      <stop offset="0" stop-color="#6f747b"/>
      <stop offset="1" stop-color="#9aa0a7"/>
    </radialGradient>
  </defs>
  <path d="M${cx - rx} ${top} L${cx - brx} ${bottom - 8} A${brx} 8 0 0 0 ${cx + brx} ${bottom - 8} L${cx + rx} ${top} Z" fill="url(#body)" fill-opacity="0.94"/>
  <path d="M${cx - rx} ${top} L${cx - brx} ${bottom - 8} A${brx} 8 0 0 0 ${cx + brx} ${bottom - 8} L${cx + rx} ${top} Z" fill="url(#shade)"/>
  ${ribs}
  <ellipse cx="${cx}" cy="${top}" rx="${rx}" ry="9.5" fill="url(#hole)"/>
  <ellipse cx="${cx}" cy="${top}" rx="${rx}" ry="9.5" fill="none" stroke="#f4f5f7" stroke-width="3.2"/>
  <ellipse cx="${cx}" cy="${top + 0.8}" rx="${rx - 1.8}" ry="8" fill="none" stroke="#7d838a" stroke-opacity="0.35" stroke-width="1"/>`;
}

// Crumpled sheets: faceted white balls whose lower halves sink into the bin.
function sheets() {
  const ball = (points, facets) => `
    <path d="${points}" fill="#fbfbfb" stroke="#d9dbde" stroke-width="1" stroke-linejoin="round"/>
    <path d="${facets}" fill="none" stroke="#c9ccd1" stroke-width="0.9" stroke-linecap="round"/>`;
  return `<g>
    ${ball('M18 30 L20 14 L31 7 L44 10 L49 22 L46 34 Z', 'M20 14 L30 20 L44 10 M30 20 L34 33 M30 20 L22 30 M49 22 L38 24')}
    ${ball('M44 32 L47 12 L58 3 L72 5 L80 16 L78 33 Z', 'M47 12 L60 15 L72 5 M60 15 L64 31 M60 15 L52 28 M80 16 L68 22')}
    ${ball('M66 34 L70 19 L80 13 L91 17 L95 28 L92 36 Z', 'M70 19 L80 23 L91 17 M80 23 L82 35 M95 28 L84 28')}
  </g>`;
}

const BIN_EMPTY = { w: 101, h: 120, svg: bin(101, 14, 119) };
// The sheets show above the rim and inside the opening, never over the front.
const BIN_FULL = {
  w: 106,
  h: 132,
  svg: bin(106, 26, 131)
    + `<clipPath id="mouth"><rect x="0" y="0" width="106" height="26"/><ellipse cx="53" cy="26" rx="48.5" ry="9.5"/></clipPath>`
    + `<g clip-path="url(#mouth)" transform="translate(-1 6)">${sheets()}</g>`
    + '<path d="M4.5 26A48.5 9.5 0 0 0 101.5 26" fill="none" stroke="#f4f5f7" stroke-width="3.2"/>',
};

const LOGO = {
  w: 128,
  h: 128,
  svg: `
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#ececea"/>
    </linearGradient>
  </defs>
  <rect x="4" y="4" width="120" height="120" rx="28" fill="url(#tile)" stroke="#d8d8d4" stroke-width="1"/>
  <g transform="translate(17 50.5) scale(0.2)" fill="none" stroke="#111111" stroke-width="22" stroke-linecap="round" stroke-linejoin="round">
    <path d="M13 50H83L13 122H85"/>
    <path d="M113 86H188A38 38 0 1 0 177 113"/>
    <path d="M227 11V122"/>
    <path d="M262 50L302 122L342 50"/>
    <circle cx="419" cy="86" r="38"/>
  </g>`,
};

// Portrait photos for the empty states, drawn at three times their largest
// shown size (124 × 148). Plain scenes of gradients and shapes.
const PHOTO_W = 372;
const PHOTO_H = 444;
const grad = (id, stops, x2 = 0, y2 = 1) => `<linearGradient id="${id}" x1="0" y1="0" x2="${x2}" y2="${y2}">`
  + stops.map(([o, c]) => `<stop offset="${o}" stop-color="${c}"/>`).join('') + '</linearGradient>';

const PHOTOS = {
  // dusk over rolling hills
  'empty-1.jpg': `<defs>${grad('s1', [[0, '#2d2a5a'], [0.45, '#b4547a'], [0.8, '#f29a64'], [1, '#ffd29b']])}
      ${grad('h1', [[0, '#5a3c6e'], [1, '#2c2240']])}${grad('h2', [[0, '#3b2a52'], [1, '#1a1428']])}</defs>
    <rect width="372" height="444" fill="url(#s1)"/>
    <circle cx="236" cy="262" r="58" fill="#ffe2b0" opacity="0.95"/>
    <path d="M0 300 C80 250 150 270 210 300 S330 330 372 290 V444 H0Z" fill="url(#h1)"/>
    <path d="M0 350 C90 320 170 340 250 370 S340 380 372 360 V444 H0Z" fill="url(#h2)"/>
    <path d="M0 400 C120 380 240 420 372 395 V444 H0Z" fill="#120e1c"/>`,
  // snowy peaks over a still lake
  'empty-2.jpg': `<defs>${grad('s2', [[0, '#7fb2e6'], [0.7, '#cfe4f5'], [1, '#eef5fb']])}
      ${grad('w2', [[0, '#5d8fbf'], [1, '#2f5f8c']])}</defs>
    <rect width="372" height="444" fill="url(#s2)"/>
    <path d="M-20 290 L90 130 L150 215 L215 110 L330 260 L400 200 V300 H-20Z" fill="#53708f"/>
    <path d="M90 130 L120 174 L104 168 L92 182 L74 160Z M215 110 L252 158 L232 152 L214 170 L196 148Z" fill="#f7fbff"/>
    <path d="M-20 300 L60 240 L140 300Z M180 300 L280 215 L400 300Z" fill="#3d5670"/>
    <rect y="300" width="372" height="144" fill="url(#w2)"/>
    <path d="M30 330 H150 M200 352 H330 M70 380 H210" stroke="#e8f2fb" stroke-opacity="0.5" stroke-width="3" stroke-linecap="round"/>`,
  // shapes on warm paper
  'empty-3.jpg': `<rect width="372" height="444" fill="#efe6d6"/>
    <circle cx="128" cy="150" r="86" fill="#d9643a"/>
    <path d="M196 444 V300 A88 88 0 0 1 372 300 V444Z" fill="#2f6b5a"/>
    <rect x="40" y="286" width="132" height="112" rx="6" fill="#2e4d86"/>
    <rect x="236" y="70" width="92" height="92" fill="#f2c14e" transform="rotate(12 282 116)"/>
    <circle cx="292" cy="232" r="16" fill="#1e1e1e"/>`,
  // a night forest under the moon
  'empty-4.jpg': `<defs>${grad('s4', [[0, '#0f1a33'], [0.7, '#23406b'], [1, '#3c6a8f']])}</defs>
    <rect width="372" height="444" fill="url(#s4)"/>
    <circle cx="270" cy="110" r="44" fill="#f3ecd2"/>
    <circle cx="288" cy="98" r="40" fill="#1a2b4d" opacity="0.25"/>
    ${[[20, 300, 70], [80, 270, 90], [150, 310, 64], [210, 260, 100], [290, 295, 76], [340, 275, 88]]
    .map(([x, y, h]) => `<path d="M${x} ${y - h} L${x + h * 0.42} ${y + 40} H${x - h * 0.42}Z" fill="#0c1d24"/>`).join('')}
    <rect y="330" width="372" height="114" fill="#0a161c"/>`,
};

const PICTURES = {
  'bin-empty.png': BIN_EMPTY,
  'bin-full.png': BIN_FULL,
  'logo.png': LOGO,
  // the Trash page's empty bin: the same drawing at twice the card's size
  'empty-trash.png': { w: 202, h: 240, view: '0 0 101 120', svg: bin(101, 14, 119) },
  ...Object.fromEntries(Object.entries(PHOTOS).map(([name, svg]) => [name, { w: PHOTO_W, h: PHOTO_H, svg, jpeg: true }])),
};

const wanted = process.argv.slice(2);
for (const name of wanted) if (!PICTURES[name]) throw new Error('no picture called ' + name);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
try {
  const page = await browser.newPage({ deviceScaleFactor: 1 });
  for (const [name, pic] of Object.entries(PICTURES)) {
    if (wanted.length && !wanted.includes(name)) continue;
    await page.setContent(`<!doctype html><style>html,body{margin:0;background:transparent}svg{display:block}</style>
      <svg id="p" xmlns="http://www.w3.org/2000/svg" width="${pic.w}" height="${pic.h}" viewBox="${pic.view || `0 0 ${pic.w} ${pic.h}`}">${pic.svg}</svg>`);
    const out = path.join(OUT, name);
    if (pic.jpeg) await page.locator('#p').screenshot({ path: out, type: 'jpeg', quality: 85 });
    else await page.locator('#p').screenshot({ path: out, omitBackground: true });
  }
} finally {
  await browser.close();
}
