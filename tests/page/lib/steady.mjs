// Waits for an element to stand still before a real pointer presses it: a bar
// gliding in, a dialog or a menu opening, a card sliding up. Measured while it
// moves, a press lands where the element was a moment before, and a loaded
// machine makes that moment long.
//
// Still means: no animation or transition running on the element or on
// anything holding it, and its box the same in two looks some real time
// apart, for motion driven from script, which no animation list shows.

// In the page: the first element's box, and whether it or what holds it is
// animating; null while there is none or it is not drawn. One out of the window is scrolled
// into it first, and counts as moving.
const look = ([el]) => {
  if (!el || !el.isConnected) return null;
  const r = el.getBoundingClientRect();
  if (!r.width && !r.height) return null;
  if (r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth) {
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    return { moving: true };
  }
  let moving = false;
  for (let e = el; e && !moving; e = e.parentElement) {
    moving = e.getAnimations().some((a) => a.playState === 'running');
  }
  return { moving, box: [r.x, r.y, r.width, r.height].join() };
};

// `target` is a selector (its first match is taken) or a locator. On a page
// opened on a stopped clock, clock: true moves the clock between looks, for
// what the page's timers bring in.
export async function waitSteady(page, target, { clock = false } = {}) {
  const el = typeof target === 'string' ? page.locator(target).first() : target.first();
  const end = Date.now() + 30000;
  let last = null;
  for (;;) {
    const now = await el.evaluateAll(look);
    if (now && !now.moving && now.box === last) return el;
    if (Date.now() > end) throw new Error(`${target} never stood still`);
    last = now && !now.moving ? now.box : null;
    if (clock) await page.clock.runFor(50);
    await new Promise((r) => setTimeout(r, 30));
  }
}

// The element's middle once it stands still.
export async function centreSteady(page, target, opts) {
  const el = await waitSteady(page, target, opts);
  const box = await el.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A real click there; `click` goes to page.mouse.click (button, clickCount).
export async function clickSteady(page, target, { clock = false, ...click } = {}) {
  const p = await centreSteady(page, target, { clock });
  await page.mouse.click(p.x, p.y, click);
}

// Rests the pointer on the element's middle where it is now, without waiting
// for it to stand still: for a card sliding in, whose time may run out while
// a wait for stillness lasts on a loaded machine. Its middle stays under the
// pointer through a short slide, so the card counts as hovered from then on.
export async function restOn(page, target) {
  const el = typeof target === 'string' ? page.locator(target).first() : target.first();
  await el.waitFor();
  const box = await el.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}
