// Held keys in the real window: xdotool holds a key down and the X server
// repeats it, as on a desktop. The confirmation a held Enter opened stays
// unanswered, and a held Ctrl+Backspace in the viewer trashes one save; the
// library's database is read after.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { clickElement, drawn, holdKeys, importSamples, keyRepeat, missing, pause, rows, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

const trashed = async (s) => (await rows(s, 'SELECT count(*) AS n FROM items WHERE deleted_at IS NOT NULL'))[0].n;
const dialogTitle = "(() => { const m = document.querySelector('#modal'); return !m.hidden && !m.classList.contains('closing') && m.querySelector('.dialog-title').textContent; })()";

describe('held keys in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('Ctrl+K, "empty trash", Enter held 1.2 s: "Empty Trash?" stays open and the Trash keeps its saves', async () => {
    const { s } = app;
    keyRepeat(500, 30);
    await importSamples(app, 'trash', ['empty-1.jpg', 'empty-2.jpg']);
    await until(s, 'S.items.length === 2');
    await run(s, 'await trashItems(S.items.map((it) => it.id)); return true;');
    assert.equal(await trashed(s), 2);
    xdo('key', 'ctrl+k');
    await until(s, "document.activeElement === document.querySelector('.pal-wrap:not(.out) .pal-input')", 10_000);
    // The display repeats a held key: a held x types a row of them.
    await holdKeys('x', 1200);
    const typed = await s.eval("document.querySelector('.pal-input').value");
    assert.match(typed, /^x{6,}$/, 'the X server repeats held keys');
    xdo('key', 'ctrl+a', 'BackSpace');
    xdo('type', '--delay', 30, 'empty trash');
    await until(s, "Palette.el && !Palette.timer && Palette.drawn === Palette.seq && /Empty Trash/.test(document.querySelector('.pal-body .on')?.textContent)", 10_000);
    await holdKeys('Return', 1200);
    // The question, or the Trash emptied by its answer.
    await until(s, `${dialogTitle} === 'Empty Trash?' || S.counts.trash === 0`, 10_000);
    // Long enough for an answer to have deleted them and said so.
    await pause(800);
    await screenshot(s, 'window-held-enter-empty-trash');
    assert.equal(await trashed(s), 2, 'the Trash still holds its saves');
    assert.equal(await s.eval(dialogTitle), 'Empty Trash?');
    assert.equal(await s.eval("[...document.querySelectorAll('.note-title')].some((n) => n.textContent === 'Emptied Trash')"), false);
    xdo('key', 'Escape');
    await until(s, "document.querySelector('#modal').hidden", 10_000);
  });

  test('Ctrl+Backspace held 1.2 s in the viewer moves one save to Trash', async () => {
    const { s } = app;
    keyRepeat(500, 30);
    await importSamples(app, 'viewer', ['empty-3.jpg', 'empty-4.jpg', 'logo.png', 'bin-full.png']);
    await until(s, "S.view.kind === 'all' && S.items.length === 4");
    const before = await trashed(s);
    // The cards the page makes from now on, however soon they go.
    await run(s, `window.__cards = [];
      const make = toast;
      toast = (title, opts) => { window.__cards.push(title); return make(title, opts); };
      openFromGrid(S.items[0].id); return true;`);
    await until(s, 'Viewer.isOpen && !Viewer.busy', 10_000);
    await holdKeys('ctrl+BackSpace', 1200);
    // Repeats that waited anywhere would act now.
    await pause(2500);
    await screenshot(s, 'window-held-ctrl-backspace');
    assert.equal(await trashed(s), before + 1, 'one save more in the Trash');
    assert.deepEqual(await s.eval('window.__cards'), ['Moved 1 save to Trash']);
    assert.equal(await s.eval('Viewer.isOpen && S.items.length'), 3);
  });

  test('Space held 1.6 s on "Play sounds", reached with Tab: the switch flips once and stays so', async () => {
    const { s } = app;
    keyRepeat(500, 30);
    const stored = () => s.eval("localStorage.getItem('sound-fx')");
    const on = await s.eval('Sound.on');
    xdo('key', 'ctrl+comma');
    await until(s, '!!Settings.body', 10_000);
    await drawn(s, 'Settings.el');
    await clickElement(s, "document.querySelector('.set-nav-row[data-page=\"sounds\"]')");
    await until(s, "Settings.body.dataset.page === 'sounds' && document.activeElement.matches('.set-nav-row')", 10_000);
    for (let i = 0; i < 30 && !await s.eval("document.activeElement.matches('.set-switch')"); i++) xdo('key', 'Tab');
    assert.ok(await s.eval("document.activeElement.matches('.set-switch')"), 'Tab reaches the switch');
    await run(s, `window.__flips = 0;
      new MutationObserver(() => { window.__flips += 1; }).observe(document.activeElement, { attributeFilter: ['aria-checked'] });
      return true;`);
    await holdKeys('space', 1600);
    await pause(500);
    await screenshot(s, 'window-held-space-sounds');
    assert.equal(await s.eval('window.__flips'), 1);
    assert.equal(await stored(), on ? '0' : '1');
    xdo('key', 'space');
    await until(s, `localStorage.getItem('sound-fx') === '${on ? '1' : '0'}'`, 10_000);
    xdo('key', 'Escape');
    await until(s, '!Settings.el', 10_000);
  });
});
