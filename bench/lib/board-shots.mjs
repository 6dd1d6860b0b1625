// Fixed states of the bench board for before/after screenshots of a drawing
// change: each step is the body of an async page function (args: its
// arguments) that leaves the board in one state to be photographed. The same
// steps run in Chromium (bench/page-board.mjs) and the real window
// (bench/page-board-window.mjs), in the light and the dark theme.

const SETTLE = `
  await Promise.all([...document.querySelectorAll('img')].map((i) => i.decode().catch(() => null)));
  await new Promise((r) => setTimeout(r, 1200));`;

// The drag's view and selection (25 pictures and 25 elements held by
// connectors) and the press on one of them: page code that leaves `ev(type,
// x, y)`, `x0` and `y0` for the moves that follow. The benches' drags start
// the same way.
export const DRAG_PRESS = `
  Board.zoom = 0.5;
  Board.pan = { x: 40, y: -1200 };
  Board.apply(false);
  const keys = Board.items.slice(0, 25).map(picKey).concat(Board.nodes.filter((n) => n.t !== 'line').slice(0, 25).map((n) => n.id));
  Board.setSel(keys);
  const el = Board.els.get(keys[30]);
  const r = el.getBoundingClientRect();
  const x0 = r.left + 10;
  const y0 = r.top + 10;
  const ev = (type, x, y) => new PointerEvent(type, { clientX: x, clientY: y, button: 0, buttons: type === 'pointerup' ? 0 : 1, bubbles: true, cancelable: true, pointerId: 1 });
  el.dispatchEvent(ev('pointerdown', x0, y0));`;

export const SHOT_STEPS = [
  ['still', `
    document.documentElement.setAttribute('data-theme', args[0]);
    Board.setSel([]);
    Board.zoom = 0.5;
    Board.pan = { x: 40, y: -1200 };
    Board.apply(false);${SETTLE}`],
  ['connector-selected', `
    Board.setSel(['nl0', 'nl1']);${SETTLE}`],
  // Held still in the middle of a drag: the lean has died down, the lift stays.
  ['held', `${DRAG_PRESS}
    for (let i = 1; i <= 30; i++) {
      Board.root.dispatchEvent(ev('pointermove', x0 + 4 * i, y0 + 3 * i));
      await new Promise((r) => requestAnimationFrame(r));
    }
    window.__shotDrag = () => Board.root.dispatchEvent(ev('pointerup', x0 + 120, y0 + 90));
    await new Promise((r) => setTimeout(r, 2500));`],
  ['released', `
    window.__shotDrag();
    delete window.__shotDrag;${SETTLE}
    await new Promise((r) => setTimeout(r, 800));`],
  ['undone', `
    Board.undo();
    Board.setSel([]);${SETTLE}`],
  // The whole board in view, then one zoom step in from there (the step's
  // animation has ended when the picture is taken).
  ['fitted', `
    Board.fit(false);${SETTLE}`],
  ['zoom-step', `
    Board.zoomBy(1.25);${SETTLE}`],
];
