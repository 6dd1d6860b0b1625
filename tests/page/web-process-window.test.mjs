// The page's web process ended by the system (SIGKILL, as a crash or the
// kernel's out-of-memory killer ends it) in the real window: the page comes
// back with the library as it was, a few times in a row; after that a native
// message takes its place. Either way the close still ends the program, a call
// the page left running included.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { describe, test } from 'node:test';
import { childrenOf } from '../e2e/webdriver.mjs';
import { closeByWindowManager, importSamples, missing, pause, windowForSuite, xdo, zelvoProgram } from './lib/window-app.mjs';

const isWebProcess = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0].endsWith('WebKitWebProcess');
  } catch {
    return false;
  }
};
const webProcesses = (program) => childrenOf(program).filter(isWebProcess);

// The inspector address the first driver gave the program.
const inspectorOf = (pid) => fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')
  .find((e) => e.startsWith('WEBKIT_INSPECTOR_SERVER=')).split('=')[1];

// Pixels brighter than mid-grey in a band across the middle of the window,
// as X shows it: the message's text, where the page is gone.
function brightPixelsInTheMiddle(win) {
  const geometry = xdo('getwindowgeometry', win);
  const [, x, y] = geometry.match(/Position: (\d+),(\d+)/).map(Number);
  const [, w, h] = geometry.match(/Geometry: (\d+)x(\d+)/).map(Number);
  const band = { w: 800, h: 160 };
  const crop = `${band.w}x${band.h}+${x + Math.round((w - band.w) / 2)}+${y + Math.round((h - band.h) / 2)}`;
  const gray = execFileSync('import', ['-window', 'root', '-crop', crop, '-depth', '8', '-colorspace', 'gray', 'gray:-']);
  return gray.filter((v) => v > 128).length;
}

const SHOWN = "typeof S !== 'undefined' && S.items.length === 1 && Grid.tiles.size === 1";

describe('the real window when its page web process ends', { skip: missing }, () => {
  const app = windowForSuite();
  const drivers = [];

  // Waits for the page to come back in a new web process (not `gone`) and
  // answers a session on it, or null when it does not within `ms`. WebDriver
  // drops its session with the page: a driver attached to the program anew
  // reaches the page that came back.
  async function pageBack(pid, gone, ms = 40_000) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      const [now] = webProcesses(pid);
      if (now && now !== gone) {
        const driver = await app.harness.Driver.start(app.home.env, { target: inspectorOf(pid) });
        drivers.push(driver);
        const s = await driver.newSession().catch(() => null);
        while (s && Date.now() < end) {
          if (await s.eval(SHOWN).catch(() => false)) return s;
          await pause(200);
        }
      }
      await pause(300);
    }
    return null;
  }

  test('the page comes back three times within a minute, then a message takes its place, and the close still ends the program', async () => {
    try {
      let s = app.s;
      await importSamples(app, 'one', ['logo.png']);
      assert.equal(await s.eval(SHOWN), true);
      const program = zelvoProgram();
      const pid = Number(xdo('getwindowpid', program.win).trim());

      const rounds = [];
      for (let round = 1; round <= 4; round++) {
        const [before] = webProcesses(pid);
        // A call still running natively when its page goes: its answer,
        // pushed into the page in runs, has no page left to reach.
        await s.eval("(window.__ZELVO__.invoke('e2e_answer', { rows: 20000, delay_ms: 2000, early: true }), true)");
        process.kill(before, 'SIGKILL');
        if (round === 4) break;
        s = await pageBack(pid, before);
        rounds.push({ round, back: !!s });
        if (!s) break;
      }
      assert.deepEqual(rounds, [1, 2, 3].map((round) => ({ round, back: true })));

      // The fourth end within the minute: the page is given up, and says so.
      let bright = 0;
      for (const end = Date.now() + 10_000; bright < 200 && Date.now() < end; await pause(200))
        bright = brightPixelsInTheMiddle(program.win);
      assert.ok(bright >= 200, `the message is on the screen (${bright} bright pixels in the middle)`);
      await pause(1500);
      assert.deepEqual(webProcesses(pid), [], 'the page is not loaded a fourth time');

      closeByWindowManager(program.win);
      await program.ended(20_000);
    } finally {
      for (const driver of drivers) await driver.stop();
    }
  });
});
