// The popup menu and the dialogs in Chromium, by pointer and by keyboard.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { shot, startPage } from './lib/browser.mjs';

let h;
let page;
let context;
before(async () => {
  h = await startPage();
  ({ page, context } = await h.open());
  await page.evaluate(() => {
    // Buttons that open menus, as the components do.
    const mk = (id, css) => {
      const b = document.createElement('button');
      b.id = id;
      b.textContent = id;
      b.style.cssText = 'position:fixed;z-index:50;' + css;
      document.body.append(b);
      return b;
    };
    window.__log = [];
    const entries = (tag) => [
      { heading: 'Workspaces' },
      { label: 'Rename…', icon: 'edit', action: () => window.__log.push([tag, 'rename', document.querySelector('#menu').hidden]) },
      false,
      null,
      '-',
      { label: 'Current', checked: true, icon: false, action: () => {} },
      { label: 'Delete…', icon: 'trash', danger: true, action: () => window.__log.push([tag, 'delete']) },
    ];
    for (const [id, css] of [['open-a', 'left:300px;top:200px'], ['open-b', 'left:420px;top:200px'], ['open-low', 'left:600px;bottom:10px']]) {
      const b = mk(id, css);
      b.addEventListener('click', () => Menu.open(0, 0, entries(id), {
        anchor: b,
        onClose: () => window.__log.push([id, 'closed']),
      }));
    }
  });
});
after(async () => {
  await context.close();
  await h.close();
});

const menuBox = () => page.evaluate(() => {
  const m = document.querySelector('#menu');
  if (m.hidden) return null;
  // Layout boxes: the opening animation scales the menu for a moment.
  const left = m.offsetLeft;
  const top = m.offsetTop;
  return { left, top, right: left + m.offsetWidth, bottom: top + m.offsetHeight };
});

describe('menu', () => {
  beforeEach(async () => {
    await page.evaluate(() => { Menu.close(); window.__log = []; });
  });

  test('entries: headings, separators, ticks, danger; falsy entries skipped', async () => {
    await page.click('#open-a');
    const items = await page.evaluate(() => [...document.querySelector('#menu').children].map((c) => [
      c.className, c.textContent, c.querySelectorAll('svg').length,
    ]));
    assert.deepEqual(items, [
      ['menu-heading', 'Workspaces', 0],
      ['menu-item', 'Rename…', 1],
      ['menu-sep', '', 0],
      ['menu-item', 'Current', 1],
      ['menu-item danger', 'Delete…', 1],
    ]);
    await page.waitForTimeout(250);
    await shot(page, 'menu-light');
  });

  test('a click on an entry closes the menu first, then runs the action', async () => {
    await page.click('#open-a');
    await page.click('#menu >> text=Rename…');
    assert.deepEqual(await page.evaluate(() => window.__log), [['open-a', 'closed'], ['open-a', 'rename', true]]);
    assert.equal(await menuBox(), null);
  });

  test('the button that opened a menu closes it; another opener replaces it', async () => {
    await page.click('#open-a');
    assert.ok(await menuBox());
    await page.click('#open-a');
    assert.equal(await menuBox(), null);
    await page.click('#open-a');
    await page.click('#open-b');
    const box = await menuBox();
    const b = await page.locator('#open-b').boundingBox();
    assert.equal(Math.round(box.left), Math.round(b.x));
    assert.deepEqual(await page.evaluate(() => window.__log), [['open-a', 'closed'], ['open-a', 'closed']]);
  });

  test('a press outside closes it; so does the window losing focus', async () => {
    await page.click('#open-a');
    await page.mouse.click(900, 500);
    assert.equal(await menuBox(), null);
    await page.click('#open-a');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.equal(await menuBox(), null);
  });

  test('under an anchor it opens 6 px below; near the bottom, above the anchor', async () => {
    await page.click('#open-a');
    const a = await page.locator('#open-a').boundingBox();
    assert.equal(Math.round((await menuBox()).top), Math.round(a.y + a.height + 6));
    await page.click('#open-low');
    const low = await page.locator('#open-low').boundingBox();
    const box = await menuBox();
    assert.equal(Math.round(box.bottom), Math.round(low.y - 6));
  });

  test('near the right edge it opens to the left of the point', async () => {
    const W = await page.evaluate(() => innerWidth);
    await page.evaluate((x) => Menu.open(x, 100, [{ label: 'One' }]), W - 20);
    const box = await menuBox();
    assert.equal(Math.round(box.right), W - 20);
    await page.evaluate(() => Menu.open(40, 100, [{ label: 'One' }]));
    assert.equal(Math.round((await menuBox()).left), 40);
  });

  test('labels are text', async () => {
    await page.evaluate(() => Menu.open(100, 100, [{ label: '<img src=x onerror="window.__pwned=1">' }]));
    const r = await page.evaluate(() => ({ imgs: document.querySelectorAll('#menu img').length, text: document.querySelector('#menu .menu-label').textContent, pwned: window.__pwned }));
    assert.deepEqual(r, { imgs: 0, text: '<img src=x onerror="window.__pwned=1">', pwned: undefined });
  });
});

// Starts a dialog and keeps its promise in the page.
const ask = (fn, arg) => page.evaluate(([src, a]) => {
  window.__answer = 'pending';
  // eslint-disable-next-line no-new-func
  new Function('a', 'return ' + src)(a).then((v) => { window.__answer = v; });
}, [fn, arg]);
const answer = async () => {
  await page.waitForFunction(() => window.__answer !== 'pending');
  return page.evaluate(() => window.__answer);
};
const settle = () => page.waitForFunction(() => document.querySelector('#modal').hidden);

describe('dialogs', () => {
  beforeEach(async () => {
    await page.evaluate(() => Menu.close());
  });

  test('askText: trimmed text on Return, stays open on blanks, null on Cancel, Escape, backdrop and cross', async () => {
    await ask("askText({ title: 'Rename', value: 'Old name', max: 60 })");
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('dialog-field'));
    const field = await page.evaluate(() => {
      const f = document.activeElement;
      return { value: f.value, selected: f.selectionEnd - f.selectionStart, max: f.maxLength, note: document.querySelector('.dialog-note').textContent, spell: f.spellcheck };
    });
    assert.deepEqual(field, { value: 'Old name', selected: 8, max: 60, note: 'Up to 60 characters', spell: false });
    await page.keyboard.type('   ');
    await page.click('.dialog-btn.primary');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.__answer), 'pending');
    assert.ok(await page.isVisible('.dialog'));
    await page.keyboard.type('  Mood  ');
    await page.keyboard.press('Enter');
    assert.equal(await answer(), 'Mood');
    await settle();

    for (const how of ['cancel', 'escape', 'backdrop', 'cross']) {
      await ask("askText({ title: 'Name', placeholder: 'Untitled' })");
      await page.waitForSelector('.dialog:not(.out) .dialog-field');
      if (how === 'cancel') await page.click('.dialog-btn.cancel');
      if (how === 'escape') await page.keyboard.press('Escape');
      if (how === 'backdrop') await page.mouse.click(20, 650);
      if (how === 'cross') await page.click('.dialog:not(.out) .dialog-x');
      assert.equal(await answer(), null, how);
      await settle();
    }
  });

  test('Escape belongs to the dialog: no other key handler sees it', async () => {
    await page.evaluate(() => {
      window.__keys = [];
      window.__spy = (e) => window.__keys.push(e.key);
      document.addEventListener('keydown', window.__spy);
    });
    await ask("askConfirm({ title: 'Delete?', message: 'Gone for good.' })");
    await page.waitForSelector('.dialog:not(.out)');
    await page.keyboard.press('Escape');
    assert.equal(await answer(), null);
    assert.deepEqual(await page.evaluate(() => { document.removeEventListener('keydown', window.__spy); return window.__keys; }), []);
    await settle();
  });

  test('askConfirm: Return confirms, but never on a focused Cancel', async () => {
    await ask("askConfirm({ title: 'Empty Trash?', message: 'This cannot be undone.', confirm: 'Empty Trash' })");
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    const look = await page.evaluate(() => ({
      title: document.querySelector('.dialog-title').textContent,
      buttons: [...document.querySelectorAll('.dialog-foot button')].map((b) => [b.textContent, b.className]),
    }));
    assert.deepEqual(look, { title: 'Empty Trash?', buttons: [['Cancel', 'dialog-btn cancel'], ['Empty Trash', 'dialog-btn danger confirm']] });
    await page.waitForTimeout(400);
    await shot(page, 'dialog-light');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Cancel');
    await page.keyboard.press('Enter');
    assert.equal(await answer(), false);
    await settle();

    await ask("askConfirm({ title: 'Delete workspace?', message: 'x', danger: false, confirm: 'Delete' })");
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    assert.equal(await page.evaluate(() => document.activeElement.className), 'dialog-btn primary confirm');
    await page.keyboard.press('Enter');
    assert.equal(await answer(), true);
    await settle();

    // Return with the focus on nothing in particular still confirms.
    await ask("askConfirm({ title: 'Delete?', message: 'x' })");
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('confirm'));
    await page.evaluate(() => { document.querySelector('.dialog').tabIndex = -1; document.querySelector('.dialog').focus(); });
    await page.keyboard.press('Enter');
    assert.equal(await answer(), true);
    await settle();

    await ask("askConfirm({ title: 'Delete?', message: 'x' })");
    await page.waitForSelector('.dialog:not(.out)');
    await page.click('.dialog-btn.cancel');
    assert.equal(await answer(), false);
    await settle();
  });

  test('a dialog opened right after another closed stays shown', async () => {
    await ask("askText({ title: 'First' })");
    await page.waitForSelector('.dialog:not(.out)');
    await page.evaluate(() => {
      document.querySelector('.dialog-btn.cancel').click();
      askConfirm({ title: 'Second', message: 'x' }).then((v) => { window.__second = v; });
    });
    // A page timer due after the first dialog's 180 ms clean-up runs after it.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 250)));
    const r = await page.evaluate(() => ({ hidden: document.querySelector('#modal').hidden, titles: [...document.querySelectorAll('.dialog-title')].map((t) => t.textContent) }));
    assert.deepEqual(r, { hidden: false, titles: ['Second'] });
    await page.keyboard.press('Escape');
    await settle();
  });

  test('outside text in dialogs stays text', async () => {
    const t = '<img src=x onerror="window.__pwned=1">';
    await ask('askText({ title: a, message: a, value: a, placeholder: a, confirm: a, note: a })', t);
    await page.waitForSelector('.dialog:not(.out)');
    const r = await page.evaluate(() => ({
      imgs: document.querySelectorAll('#modal img').length,
      texts: ['.dialog-title', '.dialog-msg', '.dialog-note', '.dialog-btn.primary'].map((s) => document.querySelector(s).textContent),
      value: document.querySelector('.dialog-field').value,
      placeholder: document.querySelector('.dialog-field').placeholder,
      pwned: window.__pwned,
    }));
    assert.deepEqual(r, { imgs: 0, texts: [t, t, t, t], value: t, placeholder: t, pwned: undefined });
    await page.keyboard.press('Escape');
    await settle();
  });

  test('pickGroup: recent collections first, search, no create row for a name in other case, create on Return', async () => {
    await page.evaluate(async () => {
      S.collections = await api.call('list_collections');
      S.boards = [];
      localStorage.setItem('recent-collections', '[2]');
    });
    await ask("pickGroup('collection')");
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('dialog-field'));
    const rows = () => page.evaluate(() => [...document.querySelectorAll('.pick-row')].map((r) => [r.querySelector('.pick-name').textContent, r.classList.contains('marked')]));
    const look = await page.evaluate(() => ({
      title: document.querySelector('.dialog-title').textContent,
      placeholder: document.querySelector('.dialog-field').placeholder,
      max: document.querySelector('.dialog-field').maxLength,
      covers: [...document.querySelectorAll('.pick-cover img')].map((i) => i.src.slice(0, 10)),
      counts: [...document.querySelectorAll('.pick-count')].map((c) => c.textContent),
    }));
    assert.deepEqual(look, { title: 'Add to collection', placeholder: 'Search collections', max: 60, covers: ['data:image'], counts: ['0', '6'] });
    assert.deepEqual(await rows(), [['Web', true], ['Concepts', false]]);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await rows(), [['Web', false], ['Concepts', true]]);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await rows(), [['Web', true], ['Concepts', false]]);
    await page.keyboard.type('CONCEPTS');
    assert.deepEqual(await rows(), [['Concepts', true]]);
    await page.waitForTimeout(400);
    await shot(page, 'pick-light');
    await page.fill('.dialog-field', ' Mood ');
    assert.deepEqual(await rows(), [['Create “Mood”', true]]);
    await page.keyboard.press('Enter');
    const id = await answer();
    assert.equal(typeof id, 'number');
    const made = await page.evaluate(async (n) => (await api.call('list_collections')).find((c) => c.id === n).name, id);
    assert.equal(made, 'Mood');
    await settle();
  });

  test('pickGroup: a click chooses; an empty list invites; a failed create keeps the dialog', async () => {
    await ask("pickGroup('collection')");
    await page.waitForSelector('.dialog:not(.out) .pick-row');
    await page.click('.pick-row >> text=Concepts');
    assert.equal(await answer(), 1);
    await settle();

    await ask("pickGroup('board')");
    await page.waitForSelector('.dialog:not(.out) .pick-empty');
    assert.equal(await page.textContent('.pick-empty'), 'Type a name to create your first whiteboard.');
    assert.equal(await page.getAttribute('.dialog-field', 'placeholder'), 'Search whiteboards');
    assert.equal(await page.textContent('.dialog-title'), 'Add to whiteboard');
    await page.evaluate(() => JorvaMock.override('create_board', () => { throw new Error('database or disk is full'); }));
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains('dialog-field'));
    await page.keyboard.type('Plan');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.note.error');
    const r = await page.evaluate(() => ({
      answer: window.__answer,
      open: !document.querySelector('#modal').hidden,
      title: document.querySelector('.note.error .note-title').textContent,
      sub: document.querySelector('.note.error .note-sub').textContent,
    }));
    assert.deepEqual(r, { answer: 'pending', open: true, title: 'Couldn’t create the whiteboard', sub: 'Check that your computer has free space and try again.' });
    await page.evaluate(() => JorvaMock.override('create_board', null));
    await page.keyboard.press('Enter');
    assert.equal(typeof await answer(), 'number');
    await settle();
  });

  test('screenshots of a dialog in the dark theme', async () => {
    await page.evaluate(() => setTheme('dark'));
    await ask("askText({ title: 'New collection', placeholder: 'Name', confirm: 'Create', max: 60 })");
    await page.waitForTimeout(500);
    await shot(page, 'dialog-dark');
    await page.keyboard.press('Escape');
    await settle();
    await page.evaluate(() => setTheme('light'));
  });
});
