// Helpers for pages opened on a stopped clock (open({ clock: true })): the
// page's time moves only when the test moves it.
import { centreSteady, clickSteady, waitSteady } from './steady.mjs';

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

// On a stopped clock: waits for the element to stand still (see steady.mjs);
// centreAtRest gives its middle then, and clickAtRest clicks there.
export const waitAtRest = (page, selector) => waitSteady(page, selector, { clock: true });
export const centreAtRest = (page, selector) => centreSteady(page, selector, { clock: true });
export const clickAtRest = (page, selector) => clickSteady(page, selector, { clock: true });
