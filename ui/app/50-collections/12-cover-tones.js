/* ==========================================================================
   Cover colours and easing: coverTones, hslText, cubicBezier
   The cover flow tints each card from its cover's palette; its flight eases
   with the same curves the style sheet uses.
   ========================================================================== */

// [r, g, b] in 0..1 from the first six hexadecimal digits; unreadable is black.
function hexUnit(hex) {
  const n = parseInt(String(hex == null ? '' : hex).replace('#', '').slice(0, 6), 16);
  const v = Number.isFinite(n) ? n : 0;
  return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
}

function hslText(h, s, l) {
  const a = s * Math.min(l, 1 - l);
  const channel = (n) => {
    const k = (n + h / 30) % 12;
    const v = clamp(l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)), 0, 1);
    return Math.floor(v * 255 + 0.5).toString(16).padStart(2, '0');
  };
  return '#' + channel(0) + channel(8) + channel(4);
}

function coverTones(palette) {
  const tones = (Array.isArray(palette) ? palette : []).map((hex) => {
    const [r, g, b] = hexUnit(hex);
    const max = Math.max(r, g, b);
    const min = Math.min(r, g, b);
    const c = max - min;
    const l = (max + min) / 2;
    let h = 0;
    if (c) {
      if (max === r) h = ((g - b) / c) % 6;
      else if (max === g) h = (b - r) / c + 2;
      else h = (r - g) / c + 4;
      h = ((h * 60) % 360 + 360) % 360;
    }
    const s = c ? c / (1 - Math.abs(2 * l - 1)) : 0;
    return { h, s, l, c };
  });
  let t = tones.find((x) => x.c >= 0.12 && x.l > 0.1 && x.l < 0.92);
  if (!t) {
    for (const x of tones) if (!t || x.c > t.c) t = x;
  }
  if (!t) t = { h: 120, s: 0.08, l: 0.45, c: 0 };
  const grey = t.c < 0.08;
  const deep = grey
    ? hslText(t.h, Math.min(t.s, 0.08), 0.5)
    : hslText(t.h, clamp(0.85 * t.s, 0.25, 0.55), clamp(t.l, 0.38, 0.72));
  return { deep, title: '#ffffff', sub: hslText(t.h, grey ? 0.06 : 0.55, 0.92) };
}

// The CSS cubic Bézier timing curve through (x1, y1) and (x2, y2).
function cubicBezier(x1, y1, x2, y2) {
  const bez = (t, a, b) => 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
  return (x) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 24; i++) {
      const mid = (lo + hi) / 2;
      if (bez(mid, x1, x2) < x) lo = mid;
      else hi = mid;
    }
    return bez((lo + hi) / 2, y1, y2);
  };
}
