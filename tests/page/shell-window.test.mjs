// The shell in the real window: the workspace menu of many workspaces in the
// smallest window stays on screen, and its last row takes a real click.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { missing, pageOrigin, pause, run, screenshot, until, windowForSuite, xdo } from './lib/window-app.mjs';

const MENU = "document.querySelector('#menu.ws-menu:not([hidden])')";

describe('workspace menu in the real window', { skip: missing }, () => {
  const app = windowForSuite();

  test('twelve workspaces in a window of the smallest size: the menu fits and scrolls to "Create workspace"', async () => {
    const { s } = app;
    await run(s, `for (let i = 2; i <= 12; i++) await window.__ZELVO__.invoke('create_library', { name: 'Workspace ' + i });
      return true;`);
    // The window refuses to shrink below its smallest size, so asking for less gives exactly that.
    await s.setWindowRect({ width: 400, height: 300 });
    await until(s, 'innerWidth <= 900 && innerHeight <= 600');
    const [ox, oy] = await pageOrigin(s);
    const gear = await s.eval("(() => { const r = document.querySelector('#btn-settings').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    xdo('mousemove', Math.round(ox + gear[0]), Math.round(oy + gear[1]), 'click', 1);
    await until(s, `${MENU} && ${MENU}.querySelectorAll('.ws-row').length === 12 && ${MENU}.getAnimations().length === 0`);
    const box = await s.eval(`(() => { const r = ${MENU}.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, h: innerHeight }; })()`);
    assert.ok(box.top >= 0 && box.bottom <= box.h, `menu from ${box.top} to ${box.bottom} in a page of ${box.h}`);
    await screenshot(s, 'window-workspace-menu-short');
    // The wheel over the menu scrolls it until the last row shows.
    const mid = await s.eval(`(() => { const r = ${MENU}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    xdo('mousemove', Math.round(ox + mid[0]), Math.round(oy + mid[1]));
    for (let i = 0; i < 15; i++) xdo('click', 5);
    const last = "[...document.querySelectorAll('#menu .menu-item')].pop()";
    await until(s, `(() => { const r = ${last}.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()`);
    await pause(200);
    const at = await s.eval(`(() => { const r = ${last}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    xdo('mousemove', Math.round(ox + at[0]), Math.round(oy + at[1]), 'click', 1);
    await until(s, "document.querySelector('#modal:not([hidden]) .dialog-field')");
    assert.match(await s.eval("document.querySelector('#modal .dialog-title').textContent"), /workspace/i);
  });
});
