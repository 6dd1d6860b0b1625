// The settings sheet in page tests against the mock.

// Opens (or switches) the sheet on a page and waits until it is drawn and settled.
export async function showPage(page, id) {
  await page.evaluate((id) => Settings.open(id), id);
  await page.waitForSelector(`.set-page[data-page="${id}"]`);
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
}
