// A page snippet shared by the settings benches (Chromium and the window):
// the open sheet's tag list scrolled a screen a frame, 40 screens down from
// the top, then a jump to the end, each frame's time. It leaves `scroll` (the
// frame times) and `lastRow` (the last tag in the document) defined.
export const TAG_LIST_SCROLL = `
  const card = Settings.card;
  const scroll = [];
  card.scrollTop = 0;
  await new Promise((res) => requestAnimationFrame(() => res()));
  let prev = performance.now();
  for (let i = 0; i <= 40; i++) {
    card.scrollTop = i < 40 ? card.scrollTop + card.clientHeight : card.scrollHeight;
    await new Promise((res) => requestAnimationFrame(() => res()));
    const now = performance.now();
    scroll.push(now - prev);
    prev = now;
  }
  const lastRow = [...document.querySelectorAll('.set-tag-label')].pop().textContent;`;
