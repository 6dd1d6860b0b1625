/* ==========================================================================
   Grid layout maths: tile shapes, the masonry, the column glide's anchor,
   entrance delays, the column slider's tip and empty-state placement.
   Plain functions over numbers, apart from the DOM, so each rule can be
   checked on its own.
   ========================================================================== */

const RATIO_MIN = 0.42;
const RATIO_MAX = 1.9;
const RATIO_NO_SIZE = 0.75;
const EMPTY_TITLE_Y = 40;
const GLIDE_MS = 720;
const GLIDE_EASE = 'cubic-bezier(0.22, 1, 0.36, 1)';
const ENTER_STEP_MS = 16;
const ENTER_MAX_STEPS = 30;
const COLS_MIN = 2;
const COLS_MAX = 8;

// Height over width of a save's tile, within fixed bounds.
function tileRatio(item) {
  const w = Number(item && item.width);
  const h = Number(item && item.height);
  if (!w || !h) return RATIO_NO_SIZE;
  return clamp(h / w, RATIO_MIN, RATIO_MAX);
}

// Space between columns and between the tiles of a column.
function gapFor(cols) {
  if (cols >= 7) return 10;
  if (cols >= 5) return 14;
  return 18;
}

// Tile corner radius for a column width.
const radiusFor = (colW) => clamp(Math.round(colW * 0.06), 12, 20);

// The column that takes the next tile: a column must be more than 1 px
// shorter than the current choice, so near-equal columns fill from the left.
function pickColumn(heights) {
  let best = 0;
  for (let k = 1; k < heights.length; k++) {
    if (heights[k] < heights[best] - 1) best = k;
  }
  return best;
}

// Places `items` (in list order) in `cols` columns across `width` pixels.
function masonry(items, cols, width) {
  const gap = gapFor(cols);
  const colW = (width - gap * (cols - 1)) / cols;
  const heights = new Array(cols).fill(0);
  const places = new Array(items.length);
  for (let i = 0; i < items.length; i++) {
    const h = Math.round(colW * tileRatio(items[i]));
    const col = pickColumn(heights);
    places[i] = { x: col * (colW + gap), y: heights[col], w: colW, h };
    heights[col] += h + gap;
  }
  return { gap, colW, radius: radiusFor(colW), places, height: Math.max(0, Math.max(...heights) - gap) };
}

// Entrance delay of the n-th new tile of one render (n from 0).
const enterDelay = (n) => Math.min(n, ENTER_MAX_STEPS) * ENTER_STEP_MS;

// The picture that stays put on screen through a column change: the topmost
// tile in view (its bottom more than 8 px below the scroller's top and its top
// above the scroller's bottom); within 1 px of height the leftmost wins.
// boxes: [{ id, left, top, bottom }], view: { top, bottom }.
function pickAnchor(boxes, view) {
  let a = null;
  for (const b of boxes) {
    if (!(b.bottom > view.top + 8 && b.top < view.bottom)) continue;
    if (!a || b.top < a.top - 1 || (Math.abs(b.top - a.top) <= 1 && b.left < a.left)) a = b;
  }
  return a;
}

// Whether a tile may just jump during a glide: both its old and its new box
// lie more than 200 px outside the scroller (above or below).
function farOutside(box, view) {
  return box.bottom < view.top - 200 || box.top > view.bottom + 200;
}

// The column slider runs from 2 to 8 with its value = 10 − columns. Where the
// tip sits (px from the slider's left) and how much of the rail is filled (%).
function sliderTip(cols, trackW) {
  const t = (10 - cols - COLS_MIN) / (COLS_MAX - COLS_MIN);
  const run = t * (trackW - 22);
  return { x: 4 + 11 + run, fill: trackW > 0 ? ((11 + run) / trackW) * 100 : 0 };
}

// Inner spacing that puts an empty state's title EMPTY_TITLE_Y below the
// middle of the space under the header. The content is centred, so adding
// 2 · shift on one side moves it by shift.
function emptyPadding(head, winH, top, titleTop, height) {
  const shift = (head + winH) / 2 + EMPTY_TITLE_Y - (top + titleTop);
  if (shift >= 0) return { top: Math.min(2 * shift, 0.8 * height), bottom: 0 };
  return { top: 0, bottom: Math.min(-2 * shift, 0.8 * height) };
}
