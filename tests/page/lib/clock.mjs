// Helpers for pages opened on a stopped clock (open({ clock: true })): the
// page's time moves only when the test moves it.

// Moves the page's clock on in small steps until fn(arg) is true in the page.
export async function until(page, fn, arg) {
  for (let i = 0; !(await page.evaluate(fn, arg)); i++) {
    if (i === 400) throw new Error('never came: ' + fn);
    await page.clock.runFor(50);
  }
}

// A real click in the middle of the element, without the waits for a stable
// element that a stopped clock would never end.
export async function clickCentre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// In the page: whether the element is there and neither it nor what holds it
// is moving.
export const atRest = (sel) => {
  const el = document.querySelector(sel);
  for (let e = el; e; e = e.parentElement) if (e.getAnimations().some((a) => a.playState === 'running')) return false;
  return !!el;
};

// Waits for the element to come to rest; centreAtRest gives its middle then:
// a card, a menu or a bar sliding in is pressed where it stops, not where it passes on a loaded machine.
// Animations run on the browser's own frames, which the stopped clock does
// not move and which a tight loop of clock steps can starve, so real time
// passes between the looks too.
export async function waitAtRest(page, selector) {
  for (let i = 0; !(await page.evaluate(atRest, selector)); i++) {
    if (i === 400) throw new Error(`${selector} never came to rest`);
    await page.clock.runFor(50);
    await new Promise((r) => setTimeout(r, 20));
  }
}

export async function centreAtRest(page, selector) {
  await waitAtRest(page, selector);
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A real click there.
export async function clickAtRest(page, selector) {
  const p = await centreAtRest(page, selector);
  await page.mouse.click(p.x, p.y);
}
