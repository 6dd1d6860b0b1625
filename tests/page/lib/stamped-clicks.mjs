// A person's double click, stamped as the system stamps one: each press
// carries the time it happened, not the time a loaded machine got round to
// sending it. Playwright stamps an event when it dispatches it, so on a busy
// machine the two presses of its double click can read over half a second
// apart, and a page that times the presses itself (Chromium gives a
// pointerdown no count) takes the second for a new first press.

const sessions = new WeakMap();

async function session(page) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  return sessions.get(page);
}

// The left button pressed and released at (x, y), each stamped `at` ms after
// `start` (seconds, as Date.now() / 1000).
async function stampedMouse(page) {
  const cdp = await session(page);
  const start = Date.now() / 1000;
  const send = (type, x, y, clickCount, at) => cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount, timestamp: start + at / 1000,
  });
  return {
    down: (x, y, count, at) => send('mousePressed', x, y, count, at),
    up: (x, y, count, at) => send('mouseReleased', x, y, count, at),
  };
}

// A double click at (x, y) whose presses happened `gap` ms apart. `between`
// runs after the first click (a wait for what it opened); `held` while the
// second press is down, which is then let go `held` ms of real time later.
export async function doubleClickAt(page, x, y, { gap = 120, between = null, held = null } = {}) {
  await page.mouse.move(x, y);
  const m = await stampedMouse(page);
  await m.down(x, y, 1, 0);
  await m.up(x, y, 1, 40);
  if (between) await between();
  await m.down(x, y, 2, gap);
  let upAt = gap + 40;
  if (held) {
    const t = Date.now();
    await held();
    upAt = Math.max(upAt, gap + (Date.now() - t));
  }
  await m.up(x, y, 2, upAt);
}
