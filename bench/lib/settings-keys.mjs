// A page snippet shared by the settings benches (Chromium and the window): the
// tag search typed and unwound, letter by letter, `reps` times over, with the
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
