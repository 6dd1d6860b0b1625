#!/usr/bin/env node
// Large answers through the real window's bridge, hop by hop, for answers of
// about 0 to 40 MB (e2e_answer rows of mixed non-ASCII text). Best of 3 each:
//   MB        the answer's native JSON text
//   dump      writing that text natively (measured natively)
//   native    rows + dump + a tiny reply: the digest call's round trip
//   reply     the script-message reply (a token for a large answer, else the text)
//   fetch     a large answer's fetch() until its response (status and headers)
//   body      the response's bytes into an ArrayBuffer
//   decode    TextDecoder of those bytes
//   parse     JSON.parse of the text
//   text      the same answer fetched with response.text() instead of body + decode
//   json      the same answer fetched with response.json() (when the body is bare JSON)
//   invoke    __ZELVO__.invoke end to end, and its MB/s
// Usage (under Xvfb): ZELVO_E2E_BINARY=<build>/src/main/zelvo-e2e xvfb-run -a node bench/shell_bridge_answers.mjs [rows,...]
// (300,000 rows are about 10 MB; 1,200,000 about 40 MB)
import { tempHome, withApp } from '../tests/e2e/webdriver.mjs';

// Like Session.run, with a request timeout to match a slow answer's.
async function longRun(s, body, ...args) {
  const script = `const done = arguments[arguments.length - 1];
    (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
      .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: typeof e === 'string' ? e : String(e && e.message || e) }));`;
  return s.driver.request('POST', `/session/${s.id}/execute/async`, { script, args }, 900_000);
}

const sizes = (process.argv[2] || '0,1000,30000,300000,1200000').split(',').map(Number);
const home = tempHome();
try {
  await withApp(home, async (s) => {
    await s.cmd('POST', '/timeouts', { script: 900_000 });
    const rows = [];
    for (const n of sizes) {
      const got = await longRun(s, `
        const n = args[0];
        const z = window.__ZELVO__;
        const post = (m) => window.webkit.messageHandlers.__zelvo_invoke.postMessage(m);
        const call = JSON.stringify({ cmd: 'e2e_answer', args: { rows: n } });
        const URL = 'zelvo://localhost/__zelvo__/answer/';
        const best = { native: Infinity, reply: Infinity, fetch: Infinity, body: Infinity, decode: Infinity, parse: Infinity,
                       text: Infinity, json: Infinity, invoke: Infinity };
        const keep = (k, t) => { best[k] = Math.min(best[k], t); };
        let digest, bare = false;
        for (let r = 0; r < 3; r++) {
          let t = performance.now();
          digest = await z.invoke('e2e_answer', { rows: n, digest: true });
          keep('native', performance.now() - t);

          t = performance.now();
          let reply = await post(call);
          keep('reply', performance.now() - t);
          let text = reply;
          if (reply[0] === 't') {
            t = performance.now();
            const response = await fetch(URL + reply.slice(1));
            keep('fetch', performance.now() - t);
            t = performance.now();
            const buffer = await response.arrayBuffer();
            keep('body', performance.now() - t);
            t = performance.now();
            text = new TextDecoder().decode(buffer);
            keep('decode', performance.now() - t);
            bare = text[0] !== 'o';
            if (bare) text = 'o' + text;

            reply = await post(call);
            t = performance.now();
            await (await fetch(URL + reply.slice(1))).text();
            keep('text', performance.now() - t);
            if (bare) {
              reply = await post(call);
              t = performance.now();
              await (await fetch(URL + reply.slice(1))).json();
              keep('json', performance.now() - t);
            }
          }
          t = performance.now();
          JSON.parse(text.slice(1));
          keep('parse', performance.now() - t);

          t = performance.now();
          const value = await z.invoke('e2e_answer', { rows: n });
          keep('invoke', performance.now() - t);
          if (value.length !== n) throw 'short answer';
        }
        const ms = (v) => (v === Infinity ? null : +v.toFixed(1));
        const out = { rows: n, MB: +(digest.len / 1e6).toFixed(2), dump: +digest.dump_ms.toFixed(1) };
        for (const [k, v] of Object.entries(best)) out[k] = ms(v);
        out.invoke_MB_s = best.invoke ? Math.round(digest.len / 1e3 / best.invoke) : null;
        return out;`, n);
      if (!got.ok) throw new Error(got.error);
      rows.push(got.value);
      console.error(JSON.stringify(got.value));
    }
    console.table(rows);
  });
} finally {
  home.cleanup();
}
