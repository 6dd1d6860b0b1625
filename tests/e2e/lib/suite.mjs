// One zelvo-e2e window shared by the tests of a describe block.
import { after, before } from 'node:test';

import { Driver, e2eBinary, tempHome } from '../webdriver.mjs';

// Call inside describe(): starts WebKitWebDriver and zelvo-e2e in a fresh
// temporary home before the block's tests (with `env` added to the home's
// variables) and stops both and removes the home after them. Answers { home, s }:
// `s` stands for the session and can be used in the tests once it has started.
export function appForSuite(env = {}) {
  const home = tempHome();
  let driver;
  let session;
  before(async () => {
    driver = await Driver.start({ ...home.env, ...env });
    session = await driver.newSession(e2eBinary());
    await session.ready();
  });
  after(async () => {
    if (session) await session.close().catch(() => {});
    if (driver) await driver.stop();
    home.cleanup();
  });
  const s = new Proxy({}, {
    get(_, key) {
      if (!session) throw new Error('the window starts in the before hook of the describe block');
      const value = session[key];
      return typeof value === 'function' ? value.bind(session) : value;
    },
  });
  return { home, s };
}
