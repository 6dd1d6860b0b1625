// The page's keyboard in Chromium, on the mock: every row of SHORTCUTS
// pressed where it applies and checked at its target; nothing behind a
// dialog, a sheet or the settings window, nothing while typing; Ctrl+letter
// on a non-Latin layout; the tooltip's delay, follow-on and placing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openGallery, shot, startPage } from './lib/browser.mjs';

let h;
before(async () => { h = await startPage(); });
after(async () => { await h.close(); });

// Page-side helpers: count calls of commands and of component methods.
const HELPERS = () => {
  window.calls = [];
  window.spyCmd = (cmd) => JorvaMock.override(cmd, (a) => { window.calls.push(cmd); return cmd.startsWith('pick') || cmd.startsWith('paste') ? { added: [], duplicates: [], failed: [] } : null; });
  window.spyFn = (obj, name, label) => {
    const real = obj[name];
    obj[name] = function (...a) { window.calls.push(label); return real.apply(this, a); };
  };
};

const firstTile = (page) => page.evaluate(() => S.items[0].id);
const openViewer = async (page) => {
  await page.evaluate(() => openFromGrid(S.items[1].id));
  await page.waitForFunction(() => Viewer.isOpen && !Viewer.busy);
};

// Each row of SHORTCUTS: the presses (Playwright key names), a setup and a
// check run in the page.
const ROWS = {
  General: {
    'Search or run a command': { keys: ['Control+k'], check: () => Palette.isOpen },
    'Import files': { setup: () => spyCmd('pick_and_import'), keys: ['Control+o'], check: () => calls.includes('pick_and_import') },
    'Paste saves or a link': { setup: () => spyCmd('paste_clipboard'), keys: ['Control+v'], check: () => calls.includes('paste_clipboard') },
    'Create collection': { keys: ['Control+n'], check: () => !document.querySelector('#modal').hidden && /collection/i.test(document.querySelector('#modal').textContent) },
    'Create whiteboard': { keys: ['Control+Shift+N'], check: () => !document.querySelector('#modal').hidden && /whiteboard/i.test(document.querySelector('#modal').textContent) },
    'Start Rediscover': { keys: ['Control+Shift+R'], check: () => Rediscover.isOpen },
    'Switch to dark or light mode': { keys: ['Control+Shift+D'], check: () => document.documentElement.dataset.theme === 'dark' },
    'Keyboard shortcuts': { keys: ['Control+/'], check: () => !!Settings.el && !!document.querySelector('.set-key-row') },
    'Go to Gallery / Collections / Whiteboard': {
      steps: [['Control+2', () => S.view.kind === 'collections'], ['Control+3', () => S.view.kind === 'boards'], ['Control+1', () => S.view.kind === 'all']],
    },
  },
  Gallery: {
    'Select all': { keys: ['Control+a'], check: () => S.selected.size === S.items.length && S.items.length > 0 },
    'Open the selected save': {
      steps: [['Space', () => !Viewer.isOpen]],
      after: async (page) => {
        await page.evaluate(() => toggleSelect(S.items[2].id));
        await page.keyboard.press('Space');
        await page.waitForFunction(() => Viewer.isOpen && Viewer.item.id === S.items[2].id && S.selected.size === 0);
      },
    },
    'Move selection to Trash': {
      setup: () => { window.gone = S.items[0].id; toggleSelect(window.gone); },
      keys: ['Backspace'],
      check: () => !S.items.some((it) => it.id === window.gone) && S.counts.trash === 1,
    },
    'Bigger / smaller tiles': {
      setup: () => setColumns(5),
      steps: [['Control+=', () => S.cols === 4], ['Control+-', () => S.cols === 5], ['Control+-', () => S.cols === 6]],
    },
    'Clear selection or color filter': {
      setup: () => { toggleSelect(S.items[0].id); },
      steps: [['Escape', () => S.selected.size === 0]],
    },
  },
  Viewer: {
    'Previous / next save': {
      setup: () => null,
      viewer: true,
      steps: [['ArrowRight', () => Viewer.item.id === S.items[2].id], ['ArrowLeft', () => Viewer.item.id === S.items[1].id]],
    },
    'Zoom in / out / fit': {
      viewer: true,
      steps: [['Control+=', () => Math.abs(Viewer.zoom.s - 1.6) < 1e-9], ['Control+-', () => Math.abs(Viewer.zoom.s - 1) < 1e-9],
        ['Control+=', () => Viewer.zoom.s > 1.5], ['Control+0', () => Viewer.zoom.s === 1]],
    },
    'Show or hide details': { viewer: true, setup: () => { window.panel0 = Viewer.showPanel; }, steps: [['i', () => Viewer.showPanel !== window.panel0], ['i', () => Viewer.showPanel === window.panel0]] },
    'Move to Trash': { viewer: true, setup: () => { window.gone = Viewer.item.id; }, keys: ['Control+Backspace'], check: () => S.counts.trash === 1 || !S.items.some((it) => it.id === window.gone) },
    'Close': { viewer: true, steps: [['Space', () => !Viewer.isOpen]], after: async (page) => { await openViewer(page); await page.keyboard.press('Escape'); await page.waitForFunction(() => !Viewer.isOpen); } },
  },
  Rediscover: {
    'Trash / Collection / Keep': { deck: true, setup: () => spyFn(Rediscover, 'key', 'deck-key'), steps: [['ArrowRight', () => calls.includes('deck-key')]] },
    'Undo the last card': { deck: true, setup: () => spyFn(Rediscover, 'undo', 'deck-undo'), keys: ['Control+z'], check: () => calls.includes('deck-undo') },
    'Exit': { deck: true, keys: ['Escape'], check: () => !Rediscover.isOpen },
  },
  Whiteboard: {
    'Select / Hand': { board: true, steps: [['h', () => Board.tool === 'hand'], ['v', () => Board.tool === 'select']] },
    'Sticky note / Shape / Text / Stamp': {
      board: true,
      steps: [['s', () => Board.tool === 'note'], ['r', () => Board.tool === 'shape' && Board.opts.shape === 'rect'],
        ['t', () => Board.tool === 'text'], ['e', () => Board.tool === 'stamp']],
    },
    'Arrow / Line': { board: true, steps: [['a', () => Board.tool === 'shape' && Board.opts.shape === 'arrow'], ['l', () => Board.tool === 'shape' && Board.opts.shape === 'line']] },
    'Pan while held': {
      board: true,
      after: async (page) => {
        await page.keyboard.down('Space');
        await wait(page, () => Board.spaceHand === true);
        await page.keyboard.up('Space');
        await wait(page, () => Board.spaceHand === false);
      },
    },
    'Edit the selected note or text': { board: true, setup: () => { const n = Board.create('note', { x: 200, y: 200 }); Board.setSel([n.id]); window.noteId = n.id; window.count0 = Board.nodes.length; }, keys: ['Enter'], check: () => !!Board.editingEl() },
    'Undo / Redo': {
      board: true,
      setup: () => { spyFn(Board, 'undo', 'undo'); spyFn(Board, 'redo', 'redo'); },
      steps: [['Control+z', () => calls.join() === 'undo'], ['Control+Shift+Z', () => calls.join() === 'undo,redo']],
    },
    'Duplicate': { board: true, setup: () => { const n = Board.create('note', { x: 200, y: 200 }); Board.setSel([n.id]); window.noteId = n.id; window.count0 = Board.nodes.length; }, keys: ['Control+d'], check: () => Board.nodes.length === window.count0 + 1 },
    'Zoom in / out / fit': {
      board: true,
      setup: () => { window.z0 = Board.zoom; },
      steps: [['Control+=', () => Board.zoom > window.z0 * 1.2], ['Control+-', () => Math.abs(Board.zoom - window.z0) < 1e-6], ['Control+0', () => true]],
    },
    'Delete selected': { board: true, setup: () => { const n = Board.create('note', { x: 200, y: 200 }); Board.setSel([n.id]); window.noteId = n.id; window.count0 = Board.nodes.length; }, keys: ['Delete'], check: () => !Board.nodes.some((n) => n.id === window.noteId) },
  },
};

// Polled on a timer, not on frames: a busy machine may draw no frame for
// seconds while the page itself answers at once.
const wait = (page, fn) => page.waitForFunction(fn, null, { timeout: 5000, polling: 50 });

async function place(page, row) {
  if (row.viewer) {
    // A step or a removal in the viewer waits for its animation, which starts
    // only with a drawn frame; these rows test where a key goes, so the
    // viewer's animations run to their ends as they are made.
    await page.evaluate(() => {
      const animate = Element.prototype.animate;
      Element.prototype.animate = function (keyframes, options) {
        const a = animate.call(this, keyframes, options);
        if (Viewer.el.contains(this)) a.finish();
        return a;
      };
    });
    await openViewer(page);
  }
  if (row.deck) {
    await page.evaluate(() => Rediscover.open(true));
    await page.waitForFunction(() => Rediscover.isOpen && Rediscover.el.querySelector('.rd-card'));
  }
  if (row.board) {
    await page.evaluate(() => setView({ kind: 'board', id: 1, name: 'Spring campaign' }));
    await page.waitForFunction(() => Board.root && Board.id === 1);
  }
}

describe('keys', () => {
  test('the SHORTCUTS table is the one the settings page shows, with Ctrl on its caps', async () => {
    const { page, errors } = await openGallery(h);
    const t = await page.evaluate(() => SHORTCUTS.map((g) => [g.group, g.rows.map((r) => r[0])]));
    assert.deepEqual(t.map((g) => g[0]), Object.keys(ROWS));
    for (const [group, labels] of t) assert.deepEqual(labels, Object.keys(ROWS[group]), group);
    await page.keyboard.press('Control+/');
    await page.waitForSelector('.set-key-row');
    const caps = await page.$$eval('.set-key-row .kcap', (k) => k.map((x) => x.textContent));
    assert.ok(caps.includes('Ctrl+K') && caps.includes('Ctrl+Shift+N') && !caps.some((c) => /⌘/.test(c)));
    await page.waitForTimeout(400);
    await shot(page, 'shortcuts-sheet-light');
    assert.deepEqual(errors, []);
  });

  for (const [group, rows] of Object.entries(ROWS)) {
    for (const [label, row] of Object.entries(rows)) {
      test(`${group}: ${label}`, async () => {
        const { page, errors } = await openGallery(h);
        await page.evaluate(HELPERS);
        await place(page, row);
        if (row.setup) await page.evaluate(row.setup);
        for (const k of row.keys || []) await page.keyboard.press(k);
        if (row.check) await wait(page, row.check);
        for (const [k, check] of row.steps || []) {
          await page.keyboard.press(k);
          await wait(page, check);
        }
        if (row.after) await row.after(page);
        assert.deepEqual(errors, []);
        await page.context().close();
      });
    }
  }

  test('nothing reaches the page behind a dialog, a sheet or the settings window, or while typing', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(HELPERS);
    await page.evaluate(() => spyCmd('paste_clipboard'));
    const id = await firstTile(page);
    const nothing = async (what) => {
      await page.evaluate((x) => { clearSelection(); toggleSelect(x); }, id);
      for (const k of ['Control+k', 'Space', 'Backspace', 'Control+1', 'Control+Shift+R', 'Control+v']) await page.keyboard.press(k);
      await page.waitForTimeout(200);
      const st = await page.evaluate(() => ({
        palette: Palette.isOpen, viewer: Viewer.isOpen, deck: Rediscover.isOpen, trash: S.counts.trash, calls: calls.slice(),
      }));
      assert.deepEqual(st, { palette: false, viewer: false, deck: false, trash: 0, calls: [] }, what);
    };
    // a sheet (the sticker picker of a whiteboard)
    await page.evaluate(() => chooseStickers(S.boards[0]));
    await page.waitForSelector('.kb-sheet-wrap');
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await nothing('sticker sheet');
    await page.evaluate(() => document.querySelector('.kb-sheet-wrap .kb-close').click());
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    // a bare sheet frame, as the cover chooser uses it
    await page.evaluate(() => { window.sh = openSheet({ title: 'Choose cover' }); });
    await nothing('sheet');
    await page.evaluate(() => window.sh.close());
    await page.waitForFunction(() => !document.querySelector('.kb-sheet-wrap'));
    // a dialog
    await page.evaluate(() => { window.asked = askConfirm({ title: 'Sure?', message: 'x' }); });
    // the dialog focuses its own button a moment later; the keys are pressed on the page
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    await page.evaluate(() => document.activeElement.blur());
    await nothing('dialog');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    // the settings window: Ctrl+K does nothing there, Ctrl+, does nothing new
    await page.keyboard.press('Control+,');
    await page.waitForFunction(() => !!Settings.el);
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await nothing('settings');
    await page.keyboard.press('Control+,');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.set-backdrop').length), 1);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !Settings.el);
    // typing: Backspace and Space edit the field; Ctrl+V pastes text there, not saves
    await page.evaluate(() => { const i = document.createElement('input'); i.id = 'probe'; document.body.append(i); });
    await page.focus('#probe');
    await page.evaluate((x) => { clearSelection(); toggleSelect(x); }, id);
    for (const k of ['Space', 'Backspace', 'Control+v', 'Control+a']) await page.keyboard.press(k);
    await page.waitForTimeout(200);
    assert.deepEqual(await page.evaluate(() => [Viewer.isOpen, S.counts.trash, calls.length, S.selected.size]), [false, 0, 0, 1]);
    // but Ctrl+K still opens the palette from a field
    await page.keyboard.press('Control+k');
    await page.waitForFunction(() => Palette.isOpen);
    assert.deepEqual(errors, []);
  });

  test('a non-Latin layout: Ctrl+letter shortcuts by the key\'s position', async () => {
    const { page, errors } = await openGallery(h);
    await page.evaluate(HELPERS);
    const press = (key, code, shift = false) => page.evaluate(([k, c, s]) => {
      const e = new KeyboardEvent('keydown', { key: k, code: c, ctrlKey: true, shiftKey: s, bubbles: true, cancelable: true });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    }, [key, code, shift]);
    // Russian: ф is on A, щ on O, м on V, т on N, л on K
    assert.equal(await press('ф', 'KeyA'), true);
    assert.equal(await page.evaluate(() => S.selected.size === S.items.length), true);
    await page.evaluate(() => { clearSelection(); spyCmd('pick_and_import'); spyCmd('paste_clipboard'); });
    assert.equal(await press('щ', 'KeyO'), true);
    assert.equal(await press('М', 'KeyV', true), true);
    await page.waitForFunction(() => calls.join() === 'pick_and_import,paste_clipboard');
    assert.equal(await press('Т', 'KeyN', true), true);
    await page.waitForFunction(() => !document.querySelector('#modal').hidden && /whiteboard/i.test(document.querySelector('#modal').textContent));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('#modal').hidden);
    assert.equal(await press('л', 'KeyK'), true);
    assert.equal(await page.evaluate(() => Palette.isOpen), true);
    // a Latin layout keeps its own letters: the A key of AZERTY (code KeyQ) is still A
    await page.keyboard.press('Escape');
    await page.evaluate(() => clearSelection());
    assert.equal(await press('a', 'KeyQ'), true);
    assert.equal(await page.evaluate(() => S.selected.size === S.items.length), true);
    assert.deepEqual(errors, []);
  });

  test('Ctrl+/ opens the shortcuts also where "/" needs Shift', async () => {
    const { page, errors } = await openGallery(h);
    // German: "/" is Shift+7; French: Shift and the key right of ";"
    for (const [layout, code] of [['German', 'Digit7'], ['French', 'Period'], ['US', 'Slash']]) {
      const taken = await page.evaluate(([c, shift]) => {
        const e = new KeyboardEvent('keydown', { key: '/', code: c, ctrlKey: true, shiftKey: shift, bubbles: true, cancelable: true });
        document.body.dispatchEvent(e);
        return e.defaultPrevented;
      }, [code, layout !== 'US']);
      assert.equal(taken, true, layout);
      // In the open sheet: the one closed by Escape before is still fading out.
      await page.waitForFunction(() => !!Settings.el && !!Settings.el.querySelector('.set-key-row'));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !Settings.el);
    }
    assert.deepEqual(errors, []);
  });

  test('tooltips: 450 ms on the first button, at once on its neighbour, below near the top, a table for picture info', async () => {
    const { page, errors } = await openGallery(h);
    const tip = () => page.evaluate(() => {
      const t = document.querySelector('#tip');
      return { on: t.classList.contains('on'), text: t.textContent, below: t.classList.contains('below'), top: t.getBoundingClientRect().top };
    });
    const theme = await page.$('#btn-theme');
    const box = await theme.boundingBox();
    // The page's own clock times the delay, from the pointer reaching the
    // button to the tip shown, so a slow machine cannot make it look early.
    await page.evaluate(() => {
      window.__tipTimes = {};
      document.addEventListener('pointerover', (e) => {
        if (!window.__tipTimes.over && e.target.closest('#btn-theme')) window.__tipTimes.over = performance.now();
      }, true);
      const t = document.querySelector('#tip');
      new MutationObserver(() => {
        if (!window.__tipTimes.shown && t.classList.contains('on')) window.__tipTimes.shown = performance.now();
      }).observe(t, { attributes: true, attributeFilter: ['class'] });
    });
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => document.querySelector('#tip').classList.contains('on'));
    const { over, shown } = await page.evaluate(() => window.__tipTimes);
    assert.ok(shown - over >= 445, `shown ${shown - over} ms after the pointer came`);
    let t = await tip();
    assert.match(t.text, /^Switch to (dark|light) mode \(Ctrl\+Shift\+D\)$/);
    // the top bar's buttons: below, since above would leave the window
    assert.equal(t.below, true);
    assert.ok(t.top > box.y + box.height);
    assert.equal(await theme.getAttribute('title'), null);
    // the neighbour shows at once: before a 100 ms timer the page starts as
    // the pointer reaches it, which a busy machine delays no less than the tip
    const other = await page.$('#search-pill');
    const ob = await other.boundingBox();
    await page.evaluate(() => {
      const t = document.querySelector('#tip');
      document.addEventListener('pointerover', (e) => {
        if (!('neighbour' in window.__tipTimes) && e.target.closest('#search-pill')) {
          setTimeout(() => { window.__tipTimes.neighbour = t.classList.contains('on'); }, 100);
        }
      }, true);
    });
    await page.mouse.move(ob.x + ob.width / 2, ob.y + ob.height / 2);
    await page.waitForFunction(() => 'neighbour' in window.__tipTimes);
    assert.equal(await page.evaluate(() => window.__tipTimes.neighbour), true);
    t = await tip();
    assert.equal(t.on, true);
    // a key press hides it
    await page.keyboard.press('Shift');
    assert.equal((await tip()).on, false);
    // a table: one row per line, label and value
    const cells = await page.evaluate(() => {
      const b = document.createElement('button');
      b.dataset.tip = 'Size\t1200 × 800\nType\tJPEG';
      b.style.cssText = 'position:fixed;left:400px;top:400px;width:40px;height:40px';
      document.body.append(b);
      Tip.target = b;
      Tip.show(b);
      const t = document.querySelector('#tip');
      return [t.classList.contains('table'), [...t.children].map((c) => c.textContent), t.classList.contains('below')];
    });
    assert.deepEqual(cells, [true, ['Size', '1200 × 800', 'Type', 'JPEG'], false]);
    assert.deepEqual(errors, []);
  });
});
