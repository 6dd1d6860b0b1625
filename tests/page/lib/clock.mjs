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
