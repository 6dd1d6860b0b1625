/* ==========================================================================
   Folder colours: FOLDER_PALETTE, NEUTRAL_PALETTE, hexToHsl, luminance,
   paletteFor, folderColor, neutralFor, folderPalette
   A folder takes one of 23 fixed pastels: the one nearest the most colourful
   tone of its newest pictures, a neutral for grey or brown pictures, or one
   picked by its id when it has no pictures.
   ========================================================================== */

// The colour text's leading hexadecimal digits as one number; none reads 0.
function hexNumber(hex) {
  const n = parseInt(String(hex == null ? '' : hex).replace('#', ''), 16);
  return Number.isFinite(n) ? n : 0;
}

function hexToHsl(hex) {
  const n = hexNumber(hex);
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const d = max - min;
  const l = (max + min) / 2;
  if (d === 0) return [0, 0, l];
  const s = d / (1 - Math.abs(2 * l - 1));
  let h;
  if (max === r) h = ((g - b) / d) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return [h, s, l];
}

function luminance(hex) {
  const n = hexNumber(hex);
  const lin = (byte) => {
    const c = byte / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin((n >> 16) & 255) + 0.7152 * lin((n >> 8) & 255) + 0.0722 * lin(n & 255);
}

const paletteEntry = (hex) => ({ hex, hsl: hexToHsl(hex) });

const FOLDER_PALETTE = [
  '#C9A3D6', // lilac
  '#FFC9D6', // cotton candy
  '#F3A0AD', // rose
  '#F6A889', // coral
  '#F8C58C', // apricot
  '#F6DD86', // lemon
  '#CDE8B5', // matcha
  '#A8C3A0', // sage green (muted)
  '#9EE0C8', // mint
  '#7FD3EE', // aqua
  '#8CB8DA', // sky blue
  '#B8D0EA', // polar sky
  '#8FB3E8', // cornflower
  '#95A3CF', // denim
  '#A9A6F5', // periwinkle
  '#E2B3EC', // orchid
  '#EE9CC4', // peony
].map(paletteEntry);

const NEUTRAL = {
  sand: paletteEntry('#E8D8C3'),
  latte: paletteEntry('#D9C3AE'),
  taupe: paletteEntry('#CDB8A8'),
  oat: paletteEntry('#D8CEC6'),
  stone: paletteEntry('#D3D1CB'),
  fog: paletteEntry('#C8CFD8'),
};
const NEUTRAL_PALETTE = Object.values(NEUTRAL);

const chromaOf = ([, s, l]) => s * (1 - Math.abs(2 * l - 1));

// The same pastel for the same id: a multiplicative hash of id + 1, taken as
// a signed 32-bit number (Math.imul keeps exactly the low 32 bits).
function paletteFor(id) {
  const k = Math.abs(Math.imul(Number(id) + 1, 2654435761)) % 17;
  return FOLDER_PALETTE[k];
}

function neutralFor(palette) {
  const tones = (palette || []).map(hexToHsl);
  let pool = tones.filter(([, , l]) => l > 0.18 && l < 0.9);
  if (!pool.length) pool = tones;
  let best = pool[0] || [0, 0, 0];
  for (const t of pool) if (chromaOf(t) > chromaOf(best)) best = t;
  const [h, s, l] = best;
  if (s < 0.04) return NEUTRAL.stone;
  if (h < 75 || h > 330) return l < 0.45 ? NEUTRAL.taupe : l < 0.8 ? NEUTRAL.latte : NEUTRAL.sand;
  if (h >= 170 && h <= 270) return NEUTRAL.fog;
  return NEUTRAL.oat;
}

function folderColor(g) {
  const kept = (g && Array.isArray(g.palettes) ? g.palettes : []).filter((p) => Array.isArray(p) && p.length);
  if (!kept.length) return paletteFor(g ? g.id : 0);
  let best = null;
  let bestScore = -Infinity;
  kept.forEach((palette, rank) => {
    for (const hex of palette) {
      const hsl = hexToHsl(hex);
      const chroma = chromaOf(hsl);
      const score = chroma * (1 - 0.1 * rank);
      if (score > bestScore) {
        bestScore = score;
        best = { hsl, chroma };
      }
    }
  });
  if (best.chroma < 0.12) return neutralFor(kept[0]);
  const [bh, , bl] = best.hsl;
  const tl = clamp(bl, 0.55, 0.85);
  let pick = FOLDER_PALETTE[0];
  let pickDist = Infinity;
  for (const entry of FOLDER_PALETTE) {
    const dh = Math.abs(entry.hsl[0] - bh);
    const dist = Math.min(dh, 360 - dh) + Math.abs(entry.hsl[2] - tl) * 60;
    if (dist < pickDist) {
      pickDist = dist;
      pick = entry;
    }
  }
  return pick;
}

// The folder's colour with the name and count colours that read on it.
function folderPalette(g) {
  const c = folderColor(g);
  const L = luminance(c.hex);
  if (1.05 / (L + 0.05) > (L + 0.05) / 0.05 / 3.2) {
    return { c, ink: '#ffffff', sub: 'rgba(255,255,255,0.82)' };
  }
  return {
    c,
    ink: `color-mix(in srgb, ${c.hex} 22%, #141414)`,
    sub: `color-mix(in srgb, ${c.hex} 30%, #141414 70%)`,
  };
}
