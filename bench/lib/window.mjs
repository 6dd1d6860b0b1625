// What the real-window benches share: waiting on the page and running a script
// in it through a WebDriver session of tests/e2e/webdriver.mjs.
import { pause } from './figures.mjs';

// Polls a page expression until it is true; a bench that waits longer has lost.
export async function until(s, expr, ms = 120_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await s.eval(expr)) return;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + expr);
    await pause(100);
  }
}

// Runs an async script body in the page and gives its value, or throws its error.
export async function run(s, body, ...args) {
  const got = await s.run(body, ...args);
  if (!got.ok) throw new Error(got.error);
  return got.value;
}

// Seven real pictures of our own (the page's assets) that the window benches import.
export const PICTURES = ['empty-1.jpg', 'empty-2.jpg', 'empty-3.jpg', 'empty-4.jpg', 'bin-full.png', 'empty-trash.png', 'logo.png'];
