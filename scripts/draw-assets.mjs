#!/usr/bin/env node
// Draws the page's pictures into ui/assets/: the two trash-card bins and the
// logo. Each is an SVG of our own, rasterised at its exact pixel size with a
// transparent background by Debian's Chromium (through playwright-core).
// The results are committed; run this again only to change a drawing.
//   node scripts/draw-assets.mjs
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

const PICTURES = { 'bin-empty.png': BIN_EMPTY, 'bin-full.png': BIN_FULL, 'logo.png': LOGO };

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
try {
  const page = await browser.newPage({ deviceScaleFactor: 1 });
  for (const [name, pic] of Object.entries(PICTURES)) {
    await page.setContent(`<!doctype html><style>html,body{margin:0;background:transparent}svg{display:block}</style>
      <svg id="p" xmlns="http://www.w3.org/2000/svg" width="${pic.w}" height="${pic.h}" viewBox="0 0 ${pic.w} ${pic.h}">${pic.svg}</svg>`);
    await page.locator('#p').screenshot({ path: path.join(OUT, name), omitBackground: true });
  }
} finally {
  await browser.close();
}
