// Page snippets shared by the settings benches (Chromium and the window).

// The tag search typed and unwound, letter by letter, `reps` times over, with the
// sheet open on the Tags page. Each keystroke is timed to its redraw (`sync`),
// to its redraw with style and layout done (`laid`) and to the next frame
// (`frame`); it leaves those and `input` (the search field) defined.
export const TAG_SEARCH_KEYS = `
  const input = document.querySelector('.set-search input');
  const texts = ['p', 'pr', 'pri', 'prin', 'print', 'print-', 'print-1', 'print-', 'print', 'prin', 'pri', 'pr', 'p', ''];
  const sync = [];
  const laid = [];
  const frame = [];
  for (let r = 0; r < reps; r++) {
    for (const t of texts) {
      const t0 = performance.now();
      input.value = t;
      input.dispatchEvent(new Event('input'));
      const t1 = performance.now();
      void document.body.offsetHeight;
      const t2 = performance.now();
      await new Promise((res) => requestAnimationFrame(() => res()));
      sync.push(t1 - t0);
      laid.push(t2 - t0);
      frame.push(performance.now() - t0);
    }
  }`;

// The Tags page in a theme, with a search typed (or none), settled for a
// screenshot; it expects `theme` and `text`.
export const TAGS_PAGE_STATE = `
  document.documentElement.setAttribute('data-theme', theme);
  if (!Settings.el) await Settings.open('tags');
  while (!document.querySelector('.set-page[data-page="tags"] .set-tag')) await new Promise((res) => setTimeout(res, 20));
  const input = document.querySelector('.set-search input');
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await new Promise((res) => setTimeout(res, 2500));
  for (let i = 0; i < 3; i++) await new Promise((res) => requestAnimationFrame(() => res()));`;
